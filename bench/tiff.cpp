// Loading a 4000 x 3000 RGB TIFF (uncompressed and LZW) with ours, beside Pillow (both in
// process, from the file) and ImageMagick (both as whole processes) in the same run, after
// checking that all three decode the same pixels (bench/peers.h). Goal: no slower than the faster
// peer.
#include "bench/peers.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "iconformats/tiffimageen.h"

#include <memory>

using namespace glint;

namespace {

const TBitmap& LoadTiff(const QString& file) {
    static std::unique_ptr<TTIFFImage> tiff;
    tiff = std::make_unique<TTIFFImage>();
    tiff->LoadFromFile(file);
    return tiff->Bitmap();
}

void Tiff(benchmark::State& state, const char* compression) {
    const QString file = bench::BigPicture(QString("big-%1.tif").arg(compression), {"-compress", compression});
    bench::TimeAgainstPeers(state, file, LoadTiff);
}

} // namespace

BENCHMARK_CAPTURE(Tiff, uncompressed, "None")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK_CAPTURE(Tiff, lzw, "LZW")->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

int main(int argc, char** argv) { return glint::bench::PeerMain(argc, argv, LoadTiff, glint::bench::RunBenchmarks); }
