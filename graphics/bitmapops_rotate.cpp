// Flips, transposition, rotations and roll.
#include "graphics/bitmapops_rotate.h"
#include "platform/arith.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace glint {

namespace {


// Reverses the pixels of one row of stored values of size bytes each.
void ReverseBytesGroups(uint8_t* row, int width, int size) {
    // Holds one pixel, so size may be at most 4, the byte count of a 32-bit pixel.
    uint8_t tmp[4];
    for (int i = 0, j = width - 1; i < j; ++i, --j) {
        std::memcpy(tmp, row + i * size, size);
        std::memcpy(row + i * size, row + j * size, size);
        std::memcpy(row + j * size, tmp, size);
    }
}

// Wrap-around shift of the row's pixels by n (0 < n < width) to the right.
void RollRow(uint8_t* row, int width, TPixelFormat format, int n, std::vector<uint32_t>& buf) {
    const int bits = StorageBits(format);
    if (bits >= 8) {
        const int size = bits / 8;
        // The last n pixels become the first ones: with width 5 and n 2, ABCDE turns into DEABC.
        // Whole-byte pixels need no buffer for this.
        std::rotate(row, row + size * (width - n), row + size * width);
        return;
    }
    // Pixels smaller than a byte are all read out before the first is written, because source and
    // destination are the same row and a direct move would overwrite pixels still to be read. The
    // caller passes buf in so that its memory serves every row.
    buf.resize(size_t(width));
    for (int x = 0; x < width; ++x) buf[size_t(x)] = GetStored(row, x, format);
    for (int x = 0; x < width; ++x) PutStored(row, (x + n) % width, format, buf[size_t(x)]);
}

} // namespace

void FlipBitmapVertical(TBitmap& bitmap) {
    const int h = bitmap.Height();
    if (h == 0 || bitmap.Width() == 0) return;
    const size_t n = size_t(bitmap.RowBytes());
    // Row y changes places with row h - 1 - y, and stopping at h / 2 keeps each pair from being
    // swapped back. With 5 rows, 0 and 4 then 1 and 3 are exchanged and row 2 stays.
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(bitmap.ScanLine(y), bitmap.ScanLine(y) + n, bitmap.ScanLine(h - 1 - y));
}

void ReverseNibbleRow(uint8_t* row, int last) {
    if (last < 0) return;
    // An odd last means an even number of pixels, which fill their bytes completely.
    if (last & 1) {
        // A whole number of bytes: reverse them and swap the nibbles of each.
        std::reverse(row, row + last / 2 + 1);
        // Pixels 1 2 3 4 are stored as 12 34 (hex). Reversing the bytes gives 34 12, and
        // exchanging the halves gives 43 21, which is the row backwards.
        for (int i = 0; i <= last / 2; ++i) row[i] = uint8_t((row[i] << 4) | (row[i] >> 4));
        return;
    }
    // With an odd number of pixels the last byte is only half used, so reversing bytes would pull
    // its unused low nibble into the image. Pixels are exchanged one pair at a time instead, and
    // that nibble keeps its value.
    for (int i = 0, j = last; i < j; ++i, --j) {
        const int a = (i & 1) ? row[i >> 1] & 0x0F : row[i >> 1] >> 4;
        const int b = (j & 1) ? row[j >> 1] & 0x0F : row[j >> 1] >> 4;
        PutStored(row, i, pf4bit, uint32_t(b));
        PutStored(row, j, pf4bit, uint32_t(a));
    }
}

void FlipBitmapHorizontal(TBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    const TPixelFormat format = bitmap.PixelFormat();
    const int bits = StorageBits(format);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        if (format == pf4bit) {
            ReverseNibbleRow(row, w - 1);
        } else if (bits >= 8) {
            ReverseBytesGroups(row, w, bits / 8);
        } else {
            for (int i = 0, j = w - 1; i < j; ++i, --j) {
                // The left value is kept aside because the next write replaces it.
                const uint32_t a = GetStored(row, i, format);
                PutStored(row, i, format, GetStored(row, j, format));
                PutStored(row, j, format, a);
            }
        }
    }
}

void TransposeBitmap(TBitmap& bitmap) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (h == 0) return;
    const TPixelFormat format = bitmap.PixelFormat();
    // The result is built in a second bitmap, since width and height exchange and a row of the
    // source becomes a column of the result.
    TBitmap out(h, w, format);
    // Pixels are moved as palette indices, which keep their colours only if the new bitmap has the
    // same colour table.
    if (IsPaletteFormat(format)) out.SetColorTable(bitmap.ColorTable());
    const int bits = StorageBits(format);
    if (bits >= 8) {
        const int size = bits / 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) std::memcpy(out.ScanLine(x) + size_t(y) * size, src + size_t(x) * size, size);
        }
    } else {
        for (int y = 0; y < h; ++y) {
            const uint8_t* src = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) PutStored(out.ScanLine(x), y, format, GetStored(src, x, format));
        }
    }
    // The caller's object takes over the result; the former pixels go away with out.
    bitmap.Swap(out);
}

void RotateBitmapRightAngle(TBitmap& bitmap, int angle) {
    switch (angle) {
    case 90:
        // Transposing takes (x, y) to (y, x) and the flip then to (y, w - 1 - x), w being the old
        // width. The top right pixel (w - 1, 0) so arrives at (0, 0), a counter-clockwise turn.
        TransposeBitmap(bitmap);
        FlipBitmapVertical(bitmap);
        break;
    case 180:
        FlipBitmapHorizontal(bitmap);
        FlipBitmapVertical(bitmap);
        break;
    case 270:
        // The same two steps in the opposite order turn the other way: (x, y) goes to (h - 1 - y,
        // x), so the top left pixel arrives at the top right.
        FlipBitmapVertical(bitmap);
        TransposeBitmap(bitmap);
        break;
    default:
        break;
    }
}

void RotateBitmap32(const TBitmap& sourceIn, TBitmap& target, uint32_t fill, double angle, bool smooth) {
    // A source of another format is read through a 32-bit copy.
    std::unique_ptr<TBitmap> copy;
    const TBitmap* src = &sourceIn;
    if (sourceIn.PixelFormat() != pf32bit) {
        copy = sourceIn.Clone();
        copy->SetPixelFormat(pf32bit);
        src = copy.get();
    }
    const TBitmap& source = *src;
    const int W = source.Width(), H = source.Height();
    const double s = std::sin(angle * std::numbers::pi / 180), c = std::cos(angle * std::numbers::pi / 180);

    // Rotating in place reads from a copy.
    std::unique_ptr<TBitmap> self;
    const TBitmap* from = &source;
    if (from == &target) {
        self = source.Clone();
        from = self.get();
    }
    // The target always takes the source's size, so that every read below stays inside.
    target.SetPixelFormat(pf32bit);
    target.SetSize(W, H);
    if (W == 0 || H == 0) return;

    // (cx, cy) is the turning point in the source and (tx0, ty0) the one in the target. Only the
    // target's point is corrected below.
    const int cx = W / 2, cy = H / 2;
    int tx0 = W / 2, ty0 = H / 2;
    // Centre corrections that keep even sizes whole at about 90, 180 and 270 degrees.
    const bool wOdd = W & 1, hOdd = H & 1;
    if (!(wOdd && hOdd)) {
        const bool E = !wOdd && !hOdd;
        const double sin60 = std::sin(std::numbers::pi / 3), cos150 = std::cos(5 * std::numbers::pi / 6);
        // Near 90 degrees. For a 4 x 4 image tx0 drops from 2 to 1, so sy = 2 - (x - 1) = 3 - x
        // runs over rows 3 to 0. With tx0 left at 2 it would run from 4 to 1, losing one source
        // row and leaving a column of fill.
        if (s > sin60 && std::fabs(c) < 0.5) {
            if (E || hOdd) --tx0;
        } else if (s < sin60 && std::fabs(c) < 0.5) {
            // With |c| below 0.5, |s| is above sin 60, so this branch is taken for negative s,
            // around 270 degrees.
            if (E) {
                --ty0;
            } else if (hOdd) {
                --tx0;
                --ty0;
            }
        } else if (std::fabs(s) < 0.5 && c < cos150) {
            if (E) {
                --tx0;
                --ty0;
            } else if (wOdd) {
                --ty0;
            } else if (hOdd) {
                --tx0;
            }
        }
    }

    const uint8_t* base = from->Bits(); // bottom row first
    const int stride = from->RowBytes();
    auto at = [&](int x, int y) { return Load32(base + size_t(y) * stride + size_t(x) * 4); };
    // True when the angle is clearly away from every right angle; it decides below what happens to
    // samples just outside the low edges.
    const bool keepFringe = std::fabs(s) <= 0.95 && std::fabs(c) <= 0.95;
    uint8_t* out = target.Bits();
    const int outStride = target.RowBytes();

    for (int y = 0; y < H; ++y) { // from the bottom row
        uint8_t* row = out + size_t(y) * outStride;
        for (int x = 0; x < W; ++x) {
            const double dx = x - tx0, dy = y - ty0;
            // The mapping runs backwards, from each target pixel to the source point it shows, so
            // that no target pixel is left unwritten.
            const double sx = cx + c * dx + s * dy, sy = cy + c * dy - s * dx;
            uint32_t value = fill;
            if (!smooth) {
                const int64_t ix = Round64(sx), iy = Round64(sy);
                if (ix >= 0 && iy >= 0 && ix < W && iy < H) value = at(int(ix), int(iy));
            } else {
                const int64_t ix = Trunc64(sx), iy = Trunc64(sy);
                const bool inside = ix >= 0 && iy >= 0 && ix < W && iy < H;
                // Truncation goes towards zero, so a coordinate between -1 and 0 still passes as
                // index 0. Close to a right angle such samples at -0.5 or lower take fill, because
                // they would otherwise add a stray edge line; at other angles they are kept.
                const bool fringe = (sx <= -0.5 || sy <= -0.5) && !keepFringe;
                if (inside && !fringe) {
                    const int x0 = int(ix), y0 = int(iy);
                    // In the last column or row the missing neighbour is replaced by the pixel
                    // itself, which keeps the reads inside the image.
                    const int x1 = x0 + 1 < W ? x0 + 1 : x0, y1 = y0 + 1 < H ? y0 + 1 : y0;
                    const uint32_t A = at(x0, y0), B = at(x1, y0), C = at(x0, y1), D = at(x1, y1);
                    // A coordinate just below 0 has a negative fraction. Raising it to 0 makes the
                    // sample the plain edge pixel and keeps the weights from going negative.
                    const double fx = std::max(0.0, Frac(sx)), fy = std::max(0.0, Frac(sy));
                    // The four weights add up to 1: fx 0.25 and fy 0.5 give 0.375, 0.125, 0.375
                    // and 0.125.
                    const double wa = (1 - fx) * (1 - fy), wb = fx * (1 - fy), wc = (1 - fx) * fy, wd = fx * fy;
                    value = 0;
                    // Each of the four bytes is mixed on its own, alpha included.
                    for (int i = 0; i < 32; i += 8) {
                        const double v = wa * ((A >> i) & 0xFF) + wb * ((B >> i) & 0xFF) + wc * ((C >> i) & 0xFF) +
                                         wd * ((D >> i) & 0xFF);
                        value |= uint32_t(std::clamp(Round(v), 0, 255)) << i;
                    }
                }
            }
            Store32(row + size_t(x) * 4, value);
        }
    }
}

void RollBitmapHorizontal(TBitmap& bitmap, int dx) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    int n = dx % w;
    // The remainder keeps the sign of dx. For w 10 and dx -1 it is -1, which becomes 9: one pixel
    // left equals nine pixels right. RollRow needs n in this positive range.
    if (n < 0) n += w;
    if (n == 0) return;
    const TPixelFormat format = bitmap.PixelFormat();
    std::vector<uint32_t> buf;
    for (int y = 0; y < h; ++y) RollRow(bitmap.ScanLine(y), w, format, n, buf);
}

void RollBitmapVertical(TBitmap& bitmap, int dy) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w == 0 || h == 0) return;
    int n = dy % h;
    if (n < 0) n += h;
    if (n == 0) return;
    // Rows are stored bottom-up: moving the image down moves memory rows towards the start.
    uint8_t* bits = bitmap.Bits();
    const size_t stride = size_t(bitmap.RowBytes());
    // With h 4 and n 1, memory row 1 becomes the first and row 0, the bottom of the image, goes to
    // the end, which is the top.
    std::rotate(bits, bits + stride * size_t(n), bits + stride * size_t(h));
}

} // namespace glint
