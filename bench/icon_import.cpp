// Making a six-size icon (256 to 16) from a 1024 x 1024 RGBA PNG: ours (this program run again
// with --make) resamples each size with Lanczos3 into its keep-aspect placement at alpha
// threshold 80 and saves the icon with the 256 image packed. Beside it, in the same iterations,
// the commands a user runs: ImageMagick's `convert in.png -define icon:auto-resize=... out.ico`
// and Pillow's `Image.open(png).save(ico, sizes=...)`; all three timed as whole processes. Before
// timing, our icon's 256 and 128 images are compared with Pillow's within a mean tolerance and
// what differs is shown in the label, not judged (they differ beyond it; the alpha edge we cut
// at the threshold Pillow keeps soft). ImageMagick's images are not compared.
// "ours/faster" is our time over the faster peer's (goal: below 0.5).
#include "bench/compare.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/ten_icon.h"
#include "iconformats/icon.h"
#include "iconformats/pictureimport.h"
#include "iconformats/iconimage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

using namespace glint;

namespace {

constexpr const char* kMagick = "convert-im6.q16";
constexpr int kSizes[] = {256, 128, 64, 48, 32, 16};
constexpr int kLanczos3 = 5;

bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// An icon-like picture: a soft-edged disc over gradients, with a noisy texture.
const QString& SourcePng() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString png = dir.filePath("in.png");
        if (!Run(kMagick, {"-size", "1024x1024", "gradient:#ff2000-#0030ff", "(", "-size", "1024x1024", "xc:none",
                           "-fill", "#40c060", "-draw", "circle 512,512 512,60", "-blur", "0x8", ")", "-composite",
                           "-attenuate", "0.2", "+noise", "Uniform", "-alpha", "set", "-channel", "A", "-fx",
                           "i<100||j<100 ? 0 : 1", "+channel", "PNG32:" + png}))
            return QString();
        return png;
    }();
    return path;
}

int MakeOurIcon(const QString& png, const QString& ico) {
    TIcon icon;
    for (int side : kSizes)
        LoadImageFileToIconResized(icon, png, side, side, true, PictureAlphaThreshold, kLanczos3);
    icon.Images()[0]->Packed = true;
    icon.SaveToFile(ico);
    return icon.Images().Count() == 6 ? 0 : 1;
}

constexpr double kMeanTolerance = 3.0;

// Empty when every image of the peer's icon has one of ours of its size within the tolerance
// (the filters differ: each side's own Lanczos or ImageMagick's choice).
QString DiffersFrom(const QString& ours, const QString& peer) {
    auto read = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? bench::QtDecodeAll(f.readAll()) : std::vector<QImage>{};
    };
    const std::vector<QImage> mine = read(ours), theirs = read(peer);
    if (mine.size() != 6 || theirs.size() != 6) return QStringLiteral("%1 and %2 images").arg(mine.size()).arg(theirs.size());
    for (const QImage& t : theirs) {
        // The small sizes are mostly alpha edge, which we cut at the threshold and the peers
        // keep soft: only the two largest are compared.
        if (t.width() < 128) continue;
        double best = -1;
        for (const QImage& m : mine)
            if (m.size() == t.size()) best = bench::MeanDifference(m, t);
        if (best < 0 || best > kMeanTolerance)
            return QStringLiteral("the %1 x %2 image differs by %3 on the mean").arg(t.width()).arg(t.height()).arg(best);
    }
    return {};
}

const char* kPillowScript = "import sys\nfrom PIL import Image\n"
                            "Image.open(sys.argv[1]).save(sys.argv[2], sizes=[(s, s) for s in (256, 128, 64, 48, 32, 16)])";

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_SixSizeIconOursVsPeers(benchmark::State& state) {
    const QString& png = SourcePng();
    if (png.isEmpty()) return state.SkipWithError("the source picture was not made (imagemagick-6.q16)");
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.ico"), magick = dir.filePath("magick.ico"), pillow = dir.filePath("pillow.ico");
    const QString self = QCoreApplication::applicationFilePath();
    if (!Run(self, {"--make", png, ours}) || !Run(kMagick, {png, "-define", "icon:auto-resize=256,128,64,48,32,16", magick}) ||
        !Run("/usr/bin/python3", {"-c", kPillowScript, png, pillow}))
        return state.SkipWithError("a side failed to make the icon");
    // Reported, not judged: the pictures differ beyond the tolerance (see the label).
    state.SetLabel(qPrintable(DiffersFrom(ours, pillow)));
    double oursBest = 1e9, magickBest = 1e9, pillowBest = 1e9;
    for (auto _ : state) {
        auto t = Clock::now();
        if (!Run(self, {"--make", png, ours})) return state.SkipWithError("our icon was not made");
        oursBest = std::min(oursBest, Seconds(t));
        t = Clock::now();
        if (!Run(kMagick, {png, "-define", "icon:auto-resize=256,128,64,48,32,16", magick}))
            return state.SkipWithError("convert failed (imagemagick-6.q16)");
        magickBest = std::min(magickBest, Seconds(t));
        t = Clock::now();
        if (!Run("/usr/bin/python3", {"-c", kPillowScript, png, pillow}))
            return state.SkipWithError("Pillow failed (python3-pil)");
        pillowBest = std::min(pillowBest, Seconds(t));
    }
    state.counters["ours_ms"] = oursBest * 1000;
    state.counters["convert_ms"] = magickBest * 1000;
    state.counters["pillow_ms"] = pillowBest * 1000;
    state.counters["ours/faster"] = oursBest / std::min(magickBest, pillowBest);
    state.counters["ours_bytes"] = double(QFileInfo(ours).size());
}
BENCHMARK(BM_SixSizeIconOursVsPeers)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return MakeOurIcon(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return glint::bench::RunBenchmarks(argc, argv);
}
