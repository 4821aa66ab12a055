// Decoding a set of icons with 256-pixel PNG images (sizes 256 to 16, made by ImageMagick from
// plasma pictures) beside ImageMagick decoding the same files to PNG, both as child processes in
// the same iterations, one process per file. Ours decodes every image into colour and mask and
// writes nothing. "ratio" is our time over ImageMagick's.
#include "iconformats/AdvancedIcon.h"
#include "platform/TBitmap.h"

#include <QCoreApplication>
#include <QDir>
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

// The child: every image of every file decoded, nothing written.
int DecodeFiles(int argc, char** argv) {
    int images = 0;
    for (int i = 2; i < argc; ++i) {
        TAdvancedIcon icon;
        if (!icon.LoadFromFile(QString::fromLocal8Bit(argv[i]))) return 1;
        for (int k = 0; k < icon.Images().Count(); ++k) {
            TBitmap colour, mask;
            icon.Images()[k]->Render(nullptr, &colour, 0, &mask);
            images += colour.Width() > 0;
        }
    }
    return images == 6 * (argc - 2) ? 0 : 1;
}

using Clock = std::chrono::steady_clock;

void BM_DecodeIconSetOursVsImageMagick(benchmark::State& state) {
    const IconSet& set = Icons();
    if (!set.error.isEmpty()) {
        state.SkipWithError(qPrintable(set.error));
        return;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QString out = set.dir->filePath(QStringLiteral("out-%d.png"));
    double ours = 0, magick = 0;
    for (auto _ : state) {
        for (const QString& file : set.files) {
            const auto t0 = Clock::now();
            const bool a = Run(self, {"--decode", file});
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
BENCHMARK(BM_DecodeIconSetOursVsImageMagick)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--decode") == 0) return DecodeFiles(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
