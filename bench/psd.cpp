// Loading a 4000 x 3000 RGB Photoshop document (raw and PackBits) with ours, beside Pillow and
// ImageMagick in the same run. Counters give ours / peer; goal: no slower than the faster peer.
#include "bench/smoke.h"
#include "iconformats/psdimage.h"
#include "peers.h"

using namespace glint;

namespace {

void LoadPsd(benchmark::State& state, const char* compression) {
    const QString file = bench::BigPicture(QString("big-%1.psd").arg(compression), {"-compress", compression});
    bench::TimeAgainstPeers(state, file, [](TStream& bytes) {
        TPSDImage psd;
        psd.LoadFromStream(bytes);
        benchmark::DoNotOptimize(psd.Bitmap().Bits());
    });
}

} // namespace

BENCHMARK_CAPTURE(LoadPsd, raw, "None")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK_CAPTURE(LoadPsd, packbits, "RLE")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
