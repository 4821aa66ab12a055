// Loading and saving a 10-image icon (16 to 256 pixels, 32-bit, the 256 one packed) beside Qt's
// ICO reader on the same file in the same run. Our load includes unpacking the PNG image; the
// save packs it again. Counters give the ratio ours / Qt for loading.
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

void Paint(TBitmap& b) {
    const int w = b.Width(), h = b.Height();
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.45;
    for (int y = 0; y < h; ++y) {
        uint8_t* p = b.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            p[0] = uint8_t(((x / 8 + y / 8) & 1) ? 200 : 60);
            p[1] = uint8_t(255 * y / h);
            p[2] = uint8_t(255 * x / w);
            p[3] = uint8_t(std::clamp(int((r - std::hypot(x - cx, y - cy)) * 64), 0, 255));
        }
    }
}

const QByteArray& IconFile() {
    static const QByteArray bytes = [] {
        TAdvancedIcon icon;
        for (int side : {16, 20, 24, 32, 40, 48, 64, 96, 128, 256}) {
            TBitmap b(side, side, pf32bit);
            Paint(b);
            icon.Images().AddBitmap(b, nullptr);
        }
        icon.Images()[9]->Packed = true;
        TMemoryStream s;
        icon.SaveToStream(s);
        return s.Bytes();
    }();
    return bytes;
}

int QtLoadAll(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    int n = 0;
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
        n += reader.read().isNull() ? 0 : 1;
    return n;
}

int GlintLoad(const QByteArray& bytes) {
    TSpanStream s(bytes);
    TAdvancedIcon icon;
    icon.LoadFromStream(s);
    return icon.Images().Count();
}

using Clock = std::chrono::steady_clock;

// Both readers in the same iterations; the ratio is ours / Qt.
void BM_LoadOursVsQt(benchmark::State& state) {
    const QByteArray& bytes = IconFile();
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
    const QByteArray& bytes = IconFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(GlintLoad(bytes));
}
BENCHMARK(BM_LoadOurs)->Unit(benchmark::kMillisecond);

void BM_LoadQt(benchmark::State& state) {
    const QByteArray& bytes = IconFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(QtLoadAll(bytes));
}
BENCHMARK(BM_LoadQt)->Unit(benchmark::kMillisecond);

// Saving re-packs the 256 image, which is held as a bitmap after loading.
void BM_SaveOurs(benchmark::State& state) {
    TSpanStream in(IconFile());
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
