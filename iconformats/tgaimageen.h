#pragma once
// TGA pictures: our codec (colour-mapped with map entries of 8 (grey), 15, 16, 24 and 32 bits,
// true-colour and grey, raw and run-length, 8 to 32 bits, both origins), the picture class over
// the PNG picture, and the file routines.
#include "iconformats/pngimage.h"
#include "platform/exception.h"
#include <QByteArray>

namespace glint {

class TBitmap;
class TBitmapFix32;

// "Invalid TGA image".
GLINT_DECLARE_EXCEPTION(ETGAError, Exception);

// One TGA file into a bitmap: 8-bit with its palette for colour-mapped and grey images without
// alpha, 32-bit where the attribute bits give alpha that is not 0 everywhere, else 24-bit.
void DecodeTga(const QByteArray& bytes, TBitmap& bitmap);
// A TGA file without identification text: paletted bitmaps without alpha as 8-bit colour-mapped,
// with alpha (hasAlpha) as 32-bit with 8 alpha bits, everything else as 24-bit.
QByteArray EncodeTga(const TBitmap& bitmap, bool hasAlpha);

// A PNG picture whose image comes from and goes to TGA files.
class TTGAImage : public TPNGImage {
public:
    QString ClassName() const override { return QStringLiteral("TTGAImage"); }
    void LoadFromStream(TStream& stream) override;
    // Writes the current image.
    void SaveToStream(TStream& stream) override;
};

void LoadTgaToBitmap32(const QString& fileName, int threshold, TBitmap& bitmap, TBitmap& mask);
void LoadTgaToBitmapFix32(TBitmapFix32& picture, const QString& fileName);
// bitsPerPixel is the depth of the image the PNG picture was made from (0: take the picture's).
void SavePngAsTga(const TPNGImage& png, const QString& fileName, int bitsPerPixel, bool hasAlpha);
void SaveBitmapAsTga(const TBitmap& bitmap, const QString& fileName);

} // namespace glint
