// The library's folder searches. The walk with the default masks over a generated tree of 10,000
// files in 400 folders against `find DIR -type f`; and Find in Folder's scan of 100, 1,000 and
// 5,000 icons into a library against a Qt program that walks the same folders, reads each icon's
// directory and keeps every image's entry and stored bytes: the work a scan owes until an image
// is drawn; with duplicates excluded (the program's default) both sides also decode every image
// for the same kind of key (a sum of sides and CRC-32s of the colour rows) and, when a key is
// met again, compare the pictures with the kept icon's, keeping only new icons. Two inputs: icons
// packed by icotool from Adwaita's pictures (32-bit images and an 8-bit RGBA PNG), and icons like
// real ones (bench/real_icons.h: bitmaps of every depth, PNG images of every colour type and
// depth, tRNS, odd sides). Both scans run as whole processes, alternated, their image lists
// (item, sides, what each image stores: the bitmap's depth or the PNG's colour type and depth)
// compared first; counters give the scan's time per icon and each side's peak resident set. And
// Find in Folder over a module padded to 1.2 GB against the same scan over its original. And the
// raw scan of a module of 1,200 large PNG pictures cut short, against the normal reader of the
// whole module (BM_RawScanVsReader).
#include "bench/child.h"
#include "bench/icon_dll.h"
#include "bench/large_pictures.h"
#include "bench/real_icons.h"
#include "bench/smoke.h"
#include "bench/support/run.h"
#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_add_ahead.h"
#include "libraries/model/library_model.h"
#include "libraries/model/library_search_model.h"
#include "platform/endian.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "tests/support/LibraryScanHost.h"

#include <QBuffer>
#include <QCoreApplication>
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <zlib.h>

using namespace glint;

namespace {

// 10,000 files (7,000 icons of three images); 1,000 in smoke mode.
const int kFiles = glint::bench::Scale(10000, 1000);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 70 different icons of 16, 32 and 48 pixels, cycled over the icon files.
QByteArray IconVariant(int n)
{
    TIcon icon;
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

// The inputs: Adwaita's icons packed by icotool, or icons like real ones.
enum TInput { kAdwaita = 0, kRealMix = 1 };

const std::vector<QByteArray>& InputFiles(int input)
{
    return input == kRealMix ? bench::RealIconMix().files : RealIcons().files;
}

QString InputError(int input)
{
    return input == kRealMix ? bench::RealIconMix().error : RealIcons().error;
}

// A folder of n icons of the input, a hundred to a subfolder, made once per size and input.
QString IconFolder(int n, int input)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[{n, input}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const std::vector<QByteArray>& files = InputFiles(input);
        for (int i = 0; i < n && !files.empty(); ++i) {
            const QString folder = dir->filePath(QStringLiteral("d%1").arg(i / 100));
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/i%1.ico").arg(i, 5, 10, QChar(u'0')));
            f.open(QIODevice::WriteOnly);
            f.write(files[size_t(i) % files.size()]);
        }
    }
    return dir->path();
}

// One line per image, the same for both sides: item, index, size, and what the image stores: a
// bitmap's depth, or a PNG's colour type and bit depth.
QString ImageLine(const QString& item, int k, int w, int h, const QByteArray& stored)
{
    const auto* d = reinterpret_cast<const uint8_t*>(stored.constData());
    const bool png = stored.size() > 26 && stored.startsWith("\x89PNG");
    const QString kind = png ? QStringLiteral("png%1/%2").arg(d[25]).arg(d[24])
                             : QStringLiteral("dib%1").arg(stored.size() >= 16 ? GetU16LE(d + 12) * GetU16LE(d + 14) : -1);
    return QStringLiteral("%1 %2 %3x%4 %5\n").arg(item).arg(k).arg(w).arg(h).arg(kind);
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
int OurScanChild(const QString& root, const QString& out, bool dups, const QString& masks = QStringLiteral("*.ico"))
{
    SettleHeap();
    const auto t0 = Clock::now();
    test::TLibraryScanHost host;
    TScanRules rules;
    rules.Late = true;
    rules.ExcludeDups = dups;
    QStringList errors;
    ScanFolderTree(host, root, masks, rules, errors);
    const double seconds = Seconds(t0, Clock::now());
    QString lines;
    const TIconList& items = host.Items();
    for (int i = 0; i < items.Count(); ++i)
        for (int k = 0; k < items.GetIcon(i)->Images().Count(); ++k) {
            const TIconImage& image = *items.GetIcon(i)->Images()[k];
            TIconDirEntry entry;
            lines += ImageLine(dups ? QStringLiteral("-") : items.Name(i), k, image.GetWidth(), image.GetHeight(),
                               image.FileData(entry));
        }
    WriteScanResult(out, seconds, lines);
    return errors.isEmpty() ? 0 : 1;
}

// The peer's key of an icon's pictures, the same kind of sum as ours: per image its sides and the
// CRC-32 of its colour rows as 24-bit rows whose width is taken up to a multiple of 4 (zeros).
uint32_t PeerKey(const std::vector<QImage>& images)
{
    uint32_t sum = 0;
    std::vector<uint8_t> row;
    for (const QImage& decoded : images) {
        const QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
        const int w = image.width(), h = image.height();
        sum += uint32_t(w) + 32u * uint32_t(h);
        if (w == 0 || h == 0) continue;
        const int w4 = (w + 3) & ~3;
        row.assign(size_t(w4) * 3, 0);
        uLong crc = crc32(0, nullptr, 0);
        for (int y = h - 1; y >= 0; --y) {
            const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                row[3 * size_t(x)] = uint8_t(qBlue(p[x]));
                row[3 * size_t(x) + 1] = uint8_t(qGreen(p[x]));
                row[3 * size_t(x) + 2] = uint8_t(qRed(p[x]));
            }
            crc = crc32(crc, row.data(), uInt(row.size()));
        }
        sum += uint32_t(crc);
    }
    return sum == 0 ? 1 : sum;
}

// Every image Qt's ICO reader decodes from the bytes; a 16-bit RGB PNG with a colour key, which
// Qt decodes wrongly, is decoded without its key and the key applied to the pixels after.
std::vector<QImage> PeerDecode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int k = 0; k < reader.imageCount() && reader.jumpToImage(k); ++k) {
        QImage image = reader.read();
        const uint8_t* e = p + 6 + 16 * k;
        const uint64_t size = GetU32LE(e + 8), offset = GetU32LE(e + 12);
        QByteArray plain;
        uint32_t key = 0;
        if (offset + size <= uint64_t(bytes.size()) &&
            bench::SixteenBitRgbKey(bytes.mid(qsizetype(offset), qsizetype(size)), plain, key)) {
            image = QImage::fromData(plain, "png").convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((row[x] & 0xFFFFFFu) == key) row[x] = 0;
            }
        }
        out.push_back(std::move(image));
    }
    return out;
}

// Whether two lists of pictures are equal, a fully transparent pixel counting as 0 whatever
// colour it carries, as ours compares.
bool SamePeerPictures(const std::vector<QImage>& a, const std::vector<QImage>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const QImage p = a[i].convertToFormat(QImage::Format_ARGB32), q = b[i].convertToFormat(QImage::Format_ARGB32);
        if (p.size() != q.size()) return false;
        for (int y = 0; y < p.height(); ++y) {
            const auto* u = reinterpret_cast<const QRgb*>(p.constScanLine(y));
            const auto* v = reinterpret_cast<const QRgb*>(q.constScanLine(y));
            for (int x = 0; x < p.width(); ++x)
                if ((qAlpha(u[x]) ? u[x] : 0) != (qAlpha(v[x]) ? v[x] : 0)) return false;
        }
    }
    return true;
}

// The peer: a Qt program that walks the same folders, reads each icon's directory and keeps
// every image's entry and stored bytes. With dups it also decodes every image (Qt's ICO reader)
// for a key of the icon's pixels, as ours draws them for its duplicate key, and on a key it has
// met before decodes the kept icon again and compares the pictures, keeping only new icons.
int PeerScanChild(const QString& root, const QString& out, bool dups)
{
    std::multimap<uint32_t, size_t> keys;
    struct TKept {
        QByteArray entry, data;
    };
    std::vector<std::pair<QString, std::vector<TKept>>> kept;
    // An icon file of the kept images, for decoding them again.
    const auto rebuild = [](const std::vector<TKept>& images) {
        QByteArray file(6 + 16 * qsizetype(images.size()), '\0');
        auto* p = reinterpret_cast<uint8_t*>(file.data());
        PutU16LE(p + 2, 1);
        PutU16LE(p + 4, uint16_t(images.size()));
        for (size_t k = 0; k < images.size(); ++k) {
            std::memcpy(p + 6 + 16 * k, images[k].entry.constData(), 12);
            PutU32LE(p + 6 + 16 * k + 12, uint32_t(file.size()));
            file += images[k].data;
            p = reinterpret_cast<uint8_t*>(file.data());
        }
        return file;
    };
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
            const std::vector<QImage> pictures = PeerDecode(bytes);
            const uint32_t key = PeerKey(pictures);
            bool duplicate = false;
            for (auto [at, end] = keys.equal_range(key); at != end && !duplicate; ++at)
                duplicate = SamePeerPictures(pictures, PeerDecode(rebuild(kept[at->second].second)));
            if (duplicate)
                continue;
            keys.emplace(key, kept.size());
        }
        kept.emplace_back(dups ? QStringLiteral("-") : QFileInfo(f.fileName()).completeBaseName(), std::move(images));
    }
    const double seconds = Seconds(t0, Clock::now());
    QString lines;
    for (const auto& [name, images] : kept)
        for (size_t k = 0; k < images.size(); ++k) {
            const QByteArray& data = images[k].data;
            const auto* d = reinterpret_cast<const uint8_t*>(data.constData());
            const bool png = data.startsWith("\x89PNG");
            const int w = png ? int(GetU32BE(d + 16)) : GetI32LE(d + 4);
            const int h = png ? int(GetU32BE(d + 20)) : GetI32LE(d + 8) / 2;
            lines += ImageLine(name, int(k), w, h, data);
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
    const int input = int(state.range(2));
    if (!InputError(input).isEmpty())
        return state.SkipWithError(qPrintable(InputError(input)));
    const QString root = IconFolder(n, input);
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
        if (!dups && input == kAdwaita && x.count('\n') + 1 != qsizetype(n) * 4)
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
        // Icons, whether duplicates are excluded (the program's default), and the input.
        for (int input : {kAdwaita, kRealMix})
            for (int dups : {0, 1}) {
                if (glint::bench::Smoke())
                    b->Args({12, dups, input});
                else
                    b->Args({100, dups, input})->Args({1000, dups, input})->Args({5000, dups, input});
            }
    })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(3));
// Find in Folder's scan on the machine's cores against the same scan on one thread: the same
// program on the same n icons like real ones, as whole processes alternated, their image lists
// (with item names) compared first. Counters: wall and CPU seconds of each, and the ratios.
void BM_FindInFolderAllThreadsVsOneThread(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool dups = state.range(1) != 0;
    if (!InputError(kRealMix).isEmpty())
        return state.SkipWithError(qPrintable(InputError(kRealMix)));
    const QString root = IconFolder(n, kRealMix);
    const QString self = QCoreApplication::applicationFilePath();
    const auto side = [&](int threads) {
        return [&, threads](const QString& folder, bench::TChildUsage& usage) {
            return bench::RunChild({self, "--threads", QString::number(threads), "--scan-ours", root, folder,
                                    dups ? "dups" : "all"},
                                   usage);
        };
    };
    const bench::TNamedSide all{side(0), "the scan on all threads failed"};
    const bench::TNamedSide one{side(1), "the scan on one thread failed"};
    const auto same = [&](const QString& a, const QString& b) -> QString {
        const QByteArray x = FileBytes(a + "/images"), y = FileBytes(b + "/images");
        if (x.isEmpty())
            return QStringLiteral("no images");
        return x == y ? QString() : QStringLiteral("the image lists differ");
    };
    bench::TChildUsage many, single;
    if (!bench::CompareThenTime(state, all, one, same, many, single))
        return;
    const double iterations = double(state.iterations());
    state.counters["icons"] = n;
    state.counters["threads"] = std::min(BatchThreads(), dups ? kKeyedAddReadAheadThreads : kAddReadAheadThreads);
    state.counters["all_wall_s"] = many.wall / iterations;
    state.counters["one_wall_s"] = single.wall / iterations;
    state.counters["all_cpu_s"] = many.cpu / iterations;
    state.counters["one_cpu_s"] = single.cpu / iterations;
    state.counters["wall all/one"] = single.wall > 0 ? many.wall / single.wall : 0;
    state.counters["cpu all/one"] = single.cpu > 0 ? many.cpu / single.cpu : 0;
}
BENCHMARK(BM_FindInFolderAllThreadsVsOneThread)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int dups : {0, 1})
            b->Args({glint::bench::Scale(1000, 12), dups});
    })
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(glint::bench::Iters(3));
// ---- Find in Folder over a large module, against the same scan over its original ----

// A folder holding the 200-group DLL of bench/icon_dll.h, and one holding a copy of it padded with
// a hole to 1.2 GB (120 MB in smoke mode; a module that large, costing no disk): the scan reads a module's headers,
// directory and groups, so both take about the same time and memory. Both scans run as whole
// processes, alternated, their image lists (item names, sides, what each image stores) compared
// first, with and without duplicates excluded. Counters: each scan's seconds and peak resident
// set, and the ratios of the large one's.
void BM_FindInFolderLargeModuleVsOriginal(benchmark::State& state)
{
    const bool dups = state.range(0) != 0;
    const bench::TIconDll& dll = bench::IconDll();
    if (!dll.ok)
        return state.SkipWithError("mingw, ImageMagick or icoutils could not make the icon library");
    static QTemporaryDir dirs;
    const QString original = dirs.path() + QStringLiteral("/original"), large = dirs.path() + QStringLiteral("/large");
    const qint64 size = qint64(glint::bench::Scale(1200, 120)) << 20;
    if (!QFile::exists(large + QStringLiteral("/lib.dll"))) {
        QDir().mkpath(original);
        QDir().mkpath(large);
        if (!QFile::copy(dll.Path(QStringLiteral("lib32.dll")), original + QStringLiteral("/lib.dll")) ||
            !QFile::copy(dll.Path(QStringLiteral("lib32.dll")), large + QStringLiteral("/lib.dll")) ||
            !QFile::resize(large + QStringLiteral("/lib.dll"), size))
            return state.SkipWithError("the folders could not be made");
    }
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> largeTimes, originalTimes;
    const auto side = [&](const QString& root, std::vector<double>& times) {
        return [&, root](const QString& folder, bench::TChildUsage& usage) {
            if (!bench::RunChild({self, "--scan-ours", root, folder, dups ? "dups" : "all", "*.dll"}, usage))
                return false;
            times.push_back(FileBytes(folder + "/seconds").toDouble());
            return true;
        };
    };
    const bench::TNamedSide big{side(large, largeTimes), "the scan of the large module failed"};
    const bench::TNamedSide small{side(original, originalTimes), "the scan of the original failed"};
    const auto same = [&](const QString& a, const QString& b) -> QString {
        const QByteArray x = FileBytes(a + "/images"), y = FileBytes(b + "/images");
        // Every group holds the same icon: with duplicates excluded one item is left.
        if (x.count('\n') + 1 != (dups ? 1 : qsizetype(bench::kDllGroups)) * 5)
            return QStringLiteral("%1 image lines for %2 groups").arg(x.count('\n') + 1).arg(bench::kDllGroups);
        return x == y ? QString() : QStringLiteral("the image lists differ");
    };
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, big, small, same, mine, theirs))
        return;
    // The first run of each side was the comparison.
    const auto mean = [](const std::vector<double>& t) {
        double sum = 0;
        for (size_t i = 1; i < t.size(); ++i)
            sum += t[i];
        return t.size() > 1 ? sum / double(t.size() - 1) : 0;
    };
    const double ours = mean(largeTimes), theirsSeconds = mean(originalTimes);
    state.counters["module_MB"] = double(size >> 20);
    state.counters["large_s"] = ours;
    state.counters["original_s"] = theirsSeconds;
    state.counters["large_peak_MB"] = double(mine.peakKb) / 1024;
    state.counters["original_peak_MB"] = double(theirs.peakKb) / 1024;
    state.counters["time large/original"] = theirsSeconds > 0 ? ours / theirsSeconds : 0;
    state.counters["peak large/original"] = theirs.peakKb > 0 ? double(mine.peakKb) / double(theirs.peakKb) : 0;
}
// Whether duplicates are excluded (the program's default: every image is drawn for its key).
BENCHMARK(BM_FindInFolderLargeModuleVsOriginal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));

// ---- The raw scan of a cut module, against the normal reader of the whole module ----

// A 32-bit module of n groups of one 768 pixel PNG picture each (bench/large_pictures.h, some
// 250 KB each: 1,200 groups make 290 MB; 12 in smoke mode), written by our library writer, which
// puts the group directories after the pictures; and a copy of it cut by 77 KB: its groups are
// lost, so the reader finds none and the raw scan reads the file for the pictures.
struct TCutModule {
    QString whole, cut;
    qint64 bytes = 0;
};

const TCutModule& CutModule(int groups, const QString& folder = {})
{
    static std::map<int, TCutModule> made;
    TCutModule& m = made[groups];
    if (!m.whole.isEmpty())
        return m;
    static QTemporaryDir temporary;
    const QString at = folder.isEmpty() ? temporary.path() : folder;
    const std::vector<QByteArray> pictures = bench::LargePngIcons(8);
    // The pictures stay packed: the library holds what the module will.
    const TIconImage::TDeferUnpacking lazy;
    TIconLibrary library;
    for (int i = 0; i < groups; ++i) {
        TMemoryStream bytes(pictures[size_t(i) % pictures.size()]);
        auto icon = std::make_unique<TIcon>();
        if (!icon->LoadFromStream(bytes))
            return m;
        library.Icons.AddIcon(QStringLiteral("I%1").arg(i), std::move(icon));
    }
    const QString whole = at + QStringLiteral("/whole%1.dll").arg(groups), cut = at + QStringLiteral("/cut%1.dll").arg(groups);
    if (!library.Write32BitFile(whole) || !QFile::copy(whole, cut) || !QFile::resize(cut, QFileInfo(whole).size() - 77 * 1024))
        return m;
    m.whole = whole;
    m.cut = cut;
    m.bytes = QFileInfo(whole).size();
    return m;
}

// A child that opens the module as File > Open reads it (TIconLibrary::LoadFromFile) and writes
// the seconds it took, its peak resident set and, a line an item, each image's sides and depth, with a CRC-32 of the
// picture it draws (colour rows and mask) when pixels is set: that draws every image, so the
// timed runs leave it out.
int OpenModuleChild(const QString& path, const QString& folder, bool pixels)
{
    const auto start = Clock::now();
    TIconLibrary library;
    library.LoadFromFile(path);
    const double seconds = Seconds(start, Clock::now());
    QByteArray lines;
    for (int i = 0; i < library.GetCount(); ++i) {
        for (const auto& image : library.GetIcon(i)->Images()) {
            lines += QByteArray::number(image->GetWidth()) + 'x' + QByteArray::number(image->GetHeight()) + 'x' +
                     QByteArray::number(image->GetBitsPerPixel());
            if (pixels) {
                TBitmap colour, mask;
                image->Render(nullptr, &colour, 0, &mask);
                uLong crc = crc32(0, nullptr, 0);
                for (const TBitmap* b : {&colour, &mask})
                    crc = crc32(crc, b->Bits(), uInt(b->BitsSize()));
                lines += ' ' + QByteArray::number(qulonglong(crc), 16);
            }
            lines += ' ';
        }
        lines += '\n';
    }
    // The peak of this program alone: the one the parent learns of a child counts the parent's
    // own resident set, which the child has until it starts the program.
    QByteArray peak;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0);
    QFile out(folder + QStringLiteral("/items")), time(folder + QStringLiteral("/seconds")),
        scanned(folder + QStringLiteral("/scanned")), high(folder + QStringLiteral("/peak_kb"));
    if (!out.open(QIODevice::WriteOnly) || !time.open(QIODevice::WriteOnly) || !scanned.open(QIODevice::WriteOnly) ||
        !high.open(QIODevice::WriteOnly))
        return 1;
    out.write(lines);
    time.write(QByteArray::number(seconds, 'f', 6));
    scanned.write(library.RawScanFirst >= 0 ? "1" : "0");
    high.write(peak);
    return 0;
}

// The cut module's open (the raw scan) against the whole module's (the normal reader), each a
// whole process, alternated; first both draw every picture and must give the same pictures, the
// cut one's last, cut short, left out. Counters: each side's seconds (its read alone) and peak
// resident set, their ratios (goal: the scan near the reader in time, its peak near the file's
// size), and the scan's peak against the module's size.
void BM_RawScanVsReader(benchmark::State& state)
{
    const int groups = glint::bench::Scale(int(state.range(0)), 12);
    const TCutModule& module = CutModule(groups);
    if (module.whole.isEmpty())
        return state.SkipWithError("the module could not be written");
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> scanTimes, readerTimes;
    long scanPeak = 0, readerPeak = 0;
    const auto side = [&](const QString& path, std::vector<double>& times, long& peakKb) {
        return [&, path, first = std::make_shared<bool>(true)](const QString& folder, bench::TChildUsage& usage) {
            QStringList args{self, "--open-module", path, folder};
            if (*first)
                args << "pixels";
            *first = false;
            const bool pixels = args.size() == 5;
            if (!bench::RunChild(args, usage))
                return false;
            times.push_back(FileBytes(folder + "/seconds").toDouble());
            if (!pixels)
                peakKb = std::max(peakKb, FileBytes(folder + "/peak_kb").toLong());
            return true;
        };
    };
    const bench::TNamedSide scan{side(module.cut, scanTimes, scanPeak), "the open of the cut module failed"};
    const bench::TNamedSide reader{side(module.whole, readerTimes, readerPeak), "the open of the whole module failed"};
    const auto same = [&](const QString& a, const QString& b) -> QString {
        if (FileBytes(a + "/scanned") != "1" || FileBytes(b + "/scanned") != "0")
            return QStringLiteral("the cut module was not scanned, or the whole one was");
        QList<QByteArray> x = FileBytes(a + "/items").split('\n'), y = FileBytes(b + "/items").split('\n');
        if (y.size() != groups + 1 || x.size() != groups)
            return QStringLiteral("%1 items scanned and %2 read of %3 groups").arg(x.size() - 1).arg(y.size() - 1).arg(groups);
        for (int i = 0; i + 1 < groups; ++i)
            if (x[i] != y[i] || !x[i].contains("768x768x32 "))
                return QStringLiteral("item %1 differs: %2 against %3").arg(i).arg(QString::fromLatin1(x[i]), QString::fromLatin1(y[i]));
        return {};
    };
    bench::TChildUsage mine, theirs;
    if (!bench::CompareThenTime(state, scan, reader, same, mine, theirs))
        return;
    const auto mean = [](const std::vector<double>& t) {
        double sum = 0;
        for (size_t i = 1; i < t.size(); ++i)
            sum += t[i];
        return t.size() > 1 ? sum / double(t.size() - 1) : 0;
    };
    const double ours = mean(scanTimes), theirsSeconds = mean(readerTimes);
    state.counters["module_MB"] = double(module.bytes) / double(1 << 20);
    state.counters["scan_s"] = ours;
    state.counters["reader_s"] = theirsSeconds;
    state.counters["scan_peak_MB"] = double(scanPeak) / 1024;
    state.counters["reader_peak_MB"] = double(readerPeak) / 1024;
    state.counters["time scan/reader"] = theirsSeconds > 0 ? ours / theirsSeconds : 0;
    state.counters["peak scan/reader"] = readerPeak > 0 ? double(scanPeak) / double(readerPeak) : 0;
    state.counters["peak scan/module"] = module.bytes > 0 ? double(scanPeak) * 1024 / double(module.bytes) : 0;
}
BENCHMARK(BM_RawScanVsReader)->Arg(1200)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --threads N first: the batch threads of a child scan (0: the machine's).
    if (argc >= 3 && std::strcmp(argv[1], "--threads") == 0) {
        SetBatchThreads(std::atoi(argv[2]));
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "--scan-ours") == 0)
        return OurScanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::strcmp(argv[4], "dups") == 0,
                            argc == 6 ? QString::fromLocal8Bit(argv[5]) : QStringLiteral("*.ico"));
    // --make-cut-module FOLDER N: writes the module of N groups and its cut copy as
    // FOLDER/wholeN.dll and FOLDER/cutN.dll, to open by hand.
    if (argc == 4 && std::strcmp(argv[1], "--make-cut-module") == 0) {
        const TCutModule& m = CutModule(std::atoi(argv[3]), QString::fromLocal8Bit(argv[2]));
        std::printf("%s\n%s\n", qPrintable(m.whole), qPrintable(m.cut));
        return m.whole.isEmpty() ? 1 : 0;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--open-module") == 0)
        return OpenModuleChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc == 5);
    if (argc == 5 && std::strcmp(argv[1], "--scan-peer") == 0)
        return PeerScanChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::strcmp(argv[4], "dups") == 0);
    return glint::bench::RunBenchmarks(argc, argv);
}
