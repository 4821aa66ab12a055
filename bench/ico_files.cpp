// Loading and saving a 10-image icon (16 to 256 pixels, 32-bit, the 256 one packed) beside Qt's
// ICO reader on the same file in the same run. Our load includes unpacking the PNG image; the
// save packs it again. Counters give the ratio ours / Qt for loading.
#include "bench/ten_icon.h"
#include "iconformats/AdvancedIcon.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace glint;

namespace {

using bench::QtLoadAll;
using bench::TenImageIcon;

int GlintLoad(const QByteArray& bytes) {
    TSpanStream s(bytes);
    TAdvancedIcon icon;
    icon.LoadFromStream(s);
    return icon.Images().Count();
}

using Clock = std::chrono::steady_clock;

// Both readers in the same iterations; the ratio is ours / Qt.
void BM_LoadOursVsQt(benchmark::State& state) {
    const QByteArray& bytes = TenImageIcon();
    if (QtLoadAll(bytes) != 10 || GlintLoad(bytes) != 10) {
        state.SkipWithError("an icon reader did not read 10 images");
        return;
    }
    double ours = 0, qt = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(GlintLoad(bytes));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(QtLoadAll(bytes));
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        qt += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(qt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = qt > 0 ? ours / qt : 0;
}
BENCHMARK(BM_LoadOursVsQt)->Unit(benchmark::kMillisecond);

void BM_LoadOurs(benchmark::State& state) {
    const QByteArray& bytes = TenImageIcon();
    for (auto _ : state)
        benchmark::DoNotOptimize(GlintLoad(bytes));
}
BENCHMARK(BM_LoadOurs)->Unit(benchmark::kMillisecond);

void BM_LoadQt(benchmark::State& state) {
    const QByteArray& bytes = TenImageIcon();
    for (auto _ : state)
        benchmark::DoNotOptimize(QtLoadAll(bytes));
}
BENCHMARK(BM_LoadQt)->Unit(benchmark::kMillisecond);

// Saving re-packs the 256 image, which is held as a bitmap after loading.
void BM_SaveOurs(benchmark::State& state) {
    TSpanStream in(TenImageIcon());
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
