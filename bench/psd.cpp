// Loading a 4000 x 3000 RGB Photoshop document (raw and PackBits) with ours, beside Pillow (its
// load timed inside its own process) and ImageMagick (`convert f.psd null:`, the whole run) in the
// same run. Counters give ours / peer; goal: no slower than the faster peer.
#include "iconformats/psdimage.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <map>

using namespace glint;

namespace {

const char* const kIm = "convert-im6.q16";

QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// The document for a compression ("None" or "RLE"), made once.
QString Document(const QString& compression) {
    static std::map<QString, QString> made;
    auto it = made.find(compression);
    if (it != made.end()) return it->second;
    const QString file = Dir().filePath("big-" + compression + ".psd");
    QProcess p;
    p.start(kIm, {"-size", "4000x3000", "gradient:#ff2000-#0030ff", "-fill", "#40c060", "-draw",
                  "circle 2000,1500 2000,300", "-attenuate", "0.2", "+noise", "Uniform", "-depth", "8",
                  "-compress", compression, file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) std::fprintf(stderr, "convert failed (imagemagick-6.q16)\n");
    return made[compression] = file;
}

// Seconds per load by Pillow, timed inside its process (best of three).
double PillowSeconds(const QString& file) {
    QProcess p;
    p.start("/usr/bin/python3",
            {"-c",
             "import sys, time\nfrom PIL import Image\nbest = 1e9\nfor _ in range(3):\n"
             "    t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load(); best = min(best, time.perf_counter() - t)\n"
             "print(best)",
             file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "Pillow failed (python3-pil)\n");
        return 0;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

// Seconds of `convert f.psd null:` (best of three).
double ConvertSeconds(const QString& file) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(kIm, {file, "null:"});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "convert failed (imagemagick-6.q16)\n");
            return 0;
        }
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

void LoadPsd(benchmark::State& state, const char* compression) {
    const QString file = Document(QString::fromLatin1(compression));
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
    const double pillow = PillowSeconds(file), convert = ConvertSeconds(file);
    state.counters["ours_ms"] = best * 1000;
    state.counters["pillow_ms"] = pillow * 1000;
    state.counters["convert_ms"] = convert * 1000;
    if (pillow > 0) state.counters["ours/pillow"] = best / pillow;
    if (convert > 0) state.counters["ours/convert"] = best / convert;
}

} // namespace

BENCHMARK_CAPTURE(LoadPsd, raw, "None")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(LoadPsd, packbits, "RLE")->Unit(benchmark::kMillisecond)->Iterations(5);
