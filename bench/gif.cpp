// Loading and composing a 4000 x 3000 GIF of two frames: ours beside Pillow (timed inside its own
// process, so its start-up does not count) and ImageMagick (`convert-im6.q16 f.gif null:`, the
// whole run), in the same benchmark run. Counters give the seconds of each and the ratio ours / the
// faster peer (goal: <= 1).
#include "bench/smoke.h"
#include "iconformats/aGifFramer.h"
#include "platform/TBitmap.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>

using namespace glint;

namespace {

// Photo-like content over 256 colours: bands of a gradient with a little texture, and a smaller
// second frame drawn over the first.
QString MakeGif(const QTemporaryDir& dir) {
    const int w = 4000, h = 3000;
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
        gce->Disposal = 2;
        frame->AddExtension(std::move(gce));
        gif.Add(std::move(frame));
    }
    const QString path = dir.filePath("big.gif");
    gif.SaveToFile(path);
    return path;
}

double Ours(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    TGIFImage gif;
    gif.LoadFromFile(path);
    TFrameList frames;
    if (!ComposeGifFrames(&gif, &frames) || frames.size() != 2) std::fprintf(stderr, "composing failed\n");
    return double(timer.nsecsElapsed()) / 1e9;
}

// Seconds Pillow takes to open the file and load every frame, measured inside Python.
double Pillow(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, time\nfrom PIL import Image\nt = time.perf_counter()\nim = Image.open(sys.argv[1])\n"
                            "for i in range(im.n_frames):\n    im.seek(i)\n    im.load()\n"
                            "print(time.perf_counter() - t)\n"),
             path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "python3-pil failed: %s\n", p.readAllStandardError().constData());
        return 0;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

double ImageMagick(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(QStringLiteral("convert-im6.q16"), {path, QStringLiteral("null:")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "imagemagick failed: %s\n", p.readAllStandardError().constData());
        return 0;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void BM_GifLoadCompose(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = MakeGif(dir);
    double ours = 0, pillow = 0, magick = 0;
    for (auto _ : state) {
        ours += Ours(path);
        pillow += Pillow(path);
        magick += ImageMagick(path);
    }
    const double n = double(state.iterations());
    state.counters["ours s"] = ours / n;
    state.counters["Pillow s"] = pillow / n;
    state.counters["ImageMagick s"] = magick / n;
    const double peer = std::min(pillow, magick);
    state.counters["vs faster peer"] = peer > 0 ? ours / peer : 0;
}
BENCHMARK(BM_GifLoadCompose)->Iterations(glint::bench::Iters(3))->Unit(benchmark::kMillisecond);

} // namespace
