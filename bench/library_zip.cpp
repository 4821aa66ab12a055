// The zip export of a 1,000-item library as ICO entries, beside `zip -r -q` of the same items
// written as .ico files beforehand (the reference: goal at most 1.5 times its time), in the same
// run; the collection write and read of the same library are printed beside.
#include "bench/smoke.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "libraries/model/library_savezip.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace glint;

namespace {

constexpr int kItems = 1000;

// Items of 16, 32 and 48 pixels, 32-bit, with a gradient and a soft disc so that deflate has work.
const TIconList& Library()
{
    static TIconList* items = [] {
        auto* list = new TIconList;
        for (int i = 0; i < kItems; ++i) {
            auto icon = std::make_unique<TIcon>();
            for (int side : {16, 32, 48}) {
                TBitmap b(side, side, pf32bit);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const int dx = 2 * x - side, dy = 2 * y - side;
                        const uint32_t a = dx * dx + dy * dy < side * side ? 255 : 0;
                        reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] =
                            a << 24 | uint32_t(x * 255 / side) << 16 | uint32_t(y * 255 / side) << 8 | uint32_t(i & 255);
                    }
                icon->Images().AddBitmap(b, nullptr);
            }
            list->AddIcon(QStringLiteral("Item %1").arg(i), std::move(icon));
        }
        return list;
    }();
    return *items;
}

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_ZipExportIco(benchmark::State& state)
{
    const TIconList& items = Library();
    const QString zip = Folder().filePath(QStringLiteral("ours.zip"));
    for (auto _ : state)
        if (!WriteItemsZip(items, QStringLiteral("ico"), QString(), zip))
            state.SkipWithError("export failed");
    state.counters["bytes"] = double(QFile(zip).size());
}

// The reference: the same items as .ico files, zipped by Info-ZIP's zip.
void BM_ReferenceZipTool(benchmark::State& state)
{
    const TIconList& items = Library();
    const QString folder = Folder().filePath(QStringLiteral("icons"));
    QDir().mkpath(folder);
    for (int i = 0; i < items.Count(); ++i)
        items.GetIcon(i)->SaveToFile(folder + QStringLiteral("/%1.ico").arg(i));
    const QString zip = Folder().filePath(QStringLiteral("reference.zip"));
    for (auto _ : state) {
        QFile::remove(zip);
        QProcess p;
        p.setWorkingDirectory(folder);
        p.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), zip, QStringLiteral(".")});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("zip failed (Debian package zip)");
            return;
        }
    }
    state.counters["bytes"] = double(QFile(zip).size());
}

void BM_CollectionWrite(benchmark::State& state)
{
    const TIconList& items = Library();
    const TLibrarySources sources;
    const QString file = Folder().filePath(QStringLiteral("lib.icc"));
    for (auto _ : state)
        WriteIconCollection(file, items, sources);
    state.counters["bytes"] = double(QFile(file).size());
}

void BM_CollectionRead(benchmark::State& state)
{
    const QString file = Folder().filePath(QStringLiteral("lib.icc"));
    WriteIconCollection(file, Library(), TLibrarySources());
    for (auto _ : state) {
        TIconList items;
        TLibrarySources sources;
        OpenIconCollection(file, items, sources);
        benchmark::DoNotOptimize(items.Count());
    }
}

} // namespace

BENCHMARK(BM_ReferenceZipTool)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(BM_ZipExportIco)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(BM_CollectionWrite)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(BM_CollectionRead)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
