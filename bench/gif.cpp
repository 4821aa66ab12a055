// Loading and composing a 4000 x 3000 GIF beside two peers in the same run: Pillow (decoding
// timed inside its process, start-up excluded) and ImageMagick (`convert-im6.q16 f.gif null:`,
// the whole process). Reports ours / the faster peer (goal: <= 1).
#include "iconformats/aGifFramer.h"
#include "iconformats/gifimage.h"
#include "platform/TBitmap.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace glint;

namespace {

bool Run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

const char* kPillowTiming = R"(
import sys, timeit
from PIL import Image
def decode():
    im = Image.open(sys.argv[1])
    for i in range(getattr(im, 'n_frames', 1)):
        im.seek(i)
        im.load()
print(min(timeit.repeat(decode, number=1, repeat=5)))
)";

struct Fixture {
    QByteArray bytes;
    double pillow = 0, imagemagick = 0;
};

const Fixture* GetFixture() {
    static QTemporaryDir dir;
    static Fixture f;
    static bool made = false, ok = false;
    if (made) return ok ? &f : nullptr;
    made = true;
    const QString path = dir.path() + "/big.gif";
    // A photograph-like picture: smooth colour over the whole screen, a second frame over part of it.
    if (!Run("convert-im6.q16", {"-size", "4000x3000", "gradient:navy-orange", "-swirl", "90", "+noise", "Uniform",
                                 "-colors", "256", "(", "-size", "1000x800", "xc:red", ")", "-delay", "10", path}))
        return nullptr;
    QFile file(path);
    QByteArray out;
    if (!file.open(QIODevice::ReadOnly) || !Run("/usr/bin/python3", {"-c", kPillowTiming, path}, &out)) return nullptr;
    f.bytes = file.readAll();
    f.pillow = out.trimmed().toDouble();
    f.imagemagick = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        if (!Run("convert-im6.q16", {path, "null:"})) return nullptr;
        f.imagemagick = std::min(f.imagemagick, t.nsecsElapsed() / 1e9);
    }
    ok = f.pillow > 0;
    return &f;
}

void BM_LoadAndComposeGif(benchmark::State& state) {
    const Fixture* f = GetFixture();
    if (!f) {
        state.SkipWithError("fixture missing: needs imagemagick and python3-pil");
        return;
    }
    double ours = 1e9;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TGIFImage gif;
        gif.LoadFromBytes(f->bytes);
        std::vector<TFrameItem> items;
        ComposeGifFrames(&gif, &items);
        benchmark::DoNotOptimize(items.data());
        ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double peer = std::min(f->pillow, f->imagemagick);
    state.counters["ours_ms"] = ours * 1e3;
    state.counters["pillow_ms"] = f->pillow * 1e3;
    state.counters["imagemagick_ms"] = f->imagemagick * 1e3;
    state.counters["ratio"] = ours / peer;
}

} // namespace

BENCHMARK(BM_LoadAndComposeGif)->Unit(benchmark::kMillisecond)->Iterations(5);
