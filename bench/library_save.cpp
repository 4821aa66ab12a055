// Saving a library as a 32-bit icon library (.icl, a resource module) beside saving the same
// library as an icon collection (.icc), both through the save road of the library window's Save As
// (the format the target's extension picks, and its writer), into files, in the same iterations; at 100, 1,000 and 1,600 items (the default limit of a module's items). The items
// are icons like real ones (bench/real_icons.h: bitmaps of every depth and PNG images of every
// kind, 3 to 11 images an item) in turn. Before timing, both files are read back and must give the
// same items: names and the images' pixels. Counters: each writer's milliseconds and icl / icc (goal: at most
// 2 at 1,000 items, the time growing with the items, not their square), and icl_peak_MB and
// icc_peak_MB: how far one save of each raises the process's peak resident memory above what it held
// before (the writers write as they go: far below the file's MB, icl_MB; what the .icl save holds is
// its module's records of the items, about a kilobyte an image).
//
// BM_SaveIccVsCp: the .icc save of 1,569 such items (a real collection's count) through the same
// road beside cp of the file it wrote plus an fsync of the copy, the same bytes written and
// synced once each, each replacing its file of the iteration before, in the same iterations. The file read back must give the library's items and
// the copy must equal it before timing. Counters: both sides' milliseconds and icc / cp (goal: at
// most 1.5, quiet and with every core busy).
#include "bench/cp_sync.h"
#include "bench/real_icons.h"
#include "bench/smoke.h"
#include "bench/ten_icon.h"
#include "bench/support/run.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconresupdate.h"
#include "platform/endian.h"
#include "platform/streams.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <functional>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <string>
#include <memory>
#include <unistd.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace glint;

namespace {

using Clock = std::chrono::steady_clock;

// count items named "Item N", item k the real-like icon k modulo their number.
std::unique_ptr<TIconLibrary> Library(int count, QString& error)
{
    const bench::TRealIconMix& mix = bench::RealIconMix();
    if (!mix.error.isEmpty()) {
        error = mix.error;
        return nullptr;
    }
    auto library = std::make_unique<TIconLibrary>();
    for (int k = 0; k < count; ++k) {
        TSpanStream in(mix.files[size_t(k) % mix.files.size()]);
        auto icon = std::make_unique<TIcon>();
        if (!icon->LoadFromStream(in)) {
            error = QStringLiteral("we could not read icon %1 of the mix").arg(k % int(mix.files.size()));
            return nullptr;
        }
        library->Icons.AddIcon(QStringLiteral("Item %1").arg(k + 1), std::move(icon));
    }
    return library;
}

// A line of /proc/self/status in kB (VmRSS, VmHWM), -1 when not there.
double StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1));
    return -1;
}

// MB by which run raises the peak resident memory above the resident memory before it.
template <class F> double PeakRiseMb(const F& run)
{
    // Freed memory goes back to the system first, so that what run takes shows; writing 5 then
    // sets the peak to the present resident memory.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusKb("VmRSS");
    run();
    return (StatusKb("VmHWM") - before) / 1024;
}

// Empty when both libraries hold the same names and images, in order.
QString SameItems(const TIconList& a, const TIconList& b)
{
    if (a.Count() != b.Count())
        return QStringLiteral("%1 items against %2").arg(a.Count()).arg(b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        if (a.Name(i) != b.Name(i))
            return QStringLiteral("item %1 is named %2 against %3").arg(i).arg(a.Name(i), b.Name(i));
        const bench::TPixelsList x = bench::DecodeImages(*a.GetIcon(i)), y = bench::DecodeImages(*b.GetIcon(i));
        if (x.size() != y.size())
            return QStringLiteral("item %1 holds %2 images against %3").arg(i).arg(x.size()).arg(y.size());
        for (size_t k = 0; k < x.size(); ++k)
            if (const QString differs = bench::DiffPictures(bench::ToQImage(*x[k]), bench::ToQImage(*y[k])); !differs.isEmpty())
                return QStringLiteral("item %1, image %2: %3").arg(i).arg(k).arg(differs);
    }
    return {};
}

void BM_SaveIcl32VsIcc(benchmark::State& state)
{
    const int items = bench::Smoke() ? int(state.range(0)) / 50 : int(state.range(0));
    QString error;
    const std::unique_ptr<TIconLibrary> library = Library(items, error);
    if (!library)
        return state.SkipWithError(qPrintable(error));
    QTemporaryDir dir;
    const QString icl = dir.filePath(QStringLiteral("lib.icl")), icc = dir.filePath(QStringLiteral("lib.icc"));
    const TLibrarySources none;
    // What the window's Save As hands the formats (no dialogs are asked: neither target has one).
    const TLibrarySave save{.Ext = {}, .Items = &library->Icons, .Icons = library.get(), .Sources = &none};
    const TFileFormat* toIcl = FileFormatSavingLibrary(QStringLiteral("icl"), false);
    const TFileFormat* toIcc = FileFormatSavingLibrary(QStringLiteral("icc"), false);
    if (!toIcl || !toIcc)
        return state.SkipWithError("no format writes .icl or .icc");
    const auto write = [&](const TFileFormat* format, const QString& ext, const QString& path) {
        TLibrarySave s = save;
        s.Ext = ext;
        if (!format->WriteLibrary(s, path))
            throw std::runtime_error("the writer of ." + ext.toStdString() + " wrote nothing");
    };
    try {
        write(toIcl, QStringLiteral("icl"), icl);
        write(toIcc, QStringLiteral("icc"), icc);
        TIconLibrary module, collection;
        if (!module.LoadFromFile(icl))
            return state.SkipWithError("the .icl written does not read");
        TLibrarySources sources;
        OpenIconCollection(icc, collection.Icons, sources);
        for (const QString& differs : {SameItems(library->Icons, module.Icons), SameItems(library->Icons, collection.Icons)})
            if (!differs.isEmpty())
                return state.SkipWithError(qPrintable("a file read back differs: " + differs));
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    double peak = 0, peakIcc = 0;
    try {
        peak = PeakRiseMb([&] { write(toIcl, QStringLiteral("icl"), icl); });
        peakIcc = PeakRiseMb([&] { write(toIcc, QStringLiteral("icc"), icc); });
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    const double megabytes = double(QFileInfo(icl).size()) / (1024 * 1024);
    double tIcl = 0, tIcc = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        write(toIcl, QStringLiteral("icl"), icl);
        const auto t1 = Clock::now();
        write(toIcc, QStringLiteral("icc"), icc);
        const auto t2 = Clock::now();
        tIcl += std::chrono::duration<double>(t1 - t0).count();
        tIcc += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["items"] = items;
    state.counters["icl_ms"] = benchmark::Counter(tIcl * 1000, benchmark::Counter::kAvgIterations);
    state.counters["icc_ms"] = benchmark::Counter(tIcc * 1000, benchmark::Counter::kAvgIterations);
    state.counters["icl/icc"] = tIcc > 0 ? tIcl / tIcc : 0;
    state.counters["icl_MB"] = megabytes;
    state.counters["icl_peak_MB"] = peak;
    state.counters["icc_peak_MB"] = peakIcc;
}
BENCHMARK(BM_SaveIcl32VsIcc)->Arg(100)->Arg(1000)->Arg(1600)->UseRealTime()->Unit(benchmark::kMillisecond);

// Saves once, checks that the .icc reads back as expected and that cp + fsync copies it whole, then
// times save beside cp of the .icc plus an fsync of the copy, in the same iterations (each side
// replaces its file of the run before, as a save and cp do), and sets the counters.
void TimeIccBesideCp(benchmark::State& state, const std::function<bool()>& save, const TIconList& expected,
                     const QString& icc, const QString& copy, int items)
{
    try {
        if (!save())
            return state.SkipWithError("the .icc was not written");
        TIconLibrary collection;
        TLibrarySources sources;
        OpenIconCollection(icc, collection.Icons, sources);
        if (const QString differs = SameItems(expected, collection.Icons); !differs.isEmpty())
            return state.SkipWithError(qPrintable("the .icc read back differs: " + differs));
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    if (!bench::CopyAndSync(icc, copy))
        return state.SkipWithError("cp or fsync failed");
    QFile a(icc), b(copy);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
        return state.SkipWithError("the copy differs from the .icc");
    const double megabytes = double(a.size()) / (1024 * 1024);
    a.close();
    b.close();
    double tIcc = 0, tCp = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!save())
            return state.SkipWithError("the .icc was not written");
        const auto t1 = Clock::now();
        if (!bench::CopyAndSync(icc, copy))
            return state.SkipWithError("cp or fsync failed");
        const auto t2 = Clock::now();
        tIcc += std::chrono::duration<double>(t1 - t0).count();
        tCp += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["items"] = items;
    state.counters["MB"] = megabytes;
    state.counters["icc_ms"] = benchmark::Counter(tIcc * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cp_ms"] = benchmark::Counter(tCp * 1000, benchmark::Counter::kAvgIterations);
    state.counters["icc/cp"] = tCp > 0 ? tIcc / tCp : 0;
}

void BM_SaveIccVsCp(benchmark::State& state)
{
    const int items = bench::Smoke() ? int(state.range(0)) / 50 : int(state.range(0));
    QString error;
    const std::unique_ptr<TIconLibrary> library = Library(items, error);
    if (!library)
        return state.SkipWithError(qPrintable(error));
    QTemporaryDir dir;
    const QString icc = dir.filePath(QStringLiteral("lib.icc")), copy = dir.filePath(QStringLiteral("copy.icc"));
    const TLibrarySources none;
    const TLibrarySave save{.Ext = QStringLiteral("icc"), .Items = &library->Icons, .Icons = library.get(), .Sources = &none};
    const TFileFormat* toIcc = FileFormatSavingLibrary(QStringLiteral("icc"), false);
    if (!toIcc)
        return state.SkipWithError("no format writes .icc");
    TimeIccBesideCp(state, [&] { return toIcc->WriteLibrary(save, icc); }, library->Icons, icc, copy, items);
}
BENCHMARK(BM_SaveIccVsCp)->Arg(1569)->UseRealTime()->Unit(benchmark::kMillisecond);

// BM_SaveIccOfModuleVsCp: Save As .icc of a library of N groups read from a module, as the
// library window holds it after File > Open (the images sharing the file's mapping, PNG images
// waiting to be unpacked), through the window's save road: the check that no image's bytes were
// lost to a cut of the module, then the .icc writer. Beside cp of the file it wrote plus an fsync
// of the copy, in the same iterations. The file read back must give the module's items and the
// copy must equal it before timing. Counters: both sides' milliseconds and icc / cp (goal: at
// most 1.5).
// The state's count of such items (a fiftieth in a smoke run) written as a 32-bit module, and the
// library read from it as File > Open reads it (its images sharing the module's mapping, PNG
// images waiting to be unpacked); null, the state told why, when either fails.
std::unique_ptr<TIconLibrary> ModuleOfItems(benchmark::State& state, const QString& module, TIconLibrary& library)
{
    QString error;
    std::unique_ptr<TIconLibrary> made = Library(bench::Smoke() ? int(state.range(0)) / 50 : int(state.range(0)), error);
    if (!made) {
        state.SkipWithError(qPrintable(error));
        return nullptr;
    }
    try {
        if (made->Write32BitFile(module) && library.LoadFromFile(module))
            return made;
        state.SkipWithError("the module was not written or does not read");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    return nullptr;
}

void BM_SaveIccOfModuleVsCp(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("lib.dll")), icc = dir.filePath(QStringLiteral("lib.icc")),
                  copy = dir.filePath(QStringLiteral("copy.icc"));
    TIconLibrary library;
    const std::unique_ptr<TIconLibrary> made = ModuleOfItems(state, module, library);
    if (!made)
        return;
    const int items = made->GetCount();
    const TLibrarySources none;
    const TLibrarySave save{.Ext = QStringLiteral("icc"), .Items = &library.Icons, .Icons = &library, .Sources = &none};
    const TFileFormat* toIcc = FileFormatSavingLibrary(QStringLiteral("icc"), false);
    if (!toIcc)
        return state.SkipWithError("no format writes .icc");
    // The window's road: nothing lost to a cut, then the writer.
    const auto saveAs = [&] { return FirstItemWithBytesLost(library.Icons) < 0 && toIcc->WriteLibrary(save, icc); };
    TimeIccBesideCp(state, saveAs, made->Icons, icc, copy, items);
}
BENCHMARK(BM_SaveIccOfModuleVsCp)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The library written back into the module it came from, as the library window's Save does;
// its message raised.
void WriteBack(const QString& module, const TIconLibrary& library)
{
    const QString message = UpdateIconLibraryFile(module, library);
    if (!message.isEmpty())
        throw std::runtime_error(message.toStdString());
}

// One image written back into its module file (the library window's Save over a module it
// opened): a library of 200 such items written as a 32-bit module and padded with a hole to 1.2 GB
// and 2.6 GB (12 and 26 MB in a smoke run; a hole costs no disk), as large modules carry data
// after their sections. Each iteration inverts a run of pixels of one bitmap image (its byte
// count kept) and saves over the module (UpdateIconLibraryFile), beside the least that work can
// cost: the same changed bytes (the image's and the checksum's) written into a padded copy at
// their places and synced (pwrite and fsync). Before timing the module is read back with the
// edit and the copy must equal it. Counters: both sides' milliseconds, writeback / cp (goal:
// the cost of what changes, not of the file: near 1, the same at both sizes), the write-back's
// peak rise of resident memory (goal: far below the file) and the disk the module takes after
// (disk_MB: the hole stays a hole).
void BM_WriteBackVsCp(benchmark::State& state)
{
    const int64_t padded = int64_t(bench::Scale(int(state.range(0)), int(state.range(0)) / 100)) << 20;
    QString error;
    const std::unique_ptr<TIconLibrary> library = Library(bench::Scale(200, 20), error);
    if (!library)
        return state.SkipWithError(qPrintable(error));
    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("padded.dll")), copy = dir.filePath(QStringLiteral("copy.dll"));
    // The first bitmap image of the library: its bytes are edited in place.
    TIconImage* image = nullptr;
    for (int i = 0; i < library->GetCount() && !image; ++i)
        for (int j = 0; j < library->GetIcon(i)->Images().Count() && !image; ++j)
            if (!library->GetIcon(i)->Images()[j]->IsPNG() && library->GetIcon(i)->Images()[j]->Data().size() > 200)
                image = library->GetIcon(i)->Images()[j];
    if (!image)
        return state.SkipWithError("the library holds no bitmap image");
    const auto edit = [&] {
        QByteArray data = image->Data();
        for (int k = 100; k < 200; ++k) data[k] = char(~data[k]);
        image->SetData(data);
    };
    qint64 moduleBytes = 0;
    QByteArray head;
    try {
        if (!library->Write32BitFile(module))
            return state.SkipWithError("the module was not written");
        moduleBytes = QFileInfo(module).size();
        if (!QFile::resize(module, padded) || !QFile::copy(module, copy))
            return state.SkipWithError("the padded module could not be made");
        QFile m(module);
        if (!m.open(QIODevice::ReadOnly))
            return state.SkipWithError("the module does not read");
        head = m.read(moduleBytes);
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    // Where the image and the checksum stand: what the peer writes.
    const QByteArray was = image->Data();
    const qsizetype at = head.indexOf(was);
    const qsizetype checksumAt = qsizetype(head.size() > 64 ? GetU32LE(reinterpret_cast<const uint8_t*>(head.constData()) + 60) : 0) + 24 + 64;
    if (at < 0 || checksumAt + 4 > head.size())
        return state.SkipWithError("the image or the checksum is not in the module");
    const int peer = ::open(QFile::encodeName(copy).constData(), O_WRONLY | O_CLOEXEC);
    if (peer < 0)
        return state.SkipWithError("the copy does not open");
    QByteArray checksum(4, '\0');
    const auto writeBack = [&] { WriteBack(module, *library); };
    const auto cp = [&] {
        const QByteArray now = image->Data();
        if (::pwrite(peer, now.constData(), size_t(now.size()), off_t(at)) != now.size() ||
            ::pwrite(peer, checksum.constData(), 4, off_t(checksumAt)) != 4 || ::fsync(peer) != 0)
            throw std::runtime_error("the peer's write failed");
    };
    double peak = 0;
    try {
        edit();
        peak = PeakRiseMb(writeBack);
        QFile m(module);
        if (!m.open(QIODevice::ReadOnly))
            throw std::runtime_error("the module does not read");
        checksum = m.read(checksumAt + 4).right(4);
        cp();
        QFile c(copy);
        if (!c.open(QIODevice::ReadOnly) || !m.seek(0) || m.read(moduleBytes) != c.read(moduleBytes))
            throw std::runtime_error("the copy differs from the module written back");
        TIconLibrary back;
        if (!back.LoadFromFile(module) || SameItems(library->Icons, back.Icons) != QString())
            throw std::runtime_error("the module read back differs from the library");
    } catch (const std::exception& e) {
        ::close(peer);
        return state.SkipWithError(e.what());
    }
    double tBack = 0, tCp = 0;
    for (auto _ : state) {
        try {
            edit();
            const auto t0 = Clock::now();
            writeBack();
            const auto t1 = Clock::now();
            {
                QFile m(module);
                if (m.open(QIODevice::ReadOnly) && m.seek(checksumAt))
                    checksum = m.read(4);
            }
            const auto t2 = Clock::now();
            cp();
            const auto t3 = Clock::now();
            tBack += std::chrono::duration<double>(t1 - t0).count();
            tCp += std::chrono::duration<double>(t3 - t2).count();
        } catch (const std::exception& e) {
            ::close(peer);
            return state.SkipWithError(e.what());
        }
    }
    ::close(peer);
    struct stat st {};
    ::stat(QFile::encodeName(module).constData(), &st);
    state.counters["file_MB"] = double(padded) / (1024 * 1024);
    state.counters["module_MB"] = double(moduleBytes) / (1024 * 1024);
    state.counters["disk_MB"] = double(st.st_blocks) * 512 / (1024 * 1024);
    state.counters["writeback_ms"] = benchmark::Counter(tBack * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cp_ms"] = benchmark::Counter(tCp * 1000, benchmark::Counter::kAvgIterations);
    state.counters["writeback/cp"] = tCp > 0 ? tBack / tCp : 0;
    state.counters["writeback_peak_MB"] = peak;
}
BENCHMARK(BM_WriteBackVsCp)->Arg(1200)->Arg(2600)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(5));

// An image whose size changed written back into the module of N groups it came from (the
// library window's Save over a module it opened, the library read from the file as File > Open
// holds it): the resources are rebuilt. Each iteration gives one image of the middle group the
// other of two sizes and writes the library back (UpdateIconLibraryFile), beside cp of the module
// as it was written plus an fsync of the copy (the write-back syncs its new file too), in the same
// iterations. Before timing the module read back must hold the library's items and the copy must
// equal the module. Counters: both sides' milliseconds, rebuild / cp (goal: at most 3 at 5,000
// groups, the same at 1,000: the time grows with the module, not its square) and the rebuild's
// peak rise of resident memory (rebuild_peak_MB, goal: far below the module's MB).
void BM_RebuildVsCp(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString module = dir.filePath(QStringLiteral("lib.dll")), copy = dir.filePath(QStringLiteral("copy.dll"));
    TIconLibrary library;
    if (!ModuleOfItems(state, module, library))
        return;
    const int groups = library.GetCount();
    TIconImageList& images = library.GetIcon(groups / 2)->Images();
    int round = 0;
    // The first image becomes a square of the other side each time: its byte count changes.
    const auto resize = [&] {
        const int side = ++round % 2 ? 40 : 56;
        TBitmap picture(side, side, pf24bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < 3 * side; ++x)
                picture.ScanLine(y)[x] = uint8_t(x * 7 + y * 13 + round);
        TIcon other;
        other.Images().AddBitmap(picture, nullptr);
        images.Delete(0);
        images.Insert(0, other.Images().DeleteAt(0, false));
    };
    const auto writeBack = [&] { WriteBack(module, library); };
    double peak = 0, megabytes = 0;
    try {
        resize();
        peak = PeakRiseMb(writeBack);
        TIconLibrary back;
        if (!back.LoadFromFile(module))
            throw std::runtime_error("the module written back does not read");
        if (const QString differs = SameItems(library.Icons, back.Icons); !differs.isEmpty())
            throw std::runtime_error(("the module read back differs: " + differs).toStdString());
        if (!bench::CopyAndSync(module, copy))
            throw std::runtime_error("cp or fsync failed");
        QFile a(module), b(copy);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
            throw std::runtime_error("the copy differs from the module");
        megabytes = double(a.size()) / (1024 * 1024);
    } catch (const std::exception& e) {
        return state.SkipWithError(e.what());
    }
    double tBack = 0, tCp = 0;
    for (auto _ : state) {
        try {
            resize();
            const auto t0 = Clock::now();
            writeBack();
            const auto t1 = Clock::now();
            if (!bench::CopyAndSync(module, copy))
                throw std::runtime_error("cp or fsync failed");
            const auto t2 = Clock::now();
            tBack += std::chrono::duration<double>(t1 - t0).count();
            tCp += std::chrono::duration<double>(t2 - t1).count();
        } catch (const std::exception& e) {
            return state.SkipWithError(e.what());
        }
    }
    state.counters["groups"] = groups;
    state.counters["MB"] = megabytes;
    state.counters["rebuild_ms"] = benchmark::Counter(tBack * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cp_ms"] = benchmark::Counter(tCp * 1000, benchmark::Counter::kAvgIterations);
    state.counters["rebuild/cp"] = tCp > 0 ? tBack / tCp : 0;
    state.counters["rebuild_peak_MB"] = peak;
}
BENCHMARK(BM_RebuildVsCp)->Arg(1000)->Arg(5000)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Iters(3));

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return glint::bench::RunBenchmarks(argc, argv);
}
