// An image sheet cut into the images of a new document: a 2048 x 2048 PNG of 64 cells of
// 256 x 256, beside Qt decoding the same PNG and copying the same cells in the same run, after
// checking that each of our images holds Qt's cell.
#include "bench/compare.h"
#include "bench/ten_icon.h"
#include "editors/model/iconeditor_import.h"
#include "iconformats/iconproject.h"
#include "platform/bitmap.h"

#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

using namespace glint;

namespace {

// SheetPath draws the PNG on its first call and returns the same path afterwards. The benchmark
// checks the split against that file, and a mismatch ends the run before any timing. Each
// iteration then reads the clock three times: our load and split lie between the first two
// readings, Qt's load and copies between the last two. The sums become milliseconds per iteration
// and a ratio.
const QString& SheetPath()
{
    // Must come before path, whose initialiser saves into it; being static, the folder keeps the
    // file until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        QImage sheet(2048, 2048, QImage::Format_ARGB32);
        for (int y = 0; y < sheet.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(sheet.scanLine(y));
            // Red and green restart in each cell and blue grows by 16 per cell step: column 3, row
            // 2 has blue 80, and the largest, 14 * 16 = 224, still fits a byte.
            for (int x = 0; x < sheet.width(); ++x)
                row[x] = qRgba(x & 255, y & 255, (x / 256 + y / 256) * 16, (x + y) % 7 ? 255 : 0);
        }
        const QString p = dir.filePath(QStringLiteral("sheet.png"));
        sheet.save(p);
        return p;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_SheetIntoImagesVsQt(benchmark::State& state)
{
    const QString path = SheetPath();
    {
        TBitmap strip;
        LoadImageStrip(path, strip);
        TIconProject project;
        SplitImageStrip(project, strip, 256, 256);
        const bench::TPixelsList images = bench::DecodeImages(project.Icon());
        const QImage sheet(path);
        if (images.size() != 64) return state.SkipWithError("not 64 images");
        // Column by column, top to bottom within a column.
        for (size_t i = 0; i < images.size(); ++i) {
            // Image 10 is held against column 1, row 2, the cell at x 256, y 512.
            const QString differs = bench::DiffPictures(bench::ToQImage(*images[i]),
                                                        sheet.copy(int(i / 8) * 256, int(i % 8) * 256, 256, 256));
            if (!differs.isEmpty()) return state.SkipWithError(qPrintable(QStringLiteral("cell %1: %2").arg(i).arg(differs)));
        }
    }
    double ours = 0, qt = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TBitmap strip;
        LoadImageStrip(path, strip);
        TIconProject project;
        benchmark::DoNotOptimize(SplitImageStrip(project, strip, 256, 256));
        // One reading ends our share and starts Qt's. Strip, project and sheet live until the
        // iteration ends, so freeing them counts for neither side.
        const auto t1 = Clock::now();
        QImage sheet(path);
        int cells = 0;
        for (int x = 0; x < sheet.width(); x += 256)
            for (int y = 0; y < sheet.height(); y += 256)
                cells += sheet.copy(x, y, 256, 256).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(cells);
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        qt += Seconds(t1, t2);
    }
    // kAvgIterations divides the sum by the iterations: 0.5 s over 10 of them shows as 50.
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(qt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio_goal_2"] = qt > 0 ? ours / qt : 0;
}
BENCHMARK(BM_SheetIntoImagesVsQt)->Unit(benchmark::kMillisecond);

} // namespace
