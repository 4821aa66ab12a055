#pragma once
// TIFF pictures: the first page read through libtiff, and our own uncompressed writer.
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"
#include <QByteArray>

namespace glint {

class TStream;

// libtiff's error texts, or "Invalid TIFF image".
GLINT_DECLARE_EXCEPTION(ETIFFError, Exception);

// The first page: bilevel as 1-bit, palette as 4- or 8-bit with its colours, grey as 8-bit, RGB as
// 24-bit, with an alpha sample 32-bit.
class TTIFFImage : public TBitmapGraphic {
public:
    QString ClassName() const override { return QStringLiteral("TTIFFImage"); }
    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
    // Writes the current image with WriteBitmapTiff.
    void SaveToStream(TStream& stream) override;
};

// One uncompressed single-strip little-endian TIFF file of bitmap at the stream's position; 1-,
// 4- and 8-bit images keep their palette form, 32-bit ones lose their alpha, 15- and 16-bit
// ones are written as 24-bit. An empty bitmap writes nothing.
void WriteBitmapTiff(TStream& stream, const TBitmap& bitmap);
void SaveBitmapAsTiff(const QString& fileName, const TBitmap& bitmap);

} // namespace glint
