// The thumbnail of an image-list row: a 256 x 256 32-bit image over the chessboard into 36 x 36
// with the Mitchell filter, next to QPainter drawing the same picture smoothly into the same
// rectangle over the same chessboard, in the same run; before timing, both thumbnails are
// compared within a mean tolerance (the filters differ). Goal: within 2x of the reference.
#include "bench/compare.h"
#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap_qt.h"
#include "appbase/model/iconapputils.h"

#include <QImage>
#include <QPainter>

#include <string>

#include <benchmark/benchmark.h>

using namespace glint;

namespace {

constexpr int Side = 256;
const TRect Thumb{0, 0, 59, 40};

std::unique_ptr<TBitmap> Picture()
{
    auto b = std::make_unique<TBitmap>(Side, Side, pf32bit);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const uint32_t a = (x < 20 || y < 20) ? 0 : 255 - uint32_t(x * y % 200);
            SetPixel32(*b, x, y, a << 24 | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x + y) & 0xFF));
        }
    return b;
}

// QPainter's row: the chessboard, then the picture smoothly into (12, 2, 36, 36).
void PaintQtRow(QImage& row, const QImage& board, const QImage& picture)
{
    QPainter p(&row);
    p.drawImage(0, 0, board);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(12, 2, 36, 36), picture);
    p.end();
}

QImage Board()
{
    TBitmap chess(59, 40, pf24bit);
    FillPatternRect(chess, Thumb, bgChess, clWhite, clSilver, 0, 0);
    return BitmapToQImage(chess);
}

// The filters differ (Mitchell against QPainter's smooth transform, a bilinear pass at a
// seven-fold reduction): the thumbnails' mean difference per channel must stay within this many
// levels.
constexpr double kMeanTolerance = 12.0;

void BM_RowThumbnail(benchmark::State& state)
{
    ResampleFilter = 6;
    TIcon icon;
    icon.Images().AddBitmap(*Picture(), nullptr);
    const TIconImage& image = *icon.Images().Get(0);
    TBitmap row(120, 40, pf24bit);
    {
        DrawIconImageStretchedInRect(nullptr, row, 12, 2, 36, 36, Thumb, image, bgChess, clWhite, clSilver,
                                   SharedScratchBitmap());
        QImage qt(120, 40, QImage::Format_RGB32);
        PaintQtRow(qt, Board(), BitmapToQImage(*Picture()));
        const QImage ours = BitmapToQImage(row).convertToFormat(QImage::Format_RGB32);
        const double mean = bench::MeanDifference(ours.copy(12, 2, 36, 36), qt.copy(12, 2, 36, 36));
        state.counters["mean diff"] = mean;
        if (mean < 0 || mean > kMeanTolerance)
            return state.SkipWithError(("the thumbnails differ by " + std::to_string(mean) + " on the mean").c_str());
    }
    for (auto _ : state) {
        DrawIconImageStretchedInRect(nullptr, row, 12, 2, 36, 36, Thumb, image, bgChess, clWhite, clSilver,
                                   SharedScratchBitmap());
        benchmark::DoNotOptimize(row.Bits());
    }
}
BENCHMARK(BM_RowThumbnail);

void BM_QPainterThumbnail(benchmark::State& state)
{
    const QImage picture = BitmapToQImage(*Picture());
    QImage row(120, 40, QImage::Format_RGB32);
    const QImage board = Board();
    for (auto _ : state) {
        PaintQtRow(row, board, picture);
        benchmark::DoNotOptimize(row.bits());
    }
}
BENCHMARK(BM_QPainterThumbnail);

} // namespace
