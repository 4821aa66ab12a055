// The flat tile look: a grey silhouette of the picture with a dark rim above it, as the
// tab-bar previews show small square 32-bit images.
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

constexpr TColor TileGradientFrom = 0x5D5D5D;
constexpr TColor TileGradientTo = 0xA6A6A6;
constexpr int TileMinAlpha = 4;
constexpr int TileShadowSize = 1;
constexpr int TileShadowDx = 0;
constexpr int TileShadowDy = -1;
constexpr int TileShadowOpacity = 196;

// picture: 32-bit, recoloured in place. The tile is a square of side w + 2 with the picture's
// (0, 0, w, w) at (1, 2); the shadow kernel and its upward shift fill the margin above.
void DrawTileOnto(TBitmap& picture, TBitmap& target, int x, int y) {
    const int w = picture.Width();
    if (w <= 0 || picture.Height() <= 0) return;
    FillVertGradient32(picture, TileGradientFrom, TileGradientTo, 'V', TileMinAlpha);

    const int side = w + 2;
    TBitmap tile(side, side, pf32bit);
    const int rows = std::min(w, picture.Height());
    for (int r = 0; r < rows; ++r)
        std::memcpy(tile.ScanLine(r + 2) + 4, picture.ScanLine(r), size_t(w) * 4);

    TBitmap shadowed(side, side, pf32bit);
    AddBlackDropShadow(tile, shadowed, TileShadowSize, TileShadowDx, TileShadowDy, TileShadowOpacity);
    DrawBitmap32RectOver(shadowed, target, TRect{0, 0, side, side}, x, y);
}

// The picture's pixels as a bitmap; pictures that hold no bitmap go through the bitmap
// picture's assignment, which refuses what it cannot take.
void GraphicToBitmap(const TGraphic& graphic, TBitmap& bitmap) {
    if (auto* b = dynamic_cast<const TBitmapFix32*>(&graphic)) {
        bitmap.Assign(b->Bitmap());
    } else if (auto* png = dynamic_cast<const TPNGImage*>(&graphic)) {
        png->AssignTo(bitmap);
    } else if (auto* icon = dynamic_cast<const THiResIcon*>(&graphic)) {
        if (icon->Image()) bitmap.Assign(*icon->Image());
        else bitmap.Clear();
    } else {
        TBitmapFix32 holder;
        holder.Assign(graphic);
        bitmap.Assign(holder.Bitmap());
    }
}

} // namespace

void DrawIconImageTileStyle(const TIconImage& image, TBitmap& target, int x, int y) {
    if (!image.HasData()) return;
    TBitmap colour;
    image.Render(nullptr, &colour, 0, nullptr);
    if (colour.Empty()) return;
    colour.SetPixelFormat(pf32bit);
    DrawTileOnto(colour, target, x, y);
}

void DrawGraphicTileStyle(const TGraphic& graphic, TBitmap& target, int x, int y) {
    if (graphic.Empty()) return;
    TBitmap bitmap;
    GraphicToBitmap(graphic, bitmap);
    if (bitmap.Empty()) return;
    bitmap.SetPixelFormat(pf32bit);
    DrawTileOnto(bitmap, target, x, y);
}

} // namespace glint
