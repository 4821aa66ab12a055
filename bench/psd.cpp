// Loading a 4000 x 3000 RGB Photoshop document (raw and PackBits) with ours, beside Pillow and
// ImageMagick in the same run. Counters give ours / peer; goal: no slower than the faster peer.
#include "iconformats/psdimage.h"
#include "peers.h"
#include "platform/Streams.h"

#include <chrono>

using namespace glint;

namespace {

void LoadPsd(benchmark::State& state, const char* compression) {
    const QString file = bench::BigPicture(QString("big-%1.psd").arg(compression), {"-compress", compression});
    TMemoryStream bytes;
    bytes.LoadFromFile(file);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bytes.SetPosition(0);
        TPSDImage psd;
        psd.LoadFromStream(bytes);
        benchmark::DoNotOptimize(psd.Bitmap().Bits());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench::ReportPeers(state, file, best);
}

} // namespace

BENCHMARK_CAPTURE(LoadPsd, raw, "None")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadPsd, packbits, "RLE")->Unit(benchmark::kMillisecond)->Iterations(5);
