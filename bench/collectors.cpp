// Stroke and shape collectors against a plain per-pixel pass over the same box (one distance and
// one byte per pixel), the cost floor of any collector that looks at each pixel once. Compare
// each size's time with the reference of the same size, and 512 with 256: the collectors grow
// with the pixel count (about 4x for twice the side), as the reference does.
#include "graphics/bitmapops_collect.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

using namespace glint;

namespace {

void Report(benchmark::State& state, double pixels) {
    state.counters["MPixel/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReferencePerPixel(benchmark::State& state) {
    const int side = int(state.range(0));
    std::vector<uint8_t> out(size_t(side + 1) * (side + 1));
    const double c = side / 2.0;
    for (auto _ : state) {
        for (int x = 0; x <= side; ++x)
            for (int y = 0; y <= side; ++y)
                out[size_t(x) * (side + 1) + y] = std::hypot(x - c, y - c) < c ? 255 : 0;
        benchmark::DoNotOptimize(out.data());
    }
    Report(state, double(side) * side);
}

// A filled ellipse side wide and side * num / den high.
void BM_FilledEllipse(benchmark::State& state, int num, int den) {
    const int side = int(state.range(0));
    const TRect clip{0, 0, side + 8, side + 8};
    TListPoint points;
    TListByte coverage;
    for (auto _ : state) {
        CollectThickEllipsePoints({2, 2}, {2 + side, 2 + side * num / den}, clip, points, coverage, 1, true, true);
        benchmark::DoNotOptimize(points.Data());
    }
    Report(state, double(side) * side * num / den);
}

// An S curve about 1000 pixels long, 7 pixels wide.
void BM_Curve7px(benchmark::State& state) {
    const bool soft = state.range(0) != 0;
    const TRect clip{0, 0, 1024, 1024};
    TListPoint control, points;
    TListByte coverage;
    for (const TPoint& p : {TPoint{10, 500}, TPoint{340, 100}, TPoint{660, 900}, TPoint{990, 500}}) control.Add(p);
    for (auto _ : state) {
        CollectThickCurvePoints(control, clip, points, coverage, 7, soft);
        benchmark::DoNotOptimize(points.Data());
    }
    state.counters["pixels"] = double(points.Count());
}

void BM_LinePoints(benchmark::State& state) {
    const TRect clip{0, 0, 1024, 1024};
    TListPoint points;
    for (auto _ : state) {
        points.Clear();
        for (int i = 0; i < 64; ++i) CollectLinePoints({0, i * 16}, {1023, 1023 - i * 16}, clip, points);
        benchmark::DoNotOptimize(points.Data());
    }
    state.counters["pixels"] = double(points.Count());
}

} // namespace

BENCHMARK(BM_ReferencePerPixel)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilledEllipse, circle, 1, 1)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilledEllipse, oval, 3, 4)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Curve7px)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinePoints)->Unit(benchmark::kMillisecond);
