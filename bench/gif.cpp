// Loading and composing a 4000 x 3000 GIF of two frames: ours beside Pillow (both in process,
// from the file, Pillow loading every frame) and ImageMagick (`convert-im6.q16 f.gif -coalesce
// null:`, composing the frames, against a whole process of ours), alternated in the same
// benchmark run, after checking that all three compose the same last frame (bench/peers.h).
// Goal: no slower than the faster peer.
#include "bench/peers.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "iconformats/gifframes.h"
#include "platform/bitmap.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace glint;

namespace {

// Photo-like content over 256 colours: bands of a gradient with a little texture, and a smaller
// second frame drawn over the first.
QString MakeGif(const QTemporaryDir& dir) {
    const int w = bench::Scale(4000, 400), h = bench::Scale(3000, 300);
    std::vector<TColor> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(TColor(i) | TColor((i * 3) & 0xFF) << 8 | TColor(255 - i) << 16);
    TGIFImage gif;
    for (int f = 0; f < 2; ++f) {
        const int fw = f ? w / 2 : w, fh = f ? h / 2 : h;
        TBitmap bitmap(fw, fh, pf8bit);
        bitmap.SetPaletteColors(palette);
        for (int y = 0; y < fh; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < fw; ++x) row[x] = uint8_t((x / 16 + y / 12 + ((x * 7 + y * 13) % 5)) & 0xFF);
        }
        auto frame = std::make_unique<TGIFSubImage>();
        frame->Assign(bitmap);
        frame->Left = f * w / 4;
        frame->Top = f * h / 4;
        auto gce = std::make_unique<TGIFGraphicControlExtension>();
        gce->Delay = 10;
        gce->Disposal = f == 0 ? 1 : 2;  // the second frame drawn over the first
        frame->AddExtension(std::move(gce));
        gif.Add(std::move(frame));
    }
    const QString path = dir.filePath("big.gif");
    gif.SaveToFile(path);
    return path;
}

const TBitmap& LoadGif(const QString& path) {
    static TFrameList frames;
    static const TBitmap none;
    frames.clear();
    TGIFImage gif;
    gif.LoadFromFile(path);
    if (!ComposeGifFrames(&gif, &frames) || frames.empty()) return none;
    return *frames.back()->Bitmap;
}

void BM_GifLoadCompose(benchmark::State& state) {
    static QTemporaryDir dir;
    static const QString path = MakeGif(dir);
    bench::TimeAgainstPeers(state, path, LoadGif, true);
}
BENCHMARK(BM_GifLoadCompose)->Iterations(glint::bench::Iters(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return glint::bench::PeerMain(argc, argv, LoadGif, glint::bench::RunBenchmarks); }
