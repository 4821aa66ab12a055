#pragma once
// PCX pictures (ZSoft), read only, registered for "PCX".
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"
#include <cstdint>

namespace glint {

// "Invalid file header", "Invalid Color Format".
GLINT_DECLARE_EXCEPTION(EPCXError, Exception);

class TDecoder {
public:
    virtual ~TDecoder() = default;
    // Expands packedSize source bytes until unpackedSize bytes are written.
    virtual void Decode(const uint8_t*& source, uint8_t*& target, int64_t unpackedSize, int64_t packedSize) = 0;
    virtual void DecodeInit() {}
    virtual void DecodeEnd() {}
    virtual void Encode(const uint8_t*& source, uint8_t*& target, int64_t unpackedSize, int64_t& packedSize) = 0;
    virtual void EncodeInit() {}
    virtual void EncodeEnd() {}
};

// PCX run-length: a byte of 192 or more is a count in its low six bits for the next byte.
class TPCXRLEDecoder : public TDecoder {
public:
    // Advances source and target past what was used; stops at the end of either. Calls for
    // consecutive parts of one image continue each other's runs.
    void Decode(const uint8_t*& source, uint8_t*& target, int64_t unpackedSize, int64_t packedSize) override;
    void Encode(const uint8_t*&, uint8_t*&, int64_t, int64_t& packedSize) override { packedSize = 0; }
    // Forgets a run left over from the last call.
    void DecodeInit() override { pending_ = 0; }

private:
    // A run that went past the bytes wanted by one call continues in the next.
    int pending_ = 0;
    uint8_t pendingValue_ = 0;
};

// What the file header says of the image.
struct TImageProperties {
    int Width = 0;
    int Height = 0;
    bool RGB = false;           // colour scheme: RGB planes, otherwise indexed
    int BitsPerSample = 0;
    int SamplesPerPixel = 0;
    int BitsPerPixel = 0;
    bool RunLength = false;
    double XResolution = 0;
    double YResolution = 0;
    double FileGamma = 0;
};

class TPCXImage : public TBitmapGraphic {
public:
    QString ClassName() const override { return QStringLiteral("TPCXImage"); }

    // Reads from the stream's position to its end; OnProgress hears "Preparing..." and then
    // "Transfering..." with the rows done.
    void LoadFromStream(TStream& stream) override;
    // The class only reads: nothing is written.
    void SaveToStream(TStream&) override {}

    const TImageProperties& ImageProperties() const { return properties_; }

private:
    TImageProperties properties_;
};

} // namespace glint
