#include "iconformats/gifframes.h"
#include "foundation/filemappingstream.h"
#include "platform/streams.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace glint {

namespace {

struct TFrameState {
    bool transparent = false;
    int transparentIndex = 0;
};

// The visible part of a frame on the screen.
struct TClip {
    int x0, y0, x1, y1;
    TClip(int left, int top, int right, int bottom) : x0(left), y0(top), x1(right), y1(bottom) {}
    TClip(const TGIFSubImage& f, int w, int h)
        : x0(std::max(0, f.Left)), y0(std::max(0, f.Top)), x1(std::min(w, f.Left + f.Width())),
          y1(std::min(h, f.Top + f.Height())) {}
};

int FramesToCompose(const TGIFImage& gif) {
    int frames = 0;
    for (int i = 0; i < gif.ImageCount(); ++i)
        if (gif.Images(i).Width() != 0 && gif.Images(i).Height() != 0) ++frames;
    return frames;
}

// The part of the screen the frames draw on: outside it the screen only ever shows its
// background.
TClip DrawnArea(const TGIFImage& gif) {
    const int w = gif.Width(), h = gif.Height();
    TClip area(w, h, 0, 0);
    for (int i = 0; i < gif.ImageCount(); ++i) {
        const TGIFSubImage& frame = gif.Images(i);
        if (frame.Width() == 0 || frame.Height() == 0) continue;
        const TClip c(frame, w, h);
        if (c.x0 >= c.x1 || c.y0 >= c.y1) continue;
        area = TClip(std::min(area.x0, c.x0), std::min(area.y0, c.y0), std::max(area.x1, c.x1), std::max(area.y1, c.y1));
    }
    // No frame on the screen at all: one background pixel stands for it.
    if (area.x0 >= area.x1 || area.y0 >= area.y1) area = TClip(0, 0, std::min(w, 1), std::min(h, 1));
    return area;
}

// All composed frames together may hold at most this many pixels. Each composed pixel costs four
// bytes or more and a pass per frame, so the cap stays below the decoder's.
constexpr int64_t MaxComposedPixels = int64_t(1) << 25;

int64_t Pixels(const TClip& c) { return int64_t(c.x1 - c.x0) * (c.y1 - c.y0); }

// The frames show the whole logical screen. Only when so many frames of the whole screen would
// pass the cap (a huge screen with small frames) are they cut to the part the frames draw on,
// which loses nothing but background; when even that passes the cap, the GIF is refused before
// any frame is made.
TClip ComposedArea(const TGIFImage& gif) {
    const int64_t frames = FramesToCompose(gif);
    const TClip screen(0, 0, gif.Width(), gif.Height());
    if (frames == 0) return DrawnArea(gif);
    if (frames * Pixels(screen) <= MaxComposedPixels) return screen;
    const TClip drawn = DrawnArea(gif);
    if (frames * Pixels(drawn) <= MaxComposedPixels) return drawn;
    throw EGIFError(QStringLiteral("GIF image: too many composed pixels (%1 frames of %2 x %3 exceed the maximum of "
                                   "%4 pixels)")
                        .arg(frames)
                        .arg(drawn.x1 - drawn.x0)
                        .arg(drawn.y1 - drawn.y0)
                        .arg(MaxComposedPixels));
}

// The loops over every pixel of the screen, a row at a time over plain pointers: the fuzzing
// build leaves them out of its coverage (fuzz/coverage-ignorelist.txt), since what they branch on
// a pixel at a time says nothing of the file's structure.

// Part c of the canvas (w pixels a row) becomes value, and transparent or not.
template <typename Pixel>
void FillCanvasArea(Pixel* canvas, uint8_t* mask, int w, const TClip& c, Pixel value, bool transparent) {
    if (c.x0 >= c.x1) return;
    for (int y = c.y0; y < c.y1; ++y) {
        Pixel* row = canvas + size_t(y) * size_t(w);
        for (Pixel *p = row + c.x0, *end = row + c.x1; p < end; ++p) *p = value;
        std::memset(mask + size_t(y) * size_t(w) + size_t(c.x0), transparent ? 255 : 0, size_t(c.x1 - c.x0));
    }
}

// The frame's pixels in part c of the canvas through the lookup table; (dx, dy) is the frame's
// point of canvas point (0, 0). Pixels of the transparent index (when transparent) leave the
// canvas as it is.
template <typename Pixel>
void DrawFrameOnCanvas(const TGIFSubImage& frame, const Pixel* lookup, bool transparent, int transparentIndex,
                       Pixel* canvas, uint8_t* mask, int w, const TClip& c, int dx, int dy) {
    for (int y = c.y0; y < c.y1; ++y) {
        const uint8_t* src = frame.Row(y + dy) + (c.x0 + dx);
        Pixel* to = canvas + size_t(y) * size_t(w) + size_t(c.x0);
        uint8_t* clear = mask + size_t(y) * size_t(w) + size_t(c.x0);
        const int n = c.x1 - c.x0;
        if (!transparent) {
            for (int x = 0; x < n; ++x) to[x] = lookup[src[x]];
            std::memset(clear, 0, size_t(n));
            continue;
        }
        for (int x = 0; x < n; ++x)
            if (src[x] != transparentIndex) to[x] = lookup[src[x]], clear[x] = 0;
    }
}

// Index canvas rows into an 8-bit bitmap as they are.
void CanvasToBitmap(const uint8_t* canvas, const uint8_t*, TBitmap& bitmap, int w, int h) {
    for (int y = 0; y < h; ++y) std::memcpy(bitmap.ScanLine(y), canvas + size_t(y) * size_t(w), size_t(w));
}

// Colour canvas rows into a 24-bit bitmap, transparent pixels black.
void CanvasToBitmap(const uint32_t* canvas, const uint8_t* mask, TBitmap& bitmap, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = canvas + size_t(y) * size_t(w);
        const uint8_t* clear = mask + size_t(y) * size_t(w);
        uint8_t* rgb = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x, rgb += 3) {
            const uint32_t p = clear[x] ? 0 : from[x];
            rgb[0] = uint8_t(p), rgb[1] = uint8_t(p >> 8), rgb[2] = uint8_t(p >> 16);
        }
    }
}

// Canvas pixels: global-map indices when every frame uses the global map, else colours (blue in
// byte 0) with each frame drawn through its own map. Transparency is a plane
// of its own, so a pixel drawn opaque stays opaque whatever index a later frame calls transparent.
struct TIndexPixels {
    using Pixel = uint8_t;
    const TGIFImage& gif;
    Pixel Background() const { return uint8_t(gif.GlobalColorMap.empty() ? 0 : gif.BackgroundColorIndex); }
    Pixel TransparentFill(int index) const { return uint8_t(index); }
    void Lookup(const TGIFSubImage&, std::array<Pixel, 256>& table) const {
        for (int k = 0; k < 256; ++k) table[size_t(k)] = uint8_t(k);
    }
    std::unique_ptr<TBitmap> Frame(const Pixel* canvas, const uint8_t* mask, int w, int h) const {
        auto bitmap = std::make_unique<TBitmap>(w, h, pf8bit);
        bitmap->SetPaletteColors(gif.GlobalColorMap);
        CanvasToBitmap(canvas, mask, *bitmap, w, h);
        return bitmap;
    }
};

struct TColourPixels {
    using Pixel = uint32_t;
    const TGIFImage& gif;
    static Pixel Entry(const TGIFColorMap& map, int index) {
        if (map.empty()) return uint32_t(index) * 0x010101u;  // no map at all: grey levels
        if (size_t(index) >= map.size()) return 0;
        const TColor c = map[size_t(index)];
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    Pixel Background() const {
        return gif.GlobalColorMap.empty() ? 0 : Entry(gif.GlobalColorMap, gif.BackgroundColorIndex);
    }
    Pixel TransparentFill(int) const { return 0; }
    void Lookup(const TGIFSubImage& frame, std::array<Pixel, 256>& table) const {
        const TGIFColorMap& map = frame.ColorMap.empty() ? gif.GlobalColorMap : frame.ColorMap;
        for (int k = 0; k < 256; ++k) table[size_t(k)] = Entry(map, k);
    }
    std::unique_ptr<TBitmap> Frame(const Pixel* canvas, const uint8_t* mask, int w, int h) const {
        auto bitmap = std::make_unique<TBitmap>(w, h, pf24bit);
        CanvasToBitmap(canvas, mask, *bitmap, w, h);
        return bitmap;
    }
};

// The screen as composed so far, w x h: its pixels and its plane of transparency (255 where
// transparent). Made without filling: the composer fills it first.
template <typename Pixel>
struct TScreen {
    explicit TScreen(size_t count)
        : pixels(std::make_unique_for_overwrite<Pixel[]>(count)), mask(std::make_unique_for_overwrite<uint8_t[]>(count)),
          count(count) {}
    void CopyFrom(const TScreen& other) {
        std::memcpy(pixels.get(), other.pixels.get(), count * sizeof(Pixel));
        std::memcpy(mask.get(), other.mask.get(), count);
    }
    std::unique_ptr<Pixel[]> pixels;
    std::unique_ptr<uint8_t[]> mask;
    size_t count;
};

template <typename Pixels>
void Compose(const Pixels& pixels, TFrameList& list, int most) {
    using Pixel = typename Pixels::Pixel;
    const TGIFImage& gif = pixels.gif;
    // Screen point (x, y) is canvas point (x - x0, y - y0).
    const TClip area = ComposedArea(gif);
    const int x0 = area.x0, y0 = area.y0, w = area.x1 - area.x0, h = area.y1 - area.y0;
    const size_t count = size_t(w) * size_t(h);
    const Pixel background = pixels.Background();
    TScreen<Pixel> canvas(count);
    std::unique_ptr<TScreen<Pixel>> previous;
    FillCanvasArea(canvas.pixels.get(), canvas.mask.get(), w, TClip(0, 0, w, h), background, false);
    // Fills the part of the canvas a frame covers (canvas points) with the background or with
    // transparency.
    auto fill = [&](const TClip& c, bool transparent, int transparentIndex) {
        const Pixel value = transparent ? pixels.TransparentFill(transparentIndex) : background;
        FillCanvasArea(canvas.pixels.get(), canvas.mask.get(), w, c, value, transparent);
    };
    TFrameState state;
    std::array<Pixel, 256> lookup;
    for (int i = 0, made = 0; i < gif.ImageCount() && made < most; ++i) {
        const TGIFSubImage& frame = gif.Images(i);
        const TGIFGraphicControlExtension* gce = frame.GraphicControl();
        if (gce) {
            state.transparent = gce->Transparent;
            state.transparentIndex = gce->TransparentColorIndex;
            if (i == 0 && state.transparent) fill(TClip(0, 0, w, h), true, state.transparentIndex);
        }
        if (frame.Width() == 0 || frame.Height() == 0) continue;
        // What "restore previous" returns to: the screen before this frame, the first frame's
        // transparent fill included.
        const int disposal = gce ? gce->Disposal : 0;
        if (disposal == 3) {
            if (!previous) previous = std::make_unique<TScreen<Pixel>>(count);
            previous->CopyFrom(canvas);
        }
        pixels.Lookup(frame, lookup);
        // The frame's visible part in screen points, then in canvas points.
        const TClip s(frame, gif.Width(), gif.Height());
        const TClip c(std::max(0, s.x0 - x0), std::max(0, s.y0 - y0), std::min(w, s.x1 - x0), std::min(h, s.y1 - y0));
        if (c.x0 < c.x1)
            DrawFrameOnCanvas(frame, lookup.data(), state.transparent, state.transparentIndex, canvas.pixels.get(),
                              canvas.mask.get(), w, c, x0 - frame.Left, y0 - frame.Top);

        auto item = std::make_unique<TFrameItem>();
        item->Bitmap = pixels.Frame(canvas.pixels.get(), canvas.mask.get(), w, h);
        item->Mask = std::make_unique<TBitmap>(w, h, pf8bit);
        for (int y = 0; y < h; ++y) std::memcpy(item->Mask->ScanLine(y), canvas.mask.get() + size_t(y) * size_t(w), size_t(w));
        item->Delay = gce ? gce->Delay : 30;
        list.push_back(std::move(item));
        ++made;

        // Restoring to the background clears only the frame's own rectangle.
        if (disposal == 2) fill(c, state.transparent, state.transparentIndex);
        else if (disposal == 3) canvas.CopyFrom(*previous);
    }
}

} // namespace

bool ComposeGifFrames(const TGIFImage* picture, TFrameList* list, QString* reason, int most) {
    if (!picture || !list) return false;
    try {
        if (picture->ImageCount() == 0 || picture->Width() <= 0 || picture->Height() <= 0) return false;
        bool ownMaps = picture->GlobalColorMap.empty();
        for (int i = 0; i < picture->ImageCount() && !ownMaps; ++i) ownMaps = !picture->Images(i).ColorMap.empty();
        if (ownMaps) Compose(TColourPixels{*picture}, *list, most);
        else Compose(TIndexPixels{*picture}, *list, most);
        return true;
    } catch (const Exception& e) {
        list->clear();
        if (reason) *reason = e.Message();
        return false;
    } catch (...) {
        list->clear();
        return false;
    }
}

// Both a pixel at a time over every pixel of the frame: left out of the fuzzing build's coverage.
void FrameToBitmap32(const TFrameItem& frame, TBitmap& picture) {
    picture.Assign(*frame.Bitmap);
    picture.SetPixelFormat(pf32bit);
    const int w = picture.Width();
    for (int y = 0; y < picture.Height(); ++y) {
        const uint8_t* m = frame.Mask->ScanLine(y);
        uint32_t* p = reinterpret_cast<uint32_t*>(picture.ScanLine(y));
        for (int x = 0; x < w; ++x) p[x] = m[x] ? 0u : (p[x] | 0xFF000000u);
    }
}

bool FrameHasTransparency(const TFrameItem& frame) {
    const TBitmap& mask = *frame.Mask;
    const int w = mask.Width();
    for (int y = 0; y < mask.Height(); ++y) {
        const uint8_t* m = mask.ScanLine(y);
        uint8_t any = 0;
        for (int x = 0; x < w; ++x) any |= m[x];
        if (any) return true;
    }
    return false;
}

bool IsAnimatedGif(const QString& fileName) {
    const std::unique_ptr<TStream> held = TFileMappingStream::TReadOnce::Peek(fileName);
    std::unique_ptr<TStream> own;
    if (!held)
        own = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyNone);
    TStream& file = held ? *held : *own;
    ReadGifHeader(file);
    // The next block introducer, stray zero bytes skipped; 0 at the end of the file.
    auto next = [&file]() -> uint8_t {
        uint8_t b = 0;
        while (file.Read(&b, 1) == 1)
            if (b != 0) return b;
        return 0;
    };
    uint8_t b = next();
    while (b == 0x21) {  // the first frame's extensions
        SkipGifBlock(file, b);
        b = next();
    }
    if (b == 0 || b == 0x3B) return false;
    SkipGifBlock(file, b);
    b = next();
    return b == 0x21 || b == 0x2C;
}

} // namespace glint
