// Extracting a 200-group icon library to PNG files (bench/icon_dll.h: a mingw-built DLL, each
// group 16, 24, 32 and 48 pixels and a PNG-compressed 256): opening it, decoding every image to
// 32-bit pixels and writing each as a PNG file (the heap settled as the program's main does it),
// beside the pipeline `wrestool -x -t 14` then `icotool -x` writing the same images as PNG files
// from the same file, both as child processes in one run: wall time and peak resident memory of
// each. Before timing, every picture we wrote is compared with icotool's of the same image. The
// 64-bit DLL goes through the loader stand-in, its 32-bit twin through the resource module.
#include "bench/child.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "bench/compare.h"
#include "bench/icon_dll.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace glint;

namespace {

const int kGroups = bench::kDllGroups;
const char* gSelf = nullptr;

bench::TIconDll& Files() { return bench::IconDll(); }

// The child's work: open the library, decode every image to 32-bit pixels and write it as
// "GROUP_INDEX.png" (both counted from 1) into the folder, as one batch of new files.
int LoadDecodeWrite(const char* path, const char* folder) {
    // As the program's main settles it.
    SettleHeap();
    TIconLibrary library;
    if (!library.LoadFromFile(QString::fromLocal8Bit(path))) return 1;
    const TDirectNewFiles batch;
    const QString out = QString::fromLocal8Bit(folder) + u'/';
    int written = 0;
    for (int i = 0; i < library.GetCount(); ++i) {
        int k = 0;
        for (const auto& image : library.GetIcon(i)->Images()) {
            TBitmap colour, mask;
            image->Render(nullptr, &colour, ColorNone, &mask);
            if (colour.PixelFormat() != pf32bit) ImageMaskToBitmap32(colour, &mask, colour);
            SavePngFile(colour, out + QStringLiteral("%1_%2.png").arg(i + 1).arg(++k));
            ++written;
        }
    }
    return written == kGroups * 5 ? 0 : 2;
}

// Empty when every PNG icotool wrote ("..._GROUP.ico" extracted to "..._GROUP_INDEX_WxHxD.png")
// holds the picture of ours of the same group and index, and both wrote as many; else what differs.
QString SameOutput(const QString& ours, const QString& icotool) {
    const QStringList theirs = QDir(icotool).entryList({"*.png"});
    if (int(theirs.size()) != kGroups * 5 || int(QDir(ours).entryList({"*.png"}).size()) != kGroups * 5)
        return QStringLiteral("icotool wrote %1 files, we %2").arg(theirs.size()).arg(QDir(ours).entryList({"*.png"}).size());
    static const QRegularExpression name(QStringLiteral("_(\\d+)_(\\d+)_\\d+x\\d+x\\d+\\.png$"));
    for (const QString& file : theirs) {
        const auto m = name.match(file);
        if (!m.hasMatch()) return "unexpected name " + file;
        const QString mine = ours + QStringLiteral("/%1_%2.png").arg(m.captured(1), m.captured(2));
        const QString differs = bench::DiffPictures(QImage(mine), QImage(icotool + u'/' + file));
        if (!differs.isEmpty()) return file + ": " + differs;
    }
    return {};
}

void Compare(benchmark::State& state, const char* dll) {
    bench::TIconDll& f = Files();
    if (!f.ok) {
        state.SkipWithError("the fixture could not be built (mingw-w64, icoutils, imagemagick)");
        return;
    }
    const QString path = f.Path(dll);
    const bench::TNamedSide ours{[&](const QString& pngs, bench::TChildUsage& usage) {
                                     return bench::RunChild({QString::fromLocal8Bit(gSelf), "--load", path, pngs}, usage);
                                 },
                                 "our load failed"};
    // The pipeline: wrestool writes the groups as icons, icotool their images as PNG files.
    const bench::TNamedSide pipeline{[&](const QString& pngs, bench::TChildUsage& usage) {
                                         QTemporaryDir icons;
                                         if (!bench::RunChild({"wrestool", "-x", "-t", "14", "-o", icons.path(), path}, usage))
                                             return false;
                                         QStringList icotool = {"icotool", "-x", "-o", pngs};
                                         for (const QString& n : QDir(icons.path()).entryList({"*.ico"}))
                                             icotool << icons.path() + "/" + n;
                                         return bench::RunChild(icotool, usage);
                                     },
                                     "wrestool or icotool failed"};
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, ours, pipeline, SameOutput, mine, theirs)) return;
    const double n = double(state.iterations());
    state.counters["ours_s"] = mine.wall / n;
    state.counters["pipeline_s"] = theirs.wall / n;
    state.counters["ratio"] = mine.wall / theirs.wall;
    state.counters["ours_peak_kb"] = double(mine.peakKb);
    state.counters["pipeline_peak_kb"] = double(theirs.peakKb);
}

void Library64(benchmark::State& state) { Compare(state, "lib64.dll"); }
void Library32(benchmark::State& state) { Compare(state, "lib32.dll"); }
BENCHMARK(Library64)->Iterations(glint::bench::Iters(3))->Unit(benchmark::kMillisecond);
BENCHMARK(Library32)->Iterations(glint::bench::Iters(3))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    if (argc == 4 && std::string(argv[1]) == "--load") return LoadDecodeWrite(argv[2], argv[3]);
    return glint::bench::RunBenchmarks(argc, argv);
}
