// A canvas undo step (PushUndo, then Undo) next to copying the same pixel bytes into fresh
// buffers, in the same run: for one 256 x 256 32-bit image and for four 256 x 256 layers. A step
// writes the state out and, on Undo, the present state too and reads one back, so the reference
// copies the pixels three times; goal: the step within 2x of the reference.
#include "canvas/model/pixelcanvas.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace glint;

namespace {

constexpr int Side = 256;

void Fill(TBitmap& b, int k)
{
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < 4 * b.Width(); ++x)
            row[x] = uint8_t(x * 7 + y * 3 + k);
    }
}

std::unique_ptr<TIcon> Icon()
{
    auto icon = std::make_unique<TIcon>();
    TBitmap b(Side, Side, pf32bit);
    Fill(b, 0);
    icon->Images().AddBitmap(b, nullptr, 0);
    return icon;
}

void CopyPixels(benchmark::State& state, const std::vector<const TBitmap*>& sources)
{
    for (auto _ : state) {
        for (int pass = 0; pass < 3; ++pass)
            for (const TBitmap* b : sources) {
                std::vector<uint8_t> copy(b->BitsSize());
                std::memcpy(copy.data(), b->Bits(), copy.size());
                benchmark::DoNotOptimize(copy.data());
            }
    }
}

void BM_UndoImage(benchmark::State& state)
{
    auto icon = Icon();
    TPixelCanvas box;
    TEditHistory history(box);
    box.SetIconImage(icon->Images().Get(0));
    for (auto _ : state) {
        history.PushUndo(QStringLiteral("Pen"));
        history.Undo();
    }
}
BENCHMARK(BM_UndoImage);

void BM_CopyImageReference(benchmark::State& state)
{
    TBitmap b(Side, Side, pf32bit), mask(Side, Side, pf1bit);
    CopyPixels(state, {&b, &mask});
}
BENCHMARK(BM_CopyImageReference);

void BM_UndoLayers(benchmark::State& state)
{
    auto icon = Icon();
    TIconLayersList list;
    list.Assign(*icon->Images().Get(0));
    for (int k = 1; k < 4; ++k)
        list.AddLayerFrom(*icon->Images().Get(0));
    for (int k = 0; k < 4; ++k)
        Fill(list.GetLayer(k)->Bitmap(), k);
    TPixelCanvas box;
    TEditHistory history(box);
    box.SetLayers(&list, icon->Images().Get(0));
    for (auto _ : state) {
        history.PushUndo(QStringLiteral("Pen"));
        history.Undo();
    }
}
BENCHMARK(BM_UndoLayers);

void BM_CopyLayersReference(benchmark::State& state)
{
    std::vector<std::unique_ptr<TBitmap>> layers;
    std::vector<const TBitmap*> sources;
    for (int k = 0; k < 4; ++k) {
        layers.push_back(std::make_unique<TBitmap>(Side, Side, pf32bit));
        sources.push_back(layers.back().get());
    }
    CopyPixels(state, sources);
}
BENCHMARK(BM_CopyLayersReference);

} // namespace
