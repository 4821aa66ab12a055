// Composing GIF frames as a viewer shows them.
#include "iconformats/aGifFramer.h"
#include "iconformats/gifimage.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <algorithm>
#include <cstring>

namespace glint {

namespace {

// The rectangle may reach outside the bitmap, since frame positions come from the file. x1 is
// clamped to no less than x0, so the memset length cannot go negative; rows outside the bitmap
// drop out of the loop.
void FillRect8(TBitmap& b, int x0, int y0, int x1, int y1, uint8_t v) {
    x0 = std::clamp(x0, 0, b.Width()), x1 = std::clamp(x1, x0, b.Width());
    y0 = std::max(y0, 0), y1 = std::min(y1, b.Height());
    for (int y = y0; y < y1; ++y) std::memset(b.ScanLine(y) + x0, v, size_t(x1 - x0));
}

// The palette maps index i to the grey i * 0x010101, so 255 shows as white (0xFFFFFF). The pixels
// are not filled here: ComposeIndexed writes the whole mask before it clones it, and
// ComposeTrueColour clears it first.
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
    // The leading int64_t makes the whole product 64-bit. With 9 items of a 1000 x 1000 screen in
    // the list, the tenth is allowed if 10,000,000 pixels fit under the cap.
    return int64_t(list.size() + 1) * w * h <= TGIFImage::MaxTotalPixels;
}

// An empty map still yields a palette of one black entry.
void SetPalette(TBitmap& b, const TGifColorMap& map) {
    std::vector<TColor> colours = map.Colors;
    if (colours.empty()) colours.push_back(0);
    b.SetPaletteColors(colours);
}

// Frames that all use the global colour map: composed on 8-bit indices with the carried
// transparency.
bool ComposeIndexed(const TGIFImage& gif, std::vector<TFrameItem>& list) {
    // Works on palette indices from start to end, so canvas bytes can be compared directly with
    // transparentIndex. This holds only while all frames share the global map.
    const int W = gif.ScreenWidth, H = gif.ScreenHeight;
    TBitmap canvas(W, H, pf8bit);
    SetPalette(canvas, gif.GlobalMap);
    auto mask = GreyMask(W, H);
    const uint8_t background = gif.GlobalMap.Count() > 0 ? uint8_t(gif.BackgroundIndex) : 0;
    FillRect8(canvas, 0, 0, W, H, background);
    // These two outlive a frame: one without a graphic control extension inherits the transparency
    // of the last frame that had one, both for the mask and for disposal.
    bool transparent = false;
    int transparentIndex = 0;
    std::unique_ptr<TBitmap> previous = RestoresPrevious(gif) ? canvas.Clone() : nullptr;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        const TGifFrame& f = gif.Frame(i);
        const TGifExtension* gce = f.GraphicControl();
        if (gce) {
            transparent = gce->Transparent;
            transparentIndex = gce->TransparentIndex;
            // A transparent first frame starts from an empty screen, so pixels it leaves out read
            // as transparent instead of as the background colour.
            if (i == 0 && transparent) FillRect8(canvas, 0, 0, W, H, uint8_t(transparentIndex));
        }
        if (f.Width == 0 || f.Height == 0) continue;
        // Unlike the carried transparency, this is the frame's own. Without it the value is -1,
        // which no byte equals, so every pixel of the frame is drawn.
        const int own = gce && gce->Transparent ? gce->TransparentIndex : -1;
        // The loop bounds clip the frame to the screen, while src keeps counting from the frame's
        // own corner: with Left = -2, column 0 of the screen takes pixel 2 of the row.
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
        // Checked before the clones are made; the caller keeps the items appended up to here.
        if (!RoomForAnother(list, W, H)) return false;
        // Clones are stored because canvas and mask go on changing with the next frames.
        list.push_back({canvas.Clone(), mask->Clone(), gce ? gce->Delay : 30});
        // Disposal clears the frame's own rectangle only.
        const int disposal = gce ? gce->Disposal : 0;
        if (disposal == 2)
            FillRect8(canvas, f.Left, f.Top, f.Left + f.Width, f.Top + f.Height,
                      uint8_t(transparent ? transparentIndex : background));
        else if (disposal == 3 && previous)
            canvas.Assign(*previous);
        // Taken after the disposal, this copy is the state in front of the next frame, which is
        // what that frame's disposal 3 returns to.
        if (previous) previous->Assign(canvas);
    }
    return true;
}

// Frames with colour maps of their own: composed in true colour, each frame through its own map;
// the mask holds the composed transparency.
bool ComposeTrueColour(const TGIFImage& gif, std::vector<TFrameItem>& list) {
    const int W = gif.ScreenWidth, H = gif.ScreenHeight;
    const TGifColorMap& global = gif.GlobalMap;
    // The background colour (B, G, R) when the global map has it; transparent otherwise.
    const bool opaqueBackground = gif.BackgroundIndex < global.Count();
    const TColor bg = opaqueBackground ? global.Colors[size_t(gif.BackgroundIndex)] : 0;
    // TColor has red in its low byte while 24-bit rows hold blue first, so pure red 0x0000FF
    // becomes {0, 0, 255}.
    const uint8_t background[3] = {uint8_t(bg >> 16), uint8_t(bg >> 8), uint8_t(bg)};
    TBitmap canvas(W, H, pf24bit);
    auto mask = GreyMask(W, H);
    // Canvas and mask are cleared together so that they keep describing the same pixels. Without a
    // usable background colour the area is masked as transparent whatever the argument says.
    auto clear = [&](int x0, int y0, int x1, int y1, bool transparent) {
        FillRect8(*mask, x0, y0, x1, y1, transparent || !opaqueBackground ? 255 : 0);
        // FillRect8 clips for itself; the canvas loop below needs its own clipping before it forms
        // row pointers.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, W), y1 = std::min(y1, H);
        const uint8_t black[3] = {0, 0, 0};
        for (int y = y0; y < y1; ++y) {
            uint8_t* row = canvas.ScanLine(y);
            for (int x = x0; x < x1; ++x) std::memcpy(row + 3 * x, transparent ? black : background, 3);
        }
    };
    clear(0, 0, W, H, false);
    bool transparent = false;
    const bool restores = RestoresPrevious(gif);
    std::unique_ptr<TBitmap> previous = restores ? canvas.Clone() : nullptr;
    std::unique_ptr<TBitmap> previousMask = restores ? mask->Clone() : nullptr;
    for (int i = 0; i < gif.FrameCount(); ++i) {
        const TGifFrame& f = gif.Frame(i);
        const TGifExtension* gce = f.GraphicControl();
        if (gce) {
            transparent = gce->Transparent;
            if (i == 0 && transparent) clear(0, 0, W, H, true);
        }
        if (f.Width == 0 || f.Height == 0) continue;
        // With neither a local nor a global map the indices have no colours, so composing ends
        // here.
        if (f.LocalMap.Count() == 0 && global.Count() == 0) return false;
        gif.DrawFrame(i, canvas, mask.get());
        if (!RoomForAnother(list, W, H)) return false;
        list.push_back({canvas.Clone(), mask->Clone(), gce ? gce->Delay : 30});
        const int disposal = gce ? gce->Disposal : 0;
        if (disposal == 2) {
            clear(f.Left, f.Top, f.Left + f.Width, f.Top + f.Height, transparent);
        } else if (disposal == 3 && previous) {
            // Both must go back together; a mask left behind would describe pixels that are no
            // longer on the canvas.
            canvas.Assign(*previous);
            mask->Assign(*previousMask);
        }
        if (previous) {
            previous->Assign(canvas);
            previousMask->Assign(*mask);
        }
    }
    return true;
}

} // namespace

bool ComposeGifFrames(const TGIFImage* gif, std::vector<TFrameItem>* list) {
    if (!gif || !list || gif->FrameCount() == 0 || gif->ScreenWidth <= 0 || gif->ScreenHeight <= 0) return false;
    // Tested in 64 bits and before any canvas is created, so an oversized screen costs no memory.
    if (int64_t(gif->ScreenWidth) * gif->ScreenHeight > TGIFImage::MaxFramePixels) return false;
    bool localMaps = false;
    // A single local map sends the whole GIF through the true-colour path, because an 8-bit canvas
    // has one palette for all its pixels.
    for (int i = 0; i < gif->FrameCount(); ++i) localMaps |= gif->Frame(i).LocalMap.Count() > 0;
    try {
        if (localMaps) return ComposeTrueColour(*gif, *list);
        if (!gif->HasGlobalMap || gif->GlobalMap.Count() == 0) return false;
        return ComposeIndexed(*gif, *list);
    } catch (const std::exception&) {
        // Standard exceptions raised while composing turn into a plain false; frames already in
        // the list stay there.
        return false;
    }
}

bool IsAnimatedGif(const QString& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    // The whole file is read into memory for the test.
    return GifHasMoreThanOneBlock(file.ReadBytes(file.Size()));
}

} // namespace glint
