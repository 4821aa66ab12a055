// Writing every image of 218 multi-image icons (made by ImageMagick from plasma pictures, 16 to
// 256 pixels, 2,145 images in all) as PNG files: our Icons to Folder (this program run again with
// --export, the icons opened as library items, their PNG images kept packed as the library adds
// them, every image written as "ITEM-WxH.png"; with glibc's default heap and with the program's) beside
// `icotool -x` on the same files, both as whole processes writing into an empty folder, in the
// same iterations. Before timing, every PNG icotool wrote is compared with ours of the same icon
// and size, as Qt and as Pillow read them. Counters: wall and CPU (user + system) seconds of each side and the ratios ours / icotool
// (goal: wall at most 0.7 with glibc's default heap).
#include "bench/child.h"
#include "bench/compare.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/subIcon.h"
#include "libraries/model/ulib_export.h"
#include "platform/Heap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>

using namespace glint;

namespace {

const int kIcons = bench::Scale(218, 8);

struct TIcons {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QStringList files;
    int images = 0;
    QString error;
};

// Ten sizes each; the first 35 without 20 x 20, so that 218 icons hold 2,145 images.
const TIcons& Icons() {
    static const TIcons icons = [] {
        TIcons t;
        for (int k = 0; k < kIcons; ++k) {
            const QString file = t.dir->filePath(QStringLiteral("i%1.ico").arg(k, 3, 10, QChar(u'0')));
            const QString sizes = k < 35 ? "256,128,96,64,48,40,32,24,16" : "256,128,96,64,48,40,32,24,20,16";
            QProcess p;
            p.start("convert-im6.q16", {"-seed", QString::number(k + 1), "-size", "256x256", "plasma:fractal", "-depth", "8",
                                        "-define", "icon:auto-resize=" + sizes, file});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                t.error = "convert-im6.q16 did not make the icons (imagemagick)";
                return t;
            }
            t.files << file;
            t.images += int(sizes.count(',')) + 1;
        }
        return t;
    }();
    return icons;
}

// The child: every icon opened as a library item named after its file, all exported as PNG.
int ExportAll(const QString& folder, const QStringList& files) {
    TIconList items;
    // As the library adds icon files: PNG images stay packed until drawn.
    const TSubIcon::TDeferUnpacking lazy;
    for (const QString& file : files) {
        auto icon = std::make_unique<TAdvancedIcon>();
        if (!icon->LoadFromFile(file)) return 1;
        icon->Selected = true;
        items.AddIcon(QFileInfo(file).completeBaseName(), std::move(icon));
    }
    TExportSettings s;
    s.Format = QStringLiteral("png");
    s.Folder = folder + u'/';
    s.UseResolution = true;
    const TExportRun run = ExportLibraryItems(items, false, s, 0, {});
    return run.Errors.isEmpty() ? 0 : 2;
}

void BM_IconsToPngOursVsIcotool(benchmark::State& state) {
    const TIcons& icons = Icons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    const QString self = QCoreApplication::applicationFilePath();
    const QString heap = state.range(0) ? "--export" : "--export-default-heap";
    const bench::TNamedSide ours{[&](const QString& folder, bench::TChildUsage& usage) {
                                     return bench::RunChild(QStringList{self, heap, folder} + icons.files, usage);
                                 },
                                 "our export failed"};
    const bench::TNamedSide icotool{[&](const QString& folder, bench::TChildUsage& usage) {
                                        return bench::RunChild(QStringList{"icotool", "-x", "-o", folder} + icons.files, usage);
                                    },
                                    "icotool failed (icoutils)"};
    auto sameOutput = [&](const QString& a, const QString& b) { return bench::SameExportOutput(a, b, icons.images); };
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, ours, icotool, sameOutput, mine, theirs))
        return;
    const double n = double(state.iterations());
    state.counters["images"] = icons.images;
    state.counters["ours_wall_s"] = mine.wall / n;
    state.counters["icotool_wall_s"] = theirs.wall / n;
    state.counters["ours_cpu_s"] = mine.cpu / n;
    state.counters["icotool_cpu_s"] = theirs.cpu / n;
    state.counters["wall ours/icotool"] = theirs.wall > 0 ? mine.wall / theirs.wall : 0;
    state.counters["cpu ours/icotool"] = theirs.cpu > 0 ? mine.cpu / theirs.cpu : 0;
}
// Argument 0: glibc's default heap in our process; 1: the heap settled as the program settles it.
BENCHMARK(BM_IconsToPngOursVsIcotool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool settled = argc >= 3 && std::strcmp(argv[1], "--export") == 0;
    if (settled || (argc >= 3 && std::strcmp(argv[1], "--export-default-heap") == 0)) {
        // As the program's main settles it; or glibc's default heap, as a library user gets it.
        if (settled)
            SettleHeap();
        QStringList files;
        for (int i = 3; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
        return ExportAll(QString::fromLocal8Bit(argv[2]), files);
    }
    return glint::bench::RunBenchmarks(argc, argv);
}
