// Compositing of 32-bit images with straight alpha, and rendering vector pictures with alpha.
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/paintcanvas.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace glint {

namespace {

inline int Byte(uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }
// Both products are divided separately, so a = 0 returns t and a = 255 returns s exactly. With s =
// 200, t = 100, a = 128 the result is 100 + 100 - 50 = 150.
inline int Mix(int s, int t, int a) { return t + (s * a) / 255 - (t * a) / 255; }

// The source itself when it is 32-bit, else a 32-bit copy held by keep.
const TBitmap& As32(const TBitmap& source, std::unique_ptr<TBitmap>& keep) {
    // The result refers either to the source or to the bitmap in keep, so the caller must hold
    // both for as long as it uses the reference. The source itself is not converted.
    if (source.PixelFormat() == pf32bit) return source;
    keep = source.Clone();
    keep->SetPixelFormat(pf32bit);
    return *keep;
}

// A 24-bit row as pixels in pixel order (byte 3 zero), and back.
// Four pixels at a time move as one 8-byte and one 4-byte word.
void GetRow24(const uint8_t* row, uint32_t* out, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4, row += 12) {
        // lo takes bytes 0 to 7, which are two pixels and two bytes of the third; hi takes the
        // third pixel's last byte and the fourth pixel. The shifts rely on byte 0 being the
        // lowest. Exactly 12 bytes are read per round, so the row end is not passed.
        uint64_t lo;
        uint32_t hi;
        std::memcpy(&lo, row, 8);
        std::memcpy(&hi, row + 8, 4);
        out[i] = uint32_t(lo) & 0xFFFFFF;
        out[i + 1] = uint32_t(lo >> 24) & 0xFFFFFF;
        out[i + 2] = (uint32_t(lo >> 48) | hi << 16) & 0xFFFFFF;
        out[i + 3] = hi >> 8;
    }
    for (; i < n; ++i, row += 3) out[i] = uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16;
}
void PutRow24(const uint32_t* pixels, uint8_t* row, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4, row += 12) {
        // The top bytes are masked off because they would otherwise spill into the next pixel once
        // shifted together. The shift of p2 by 48 keeps its two low bytes in lo, and the third
        // goes to the bottom of hi.
        const uint64_t p0 = pixels[i] & 0xFFFFFF, p1 = pixels[i + 1] & 0xFFFFFF, p2 = pixels[i + 2] & 0xFFFFFF;
        const uint64_t lo = p0 | p1 << 24 | p2 << 48;
        const uint32_t hi = uint32_t(p2 >> 16) | pixels[i + 3] << 8;
        std::memcpy(row, &lo, 8);
        std::memcpy(row + 8, &hi, 4);
    }
    for (; i < n; ++i, row += 3) {
        row[0] = uint8_t(pixels[i]);
        row[1] = uint8_t(pixels[i] >> 8);
        row[2] = uint8_t(pixels[i] >> 16);
    }
}

// Composites n source pixels (pixel order with alpha) into row y of target from column x, by
// the branch of the target's format. keepAlpha applies to 32-bit targets only.
class TRowCompositor {
public:
    TRowCompositor(TBitmap& target, bool keepAlpha = false) : target_(target), keepAlpha_(keepAlpha) {
        // The colour writer is made for the remaining formats alone, and Put picks its branch by
        // the current format, so the target's format must not change during the compositor's life.
        if (target.PixelFormat() != pf24bit && target.PixelFormat() != pf32bit) writer_.emplace(target);
    }
    // Nothing is clipped here: the caller must make sure that row y exists and that columns x to x
    // + n - 1 lie within it.
    void Put(const uint32_t* src, int n, int x, int y) {
        uint8_t* row = target_.ScanLine(y);
        switch (target_.PixelFormat()) {
        case pf24bit:
            // The buffer grows when needed and is reused for later rows. The row is unpacked,
            // blended in place and packed again.
            if (under_.size() < size_t(n)) under_.resize(size_t(n));
            GetRow24(row + size_t(x) * 3, under_.data(), n);
            BlendRowRGBOver(src, under_.data(), under_.data(), n);
            PutRow24(under_.data(), row + size_t(x) * 3, n);
            break;
        case pf32bit:
            for (int i = 0; i < n; ++i) {
                uint8_t* p = row + size_t(x + i) * 4;
                Store32(p, keepAlpha_ ? BlendPixelOverKeepAlpha(src[i], Load32(p)) : BlendPixelOver(src[i], Load32(p)));
            }
            break;
        default:
            for (int i = 0; i < n; ++i) {
                const uint32_t s = src[i];
                const TColor t = ReadColor(target_, x + i, y); // red in byte 0
                const int a = Byte(s, 3);
                // The source has blue in byte 0 while the colour read from the target has red
                // there, so bytes 2 and 0 are paired crosswise.
                const TColor mixed = uint32_t(Mix(Byte(s, 2), Byte(t, 0), a)) | uint32_t(Mix(Byte(s, 1), Byte(t, 1), a)) << 8 |
                                     uint32_t(Mix(Byte(s, 0), Byte(t, 2), a)) << 16;
                PutStored(row, x + i, target_.PixelFormat(), writer_->StoredFromColor(mixed));
            }
            break;
        }
    }

private:
    TBitmap& target_;
    bool keepAlpha_;
    std::optional<TColorWriter> writer_;
    std::vector<uint32_t> under_; // a 24-bit row's pixels while they are blended
};

// Valid for 32-bit bitmaps alone; callers pass what As32 returned.
const uint32_t* Row32(const TBitmap& b, int y) { return reinterpret_cast<const uint32_t*>(b.ScanLine(y)); }

// Composites the area that both bitmaps share when their top left corners coincide; the rest of
// the target stays as it is.
void OverTopLeft(const TBitmap& sourceIn, TBitmap& target, bool keepAlpha) {
    std::unique_ptr<TBitmap> keep;
    const TBitmap& source = As32(sourceIn, keep);
    const int w = std::min(source.Width(), target.Width()), h = std::min(source.Height(), target.Height());
    if (w <= 0 || h <= 0) return;
    TRowCompositor put(target, keepAlpha);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::memcpy(row.data(), source.ScanLine(y), size_t(w) * 4);
        put.Put(row.data(), w, 0, y);
    }
}

// Cuts the rectangle down in place and returns false when nothing is left. The rectangle may then
// be reversed, so it must not be used after a false result.
bool ClipTo(TRect& r, int width, int height) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, width);
    r.Bottom = std::min(r.Bottom, height);
    return r.Left < r.Right && r.Top < r.Bottom;
}

} // namespace

void DrawBitmap32Over(const TBitmap& source, TBitmap& target) { OverTopLeft(source, target, false); }

void DrawBitmap32Over32(const TBitmap& source, TBitmap& target) { OverTopLeft(source, target, false); }

void DrawBitmap32OverKeepAlpha(const TBitmap& source, TBitmap& target) {
    // Other formats have no alpha to keep, so the target is left untouched.
    if (target.PixelFormat() != pf32bit) return;
    OverTopLeft(source, target, true);
}

void DrawBitmap32RectOver32(const TBitmap& sourceIn, TBitmap& target, const TRect& sourceRect, int x, int y) {
    std::unique_ptr<TBitmap> keep;
    const TBitmap& source = As32(sourceIn, keep);
    TRect src = sourceRect;
    // The rectangle is cut to the source before it is placed, so x, y is where the corner of the
    // remaining part goes.
    if (!ClipTo(src, source.Width(), source.Height())) return;
    const int64_t w = int64_t(src.Right) - src.Left, h = int64_t(src.Bottom) - src.Top;
    // The placed rectangle in 64 bits: x + w may pass the int range.
    const int64_t pl = x, pt = y, pr = pl + w, pb = pt + h;
    const int64_t cl = std::max<int64_t>(pl, 0), ct = std::max<int64_t>(pt, 0);
    const int64_t cr = std::min<int64_t>(pr, target.Width()), cb = std::min<int64_t>(pb, target.Height());
    if (cl >= cr || ct >= cb) return;
    // What the target's left and top edges cut off is skipped in the source too. With x = -3 and a
    // width of 10, cl is 0, the source starts 3 columns later and n is 7.
    src.Left += int(cl - pl);
    src.Top += int(ct - pt);
    const int n = int(cr - cl);
    TRowCompositor put(target);
    for (int64_t ty = ct; ty < cb; ++ty)
        put.Put(Row32(source, src.Top + int(ty - ct)) + src.Left, n, int(cl), int(ty));
}

void DrawBitmap32RectOver(const TBitmap& source, TBitmap& target, const TRect& sourceRect, int x, int y) {
    DrawBitmap32RectOver32(source, target, sourceRect, x, y);
}

// The colour is in pixel order with its alpha in byte 3. At alpha 255 the 24-bit and 32-bit
// branches store it directly, without blending; other formats go through the compositor with a row
// filled with the colour.
void BlendColorIntoRect(uint32_t color, TBitmap& bitmap, const TRect& rect) {
    TRect r = rect;
    if (bitmap.Empty() || !ClipTo(r, bitmap.Width(), bitmap.Height())) return;
    const int a = Byte(color, 3);
    switch (bitmap.PixelFormat()) {
    case pf24bit:
        for (int y = r.Top; y < r.Bottom; ++y) {
            uint8_t* p = bitmap.ScanLine(y) + size_t(r.Left) * 3;
            for (int x = r.Left; x < r.Right; ++x, p += 3)
                for (int c = 0; c < 3; ++c) p[c] = uint8_t(a == 255 ? Byte(color, c) : Mix(Byte(color, c), p[c], a));
        }
        break;
    case pf32bit:
        for (int y = r.Top; y < r.Bottom; ++y) {
            uint8_t* p = bitmap.ScanLine(y) + size_t(r.Left) * 4;
            for (int x = r.Left; x < r.Right; ++x, p += 4) Store32(p, a == 255 ? color : BlendPixelOver(color, Load32(p)));
        }
        break;
    default: {
        TRowCompositor put(bitmap);
        std::vector<uint32_t> row(size_t(r.Right - r.Left), color);
        for (int y = r.Top; y < r.Bottom; ++y) put.Put(row.data(), int(row.size()), r.Left, y);
        break;
    }
    }
}

void BlendColorIntoBitmap(uint32_t color, TBitmap& bitmap) {
    BlendColorIntoRect(color, bitmap, TRect{0, 0, bitmap.Width(), bitmap.Height()});
}

void UnderlayColor32(TBitmap& bitmap, uint32_t color) {
    if (bitmap.PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        // The arguments are the other way round than in BlendColorIntoRect: the bitmap's pixel
        // lies on top and the colour shows through from below.
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) Store32(p, BlendPixelOver(Load32(p), color));
    }
}

// Flattens the source onto one colour and stores the result over the target's top left area. The
// earlier target pixels there do not take part, unlike in OverTopLeft.
void DrawBitmap32OnColor(const TBitmap& sourceIn, TBitmap& target, TColor colorIn) {
    std::unique_ptr<TBitmap> keep;
    const TBitmap& source = As32(sourceIn, keep);
    const TColor color = ColorToRGB(colorIn);
    const int w = std::min(source.Width(), target.Width()), h = std::min(source.Height(), target.Height());
    if (w <= 0 || h <= 0) return;
    std::optional<TColorWriter> writer;
    const TPixelFormat f = target.PixelFormat();
    if (f != pf24bit && f != pf32bit) writer.emplace(target);
    // The colour in pixel order under every pixel; the blended row, opaque.
    const std::vector<uint32_t> under(size_t(w), SwapRB(color & 0xFFFFFF));
    std::vector<uint32_t> flat(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const uint32_t* s = Row32(source, y);
        uint8_t* row = target.ScanLine(y);
        if (f == pf32bit) {
            // Rows of a 32-bit bitmap are 4-byte aligned.
            BlendRowRGBOver(s, under.data(), reinterpret_cast<uint32_t*>(row), w);
            continue;
        }
        BlendRowRGBOver(s, under.data(), flat.data(), w);
        if (f == pf24bit)
            PutRow24(flat.data(), row, w);
        else
            for (int x = 0; x < w; ++x) PutStored(row, x, f, writer->StoredFromBGR(flat[size_t(x)] & 0xFFFFFF));
    }
}

void bmpAlphaStretchEnlarge(const TBitmap& source, TBitmap& target, const TRect& sourceRect, const TRect& targetRect) {
    if (source.PixelFormat() != pf32bit) {
        TCanvas& canvas = target.Canvas();
        // The copy must replace pixels whatever mode the canvas was in, so the mode is set for
        // this call and put back afterwards.
        const TCopyMode mode = canvas.CopyMode;
        canvas.CopyMode = cmSrcCopy;
        canvas.CopyRect(targetRect, source, sourceRect);
        canvas.CopyMode = mode;
        return;
    }
    const int64_t sw = int64_t(sourceRect.Right) - sourceRect.Left;
    if (sw <= 0) return;
    // The whole-number factor comes from the widths and serves both directions. Enlarging 100
    // columns to 350 gives k = 3, so 300 columns are painted and the remainder is untouched. A
    // target narrower than the source gives 0 and nothing is drawn.
    const int64_t k = (int64_t(targetRect.Right) - targetRect.Left) / sw;
    if (k <= 0) return;
    const TPixelFormat f = target.PixelFormat();
    if (f != pf24bit && f != pf32bit) throw Exception(QStringLiteral("not ready bmpAlphaStretchEnlarge"));
    TRowCompositor put(target);
    const int sx0 = std::max(sourceRect.Left, 0), sy0 = std::max(sourceRect.Top, 0);
    const int sx1 = std::min(sourceRect.Right, source.Width()), sy1 = std::min(sourceRect.Bottom, source.Height());
    for (int sy = sy0; sy < sy1; ++sy) {
        const uint32_t* s = Row32(source, sy);
        // Blocks are placed relative to the uncut source rectangle, so columns or rows outside the
        // source do not shift the others. With target left 10 and k = 3, the third column covers
        // 16 to 18. Each block is then cut to the target.
        const int64_t by = int64_t(targetRect.Top) + (sy - sourceRect.Top) * k;
        const int64_t ty0 = std::max<int64_t>(by, 0), ty1 = std::min<int64_t>(by + k, target.Height());
        for (int sx = sx0; sx < sx1; ++sx) {
            const int64_t bx = int64_t(targetRect.Left) + (sx - sourceRect.Left) * k;
            const int64_t tx0 = std::max<int64_t>(bx, 0), tx1 = std::min<int64_t>(bx + k, target.Width());
            for (int64_t ty = ty0; ty < ty1; ++ty)
                for (int64_t tx = tx0; tx < tx1; ++tx) put.Put(&s[sx], 1, int(tx), int(ty));
        }
    }
}

// The target is turned into a 24-bit bitmap of exactly w by h, so its earlier content is replaced.
void DrawPixelsOnColor(const uint32_t* pixels, int w, int h, TBitmap& target, TColor colorIn) {
    if (w <= 0 || h <= 0) return;
    if (target.PixelFormat() != pf24bit) target.SetPixelFormat(pf24bit);
    if (target.Width() != w || target.Height() != h) target.SetSize(w, h);
    const TColor color = ColorToRGB(colorIn);
    for (int rb = 0; rb < h; ++rb) {
        // The pixel array starts with the bottom row, so its row 0 goes to the last scan line.
        uint8_t* row = target.ScanLine(h - 1 - rb);
        for (int x = 0; x < w; ++x) {
            const uint32_t flat = BlendPixelOnColor(pixels[size_t(rb) * w + x], color);
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = uint8_t(Byte(flat, c));
        }
    }
}

void DrawBitmap32ToDC(const TBitmap& source, TBitmap& dc, int x, int y, int width, int height, TColor background) {
    if (width <= 0 || height <= 0 || source.Empty()) return;
    const TRect dest{x, y, x + width, y + height};
    // Without a background colour the existing content has to show through: it is copied out of
    // dc, the stretched source is composited onto the copy, and the copy is drawn back. With a
    // colour, the source is flattened first and then stretched.
    if (background == ColorNone) {
        TBitmap stretched(width, height, pf32bit);
        std::unique_ptr<TBitmap> keep;
        stretched.Canvas().StretchDraw(TRect{0, 0, width, height}, As32(source, keep));
        TBitmap under(width, height, pf24bit);
        TCanvas& canvas = under.Canvas();
        canvas.CopyMode = cmSrcCopy;
        canvas.CopyRect(TRect{0, 0, width, height}, dc, dest);
        DrawBitmap32Over(stretched, under);
        dc.Canvas().Draw(x, y, under);
        return;
    }
    TBitmap flat(source.Width(), source.Height(), pf24bit);
    DrawBitmap32OnColor(source, flat, background);
    dc.Canvas().StretchDraw(dest, flat);
}

void StretchBitmap32Over(const TBitmap& source, TBitmap& target, int x, int y, int width, int height) {
    if (target.Empty()) return;
    // The layer is as large as the target and is composited as a whole, so its pixels outside the
    // stretched rectangle must have alpha 0 or they would cover the target.
    TBitmap layer(target.Width(), target.Height(), pf32bit);
    std::unique_ptr<TBitmap> keep;
    layer.Canvas().StretchDraw(TRect{x, y, x + width, y + height}, As32(source, keep));
    DrawBitmap32Over(layer, target);
}

// Obtains transparency by drawing the picture once on black and once on white: a sample that looks
// the same on both was painted, one that differs still shows the background. A width or height of
// 0 takes the picture's own size, and a negative one gives an empty result.
void RenderMetafile32(const TVectorPicture& picture, TBitmap& target, int width, int height) {
    const int mw = std::max(picture.Width(), 0), mh = std::max(picture.Height(), 0);
    const int W = width > 0 ? width : (width == 0 ? mw : 0);
    const int H = height > 0 ? height : (height == 0 ? mh : 0);
    target.SetPixelFormat(pf32bit);
    target.SetColorTable({});
    // 8 x 8 samples per pixel on two 24-bit images; keep them to a sane size.
    constexpr int64_t MaxSamples = int64_t(1) << 25;
    // The limit allows 524288 result pixels, for example 1024 x 512. The target already has its
    // new format when this throws, but not its new size. Passing the check also keeps 8 * W and 8
    // * H small enough for an int.
    if (int64_t(W) * H * 64 > MaxSamples)
        throw EInvalidGraphic(QStringLiteral("Picture too large to render: %1 x %2").arg(W).arg(H));
    target.SetSize(W, H);
    if (W == 0 || H == 0) return;

    const int W8 = 8 * W, H8 = 8 * H;
    TBitmap black(W8, H8, pf24bit), white(W8, H8, pf24bit);
    // One background is filled with white, while the other is used as created and has to start out
    // black.
    std::memset(white.Bits(), 0xFF, white.BitsSize());
    const TRect all{0, 0, W8, H8};
    // The size tests come first because they guard the divisions.
    if (mw > 0 && mh > 0 && (W8 / mw > 24 || H8 / mh > 24)) {
        // Much enlarged: draw at an intermediate size and stretch the result up.
        const int k = std::max(((W8 + H8) / (mw + mh)) / 12, 1);
        const int iw = std::max(W8 / k, 1), ih = std::max(H8 / k, 1);
        TBitmap b(iw, ih, pf24bit), w(iw, ih, pf24bit);
        std::memset(w.Bits(), 0xFF, w.BitsSize());
        picture.Draw(b, TRect{0, 0, iw, ih});
        picture.Draw(w, TRect{0, 0, iw, ih});
        black.Canvas().StretchDraw(all, b);
        white.Canvas().StretchDraw(all, w);
    } else {
        picture.Draw(black, all);
        picture.Draw(white, all);
    }

    for (int y = 0; y < H; ++y) {
        uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < W; ++x) {
            int n = 0, sb = 0, sg = 0, sr = 0;
            for (int j = 0; j < 8; ++j) {
                // Eight samples of 3 bytes belong to one pixel, so pixel x begins at byte 24 * x
                // of each of its eight rows.
                const uint8_t* pb = black.ScanLine(8 * y + j) + size_t(x) * 24;
                const uint8_t* pw = white.ScanLine(8 * y + j) + size_t(x) * 24;
                for (int i = 0; i < 8; ++i, pb += 3, pw += 3)
                    if (pb[0] == pw[0] && pb[1] == pw[1] && pb[2] == pw[2]) {
                        ++n;
                        sb += pb[0];
                        sg += pb[1];
                        sr += pb[2];
                    }
            }
            // The colour is the mean of the painted samples alone, so it is not darkened by the
            // empty ones; this is straight alpha. Alpha is 4 * n: 16 samples give 64, and all 64
            // are set to 255 because 256 does not fit in a byte. The test for n == 0 avoids a zero
            // divisor.
            const uint32_t v = n == 0 ? 0
                                      : uint32_t(sb / n) | uint32_t(sg / n) << 8 | uint32_t(sr / n) << 16 |
                                            uint32_t(n > 63 ? 255 : 4 * n) << 24;
            Store32(out + size_t(x) * 4, v);
        }
    }
}

// Averages the alpha of a strip along each edge. It returns false and leaves the outputs unset for
// other formats, sides under 4 pixels or very long shapes. The ratio is a whole-number division:
// 163 x 4 gives 40 and passes, 164 x 4 gives 41 and does not.
bool MeanBorderAlpha(const TBitmap& bitmap, uint8_t& left, uint8_t& top, uint8_t& right, uint8_t& bottom) {
    const int w = bitmap.Width(), h = bitmap.Height();
    if (bitmap.PixelFormat() != pf32bit || w < 4 || h < 4 || w / h > 40 || h / w > 40) return false;
    // The strip thickness follows the width for all four edges: a width of 64 gives 3 pixels.
    const int d = w / 32 + 1;
    // Strips never reach past the image (a wide, low image may have fewer rows than d).
    const int dc = std::min(d, w), dr = std::min(d, h);
    auto alpha = [](const uint8_t* row, int x) { return int64_t(row[size_t(x) * 4 + 3]); };
    int64_t l = 0, r = 0, t = 0, b = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < dc; ++i) {
            l += alpha(row, i);
            r += alpha(row, w - 1 - i);
        }
    }
    for (int j = 0; j < dr; ++j) {
        const uint8_t *first = bitmap.ScanLine(j), *last = bitmap.ScanLine(h - 1 - j);
        for (int x = 0; x < w; ++x) {
            t += alpha(first, x);
            b += alpha(last, x);
        }
    }
    // Each sum is divided by its number of samples, so the mean stays within 0..255. Corner pixels
    // count towards both edges they touch.
    left = uint8_t(l / (int64_t(dc) * h));
    right = uint8_t(r / (int64_t(dc) * h));
    top = uint8_t(t / (int64_t(dr) * w));
    bottom = uint8_t(b / (int64_t(dr) * w));
    return true;
}

} // namespace glint
