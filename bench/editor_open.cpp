// The editor's main road on a 10-image icon (16 to 256 pixels, 32-bit, the 256 one packed) beside
// Qt's ICO reader and writer in the same run: open with the first image in the canvas model and
// every image decoded into 32-bit pixels (as Qt's reader decodes them all; both sides' pictures
// are compared before timing), a pass of Next over the images, and Save. Counters give the ratios.
#include "bench/ten_icon.h"
#include "canvas/model/pixelcanvas.h"
#include "editors/model/iconeditor_import.h"
#include "editors/model/iconeditor_sort.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace glint;

namespace {

using bench::QtLoadAll;


// Open as the icon editor does, then the first image into the canvas model.
int EditorOpen(TIconProject& project, TPixelCanvas& box)
{
    project.Clear();
    OpenEditorFile(project, TDocumentKind::Icon, bench::TenImageIconPath(), 0, 0, TImportQuestions{});
    box.SetIconImage(project.Icon().Images()[0]);
    return project.Icon().Images().Count();
}

// The open, and every image of the opened icon decoded into 32-bit pixels.
bench::TPixelsList EditorOpenDecodingAll(TIconProject& project, TPixelCanvas& box)
{
    EditorOpen(project, box);
    return bench::DecodeImages(project.Icon());
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void BM_OpenDecodingAllVsQtDecodingAll(benchmark::State& state)
{
    const QByteArray& bytes = bench::TenImageIcon();
    TIconProject project;
    TPixelCanvas box;
    TEditHistory history(box);
    const QString differs = bench::SamePictures(EditorOpenDecodingAll(project, box), bench::QtDecodeAll(bytes));
    if (!differs.isEmpty() || QtLoadAll(bytes) != 10) {
        state.SkipWithError(qPrintable("the readers disagree: " + differs));
        return;
    }
    double ours = 0, qt = 0;
    for (auto _ : state) {
        box.SetIconImage(nullptr);
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(EditorOpenDecodingAll(project, box));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(bench::QtDecodeAll(bytes));
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        qt += Seconds(t1, t2);
    }
    box.SetIconImage(nullptr);
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(qt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio_goal_3"] = qt > 0 ? ours / qt : 0;
}
BENCHMARK(BM_OpenDecodingAllVsQtDecodingAll)->Unit(benchmark::kMillisecond);

// Next over every image: the canvas stores the image left and loads the next one.
void BM_NextPassVsQtDecodingAll(benchmark::State& state)
{
    const QByteArray& bytes = bench::TenImageIcon();
    TIconProject project;
    TPixelCanvas box;
    TEditHistory history(box);
    EditorOpen(project, box);
    double ours = 0, qt = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 1; i <= project.Icon().Images().Count(); ++i)
            box.SetIconImage(project.Icon().Images()[i % project.Icon().Images().Count()]);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(QtLoadAll(bytes));
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        qt += Seconds(t1, t2);
    }
    box.SetIconImage(nullptr);
    state.counters["ratio_goal_2"] = qt > 0 ? ours / qt : 0;
}
BENCHMARK(BM_NextPassVsQtDecodingAll)->Unit(benchmark::kMillisecond);

// Save as the editor does it (edits stored, the Vista order checked, the icon written) beside the
// core's own save of the same icon; Qt's writer of the ten pictures printed beside.
void BM_SaveVsCoreSave(benchmark::State& state)
{
    TIconProject project;
    TPixelCanvas box;
    TEditHistory history(box);
    EditorOpen(project, box);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.ico")), core = dir.filePath(QStringLiteral("core.ico"));
    std::vector<QImage> pictures;
    {
        QImageReader reader(bench::TenImageIconPath(), "ico");
        for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
            pictures.push_back(reader.read());
    }
    double tOurs = 0, tCore = 0, tQt = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        box.IconImage()->PixelsChanged();
        box.IconImage()->Data();
        std::vector<TSortKey> keys;
        for (const auto& image : project.Icon().Images())
            keys.push_back({image->GetWidth(), image->GetHeight(), image->Entry().wBitCount, image->GetBitsPerPixel()});
        bool changed = false;
        benchmark::DoNotOptimize(OrderForVista(keys, changed));
        project.Icon().SaveToFile(ours);
        const auto t1 = Clock::now();
        project.Icon().SaveToFile(core);
        const auto t2 = Clock::now();
        for (const QImage& picture : pictures) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter(&buffer, "ico").write(picture);
        }
        const auto t3 = Clock::now();
        tOurs += Seconds(t0, t1);
        tCore += Seconds(t1, t2);
        tQt += Seconds(t2, t3);
    }
    box.SetIconImage(nullptr);
    state.counters["qt_write_ms"] = benchmark::Counter(tQt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio_goal_1.2"] = tCore > 0 ? tOurs / tCore : 0;
}
BENCHMARK(BM_SaveVsCoreSave)->Unit(benchmark::kMillisecond);

} // namespace
