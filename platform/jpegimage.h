#pragma once
// The class library's JPEG picture over libjpeg: grey, RGB, CMYK and YCCK read (Adobe files
// hold their CMYK inverted), 24-bit written at a quality; an assigned bitmap is kept as it is.
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"

namespace glint {

// libjpeg's message texts, "JPEG image is too large", "JPEG image has too many scans", "JPEG
// image is cut short: ...".
GLINT_DECLARE_EXCEPTION(EJPEGError, Exception);

class TJPEGImage : public TBitmapGraphic {
public:
    // Sides and pixel count are capped, and so are the scans of a progressive file.
    static constexpr int64_t MaxPixels = int64_t(1) << 27;
    static constexpr int MaxScans = 500;

    QString ClassName() const override { return QStringLiteral("TJPEGImage"); }
    // Grey as 8-bit with a grey palette, everything else as 24-bit.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    int CompressionQuality = 90;  // 1 to 100
};

} // namespace glint
