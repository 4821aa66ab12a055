#pragma once
// Wireless bitmaps (WBMP type 0: uncompressed black and white), registered for "WBMP".
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"

namespace glint {

// "Invalid file header".
GLINT_DECLARE_EXCEPTION(EWBMPError, Exception);

// The image is a 1-bit bitmap with black at entry 0 and white at entry 1, as the file's bits.
class TWapBitmap : public TBitmapGraphic {
public:
    TWapBitmap();

    QString ClassName() const override { return QStringLiteral("TWapBitmap"); }

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    // Another WBMP picture or a 1-bit bitmap picture is copied; anything else is refused.
    void Assign(const TGraphic& source) override;
    void Assign(const TBitmap& source) override;
};

// The file bytes of bitmap as WBMP; a bitmap that is not black and white 1-bit is first drawn
// onto one.
QByteArray EncodeWbmp(const TBitmap& bitmap);
void SaveBitmapAsWbmp(const TBitmap& bitmap, const QString& fileName);

} // namespace glint
