// Filtered resizes of 32-bit images next to a peer doing the same resize, timed by the CPU time of
// the process on both sides (ours runs on a pool of threads), the sides alternated ("cpu
// ours/peer": 1.0 is as fast), and the colour reducers. Every line reports MPixel/s of source
// pixels. Lanczos3 is measured against Pillow's LANCZOS, the same filter; Mitchell, which neither
// Qt nor Pillow has, against Qt's smooth scaling (a box filter); each row's label says so. Before
// timing, both results are compared premultiplied: the mean difference per channel stays within
// kMeanTolerance levels, the same size and the same place.
#include "bench/compare.h"
#include "bench/smoke.h"
#include "graphics/resampling.h"
#include "platform/bitmap_qt.h"
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <cstdlib>
#include <string>

using namespace glint;

namespace {

QImage ThemePicture(int side) {
    QImage icon(QStringLiteral(GLINT_SOURCE_DIR "/tests/data/icons256/adwaita-package-repository-256.png"));
    if (icon.isNull()) icon = QImage(256, 256, QImage::Format_ARGB32);
    icon = icon.convertToFormat(QImage::Format_ARGB32);
    if (side != icon.width()) icon = icon.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon;
}

constexpr double kMeanTolerance = 2.0;

// The CPU time of the whole process (every thread): ours resizes on a pool of threads.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TPillowResize {
    double cpu = 0;  // CPU seconds of one resize; 0 when Pillow failed
    QImage result;
};

// Pillow resizing the PNG file to side x side with its LANCZOS filter (Lanczos3, as ours),
// repeated: the mean process CPU time of one resize, and the result.
TPillowResize PillowResize(const QString& png, int side, int repeats) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, time\nfrom PIL import Image\nim = Image.open(sys.argv[1]); im.load()\n"
             "s, n = int(sys.argv[2]), int(sys.argv[3])\nim.resize((s, s), Image.LANCZOS)\nt = time.process_time()\n"
             "for _ in range(n): out = im.resize((s, s), Image.LANCZOS)\n"
             "sys.stdout.write('%r\\n' % ((time.process_time() - t) / n)); sys.stdout.flush()\n"
             "sys.stdout.buffer.write(out.tobytes())",
             png, QString::number(side), QString::number(repeats)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype line = out.indexOf('\n');
    const QByteArray pixels = out.mid(line + 1);
    if (line < 0 || pixels.size() != qsizetype(side) * side * 4) return {};
    return {out.left(line).toDouble(),
            QImage(reinterpret_cast<const uchar*>(pixels.constData()), side, side, side * 4, QImage::Format_RGBA8888).copy()};
}

constexpr int kRepeats = 20;

// Lanczos3 against Pillow's LANCZOS (the same filter), Mitchell against Qt's smooth scaling (a
// box filter: neither Qt nor Pillow has Mitchell). CPU time of the process on both sides, each
// round kRepeats resizes of each side, the order swapped from round to round.
void BM_Resample32(benchmark::State& state) {
    const int from = int(state.range(0)), to = int(state.range(1)), filter = int(state.range(2));
    const bool pillow = filter == 5;
    const QImage qt = ThemePicture(from);
    QTemporaryDir dir;
    const QString png = dir.filePath("source.png");
    qt.save(png);
    TBitmap source;
    QImageToBitmap(qt, source);
    const int repeats = bench::Iters(kRepeats);
    {
        TBitmap target(to, to, pf32bit);
        ResampleBitmap32(source, target, filter);
        const QImage peer = pillow ? PillowResize(png, to, 1).result
                                   : qt.scaled(to, to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double mean = bench::MeanDifference(BitmapToQImage(target), peer);
        if (mean < 0) mean = 1e9;
        state.counters["mean diff"] = mean;
        if (mean > kMeanTolerance)
            return state.SkipWithError(("the results differ by " + std::to_string(mean) + " levels on the mean").c_str());
    }
    const auto oursRound = [&] {
        const double t0 = ProcessCpuSeconds();
        for (int i = 0; i < repeats; ++i) {
            TBitmap target(to, to, pf32bit);
            ResampleBitmap32(source, target, filter);
            benchmark::DoNotOptimize(target.Bits());
        }
        return (ProcessCpuSeconds() - t0) / repeats;
    };
    const auto peerRound = [&] {
        if (pillow) return PillowResize(png, to, repeats).cpu;
        const double t0 = ProcessCpuSeconds();
        for (int i = 0; i < repeats; ++i) {
            QImage scaled = qt.scaled(to, to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(scaled.constBits());
        }
        return (ProcessCpuSeconds() - t0) / repeats;
    };
    double ours = 0, theirs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (oursFirst) {
            a = oursRound();
            b = peerRound();
        } else {
            b = peerRound();
            a = oursRound();
        }
        oursFirst = !oursFirst;
        if (b <= 0) return state.SkipWithError("Pillow failed (python3-pil)");
        ours += a;
        theirs += b;
        state.SetIterationTime(a);
    }
    state.counters["MPixel/s"] =
        benchmark::Counter(double(from) * from / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["ours_cpu_us"] = ours * 1e6 / double(state.iterations());
    state.counters["peer_cpu_us"] = theirs * 1e6 / double(state.iterations());
    state.counters["cpu ours/peer"] = theirs > 0 ? ours / theirs : 0;
    state.SetLabel(pillow ? "ours Lanczos3 vs Pillow LANCZOS, CPU" : "ours Mitchell vs Qt box, CPU");
}
BENCHMARK(BM_Resample32)
    ->Args({256, 48, 5})
    ->Args({256, 48, 6})
    ->Args({1024, 256, 5})
    ->Args({1024, 256, 6})
    ->UseManualTime()
    ->Iterations(glint::bench::Iters(6))
    ->Unit(benchmark::kMicrosecond);

void BM_Reduce(benchmark::State& state) {
    const int colors = int(state.range(0));
    const QImage qt = ThemePicture(256).convertToFormat(QImage::Format_RGB888);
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
    const QImage qt = ThemePicture(256).convertToFormat(QImage::Format_RGB888);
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
    const QImage qt = ThemePicture(256);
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
