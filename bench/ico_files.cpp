// Decoding every image of an icon into 32-bit pixels, in this process from memory, beside Qt's
// ICO reader decoding every image of the same bytes in the same iterations. Before any timing
// both sides' pictures are compared (same alpha, same colour wherever alpha is not 0). Inputs:
// the benchmarks' ten-image icon (bench/ten_icon.h), ten-image icons made by ImageMagick and
// icotool, and icons mixing 1- to 32-bit images. "ratio" is our time over Qt's. Saving the
// ten-image icon is timed alone.
#include "bench/ten_icon.h"
#include "bench/tool_icons.h"
#include "iconformats/AdvancedIcon.h"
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

void BM_DecodeAllVsQt_TenImageIcon(benchmark::State& state) { DecodeAllVsQt(state, {bench::TenImageIcon()}); }
BENCHMARK(BM_DecodeAllVsQt_TenImageIcon)->Unit(benchmark::kMillisecond);

void BM_DecodeAllVsQt_ToolTenImageIcons(benchmark::State& state)
{
    const bench::TToolIcons& icons = bench::ToolIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    DecodeAllVsQt(state, icons.tenImage);
}
BENCHMARK(BM_DecodeAllVsQt_ToolTenImageIcons)->Unit(benchmark::kMillisecond);

void BM_DecodeAllVsQt_MixedDepthIcons(benchmark::State& state)
{
    const bench::TToolIcons& icons = bench::ToolIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    DecodeAllVsQt(state, icons.mixed);
}
BENCHMARK(BM_DecodeAllVsQt_MixedDepthIcons)->Unit(benchmark::kMillisecond);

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
