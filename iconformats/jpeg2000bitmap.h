#pragma once
// The JPEG 2000 picture: a bitmap decoded from and encoded to JP2 files (and bare codestreams,
// which files named .j2k or .jpc hold) through OpenJPEG.
#include "iconformats/bitmapfiles.h"
#include <cstdint>

namespace glint {

GLINT_DECLARE_EXCEPTION(EJpeg2000Error, EInvalidGraphic);

// The texts of the three errors.
extern const char* const SJpeg2000DecodeFailed;
extern const char* const SJpeg2000CreateFailed;
extern const char* const SJpeg2000EncodeFailed;

class TJpeg2000Bitmap : public TBitmapFix32 {
public:
    TJpeg2000Bitmap() = default;

    QString ClassName() const override { return QStringLiteral("TJpeg2000Bitmap"); }

    // Reads DataSize bytes from the position (the rest of the stream when 0) and decodes them:
    // 3 components give 24 bits per pixel, 4 give 32 with the fourth as alpha, any other count
    // 8-bit grey from the first component. A short stream raises EReadError; data that does not
    // decode, or declares a picture above the picture cap, raises EJpeg2000Error.
    void LoadFromStream(TStream& stream) override;
    // Encodes as a JP2 file (24-bit bitmaps as RGB, 32-bit as RGBA, others drawn into 24 bits
    // first) and sets DataSize to the bytes written.
    void SaveToStream(TStream& stream) override;

    bool Lossless = false;
    uint8_t Quality = 80;
    uint32_t DataSize = 0;
};

// The compression ratio of the single quality layer: 0 (no loss) or the ratio for the quality
// and the component count over width x height pixels.
float Jpeg2000Rate(bool lossless, int quality, int components, int width, int height);
// Resolution levels used for a picture: six, fewer for pictures whose smaller side has too few
// pixels for six.
int Jpeg2000Resolutions(int width, int height);

} // namespace glint
