#pragma once
// Loading any picture file or stream into a bitmap (our picture classes first, then Qt's image
// readers), and the JPEG picture that reads CMYK files, registered for "JPG" and "JPEG".
#include "platform/jpegimage.h"

namespace glint {

class TBitmap;
class TBitmapFix32;
class TStream;

// "Unknown picture format".
GLINT_DECLARE_EXCEPTION(EImageLoadError, Exception);

// The image of any of our picture classes: bitmap pictures, PNG and BMP as they hold it; a GIF
// (an animated cursor among them) as its first frame; a project or an icon picture as its image
// that best fits width x height (0: the picture's own size), deepest first. Frames and images
// with transparency come as 32 bits with straight alpha. False for pictures of other classes.
bool GraphicToBitmap(const TGraphic& graphic, TBitmap& bitmap, int width = 0, int height = 0);

// The registered picture class of the extension (TPicture::CreateGraphic), null when none, for a
// caller that shows one still picture of the file (GraphicToBitmap): an animated cursor read by it
// makes its first frame alone.
std::unique_ptr<TGraphic> CreateStillGraphic(const QString& extension);
// The same for the class PictureClassForContent finds for the stream.
std::unique_ptr<TGraphic> StillGraphicForContent(TStream& stream);

// Results that are neither 24- nor 32-bit are made 24-bit.
void LoadImageFileToBitmap(const QString& fileName, TBitmapFix32& picture);
void LoadImageStreamToBitmap(TStream& stream, TBitmap& bitmap);

// The JPEG picture of the registry: its stream is read through LoadImageStreamToBitmap.
class TJPEGImageFixCMYK : public TJPEGImage {
public:
    QString ClassName() const override { return QStringLiteral("TJPEGImageFixCMYK"); }
    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
};

} // namespace glint
