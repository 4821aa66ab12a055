#pragma once
// The picture printed for an image: the image enlarged by a whole factor, with the pixel grid,
// the 8-pixel grid, the perspective guide lines, a frame and the texts below it.
#include <QString>

namespace glint {

class TBitmap;

struct TPrintOptions {
    bool Grid = false, GridP = false, GridL = false, Frame = true;
    bool FileName = false, Size = false, BPP = false;
};

struct TPrintTexts {
    QString FileName, Size, BPP;
};

// The information line: size text, ", " and colour-resolution text, or the one asked for.
QString PrintInfoText(const TPrintOptions& options, const TPrintTexts& texts);

// Composes the picture into target (24-bit). targetSize: the side the image is enlarged
// towards; fontScale: the text is 2 x fontScale points and the spacing fontScale pixels.
// thick: every grid line drawn twice, the second one pixel further right or down.
void RenderPrintImage(const TPrintOptions& options, bool thick, const TPrintTexts& texts, const TBitmap& source,
                      TBitmap& target, int targetSize, int fontScale);

// The enlargement RenderPrintImage uses.
int PrintScale(int width, int height, int targetSize);

// The print size from the default printer's page: (width - 2 x dpi) / 2, or (width - 480) / 2
// without a resolution; 2048 without a printer or outside 2000..6000.
int PrintSizeFromPage(bool hasPrinter, int pageWidth, int dpi);

// The 32 x 32 preview of the options dialog (the image's proportions kept; plain stretch for a
// 16-pixel-wide image, else Lanczos3).
void MakePrintThumbnail(const TBitmap& source, TBitmap& thumbnail);

} // namespace glint
