// Decoding a set of icons with 256-pixel PNG images (sizes 256 to 16, made by ImageMagick from
// plasma pictures) and writing every image as a PNG file, beside ImageMagick doing the same with
// the same files (`convert in.ico out-%d.png`), both as child processes in the same iterations,
// one process per file. Before timing, each side's pictures are compared, within one level: the
// 256 image holds 16 bits a channel, which we take to 8 by the high byte and Qt, reading
// ImageMagick's 16-bit output for the check, by rounding. "ratio" is our time over ImageMagick's.
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/compare.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/icon.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace glint;

namespace {

constexpr const char* kMagick = "convert-im6.q16";

bool Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct IconSet {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QStringList files;
    QString error;
};

const IconSet& Icons() {
    static const IconSet set = [] {
        IconSet s;
        for (int seed = 1; seed <= 4; ++seed) {
            const QString ico = s.dir->filePath(QStringLiteral("plasma%1.ico").arg(seed));
            if (!Run(kMagick, {"-seed", QString::number(seed), "-size", "256x256", "plasma:fractal", "-define",
                               "icon:auto-resize=256,128,64,48,32,16", ico})) {
                s.error = "convert-im6.q16 did not make the icons: install the Debian package imagemagick";
                return s;
            }
            s.files << ico;
        }
        return s;
    }();
    return set;
}

// The child: every image of the icon decoded to 32-bit pixels and written as a PNG file, the
// file name pattern's %d taking the image's index.
int DecodeFile(const char* file, const char* pattern) {
    TIcon icon;
    if (!icon.LoadFromFile(QString::fromLocal8Bit(file))) return 1;
    const TDirectNewFiles batch;
    for (int k = 0; k < icon.Images().Count(); ++k) {
        TBitmap colour, mask;
        icon.Images()[k]->Render(nullptr, &colour, ColorNone, &mask);
        if (colour.PixelFormat() != pf32bit) ImageMaskToBitmap32(colour, &mask, colour);
        SavePngFile(colour, QString::fromLocal8Bit(pattern).replace(QStringLiteral("%d"), QString::number(k)));
    }
    return icon.Images().Count() == 6 ? 0 : 1;
}

using Clock = std::chrono::steady_clock;

void BM_DecodeIconSetOursVsImageMagick(benchmark::State& state) {
    const IconSet& set = Icons();
    if (!set.error.isEmpty()) {
        state.SkipWithError(qPrintable(set.error));
        return;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString mine = set.dir->filePath(QStringLiteral("ours-%d.png"));
    const QString out = set.dir->filePath(QStringLiteral("out-%d.png"));
    for (const QString& file : set.files) {
        if (!Run(self, {"--decode", file, mine}) || !Run(kMagick, {file, out}))
            return state.SkipWithError(qPrintable("a side failed to decode " + file));
        for (int k = 0; k < 6; ++k) {
            const QString differs = bench::DiffPictures(QImage(QString(mine).replace("%d", QString::number(k))),
                                                        QImage(QString(out).replace("%d", QString::number(k))), 1);
            if (!differs.isEmpty())
                return state.SkipWithError(qPrintable(QStringLiteral("image %1 of %2 differs: %3").arg(k).arg(file, differs)));
        }
    }
    double ours = 0, magick = 0;
    for (auto _ : state) {
        for (const QString& file : set.files) {
            const auto t0 = Clock::now();
            const bool a = Run(self, {"--decode", file, mine});
            const auto t1 = Clock::now();
            const bool b = Run(kMagick, {file, out});
            const auto t2 = Clock::now();
            if (!a || !b) {
                state.SkipWithError(a ? "ImageMagick failed to decode" : "our decoder failed");
                return;
            }
            ours += std::chrono::duration<double>(t1 - t0).count();
            magick += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["magick_ms"] = benchmark::Counter(magick * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = magick > 0 ? ours / magick : 0;
}
BENCHMARK(BM_DecodeIconSetOursVsImageMagick)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--decode") == 0) return DecodeFile(argv[2], argv[3]);
    return glint::bench::RunBenchmarks(argc, argv);
}
