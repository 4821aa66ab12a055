// The flat tile look of icon images and pictures drawn onto 24- and 32-bit bitmaps.
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "tests/iconformats/icontestutil.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr int Side = 16;
// The shape: an 8 x 8 block (rows and columns 4..11) with a 2 x 2 hole, in varied colours.
bool InShape(int x, int y) { return x >= 4 && x <= 11 && y >= 4 && y <= 11 && !(x >= 7 && x <= 8 && y >= 7 && y <= 8); }
uint32_t ShapePixel(int x, int y) { return InShape(x, y) ? 0xFF000000u | uint32_t(x * 0x1F0B03 + y * 0x0307D1) : 0u; }

std::unique_ptr<TFileIconImage> ShapeIcon() {
    test::THandMadeIcon s{Side, Side, 32, {}, ShapePixel, [](int x, int y) { return !InShape(x, y); }};
    TMemoryStream stream(test::BuildIconDib(s));
    return IconImageFromStream(stream);
}

std::unique_ptr<TBitmap> ShapeBitmap() {
    auto b = std::make_unique<TBitmap>(Side, Side, pf32bit);
    for (int y = 0; y < Side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
        for (int x = 0; x < Side; ++x) row[x] = ShapePixel(x, y);
    }
    return b;
}

// Blue, green, red of a pixel.
uint32_t Rgb(const TBitmap& b, int x, int y) {
    const int n = b.BitsPerPixel() / 8;
    const uint8_t* p = b.ScanLine(y) + x * n;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

std::unique_ptr<TBitmap> Ground(TPixelFormat format) {
    auto b = std::make_unique<TBitmap>(24, 24, format);
    const int n = b->BitsPerPixel() / 8;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = b->ScanLine(y) + x * n;
            p[0] = uint8_t(0x80 + x), p[1] = uint8_t(0xC0 - y), p[2] = 0xE0;
            if (n == 4) p[3] = 0xFF;
        }
    return b;
}

uint64_t Fnv(const TBitmap& b) {
    uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* p = b.ScanLine(y);
        for (int i = 0; i < b.Width() * b.BitsPerPixel() / 8; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    return h;
}

constexpr int X0 = 3, Y0 = 2; // where the tile goes
// The shape's pixel (x, y) lands at (X0 + 1 + x, Y0 + 2 + y). Rows are graded from the bottom
// row of the picture (r = 0) upward: 0x5D + 0x49 * r / 16.
uint32_t Grey(int y) {
    const uint32_t v = 0x5D + 0x49 * uint32_t(Side - 1 - y) / Side;
    return v * 0x010101;
}

void CheckTile(const TBitmap& before, const TBitmap& after) {
    for (int ty = 0; ty < 24; ++ty)
        for (int tx = 0; tx < 24; ++tx) {
            const int x = tx - X0 - 1, y = ty - Y0 - 2; // in the picture
            SCOPED_TRACE(testing::Message() << "target (" << tx << ", " << ty << ")");
            if (InShape(x, y)) {
                EXPECT_EQ(Rgb(after, tx, ty), Grey(y));
            } else if (x < 3 || x > 12 || y < 2 || y > 11) {
                // Beyond the shadow's reach: one column each side, two rows above, none below.
                EXPECT_EQ(Rgb(after, tx, ty), Rgb(before, tx, ty));
            }
        }
    // The shadow lies just above the shape and darkens every channel there.
    for (int x = 4; x <= 11; ++x)
        for (int y : {2, 3}) {
            const uint32_t was = Rgb(before, X0 + 1 + x, Y0 + 2 + y), now = Rgb(after, X0 + 1 + x, Y0 + 2 + y);
            for (int ch = 0; ch < 3; ++ch) EXPECT_LT((now >> 8 * ch) & 0xFF, (was >> 8 * ch) & 0xFF) << x << "," << y;
        }
}

TEST(IconImageTileStyle, GreyGradientWithShadowAboveOn24And32BitTargets) {
    auto icon = ShapeIcon();
    ASSERT_EQ(icon->GetBitsPerPixel(), 32);
    struct Case {
        TPixelFormat format;
        uint64_t hash; // the drawn result, looked at once
    } cases[] = {{pf24bit, 0x8d62428da1d10cd4ull}, {pf32bit, 0x31423d7b396e572cull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        auto before = Ground(c.format), target = Ground(c.format);
        DrawIconImageTileStyle(*icon, *target, X0, Y0);
        ASSERT_EQ(target->PixelFormat(), c.format);
        CheckTile(*before, *target);
        // The lightest row is the shape's top one.
        EXPECT_GT(Rgb(*target, X0 + 5, Y0 + 6), Rgb(*target, X0 + 5, Y0 + 13));
        if (c.format == pf32bit)
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) ASSERT_EQ(target->ScanLine(y)[4 * x + 3], 0xFF);
        EXPECT_EQ(Fnv(*target), c.hash) << std::hex << Fnv(*target);
    }
}

TEST(IconImageTileStyle, PicturesDrawAsTheIconImageDoes) {
    auto icon = ShapeIcon();
    auto expected = Ground(pf24bit);
    DrawIconImageTileStyle(*icon, *expected, X0, Y0);

    TBitmapFix32 bmp;
    bmp.Bitmap().Assign(*ShapeBitmap());
    THiResIcon hires(ShapeBitmap());
    TPNGImage png;
    png.Assign(*ShapeBitmap());
    const std::pair<const char*, const TGraphic*> graphics[] = {{"bitmap", &bmp}, {"icon", &hires}, {"png", &png}};
    for (const auto& [name, graphic] : graphics) {
        SCOPED_TRACE(name);
        auto target = Ground(pf24bit);
        DrawGraphicTileStyle(*graphic, *target, X0, Y0);
        EXPECT_EQ(Fnv(*target), Fnv(*expected));
    }
}

TEST(IconImageTileStyle, NothingToDrawLeavesTheTarget) {
    auto before = Ground(pf32bit), target = Ground(pf32bit);
    DrawIconImageTileStyle(TIconImage(), *target, 0, 0);
    DrawGraphicTileStyle(TBitmapFix32(), *target, 0, 0);
    DrawGraphicTileStyle(THiResIcon(), *target, 0, 0);
    EXPECT_EQ(Fnv(*target), Fnv(*before));
    // Off the target's edges the tile is clipped.
    auto icon = ShapeIcon();
    DrawIconImageTileStyle(*icon, *target, 20, -10);
    DrawIconImageTileStyle(*icon, *target, -30, 5);
    EXPECT_EQ(Rgb(*target, 0, 23), Rgb(*before, 0, 23));
}

} // namespace
} // namespace glint
