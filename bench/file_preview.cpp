// The file dialogs' preview of a 1024-pixel PNG (detect, load, filter 6 into a 150-pixel box)
// next to Qt's reader asked for a scaled size plus a smooth scale, timed in the same iterations
// ("vs Qt" is our time over Qt's; the goal is at most 2). Before timing, both previews (Qt's over
// the pane colour) are compared within a mean tolerance.
#include "dialogs/model/iconfiledialogs_preview.h"

#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "bench/compare.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace glint;

namespace {

QString MakePng(const QTemporaryDir& dir)
{
    QImage icon(QStringLiteral(GLINT_SOURCE_DIR "/tests/data/icons256/adwaita-package-repository-256.png"));
    if (icon.isNull())
        icon = QImage(256, 256, QImage::Format_ARGB32);
    icon = icon.convertToFormat(QImage::Format_ARGB32).scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString path = dir.filePath(QStringLiteral("big.png"));
    icon.save(path);
    return path;
}

// The filters differ (ours Mitchell, Qt's a reduced read then its smooth scale): the previews'
// mean difference per channel must stay within this many levels.
constexpr double kMeanTolerance = 3.0;

void BM_PreviewPng1024(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = MakePng(dir);
    constexpr int box = 150;
    TPreviewContext context;
    {
        TFilePreview preview;
        MakeFilePreview(path, context, preview);
        TBitmap shown;
        if (preview.Picture) FitPreviewPicture(*preview.Picture, box, box, 6, context.PanelColor, preview.Kind, shown);
        QImageReader reader(path);
        reader.setScaledSize(QSize(box * 2, box * 2));
        const QImage qt = reader.read().scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Qt's picture over the pane colour, as ours is shown.
        const TColor c = ColorToRGB(context.PanelColor);
        QImage flat(qt.size(), QImage::Format_RGB32);
        flat.fill(QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)));
        QPainter(&flat).drawImage(0, 0, qt);
        const double mean = bench::MeanDifference(BitmapToQImage(shown).convertToFormat(QImage::Format_RGB32), flat);
        state.counters["mean diff"] = mean;
        if (mean < 0 || mean > kMeanTolerance)
            return state.SkipWithError(("the previews differ: " + std::to_string(shown.Width()) + " x " +
                                        std::to_string(shown.Height()) + ", mean " + std::to_string(mean))
                                           .c_str());
    }
    using Clock = std::chrono::steady_clock;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TFilePreview preview;
        MakeFilePreview(path, context, preview);
        TBitmap shown;
        if (preview.Picture)
            FitPreviewPicture(*preview.Picture, box, box, 6, context.PanelColor, preview.Kind, shown);
        benchmark::DoNotOptimize(shown.Bits());
        const auto t1 = Clock::now();
        QImageReader reader(path);
        reader.setScaledSize(QSize(box * 2, box * 2));
        const QImage qt = reader.read().scaled(box, box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(qt.constBits());
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        ours += a;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["vs Qt"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_PreviewPng1024)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
