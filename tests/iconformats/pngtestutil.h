/*
 * Supplies both ends of a comparison: streams assembled chunk by chunk, with lengths and checksums
 * worked out here, and independently decoded pixels to hold a result against. Sample rows are
 * deflated into an IDAT chunk, and the chunks are joined behind the signature; the parser splits
 * such a stream up again. The libpng path returns either RGBA pixels or untransformed rows, and
 * reports a decoding error in its result rather than by an exception.
 */
#pragma once
// Helpers of the PNG tests: PNG streams built by hand, and libpng as the reference decoder.
#include "iconformats/pngimage.h"
#include "platform/endian.h"
#include "platform/streams.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace glint::pngtest {


inline const QString kSuite = QStringLiteral(GLINT_TEST_DATA "/pngsuite");

// A file that cannot be opened records a test failure but does not stop the test; the result is
// then empty.
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot open " << path.toStdString();
    return f.readAll();
}

// Names beginning with x count as the corrupt samples, and the flag picks one side of that split.
inline QStringList SuiteFiles(bool corrupt) {
    QStringList out;
    for (const QString& n : QDir(kSuite).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        if (n.startsWith(QLatin1Char('x')) == corrupt) out << n;
    return out;
}

inline void LoadBytes(TPNGImage& png, const QByteArray& bytes) {
    TSpanStream s(bytes);
    png.LoadFromStream(s);
}

inline QByteArray SaveBytes(TPNGImage& png) {
    TMemoryStream m;
    png.SaveToStream(m);
    return m.Bytes();
}

// ---- building PNG streams by hand

inline uint32_t Crc(const QByteArray& nameAndData) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(nameAndData.constData()), uInt(nameAndData.size())));
}

inline QByteArray BE32(uint32_t v) {
    QByteArray b(4, '\0');
    PutU32BE(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
}

// The length field counts the data alone while the checksum also covers the name, so an empty
// chunk is 12 bytes long with a length of 0. Exactly four bytes of name are read.
inline QByteArray Chunk(const char* name, const QByteArray& data) {
    QByteArray body = QByteArray(name, 4) + data;
    return BE32(uint32_t(data.size())) + body + BE32(Crc(body));
}

// Interlace comes first among the optional parameters but last in the chunk. Values are not
// range-checked, so invalid headers can be built too.
inline QByteArray Ihdr(uint32_t w, uint32_t h, int depth, int colorType, int interlace = 0, int compression = 0,
                int filter = 0) {
    QByteArray d = BE32(w) + BE32(h);
    d += char(depth);
    d += char(colorType);
    d += char(compression);
    d += char(filter);
    d += char(interlace);
    return Chunk("IHDR", d);
}

inline QByteArray Png(const std::vector<QByteArray>& chunks) {
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    for (const QByteArray& c : chunks) out += c;
    return out;
}

inline QByteArray Deflate(const QByteArray& raw, int level = 6) {
    // compressBound gives the worst case, so the output fits; compress2 then replaces n with the
    // length really used.
    uLongf n = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), level);
    out.resize(qsizetype(n));
    return out;
}


// 11585 x 11585 RGBA (just under the pixel cap) over a few bytes of image data.
inline QByteArray HugeClaimPng() {
    // 11585 squared is 134,212,225, just below 2^27. One row alone would need 46,341 bytes, while
    // the data inflates to 64.
    return Png({Ihdr(11585, 11585, 8, 6), Chunk("IDAT", Deflate(QByteArray(64, '\0'), 9)), Chunk("IEND", {})});
}

// A grey 8-bit image of w x h with filter None rows.
inline QByteArray GreyRows(int w, int h, uint8_t seed = 0) {
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw += char(0);
        // The cast wraps modulo 256: with seed 0, x 36 and y 1 give 252 + 13 = 265, stored as 9.
        for (int x = 0; x < w; ++x) raw += char(uint8_t(seed + x * 7 + y * 13));
    }
    return raw;
}

struct ChunkInfo {
    QByteArray name;
    QByteArray data;
};

inline std::vector<ChunkInfo> ParseChunks(const QByteArray& file) {
    std::vector<ChunkInfo> out;
    qsizetype pos = 8;
    // 12 bytes are the length, name and checksum around the data: an IHDR at 8 with 13 data bytes
    // puts the next chunk at 33. Checksums are not verified, and data claimed past the end is cut
    // short by mid.
    while (pos + 12 <= file.size()) {
        const uint32_t len = GetU32BE(reinterpret_cast<const uint8_t*>(file.constData() + pos));
        out.push_back({file.mid(pos + 4, 4), file.mid(pos + 8, qsizetype(len))});
        pos += 12 + qsizetype(len);
    }
    return out;
}

// ---- pixels as RGBA bytes

struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
};

// libpng, reduced the way we hold images: 16-bit samples keep the high byte, low depths widen,
// every tRNS becomes alpha (a grey or RGB one compared at the stored depth).
struct LibpngOut {
    bool ok = false;
    std::string error;
    Rgba img;
    int bitDepth = 0, colorType = 0, interlace = 0;
    std::vector<std::vector<uint8_t>> rawRows;  // untransformed rows, when asked for
};

struct MemSource {
    const uint8_t* data;
    size_t size, pos;
};

inline LibpngOut LibpngDecode(const QByteArray& file, bool raw = false) {
    LibpngOut out;
    png_structp p = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, &out,
        [](png_structp pp, png_const_charp msg) {
            static_cast<LibpngOut*>(png_get_error_ptr(pp))->error = msg;
            // An error handler must not return to libpng, so control jumps to the setjmp below.
            png_longjmp(pp, 1);
        },
        [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(p);
    MemSource src{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()), 0};
    png_set_read_fn(p, &src, [](png_structp pp, png_bytep buf, png_size_t n) {
        auto* s = static_cast<MemSource*>(png_get_io_ptr(pp));
        if (s->pos + n > s->size) png_error(pp, "read past the end");
        std::memcpy(buf, s->data + s->pos, n);
        s->pos += n;
    });
    // Declared before setjmp so that both are still in scope after a jump back, and the early
    // return frees them.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<png_bytep> ptrs;
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        out.ok = false;
        return out;
    }
    png_read_info(p, info);
    const int ct = png_get_color_type(p, info), depth = png_get_bit_depth(p, info);
    out.bitDepth = depth;
    out.colorType = ct;
    out.interlace = png_get_interlace_type(p, info);
    if (!raw) {
        if (ct == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(p);
        if (png_get_valid(p, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(p);
        if (ct == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(p);
        if (depth == 16) png_set_strip_16(p);
        if (ct == PNG_COLOR_TYPE_GRAY || ct == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
        // ct is the stored type, so a tRNS image asks for the filler too; libpng adds it only
        // where the row has no alpha by then.
        if (!(ct & PNG_COLOR_MASK_ALPHA)) png_set_filler(p, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(p);
    png_read_update_info(p, info);
    const png_uint_32 w = png_get_image_width(p, info), h = png_get_image_height(p, info);
    // Read after the update, so it counts transformed bytes; a raw 1-bit row of 10 pixels takes 2.
    const size_t rowBytes = png_get_rowbytes(p, info);
    rows.assign(h, std::vector<uint8_t>(rowBytes));
    for (auto& r : rows) ptrs.push_back(r.data());
    png_read_image(p, ptrs.data());
    // Reads the chunks after the pixels, so an error there fails the decode as well.
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
    out.ok = true;
    out.img.width = int(w);
    out.img.height = int(h);
    if (raw) {
        out.rawRows = rows;
        return out;
    }
    for (auto& r : rows) {
        // Images with alpha or tRNS expand to RGBA; every other one got a filler.
        if (rowBytes == size_t(w) * 4)
            out.img.px.insert(out.img.px.end(), r.begin(), r.end());
        else
            ADD_FAILURE() << "unexpected libpng row size " << rowBytes;
    }
    return out;
}

} // namespace glint::pngtest
