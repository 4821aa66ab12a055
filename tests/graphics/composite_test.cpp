#include "effects_util.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/svgpicture.h"
#include "platform/exception.h"
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

std::unique_ptr<TBitmap> Filled32(int w, int h, uint32_t v) {
    auto b = std::make_unique<TBitmap>(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) PutStored(b->ScanLine(y), x, pf32bit, v);
    return b;
}

// Filled with a colour value by the colour-matching rules (32-bit: alpha 255 added).
std::unique_ptr<TBitmap> FilledColor(TPixelFormat f, int w, int h, TColor c) {
    auto b = std::make_unique<TBitmap>(w, h, f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            WriteColor(*b, x, y, c);
            if (f == pf32bit) PutStored(b->ScanLine(y), x, f, Stored(*b, x, y) | 0xFF000000u);
        }
    return b;
}

// A picture that paints, in every 8 x 8 block of the rectangle it is drawn into, its first
// `count` pixels in row order with a colour and leaves the others alone.
class TBlockPicture : public TVectorPicture {
public:
    TBlockPicture(int w, int h, int count, TColor color) : w_(w), h_(h), count_(count), color_(color) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void Draw(TBitmap& target, const TRect& r) const override {
        ++draws;
        lastRect = r;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (((y - r.Top) % 8) * 8 + (x - r.Left) % 8 < count_) WriteColor(target, x, y, color_);
    }
    mutable int draws = 0;
    mutable TRect lastRect{};

private:
    int w_, h_, count_;
    TColor color_;
};

} // namespace

TEST(Composite, OverUsesTopLeftOverlapInEveryBranch) {
    // 16 x 16 source, half-transparent red, over a 32 x 8 target of grey 64: only 16 x 8 change.
    auto src = Filled32(16, 16, 0x80FF0000);
    struct Case {
        TPixelFormat format;
        TColor inside; // colour read back inside the overlap
    };
    const Case cases[] = {
        // red mix(255, 64, 128) = 64 + 128 - 32 = 160, green and blue 64 - 32 = 32
        {pf24bit, 0x2020A0},
        // 15 bits: grey 64 reads 66; red 66 + 128 - 33 = 161 stored as 20 -> 165; 66 - 33 = 33 -> 33
        {pf15bit, 0x2121A5},
    };
    for (const auto& c : cases) {
        auto t = FilledColor(c.format, 32, 8, 0x404040);
        const TColor before = ReadColor(*t, 20, 3);
        DrawBitmap32Over(*src, *t);
        EXPECT_EQ(ReadColor(*t, 0, 0), c.inside) << c.format;
        EXPECT_EQ(ReadColor(*t, 15, 7), c.inside) << c.format;
        EXPECT_EQ(ReadColor(*t, 16, 0), before) << c.format;
    }
    // 32-bit target: BlendPixelOver over an opaque target.
    auto t = Filled32(32, 8, 0xFF404040);
    DrawBitmap32Over(*src, *t);
    EXPECT_EQ(Stored(*t, 3, 3), BlendPixelOver(0x80FF0000, 0xFF404040));
    EXPECT_EQ(Stored(*t, 16, 3), 0xFF404040u);
    // Keep-alpha form leaves the target alpha.
    auto k = Filled32(4, 4, 0x40404040);
    DrawBitmap32OverKeepAlpha(*Filled32(4, 4, 0xFF0000FF), *k);
    EXPECT_EQ(Stored(*k, 1, 1), 0x400000FFu);
    // 8-bit target: the mixed colour is matched to the palette (pure red over red stays red).
    auto p = FilledColor(pf8bit, 4, 4, clRed);
    DrawBitmap32Over(*Filled32(4, 4, 0x80FF0000), *p);
    EXPECT_EQ(ReadColor(*p, 2, 2), clRed);
}

TEST(Composite, RectangleClipping) {
    // Source columns hold their index in blue, opaque.
    TBitmap src(8, 4, pf32bit);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) PutStored(src.ScanLine(y), x, pf32bit, 0xFF000000u | uint32_t(x + 1));
    struct Case {
        TRect rect;
        int x, y;
        std::vector<std::pair<int, int>> expect; // target column -> source column + 1 (0: untouched) on row 1
    };
    const Case cases[] = {
        {{0, 0, 8, 4}, -3, 1, {{0, 4}, {4, 8}, {5, 0}}},     // columns from the fourth on
        {{-2, 0, 3, 4}, 2, 0, {{1, 0}, {2, 1}, {4, 3}, {5, 0}}}, // source rect clipped first, then placed
        {{0, 0, 8, 4}, 10, 0, {{9, 0}}},                     // wholly outside
        {{6, 0, 20, 4}, 8, 1, {{8, 7}, {9, 8}}},             // right edge of the target
        {{0, 0, 8, 4}, 0, -5, {{0, 0}}},                     // above the target
    };
    for (TPixelFormat f : {pf24bit, pf32bit}) {
        for (const auto& c : cases) {
            auto t = std::make_unique<TBitmap>(10, 3, f);
            DrawBitmap32RectOver(src, *t, c.rect, c.x, c.y);
            const int row = c.y == 0 ? 0 : 1;
            for (const auto& [tx, sx] : c.expect)
                EXPECT_EQ(Stored(*t, tx, row) & 0xFFFFFF, uint32_t(sx)) << "format " << f << " at " << tx << " placed " << c.x;
        }
    }
    // Placement near the int range neither overflows nor draws.
    TBitmap t(4, 4, pf32bit);
    DrawBitmap32RectOver32(src, t, TRect{0, 0, 8, 4}, INT32_MAX - 2, INT32_MAX - 1);
    DrawBitmap32RectOver32(src, t, TRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, INT32_MIN, 0);
    EXPECT_TRUE(SameStored(t, TBitmap(4, 4, pf32bit)));
}

TEST(Composite, ColorIntoRectAndUnderlay) {
    struct Case {
        const char* name;
        TPixelFormat format;
        uint32_t fillStored; // initial stored value of every pixel
        uint32_t color;
        uint32_t expectInside;
    };
    const Case cases[] = {
        {"opaque into 32-bit", pf32bit, 0x80102030, 0xFF112233, 0xFF112233},
        {"alpha 0 into 24-bit", pf24bit, 0x102030, 0x00112233, 0x102030},
        {"alpha 0 onto opaque pixels", pf32bit, 0xFF102030, 0x00112233, 0xFF102030},
        {"alpha 0 onto transparent pixels", pf32bit, 0x00102030, 0x00112233, 0x00112233},
        {"half into 24-bit", pf24bit, 0x000000, 0x80FF40FF, 0x802080}, // 255*128/255 = 128, 64*128/255 = 32
        {"half over opaque 32-bit", pf32bit, 0xFF000000, 0x80FF40FF, BlendPixelOver(0x80FF40FF, 0xFF000000)},
    };
    for (const auto& c : cases) {
        TBitmap b(6, 5, c.format);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) PutStored(b.ScanLine(y), x, c.format, c.fillStored);
        BlendColorIntoRect(c.color, b, TRect{-4, 1, 3, 100}); // clipped to columns 0..2, rows 1..4
        EXPECT_EQ(Stored(b, 0, 1), c.expectInside) << c.name;
        EXPECT_EQ(Stored(b, 2, 4), c.expectInside) << c.name;
        EXPECT_EQ(Stored(b, 3, 1), c.fillStored) << c.name;
        EXPECT_EQ(Stored(b, 0, 0), c.fillStored) << c.name;
    }
    // Device branch on a 4-bit image: opaque blue becomes palette blue.
    TBitmap n(4, 4, pf4bit);
    BlendColorIntoBitmap(0xFF0000FF, n);
    EXPECT_EQ(ReadColor(n, 3, 3), clBlue);

    auto u = Filled32(2, 1, 0);
    PutStored(u->ScanLine(0), 1, pf32bit, 0xFF123456);
    UnderlayColor32(*u, 0x00ABCDEF); // alpha 0: nothing changes
    EXPECT_EQ(Stored(*u, 0, 0), 0u);
    UnderlayColor32(*u, 0xFFABCDEF);
    EXPECT_EQ(Stored(*u, 0, 0), 0xFFABCDEFu);
    EXPECT_EQ(Stored(*u, 1, 0), 0xFF123456u);
}

TEST(Composite, FlattenOntoColor) {
    TBitmap src(3, 1, pf32bit);
    PutStored(src.ScanLine(0), 0, pf32bit, 0x00FFFFFF); // transparent: the colour
    PutStored(src.ScanLine(0), 1, pf32bit, 0xFF0000FF); // opaque blue
    PutStored(src.ScanLine(0), 2, pf32bit, 0x80FFFFFF); // half white on red
    const TColor red = clRed;
    // Half white on red: blue and green 0 + 255*128/255 - 0 = 128, red 255 + 128 - 128 = 255.
    TBitmap t24(3, 1, pf24bit);
    DrawBitmap32OnColor(src, t24, red);
    EXPECT_EQ(ReadColor(t24, 0, 0), clRed);
    EXPECT_EQ(ReadColor(t24, 1, 0), clBlue);
    EXPECT_EQ(ReadColor(t24, 2, 0), TColor(0x8080FF));
    TBitmap t32(3, 1, pf32bit);
    DrawBitmap32OnColor(src, t32, red);
    EXPECT_EQ(Stored(t32, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Stored(t32, 2, 0), 0xFFFF8080u);

    // Raw pixels, bottom row first.
    const uint32_t px[4] = {0xFF000001, 0xFF000002, 0x00000003, 0xFF000004};
    TBitmap p;
    DrawPixelsOnColor(px, 2, 2, p, clWhite);
    ASSERT_EQ(p.PixelFormat(), pf24bit);
    EXPECT_EQ(Stored(p, 0, 1), 0x000001u); // bottom row
    EXPECT_EQ(Stored(p, 1, 1), 0x000002u);
    EXPECT_EQ(Stored(p, 0, 0), 0xFFFFFFu); // transparent on white
    EXPECT_EQ(Stored(p, 1, 0), 0x000004u);
}

TEST(Composite, EnlargeByReplication) {
    TBitmap src(4, 2, pf32bit);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) PutStored(src.ScanLine(y), x, pf32bit, 0xFF000000u | uint32_t(y * 4 + x + 1));
    TBitmap t(16, 8, pf32bit);
    bmpAlphaStretchEnlarge(src, t, TRect{0, 0, 4, 2}, TRect{0, 0, 16, 8});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(Stored(t, x, y), 0xFF000000u | uint32_t((y / 4) * 4 + x / 4 + 1)) << x << "," << y;
    // Blocks partly outside the target are cut.
    TBitmap small(6, 6, pf24bit);
    bmpAlphaStretchEnlarge(src, small, TRect{0, 0, 4, 2}, TRect{-2, 0, 14, 8});
    EXPECT_EQ(Stored(small, 0, 0), 0x000001u);
    EXPECT_EQ(Stored(small, 2, 0), 0x000002u);
    // Factor 0 draws nothing; an 8-bit target raises.
    TBitmap z(4, 4, pf32bit);
    bmpAlphaStretchEnlarge(src, z, TRect{0, 0, 4, 2}, TRect{0, 0, 3, 3});
    EXPECT_TRUE(SameStored(z, TBitmap(4, 4, pf32bit)));
    TBitmap e(16, 8, pf8bit);
    try {
        bmpAlphaStretchEnlarge(src, e, TRect{0, 0, 4, 2}, TRect{0, 0, 16, 8});
        ADD_FAILURE() << "no error";
    } catch (const Exception& ex) {
        EXPECT_STREQ(ex.what(), "not ready bmpAlphaStretchEnlarge");
    }
    // A 24-bit source is a plain stretch.
    TBitmap s24(2, 1, pf24bit);
    PutStored(s24.ScanLine(0), 1, pf24bit, 0x123456);
    TBitmap t24(4, 2, pf24bit);
    bmpAlphaStretchEnlarge(s24, t24, TRect{0, 0, 2, 1}, TRect{0, 0, 4, 2});
    EXPECT_EQ(Stored(t24, 3, 1), 0x123456u);
    EXPECT_EQ(Stored(t24, 1, 1), 0u);
}

TEST(Composite, BackBufferDrawing) {
    TBitmap src(2, 2, pf32bit);
    PutStored(src.ScanLine(0), 0, pf32bit, 0xFF0000FF);
    PutStored(src.ScanLine(0), 1, pf32bit, 0x00000000);
    PutStored(src.ScanLine(1), 0, pf32bit, 0x80FFFFFF);
    PutStored(src.ScanLine(1), 1, pf32bit, 0xFF00FF00);
    // Over what the buffer shows: stretched 2x to (1, 1) - (5, 5) of a grey buffer.
    auto dc = FilledColor(pf24bit, 6, 6, 0x404040);
    DrawBitmap32ToDC(src, *dc, 1, 1, 4, 4, ColorNone);
    EXPECT_EQ(Stored(*dc, 0, 0), 0x404040u);
    EXPECT_EQ(Stored(*dc, 1, 1), 0x0000FFu);
    EXPECT_EQ(Stored(*dc, 4, 2), 0x404040u); // transparent
    EXPECT_EQ(Stored(*dc, 2, 4), 0xA0A0A0u); // half white: mix(255, 64, 128) = 64 + 128 - 32
    EXPECT_EQ(Stored(*dc, 4, 4), 0x00FF00u);
    EXPECT_EQ(Stored(*dc, 5, 5), 0x404040u);
    // On a background colour: transparent pixels take it.
    auto dc2 = FilledColor(pf24bit, 6, 6, 0x404040);
    DrawBitmap32ToDC(src, *dc2, 1, 1, 4, 4, clYellow);
    EXPECT_EQ(ReadColor(*dc2, 4, 2), clYellow);
    EXPECT_EQ(ReadColor(*dc2, 0, 0), TColor(0x404040));

    auto t = FilledColor(pf24bit, 4, 4, clBlack);
    StretchBitmap32Over(src, *t, 2, 0, 2, 2);
    EXPECT_EQ(Stored(*t, 2, 0), 0x0000FFu);
    EXPECT_EQ(Stored(*t, 3, 0), 0u);
    EXPECT_EQ(Stored(*t, 0, 0), 0u);
}

TEST(Composite, MetafileAlphaRule) {
    struct Case {
        int count;
        uint32_t expect;
    };
    const Case cases[] = {{64, 0xFF0000FF}, {63, 0xFC0000FF}, {10, 0x280000FF}, {1, 0x040000FF}, {0, 0}};
    for (const auto& c : cases) {
        TBlockPicture pic(2, 3, c.count, clBlue);
        TBitmap out;
        RenderMetafile32(pic, out, 0, 0); // the picture's own size
        ASSERT_EQ(out.PixelFormat(), pf32bit);
        ASSERT_EQ(out.Width(), 2);
        ASSERT_EQ(out.Height(), 3);
        EXPECT_EQ(pic.draws, 2);
        EXPECT_EQ(pic.lastRect, (TRect{0, 0, 16, 24}));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x) EXPECT_EQ(Stored(out, x, y), c.expect) << c.count;
    }
}

TEST(Composite, MetafileGuards) {
    // An empty picture at its own size: an empty 32-bit target, no drawing, no division.
    TBlockPicture empty(0, 0, 64, clRed);
    TBitmap out(3, 3, pf8bit);
    RenderMetafile32(empty, out, 0, 0);
    EXPECT_EQ(out.PixelFormat(), pf32bit);
    EXPECT_TRUE(out.Empty());
    EXPECT_EQ(empty.draws, 0);
    // An empty picture at a given size still renders (nothing to divide by).
    RenderMetafile32(empty, out, 2, 2);
    EXPECT_EQ(out.Width(), 2);
    // Much enlarged: drawn at an intermediate size first. 1 x 1 into 8 x 8: k = (128 / 2) / 12 = 5.
    TBlockPicture tiny(1, 1, 64, clRed);
    RenderMetafile32(tiny, out, 8, 8);
    EXPECT_EQ(tiny.lastRect, (TRect{0, 0, 12, 12}));
    EXPECT_EQ(Stored(out, 7, 7), 0xFFFF0000u);
    // A factor that computes as 0 (very unbalanced sides) is taken as 1.
    TBlockPicture thin(1000, 1, 64, clRed);
    RenderMetafile32(thin, out, 8, 200);
    EXPECT_EQ(thin.lastRect, (TRect{0, 0, 64, 1600}));
    // Negative sizes give an empty image; sizes whose samples would be huge raise.
    RenderMetafile32(tiny, out, -5, 4);
    EXPECT_TRUE(out.Empty());
    EXPECT_THROW(RenderMetafile32(tiny, out, 20000, 20000), EInvalidGraphic);
}

TEST(Composite, SvgEdgesAreSupersampled) {
    // A 4 x 4 picture: an opaque red bar 1.5 pixels wide, a bar 0.25 wide at x = 3, and a half
    // transparent square. Sample grid 32 x 32: the bar's edge falls on sample column 12.
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4" viewBox="0 0 4 4">
        <rect x="0" y="0" width="1.5" height="2" fill="#ff0000"/>
        <rect x="3" y="0" width="0.25" height="1" fill="#0000ff"/>
        <rect x="2" y="2" width="2" height="2" fill="#00ff00" fill-opacity="0.5"/>
      </svg>)";
    TSvgPicture pic(svg);
    EXPECT_EQ(pic.Width(), 4);
    EXPECT_EQ(pic.Height(), 4);
    TBitmap out;
    RenderMetafile32(pic, out, 0, 0);
    ASSERT_EQ(out.Width(), 4);
    EXPECT_EQ(Stored(out, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(Stored(out, 1, 1), 0x80FF0000u); // 4 of 8 sample columns: 32 samples -> alpha 128
    EXPECT_EQ(Stored(out, 2, 0), 0u);
    EXPECT_EQ(Stored(out, 3, 0), 0x400000FFu); // 2 x 8 samples -> alpha 64
    EXPECT_EQ(Stored(out, 0, 3), 0u);
    EXPECT_EQ(Stored(out, 3, 3), 0u); // translucent paint differs on black and white
    // Twice the size: the bar's edge now crosses pixel 2 at its half, the others scale.
    RenderMetafile32(pic, out, 8, 8);
    EXPECT_EQ(Stored(out, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(Stored(out, 2, 3), 0xFFFF0000u);
    EXPECT_EQ(Stored(out, 3, 3), 0u);
    EXPECT_EQ(Stored(out, 2, 4), 0u);
}

TEST(Composite, SvgInheritedValuesStayBounded) {
    // A long transform that a thousand gradients inherit: copied into each it would make the
    // document for the renderer a hundred times larger.
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><defs>"
                     "<linearGradient id=\"b\" gradientTransform=\"" +
                     QByteArray("translate(0) ").repeated(4000) +
                     "\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient>";
    for (int i = 0; i < 1000; ++i) svg += "<linearGradient id=\"g" + QByteArray::number(i) + "\" href=\"#b\"/>";
    svg += "</defs><rect width=\"4\" height=\"4\" fill=\"url(#g9)\"/></svg>";
    EXPECT_LT(SvgForRenderer(svg).size(), svg.size() * 8);
    TSvgPicture pic(svg);
    EXPECT_EQ(pic.Width(), 4);
}

TEST(Composite, SvgBadInput) {
    EXPECT_THROW(TSvgPicture{QByteArray()}, EInvalidGraphic);
    EXPECT_THROW(TSvgPicture{QByteArray("<svg")}, EInvalidGraphic);
    EXPECT_THROW(TSvgPicture{QByteArray("\x89PNG\r\n\x1a\n")}, EInvalidGraphic);
}

TEST(Composite, MeanBorderAlpha) {
    struct Case {
        int w, h;
        bool ok;
    };
    const Case cases[] = {{3, 3, false}, {200, 4, false}, {4, 200, false}, {48, 48, true}, {160, 4, true}};
    for (const auto& c : cases) {
        auto b = Filled32(c.w, c.h, 0xFF000000);
        uint8_t l = 1, t = 2, r = 3, bo = 4;
        EXPECT_EQ(MeanBorderAlpha(*b, l, t, r, bo), c.ok) << c.w << "x" << c.h;
        if (c.ok) EXPECT_EQ((std::array<int, 4>{l, t, r, bo}), (std::array<int, 4>{255, 255, 255, 255}));
        else EXPECT_EQ((std::array<int, 4>{l, t, r, bo}), (std::array<int, 4>{1, 2, 3, 4}));
    }
    // 48 wide: strips 2 thick. Column 0 has alpha 100, row 0 alpha 60 (also at column 0).
    auto b = Filled32(48, 48, 0);
    for (int y = 0; y < 48; ++y) PutStored(b->ScanLine(y), 0, pf32bit, 100u << 24);
    for (int x = 0; x < 48; ++x) PutStored(b->ScanLine(0), x, pf32bit, 60u << 24);
    uint8_t l, t, r, bo;
    ASSERT_TRUE(MeanBorderAlpha(*b, l, t, r, bo));
    EXPECT_EQ(l, (47 * 100 + 2 * 60) / 96); // 50
    EXPECT_EQ(t, (48 * 60 + 100) / 96);    // 31
    EXPECT_EQ(r, (2 * 60) / 96);           // 1
    EXPECT_EQ(bo, (2 * 100) / 96);         // 2
    TBitmap notAlpha(48, 48, pf24bit);
    EXPECT_FALSE(MeanBorderAlpha(notAlpha, l, t, r, bo));
}
