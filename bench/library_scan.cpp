// The library's folder searches. The walk with the default masks over a generated tree of 10,000
// files in 400 folders against `find DIR -type f`; and Find in Folder's scan of 100, 1,000 and
// 5,000 real icons into a library against a Qt program that walks the same folders, reads each
// icon's directory and keeps every image's entry and stored bytes: the work a scan owes until an
// image is drawn; with duplicates excluded (the program's default) both sides also decode every
// image for a key and keep only new icons. Both scans run as whole processes, alternated, their
// image lists (sizes, depths, which images are held as PNG) compared first; counters give the
// scan's time per icon and each side's peak resident set.
#include "bench/child.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "foundation/afilesys.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "libraries/model/ulib_add.h"
#include "libraries/model/ulib_model.h"
#include "libraries/model/ulib_search_model.h"
#include "platform/Endian.h"
#include "platform/Heap.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"
#include "shell/model/Settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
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
    const TIconList& Items() const { return library_.Icons; }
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

// ---- Find in Folder over real icons, against a peer that keeps the same data ----

// Distinct real icons: Adwaita's 16, 32 and 48 pixel pictures and its 512 one made 256 by
// ImageMagick, packed by icotool with the 256 one stored as PNG, as icons ship today.
struct TRealIcons {
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    std::vector<QByteArray> files;
    QString error;
};

bool RunQuiet(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

const TRealIcons& RealIcons()
{
    static const TRealIcons icons = [] {
        TRealIcons t;
        const QString theme = QStringLiteral("/usr/share/icons/Adwaita/");
        QStringList names;
        QDirIterator it(theme + "512x512", {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next().mid(theme.size() + 8);
            if (QFile::exists(theme + "16x16/" + name) && QFile::exists(theme + "32x32/" + name) &&
                QFile::exists(theme + "48x48/" + name))
                names << name;
        }
        names.sort();
        names = names.mid(0, glint::bench::Scale(40, 2));
        for (int k = 0; k < names.size(); ++k) {
            const QString big = t.dir->filePath(QStringLiteral("%1-256.png").arg(k));
            const QString ico = t.dir->filePath(QStringLiteral("%1.ico").arg(k));
            if (!RunQuiet("convert-im6.q16", {theme + "512x512/" + names[k], "-resize", "256x256", "PNG32:" + big}) ||
                !RunQuiet("icotool", {"-c", "-o", ico, theme + "16x16/" + names[k], theme + "32x32/" + names[k],
                                      theme + "48x48/" + names[k], "-r", big})) {
                t.error = "imagemagick or icoutils could not make the icons";
                return t;
            }
            QFile f(ico);
            f.open(QIODevice::ReadOnly);
            t.files.push_back(f.readAll());
        }
        if (t.files.empty())
            t.error = "no Adwaita icons of 16, 32, 48 and 512 pixels (adwaita-icon-theme)";
        return t;
    }();
    return icons;
}

// A folder of n of those icons, a hundred to a subfolder, made once per size.
QString IconFolder(int n)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[n];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const TRealIcons& icons = RealIcons();
        for (int i = 0; i < n && !icons.files.empty(); ++i) {
            const QString folder = dir->filePath(QStringLiteral("d%1").arg(i / 100));
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/i%1.ico").arg(i, 5, 10, QChar(u'0')));
            f.open(QIODevice::WriteOnly);
            f.write(icons.files[size_t(i) % icons.files.size()]);
        }
    }
    return dir->path();
}

// One line per image, the same for both sides: item, index, size, depth, whether it is held as PNG.
QString ImageLine(const QString& item, int k, int w, int h, int bits, bool png)
{
    return QStringLiteral("%1 %2 %3x%4 %5 %6\n").arg(item).arg(k).arg(w).arg(h).arg(bits).arg(png ? "png" : "dib");
}

// Writes the scan's seconds and its image lines into the folder.
void WriteScanResult(const QString& out, double seconds, QString lines)
{
    QFile t(out + "/seconds");
    t.open(QIODevice::WriteOnly);
    t.write(QByteArray::number(seconds, 'g', 9));
    QFile l(out + "/images");
    l.open(QIODevice::WriteOnly);
    QStringList sorted = lines.split(u'\n', Qt::SkipEmptyParts);
    sorted.sort();
    l.write(sorted.join(u'\n').toUtf8());
}

// Ours: Find in Folder's scan into a library, as the program runs it (heap settled).
int OurScanChild(const QString& root, const QString& out, bool dups)
{
    SettleHeap();
    const auto t0 = Clock::now();
    TBenchScanHost host;
    TScanRules rules;
    rules.Late = true;
    rules.ExcludeDups = dups;
    QStringList errors;
    ScanFolderTree(host, root, QStringLiteral("*.ico"), rules, errors);
    const double seconds = Seconds(t0, Clock::now());
    QString lines;
    const TIconList& items = host.Items();
    for (int i = 0; i < items.Count(); ++i)
        for (int k = 0; k < items.GetIcon(i)->Images().Count(); ++k) {
            const TSubIcon& image = *items.GetIcon(i)->Images()[k];
            lines += ImageLine(dups ? QStringLiteral("-") : items.Name(i), k, image.GetWidth(), image.GetHeight(),
                               image.GetBitsPerPixel(), image.UnpackDeferred());
        }
    WriteScanResult(out, seconds, lines);
    return errors.isEmpty() ? 0 : 1;
}

// The peer: a Qt program that walks the same folders, reads each icon's directory and keeps
// every image's entry and stored bytes. With dups it also decodes every image (Qt's ICO reader)
// for a key of the icon's pixels, as ours draws them for its duplicate key, and keeps only icons
// whose pixels it has not kept yet.
int PeerScanChild(const QString& root, const QString& out, bool dups)
{
    std::set<QByteArray> keys;
    struct TKept {
        QByteArray entry, data;
    };
    std::vector<std::pair<QString, std::vector<TKept>>> kept;
    const auto t0 = Clock::now();
    QDirIterator it(root, {"*.ico"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = f.readAll();
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
        if (bytes.size() < 6 || GetU16LE(p) != 0 || GetU16LE(p + 2) != 1)
            continue;
        std::vector<TKept> images;
        const int count = GetU16LE(p + 4);
        for (int k = 0; k < count && 6 + 16 * (k + 1) <= bytes.size(); ++k) {
            const uint8_t* e = p + 6 + 16 * k;
            const uint32_t size = GetU32LE(e + 8), offset = GetU32LE(e + 12);
            if (uint64_t(offset) + size > uint64_t(bytes.size()))
                continue;
            images.push_back({bytes.mid(6 + 16 * k, 12), bytes.mid(qsizetype(offset), qsizetype(size))});
        }
        if (dups) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "ico");
            QCryptographicHash key(QCryptographicHash::Md5);
            for (int k = 0; k < reader.imageCount() && reader.jumpToImage(k); ++k) {
                QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
                // A fully transparent pixel counts as 0 whatever colour it carries, as ours compares.
                for (int y = 0; y < image.height(); ++y) {
                    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if (qAlpha(row[x]) == 0)
                            row[x] = 0;
                }
                key.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
            }
            if (!keys.insert(key.result()).second)
                continue;
        }
        kept.emplace_back(dups ? QStringLiteral("-") : QFileInfo(f.fileName()).completeBaseName(), std::move(images));
    }
    const double seconds = Seconds(t0, Clock::now());
    QString lines;
    for (const auto& [name, images] : kept)
        for (size_t k = 0; k < images.size(); ++k) {
            const auto* d = reinterpret_cast<const uint8_t*>(images[k].data.constData());
            const bool png = images[k].data.startsWith("\x89PNG");
            const int w = png ? int(GetU32BE(d + 16)) : GetI32LE(d + 4);
            const int h = png ? int(GetU32BE(d + 20)) : GetI32LE(d + 8) / 2;
            const int bits = png ? (d[25] == 6 ? 32 : d[25] == 2 ? 24 : d[24]) : GetU16LE(d + 12) * GetU16LE(d + 14);
            lines += ImageLine(name, int(k), w, h, bits, png);
        }
    WriteScanResult(out, seconds, lines);
    return 0;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// n icons scanned by both sides as whole processes, alternated; the scan's own time (read from
// the child) per icon and each side's peak resident set.
void BM_FindInFolderVsDirectoryReader(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool dups = state.range(1) != 0;
    if (!RealIcons().error.isEmpty())
        return state.SkipWithError(qPrintable(RealIcons().error));
    const QString root = IconFolder(n);
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> ourTimes, peerTimes;
    const auto side = [&](const char* mode, std::vector<double>& times) {
        return [&, mode](const QString& folder, bench::TChildUsage& usage) {
            if (!bench::RunChild({self, mode, root, folder, dups ? "dups" : "all"}, usage))
                return false;
            times.push_back(FileBytes(folder + "/seconds").toDouble());
            return true;
        };
    };
    const bench::TNamedSide ours{side("--scan-ours", ourTimes), "our scan failed"};
    const bench::TNamedSide peer{side("--scan-peer", peerTimes), "the peer scan failed"};
    const auto same = [&](const QString& a, const QString& b) -> QString {
        const QByteArray x = FileBytes(a + "/images"), y = FileBytes(b + "/images");
        if (!dups && x.count('\n') + 1 != qsizetype(n) * 4)
            return QStringLiteral("%1 image lines for %2 icons").arg(x.count('\n') + 1).arg(n);
        if (x == y)
            return {};
        const QList<QByteArray> p = x.split('\n'), q = y.split('\n');
        for (qsizetype i = 0; i < std::min(p.size(), q.size()); ++i)
            if (p[i] != q[i])
                return QString::fromUtf8(p[i] + " against " + q[i]);
        return QStringLiteral("%1 lines against %2").arg(p.size()).arg(q.size());
    };
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, ours, peer, same, mine, theirs))
        return;
    // The first run of each side was the comparison.
    const auto perIconMs = [&](const std::vector<double>& t) {
        double sum = 0;
        for (size_t i = 1; i < t.size(); ++i)
            sum += t[i];
        return t.size() > 1 ? sum / double(t.size() - 1) / n * 1000 : 0;
    };
    const double our = perIconMs(ourTimes), their = perIconMs(peerTimes);
    state.counters["icons"] = n;
    state.counters["ours_ms_per_icon"] = our;
    state.counters["peer_ms_per_icon"] = their;
    state.counters["ours_peak_MB"] = double(mine.peakKb) / 1024;
    state.counters["peer_peak_MB"] = double(theirs.peakKb) / 1024;
    state.counters["time ours/peer"] = their > 0 ? our / their : 0;
    state.counters["cpu ours/peer"] = theirs.cpu > 0 ? mine.cpu / theirs.cpu : 0;
}
BENCHMARK(BM_FindInFolderVsDirectoryReader)
    ->Apply([](benchmark::internal::Benchmark* b) {
        // Icons, and whether duplicates are excluded (the program's default).
        for (int dups : {0, 1}) {
            if (glint::bench::Smoke())
                b->Args({12, dups});
            else
                b->Args({100, dups})->Args({1000, dups})->Args({5000, dups});
        }
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(3));
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--scan-ours") == 0)
        return OurScanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::strcmp(argv[4], "dups") == 0);
    if (argc == 5 && std::strcmp(argv[1], "--scan-peer") == 0)
        return PeerScanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::strcmp(argv[4], "dups") == 0);
    return glint::bench::RunBenchmarks(argc, argv);
}
