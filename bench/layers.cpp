// Compositing a layer stack next to the plain passes it is made of, in the same run: rendering
// four visible 256 x 256 layers (and a hidden one) should cost about what four DrawBitmap32Over32
// passes on prepared bitmaps cost (goal: within 1.3x), since the stack adds bookkeeping, not
// passes. QPainter's SourceOver of the same layers is printed as an outside reference. Before
// timing, the stack's picture is checked against the passes' (and QPainter's within rounding).
// The last benchmark adds a faded and a shadowed layer, whose effects are rebuilt on every render.
#include "bench/compare.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/iconproject.h"
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace glint;

namespace {

constexpr int Side = 256;

// Layer k: a soft diagonal band with partial alpha, different for every layer.
std::unique_ptr<TIconLayer> Layer(int k) {
    auto layer = std::make_unique<TIconLayer>();
    TBitmap& b = layer->Bitmap();
    b.SetSize(Side, Side);
    for (int y = 0; y < Side; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < Side; ++x) {
            const int band = std::abs((x + y + 37 * k) % 256 - 128);
            row[4 * x] = uint8_t(x + 40 * k);
            row[4 * x + 1] = uint8_t(y);
            row[4 * x + 2] = uint8_t(255 - x);
            row[4 * x + 3] = uint8_t(std::min(255, band * 2 + (k == 3 ? 255 : 0)));
        }
    }
    return layer;
}

std::unique_ptr<TIconLayersList> Stack(bool effects) {
    auto stack = std::make_unique<TIconLayersList>();
    for (int k = 0; k < 4; ++k) stack->Insert(0, Layer(k));
    auto hidden = Layer(5);
    hidden->Hidden = true;
    stack->Insert(0, std::move(hidden));
    if (effects) {
        stack->GetLayer(1)->Transparency = 100;
        stack->GetLayer(2)->ShadowOpacity = 128;
        stack->GetLayer(2)->ShadowSize = 3;
        stack->GetLayer(2)->ShadowShiftX = 300;
        stack->GetLayer(2)->ShadowShiftY = 300;
    }
    return stack;
}

void Report(benchmark::State& state) {
    state.counters["MPixel/s"] =
        benchmark::Counter(double(Side) * Side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The four layers drawn over each other on a cleared bitmap, the first at the bottom.
std::unique_ptr<TBitmap> FourPasses() {
    auto out = std::make_unique<TBitmap>(Side, Side, pf32bit);
    FillBitmap32(*out, 0);
    for (int k = 0; k < 4; ++k) DrawBitmap32Over32(Layer(k)->Bitmap(), *out);
    return out;
}

void BM_StackRender(benchmark::State& state) {
    auto stack = Stack(false);
    TBitmap out;
    {
        stack->Render(out, ColorNone);
        out.SetPixelFormat(pf32bit);
        const QString differs = bench::DiffPictures(bench::ToQImage(out), bench::ToQImage(*FourPasses()));
        if (!differs.isEmpty()) return state.SkipWithError(qPrintable("the stack differs from the passes: " + differs));
    }
    for (auto _ : state) {
        stack->Render(out, ColorNone);
        benchmark::DoNotOptimize(out.Bits());
    }
    Report(state);
}

void BM_FourOverPasses(benchmark::State& state) {
    std::vector<std::unique_ptr<TIconLayer>> layers;
    for (int k = 0; k < 4; ++k) layers.push_back(Layer(k));
    TBitmap out(Side, Side, pf32bit);
    for (auto _ : state) {
        for (const auto& layer : layers) DrawBitmap32Over32(layer->Bitmap(), out);
        benchmark::DoNotOptimize(out.Bits());
    }
    Report(state);
}

void BM_QPainterSourceOver(benchmark::State& state) {
    std::vector<QImage> layers;
    for (int k = 0; k < 4; ++k) {
        auto layer = Layer(k);
        QImage image(Side, Side, QImage::Format_ARGB32);
        for (int y = 0; y < Side; ++y) std::memcpy(image.scanLine(y), layer->Bitmap().ScanLine(y), 4 * Side);
        layers.push_back(image);
    }
    QImage out(Side, Side, QImage::Format_ARGB32);
    {
        out.fill(0);
        QPainter painter(&out);
        for (const QImage& layer : layers) painter.drawImage(0, 0, layer);
        painter.end();
        // QPainter blends premultiplied: a level of rounding either way.
        const QString differs = bench::DiffPictures(out, bench::ToQImage(*FourPasses()), 2);
        if (!differs.isEmpty()) return state.SkipWithError(qPrintable("QPainter differs from the passes: " + differs));
    }
    for (auto _ : state) {
        out.fill(0);
        QPainter painter(&out);
        for (const QImage& layer : layers) painter.drawImage(0, 0, layer);
        painter.end();
        benchmark::DoNotOptimize(out.bits());
    }
    Report(state);
}

void BM_StackRenderWithEffects(benchmark::State& state) {
    auto stack = Stack(true);
    TBitmap out;
    for (auto _ : state) {
        stack->Render(out, ColorNone);
        benchmark::DoNotOptimize(out.Bits());
    }
    Report(state);
}

} // namespace

BENCHMARK(BM_StackRender);
BENCHMARK(BM_FourOverPasses);
BENCHMARK(BM_QPainterSourceOver);
BENCHMARK(BM_StackRenderWithEffects);
