// The canvas's back buffer: golden buffers of every depth, style and zoom (checked by eye once and
// pinned as PNG files), the zoomed image of style 0 against Qt's own enlargement, the patterns
// and compositing against the bitmap library's routines, and the grids' special cases.
#include "view_support.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "support/Golden.h"
#include "support/CaseName.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::BoundCanvas;

constexpr int kClientW = 160, kClientH = 120;

const char* const kFixtures[] = {"view-1bit.ico", "view-4bit.ico", "view-8bit.ico", "view-24bit.ico",
                                 "view-32bit.ico"};

// The host's dotted lines, as the main window makes them.
struct DotLines {
    TBitmap v, h;
    DotLines()
    {
        MakeDotPattern(v, 1, 40, 0x808080, 0xC0C0C0);
        MakeDotPattern(h, 40, 1, 0x808080, 0xC0C0C0);
    }
};

// One view set-up per zoom: which grids are on, and where the view is scrolled to (the right
// columns of the fixtures show what must be exact).
void SetUpView(TPixelCanvas& box, int style, int zoom, DotLines& lines)
{
    box.Viewport().SetTransparencyColor(0xFFFFFF);
    box.Viewport().SetTransparencyColor2(0xC0C0C0);
    box.Viewport().Color = 0x808000;
    box.Viewport().ColorGrid = 0x404040;
    box.Viewport().Resize(kClientW, kClientH);
    box.Viewport().SetTransparencyStyle(style);
    box.UpdateView();
    box.Viewport().SetScale(zoom);
    switch (zoom) {
    case 1: // every grid asked for; the pixel grid stays hidden at this zoom
        box.Viewport().SetShowGrid(true);
        box.Viewport().SetLargeGrid(true);
        box.Viewport().SetPerspectiveGrid(true);
        break;
    case 4: // the dotted pixel grid
        box.Viewport().GridPatternV = &lines.v;
        box.Viewport().GridPatternH = &lines.h;
        box.Viewport().SetShowGrid(true);
        box.UpdateView();
        break;
    case 16: // dense large and perspective grids turn dotted
        box.Viewport().SetLargeGrid(true);
        box.Viewport().SetPerspectiveGrid(true);
        break;
    default: // all three, the pixel grid in solid lines
        box.Viewport().SetShowGrid(true);
        box.Viewport().SetLargeGrid(true);
        box.Viewport().SetPerspectiveGrid(true);
        break;
    }
    box.Viewport().Scrolled(std::max(0, box.Viewport().RangeX - kClientW), 0);
}

QImage Rebuilt(TPixelCanvas& box)
{
    box.Viewport().RebuildBackBuffer();
    return box.Viewport().BackBuffer.copy();
}

QString GoldenPath(const QString& name) { return QStringLiteral(GLINT_TEST_DATA "/canvas/golden/") + name; }

void ExpectGolden(const QImage& actual, const QString& name) { test::ExpectGoldenFile(actual, GoldenPath(name)); }

class CanvasGolden : public testing::TestWithParam<std::tuple<const char*, int, int>> {};

TEST_P(CanvasGolden, BackBufferMatchesItsGolden)
{
    const auto [file, style, zoom] = GetParam();
    BoundCanvas b(QString::fromLatin1(file));
    DotLines lines;
    SetUpView(b.box, style, zoom, lines);
    ExpectGolden(Rebuilt(b.box), QStringLiteral("%1-s%2-z%3.png").arg(QString::fromLatin1(file).section(u'.', 0, 0)).arg(style).arg(zoom));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CanvasGolden,
                         testing::Combine(testing::ValuesIn(kFixtures), testing::Values(0, 1, 3, 10),
                                          testing::Values(1, 4, 16, 17)),
                         [](const auto& info) {
                             return test::CaseName({std::get<0>(info.param),
                                                    "style" + std::to_string(std::get<1>(info.param)),
                                                    "zoom" + std::to_string(std::get<2>(info.param))});
                         });

// Layer mode: the 32-bit fixture under a half-transparent red layer with a hole.
struct Layered {
    BoundCanvas b{QStringLiteral("view-32bit.ico")};
    TIconLayersList list;
    Layered()
    {
        list.Assign(*b.icon.Images().Get(0));
        TBitmap top;
        SetupBitmap32Filled(top, 20, 16, 0x80FF0000u);
        FillRect32(top, 0, TRect{4, 4, 12, 12});
        TIcon extra;
        extra.Images().AddBitmap(top, nullptr, 0);
        list.AddLayerFrom(*extra.Images().Get(0));
        b.box.SetLayers(&list, b.icon.Images().Get(0));
    }
    ~Layered() { b.box.SetLayers(nullptr, b.icon.Images().Get(0)); }
};

TEST(CanvasGoldenLayers, LayersOverPatternAndSolid)
{
    for (int style : {0, 1})
        for (int zoom : {4, 17}) {
            DotLines lines; // outlives the canvas that points at it
            Layered l;
            SetUpView(l.b.box, style, zoom, lines);
            ExpectGolden(Rebuilt(l.b.box), QStringLiteral("layers-s%1-z%2.png").arg(style).arg(zoom));
        }
}

// The destination rectangle of the visible image in client pixels.
QRect VisibleImage(const TPixelCanvas& box)
{
    const TRect r = box.Viewport().ImageToClientRect(box.ImageRect);
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top).intersected(QRect(0, 0, kClientW, kClientH));
}

// ViewBuffer as an opaque QImage, row by row.
QImage ViewBufferImage(const TPixelCanvas& box)
{
    const TBitmap& v = box.ViewBuffer;
    QImage out(v.Width(), v.Height(), QImage::Format_RGB32);
    for (int y = 0; y < v.Height(); ++y)
        for (int x = 0; x < v.Width(); ++x)
            reinterpret_cast<uint32_t*>(out.scanLine(y))[x] = GetStored(v.ScanLine(y), x, pf32bit) | 0xFF000000u;
    return out;
}

TEST(CanvasStyleZero, TheZoomedImageEqualsQtsOwnEnlargement)
{
    for (const char* file : kFixtures)
        for (int zoom : {1, 3, 4, 16, 17, 40}) {
            BoundCanvas b(QString::fromLatin1(file));
            b.box.Viewport().Resize(kClientW, kClientH);
            b.box.Viewport().SetScale(zoom);
            b.box.Viewport().Scrolled(std::max(0, b.box.Viewport().RangeX - kClientW) / 2, std::max(0, b.box.Viewport().RangeY - kClientH) / 3);
            const QImage ours = Rebuilt(b.box);
            QImage qt(kClientW, kClientH, QImage::Format_RGB32);
            qt.fill(Qt::black);
            {
                QPainter painter(&qt);
                painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
                painter.drawImage(ToQRect(b.box.Viewport().ImageToClientRect(b.box.ImageRect)), ViewBufferImage(b.box));
            }
            const QRect r = VisibleImage(b.box);
            ASSERT_FALSE(r.isEmpty());
            EXPECT_EQ(ours.copy(r), qt.copy(r)) << file << " zoom " << zoom;
        }
}

// The patterns and the compositing over them equal the bitmap library's routines run on a bitmap
// of the zoomed image's size: FillPatternRect anchored at its corner, then for 32 bits
// bmpAlphaStretchEnlarge, for masked depths the mask stretched with AND and the image with XOR.
TEST(CanvasPatterns, CompositingMatchesTheBitmapRoutines)
{
    for (const char* file : kFixtures)
        for (int style : {1, 2, 10, 3})
            for (int zoom : {1, 4, 16}) {
                BoundCanvas b(QString::fromLatin1(file));
                TPixelCanvas& box = b.box;
                box.Viewport().SetTransparencyColor(0x2040F0);
                box.Viewport().SetTransparencyColor2(0xE0E0E0);
                box.Viewport().Resize(kClientW, kClientH);
                box.Viewport().SetTransparencyStyle(style);
                box.Viewport().SetScale(zoom);
                box.Viewport().Scrolled(std::max(0, box.Viewport().RangeX - kClientW) / 2, std::max(0, box.Viewport().RangeY - kClientH) / 2);
                const QImage ours = Rebuilt(box);

                const TBitmap& image = *box.CurrentImage();
                const TRect whole{0, 0, image.Width(), image.Height()};
                const TRect zoomed{0, 0, image.Width() * zoom, image.Height() * zoom};
                TBitmap expected(zoomed.Right, zoomed.Bottom, pf32bit);
                FillPatternRect(expected, zoomed, style, 0x2040F0, 0xE0E0E0, 0, 0);
                if (image.PixelFormat() == pf32bit) {
                    bmpAlphaStretchEnlarge(image, expected, whole, zoomed);
                } else {
                    expected.Canvas().CopyMode = cmSrcAnd;
                    expected.Canvas().CopyRect(zoomed, *box.Mask(), whole);
                    expected.Canvas().CopyMode = cmSrcInvert;
                    expected.Canvas().CopyRect(zoomed, image, whole);
                }
                const TPoint o = box.Viewport().ImageToClient(0, 0);
                const QRect r = VisibleImage(box);
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const uint32_t want = GetStored(expected.ScanLine(y - o.Y), x - o.X, pf32bit) & 0xFFFFFF;
                        const uint32_t got = reinterpret_cast<const uint32_t*>(ours.scanLine(y))[x] & 0xFFFFFF;
                        if (want != got) {
                            ADD_FAILURE() << file << " style " << style << " zoom " << zoom << " at " << x << ","
                                          << y << ": " << std::hex << got << " want " << want;
                            return;
                        }
                    }
            }
}

// From zoom 17 the cells are drawn one by one: a transparent pixel whose colour is neither black
// nor white leaves the pattern, where up to 16 it XORs it.
TEST(CanvasPatterns, ATransparentColouredPixelXorsUpToSixteenOnly)
{
    for (int zoom : {16, 17}) {
        BoundCanvas b(QStringLiteral("view-24bit.ico"));
        TPixelCanvas& box = b.box;
        box.Viewport().SetTransparencyColor(0xFFFFFF);
        box.Viewport().SetTransparencyColor2(0xFFFFFF);
        box.Viewport().Resize(kClientW, kClientH);
        box.Viewport().SetTransparencyStyle(1);
        box.Viewport().SetScale(zoom);
        box.Viewport().Scrolled(box.Viewport().RangeX - kClientW, 0);
        const QImage ours = Rebuilt(box);
        const TPoint c = box.Viewport().ImageToClient(18, 2); // mask white, colour red
        const QRgb got = ours.pixel(c.X + 3, c.Y + 3);
        EXPECT_EQ(got & 0xFFFFFF, zoom <= 16 ? 0x00FFFFu : 0xFFFFFFu) << zoom; // white XOR red = cyan
        const TPoint inv = box.Viewport().ImageToClient(17, 2);
        EXPECT_EQ(ours.pixel(inv.X + 3, inv.Y + 3) & 0xFFFFFF, 0u) << zoom; // inverted white
    }
}

TEST(CanvasGrid, APartialRedrawDrawsTheSameLinesOverItsCellsOnly)
{
    for (bool patterns : {false, true}) {
        BoundCanvas b(QStringLiteral("view-8bit.ico"));
        DotLines lines;
        TPixelCanvas& box = b.box;
        box.Viewport().Resize(kClientW, kClientH);
        if (patterns) {
            box.Viewport().GridPatternV = &lines.v;
            box.Viewport().GridPatternH = &lines.h;
        }
        box.Viewport().SetScale(7);
        box.Viewport().SetShowGrid(true);
        const QImage full = Rebuilt(box);
        box.Viewport().SetShowGrid(false);
        QImage partial = Rebuilt(box);
        const QImage bare = partial;
        const TRect cells{3, 2, 9, 6};
        box.Viewport().DrawPixelGridCells(cells);
        partial = box.Viewport().BackBuffer.copy();
        const TRect area = box.Viewport().ImageToClientRect(cells);
        for (int y = 0; y < kClientH; ++y)
            for (int x = 0; x < kClientW; ++x) {
                const bool inside = x >= area.Left && x <= area.Right && y >= area.Top && y <= area.Bottom;
                const QRgb want = inside ? full.pixel(x, y) : bare.pixel(x, y);
                if (partial.pixel(x, y) != want) {
                    ADD_FAILURE() << "patterns " << patterns << " at " << x << "," << y;
                    return;
                }
            }
        EXPECT_NE(full, bare);
    }
}

TEST(CanvasGrid, AOnePixelImageWithThePerspectiveGridDrawsNoLines)
{
    TIcon icon;
    TBitmap one;
    SetupBitmap32Filled(one, 1, 1, 0xFF123456u);
    icon.Images().AddBitmap(one, nullptr, 0);
    TPixelCanvas box;
    box.SetIconImage(icon.Images().Get(0));
    box.Viewport().Resize(40, 40);
    box.Viewport().SetScale(1);
    const QImage plain = Rebuilt(box);
    box.Viewport().SetPerspectiveGrid(true);
    EXPECT_EQ(Rebuilt(box), plain);
    // A wide image (W div H above 4) gets no perspective grid either.
    TIcon wide;
    TBitmap w;
    SetupBitmap32Filled(w, 20, 4, 0xFF123456u);
    wide.Images().AddBitmap(w, nullptr, 0);
    box.SetIconImage(wide.Images().Get(0));
    box.Viewport().SetPerspectiveGrid(false);
    const QImage widePlain = Rebuilt(box);
    box.Viewport().SetPerspectiveGrid(true);
    EXPECT_EQ(Rebuilt(box), widePlain);
}

TEST(CanvasBackground, TheWorkspaceIsFilledUnlessTheImageReachesEveryEdge)
{
    BoundCanvas b(QStringLiteral("view-24bit.ico"));
    TPixelCanvas& box = b.box;
    box.Viewport().Color = 0x0000FF;
    box.Viewport().Resize(kClientW, kClientH);
    box.Viewport().SetScale(2);
    QImage small = Rebuilt(box);
    EXPECT_EQ(small.pixel(0, 0) & 0xFFFFFF, 0xFF0000u); // red as RGB32
    // A zoomed image that covers the client: nothing of what the buffer held before remains.
    box.Viewport().SetScale(20);
    box.Viewport().Scrolled(40, 40);
    box.Viewport().BackBuffer.fill(0xFF00FF00u);
    const QImage covered = Rebuilt(box);
    for (int y = 0; y < kClientH; ++y)
        for (int x = 0; x < kClientW; ++x)
            ASSERT_NE(covered.pixel(x, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
}

TEST(CanvasStyles, AStyleOutsideTheTableShowsAsSolid)
{
    BoundCanvas b(QStringLiteral("view-4bit.ico"));
    b.box.Viewport().Resize(kClientW, kClientH);
    b.box.Viewport().SetScale(4);
    const QImage solid = Rebuilt(b.box);
    b.box.Viewport().BackBuffer.fill(0xFF00FF00u);
    b.box.Viewport().SetTransparencyStyle(7);
    EXPECT_EQ(Rebuilt(b.box), solid);
}

// A moved selection is drawn over a copy of the back buffer: colour B where it was lifted from
// (unless copied), its pixels where it lies now; the back buffer itself stays as it was.
TEST(CanvasOverlay, AMovedSelectionShowsWhereItLiesAndWhatItLeaves)
{
    for (bool copy : {false, true}) {
        BoundCanvas b(QStringLiteral("view-24bit.ico"));
        TPixelCanvas& box = b.box;
        box.Viewport().SetTransparencyColor(0x00FFFF);
        box.Viewport().Resize(kClientW, kClientH);
        box.Viewport().SetScale(4);
        box.SetColorB(ColorTransparent);
        box.Selection().SourceRect = {2, 3, 4, 4}; // two opaque pixels
        box.Selection().LiftSelection();
        box.Selection().DestRect = {10, 8, 12, 9};
        box.Selection().CopyOnMove = copy;
        box.Selection().FrameVisible = box.Selection().FrameActive = true;
        const QImage before = Rebuilt(box);
        QImage view = box.Viewport().BackBuffer;
        box.DrawFloatingSelection(view);
        EXPECT_EQ(box.Viewport().BackBuffer, before);
        const auto shown = [&](const QImage& img, int x, int y) {
            const TPoint c = box.Viewport().ImageToClient(x, y);
            return img.pixel(c.X + 1, c.Y + 1) & 0xFFFFFF;
        };
        const uint32_t lifted = SwapRB(ReadColor(*box.Image(), 2, 3));
        EXPECT_EQ(shown(view, 10, 8), lifted) << copy;
        EXPECT_EQ(shown(view, 2, 3), copy ? lifted : 0xFFFF00u) << copy; // c1 (yellow) where it left
        EXPECT_EQ(shown(view, 0, 0), shown(before, 0, 0));
    }
    // Inverted pixels of a selection invert the background where they now lie.
    BoundCanvas b(QStringLiteral("view-24bit.ico"));
    b.box.Viewport().SetTransparencyColor(0x00FFFF);
    b.box.Viewport().Resize(kClientW, kClientH);
    b.box.Viewport().SetScale(4);
    b.box.Selection().SourceRect = {17, 0, 18, 1};
    b.box.Selection().LiftSelection();
    b.box.Selection().CopyOnMove = true;
    b.box.Selection().DestRect = {5, 5, 6, 6};
    b.box.Selection().FrameActive = true;
    QImage view = Rebuilt(b.box);
    b.box.DrawFloatingSelection(view);
    const TPoint c = b.box.Viewport().ImageToClient(5, 5);
    EXPECT_EQ(view.pixel(c.X + 1, c.Y + 1) & 0xFFFFFF, 0x0000FFu); // yellow inverted: blue
}

} // namespace
} // namespace glint
