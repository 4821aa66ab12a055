// Composing GIF frames as a viewer shows them.
#include "iconformats/aGifFramer.h"
#include "iconformats/gifimage.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cstring>

namespace glint {

namespace {

void FillRect8(TBitmap& b, int x0, int y0, int x1, int y1, uint8_t v) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, b.Width()), y1 = std::min(y1, b.Height());
    for (int y = y0; y < y1; ++y) std::memset(b.ScanLine(y) + x0, v, size_t(std::max(0, x1 - x0)));
}

void FillRect32(TBitmap& b, int x0, int y0, int x1, int y1, uint32_t v) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, b.Width()), y1 = std::min(y1, b.Height());
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = x0; x < x1; ++x) std::memcpy(row + 4 * x, &v, 4);
    }
}

std::unique_ptr<TBitmap> GreyMask(int w, int h) {
    auto mask = std::make_unique<TBitmap>(w, h, pf8bit);
    std::vector<TColor> greys(256);
    for (int i = 0; i < 256; ++i) greys[size_t(i)] = TColor(i) * 0x010101u;
    mask->SetPaletteColors(greys);
    return mask;
}

// The state before a frame is kept only for GIFs that restore it.
bool RestoresPrevious(const TGIFImage& gif) {
    for (int i = 0; i < gif.FrameCount(); ++i)
        if (const TGifExtension* g = gif.Frame(i).GraphicControl(); g && g->Disposal == 3) return true;
    return false;
}

// Every item holds the whole screen: many frames of a large screen stop at the picture cap.
bool RoomForAnother(const std::vector<TFrameItem>& list, int w, int h) {
    return int64_t(list.size() + 1) * w * h <= TGIFImage::MaxTotalPixels;
}

void SetPalette(TBitmap& b, const TGifColorMap& map) {
    std::vector<TColor> colours = map.Colors;
    if (colours.empty()) colours.push_back(0);
    b.SetPaletteColors(colours);
}

// Frames that all use the global colour map: composed on 8-bit indices with the carried
// transparency.
bool ComposeIndexed(const TGIFImage& gif, std::vector<TFrameItem>& list) {
    const int W = gif.ScreenWidth, H = gif.ScreenHeight;
    TBitmap canvas(W, H, pf8bit);
    SetPalette(canvas, gif.GlobalMap);
    auto mask = GreyMask(W, H);
    const uint8_t background = gif.GlobalMap.Count() > 0 ? uint8_t(gif.BackgroundIndex) : 0;
    FillRect8(canvas, 0, 0, W, H, background);
    bool transparent = false;
    int transparentIndex = 0;
    std::unique_ptr<TBitmap> previous = RestoresPrevious(gif) ? canvas.Clone() : nullptr;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        const TGifFrame& f = gif.Frame(i);
        const TGifExtension* gce = f.GraphicControl();
        if (gce) {
            transparent = gce->Transparent;
            transparentIndex = gce->TransparentIndex;
            if (i == 0 && transparent) FillRect8(canvas, 0, 0, W, H, uint8_t(transparentIndex));
        }
        if (f.Width == 0 || f.Height == 0) continue;
        const int own = gce && gce->Transparent ? gce->TransparentIndex : -1;
        for (int y = std::max(0, f.Top); y < std::min(H, f.Top + f.Height); ++y) {
            uint8_t* row = canvas.ScanLine(y);
            const uint8_t* src = f.Pixels.data() + size_t(y - f.Top) * size_t(f.Width);
            for (int x = std::max(0, f.Left); x < std::min(W, f.Left + f.Width); ++x)
                if (src[x - f.Left] != own) row[x] = src[x - f.Left];
        }
        // The mask shows the transparency in force now; none in force, none masked.
        for (int y = 0; y < H; ++y) {
            const uint8_t* c = canvas.ScanLine(y);
            uint8_t* m = mask->ScanLine(y);
            for (int x = 0; x < W; ++x) m[x] = transparent && c[x] == transparentIndex ? 255 : 0;
        }
        if (!RoomForAnother(list, W, H)) return false;
        list.push_back({canvas.Clone(), mask->Clone(), gce ? gce->Delay : 30});
        // Disposal clears the frame's own rectangle only.
        const int disposal = gce ? gce->Disposal : 0;
        if (disposal == 2)
            FillRect8(canvas, f.Left, f.Top, f.Left + f.Width, f.Top + f.Height,
                      uint8_t(transparent ? transparentIndex : background));
        else if (disposal == 3 && previous)
            canvas.Assign(*previous);
        if (previous) previous->Assign(canvas);
    }
    return true;
}

// Frames with colour maps of their own: composed in 32 bits, each frame through its own map;
// transparency is the composed alpha.
bool ComposeTrueColour(const TGIFImage& gif, std::vector<TFrameItem>& list) {
    const int W = gif.ScreenWidth, H = gif.ScreenHeight;
    TBitmap canvas(W, H, pf32bit);
    const TGifColorMap& global = gif.GlobalMap;
    uint32_t background = 0;
    if (gif.BackgroundIndex < global.Count()) {
        const TColor c = global.Colors[size_t(gif.BackgroundIndex)];
        background = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    FillRect32(canvas, 0, 0, W, H, background);
    bool transparent = false;
    std::unique_ptr<TBitmap> previous = RestoresPrevious(gif) ? canvas.Clone() : nullptr;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        const TGifFrame& f = gif.Frame(i);
        const TGifExtension* gce = f.GraphicControl();
        if (gce) {
            transparent = gce->Transparent;
            if (i == 0 && transparent) FillRect32(canvas, 0, 0, W, H, 0);
        }
        if (f.Width == 0 || f.Height == 0) continue;
        if (f.LocalMap.Count() == 0 && global.Count() == 0) return false;
        gif.DrawFrame(i, canvas);
        if (!RoomForAnother(list, W, H)) return false;
        TFrameItem item;
        item.Bitmap = std::make_unique<TBitmap>(W, H, pf24bit);
        item.Mask = GreyMask(W, H);
        for (int y = 0; y < H; ++y) {
            const uint8_t* c = canvas.ScanLine(y);
            uint8_t* b = item.Bitmap->ScanLine(y);
            uint8_t* m = item.Mask->ScanLine(y);
            for (int x = 0; x < W; ++x) {
                std::memcpy(b + 3 * x, c + 4 * x, 3);
                m[x] = c[4 * x + 3] == 0 ? 255 : 0;
            }
        }
        item.Delay = gce ? gce->Delay : 30;
        list.push_back(std::move(item));
        const int disposal = gce ? gce->Disposal : 0;
        if (disposal == 2)
            FillRect32(canvas, f.Left, f.Top, f.Left + f.Width, f.Top + f.Height, transparent ? 0 : background);
        else if (disposal == 3 && previous)
            canvas.Assign(*previous);
        if (previous) previous->Assign(canvas);
    }
    return true;
}

} // namespace

bool ComposeGifFrames(const TGIFImage* gif, std::vector<TFrameItem>* list) {
    if (!gif || !list || gif->FrameCount() == 0 || gif->ScreenWidth <= 0 || gif->ScreenHeight <= 0) return false;
    if (int64_t(gif->ScreenWidth) * gif->ScreenHeight > TGIFImage::MaxFramePixels) return false;
    bool localMaps = false;
    for (int i = 0; i < gif->FrameCount(); ++i) localMaps |= gif->Frame(i).LocalMap.Count() > 0;
    try {
        if (localMaps) return ComposeTrueColour(*gif, *list);
        if (!gif->HasGlobalMap || gif->GlobalMap.Count() == 0) return false;
        return ComposeIndexed(*gif, *list);
    } catch (const std::exception&) {
        return false;
    }
}

bool IsAnimatedGif(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    return GifHasMoreThanOneBlock(file.ReadBytes(file.Size()));
}

} // namespace glint
