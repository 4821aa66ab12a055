#pragma once
// Shared by the picture-file importers only.
#include <QByteArray>
#include <QString>

namespace glint {

class TIcon;
class TBitmap;
class TGraphic;

namespace pictureimport_detail {

bool IsLarge(int width, int height);
QByteArray ReadWholeFile(const QString& fileName);
// A 1-bit mask of the size, all black (opaque).
void MakeOpaqueMask(TBitmap& mask, int width, int height);
// What drawing a straight-alpha 32-bit picture on black and on white gives: the colour as drawn
// on black, in 24 bits, and a mask where the two drawings differ (alpha below 255).
void CaptureOnBlackAndWhite(const TBitmap& picture, TBitmap& image, TBitmap& mask);
// The loaded picture's pixels: 32-bit with straight alpha, or an opaque format. Pictures of
// several sizes give the image that best fits width x height (0: their own size).
void PictureImage(TGraphic& graphic, const QString& fileName, TBitmap& picture, int width = 0, int height = 0);
// The vector file through Inkscape, else our SVG drawing. When both fail an SVG file raises our
// drawing's error; an AI or PDF file gives nothing.
void AppendVectorFile(TIcon& icon, const QString& fileName);
bool IsSvgFile(const QString& fileName);
// An icon, cursor or animated cursor, told by its head whatever its name, read by the program's
// own reader: all its images appended at their own size. False for any other file.
bool AddIconFileImages(TIcon& icon, const QString& fileName);

} // namespace pictureimport_detail

// A metafile as Inkscape draws it, at width x height when both are given, in 32 bits.
void LoadMetafileToBitmap32(const QString& fileName, int width, int height, TBitmap& bitmap);
} // namespace glint
