#pragma once
// Picture files into icon images: the dispatcher by extension, PNG data URIs, SVG drawing at the
// document's own size and the bridge that has Inkscape export vector files as PNG.
#include <QByteArray>
#include <QSize>
#include <QString>

namespace glint {

class TAdvancedIcon;
class TBitmap;

// A side above this makes a picture large; large pictures are added only when allowed.
constexpr int LargePictureSide = 256;
constexpr int PictureAlphaThreshold = 80;
constexpr int DataUriAlphaThreshold = 96;

// Appends the images of a picture file, chosen by its extension. width and height receive the
// picture's size when the format reports one (not for icns, rsrc, b64 and vector files). A large
// picture that is not allowed adds nothing and is no error. Errors of the readers propagate.
void LoadImageFileToIcon(TAdvancedIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height);

// The PNG file as image and mask (white = transparent) at the alpha threshold.
void LoadPngToBitmapAndMask(const QString& fileName, int threshold, TBitmap& image, TBitmap& mask);

// A text file holding a PNG as a data URI, possibly split over lines and percent-escaped.
// Text that does not match adds nothing; "%" before non-hex digits raises EConvertError.
void LoadDataUriToIcon(const QString& fileName, int threshold, TAdvancedIcon& icon);
// The PNG bytes of such a text, or empty.
QByteArray DecodeDataUri(const QByteArray& text);

// Draws the SVG file into a 32-bit bitmap; width or height 0 takes the drawing's own size. The
// whole view box is painted into the bitmap. Raises EInvalidGraphic for unreadable files and
// for sizes beyond a bitmap's limits.
void RenderSvgToBitmap(const QString& fileName, int width, int height, TBitmap& bitmap);
// The pixel size RenderSvgToBitmap gives the document (both sides at least 1; not capped).
QSize SvgRenderSize(const QByteArray& data, int width, int height);

// ---- Inkscape ----
// The Inkscape program of this machine (empty when none); remembered for the run.
QString FindInkscape();
// The accepted path named by a stored command text ("%1" placeholders, quotes and ",0" dropped).
QString InkscapeCommandPath(const QString& command);
// True when Inkscape wrote the PNG file. The wait ends after timeoutMs, the process is killed.
bool RunInkscapeExport(const QString& sourceFile, const QString& pngFile);
// Image and mask of the vector file as exported by Inkscape; false when that failed.
bool ConvertVectorFileToBitmap(const QString& sourceFile, TBitmap& image, TBitmap& mask, int threshold);
// The export time limit (about a minute) and the search state, for tests.
void SetInkscapeTimeout(int milliseconds);
void ResetInkscapeSearch();
int InkscapeSearchCount();

} // namespace glint
