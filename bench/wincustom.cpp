// Loading the Customize Windows Icons table when every listed row names an icon of one 300-group
// module (written by our 32-bit library writer), beside one plain load of that module in the same
// iterations. "ratio" is the table's time over the module load's: reading each module once per
// table keeps it small.
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "platform/bitmap.h"
#include "wincustom/model/customizeicons_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace glint;

namespace {

constexpr int kGroups = 300;

// Puts the three folders under one root. Each path ends in a slash, so file names are appended
// directly, and the root must be set before a folder is asked for.
class Services : public TWinServices {
public:
    QString root;
    QString WindowsFolder() const override { return root + QStringLiteral("/Windows/"); }
    QString SystemFolder() const override { return root + QStringLiteral("/Windows/System32/"); }
    QString UserFolder() const override { return root + QStringLiteral("/user/"); }
};

// Makes an opaque icon of three sizes whose pixel pattern depends on the seed.
std::unique_ptr<TIcon> MakeIcon(int seed) {
    auto icon = std::make_unique<TIcon>();
    for (int side : {16, 32, 48}) {
        TBitmap bitmap(side, side, pf32bit);
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bitmap.ScanLine(y));
            // The product wraps at 32 bits and the shift leaves 24, so the top byte stays free for
            // full alpha. With seed 1, the pixel at 0,0 is 0xFF9E3779.
            for (int x = 0; x < side; ++x) row[x] = 0xFF000000u | uint32_t((x * 7 + y * 13 + seed) * 2654435761u >> 8);
        }
        icon->Images().AddBitmap(bitmap, nullptr);
    }
    return icon;
}

// Prepares the module and the key store in a temporary folder that goes away with the fixture. The
// ok flag stays false if either file could not be written.
struct Fixture {
    QTemporaryDir dir;
    Services services;
    QString module, store;
    bool ok = false;
    Fixture() {
        services.root = dir.path();
        // Also creates the Windows folder above it, and has to come before the module is written
        // there.
        QDir().mkpath(services.SystemFolder());
        QDir().mkpath(services.UserFolder());
        TIconLibrary library;
        for (int g = 1; g <= kGroups; ++g) library.Icons.AddIcon(QString::number(g), MakeIcon(g));
        module = services.SystemFolder() + QStringLiteral("shell32.dll");
        if (!library.Write32BitFile(module)) return;
        // Every row of the table names an icon of the module.
        QByteArray reg = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons]\n";
        // Class rows are gathered apart because each opens a section of its own. Written straight
        // into reg, they would pull the '#' rows that follow out of the Shell Icons section.
        QByteArray classes;
        int k = 0;
        for (const TCustomIconRow& row : CustomIconRows) {
            // Steps through the groups by five: rows 0, 1 and 2 get indexes 0, 5 and 10, and row
            // 60 is back at 0. The remainder keeps the index below 300.
            const QByteArray location = module.toUtf8() + "," + QByteArray::number(k++ * 5 % kGroups);
            // The leading '#' only marks the kind of row and is dropped, so an Id of "#3" gives
            // the value name "3".
            if (row.Id[0] == '#') reg += "\"" + QByteArray(row.Id + 1) + "\"=\"" + location + "\"\n";
            else
                classes += "\n[HKEY_CURRENT_USER\\Software\\Classes\\CLSID\\{" + QByteArray(row.Id) + "}\\DefaultIcon]\n\"" +
                           QByteArray(row.ValueName) + "\"=\"" + location + "\"\n";
        }
        store = services.UserFolder() + QStringLiteral("registry.reg");
        QFile file(store);
        ok = file.open(QIODevice::WriteOnly) && file.write(reg + classes) > 0;
    }
};

using Clock = std::chrono::steady_clock;

void BM_LoadIconTableVsOneModuleLoad(benchmark::State& state) {
    Fixture f;
    if (!f.ok) {
        state.SkipWithError("cannot write the module or the key store");
        return;
    }
    // Built once outside the timing, so the loop measures repeated loads on the same model.
    TCustomIconsModel model(f.services, f.store);
    double table = 0, module = 0;
    size_t listed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        model.LoadIconTable();
        const auto t1 = Clock::now();
        // A new library in each round, so each load starts from an empty one. Its construction
        // falls inside the module's time, its destruction does not.
        TIconLibrary library;
        library.LoadFromFile(f.module);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(library.GetCount());
        listed = model.IconItems.size();
        table += std::chrono::duration<double>(t1 - t0).count();
        module += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["rows"] = double(listed);
    // The sums are in seconds. Times 1000 and divided by the iteration count, they become
    // milliseconds per load.
    state.counters["table_ms"] = benchmark::Counter(table * 1000, benchmark::Counter::kAvgIterations);
    state.counters["module_ms"] = benchmark::Counter(module * 1000, benchmark::Counter::kAvgIterations);
    // Both sums cover the same iterations, so no averaging is needed: 30 ms over 25 ms gives 1.2.
    state.counters["ratio"] = module > 0 ? table / module : 0;
}
BENCHMARK(BM_LoadIconTableVsOneModuleLoad)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

} // namespace

int main(int argc, char** argv) {
    // The shared main creates no application object; here one exists for the whole run.
    QCoreApplication app(argc, argv);
    return glint::bench::RunBenchmarks(argc, argv);
}
