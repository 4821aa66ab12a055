// Whole-image work on bitmaps next to a plain memcpy of the same bytes in the same run. Every
// benchmark reports MPixel/s; the memcpy line is the memory-speed reference.
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

using namespace glint;

namespace {

// A picture-like 32-bit image: smooth gradients with a few flat areas.
std::unique_ptr<TBitmap> Picture(int side) {
    auto b = std::make_unique<TBitmap>(side, side, pf32bit);
    for (int y = 0; y < side; ++y) {
        uint8_t* row = b->ScanLine(y);
        for (int x = 0; x < side; ++x) {
            // Tiles of 32 x 32 whose indices add up to a multiple of 5 are flat, which makes
            // diagonal bands: tile (2, 3) is flat, tile (2, 2) is a gradient.
            const bool flat = ((x / 32) + (y / 32)) % 5 == 0;
            // The gradients stay below 256 without wrapping: at side 256 the last x gives 254, and
            // the last x + y, 510, gives 253 in the third byte.
            row[4 * x] = flat ? 200 : uint8_t(x * 255 / side);
            row[4 * x + 1] = flat ? 40 : uint8_t(y * 255 / side);
            row[4 * x + 2] = flat ? 10 : uint8_t((x + y) * 127 / side);
            row[4 * x + 3] = 255;
        }
    }
    return b;
}

// Gives the pixels of one iteration in millions; the library multiplies by the iterations and
// divides by the time. A side of 1024 at 1 ms per pass shows about 1049.
void Report(benchmark::State& state, int side) {
    state.counters["MPixel/s"] =
        benchmark::Counter(double(side) * side / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy32(benchmark::State& state) {
    const int side = int(state.range(0));
    // Both buffers are written here, so first-touch page faults fall outside the timing.
    std::vector<uint8_t> src(size_t(side) * side * 4, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        // Together with ClobberMemory this keeps the compiler from dropping a copy whose result is
        // never read.
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    Report(state, side);
}

// One pass is a copy and two conversions but counts each pixel once, so the figure is for the
// whole round trip.
void BM_Convert32To8To32(benchmark::State& state) {
    const int side = int(state.range(0));
    auto source = Picture(side);
    TBitmap work(side, side, pf32bit);
    for (auto _ : state) {
        // Starts each pass from the full picture; otherwise later passes would convert colours
        // already reduced to 256.
        work.Assign(*source);
        work.SetPixelFormat(pf8bit);
        work.SetPixelFormat(pf32bit);
        benchmark::DoNotOptimize(work.Bits());
    }
    Report(state, side);
}

void BM_Convert32To24To32(benchmark::State& state) {
    const int side = int(state.range(0));
    auto source = Picture(side);
    TBitmap work(side, side, pf32bit);
    for (auto _ : state) {
        work.Assign(*source);
        work.SetPixelFormat(pf24bit);
        work.SetPixelFormat(pf32bit);
        benchmark::DoNotOptimize(work.Bits());
    }
    Report(state, side);
}

// Touching every pixel through ScanLine: invert the colour bytes, keep alpha.
void BM_ScanLineInvert(benchmark::State& state) {
    const int side = int(state.range(0));
    auto b = Picture(side);
    for (auto _ : state) {
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(b->ScanLine(y));
            // The mask leaves the top byte, alpha on a little-endian machine: 200, 40, 10, 255
            // becomes 55, 215, 245, 255. A second pass restores the picture, so no reset is
            // needed.
            for (int x = 0; x < side; ++x) row[x] ^= 0x00FFFFFF;
        }
        benchmark::DoNotOptimize(b->Bits());
    }
    Report(state, side);
}

} // namespace

// At four bytes a pixel the sides make images of 256 KiB and 4 MiB.
BENCHMARK(BM_Memcpy32)->Arg(256)->Arg(1024);
BENCHMARK(BM_Convert32To8To32)->Arg(256)->Arg(1024);
BENCHMARK(BM_Convert32To24To32)->Arg(256)->Arg(1024);
BENCHMARK(BM_ScanLineInvert)->Arg(256)->Arg(1024);
