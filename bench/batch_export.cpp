// Writing every image of many multi-image icons as PNG files: our Icons to Folder (this program
// run again with --export, the icons opened as library items, their PNG images kept packed as the
// library adds them, every image written as "ITEM-WxH.png"; with glibc's default heap and with the
// program's) beside `icotool -x` on the same files followed by the one file-system sync our export
// ends with, both as whole processes writing into an empty folder, in the same iterations. Four
// inputs: 218 icons made by ImageMagick from plasma pictures (16 to 256 pixels, 2,145 images),
// 218 icons like real ones (bench/export_mix.h: bitmaps of every depth, PNG images of every colour
// type, odd sizes), and 225 real icons taken out of a module by wrestool (Adwaita's pictures packed
// as modules ship them: 32-bit 16 to 96 and a PNG 256, 8-bit 16, 32 and 48; built into a DLL by
// mingw's windres), and the icons Windows modules ship: the 225 icon groups of Wine's modules
// (bench/shipped_icons.h: 1- to 32-bit bitmaps, PNG 256s, sizes repeated at one depth), both
// exported with the depth in the names. Before timing, every PNG icotool wrote is compared with
// ours of the same icon and size, as Qt and as Pillow read them. Counters: wall and CPU (user +
// system) seconds of each side, the bytes written by each, the bytes of icotool's files after
// optipng -o2, and the ratios ours / icotool and ours / optipng's (goals: CPU at most 1.0, wall
// at most 0.5 quiet, bytes at most 0.90 of optipng's).
#include "bench/child.h"
#include "bench/compare.h"
#include "bench/export_mix.h"
#include "bench/library_items.h"
#include "bench/module_icons.h"
#include "bench/shipped_icons.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "libraries/model/library_export.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace glint;

namespace {

const int kIcons = bench::Scale(218, 8);


// Ten sizes each; the first 35 without 20 x 20, so that 218 icons hold 2,145 images.
const bench::TIcons& Icons() {
    static const bench::TIcons icons = [] {
        bench::TIcons t;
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

// Bytes of the PNG files in a folder.
qint64 FolderBytes(const QString& folder) {
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.png"}, QDir::Files)) total += f.size();
    return total;
}

// Bytes of the folder's PNG files once optipng -o2 has recompressed them in place, on every core:
// the size a careful recompression of the peer's files reaches. -1 when optipng failed.
qint64 OptipngBytes(const QString& folder) {
    bench::TChildUsage unused;
    const QString script = QStringLiteral("find \"$1\" -name '*.png' -print0 | xargs -0 -r -P \"$(nproc)\" -n 8 optipng -quiet -o2");
    if (!bench::RunChild({"sh", "-c", script, "sh", folder}, unused)) return -1;
    return FolderBytes(folder);
}

// Both sides as whole processes on the same icon files. Our export ends with one sync of the
// file system it wrote to, so icotool's run is followed by the same sync (sync -f). Icons holding
// one size in several depths are exported with the depth in the names; with bySize (icons as
// modules ship them) the pictures of each item and size are paired by picture, not by name.
void IconsToPng(benchmark::State& state, const QStringList& files, int images, bool depthNames = false,
                bool bySize = false) {
    const QString self = QCoreApplication::applicationFilePath();
    const QString heap = state.range(0) ? "--export" : "--export-default-heap";
    const bench::TNamedSide ours{[&](const QString& folder, bench::TChildUsage& usage) {
                                     return bench::RunChild(QStringList{self, heap, folder} +
                                                                (depthNames ? QStringList{"--depth-names"} : QStringList{}) + files,
                                                            usage);
                                 },
                                 "our export failed"};
    const bench::TNamedSide icotool{[&](const QString& folder, bench::TChildUsage& usage) {
                                        return bench::RunChild(QStringList{"icotool", "-x", "-o", folder} + files, usage) &&
                                               bench::RunChild({"sync", "-f", folder}, usage);
                                    },
                                    "icotool failed (icoutils)"};
    qint64 ourBytes = 0, theirBytes = 0, optipngBytes = -1;
    auto sameOutput = [&](const QString& a, const QString& b) {
        ourBytes = FolderBytes(a);
        theirBytes = FolderBytes(b);
        QString differs = bySize ? bench::SameExportOutputBySize(a, b, images)
                                 : bench::SameExportOutput(a, b, images, depthNames);
        // Recompressed once the pictures are known to be the same, outside the timed runs.
        if (differs.isEmpty()) {
            optipngBytes = OptipngBytes(b);
            if (optipngBytes < 0) differs = "optipng failed on icotool's files (package optipng)";
        }
        return differs;
    };
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, ours, icotool, sameOutput, mine, theirs))
        return;
    const double n = double(state.iterations());
    state.counters["images"] = images;
    state.counters["ours_wall_s"] = mine.wall / n;
    state.counters["icotool_wall_s"] = theirs.wall / n;
    state.counters["ours_cpu_s"] = mine.cpu / n;
    state.counters["icotool_cpu_s"] = theirs.cpu / n;
    state.counters["wall ours/icotool"] = theirs.wall > 0 ? mine.wall / theirs.wall : 0;
    state.counters["cpu ours/icotool"] = theirs.cpu > 0 ? mine.cpu / theirs.cpu : 0;
    state.counters["ours_bytes"] = double(ourBytes);
    state.counters["icotool_bytes"] = double(theirBytes);
    state.counters["bytes ours/icotool"] = theirBytes > 0 ? double(ourBytes) / double(theirBytes) : 0;
    state.counters["optipng_bytes"] = double(optipngBytes);
    state.counters["bytes ours/optipng"] = optipngBytes > 0 ? double(ourBytes) / double(optipngBytes) : 0;
}

void BM_IconsToPngOursVsIcotool(benchmark::State& state) {
    const bench::TIcons& icons = Icons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    IconsToPng(state, icons.files, icons.images);
}

// The mix like real icons: every bitmap depth and PNG colour type.
void BM_MixedIconsToPngOursVsIcotool(benchmark::State& state) {
    static const QTemporaryDir folder;
    static const bench::TExportMix mix = bench::MakeExportMix(folder.path(), kIcons);
    if (!mix.error.isEmpty()) return state.SkipWithError(qPrintable(mix.error));
    IconsToPng(state, mix.files, mix.images);
}
// Real icons out of a module.
void BM_ModuleIconsToPngOursVsIcotool(benchmark::State& state) {
    const bench::TIcons& icons = bench::ModuleIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    IconsToPng(state, icons.files, icons.images, true);
}
// Icons as Windows modules ship them, beside the Adwaita ones above.
void BM_ShippedIconsToPngOursVsIcotool(benchmark::State& state) {
    const bench::TIcons& icons = bench::ShippedIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    IconsToPng(state, icons.files, icons.images, true, true);
}
// Argument 0: glibc's default heap in our process; 1: the heap settled as the program settles it.
// Our export of the icons like real ones on the machine's cores against the same export on one
// thread (the program's heap both), as whole processes alternated; every file written compared
// byte for byte first. Counters: wall and CPU seconds of each, and the ratios.
void BM_MixedIconsToPngAllThreadsVsOneThread(benchmark::State& state) {
    static const QTemporaryDir folder;
    static const bench::TExportMix mix = bench::MakeExportMix(folder.path(), kIcons);
    if (!mix.error.isEmpty()) return state.SkipWithError(qPrintable(mix.error));
    const QString self = QCoreApplication::applicationFilePath();
    const auto side = [&](int threads) {
        return [&, threads](const QString& out, bench::TChildUsage& usage) {
            return bench::RunChild(QStringList{self, "--threads", QString::number(threads), "--export", out} + mix.files,
                                   usage);
        };
    };
    const bench::TNamedSide all{side(0), "the export on all threads failed"};
    const bench::TNamedSide one{side(1), "the export on one thread failed"};
    const auto same = [&](const QString& a, const QString& b) { return bench::SameFolderFiles(a, b, mix.images); };
    bench::TChildUsage many, single;
    if (!bench::CompareThenTime(state, all, one, same, many, single))
        return;
    const double n = double(state.iterations());
    state.counters["images"] = mix.images;
    state.counters["threads"] = BatchThreads();
    state.counters["all_wall_s"] = many.wall / n;
    state.counters["one_wall_s"] = single.wall / n;
    state.counters["all_cpu_s"] = many.cpu / n;
    state.counters["one_cpu_s"] = single.cpu / n;
    state.counters["wall all/one"] = single.wall > 0 ? many.wall / single.wall : 0;
    state.counters["cpu all/one"] = single.cpu > 0 ? many.cpu / single.cpu : 0;
}
BENCHMARK(BM_MixedIconsToPngAllThreadsVsOneThread)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK(BM_IconsToPngOursVsIcotool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK(BM_MixedIconsToPngOursVsIcotool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK(BM_ModuleIconsToPngOursVsIcotool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));
BENCHMARK(BM_ShippedIconsToPngOursVsIcotool)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --threads N first: the batch threads of a child export (0: the machine's).
    if (argc >= 3 && std::strcmp(argv[1], "--threads") == 0) {
        SetBatchThreads(std::atoi(argv[2]));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    const bool settled = argc >= 3 && std::strcmp(argv[1], "--export") == 0;
    if (settled || (argc >= 3 && std::strcmp(argv[1], "--export-default-heap") == 0)) {
        // As the program's main settles it; or glibc's default heap, as a library user gets it.
        if (settled)
            SettleHeap();
        // FOLDER [--depth-names] FILE...
        const bool depthNames = argc >= 4 && std::strcmp(argv[3], "--depth-names") == 0;
        QStringList files;
        for (int i = depthNames ? 4 : 3; i < argc; ++i) files << QString::fromLocal8Bit(argv[i]);
        return bench::ExportAsLibraryItems(QString::fromLocal8Bit(argv[2]), files, depthNames) >= 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "--make-mix") == 0) {
        // The mixed icons alone, to try the export by hand: --make-mix FOLDER COUNT.
        const bench::TExportMix mix = bench::MakeExportMix(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        if (!mix.error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(mix.error));
        return mix.error.isEmpty() ? 0 : 1;
    }
    return glint::bench::RunBenchmarks(argc, argv);
}
