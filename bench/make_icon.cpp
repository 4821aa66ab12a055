// Making an icon from a 3000 x 2000 photo as the adjusting tool does: the engine's six sizes
// (16, 24, 32, 48, 128, 256; Lanczos3, shrunk to fit with proportions kept) and the finished icon
// with nothing chosen (every size at 32 bits and as an 8-bit copy). Beside it, in the same
// iterations, Pillow resizes the same photo to the six sizes with LANCZOS and reports its own
// time (the decoding left out on both sides). "ours/pillow" is our time over Pillow's (goal: at
// most 2).
#include "bench/smoke.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/aIconTools.h"
#include "iconformats/imagebridge.h"
#include "platform/TBitmap.h"
#include "shell/upfengine.h"
#include "shell/upfresult.h"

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
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (out) *out = p.readAllStandardOutput();
    return true;
}

// A photo-like picture: gradients, a blurred disc and noise, stored as JPEG.
const QString& SourcePhoto() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString jpg = dir.filePath("photo.jpg");
        if (!Run("convert-im6.q16", {"-size", "3000x2000", "gradient:#d0a060-#204080", "(", "-size", "3000x2000",
                                     "xc:none", "-fill", "#e05030", "-draw", "circle 1500,1000 1500,300", "-blur",
                                     "0x20", ")", "-composite", "-attenuate", "0.3", "+noise", "Gaussian",
                                     "-quality", "90", jpg}))
            return QString();
        return jpg;
    }();
    return path;
}

const char* kPillowScript =
    "import sys, time\nfrom PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load()\n"
    "t = time.perf_counter()\n"
    "for s in (16, 24, 32, 48, 128, 256):\n"
    "    im.resize((s, max(1, round(s * im.height / im.width))), Image.LANCZOS)\n"
    "print(time.perf_counter() - t)\n";

using Clock = std::chrono::steady_clock;

void BM_IconFromPhotoVsPillow(benchmark::State& state) {
    const QString& photo = SourcePhoto();
    if (photo.isEmpty()) return state.SkipWithError("the photo was not made (imagemagick)");
    TBitmapFix32 picture;
    LoadImageFileToBitmap(photo, picture);
    const bool sizes[6] = {true, true, true, true, true, true};
    double oursBest = 1e9, pillowBest = 1e9;
    for (auto _ : state) {
        TBitmap source;
        source.Assign(picture.Bitmap());
        const auto t = Clock::now();
        TAdvancedIcon base, rich, plain, thumb;
        MakeIconFromBitmap(source, base, false, true, true, 5, 0, clNone, sizes);
        UpdateResult(base, TAdjustEffects{}, nullptr, TAdjustIcons{&rich, &plain, &thumb});
        oursBest = std::min(oursBest, std::chrono::duration<double>(Clock::now() - t).count());
        benchmark::DoNotOptimize(plain.Images().Count());
        QByteArray out;
        if (!Run("/usr/bin/python3", {"-c", kPillowScript, photo}, &out))
            return state.SkipWithError("Pillow failed (python3-pil)");
        pillowBest = std::min(pillowBest, out.trimmed().toDouble());
    }
    state.counters["ours_ms"] = oursBest * 1000;
    state.counters["pillow_ms"] = pillowBest * 1000;
    state.counters["ours/pillow"] = oursBest / pillowBest;
}
BENCHMARK(BM_IconFromPhotoVsPillow)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));

} // namespace
