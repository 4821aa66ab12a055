// Filtered resizes of 32-bit images next to QImage's smooth scaling of the same image, timed in the
// same iterations ("vs Qt" is our time over Qt's: 1.0 is as fast, 2.0 twice as slow), and the
// colour reducers. Every line reports MPixel/s of source pixels. The filters differ: ours is the
// one the label names (Lanczos3 or Mitchell), Qt's smooth scaling averages the source pixels under
// each target pixel (a box filter); each row's label says so. Before timing, both results are
// compared premultiplied: the mean difference per channel stays within kMeanTolerance levels
// (what separates the filters on this picture), the same size and the same place.
#include "bench/compare.h"
#include "graphics/aresample.h"
#include "platform/TBitmapQt.h"
#include <QImage>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <string>

using namespace glint;

namespace {

QImage IconImage(int side) {
    QImage icon(QStringLiteral(GLINT_SOURCE_DIR "/tests/data/icons256/adwaita-package-repository-256.png"));
    if (icon.isNull()) icon = QImage(256, 256, QImage::Format_ARGB32);
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    if (side != icon.width()) icon = icon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon;
}

constexpr double kMeanTolerance = 2.0;

void BM_Resample32(benchmark::State& state) {
    const int from = int(state.range(0)), to = int(state.range(1)), filter = int(state.range(2));
    const QImage qt = IconImage(from);
    TBitmap source;
    QImageToBitmap(qt, source);
    {
        TBitmap target(to, to, pf32bit);
        ResampleBitmap32(source, target, filter);
        const QImage scaled = qt.scaled(to, to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage ours = BitmapToQImage(target);
        double mean = bench::MeanDifference(ours, scaled);
        if (mean < 0) mean = 1e9;
        state.counters["mean diff"] = mean;
        if (mean > kMeanTolerance)
            return state.SkipWithError(("the results differ by " + std::to_string(mean) + " levels on the mean").c_str());
    }
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TBitmap target(to, to, pf32bit);
        ResampleBitmap32(source, target, filter);
        benchmark::DoNotOptimize(target.Bits());
        const auto t1 = Clock::now();
        QImage scaled = qt.scaled(to, to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["MPixel/s"] =
        benchmark::Counter(double(from) * from / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vs Qt"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel(filter == 5 ? "ours Lanczos3 vs Qt box" : "ours Mitchell vs Qt box");
}
BENCHMARK(BM_Resample32)
    ->Args({256, 48, 5})
    ->Args({256, 48, 6})
    ->Args({1024, 256, 5})
    ->Args({1024, 256, 6})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Reduce(benchmark::State& state) {
    const int colors = int(state.range(0));
    const QImage qt = IconImage(256).convertToFormat(QImage::Format_RGB888);
    TBitmap source;
    QImageToBitmap(qt, source);
    for (auto _ : state) {
        TBitmap target;
        ReduceColorsToPalette(source, target, true, false, nullptr, nullptr, colors, 0, 80);
        benchmark::DoNotOptimize(target.Bits());
    }
    state.counters["MPixel/s"] = benchmark::Counter(256.0 * 256 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Reduce)->Arg(256)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_Quantize(benchmark::State& state) {
    const int colors = int(state.range(0)), mode = int(state.range(1));
    const QImage qt = IconImage(256).convertToFormat(QImage::Format_RGB888);
    TBitmap source;
    QImageToBitmap(qt, source);
    for (auto _ : state) {
        TBitmap target;
        QuantizeColors(source, target, colors, mode);
        benchmark::DoNotOptimize(target.Bits());
    }
    state.counters["MPixel/s"] = benchmark::Counter(256.0 * 256 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(mode >= 2 ? "dithered" : "nearest");
}
BENCHMARK(BM_Quantize)->Args({256, 1})->Args({256, 2})->Args({16, 2})->Unit(benchmark::kMicrosecond);

void BM_ConvertTo8Bit(benchmark::State& state) {
    const QImage qt = IconImage(256);
    TBitmap source;
    QImageToBitmap(qt, source);
    for (auto _ : state) {
        TBitmap target, mask;
        ConvertImage(source, nullptr, target, &mask, pf8bit, 48, 48, int(state.range(0)), 80, false, 5, nullptr, false);
        benchmark::DoNotOptimize(target.Bits());
    }
    state.counters["MPixel/s"] = benchmark::Counter(256.0 * 256 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertTo8Bit)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
