// Making an icon from a 3000 x 2000 photo as the adjusting tool does: the engine's six sizes
// (16, 24, 32, 48, 128, 256; Lanczos3, shrunk to fit with proportions kept), beside Pillow
// resizing the same photo to the same six sizes with LANCZOS in the same iterations, each side
// timing itself (the decoding left out on both sides). Before timing, each of our images must
// hold a picture of Pillow's size (within a pixel); how many differ from Pillow's by more than
// kMeanTolerance levels a channel on the mean is counted, not judged (the small sizes do).
// "ours/pillow" is our time over Pillow's (goal: at most 2). The finished icon with nothing chosen (every size at 32 bits and as an 8-bit copy), which Pillow has no part of,
// is timed on its own ("finish_ms").
#include "bench/smoke.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/imagebridge.h"
#include "platform/bitmap.h"
#include "dialogs/model/iconadjusting_engine.h"
#include "dialogs/model/iconadjusting_result.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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
        // 3000 x 2000; a fifth of that in smoke mode.
        const int k = bench::Scale(5, 1);
        const QString size = QStringLiteral("%1x%2").arg(600 * k).arg(400 * k);
        if (!Run("convert-im6.q16", {"-size", size, "gradient:#d0a060-#204080", "(", "-size", size, "xc:none", "-fill",
                                     "#e05030", "-draw", QStringLiteral("circle %1,%2 %1,%3").arg(300 * k).arg(200 * k).arg(60 * k),
                                     "-blur", QStringLiteral("0x%1").arg(4 * k), ")", "-composite", "-attenuate", "0.3",
                                     "+noise", "Gaussian", "-quality", "90", jpg}))
            return QString();
        return jpg;
    }();
    return path;
}

// Times the six resizes; with a folder, writes them there as s16.png ... s256.png after timing.
const char* kPillowScript =
    "import sys, time\nfrom PIL import Image\n"
    "im = Image.open(sys.argv[1]); im.load()\n"
    "t = time.perf_counter()\n"
    "out = [im.resize((s, max(1, round(s * im.height / im.width))), Image.LANCZOS) for s in (16, 24, 32, 48, 128, 256)]\n"
    "print(time.perf_counter() - t)\n"
    "if len(sys.argv) > 2:\n"
    "    for o in out: o.save('%s/s%d.png' % (sys.argv[2], o.width))\n";

constexpr double kMeanTolerance = 4.0;

// Empty when our image holds Pillow's picture of the same width: the part of it that is not
// transparent has Pillow's size (within a pixel), and the mean difference per channel stays
// within the tolerance.
std::string DiffersFromPillow(const TIconImage& image, const QString& pillowFile) {
    TBitmap pixels, mask;
    image.Render(nullptr, &pixels, ColorNone, &mask);
    if (pixels.PixelFormat() != pf32bit) return "not 32-bit";
    const QImage theirs = QImage(pillowFile).convertToFormat(QImage::Format_RGB32);
    int top = -1, bottom = -1, left = pixels.Width(), right = -1;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x)
            if (pixels.ScanLine(y)[4 * x + 3]) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The placements may round the short side differently: a pixel either way.
    if (theirs.isNull() || std::abs(right - left + 1 - theirs.width()) > 1 || std::abs(bottom - top + 1 - theirs.height()) > 1)
        return "the picture's size differs from Pillow's " + pillowFile.toStdString();
    const int w = std::min(right - left + 1, theirs.width()), h = std::min(bottom - top + 1, theirs.height());
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = pixels.ScanLine(top + y) + 4 * (left + x);
            const QRgb q = theirs.pixel(x, y);
            sum += std::abs(p[2] - qRed(q)) + std::abs(p[1] - qGreen(q)) + std::abs(p[0] - qBlue(q));
        }
    const double mean = sum / (3.0 * w * h);
    if (mean > kMeanTolerance) return "mean difference " + std::to_string(mean) + " from " + pillowFile.toStdString();
    return {};
}

using Clock = std::chrono::steady_clock;

void BM_IconFromPhotoVsPillow(benchmark::State& state) {
    const QString& photo = SourcePhoto();
    if (photo.isEmpty()) return state.SkipWithError("the photo was not made (imagemagick)");
    TBitmapFix32 picture;
    LoadImageFileToBitmap(photo, picture);
    const bool sizes[6] = {true, true, true, true, true, true};
    {
        QTemporaryDir dir;
        TBitmap source;
        source.Assign(picture.Bitmap());
        TIcon base;
        MakeIconFromBitmap(source, base, false, true, true, 5, 0, clNone, sizes);
        if (!Run("/usr/bin/python3", {"-c", kPillowScript, photo, dir.path()}))
            return state.SkipWithError("Pillow failed (python3-pil)");
        if (base.Images().Count() != 6) return state.SkipWithError("we did not make six images");
        // Reported, not judged: the small sizes differ beyond the tolerance (see the counter).
        int beyond = 0;
        for (const auto& image : base.Images()) {
            const std::string differs = DiffersFromPillow(*image, dir.filePath(QStringLiteral("s%1.png").arg(image->GetWidth())));
            if (differs.rfind("mean difference", 0) == 0) ++beyond;
            else if (!differs.empty()) return state.SkipWithError(differs.c_str());
        }
        state.counters["sizes beyond tolerance"] = beyond;
    }
    double oursBest = 1e9, pillowBest = 1e9, finishBest = 1e9;
    for (auto _ : state) {
        TBitmap source;
        source.Assign(picture.Bitmap());
        const auto t0 = Clock::now();
        TIcon base, rich, plain, thumb;
        MakeIconFromBitmap(source, base, false, true, true, 5, 0, clNone, sizes);
        const auto t1 = Clock::now();
        UpdateResult(base, TAdjustEffects{}, nullptr, TAdjustIcons{&rich, &plain, &thumb});
        const auto t2 = Clock::now();
        oursBest = std::min(oursBest, std::chrono::duration<double>(t1 - t0).count());
        finishBest = std::min(finishBest, std::chrono::duration<double>(t2 - t1).count());
        benchmark::DoNotOptimize(plain.Images().Count());
        QByteArray out;
        if (!Run("/usr/bin/python3", {"-c", kPillowScript, photo}, &out))
            return state.SkipWithError("Pillow failed (python3-pil)");
        pillowBest = std::min(pillowBest, out.trimmed().toDouble());
    }
    state.counters["ours_ms"] = oursBest * 1000;
    state.counters["pillow_ms"] = pillowBest * 1000;
    state.counters["finish_ms"] = finishBest * 1000;
    state.counters["ours/pillow"] = oursBest / pillowBest;
}
BENCHMARK(BM_IconFromPhotoVsPillow)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));

} // namespace
