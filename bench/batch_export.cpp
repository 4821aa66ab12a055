// Writing every image of 218 multi-image icons (made by ImageMagick from plasma pictures, 16 to
// 256 pixels, 2,145 images in all) as PNG files: our Icons to Folder (this program run again with
// --export, the icons opened as library items, their PNG images kept packed as the library adds
// them, every image written as "ITEM-WxH.png"; with glibc's default heap and with the program's) beside
// `icotool -x` on the same files, both as whole processes writing into an empty folder, in the
// same iterations. Before timing, every PNG icotool wrote is compared with ours of the same icon
// and size, as Qt and as Pillow read them. Counters: wall and CPU (user + system) seconds of each side and the ratios ours / icotool
// (goal: wall at most 0.7 with glibc's default heap). A second input: icons like real ones
// (bench/real_icons.h: bitmaps of every depth, PNG images of every colour type and depth, tRNS,
// odd sides, sizes repeated at other depths), each image of icotool paired with one of ours of
// its icon and size that shows the same picture (where the readers differ by rule, as
// bench::SameAsPngByRule says), as Qt reads them, and the pairs Pillow reads alike as Pillow
// reads them; the timed road is the same.
#include "bench/child.h"
#include "bench/compare.h"
#include "bench/real_icons.h"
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
#include <QRegularExpression>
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

// The real-like icons as files, and their image count.
const TIcons& MixIcons() {
    static const TIcons icons = [] {
        TIcons t;
        const bench::TRealIconMix& mix = bench::RealIconMix();
        t.error = mix.error;
        t.files = mix.paths;
        t.images = mix.images;
        return t;
    }();
    return icons;
}

// icotool's PNG files against ours for icons whose sizes repeat: every file of icotool
// ("ITEM_INDEX_WxHxD.png") paired with a file of ours of the same item and size ("ITEM-WxH...")
// that shows the same picture as Qt reads them, taken to ours by rule where the stored PNG is of
// a kind the readers treat differently; the pairs of other kinds (16-bit and keyed grey aside,
// which Pillow misreads) also as Pillow reads them.
QString SameMixOutput(const QString& ours, const QString& icotool, int images) {
    const QStringList theirs = QDir(icotool).entryList({"*.png"});
    QStringList mine = QDir(ours).entryList({"*.png"});
    if (theirs.size() != images || mine.size() != images)
        return QStringLiteral("%1 images, icotool wrote %2 files, we %3").arg(images).arg(theirs.size()).arg(mine.size());
    static const QRegularExpression theirName(QStringLiteral("^(.*)_\\d+_(\\d+)x(\\d+)x\\d+\\.png$"));
    static const QRegularExpression ourName(QStringLiteral("^(mix-\\d+-\\d+)-(\\d+)x(\\d+)"));
    QList<QPair<QString, QString>> pillowPairs;
    for (const QString& file : theirs) {
        const auto m = theirName.match(file);
        if (!m.hasMatch()) return "unexpected name " + file;
        QFile f(icotool + u'/' + file);
        if (!f.open(QIODevice::ReadOnly)) return "cannot read " + file;
        const QByteArray png = f.readAll();
        const QImage picture = QImage::fromData(png, "png");
        // Left out of Pillow's check: the kinds compared by rule; 16-bit grey, which Pillow takes
        // to 8 bits by clipping instead of scaling; and keyed grey, whose key Pillow does not
        // apply below 8 bits.
        const bool byRule = png.size() > 33 && ((uint8_t(png[25]) == 3 && png.contains("tRNS")) ||
                                                (uint8_t(png[25]) == 2 && uint8_t(png[24]) == 16 && png.contains("tRNS")) ||
                                                (uint8_t(png[25]) == 0 && (uint8_t(png[24]) == 16 || png.contains("tRNS"))));
        QString differs = QStringLiteral("no file of ours");
        for (qsizetype i = 0; i < mine.size(); ++i) {
            const auto o = ourName.match(mine[i]);
            if (!o.hasMatch() || o.captured(1) != m.captured(1) || o.captured(2) != m.captured(2) || o.captured(3) != m.captured(3))
                continue;
            // An untouched image may be exported as its stored PNG: the same bytes as icotool's.
            QFile ourFile(ours + u'/' + mine[i]);
            if (ourFile.open(QIODevice::ReadOnly) && ourFile.readAll() == png) {
                differs.clear();
            } else {
                const QImage our(ours + u'/' + mine[i]);
                differs = bench::SameAsPngByRule(our.convertToFormat(QImage::Format_ARGB32), png, picture);
            }
            if (differs.isEmpty()) {
                if (!byRule) pillowPairs.append({ours + u'/' + mine[i], icotool + u'/' + file});
                mine.removeAt(i);
                break;
            }
        }
        if (!differs.isEmpty()) return file + ": " + differs;
    }
    return bench::PillowSameFiles(pillowPairs);
}

// Argument 1: the input (0 the plasma icons, 1 the real-like icons).
void BM_IconsToPngOursVsIcotool(benchmark::State& state) {
    const bool mix = state.range(1) != 0;
    const TIcons& icons = mix ? MixIcons() : Icons();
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
    auto sameOutput = [&](const QString& a, const QString& b) {
        return mix ? SameMixOutput(a, b, icons.images) : bench::SameExportOutput(a, b, icons.images);
    };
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
BENCHMARK(BM_IconsToPngOursVsIcotool)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(5));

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
