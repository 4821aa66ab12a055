// TIFF reading through libtiff, from memory, with an allocation limit; errors are collected by
// the handlers and raised once libtiff has returned. The writer is our own.
#include "iconformats/tiffimageen.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "iconformats/pngimage.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include <QHash>
#include <cstdarg>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tiffio.h>
#include <vector>

namespace glint {

namespace {

struct MemoryFile {
    const uint8_t* data;
    toff_t size;
    toff_t pos = 0;
    QString error;
};

tsize_t ReadProc(thandle_t h, tdata_t buffer, tsize_t n) {
    auto* f = static_cast<MemoryFile*>(h);
    if (n <= 0 || f->pos >= f->size) return 0;
    const toff_t m = std::min<toff_t>(toff_t(n), f->size - f->pos);
    std::memcpy(buffer, f->data + f->pos, size_t(m));
    f->pos += m;
    return tsize_t(m);
}
tsize_t WriteProc(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    const int64_t base = whence == SEEK_CUR ? int64_t(f->pos) : whence == SEEK_END ? int64_t(f->size) : 0;
    const int64_t to = base + int64_t(offset);
    if (to < 0) return toff_t(-1);
    f->pos = toff_t(to);
    return f->pos;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int MapProc(thandle_t, tdata_t*, toff_t*) { return 0; }
void UnmapProc(thandle_t, tdata_t, toff_t) {}

int ErrorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* f = static_cast<MemoryFile*>(user);
    if (f->error.isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        f->error = QString::fromLocal8Bit(text);
    }
    return 1;
}
int WarningHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

[[noreturn]] void Fail(const MemoryFile& f) {
    throw ETIFFError(f.error.isEmpty() ? QStringLiteral("Invalid TIFF image") : f.error);
}

// Hands each row of a contiguous image in strips to sink (row, samples as stored, bitsPerSample
// bits each, 16-bit ones in machine order); false when the image is laid out otherwise.
template <typename Sink>
bool ReadStrips(TIFF* tif, MemoryFile& f, uint32_t w, uint32_t h, int spp, int bitsPerSample, Sink sink) {
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (TIFFIsTiled(tif) || planar != PLANARCONFIG_CONTIG) return false;
    uint32_t rowsPerStrip = h;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0) return false;
    const size_t rowBytes = (size_t(w) * size_t(spp) * size_t(bitsPerSample) + 7) / 8;
    std::vector<uint8_t> strip(size_t(std::max<tmsize_t>(TIFFStripSize(tif), 0)));
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const uint64_t firstRow = uint64_t(s) * rowsPerStrip;
        if (firstRow >= h) break;
        const tmsize_t n = TIFFReadEncodedStrip(tif, s, strip.data(), tmsize_t(strip.size()));
        if (n < 0) Fail(f);
        const size_t rows = std::min<size_t>(size_t(n) / rowBytes, size_t(h - firstRow));
        for (size_t r = 0; r < rows; ++r) sink(int(firstRow + r), strip.data() + r * rowBytes);
    }
    return true;
}

// Samples of one row as bytes: 16-bit samples rounded to 8 bits, and colours stored multiplied by
// their alpha (the last sample of each pixel) divided by it again first, at the stored precision.
void RowToBytes(const uint8_t* p, int samples, int spp, int bytesPerSample, bool premultiplied, uint8_t* out) {
    if (bytesPerSample == 2) {
        const auto* v = reinterpret_cast<const uint16_t*>(p);
        for (int i = 0; i < samples; i += spp) {
            const uint32_t a = v[i + spp - 1];
            for (int k = 0; k < spp; ++k) {
                uint32_t c = v[i + k];
                if (premultiplied && k < spp - 1) c = a == 0 ? 0 : std::min<uint32_t>(65535, (c * 65535 + a / 2) / a);
                out[i + k] = uint8_t((c * 255 + 32767) / 65535);
            }
        }
        return;
    }
    std::memcpy(out, p, size_t(samples));
    if (!premultiplied) return;
    for (int i = 0; i < samples; i += spp) {
        const int a = out[i + spp - 1];
        for (int k = 0; k < spp - 1; ++k) out[i + k] = uint8_t(a == 0 ? 0 : std::min(255, (out[i + k] * 255 + a / 2) / a));
    }
}

// CIE L*a*b* as TIFF stores it (8 bits: L 0..255 for 0..100, a and b signed bytes; 16 bits: L
// 0..65535, a and b signed in 1/256 units) to sRGB. The colours are relative to the reference
// white, which becomes the display's white (D65).
struct TLabToRgb {
    static double Finv(double t) { return t > 6.0 / 29 ? t * t * t : 3 * (6.0 / 29) * (6.0 / 29) * (t - 4.0 / 29); }
    static uint8_t Encode(double c) {
        c = std::clamp(c, 0.0, 1.0);
        c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
        return uint8_t(std::lround(c * 255));
    }
    void operator()(double L, double a, double b, uint8_t* bgr) const {
        const double fy = (L + 16) / 116;
        // Relative to D65, for which the sRGB primaries are defined.
        const double X = Finv(fy + a / 500) * 0.95047, Y = Finv(fy), Z = Finv(fy - b / 200) * 1.08883;
        bgr[2] = Encode(3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z);
        bgr[1] = Encode(-0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z);
        bgr[0] = Encode(0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z);
    }
};

// The image is sized only when the file holds data enough for it: a header of a few bytes may
// claim half a gigabyte. Compressed data is allowed 4096 times its size (beyond what PackBits,
// LZW and Deflate reach; JPEG and fax codes of plain areas come close).
void CheckDataPresent(TIFF* tif, const MemoryFile& f, uint32_t w, uint32_t h, int spp, int bps) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const uint64_t needed = (uint64_t(w) * spp * std::max(bps, 1) + 7) / 8 * h;
    const uint64_t ratio = compression == COMPRESSION_NONE ? 1 : 4096;
    uint64_t present = 0;
    for (uint32_t i = 0; i < count && present * ratio < needed; ++i) {
        const uint64_t at = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
        if (at < f.size) present += std::min<uint64_t>(bytes, f.size - at);
    }
    if (present * ratio < needed) throw ETIFFError(QStringLiteral("TIFF image holds too little data for its size"));
}

// The image as stored (row 0 first) turned to how the Orientation tag says it is seen: 2 to 4
// mirror it, 5 to 8 also swap rows and columns (6: the stored rows run bottom to top down the
// right side, a quarter turn clockwise).
void Orient(TBitmap& image, int orientation) {
    if (orientation <= 1 || orientation > 8 || image.Empty()) return;
    const int R = image.Height(), C = image.Width();
    const bool swap = orientation >= 5;
    const TPixelFormat format = image.PixelFormat();
    TBitmap out(swap ? R : C, swap ? C : R, format);
    if (IsPaletteFormat(format)) out.SetColorTable(image.ColorTable());
    for (int y = 0; y < out.Height(); ++y) {
        uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < out.Width(); ++x) {
            int row = y, col = x;
            switch (orientation) {
            case 2: col = C - 1 - x; break;
            case 3: row = R - 1 - y; col = C - 1 - x; break;
            case 4: row = R - 1 - y; break;
            case 5: row = x; col = y; break;
            case 6: row = R - 1 - x; col = y; break;
            case 7: row = R - 1 - x; col = C - 1 - y; break;
            default: row = x; col = C - 1 - y; break;
            }
            PutStored(dst, x, format, GetStored(image.ScanLine(row), col, format));
        }
    }
    image.Swap(out);
}

// Samples of 12 bits packed big-endian, two in three bytes, scaled to 8 bits.
void TwelveBitToBytes(const uint8_t* p, int samples, uint8_t* out) {
    for (int i = 0; i < samples; ++i) {
        const uint8_t* q = p + (i / 2) * 3;
        const unsigned v = i % 2 == 0 ? unsigned(q[0]) << 4 | q[1] >> 4 : unsigned(q[1] & 15) << 8 | q[2];
        out[i] = uint8_t((v * 255 + 2047) / 4095);
    }
}

} // namespace

void TTIFFImage::LoadFromFile(const QString& fileName) {
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

void TTIFFImage::LoadFromStream(TStream& stream) {
    // Streams in memory are read in place.
    QByteArray bytes;
    const uint8_t* data = nullptr;
    const int64_t size = stream.Remaining();
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream))
        data = reinterpret_cast<const uint8_t*>(memory->Memory()) + memory->Position();
    else if (auto* span = dynamic_cast<TSpanStream*>(&stream))
        data = span->Data() + span->Position();
    if (data) {
        stream.Seek(size, TSeekOrigin::soCurrent);
    } else {
        bytes = stream.ReadBytes(size);
        data = reinterpret_cast<const uint8_t*>(bytes.constData());
    }
    MemoryFile f{data, toff_t(size), 0, {}};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxPngPixels) * 4);
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorHandler, &f);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningHandler, &f);
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &f, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                  UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif) Fail(f);
    struct Closer {
        TIFF* t;
        ~Closer() { TIFFClose(t); }
    } closer{tif};

    uint32_t w = 0, h = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, extraCount = 0;
    uint16_t* extra = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
    uint16_t orientation = ORIENTATION_TOPLEFT, inkSet = INKSET_CMYK;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkSet);
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    if (w == 0 || h == 0) Fail(f);
    if (w > uint32_t(TBitmap::MaxSide) || h > uint32_t(TBitmap::MaxSide) || int64_t(w) * h > MaxPngPixels)
        throw ETIFFError(QStringLiteral("Image is too large"));
    CheckDataPresent(tif, f, w, h, spp, bps);

    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool alpha = extraCount > 0 && ((grey && spp >= 2) || (photometric == PHOTOMETRIC_RGB && spp >= 4));
    const bool unassociated = alpha && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
    const int W = int(w), H = int(h);
    // Every path reads the rows as stored; the orientation is applied once at the end.
    const auto finish = [&](TBitmap& image) {
        Orient(image, orientation);
        bitmap_->Swap(image);
    };

    // Grey and RGB of 8 and 16 bits are read as stored where the layout allows: faster, straight
    // alpha stays straight (libtiff's RGBA reading would premultiply it) and premultiplied alpha
    // is divided out at the stored precision. L*a*b* is converted here: libtiff's RGBA reading
    // takes it to a display of its own, levels away from sRGB.
    const bool rgb8 = photometric == PHOTOMETRIC_RGB && (spp == 3 || (spp == 4 && alpha));
    const bool grey8 = grey && (spp == 1 || (spp == 2 && alpha));
    const bool lab = photometric == PHOTOMETRIC_CIELAB && spp == 3;
    if ((bps == 8 || bps == 16) && (rgb8 || grey8 || lab)) {
        TBitmap image(W, H, alpha ? pf32bit : grey8 ? pf8bit : pf24bit);
        if (grey8 && !alpha) {
            std::vector<TColor> ramp(256);
            for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TColor(i) * 0x010101;
            image.SetPaletteColors(ramp);
        }
        const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
        const int bytesPerSample = bps / 8;
        std::vector<uint8_t> bytes(size_t(W) * spp);
        const TLabToRgb labToRgb;
        const auto sink = [&](int y, const uint8_t* stored) {
            uint8_t* dst = image.ScanLine(y);
            if (lab) {
                for (int x = 0; x < W; ++x, dst += 3) {
                    if (bytesPerSample == 2) {
                        const auto* v = reinterpret_cast<const uint16_t*>(stored) + 3 * x;
                        labToRgb(v[0] * 100.0 / 65535, int16_t(v[1]) / 256.0, int16_t(v[2]) / 256.0, dst);
                    } else {
                        const uint8_t* v = stored + 3 * x;
                        labToRgb(v[0] * 100.0 / 255, int8_t(v[1]), int8_t(v[2]), dst);
                    }
                }
                return;
            }
            RowToBytes(stored, W * spp, spp, bytesPerSample, alpha && !unassociated, bytes.data());
            const uint8_t* p = bytes.data();
            if (rgb8 && !alpha) {
                for (int x = 0; x < W; ++x, p += 3, dst += 3) {
                    dst[0] = p[2];
                    dst[1] = p[1];
                    dst[2] = p[0];
                }
            } else if (rgb8) {
                for (int x = 0; x < W; ++x, p += 4, dst += 4) {
                    dst[0] = p[2];
                    dst[1] = p[1];
                    dst[2] = p[0];
                    dst[3] = p[3];
                }
            } else if (!alpha) {
                for (int x = 0; x < W; ++x) dst[x] = inverted ? uint8_t(255 - p[x]) : p[x];
            } else {
                for (int x = 0; x < W; ++x, p += 2, dst += 4) {
                    dst[0] = dst[1] = dst[2] = inverted ? uint8_t(255 - p[0]) : p[0];
                    dst[3] = p[1];
                }
            }
        };
        if (ReadStrips(tif, f, w, h, spp, bps, sink)) {
            finish(image);
            return;
        }
    }
    // 12-bit grey, which libtiff's RGBA reading refuses.
    if (bps == 12 && grey && spp == 1) {
        TBitmap image(W, H, pf8bit);
        std::vector<TColor> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TColor(i) * 0x010101;
        image.SetPaletteColors(ramp);
        const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
        const auto sink = [&](int y, const uint8_t* stored) {
            uint8_t* dst = image.ScanLine(y);
            TwelveBitToBytes(stored, W, dst);
            if (inverted)
                for (int x = 0; x < W; ++x) dst[x] = uint8_t(255 - dst[x]);
        };
        if (ReadStrips(tif, f, w, h, spp, bps, sink)) {
            finish(image);
            return;
        }
    }
    // CMYK inks of 16 bits, which libtiff's RGBA reading refuses, as it takes 8-bit ones: each
    // colour is what its ink and the black leave of white.
    if (photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK && spp == 4 && bps == 16) {
        TBitmap image(W, H, pf24bit);
        const auto sink = [&](int y, const uint8_t* stored) {
            const auto* v = reinterpret_cast<const uint16_t*>(stored);
            uint8_t* dst = image.ScanLine(y);
            for (int x = 0; x < W; ++x, v += 4, dst += 3) {
                const double white = 1 - v[3] / 65535.0;
                for (int k = 0; k < 3; ++k) dst[2 - k] = uint8_t(std::lround((1 - v[k] / 65535.0) * white * 255));
            }
        };
        if (ReadStrips(tif, f, w, h, spp, bps, sink)) {
            finish(image);
            return;
        }
    }

    std::vector<uint32_t> raster(size_t(w) * h);
    // Asked for in the file's own orientation, libtiff hands the rows over as stored.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), orientation, 0)) Fail(f);
    const auto at = [&](int x, int y) { return raster[size_t(y) * w + size_t(x)]; };

    if (spp == 1 && bps == 1 && grey) {
        TBitmap image(W, H, pf1bit);
        const TColor blackWhite[] = {0x000000, 0xFFFFFF};
        image.SetPaletteColors(blackWhite);
        for (int y = 0; y < H; ++y) {
            uint8_t* dst = image.ScanLine(y);
            for (int x = 0; x < W; ++x)
                if (TIFFGetR(at(x, y)) >= 128) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
        finish(image);
    } else if (photometric == PHOTOMETRIC_PALETTE && spp == 1 && bps <= 8) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) Fail(f);
        const int entries = 1 << bps;
        std::vector<TColor> colors(static_cast<size_t>(entries));
        QHash<uint32_t, int> indexOf;
        for (int i = entries - 1; i >= 0; --i) {
            colors[size_t(i)] = TColor(red[i] >> 8) | TColor(green[i] >> 8) << 8 | TColor(blue[i] >> 8) << 16;
            indexOf.insert(colors[size_t(i)], i);  // the lowest index of a colour wins
        }
        TBitmap image(W, H, bps <= 4 ? pf4bit : pf8bit);
        image.SetPaletteColors(colors);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t p = at(x, y);
                PutStored(image.ScanLine(y), x, image.PixelFormat(),
                          uint32_t(indexOf.value(TColor(TIFFGetR(p)) | TColor(TIFFGetG(p)) << 8 | TColor(TIFFGetB(p)) << 16)));
            }
        finish(image);
    } else if (grey && !alpha) {
        TBitmap image(W, H, pf8bit);
        std::vector<TColor> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TColor(i) * 0x010101;
        image.SetPaletteColors(ramp);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) image.ScanLine(y)[x] = uint8_t(TIFFGetR(at(x, y)));
        finish(image);
    } else {
        TBitmap image(W, H, alpha ? pf32bit : pf24bit);
        const int step = alpha ? 4 : 3;
        for (int y = 0; y < H; ++y) {
            uint8_t* dst = image.ScanLine(y);
            for (int x = 0; x < W; ++x, dst += step) {
                const uint32_t p = at(x, y);
                int r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
                const int a = TIFFGetA(p);
                if (alpha && a > 0 && a < 255) {  // libtiff hands colours over premultiplied
                    r = std::min(255, (r * 255 + a / 2) / a);
                    g = std::min(255, (g * 255 + a / 2) / a);
                    b = std::min(255, (b * 255 + a / 2) / a);
                }
                dst[0] = uint8_t(b);
                dst[1] = uint8_t(g);
                dst[2] = uint8_t(r);
                if (alpha) dst[3] = uint8_t(a);
            }
        }
        finish(image);
    }
}

void TTIFFImage::SaveToStream(TStream& stream) { WriteBitmapTiff(stream, *bitmap_); }

// ---- writer ----

namespace {

enum : uint16_t { tSHORT = 3, tLONG = 4, tRATIONAL = 5, tASCII = 2 };

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

const char kSoftware[] = "Glintmark";

void Put16(QByteArray& out, uint16_t v) { uint8_t b[2]; PutU16LE(b, v); out.append(reinterpret_cast<char*>(b), 2); }
void Put32(QByteArray& out, uint32_t v) { uint8_t b[4]; PutU32LE(b, v); out.append(reinterpret_cast<char*>(b), 4); }
// TIFF wants every block at an even offset.
void PadEven(QByteArray& out) { if (out.size() % 2) out.append('\0'); }

} // namespace

void WriteBitmapTiff(TStream& stream, const TBitmap& bitmap) {
    if (bitmap.Empty()) return;
    std::unique_ptr<TBitmap> copy;
    const TBitmap* image = &bitmap;
    TPixelFormat format = bitmap.PixelFormat();
    if (format != pf1bit && format != pf4bit && format != pf8bit && format != pf24bit && format != pf32bit) {
        copy = bitmap.Clone();
        copy->SetPixelFormat(pf24bit);
        image = copy.get();
        format = pf24bit;
    }
    const int w = image->Width(), h = image->Height();
    const int depth = format == pf1bit ? 1 : format == pf4bit ? 4 : format == pf8bit ? 8 : 24;
    const int rowBytes = depth == 24 ? w * 3 : (w * depth + 7) / 8;

    QByteArray out("II");
    Put16(out, 42);
    Put32(out, 8);  // patched below
    uint32_t colorMapAt = 0, bitsAt = 0;
    if (depth == 4 || depth == 8) {
        colorMapAt = uint32_t(out.size());
        const int entries = 1 << depth;
        const std::vector<TColor> colors = image->PaletteColors();
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < entries; ++i)
                // x 257, so that 255 is full intensity (x 256 reads back as 254 in scaling readers).
                Put16(out, uint16_t((i < int(colors.size()) ? (colors[size_t(i)] >> (8 * c)) & 0xFF : 0) * 257));
    }
    QByteArray rows;
    rows.reserve(qsizetype(rowBytes) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = image->ScanLine(y);
        if (depth == 24) {
            const int step = format == pf32bit ? 4 : 3;
            for (int x = 0; x < w; ++x) {
                rows += char(src[x * step + 2]);
                rows += char(src[x * step + 1]);
                rows += char(src[x * step]);
            }
        } else {
            rows.append(reinterpret_cast<const char*>(src), rowBytes);
        }
    }
    uint32_t rowsAt = 0;
    if (depth == 1) {
        rowsAt = uint32_t(out.size());
        out += rows;
        PadEven(out);
    }
    const uint32_t xResAt = uint32_t(out.size());
    Put32(out, 877);
    Put32(out, 10);
    const uint32_t yResAt = uint32_t(out.size());
    Put32(out, 877);
    Put32(out, 10);
    if (depth == 24) {
        bitsAt = uint32_t(out.size());
        Put16(out, 8);
        Put16(out, 8);
        Put16(out, 8);
    }
    const uint32_t softwareAt = uint32_t(out.size());
    out.append(kSoftware, sizeof kSoftware);  // with its terminating zero
    PadEven(out);
    if (depth != 1) {
        rowsAt = uint32_t(out.size());
        out += rows;
        PadEven(out);
    }
    // 1-bit images are written with their bits as they are: white at entry 0 means white is zero.
    const bool whiteIsZero = depth == 1 && image->PaletteSize() >= 1 && image->PaletteColor(0) == 0xFFFFFF;
    std::vector<Entry> entries = {
        {254, tLONG, 1, 0},
        {256, tSHORT, 1, uint32_t(w)},
        {257, tSHORT, 1, uint32_t(h)},
        {258, tSHORT, depth == 24 ? 3u : 1u, depth == 24 ? bitsAt : uint32_t(depth)},
        {259, tSHORT, 1, 1},
        {262, tSHORT, 1, depth == 1 ? (whiteIsZero ? 0u : 1u) : depth == 24 ? 2u : 3u},
        {273, tLONG, 1, rowsAt},
        {277, tSHORT, 1, depth == 24 ? 3u : 1u},
        {278, tLONG, 1, uint32_t(h)},
        {279, tLONG, 1, uint32_t(rows.size())},
        {282, tRATIONAL, 1, xResAt},
        {283, tRATIONAL, 1, yResAt},
    };
    if (depth == 24) entries.push_back({284, tSHORT, 1, 1});
    entries.push_back({296, tSHORT, 1, 2});
    entries.push_back({305, tASCII, uint32_t(sizeof kSoftware), softwareAt});
    if (depth == 4 || depth == 8) entries.push_back({320, tSHORT, uint32_t(3 * (1 << depth)), colorMapAt});

    const uint32_t ifdAt = uint32_t(out.size());
    Put16(out, uint16_t(entries.size()));
    for (const Entry& e : entries) {
        Put16(out, e.tag);
        Put16(out, e.type);
        Put32(out, e.count);
        // A single SHORT sits in the first two bytes of the value field.
        if (e.type == tSHORT && e.count == 1) {
            Put16(out, uint16_t(e.value));
            Put16(out, 0);
        } else {
            Put32(out, e.value);
        }
    }
    Put32(out, 0);
    PutU32LE(reinterpret_cast<uint8_t*>(out.data()) + 4, ifdAt);
    stream.WriteBytes(out);
}

void SaveBitmapAsTiff(const QString& fileName, const TBitmap& bitmap) {
    TMemoryStream out;
    WriteBitmapTiff(out, bitmap);
    SaveBytesToFile(fileName, out.Bytes());
}

void RegisterTiffPictures() {
    for (const char* ext : {"TIFF", "TIF"})
        RegisterPictureClass(QStringLiteral("TIFF"), QString::fromLatin1(ext), QStringLiteral("TIFF Image"),
                                     [] { return std::make_unique<TTIFFImage>(); });
}

} // namespace glint
