// The library's folder searches on a generated tree of 10,000 files in 400 folders (7,000 icons
// of three images, 3,000 other files) beside the system's tools in the same run: the walk with
// the default masks against `find DIR -type f`, and the tree scan that reads every icon into a
// library against `find DIR -name '*.ico' -exec icotool -l {} +` (without and with duplicates
// excluded). The tools run as child processes; counters give the ratios.
#include "bench/smoke.h"
#include "foundation/afilesys.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "libraries/ulib_add.h"
#include "libraries/ulib_model.h"
#include "libraries/ulib_search_model.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace glint;

namespace {

// 10,000 files (7,000 icons of three images); 1,000 in smoke mode.
const int kFiles = glint::bench::Scale(10000, 1000);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 70 different icons of 16, 32 and 48 pixels, cycled over the icon files.
QByteArray IconVariant(int n)
{
    TAdvancedIcon icon;
    uint32_t seed = uint32_t(n) * 2654435761u + 1;
    for (int side : {16, 32, 48}) {
        TBitmap b(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                seed = seed * 1664525u + 1013904223u;
                reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = 0xFF000000u | (seed >> 8);
            }
        icon.Images().AddBitmap(b, nullptr);
    }
    TMemoryStream stream;
    icon.SaveToStream(stream);
    return stream.Bytes();
}

struct Tree {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QString root;
};

const Tree& TheTree()
{
    static const Tree tree = [] {
        Tree t;
        t.root = t.dir->path() + QStringLiteral("/tree/");
        QStringList folders;
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 20; ++b)
                folders << t.root + QStringLiteral("d%1/e%2/").arg(a).arg(b);
        std::vector<QByteArray> icons;
        for (int n = 0; n < 70; ++n)
            icons.push_back(IconVariant(n));
        int iconCount = 0;
        for (int i = 0; i < kFiles; ++i) {
            const QString& folder = folders[i % folders.size()];
            QDir().mkpath(folder);
            const bool icon = i % 10 < 7;
            QFile f(folder + (icon ? QStringLiteral("i%1.ico") : QStringLiteral("o%1.dat.txt")).arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(icon ? icons[size_t(iconCount++ % 70)] : QByteArray(300, 'o'));
        }
        return t;
    }();
    return tree;
}

// The tool's standard output lines, -1 when it failed.
int RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return -1;
    return int(p.readAllStandardOutput().count('\n'));
}

// The walk of the scans: every folder once, its matching files.
int OurWalk(const QString& root)
{
    QStringList folders;
    ListScanFolderTree(folders, root, {}, {});
    QStringList files;
    const TSearchMasks masks(DefaultIconMask());
    for (const QString& folder : folders)
        ListMatchingFiles(folder, masks, files);
    return int(files.size());
}

class TBenchAddHost : public TLibraryAddHost {
public:
    bool StopRequested() const override { return false; }
    void SetStopRequested(bool) override {}
    bool AskSize(int&, int&, bool&, int&) override { return false; }
    void SetModified() override {}
};

// The tree scan over a library of its own, the adds as the icon library makes them.
class TBenchScanHost : public TScanHost {
public:
    TBenchScanHost() : adder_(library_, sources_, addHost_) {}
    int ItemCount() const override { return library_.Icons.Count(); }
    void AddFileToLibrary(const QString& file, bool silent, QStringList& errors) override
    {
        adder_.AddFileToLibrary(file, QString(), &errors, silent, false, 0);
    }
    void AddItemWithoutDuplicates(const QString& file, QStringList& errors) override
    {
        adder_.AddItemWithoutDuplicates(file, QString(), 0, a_, b_, hashes_, &errors);
    }
    bool DuplicateKeysEmpty() const override { return hashes_.empty(); }
    void BuildDuplicateKeys() override { adder_.BuildDuplicateHashes(hashes_, a_, b_); }
    void FolderVisited() override {}
    void ShowAddedItems(int& lastCount) override { lastCount = ItemCount(); }
    void SetStatus(int, const QString&) override {}
    QString ProgressCaption() const override { return {}; }
    void SetProgressCaption(const QString&) override {}
    void SetProgressPath(const QString&) override {}
    void SetProgressFile(const QString&) override {}
    void SetProgressCount(int) override {}
    bool ProgressStopped() const override { return false; }
    bool ProgressPaused() const override { return false; }
    bool& StopFlag() override { return stop_; }
    void ProcessMessages() override {}
    void Sleep(int) override {}

private:
    TIconLibrary library_;
    TItemSources sources_;
    TBenchAddHost addHost_;
    TLibraryAdder adder_;
    std::vector<uint32_t> hashes_;
    TBitmap a_, b_;
    bool stop_ = false;
};

int OurTreeScan(const QString& root, bool excludeDups)
{
    TBenchScanHost host;
    TScanRules rules;
    rules.Late = true;
    rules.ExcludeDups = excludeDups;
    QStringList errors;
    ScanFolderTree(host, root, QStringLiteral("*.ico"), rules, errors);
    return host.ItemCount();
}

void BM_WalkVsFind(benchmark::State& state)
{
    const Tree& tree = TheTree();
    if (OurWalk(tree.root) != kFiles / 10 * 7 || RunTool(QStringLiteral("find"), {tree.root, QStringLiteral("-type"), QStringLiteral("f")}) != kFiles) {
        state.SkipWithError("the walk or find did not see the tree");
        return;
    }
    double ours = 0, find = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(OurWalk(tree.root));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(RunTool(QStringLiteral("find"), {tree.root, QStringLiteral("-type"), QStringLiteral("f")}));
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        find += Seconds(t1, t2);
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["find_ms"] = benchmark::Counter(find * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio_goal_2"] = find > 0 ? ours / find : 0;
}
BENCHMARK(BM_WalkVsFind)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(5));

void BM_TreeScanVsIcotool(benchmark::State& state)
{
    const Tree& tree = TheTree();
    const QStringList icotool{tree.root, QStringLiteral("-name"), QStringLiteral("*.ico"), QStringLiteral("-exec"),
                              QStringLiteral("icotool"), QStringLiteral("-l"), QStringLiteral("{}"), QStringLiteral("+")};
    if (RunTool(QStringLiteral("find"), icotool) != kFiles / 10 * 7 * 3) {
        state.SkipWithError("icotool (package icoutils) did not list the tree's images");
        return;
    }
    double ours = 0, dups = 0, tool = 0;
    int items = 0, kept = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        items = OurTreeScan(tree.root, false);
        const auto t1 = Clock::now();
        kept = OurTreeScan(tree.root, true);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(RunTool(QStringLiteral("find"), icotool));
        const auto t3 = Clock::now();
        ours += Seconds(t0, t1);
        dups += Seconds(t1, t2);
        tool += Seconds(t2, t3);
    }
    if (items != kFiles / 10 * 7 || kept != 70) {
        state.SkipWithError(QStringLiteral("the scan read %1 icons, %2 without duplicates").arg(items).arg(kept).toStdString().c_str());
        return;
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["dups_ms"] = benchmark::Counter(dups * 1000, benchmark::Counter::kAvgIterations);
    state.counters["icotool_ms"] = benchmark::Counter(tool * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio_goal_3"] = tool > 0 ? ours / tool : 0;
    state.counters["dups_ratio_goal_5"] = tool > 0 ? dups / tool : 0;
}
BENCHMARK(BM_TreeScanVsIcotool)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(2));

} // namespace
