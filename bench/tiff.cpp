// Loading a 4000 x 3000 RGB TIFF (uncompressed and LZW) with ours, beside Pillow and ImageMagick
// in the same run. Counters give ours / peer; goal: no slower than the faster peer.
#include "bench/smoke.h"
#include "iconformats/tiffimageen.h"
#include "peers.h"

using namespace glint;

namespace {

void LoadTiff(benchmark::State& state, const char* compression) {
    const QString file = bench::BigPicture(QString("big-%1.tif").arg(compression), {"-compress", compression});
    bench::TimeAgainstPeers(state, file, [](TStream& bytes) {
        TTIFFImage tiff;
        tiff.LoadFromStream(bytes);
        benchmark::DoNotOptimize(tiff.Bitmap().Bits());
    });
}

} // namespace

BENCHMARK_CAPTURE(LoadTiff, uncompressed, "None")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK_CAPTURE(LoadTiff, lzw, "LZW")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
