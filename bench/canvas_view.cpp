// The canvas view: rebuilding the back buffer of a 256 x 256 32-bit image (with partial alpha)
// and handing it to a 1600 x 1000 screen image, at zoom 16 with the pixel grid (solid colour and
// checkerboard under transparent pixels) and at zoom 32; next to Qt enlarging the same image
// into a 1600 x 1000 image with QPainter::drawImage in the same run.
// Goal: the solid style with the grid within 1.5x of Qt's enlargement, the checkerboard within 2x.
// Dragging: a 256 x 256 32-bit selection moved over the checkerboard at zoom 4, each step drawn
// over a copy of the back buffer, beside QPainter drawing the same enlarged image over the back
// buffer; goal: within 2x.
#include "bench/bench_app.h"
#include "canvas/model/pixelcanvas.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap_qt.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace glint;

namespace {

constexpr int Side = 256, ClientW = 1600, ClientH = 1000;

// Colours that change every pixel and alphas from 0 to 255.
void Fill(TBitmap& b)
{
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) {
            row[4 * x] = uint8_t(x * 5);
            row[4 * x + 1] = uint8_t(y * 3);
            row[4 * x + 2] = uint8_t(x + y);
            row[4 * x + 3] = uint8_t((x * 7 + y) & 0xFF);
        }
    }
}

void EnsureApp()
{
    bench::EnsureOffscreenApp<QGuiApplication>();
}

struct View {
    TIcon icon;
    TPixelCanvas box;
    QImage screen{ClientW, ClientH, QImage::Format_RGB32};
    View(int zoom, int style, bool grid)
    {
        EnsureApp();
        TBitmap b(Side, Side, pf32bit);
        Fill(b);
        icon.Images().AddBitmap(b, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
        box.Viewport().Resize(ClientW, ClientH);
        box.Viewport().SetTransparencyStyle(style);
        box.Viewport().SetShowGrid(grid);
        box.Viewport().SetScale(zoom);
        box.Viewport().Scrolled((box.Viewport().RangeX - ClientW) / 2, (box.Viewport().RangeY - ClientH) / 2);
    }
    void Frame()
    {
        box.Viewport().ViewDirty = true;
        box.Viewport().RebuildBackBuffer();
        QPainter painter(&screen);
        painter.drawImage(0, 0, box.Viewport().BackBuffer);
    }
};

void BM_ViewSolidGrid16(benchmark::State& state)
{
    View v(16, 0, true);
    for (auto _ : state)
        v.Frame();
}
BENCHMARK(BM_ViewSolidGrid16);

void BM_ViewChessGrid16(benchmark::State& state)
{
    View v(16, 1, true);
    for (auto _ : state)
        v.Frame();
}
BENCHMARK(BM_ViewChessGrid16);

void BM_ViewSolid32(benchmark::State& state)
{
    View v(32, 0, false);
    for (auto _ : state)
        v.Frame();
}
BENCHMARK(BM_ViewSolid32);

void BM_ViewChessGrid32(benchmark::State& state)
{
    View v(32, 1, true);
    for (auto _ : state)
        v.Frame();
}
BENCHMARK(BM_ViewChessGrid32);

// Qt's own enlargement of the same image, placed as the view places it.
void QtEnlarge(benchmark::State& state, int zoom)
{
    View v(zoom, 0, false);
    const QImage image = BitmapToQImage(*v.box.Image()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const TRect r = v.box.Viewport().ImageToClientRect(v.box.ImageRect);
    QImage target(ClientW, ClientH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), image);
    }
}

void BM_QtReference16(benchmark::State& state) { QtEnlarge(state, 16); }
BENCHMARK(BM_QtReference16);

void BM_QtReference32(benchmark::State& state) { QtEnlarge(state, 32); }
BENCHMARK(BM_QtReference32);

// The whole image lifted as a floating selection and moved by one pixel per step.
struct Drag {
    View v{4, 1, false};
    Drag()
    {
        v.box.Selection().SourceRect = v.box.ImageRect;
        v.box.Selection().LiftSelection();
        v.box.Selection().FrameVisible = v.box.Selection().FrameActive = true;
        v.box.Viewport().RebuildBackBuffer();
    }
    void Step(int i)
    {
        const int d = 1 + i % 8;
        v.box.Selection().DestRect = {d, d, Side + d, Side + d};
    }
};

void BM_DragSelectionChess4(benchmark::State& state)
{
    Drag d;
    int i = 0;
    for (auto _ : state) {
        d.Step(i++);
        QImage view = d.v.box.Viewport().BackBuffer;
        d.v.box.DrawFloatingSelection(view);
        QPainter painter(&d.v.screen);
        painter.drawImage(0, 0, view);
    }
}
BENCHMARK(BM_DragSelectionChess4);

void BM_QtDragReference4(benchmark::State& state)
{
    Drag d;
    const QImage image = BitmapToQImage(*d.v.box.Image()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        d.Step(i++);
        QImage view = d.v.box.Viewport().BackBuffer;
        {
            const TRect r = d.v.box.Viewport().ImageToClientRect(d.v.box.Selection().DestRect);
            QPainter over(&view);
            over.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), image);
        }
        QPainter painter(&d.v.screen);
        painter.drawImage(0, 0, view);
    }
}
BENCHMARK(BM_QtDragReference4);

} // namespace
