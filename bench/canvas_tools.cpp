// The canvas tools, each beside a plain reference in the same run:
// - the pixels of a 1000-point pencil stroke with Paint Over and alpha 128 on a 256 x 256 32-bit
//   image vs a loop that blends the same pixels (goal: within 1.5x);
// - the previews of a 1000-move drag of a 5 x 5 brush vs collecting the same moves' pixels alone
//   (goal: within 1.3x; the duplicate test must not grow with the stroke);
// - the flood fill of a winding region of a 1024 x 1024 image vs a queue of 4-neighbours on a byte
//   plane with the same match and write (goal: within 1.2x); the undo snapshot is timed apart;
// - the previews of a 100-move drag of a smooth 3-pixel ellipse growing to 256 x 256 vs collecting
//   the same boxes' pixels alone (goal: within 1.3x).
#include "canvas/model/canvastools.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

using namespace glint;

namespace {

struct Bound {
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    explicit Bound(const TBitmap& image)
    {
        icon.Images().AddBitmap(image, nullptr, 0);
        box.SetIconImage(icon.Images().Get(0));
    }
};

const TBitmap& Filled(TBitmap& b, int side, uint32_t value)
{
    SetupBitmap32Filled(b, side, side, value);
    return b;
}

// 1000 distinct pixels of a spiral-ish walk over a 256 x 256 image.
TListPoint StrokeOf1000()
{
    TListPoint points;
    for (int i = 0; points.Count() < 1000; ++i)
        points.AddXY((i * 37) % 256, (i * 11 + i / 256) % 256);
    return points;
}

void BM_PencilCommitPixels(benchmark::State& state)
{
    TBitmap start;
    Bound b(Filled(start, 256, 0x40102030u));
    b.box.ToolSettings().PaintOver = true;
    b.box.SetMode(tmPencil);
    const TListPoint stroke = StrokeOf1000();
    for (auto _ : state) {
        PaintStrokePixels(b.box, stroke, {}, *b.box.CurrentImage(), b.box.Mask(), {0, 0, 0, 0}, {0, 0, 255, 255}, 0x0000FF,
                                ColorTransparent, 128, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PencilCommitPixels);

void BM_PencilReferenceBlend(benchmark::State& state)
{
    TBitmap image;
    Filled(image, 256, 0x40102030u);
    const TListPoint points = StrokeOf1000();
    for (auto _ : state) {
        for (int32_t i = 0; i < points.Count(); ++i) {
            const TPoint p = points.GetItem(i);
            uint32_t* row = reinterpret_cast<uint32_t*>(image.ScanLine(p.Y));
            row[p.X] = BlendPixelOver(0x80FF0000u, row[p.X]);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PencilReferenceBlend);

std::vector<TPoint> DragMoves()
{
    std::vector<TPoint> moves;
    for (int i = 0; i < 1000; ++i)
        moves.push_back({20 + (i * 7) % 216, 20 + (i * 3 + i / 40) % 216});
    return moves;
}

TListPoint Brush5()
{
    TListPoint brush;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            brush.AddXY(x, y);
    return brush;
}

void BM_BrushDragPreviews(benchmark::State& state)
{
    TBitmap start;
    Bound b(Filled(start, 256, 0));
    TCanvasTools tools(b.box);
    b.box.SetMode(tmBrush);
    b.box.ToolSettings().BrushShape = Brush5();
    const std::vector<TPoint> moves = DragMoves();
    const auto* brush = dynamic_cast<const TStrokeTool*>(tools.Tool());
    const auto client = [&](TPoint p) { return b.box.Viewport().ImageToClient(p.X, p.Y); };
    for (auto _ : state) {
        // The press and moves as the canvas's mouse gives them; choosing the tool again drops
        // the drag instead of committing it.
        b.box.SetMode(tmBrush);
        tools.Press(mbLeft, ssLeft, client(moves[0]).X, client(moves[0]).Y);
        for (size_t i = 1; i < moves.size(); ++i)
            tools.Move(ssLeft, client(moves[i]).X, client(moves[i]).Y);
        benchmark::DoNotOptimize(brush->Stroke().Pixels.Count());
    }
}
BENCHMARK(BM_BrushDragPreviews);

void BM_BrushDragReferenceCollect(benchmark::State& state)
{
    const TListPoint brush = Brush5();
    const std::vector<TPoint> moves = DragMoves();
    const TRect clip{0, 0, 256, 256};
    for (auto _ : state) {
        int64_t total = 0;
        TListPoint first;
        CollectBrushLinePoints(brush, moves[0], moves[0], clip, first);
        for (size_t i = 1; i < moves.size(); ++i) {
            TListPoint batch;
            CollectBrushLinePoints(brush, moves[i - 1], moves[i], clip, batch);
            total += batch.Count();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_BrushDragReferenceCollect);

// A 1024 x 1024 maze of one-pixel walls: a serpentine corridor through the whole image.
const TBitmap& Maze(TBitmap& image)
{
    constexpr int Side = 1024;
    Filled(image, Side, 0xFFFFFFFFu);
    for (int x = 2; x < Side; x += 4) {
        const bool gapAtTop = (x / 4) % 2;
        for (int y = 0; y < Side; ++y)
            if (gapAtTop ? y > 1 : y < Side - 2)
                SetPixel32(image, x, y, 0xFF000000u);
    }
    return image;
}

void BM_FloodFillWinding(benchmark::State& state)
{
    TBitmap maze;
    Maze(maze);
    Bound b(maze);
    b.box.SetMode(tmFlood);
    TBitmap& image = *b.box.CurrentImage();
    for (auto _ : state) {
        state.PauseTiming();
        image.Assign(maze);
        state.ResumeTiming();
        auto work = NewGrayBitmap8();
        const TRect box = FloodRegion(image, nullptr, {0, 0}, *work);
        PaintCoverageBitmap(b.box, *work, image, b.box.Mask(), 0, 0, box, 0x0000FF, ColorTransparent, 255, 0, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillWinding)->Unit(benchmark::kMillisecond);

void BM_FloodFillReferenceQueue(benchmark::State& state)
{
    TBitmap maze;
    Maze(maze);
    TBitmap image;
    const int w = maze.Width(), h = maze.Height();
    for (auto _ : state) {
        state.PauseTiming();
        image.Assign(maze);
        state.ResumeTiming();
        std::vector<uint8_t> plane(size_t(w) * size_t(h));
        const uint32_t want = GetPixel32(image, 0, 0);
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(image.ScanLine(y));
            for (int x = 0; x < w; ++x)
                plane[size_t(y) * size_t(w) + size_t(x)] = row[x] == want ? 128 : 0;
        }
        std::deque<TPoint> queue{{0, 0}};
        plane[0] = 255;
        while (!queue.empty()) {
            const TPoint p = queue.front();
            queue.pop_front();
            reinterpret_cast<uint32_t*>(image.ScanLine(p.Y))[p.X] = 0xFFFF0000u;
            for (TPoint q : {TPoint{p.X - 1, p.Y}, TPoint{p.X + 1, p.Y}, TPoint{p.X, p.Y - 1}, TPoint{p.X, p.Y + 1}}) {
                if (q.X < 0 || q.Y < 0 || q.X >= w || q.Y >= h)
                    continue;
                uint8_t& cell = plane[size_t(q.Y) * size_t(w) + size_t(q.X)];
                if (cell == 128) {
                    cell = 255;
                    queue.push_back(q);
                }
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloodFillReferenceQueue)->Unit(benchmark::kMillisecond);

void BM_FloodFillUndoSnapshot(benchmark::State& state)
{
    TBitmap maze;
    Bound b(Maze(maze));
    for (auto _ : state) {
        b.history.PushUndo(QStringLiteral("Flood"));
        state.PauseTiming();
        b.history.List().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FloodFillUndoSnapshot)->Unit(benchmark::kMillisecond);

void BM_SmoothEllipsePreviews(benchmark::State& state)
{
    TBitmap start;
    Bound b(Filled(start, 256, 0));
    b.box.ToolSettings().AntiAlias = true;
    b.box.ToolSettings().LineWidth = 3;
    TCanvasTools tools(b.box);
    b.box.SetMode(tmEllipse);
    const auto* ellipse = dynamic_cast<const TStrokeTool*>(tools.Tool());
    const TPoint origin = b.box.Viewport().ImageToClient(0, 0);
    for (auto _ : state) {
        b.box.SetMode(tmEllipse);
        tools.Press(mbLeft, ssLeft, origin.X, origin.Y);
        for (int i = 1; i <= 100; ++i) {
            const TPoint to = b.box.Viewport().ImageToClient(i * 255 / 100, i * 255 / 100);
            tools.Move(ssLeft, to.X, to.Y);
        }
        benchmark::DoNotOptimize(ellipse->Stroke().Pixels.Count());
    }
}
BENCHMARK(BM_SmoothEllipsePreviews)->Unit(benchmark::kMillisecond);

void BM_SmoothEllipseReferenceCollect(benchmark::State& state)
{
    const TRect clip{0, 0, 256, 256};
    for (auto _ : state) {
        int64_t total = 0;
        for (int i = 1; i <= 100; ++i) {
            TListPoint points;
            TListByte coverage;
            CollectThickEllipsePoints({0, 0}, {i * 255 / 100, i * 255 / 100}, clip, points, coverage, 3, true, false);
            total += points.Count();
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_SmoothEllipseReferenceCollect)->Unit(benchmark::kMillisecond);

} // namespace
