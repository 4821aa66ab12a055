// Small hostile files through the program's open and import paths: each is made here, opened the
// way the program opens its kind (the icon editor's open, the open dialog's collection preview,
// the library windows' archive extraction), and reported with its time and peak memory (and, for
// archives, what it wrote into the temporary folder). The goal for every file under 1 MB: below
// 2 s and 256 MB in a release build; ok_goal is 1 when it holds. A file is refused or opened;
// either way nothing may crash, and a refused file says why (the label).
#include "bench/bench_app.h"
#include "bench/smoke.h"
#include "editors/model/iconeditor_import.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "libraries/model/archiveunpacking.h"
#include "platform/exception.h"
#include "platform/heap.h"
#include "dialogs/model/iconfiledialogs_preview.h"
#include "platform/streams.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

using namespace glint;

namespace {

// ---- Writing bytes ----

void U16(QByteArray& b, uint32_t v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); }
void U32(QByteArray& b, uint32_t v) { U16(b, v & 0xFFFF), U16(b, v >> 16); }
void U32BE(QByteArray& b, uint32_t v) { b += char(v >> 24), b += char(v >> 16 & 0xFF), b += char(v >> 8 & 0xFF), b += char(v & 0xFF); }

// Deflates `size` zero bytes (raw deflate for zips, zlib-wrapped for PNG); prefix bytes first.
QByteArray DeflateZeros(int64_t size, bool raw, const QByteArray& everyRow = {}, int64_t rowBytes = 0) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, raw ? -MAX_WBITS : MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    std::string in(size_t(rowBytes > 0 ? rowBytes : 1 << 20), '\0');
    if (!everyRow.isEmpty()) std::memcpy(in.data(), everyRow.constData(), size_t(everyRow.size()));
    char buffer[1 << 16];
    for (int64_t done = 0; done < size;) {
        const int64_t n = std::min<int64_t>(int64_t(in.size()), size - done);
        done += n;
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = uInt(n);
        const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

uint32_t ZeroCrc(int64_t size) {
    static const std::string zeros(1 << 20, '\0');
    uLong crc = crc32(0, nullptr, 0);
    for (int64_t done = 0; done < size;) {
        const int64_t n = std::min<int64_t>(int64_t(zeros.size()), size - done);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), uInt(n));
        done += n;
    }
    return uint32_t(crc);
}

// A zip of `count` entries, each `size` zero bytes deflated (one deflate shared by all).
QByteArray ZipOfZeros(int count, int64_t size) {
    const QByteArray data = DeflateZeros(size, true);
    const uint32_t crc = ZeroCrc(size);
    QByteArray zip, central;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "zeros" + QByteArray::number(i) + ".ico";
        const uint32_t offset = uint32_t(zip.size());
        auto shared = [&](QByteArray& b) {
            U16(b, 20), U16(b, 0), U16(b, 8), U16(b, 0), U16(b, 0x21);
            U32(b, crc), U32(b, uint32_t(data.size())), U32(b, uint32_t(size));
            U16(b, uint32_t(name.size())), U16(b, 0);
        };
        U32(zip, 0x04034B50), shared(zip), zip += name, zip += data;
        U32(central, 0x02014B50), U16(central, 20), shared(central);
        U16(central, 0), U16(central, 0), U16(central, 0), U32(central, 0), U32(central, offset), central += name;
    }
    const uint32_t at = uint32_t(zip.size());
    zip += central;
    U32(zip, 0x06054B50), U16(zip, 0), U16(zip, 0), U16(zip, uint32_t(count)), U16(zip, uint32_t(count));
    U32(zip, uint32_t(central.size())), U32(zip, at), U16(zip, 0);
    return zip;
}

// A GIF of 1 x 1 frames at the given places on a w x h screen with a two-colour map.
QByteArray GifOfDots(int w, int h, const std::function<std::pair<int, int>(int)>& place, int frames) {
    QByteArray b = "GIF89a";
    U16(b, uint32_t(w)), U16(b, uint32_t(h));
    b += char(0x80), b += char(0), b += char(0);
    b += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    for (int i = 0; i < frames; ++i) {
        const auto [x, y] = place(i);
        b += char(0x2C);
        U16(b, uint32_t(x)), U16(b, uint32_t(y)), U16(b, 1), U16(b, 1);
        b += char(0);
        // Minimum code size 2: clear (4), pixel 1, end (5), three-bit codes.
        b += char(2), b += char(2), b += char(0x4C), b += char(0x01), b += char(0);
    }
    b += char(0x3B);
    return b;
}

// Dots at two far corners of a 4000 x 4000 screen, frame after frame.
QByteArray DotsGif() {
    return GifOfDots(4000, 4000, [](int i) { return i % 2 ? std::pair{3999, 3999} : std::pair{0, 0}; },
                     bench::Scale(20000, 200));
}

// An icon collection with one item: a nonsense bitmap header beside a good 2 x 2 image.
QByteArray NonsenseCollection() {
    QByteArray header;
    U32(header, 40), U32(header, 1953393004u), U32(header, 1229272368u), U16(header, 0x3232), U16(header, 0xFFFF);
    header += QByteArray(24, '\0');
    QByteArray good;
    U32(good, 40), U32(good, 2), U32(good, 4), U16(good, 1), U16(good, 32), good += QByteArray(24, '\0');
    good += QByteArray(16 + 8, '\0');
    QByteArray b = "ICC0";
    U32(b, 1), b += "ICON", U32(b, 1), b += char(3), b += "odd", U32(b, 2);
    for (const QByteArray& data : {header, good}) {
        b += char(12), b += QByteArray("\x10\x10\x00\x00\x01\x00\x20\x00", 8), U32(b, uint32_t(data.size())), b += data;
    }
    U32(b, 0), U32(b, 0);
    return b;
}

QByteArray IcnsOfTinyElements(int n) {
    QByteArray body;
    for (int i = 0; i < n; ++i) body += "is32", U32BE(body, 12), body += QByteArray("\x80\x10\x80\x20", 4);
    QByteArray b = "icns";
    U32BE(b, uint32_t(body.size() + 8));
    return b + body;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray c;
    U32BE(c, uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    c += body;
    U32BE(c, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    return c;
}

// A grey PNG of side x side black pixels.
QByteArray GreyPng(int side) {
    QByteArray ihdr;
    U32BE(ihdr, uint32_t(side)), U32BE(ihdr, uint32_t(side));
    ihdr += char(8), ihdr += char(0), ihdr += char(0), ihdr += char(0), ihdr += char(0);
    const int64_t row = int64_t(side) + 1;
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", ihdr) +
           PngChunk("IDAT", DeflateZeros(row * side, false, {}, row)) + PngChunk("IEND", {});
}

QByteArray BmpClaiming(int w, int h) {
    QByteArray b = "BM";
    U32(b, 332), U32(b, 0), U32(b, 62);
    U32(b, 40), U32(b, uint32_t(w)), U32(b, uint32_t(h)), U16(b, 1), U16(b, 1), U32(b, 0), U32(b, 0);
    U32(b, 0), U32(b, 0), U32(b, 2), U32(b, 0);
    b += QByteArray("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8);
    b += QByteArray(332 - b.size(), '\x55');
    return b;
}

QByteArray XpmClaiming(int side) {
    QByteArray b = "/* XPM */\nstatic char *x_xpm[] = {\n\"" + QByteArray::number(side) + " " + QByteArray::number(side) +
                   " 2 1\",\n\"a c #FF0000\",\n\"b c None\",\n";
    while (b.size() < 230) b += "\"abababab\",\n";
    return b + "};\n";
}

// A CMYK JPEG of w x h whose entropy data stops after a few bytes of each of its 1 + acScans
// progressive scans (Huffman tables of one code each).
QByteArray CutShortCmykJpeg(int w, int h, int acScans) {
    const auto segment = [](uint8_t marker, const QByteArray& body) {
        QByteArray s("\xFF", 1);
        s += char(marker), s += char((body.size() + 2) >> 8), s += char((body.size() + 2) & 0xFF);
        return s + body;
    };
    const QByteArray table = QByteArray(1, '\x01') + QByteArray(16, '\0');
    QByteArray sof("\x08", 1), sos("\x04", 1);
    sof += char(h >> 8), sof += char(h & 0xFF), sof += char(w >> 8), sof += char(w & 0xFF), sof += char(4);
    for (char c = 1; c <= 4; ++c) sof += c, sof += char(0x11), sof += char(0), sos += c, sos += char(0);
    QByteArray b = QByteArray("\xFF\xD8", 2) + segment(0xEE, QByteArray("Adobe\0\x64\0\0\0\0\0", 12)) +
                   segment(0xDB, char(0) + QByteArray(64, '\x01')) + segment(0xC2, sof) +
                   segment(0xC4, char(0) + table) + segment(0xC4, char(0x10) + table) +
                   segment(0xDA, sos + QByteArray(3, '\0')) + QByteArray(4, '\0');
    for (int i = 0; i < acScans; ++i)
        b += segment(0xDA, QByteArray("\x01", 1) + char(1 + i % 4) + QByteArray("\0\x01\x3F\0", 4)) + QByteArray(2, '\0');
    return b + QByteArray("\xFF\xD9", 2);
}

// ---- Measuring ----

// The process's peak resident memory starts again from what it holds now.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int64_t StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::stoll(line.substr(n + 1));
    return 0;
}

int64_t FolderBytes(const QString& folder) {
    int64_t total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) total += QFileInfo(it.next()).size();
    return total;
}

struct THostile {
    const char* name;
    const char* file;
    std::function<QByteArray()> make;
    // Opens the file; returns what came of it.
    std::function<QString(const QString& path)> open;
};

// The editor the program opens the file in: an animated GIF in the animation editor.
template <typename Project, TDocumentKind Type>
QString EditorOpenAs(const QString& path) {
    Project project;
    TImportQuestions questions;
    // A picture too large to add as it is: the question is where the cost must have stopped.
    questions.AskSize = [](const QString&, int&, int&, bool&, int&) { return false; };
    questions.AskRepair = [] { return false; };
    const int result = OpenEditorFile(project, Type, path, 0, 0, questions);
    return QStringLiteral("opened: result %1, %2 images").arg(result).arg(project.Icon().Images().Count());
}

const auto EditorOpen = EditorOpenAs<TIconProject, TDocumentKind::Icon>;
const auto AnimationOpen = EditorOpenAs<TAniProject, TDocumentKind::Animation>;

QString PreviewCollection(const QString& path) {
    TCollectionReader reader(std::make_unique<TFileStream>(path, fmOpenRead));
    int pictures = 0;
    for (int i = 0; i < reader.Count(); ++i) pictures += reader.Fetch(i).isNull() ? 0 : 1;
    return QStringLiteral("previewed: %1 of %2 items").arg(pictures).arg(reader.Count());
}

QString Extract(const QString& path) {
    TScanTempFolders folders;
    QStringList list;
    ExtractArchiveToTemp(path, QStringLiteral("*.ico;*.png;*.bmp"), 0, list, 0);
    const int64_t written = FolderBytes(GetZipTempFolder(0));
    ClearArchiveTempFolders(0);
    return QStringLiteral("extracted: %1 files, %2 MB").arg(list.size()).arg(double(written) / (1 << 20), 0, 'f', 1);
}

const QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void RunHostile(benchmark::State& state, const THostile& h) {
    const QString path = Folder().filePath(QString::fromLatin1(h.file));
    if (!QFileInfo::exists(path)) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(h.make()) < 0) {
            state.SkipWithError("cannot write the file");
            return;
        }
    }
    const int64_t bytes = QFileInfo(path).size();
    double ms = 0, peakMb = 0;
    QString outcome;
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = StatusKb("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        try {
            outcome = h.open(path);
        } catch (const Exception& e) {
            outcome = QStringLiteral("refused: ") + e.Message();
        }
        const auto t1 = std::chrono::steady_clock::now();
        ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        peakMb = double(std::max<int64_t>(0, StatusKb("VmHWM:") - before)) / 1024;
    }
    state.counters["file_kb"] = double(bytes) / 1024;
    state.counters["ms"] = ms;
    state.counters["peak_mb"] = peakMb;
    state.counters["ok_goal"] = ms < 2000 && peakMb < 256 ? 1 : 0;
    state.SetLabel(outcome.left(120).toStdString());
}

const std::vector<THostile>& Hostiles() {
    using bench::Scale;
    static const std::vector<THostile> list = {
        {"collection_nonsense_header", "odd.icc", NonsenseCollection, PreviewCollection},
        {"gif_wide_screen_small_frames", "wide.gif",
         [] { return GifOfDots(65292, 255, [](int i) { return std::pair{i * 3 % 12, i * 3 % 10}; }, 4); }, AnimationOpen},
        {"gif_20000_dots_4000_screen", "dots.gif", DotsGif, AnimationOpen},
        // Its frames imported into an icon.
        {"gif_20000_dots_into_icon", "dots.gif", DotsGif, EditorOpen},
        {"icns_50000_is32", "many.icns", [] { return IcnsOfTinyElements(Scale(50000, 500)); }, EditorOpen},
        {"icns_80000_is32", "toomany.icns", [] { return IcnsOfTinyElements(80000); }, EditorOpen},
        {"bmp_4099x12546_332_bytes", "tall.bmp", [] { return BmpClaiming(4099, 12546); }, EditorOpen},
        {"xpm_3860x3860_245_bytes", "big.xpm", [] { return XpmClaiming(3860); }, EditorOpen},
        {"jpeg_cmyk_231x48904_cut_short", "tall.jpg", [] { return CutShortCmykJpeg(231, Scale(48904, 4000), 16); },
         EditorOpen},
        {"png_grey_11000", "grey.png", [] { return GreyPng(Scale(11000, 2000)); }, EditorOpen},
        {"zip_one_1GiB_entry", "one.zip", [] { return ZipOfZeros(1, int64_t(Scale(1024, 64)) << 20); }, Extract},
        {"zip_20_200MiB_entries", "twenty.zip", [] { return ZipOfZeros(Scale(20, 2), int64_t(Scale(200, 32)) << 20); },
         Extract},
    };
    return list;
}

bool Registered = [] {
    // As the program's main settles it.
    SettleHeap();
    for (const THostile& h : Hostiles())
        benchmark::RegisterBenchmark((std::string("BM_Hostile/") + h.name).c_str(),
                                     [&h](benchmark::State& state) {
                                         bench::EnsureOffscreenApp<QGuiApplication>();
                                         RunHostile(state, h);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
