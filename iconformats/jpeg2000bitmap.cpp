// JPEG 2000 through OpenJPEG: the only unit that includes its header.
#include "iconformats/jpeg2000bitmap.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/pngimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace glint {

// Turns JPEG 2000 data into a bitmap and a bitmap into JP2 bytes, with the codec working on
// memory. LoadFromStream passes the bytes to Decode, which wraps them in a Buffer, reads the
// header, checks the size, decodes and spreads the components over the pixels. SaveToStream goes
// the other way through Encode, where WriteFn grows the Buffer. MakeStream ties a Buffer to the
// library's callbacks, so the Buffer has to outlive the stream. Failures end in Fail, and the
// owning pointers release the library's objects as the exception leaves.
const char* const SJpeg2000DecodeFailed = "JPEG 2000 image decoding failed";
const char* const SJpeg2000CreateFailed = "Failed to create JPEG 2000 image struct for saving";
const char* const SJpeg2000EncodeFailed = "JPEG 2000 image encoding failed";

namespace {

[[noreturn]] void Fail(const char* text) { throw EJpeg2000Error(QString::fromLatin1(text)); }

// Lets a unique_ptr give the codec back to the library at the end of the scope, which also covers
// the throws in Decode and Encode.
struct CodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecFree>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamFree>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageFree>;

// The library reports through callbacks; its texts are not shown, the failure is.
void Quiet(const char*, void*) {}
// Called right after the codec is created, so that messages from its setup are dropped too.
void Silence(opj_codec_t* codec) {
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
}

// A byte buffer the codec reads from or writes into, with seeking for the JP2 box lengths.
struct Buffer {
    QByteArray bytes;
    // Next byte to read or write. It may lie past the end after a skip or a seek.
    int64_t pos = 0;
};

// Copies at most what is left, so a read near the end is short: with 100 bytes, pos 90 and n 64 it
// returns 10. At or past the end it returns -1, the library's sign for end of data.
OPJ_SIZE_T ReadFn(void* out, OPJ_SIZE_T n, void* user) {
    auto* b = static_cast<Buffer*>(user);
    const int64_t left = b->bytes.size() - b->pos;
    if (left <= 0) return OPJ_SIZE_T(-1);
    const int64_t count = std::min<int64_t>(left, int64_t(n));
    std::memcpy(out, b->bytes.constData() + b->pos, size_t(count));
    b->pos += count;
    return OPJ_SIZE_T(count);
}

// Grows the bytes only when the write passes their end, so a box length patched after a seek back
// keeps the size: 4 bytes written at 40 of 100 leave 100 bytes and pos 44.
OPJ_SIZE_T WriteFn(void* in, OPJ_SIZE_T n, void* user) {
    auto* b = static_cast<Buffer*>(user);
    const int64_t end = b->pos + int64_t(n);
    if (end > b->bytes.size()) b->bytes.resize(qsizetype(end));
    std::memcpy(b->bytes.data() + b->pos, in, n);
    b->pos = end;
    return n;
}

// Going back before the start is refused with -1. Going past the end is accepted: ReadFn then
// reports the end, and WriteFn grows the bytes when it next writes.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* b = static_cast<Buffer*>(user);
    const int64_t target = b->pos + n;
    if (target < 0) return -1;
    b->pos = target;
    return n;
}

OPJ_BOOL SeekFn(OPJ_OFF_T pos, void* user) {
    auto* b = static_cast<Buffer*>(user);
    if (pos < 0) return OPJ_FALSE;
    b->pos = pos;
    return OPJ_TRUE;
}

// Returns null when the library cannot create the stream, which both callers test. The stream
// keeps the address of buffer, and the null free function leaves ownership with the caller.
StreamPtr MakeStream(Buffer& buffer, bool input) {
    StreamPtr s(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (!s) return s;
    opj_stream_set_user_data(s.get(), &buffer, nullptr);
    if (input) {
        opj_stream_set_read_function(s.get(), ReadFn);
        // The library works out how many bytes remain from this length, so it is set before the
        // header is read.
        opj_stream_set_user_data_length(s.get(), OPJ_UINT64(buffer.bytes.size()));
    } else {
        opj_stream_set_write_function(s.get(), WriteFn);
    }
    opj_stream_set_skip_function(s.get(), SkipFn);
    opj_stream_set_seek_function(s.get(), SeekFn);
    return s;
}

// A sample as a byte: signed samples shifted up, 8-bit precision kept as the low byte, others
// scaled to 0..255.
struct SampleScale {
    // Signed samples of 12 bits get offset 2048, so -2048 becomes 0. The shifts need prec to be at
    // least 1, which Decode checks before it calls PutComponent.
    explicit SampleScale(const opj_image_comp_t& c)
        : offset(c.sgnd ? int64_t(1) << (c.prec - 1) : 0), max((int64_t(1) << c.prec) - 1), eight(c.prec == 8) {}
    uint8_t operator()(int32_t v) const {
        const int64_t s = v + offset;
        if (eight) return uint8_t(s);
        // With 12 bits max is 4095, so 2048 gives 2048 * 255 / 4095 = 127. The product is formed
        // in 64 bits, and the clamp catches samples outside the declared precision.
        return uint8_t(std::clamp<int64_t>(s * 255 / max, 0, 255));
    }
    int64_t offset, max;
    bool eight;
};

// Component c into byte `offset` of pixels `step` bytes apart. A subsampled sample covers a
// block of dx x dy pixels, clipped at the picture's edges; a component's data is indexed by its
// own size.
void PutComponent(const opj_image_comp_t& c, TBitmap& bitmap, int offset, int step) {
    const int width = bitmap.Width(), height = bitmap.Height();
    const SampleScale scale(c);
    const int64_t dx = std::max<OPJ_UINT32>(c.dx, 1), dy = std::max<OPJ_UINT32>(c.dy, 1);
    // Stops at the component's own height or at the picture's, whichever comes first, so a
    // component larger than the picture cannot write past the last row.
    for (int64_t sy = 0; sy < int64_t(c.h) && sy * dy < height; ++sy) {
        const OPJ_INT32* src = c.data + sy * int64_t(c.w);
        const int y0 = int(sy * dy);
        const int y1 = int(std::min<int64_t>(y0 + dy, height));
        uint8_t* row = bitmap.ScanLine(y0);
        for (int64_t sx = 0; sx < int64_t(c.w) && sx * dx < width; ++sx) {
            const uint8_t v = scale(src[sx]);
            // With dx 2 and width 5, sample 2 starts at x 4 and would end at 6; the clip makes it
            // cover x 4 alone.
            const int x1 = int(std::min<int64_t>(sx * dx + dx, width));
            for (int x = int(sx * dx); x < x1; ++x) row[x * step + offset] = v;
        }
        // The block's other rows repeat its first one. Just this component's byte is copied, since
        // the other bytes of the pixel belong to other components.
        for (int y = y0 + 1; y < y1; ++y) {
            uint8_t* below = bitmap.ScanLine(y);
            for (int x = 0; x < width; ++x) below[x * step + offset] = row[x * step + offset];
        }
    }
}

// The JFIF equations, rounded and clamped; alpha is left.
void SyccToRgb(TBitmap& bitmap, int step) {
    auto clampByte = [](double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += step) {
            // PutComponent stored component 0 in byte 2, so Y is there, Cb in byte 1 and Cr in
            // byte 0. They are read before the first write because the results replace them. Y
            // 100, Cb 128, Cr 228 gives red 240, green 29, blue 100.
            const double Y = p[2], cb = p[1] - 128.0, cr = p[0] - 128.0;
            p[2] = clampByte(Y + 1.402 * cr);
            p[1] = clampByte(Y - 0.34414 * cb - 0.71414 * cr);
            p[0] = clampByte(Y + 1.772 * cb);
        }
    }
}

bool IsCodestream(const QByteArray& data) {
    static const char soc[4] = {char(0xFF), char(0x4F), char(0xFF), char(0x51)};
    return data.size() >= 4 && std::memcmp(data.constData(), soc, 4) == 0;
}

void Decode(QByteArray data, TBitmap& bitmap) {
    // The first bytes choose the decoder, not the file's extension; data that is no bare
    // codestream is tried as JP2. This has to come before data is moved into the buffer.
    CodecPtr codec(opj_create_decompress(IsCodestream(data) ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec) Fail(SJpeg2000DecodeFailed);
    Silence(codec.get());
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) Fail(SJpeg2000DecodeFailed);

    Buffer buffer{std::move(data), 0};
    StreamPtr stream = MakeStream(buffer, true);
    if (!stream) Fail(SJpeg2000DecodeFailed);
    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    // Owned before the result is checked, so an image created by a failed header read is still
    // released.
    ImagePtr image(raw);
    if (!header || !image || image->numcomps == 0) Fail(SJpeg2000DecodeFailed);

    // The declared size is checked before any pixel is allocated.
    const int64_t width = int64_t(image->x1) - image->x0, height = int64_t(image->y1) - image->y0;
    // The sides are 64-bit differences of unsigned values, so an end before its start shows as
    // negative and the product does not overflow. The limits are those of the PNG reader.
    if (width <= 0 || height <= 0 || width > MaxPngSide || height > MaxPngSide || width * height > MaxPngPixels)
        Fail(SJpeg2000DecodeFailed);
    // Only the first component of other counts than 3 and 4 is used: the rest is not decoded.
    if (image->numcomps > 4) {
        const OPJ_UINT32 first = 0;
        if (!opj_set_decoded_components(codec.get(), 1, &first, OPJ_FALSE)) Fail(SJpeg2000DecodeFailed);
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        Fail(SJpeg2000DecodeFailed);

    const int count = int(image->numcomps);
    // Two components count as grey: the second is decoded but not used.
    const int used = count == 3 || count == 4 ? count : 1;
    for (int i = 0; i < used; ++i) {
        const opj_image_comp_t& c = image->comps[i];
        // A precision of 0 would make SampleScale divide by zero.
        if (!c.data || c.prec == 0 || c.prec > 38) Fail(SJpeg2000DecodeFailed);
    }

    // The picture is built apart and swapped in at the end, so a failure up to here leaves the
    // caller's bitmap as it was.
    TBitmap result(int(width), int(height), used == 3 ? pf24bit : used == 4 ? pf32bit : pf8bit);
    if (used == 1) {
        std::vector<uint32_t> greys(256);
        // Entry 5 becomes 0x050505, which makes an 8-bit sample its own palette index.
        for (uint32_t i = 0; i < 256; ++i) greys[i] = i | i << 8 | i << 16;
        result.SetColorTable(greys);
        PutComponent(image->comps[0], result, 0, 1);
    } else {
        // Components come as red, green, blue, alpha, while pixels hold blue, green, red, alpha.
        // The count of components is also the bytes per pixel, hence the step.
        static constexpr int offsets[4] = {2, 1, 0, 3};
        for (int i = 0; i < used; ++i) PutComponent(image->comps[i], result, offsets[i], used);
        // Needs the three colour bytes in place, so it runs after the whole loop.
        if (image->color_space == OPJ_CLRSPC_SYCC) SyccToRgb(result, used);
    }
    bitmap.Swap(result);
}

QByteArray Encode(const TBitmap& source, bool lossless, int quality) {
    std::unique_ptr<TBitmap> converted;
    const TBitmap* bitmap = &source;
    if (source.PixelFormat() != pf24bit && source.PixelFormat() != pf32bit) {
        // The conversion works on a clone because source is const and belongs to the caller.
        converted = source.Clone();
        converted->SetPixelFormat(pf24bit);
        bitmap = converted.get();
    }
    const int comps = bitmap->PixelFormat() == pf32bit ? 4 : 3;
    const int width = bitmap->Width(), height = bitmap->Height();

    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (int i = 0; i < comps; ++i) {
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = OPJ_UINT32(width);
        parms[i].h = OPJ_UINT32(height);
        parms[i].prec = 8;
        parms[i].sgnd = 0;
    }
    ImagePtr image(opj_image_create(OPJ_UINT32(comps), parms, OPJ_CLRSPC_SRGB));
    if (!image) Fail(SJpeg2000CreateFailed);
    // Creating the image sets up its components but not its extent, which the encoder reads from
    // these four fields.
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    static constexpr int offsets[4] = {2, 1, 0, 3};
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap->ScanLine(y);
        for (int i = 0; i < comps; ++i) {
            OPJ_INT32* dst = image->comps[i].data + int64_t(y) * width;
            for (int x = 0; x < width; ++x) dst[x] = row[x * comps + offsets[i]];
        }
    }

    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.numresolution = Jpeg2000Resolutions(width, height);
    params.tcp_numlayers = 1;
    // Makes the encoder spend its bits by the rate in tcp_rates, where 0 stands for no loss.
    params.cp_disto_alloc = 1;
    params.tcp_rates[0] = Jpeg2000Rate(lossless, quality, comps, width, height);

    CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
    if (!codec) Fail(SJpeg2000EncodeFailed);
    Silence(codec.get());
    Buffer buffer;
    StreamPtr stream = MakeStream(buffer, false);
    // The steps depend on one another in this order, and the first that fails stops the rest.
    if (!stream || !opj_setup_encoder(codec.get(), &params, image.get()) ||
        !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        Fail(SJpeg2000EncodeFailed);
    // The stream still points at buffer, so it goes before the bytes are handed out.
    stream.reset();
    return buffer.bytes;
}

} // namespace

// A higher quality gives a smaller ratio. For 100 x 100 pixels, 3 components and quality 80, n is
// 30000 and q is 35: 30000 / (2449 + 550 + 284) is about 9.1. At quality 100 it is about 2.1.
float Jpeg2000Rate(bool lossless, int quality, int components, int width, int height) {
    if (lossless) return 0.0f;
    const float n = float(components) * float(width) * float(height);
    const float q = float(115 - quality);
    return n / (n * 100.0f / (q * q) + 550.0f + 142.0f * float(components - 1));
}

// Halving must not use up the smaller side: 16 pixels give log2 4 and so 5 levels, 32 or more give
// 6. A side below 1 gives 1, which also keeps log2 away from 0.
int Jpeg2000Resolutions(int width, int height) {
    const int side = std::min(width, height);
    if (side < 1) return 1;
    return std::min(6, int(std::floor(std::log2(double(side)))) + 1);
}

// SaveToStream leaves DataSize set, so a later load on the same object reads that many bytes
// unless it is set to 0 first.
void TJpeg2000Bitmap::LoadFromStream(TStream& stream) {
    const int64_t count = DataSize ? int64_t(DataSize) : stream.Remaining();
    Decode(stream.ReadBytes(count), Bitmap());
}

// Encoding finishes before the stream is touched, so a failed encode writes nothing and keeps the
// old DataSize.
void TJpeg2000Bitmap::SaveToStream(TStream& stream) {
    const QByteArray bytes = Encode(Bitmap(), Lossless, Quality);
    stream.WriteBuffer(bytes.constData(), bytes.size());
    DataSize = uint32_t(bytes.size());
}

void RegisterJpeg2000Pictures() {
    static constexpr const char* extensions[3] = {"jp2", "j2k", "jpc"};
    for (const char* ext : extensions)
        RegisterPictureClass(QStringLiteral("JPEG 2000"), QString::fromLatin1(ext), QStringLiteral("JPEG 2000 Image"),
                                     [] { return std::make_unique<TJpeg2000Bitmap>(); });
}

} // namespace glint
