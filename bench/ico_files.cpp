// Decoding every image of an icon into 32-bit pixels, in this process from memory, beside Qt's
// ICO reader decoding every image of the same bytes in the same iterations. Qt's reader leaves
// the AND mask of 24-bit images out; its side applies that mask itself after reading, so that
// both do the same work. Before any timing both sides' pictures are compared (same alpha, same
// colour wherever alpha is not 0; where the readers differ by rule, see SameAsPngByRule). Inputs:
// the benchmarks' ten-image icon (bench/ten_icon.h), ten-image icons made by ImageMagick and
// icotool, icons mixing 1- to 32-bit images, icons like real ones (bench/real_icons.h: bitmaps of
// every depth, PNG images of every colour type and depth, odd sides), and the icons Windows
// modules ship (bench/shipped_icons.h: the 225 icon groups of Wine's modules); each first with
// glibc's default heap, then with the heap settled as the program's main settles it. "ratio" is
// our time over Qt's. Saving the ten-image icon is timed alone.
// Icons of one's own are timed the same way when named after the benchmark flags: files, or
// folders whose .ico files (subfolders included) are taken (rows DecodeAll/given_files..., run
// alone unless a --benchmark_filter is given; the smoke run gives them the folder of the icons
// like real ones, with an icon Qt cannot read beside them). A file of which Qt's reader does not
// give every image is left out of both sides, named on the standard error, and counted
// ("left_out").
#include "bench/real_icons.h"
#include "bench/shipped_icons.h"
#include "bench/ten_icon.h"
#include "bench/tool_icons.h"
#include "iconformats/icon.h"
#include "platform/endian.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "bench/support/run.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace glint;

namespace {

using Clock = std::chrono::steady_clock;

// What the icon file stores for image k: the data's offset and size, null when out of bounds.
const uint8_t* StoredImage(const QByteArray& bytes, int k, uint64_t& size)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    if (bytes.size() < 6 || k >= GetU16LE(p + 4) || 6 + 16 * (k + 1) > bytes.size()) return nullptr;
    const uint8_t* e = p + 6 + 16 * k;
    const uint64_t offset = GetU32LE(e + 12);
    size = GetU32LE(e + 8);
    return offset + size <= uint64_t(bytes.size()) ? p + offset : nullptr;
}

// Qt's pictures with the AND mask of every 24-bit bitmap image applied, as ours applies it: a
// set mask bit makes the pixel transparent.
std::vector<QImage> QtDecodeAllMasked(const QByteArray& bytes)
{
    std::vector<QImage> images = bench::QtDecodeAll(bytes);
    for (int k = 0; k < int(images.size()); ++k) {
        uint64_t size = 0;
        const uint8_t* d = StoredImage(bytes, k, size);
        if (!d || size < 40 || GetU32LE(d) != 40 || GetU16LE(d + 14) != 24) continue;
        QImage& image = images[size_t(k)];
        const int w = image.width(), h = image.height();
        const uint64_t colourRow = (uint64_t(w) * 24 + 31) / 32 * 4, maskRow = (uint64_t(w) + 31) / 32 * 4;
        if (40 + (colourRow + maskRow) * uint64_t(h) > size) continue;
        const uint8_t* mask = d + 40 + colourRow * uint64_t(h);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y) {
            const uint8_t* m = mask + maskRow * uint64_t(h - 1 - y);
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                if (m[x >> 3] & (0x80 >> (x & 7))) row[x] = 0;
        }
    }
    return images;
}

// Our pictures against Qt's with the masks applied; for PNG images where the readers differ by
// rule, as bench::SameAsPngByRule says.
QString SameAsQtMasked(const QByteArray& bytes)
{
    TSpanStream in(bytes);
    TIcon icon;
    if (!icon.LoadFromStream(in)) return QStringLiteral("we could not load the icon");
    const bench::TPixelsList ours = bench::DecodeImages(icon);
    const std::vector<QImage> qt = QtDecodeAllMasked(bytes);
    if (ours.size() != qt.size()) return QStringLiteral("%1 images against Qt's %2").arg(ours.size()).arg(qt.size());
    for (size_t k = 0; k < ours.size(); ++k) {
        if (ours[k]->PixelFormat() != pf32bit) return QStringLiteral("image %1 is not 32-bit").arg(k);
        uint64_t size = 0;
        const uint8_t* d = StoredImage(bytes, int(k), size);
        const QByteArray stored = d ? QByteArray(reinterpret_cast<const char*>(d), qsizetype(size)) : QByteArray();
        const QString differs = bench::SameAsPngByRule(bench::ToQImage(*ours[k]), stored, qt[k]);
        if (!differs.isEmpty()) return QStringLiteral("image %1: %2").arg(k).arg(differs);
    }
    return {};
}

void DecodeAllVsQt(benchmark::State& state, const std::vector<QByteArray>& files)
{
    for (const QByteArray& bytes : files) {
        const QString differs = SameAsQtMasked(bytes);
        if (!differs.isEmpty()) {
            state.SkipWithError(qPrintable("the readers disagree: " + differs));
            return;
        }
    }
    double ours = 0, qt = 0;
    for (auto _ : state) {
        for (const QByteArray& bytes : files) {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(bench::OursDecodeAll(bytes));
            const auto t1 = Clock::now();
            if (!getenv("OURS_ONLY")) benchmark::DoNotOptimize(QtDecodeAllMasked(bytes));
            const auto t2 = Clock::now();
            ours += std::chrono::duration<double>(t1 - t0).count();
            qt += std::chrono::duration<double>(t2 - t1).count();
        }
    }
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(qt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = qt > 0 ? ours / qt : 0;
}

enum class TInput { TenImage, ToolTenImage, MixedDepth, RealMix, Shipped };

bool QtReadsEveryImage(const QByteArray& bytes);

// The icons Windows modules ship (bench/shipped_icons.h), read once: the bytes of those whose
// every image Qt's reader gives, and the count of those left out (winecfg's 194 x 313 picture,
// whose entries say 256, Qt's reader gives as none), each named on the standard error once.
struct TShipped {
    std::vector<QByteArray> files;
    int leftOut = 0;
    QString error;
};

const TShipped& Shipped()
{
    static const TShipped shipped = [] {
        TShipped t;
        const bench::TIcons& icons = bench::ShippedIcons();
        t.error = icons.error;
        for (const QString& path : icons.files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                t.error = "cannot read " + path;
                return t;
            }
            const QByteArray bytes = f.readAll();
            if (QtReadsEveryImage(bytes)) {
                t.files.push_back(bytes);
                continue;
            }
            ++t.leftOut;
            std::fprintf(stderr, "left out of both sides, Qt's reader cannot read it: %s\n", qPrintable(path));
        }
        if (t.error.isEmpty() && t.files.empty()) t.error = QStringLiteral("Qt's reader reads none of the shipped icons");
        return t;
    }();
    return shipped;
}

// The rows with the heap as the program settles it (SettleHeap in its main) run after the rows
// with glibc's defaults: the setting lasts for the rest of the process and serves both sides.
void DecodeAll(benchmark::State& state, TInput input, bool settledHeap)
{
    if (settledHeap) SettleHeap();
    if (input == TInput::TenImage) return DecodeAllVsQt(state, {bench::TenImageIcon()});
    if (input == TInput::RealMix) {
        const bench::TRealIconMix& mix = bench::RealIconMix();
        if (!mix.error.isEmpty()) return state.SkipWithError(qPrintable(mix.error));
        return DecodeAllVsQt(state, mix.files);
    }
    if (input == TInput::Shipped) {
        const TShipped& shipped = Shipped();
        if (!shipped.error.isEmpty()) return state.SkipWithError(qPrintable(shipped.error));
        DecodeAllVsQt(state, shipped.files);
        state.counters["left_out"] = shipped.leftOut;
        return;
    }
    const bench::TToolIcons& icons = bench::ToolIcons();
    if (!icons.error.isEmpty()) return state.SkipWithError(qPrintable(icons.error));
    DecodeAllVsQt(state, input == TInput::ToolTenImage ? icons.tenImage : icons.mixed);
}

BENCHMARK_CAPTURE(DecodeAll, ten_image_default_heap, TInput::TenImage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, tool_ten_image_default_heap, TInput::ToolTenImage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, mixed_depth_default_heap, TInput::MixedDepth, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, real_mix_default_heap, TInput::RealMix, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, shipped_default_heap, TInput::Shipped, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, ten_image, TInput::TenImage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, tool_ten_image, TInput::ToolTenImage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, mixed_depth, TInput::MixedDepth, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, real_mix, TInput::RealMix, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeAll, shipped, TInput::Shipped, true)->Unit(benchmark::kMillisecond);

// Saving re-packs the 256 image, which is held as a bitmap after loading.
void BM_SaveOurs(benchmark::State& state)
{
    TSpanStream in(bench::TenImageIcon());
    TIcon icon;
    icon.LoadFromStream(in);
    for (auto _ : state) {
        TMemoryStream out;
        icon.SaveToStream(out);
        benchmark::DoNotOptimize(out.Size());
    }
}
BENCHMARK(BM_SaveOurs)->Unit(benchmark::kMillisecond);

// The icons named on the command line: each file's path and bytes, a folder's .ico files in name
// order.
std::vector<std::pair<QString, QByteArray>> GivenFiles(const QStringList& paths, QString& error)
{
    std::vector<std::pair<QString, QByteArray>> files;
    const auto add = [&](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            error = "cannot read " + path;
            return;
        }
        files.emplace_back(path, f.readAll());
    };
    for (const QString& path : paths) {
        if (!QFileInfo(path).isDir()) {
            add(path);
            continue;
        }
        QStringList found;
        QDirIterator it(path, {"*.ico", "*.ICO"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << it.next();
        found.sort();
        if (found.isEmpty()) error = "no .ico files in " + path;
        for (const QString& file : found) add(file);
    }
    return files;
}

// Whether Qt's reader gives every image the file's directory lists.
bool QtReadsEveryImage(const QByteArray& bytes)
{
    if (bytes.size() < 6) return false;
    const int count = GetU16LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4);
    const std::vector<QImage> images = bench::QtDecodeAll(bytes);
    return count > 0 && int(images.size()) == count &&
           std::none_of(images.begin(), images.end(), [](const QImage& i) { return i.isNull(); });
}

// An icon of one 16 x 16 image of 16 bits a pixel, which Qt's reader cannot read: the smoke run
// puts it beside the icons given, so that CI sees such a file left out.
QByteArray SixteenBitIcon()
{
    const int side = 16, colourRow = side * 2, maskRow = 4;
    QByteArray image(40 + (colourRow + maskRow) * side, '\0');
    auto* p = reinterpret_cast<uint8_t*>(image.data());
    PutU32LE(p, 40);
    PutU32LE(p + 4, side);
    PutU32LE(p + 8, 2 * side);
    PutU16LE(p + 12, 1);
    PutU16LE(p + 14, 16);
    for (int i = 0; i < colourRow * side; i += 2) PutU16LE(p + 40 + i, uint16_t(0x7C00 | (i & 0x3FF)));
    QByteArray file(6 + 16, '\0');
    auto* f = reinterpret_cast<uint8_t*>(file.data());
    PutU16LE(f + 2, 1);
    PutU16LE(f + 4, 1);
    f[6] = f[7] = side;
    PutU16LE(f + 6 + 4, 1);
    PutU16LE(f + 6 + 6, 16);
    PutU32LE(f + 6 + 8, uint32_t(image.size()));
    PutU32LE(f + 6 + 12, uint32_t(file.size()));
    return file + image;
}

} // namespace

int main(int argc, char** argv)
{
    // Arguments that are not flags name the icons of the given-files rows.
    std::vector<char*> flags{argv[0]};
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--", 2) == 0) flags.push_back(argv[i]);
        else paths << QString::fromLocal8Bit(argv[i]);
    }
    // The smoke run walks the folder of the icons like real ones, so that CI runs these rows too.
    if (paths.isEmpty() && bench::Smoke()) {
        const bench::TRealIconMix& mix = bench::RealIconMix();
        if (!mix.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(mix.error));
            return 1;
        }
        paths << mix.dir->path();
    }
    // Only the given files' rows unless a filter says otherwise: the built-in rows settle the heap
    // for the rest of the process.
    std::string filter = "--benchmark_filter=given_files";
    if (!paths.isEmpty() && !bench::Smoke() &&
        std::none_of(flags.begin(), flags.end(), [](const char* f) { return std::strncmp(f, "--benchmark_filter", 18) == 0; }))
        flags.push_back(filter.data());
    static std::vector<QByteArray> given;
    if (!paths.isEmpty()) {
        if (bench::Smoke()) {
            QFile odd(paths.front() + QStringLiteral("/sixteen-bit.ico"));
            if (!odd.open(QIODevice::WriteOnly) || odd.write(SixteenBitIcon()) <= 0) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(odd.fileName()));
                return 1;
            }
        }
        QString error;
        const std::vector<std::pair<QString, QByteArray>> files = GivenFiles(paths, error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Qt's side cannot decode a file its reader does not read: such a file is left out of both.
        static int leftOut = 0;
        for (const auto& [path, bytes] : files) {
            if (QtReadsEveryImage(bytes)) {
                given.push_back(bytes);
                continue;
            }
            ++leftOut;
            std::fprintf(stderr, "left out of both sides, Qt's reader cannot read it: %s\n", qPrintable(path));
        }
        if (given.empty()) {
            std::fprintf(stderr, "Qt's reader reads none of the given icons\n");
            return 1;
        }
        if (bench::Smoke() && leftOut == 0) {
            std::fprintf(stderr, "the icon Qt cannot read was not left out\n");
            return 1;
        }
        // Default heap first, as the built-in rows: the settled heap lasts for the rest of the process.
        benchmark::RegisterBenchmark("DecodeAll/given_files_default_heap", [](benchmark::State& state) {
            DecodeAllVsQt(state, given);
            state.counters["left_out"] = leftOut;
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DecodeAll/given_files", [](benchmark::State& state) {
            SettleHeap();
            DecodeAllVsQt(state, given);
            state.counters["left_out"] = leftOut;
        })->Unit(benchmark::kMillisecond);
    }
    return bench::RunBenchmarks(int(flags.size()), flags.data());
}
