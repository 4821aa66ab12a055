// Decoding every image of an icon into 32-bit pixels, in this process from memory, beside Qt's
// ICO reader decoding every image of the same bytes in the same iterations. Before any timing
// both sides' pictures are compared (same alpha, same colour wherever alpha is not 0). Inputs:
// the benchmarks' ten-image icon (bench/ten_icon.h), ten-image icons made by ImageMagick and
// icotool, and icons mixing 1- to 32-bit images; each first with glibc's default heap, then with
// the heap settled as the program's main settles it. "ratio" is our time over Qt's. Saving the
// ten-image icon is timed alone.
#include "bench/ten_icon.h"
#include "bench/tool_icons.h"
#include "iconformats/AdvancedIcon.h"
#include "platform/Heap.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace glint;

namespace {

using Clock = std::chrono::steady_clock;

void DecodeAllVsQt(benchmark::State& state, const std::vector<QByteArray>& files)
{
    for (const QByteArray& bytes : files) {
        const QString differs = bench::SameAsQt(bytes);
        if (!differs.isEmpty()) {
            state.SkipWithError(qPrintable("the readers disagree: " + differs));
            return;
        }
    }
    double ours = 0, qt = 0;
    for (auto _ : state) {
        for (const QByteArray& bytes : files) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(bench::OursDecodeAll(bytes));
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize(bench::QtDecodeAll(bytes));
            const auto t2 = Clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            qt += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(qt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = qt > 0 ? ours / qt : 0;
}

enum class TInput { TenImage, ToolTenImage, MixedDepth };

// The rows with the heap as the program settles it (SettleHeap in its main) run after the rows
// with glibc's defaults: the setting lasts for the rest of the process and serves both sides.
void DecodeAll(benchmark::State& state, TInput input, bool settledHeap)
{
    if (settledHeap) SettleHeap();
    if (input == TInput::TenImage) return DecodeAllVsQt(state, {bench::TenImageIcon()});
    const bench::TToolIcons& icons = bench::ToolIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    DecodeAllVsQt(state, input == TInput::ToolTenImage ? icons.tenImage : icons.mixed);
}

BENCHMARK_CAPTURE(DecodeAll, ten_image_default_heap, TInput::TenImage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, tool_ten_image_default_heap, TInput::ToolTenImage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, mixed_depth_default_heap, TInput::MixedDepth, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, ten_image, TInput::TenImage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, tool_ten_image, TInput::ToolTenImage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, mixed_depth, TInput::MixedDepth, true)->Unit(benchmark::kMillisecond);

// Saving re-packs the 256 image, which is held as a bitmap after loading.
void BM_SaveOurs(benchmark::State& state)
{
    TSpanStream in(bench::TenImageIcon());
    TAdvancedIcon icon;
    icon.LoadFromStream(in);
    for (auto _ : state) {
        TMemoryStream out;
        icon.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
}
BENCHMARK(BM_SaveOurs)->Unit(benchmark::kMillisecond);

} // namespace
