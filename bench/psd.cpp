// Loading a 4000 x 3000 RGB Photoshop document (raw and PackBits) with ours, beside Pillow (both
// in process, from the file) and ImageMagick (both as whole processes) in the same run, after
// checking that all three decode the same pixels (bench/peers.h). Goal: no slower than the faster
// peer.
#include "bench/peers.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "iconformats/psdimage.h"

#include <memory>

using namespace glint;

namespace {

const TBitmap& LoadPsd(const QString& file) {
    static std::unique_ptr<TPSDImage> psd;
    psd = std::make_unique<TPSDImage>();
    psd->LoadFromFile(file);
    return psd->Bitmap();
}

void Psd(benchmark::State& state, const char* compression) {
    const QString file = bench::BigPicture(QString("big-%1.psd").arg(compression), {"-compress", compression});
    bench::TimeAgainstPeers(state, file, LoadPsd);
}

} // namespace

BENCHMARK_CAPTURE(Psd, raw, "None")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK_CAPTURE(Psd, packbits, "RLE")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

int main(int argc, char** argv) { return glint::bench::PeerMain(argc, argv, LoadPsd, glint::bench::RunBenchmarks); }
