// A 32- or 64-bit module's icon groups read one at a time from the mapped file (what the library
// window's open does) give what reading the whole file gives, from any thread; every byte is the
// file's own; the pages never looked at, or dropped for groups read already or a Stop left out,
// take no memory of the process; a file shortened meanwhile is told, without a crash, and read
// again as it is now.
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "foundation/filemappingstream.h"
#include "iconformats/iconimage.h"
#include "pe_fixtures.h"
#include "platform/orderedwork.h"
#include "platform/bitmap.h"
#include "platform/mappedbytes.h"
#include "support/ResidentPages.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include <functional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::PeFixtures;

void ExpectSameItems(const TModuleGroups& groups, const std::vector<std::unique_ptr<TIcon>>& items,
                     const TIconLibrary& whole)
{
    ASSERT_EQ(groups.Count(), whole.GetCount());
    ASSERT_EQ(int(items.size()), whole.GetCount());
    for (int i = 0; i < groups.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(groups.Name(i), whole.Icons.Name(i));
        ASSERT_EQ(items[size_t(i)]->Images().Count(), whole.GetIcon(i)->Images().Count());
        for (int k = 0; k < whole.GetIcon(i)->Images().Count(); ++k)
            EXPECT_TRUE(items[size_t(i)]->Images()[k]->IsSameImage(*whole.GetIcon(i)->Images()[k]));
    }
}

TEST(ModulePieces, GroupsReadFromPiecesAreTheWholeFilesGroups)
{
    const struct {
        const char* file;
        bool threads;
    } rows[] = {{"m32.dll", false},   {"m32.dll", true},   {"app32.exe", false}, {"signed32.exe", true},
                {"m64.dll", false},   {"m64.dll", true},   {"app64.exe", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = PeFixtures::Get().Path(QString::fromLatin1(row.file));
        TIconLibrary whole;
        ASSERT_TRUE(whole.LoadFromBytes(path, test::ReadWholeFile(path)));
        ASSERT_GT(whole.GetCount(), 0);
        for (bool fromBytes : {false, true}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            auto pieces = fromBytes ? std::make_shared<TModulePieces>(f.readAll()) : std::make_shared<TModulePieces>(path);
            ASSERT_TRUE(pieces->InPieces());
            const TModuleGroups groups(pieces);
            std::vector<std::unique_ptr<TIcon>> items;
            {
                TOrderedWork<std::unique_ptr<TIcon>> ahead(
                    groups.Count(), [&](int i) { return groups.Item(i); }, row.threads ? 4 : 1);
                for (int i = 0; i < groups.Count(); ++i)
                    items.push_back(ahead.Take(i));
            }
            ExpectSameItems(groups, items, whole);
        }
    }
}

// A module above the size read at once, with a run of zero bytes where no group points.
QString LargeModule(QTemporaryDir& dir, qint64& gapStart, qint64& gapEnd, const char* fixture = "m32.dll")
{
    QByteArray bytes;
    QFile f(PeFixtures::Get().Path(QString::fromLatin1(fixture)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
    // Data past the last section is no part of any resource.
    gapStart = bytes.size();
    bytes.append(QByteArray(4 << 20, char(0x5A)));
    gapEnd = bytes.size();
    const QString path = dir.filePath(QStringLiteral("large.dll"));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

TEST(ModulePieces, OnlyThePartsLookedAtAreRead)
{
    for (const char* fixture : {"m32.dll", "m64.dll"}) {
        SCOPED_TRACE(fixture);
        QTemporaryDir dir;
        qint64 gapStart = 0, gapEnd = 0;
        const QString path = LargeModule(dir, gapStart, gapEnd, fixture);
        auto pieces = std::make_shared<TModulePieces>(path);
        ASSERT_TRUE(pieces->InPieces());
        EXPECT_EQ(pieces->Is64(), fixture[1] == '6');
        const TModuleGroups groups(pieces);
        ASSERT_GT(groups.Count(), 0);
        for (int i = 0; i < groups.Count(); ++i)
            groups.Item(i);
        // The tail no reader looked at takes no memory; looked at, it is the file's bytes.
        const QByteArray& bytes = pieces->Bytes();
        const qint64 middle = (gapStart + gapEnd) / 2;
        EXPECT_EQ(test::ResidentPages(bytes.constData() + middle - (1 << 20), 2 << 20), 0);
        EXPECT_EQ(bytes.mid(middle, 4096), QByteArray(4096, char(0x5A)));
    }
}

// A module of eight groups, each group's one image (160 by 160, 24-bit: 80 KB) in pages of its
// own, built by mingw's windres and ld; the file offset of each image and of the first group's
// directory.
struct TPagedModule {
    QString path;
    std::vector<qsizetype> images;
    qsizetype imageBytes = 0;
    qsizetype directory = -1;
};

void BuildPagedModule(const QTemporaryDir& dir, int bits, TPagedModule& module)
{
    const QString d = dir.path() + u'/';
    QByteArray rc;
    std::vector<QByteArray> icons;
    for (int g = 0; g < 8; ++g) {
        const QString png = d + QStringLiteral("p%1.png").arg(g);
        ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {QStringLiteral("-seed"), QString::number(g + 1), QStringLiteral("-size"), QStringLiteral("160x160"),
                                     QStringLiteral("plasma:fractal"), QStringLiteral("PNG32:") + png},
                                    "imagemagick-6.q16"));
        ASSERT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                    {QStringLiteral("-c"), QStringLiteral("-o"), d + QStringLiteral("i%1.ico").arg(g), png},
                                    "icoutils"));
        icons.push_back(test::ReadWholeFile(d + QStringLiteral("i%1.ico").arg(g)));
        rc += QStringLiteral("%1 ICON \"i%1.ico\"\n").arg(g).toLatin1();
    }
    test::WriteWholeFile(d + QStringLiteral("m.rc"), rc);
    const QString tools = bits == 64 ? QStringLiteral("x86_64-w64-mingw32-") : QStringLiteral("i686-w64-mingw32-");
    const char* package = bits == 64 ? "binutils-mingw-w64-x86-64" : "binutils-mingw-w64-i686";
    ASSERT_TRUE(test::RunOracle(tools + QStringLiteral("windres"),
                                {QStringLiteral("-I"), dir.path(), QStringLiteral("-i"), d + QStringLiteral("m.rc"),
                                 QStringLiteral("-o"), d + QStringLiteral("m.o")},
                                package));
    ASSERT_TRUE(test::RunOracle(tools + QStringLiteral("ld"),
                                {QStringLiteral("--dll"), QStringLiteral("-e"), QStringLiteral("0"), QStringLiteral("-o"),
                                 d + QStringLiteral("m.dll"), d + QStringLiteral("m.o")},
                                package));
    module.path = d + QStringLiteral("m.dll");
    const QByteArray file = test::ReadWholeFile(module.path);
    for (const QByteArray& ico : icons) {
        // The icon file's one image, as windres copies it.
        const QByteArray data = ico.mid(22);
        module.images.push_back(file.indexOf(data));
        ASSERT_GE(module.images.back(), 0);
        module.imageBytes = data.size();
        ASSERT_GE(module.imageBytes, 64 << 10);
    }
    // The group's header and its image's entry.
    module.directory = file.indexOf(icons[0].left(6) + icons[0].mid(6, 12));
    ASSERT_GE(module.directory, 0);
}

// The pages of a block that are read: pages made unreadable, each noted and made readable again
// when first read. One at a time.
class TPageReads {
public:
    // The whole pages of block from..to.
    TPageReads(const QByteArray& block, qsizetype from, qsizetype to)
    {
        const auto page = quintptr(sysconf(_SC_PAGESIZE));
        const auto base = quintptr(block.constData());
        first_ = (base + quintptr(from) + page - 1) & ~(page - 1);
        end_ = (base + quintptr(to)) & ~(page - 1);
        page_ = page;
        pages_ = size_t((end_ - first_) / page);
        read_ = std::make_unique<std::atomic<int>[]>(pages_);
        watched = this;
        struct sigaction on {};
        on.sa_sigaction = &TPageReads::OnFault;
        on.sa_flags = SA_SIGINFO;
        sigemptyset(&on.sa_mask);
        sigaction(SIGSEGV, &on, &previous_);
        mprotect(reinterpret_cast<void*>(first_), end_ - first_, PROT_NONE);
    }
    ~TPageReads()
    {
        mprotect(reinterpret_cast<void*>(first_), end_ - first_, PROT_READ | PROT_WRITE);
        sigaction(SIGSEGV, &previous_, nullptr);
        watched = nullptr;
    }
    TPageReads(const TPageReads&) = delete;
    TPageReads& operator=(const TPageReads&) = delete;

    // The block's offsets of the pages read since the last ask.
    std::vector<qsizetype> Take(const QByteArray& block)
    {
        std::vector<qsizetype> pages;
        for (size_t i = 0; i < pages_; ++i)
            if (read_[i].exchange(0))
                pages.push_back(qsizetype(first_ + i * page_ - quintptr(block.constData())));
        return pages;
    }

private:
    static void OnFault(int signal, siginfo_t* info, void* context)
    {
        const auto at = quintptr(info->si_addr);
        TPageReads* w = watched;
        if (!w || at < w->first_ || at >= w->end_) {
            // Not ours: as before.
            sigaction(signal, &w->previous_, nullptr);
            (void)context;
            return;
        }
        const size_t i = (at - w->first_) / w->page_;
        w->read_[i] = 1;
        mprotect(reinterpret_cast<void*>(w->first_ + i * w->page_), w->page_, PROT_READ | PROT_WRITE);
    }

    static inline TPageReads* watched = nullptr;
    quintptr first_ = 0, end_ = 0, page_ = 4096;
    size_t pages_ = 0;
    std::unique_ptr<std::atomic<int>[]> read_;
    struct sigaction previous_ {};
};

// Reading a module's groups looks at their directories only: no byte of any image is read until
// its item's images are asked for, as the grid asks those of the cells it draws, and then only
// that item's (over the bytes in memory, whose pages are made unreadable and noted as read).
// Mapped, every group read and every item's image asked for: the readers give the pages of the
// directories they read back (DropGroupPages); a stopped open that kept the first groups
// (KeepOnlyGroups) keeps their pages only; pages given back read again as the file's bytes.
TEST(ModulePieces, GroupsReadOnlyTheirDirectoriesAndGiveBackWhatWasRead)
{
    for (const int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        QTemporaryDir dir;
        TPagedModule module;
        ASSERT_NO_FATAL_FAILURE(BuildPagedModule(dir, bits, module));
        TIconLibrary whole;
        const QByteArray file = test::ReadWholeFile(module.path);
        ASSERT_TRUE(whole.LoadFromBytes(module.path, file));
        ASSERT_EQ(whole.GetCount(), 8);
        {
            const QByteArray bytes = test::ReadWholeFile(module.path);
            const qsizetype from = module.images.front(), to = module.images.back() + module.imageBytes;
            std::vector<std::unique_ptr<TIcon>> items;
            std::vector<qsizetype> read, asked;
            {
                TPageReads reads(bytes, from, to);
                auto pieces = std::make_shared<TModulePieces>(bytes);
                ASSERT_TRUE(pieces->InPieces());
                const TModuleGroups groups(pieces);
                ASSERT_EQ(groups.Count(), 8);
                for (int i = 0; i < groups.Count(); ++i)
                    items.push_back(groups.Item(i));
                read = reads.Take(bytes);
                ASSERT_EQ(items[5]->Images().Count(), 1);
                asked = reads.Take(bytes);
            }
            EXPECT_EQ(read, std::vector<qsizetype>()) << "pages of the images read with the groups";
            // The page the image's header lies on; no page without a byte of it.
            EXPECT_FALSE(asked.empty());
            for (const qsizetype page : asked)
                EXPECT_TRUE(page + 4096 > module.images[5] && page < module.images[5] + module.imageBytes) << page;
            for (int i = 0; i < 8; ++i)
                EXPECT_TRUE(items[size_t(i)]->Images()[0]->IsSameImage(*whole.GetIcon(i)->Images()[0])) << i;
        }
        for (const bool readersDrop : {false, true}) {
            SCOPED_TRACE(readersDrop ? "mapped, dropped by the readers" : "mapped, kept");
            auto pieces = std::make_shared<TModulePieces>(module.path);
            ASSERT_TRUE(pieces->InPieces());
            auto groups = std::make_unique<TModuleGroups>(pieces);
            ASSERT_EQ(groups->Count(), 8);
            std::vector<std::unique_ptr<TIcon>> items;
            for (int i = 0; i < groups->Count(); ++i)
                items.push_back(groups->Item(i));
            const QByteArray block = pieces->Bytes();
            const auto base = quintptr(block.constData());
            const auto resident = [&](qsizetype page) { return test::ResidentPages(block.constData() + page, 4096); };
            if (readersDrop) {
                const qsizetype directory = qsizetype(((base + quintptr(module.directory)) & ~quintptr(4095)) - base);
                ASSERT_EQ(resident(directory), 1);
                groups->DropGroupPages(0, 8);
                EXPECT_EQ(resident(directory), 0);
            }
            // Every cell drawn: each image read, the first whole page inside it resident.
            std::vector<qsizetype> pages;
            for (int i = 0; i < 8; ++i) {
                ASSERT_EQ(items[size_t(i)]->Images().Count(), 1);
                EXPECT_TRUE(items[size_t(i)]->Images()[0]->IsSameImage(*whole.GetIcon(i)->Images()[0]));
                const qsizetype at = module.images[size_t(i)];
                pages.push_back(qsizetype(((base + quintptr(at) + 4095) & ~quintptr(4095)) - base));
                ASSERT_EQ(resident(pages.back()), 1) << i;
            }
            groups->KeepOnlyGroups(3);
            groups.reset();
            pieces.reset();
            items.resize(3);
            // Looked at first: a read brings the pages around it back (the system maps the
            // neighbours of a faulting page that its cache holds).
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(resident(pages[size_t(i)]), i < 3 ? 1 : 0) << i;
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(block.mid(pages[size_t(i)], 4096), file.mid(pages[size_t(i)], 4096)) << i;
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(items[size_t(i)]->Images()[0]->IsSameImage(*whole.GetIcon(i)->Images()[0]));
        }
    }
}

TEST(ModulePieces, AFileShortenedWhileReadGivesWhatIsLeft)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    auto pieces = std::make_shared<TModulePieces>(path);
    ASSERT_TRUE(pieces->InPieces());
    const TModuleGroups groups(pieces);
    ASSERT_GT(groups.Count(), 0);
    EXPECT_FALSE(pieces->Shortened());
    EXPECT_EQ(pieces->Damage(), QString());
    // Another program cuts the file down to its headers.
    ASSERT_TRUE(QFile::resize(path, 512));
    for (int i = 0; i < groups.Count(); ++i)
        EXPECT_TRUE(groups.Item(i));
    EXPECT_EQ(pieces->Bytes().size(), gapEnd);
    // Told as a file cut short before the open is told.
    EXPECT_TRUE(pieces->Shortened());
    EXPECT_EQ(pieces->Damage(), QStringLiteral("the file ends before its resources do (512 bytes held)"));
}

// What a read that met a change tells: a cut only where a read met the file's new end, any other
// change (bytes patched in place, the size kept) as a change.
TEST(ModulePieces, TheCauseToldIsWhatTheReadMet)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    const QByteArray original = test::ReadWholeFile(path);
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut to its headers" : "patched in place");
        test::WriteWholeFile(path, original);
        auto pieces = std::make_shared<TModulePieces>(path);
        const TModuleGroups groups(pieces);
        ASSERT_GT(groups.Count(), 0);
        if (cut) {
            ASSERT_TRUE(QFile::resize(path, 512));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
            ASSERT_TRUE(file.seek((gapStart + gapEnd) / 2));
            ASSERT_EQ(file.write("x"), 1);
        }
        for (int i = 0; i < groups.Count(); ++i)
            EXPECT_TRUE(groups.Item(i));
        EXPECT_TRUE(pieces->Shortened());
        EXPECT_EQ(pieces->MetCut(), cut);
        EXPECT_EQ(pieces->Damage(), cut ? QStringLiteral("the file ends before its resources do (512 bytes held)")
                                        : QStringLiteral("it was changed by another program while it was read"));
    }
}

// The peak resident set of the process so far, in bytes.
qint64 PeakResident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A copy of the fixture padded with a hole to size bytes: a module as large as that, which costs
// no disk.
QString SparseCopy(QTemporaryDir& dir, const char* fixture, qint64 size)
{
    const QString path = dir.filePath(QStringLiteral("%1-%2.dll").arg(QString::fromLatin1(fixture)).arg(size));
    test::WriteWholeFile(path, test::ReadWholeFile(PeFixtures::Get().Path(QString::fromLatin1(fixture))));
    EXPECT_TRUE(QFile::resize(path, size));
    return path;
}

// The library's readers of a module (open, add, the scans' reads) read its headers, directory and
// groups, not the whole file: a module padded to 1.2 GB and one past 2 GiB read as their original,
// the process's peak hardly moving.
TEST(ModulePieces, LibraryReadsOfALargeModuleReadOnlyItsGroups)
{
    const struct {
        const char* fixture;
        qint64 size;
        bool append;
    } rows[] = {{"m32.dll", qint64(1200) << 20, false}, {"m64.dll", qint64(1200) << 20, true},
                {"m32.dll", qint64(2600) << 20, true}, {"m64.dll", qint64(2600) << 20, false}};
    QTemporaryDir dir;
    for (const auto& [fixture, size, append] : rows) {
        SCOPED_TRACE(fixture);
        SCOPED_TRACE(size);
        SCOPED_TRACE(append);
        const QString original = PeFixtures::Get().Path(QString::fromLatin1(fixture));
        TIconLibrary whole;
        ASSERT_TRUE(whole.LoadFromBytes(original, test::ReadWholeFile(original)));
        ASSERT_GT(whole.GetCount(), 0);
        const QString path = SparseCopy(dir, fixture, size);
        TIconLibrary library;
        library.Icons.AddIcon(QStringLiteral("there"), std::make_unique<TIcon>());
        const qint64 peak = PeakResident();
        ASSERT_TRUE(append ? library.AppendFromFile(path) : library.LoadFromFile(path));
        // A whole read would take the file's size; the sanitizers' bookkeeping of the
        // block alone takes an eighth of it.
        EXPECT_LT(PeakResident() - peak, size / 4);
        const int first = append ? 1 : 0;
        ASSERT_EQ(library.GetCount(), whole.GetCount() + first);
        EXPECT_EQ(library.FileName, path);
        EXPECT_TRUE(library.IsModule && library.Is32Bit);
        for (int i = 0; i < whole.GetCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(library.Icons.Name(first + i), whole.Icons.Name(i));
            const TIcon& icon = *library.GetIcon(first + i);
            ASSERT_EQ(icon.Images().Count(), whole.GetIcon(i)->Images().Count());
            for (int k = 0; k < icon.Images().Count(); ++k)
                EXPECT_TRUE(icon.Images()[k]->IsSameImage(*whole.GetIcon(i)->Images()[k]));
        }
    }
}

// Where the address space cannot take the whole file (here: mappings above 100 MB refused as the
// system refuses them under `ulimit -v`), a module padded past 2 GiB is read through the part its
// headers reach, as its original; a file that no such part makes small enough is refused with
// its name and the cause.
TEST(ModulePieces, AModuleLargerThanTheAddressSpaceTakesIsReadThroughWhatItsHeadersReach)
{
    struct TLimit {
        TLimit() { LimitMappedBytesForTests(int64_t(100) << 20); }
        ~TLimit() { LimitMappedBytesForTests(0); }
    };
    QTemporaryDir dir;
    for (const char* fixture : {"m32.dll", "m64.dll"}) {
        SCOPED_TRACE(fixture);
        const QString original = PeFixtures::Get().Path(QString::fromLatin1(fixture));
        TIconLibrary wholeItems, wholeNames;
        ASSERT_TRUE(wholeItems.LoadFromBytes(original, test::ReadWholeFile(original)));
        ASSERT_TRUE(wholeNames.LoadNamesOnlyFromBytes(original, test::ReadWholeFile(original)));
        const QString path = SparseCopy(dir, fixture, qint64(2600) << 20);
        const TLimit limit;
        for (const bool names : {false, true}) {
            const TIconLibrary& whole = names ? wholeNames : wholeItems;
            TIconLibrary library;
            ASSERT_TRUE(names ? library.LoadNamesOnly(path) : library.LoadFromFile(path));
            ASSERT_EQ(library.GetCount(), whole.GetCount());
            for (int i = 0; i < whole.GetCount(); ++i) {
                EXPECT_EQ(library.Icons.Name(i), whole.Icons.Name(i));
                if (names)
                    continue;
                ASSERT_EQ(library.GetIcon(i)->Images().Count(), whole.GetIcon(i)->Images().Count());
                for (int k = 0; k < whole.GetIcon(i)->Images().Count(); ++k)
                    EXPECT_TRUE(library.GetIcon(i)->Images()[k]->IsSameImage(*whole.GetIcon(i)->Images()[k]));
            }
        }
        bool is64 = false, originalIs64 = false;
        EXPECT_EQ(CountModuleIconGroups(path, is64), CountModuleIconGroups(original, originalIs64));
        EXPECT_EQ(is64, originalIs64);
    }
    // No module: nothing tells a smaller part, and the file is refused.
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    test::WriteWholeFile(plain, QByteArray(4096, 'x'));
    ASSERT_TRUE(QFile::resize(plain, qint64(200) << 20));
    const TLimit limit;
    try {
        TModulePieces pieces(plain);
        ADD_FAILURE() << "mapped";
    } catch (const EFOpenError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"") + plain + QStringLiteral("\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("cannot be mapped"))) << e.Message().toStdString();
    }
}

// Past the largest file read, every reader refuses the file naming it, its size and the cause;
// below it the file is read.
TEST(ModulePieces, AModulePastTheLimitIsRefusedWithItsSize)
{
    QTemporaryDir dir;
    const qint64 size = TFileMappingStream::MaxFileSize + 1;
    const QString path = SparseCopy(dir, "m32.dll", size);
    const auto refused = [&](const std::function<void()>& read) {
        try {
            read();
        } catch (const EFOpenError& e) {
            return e.Message();
        }
        return QStringLiteral("read");
    };
    TIconLibrary library;
    bool is32 = false;
    const QString messages[] = {
        refused([&] { library.LoadFromFile(path); }),
        refused([&] { library.AppendFromFile(path); }),
        refused([&] { library.LoadNamesOnly(path); }),
        refused([&] { ProbeModuleFile(path, is32); }),
        refused([&] { TModulePieces pieces(path); }),
    };
    for (const QString& message : messages) {
        EXPECT_TRUE(message.contains(QStringLiteral("\"") + path + QStringLiteral("\""))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("too large"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::number(size))) << message.toStdString();
    }
    EXPECT_EQ(library.GetCount(), 0);
    ASSERT_TRUE(QFile::resize(path, TFileMappingStream::MaxFileSize));
    EXPECT_TRUE(ProbeModuleFile(path, is32));
}

// Where the system refuses the mapping (here: the mappings may keep no more files open), the
// bytes the module's readers reach are read into memory instead, and give the same groups.
TEST(ModulePieces, AModuleTheSystemWillNotMapIsReadIntoMemory)
{
    // Mappings held, then the open files the process may have lowered so that they take all the
    // mappings may keep open.
    const char* fixtures[] = {"m32.dll", "m64.dll", "app64.exe"};
    TIconLibrary wholes[3];
    for (int f = 0; f < 3; ++f) {
        const QString path = PeFixtures::Get().Path(QString::fromLatin1(fixtures[f]));
        ASSERT_TRUE(wholes[f].LoadFromBytes(path, test::ReadWholeFile(path)));
    }
    std::vector<QByteArray> held;
    for (int i = 0; i < 40; ++i) {
        held.push_back(TModulePieces(PeFixtures::Get().Path(QStringLiteral("m32.dll"))).Bytes());
        ASSERT_TRUE(InMappedBytes(held.back().constData()));
    }
    ReleaseUnusedMappings();
    rlimit was {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit low = was;
    low.rlim_cur = rlim_t(2 * HeldMappings());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    struct TRestore {
        rlimit was;
        ~TRestore() { setrlimit(RLIMIT_NOFILE, &was); }
    } restore{was};
    for (int f = 0; f < 3; ++f) {
        SCOPED_TRACE(fixtures[f]);
        const QString path = PeFixtures::Get().Path(QString::fromLatin1(fixtures[f]));
        const TIconLibrary& whole = wholes[f];
        auto pieces = std::make_shared<TModulePieces>(path);
        EXPECT_FALSE(InMappedBytes(pieces->Bytes().constData()));
        EXPECT_EQ(pieces->Bytes(), test::ReadWholeFile(path));
        const TModuleGroups groups(pieces);
        std::vector<std::unique_ptr<TIcon>> items;
        for (int i = 0; i < groups.Count(); ++i)
            items.push_back(groups.Item(i));
        ExpectSameItems(groups, items, whole);
        EXPECT_FALSE(pieces->Shortened());
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        EXPECT_EQ(library.GetCount(), whole.GetCount());
    }
}

// Several threads read one module's groups, over and over, while another thread cuts the file:
// the readers are still reading when the cut lands, so that they meet the lost pages themselves.
// Every image read is the file's own or told lost; once the file changed, none is taken for the
// file's; never a crash. Run under ThreadSanitizer too (scripts/tsan.sh).
TEST(ModulePieces, ThreadsReadingAModuleWhileItIsCutReadItOrTellTheCut)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    const QByteArray original = test::ReadWholeFile(path);
    TIconLibrary whole;
    ASSERT_TRUE(whole.LoadFromBytes(path, original));
    ASSERT_GT(whole.GetCount(), 0);
    int metByReaders = 0;
    for (int repeat = 0; repeat < 12; ++repeat) {
        // Into the headers, into the resources, past them.
        const qint64 cut = std::array<qint64, 3>{512, gapStart - 600, (gapStart + gapEnd) / 2}[size_t(repeat % 3)];
        SCOPED_TRACE(cut);
        test::WriteWholeFile(path, original);
        auto pieces = std::make_shared<TModulePieces>(path);
        ASSERT_TRUE(pieces->InPieces());
        const TModuleGroups groups(pieces);
        ASSERT_EQ(groups.Count(), whole.GetCount());
        std::atomic<int> started{0};
        std::atomic<bool> cutDone{false};
        std::vector<std::vector<std::unique_ptr<TIcon>>> read(3);
        std::vector<std::thread> readers;
        for (auto& items : read)
            readers.emplace_back([&] {
                started.fetch_add(1);
                // Pass after pass, each touching every image's bytes, until one whole pass ran
                // after the cut.
                for (bool after = false; !after;) {
                    after = cutDone.load();
                    items.clear();
                    for (int i = 0; i < groups.Count(); ++i) {
                        items.push_back(groups.Item(i));
                        for (int k = 0; k < items.back()->Images().Count(); ++k) {
                            const QByteArray& held = items.back()->Images()[k]->HeldData();
                            volatile char sum = 0;
                            for (qsizetype b = 0; b < held.size(); b += 512)
                                sum = char(sum + held[b]);
                        }
                    }
                }
            });
        std::thread cutter([&] {
            while (started.load() < int(read.size()))
                std::this_thread::yield();
            EXPECT_EQ(::truncate(QFile::encodeName(path).constData(), off_t(cut)), 0);
            cutDone.store(true);
        });
        for (std::thread& t : readers)
            t.join();
        cutter.join();
        // Nothing on this thread touched the mapping since: a cut met was met by a reader.
        metByReaders += pieces->MetCut();
        EXPECT_TRUE(pieces->Shortened());
        for (const auto& items : read)
            for (int i = 0; i < groups.Count(); ++i)
                for (int k = 0; k < items[size_t(i)]->Images().Count(); ++k)
                    EXPECT_FALSE(items[size_t(i)]->Images()[k]->FileBytesIntact()) << i << " " << k;
    }
    // Readers met cuts themselves (their threads took the faults).
    EXPECT_GT(metByReaders, 0);
}

QString ManyGroupsModule(QTemporaryDir& dir, int groups, int bits);

// Another program copies a module of another layout over the file (truncating it, then writing
// it in blocks, as cp does) again and again while the library reads it on this thread and groups
// are read on others: no race and no crash, and every read ends with items or with what was met
// (the file changed or cut while it was read, or no module yet). Run under ThreadSanitizer
// (scripts/tsan.sh), where the faults of the cuts land on the readers' threads.
TEST(ModulePieces, ReadsThatMeetACopyUnderWayEndWithItemsOrSayWhatTheyMet)
{
    QTemporaryDir dirA, dirB;
    const QByteArray a = test::ReadWholeFile(ManyGroupsModule(dirA, 300, 32));
    const QByteArray b = test::ReadWholeFile(ManyGroupsModule(dirB, 200, 32));
    const QString path = dirA.filePath(QStringLiteral("x.dll"));
    test::WriteWholeFile(path, a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int n = 0; !stop.load(); ++n) {
            const QByteArray& next = n % 2 ? a : b;
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC);
            ASSERT_GE(fd, 0);
            for (qsizetype at = 0; at < next.size(); at += 64 << 10) {
                const auto count = size_t(std::min<qsizetype>(64 << 10, next.size() - at));
                ASSERT_EQ(::write(fd, next.constData() + at, count), ssize_t(count));
            }
            ::close(fd);
        }
    });
    int read = 0, told = 0;
    for (int attempt = 0; attempt < 200; ++attempt) {
        try {
            auto pieces = std::make_shared<TModulePieces>(path);
            if (pieces->InPieces()) {
                const TModuleGroups groups(pieces);
                TOrderedWork<std::unique_ptr<TIcon>> ahead(groups.Count(), [&](int i) { return groups.Item(i); }, 3);
                for (int i = 0; i < groups.Count(); ++i)
                    (void)ahead.Take(i);
            }
            TIconLibrary library;
            library.LoadFromFile(path);
            ++read;
        } catch (const Exception& e) {
            const QString m = e.Message();
            EXPECT_TRUE(m.contains(QStringLiteral("changed by another program while it was read")) ||
                        m.contains(QStringLiteral("cut short")) || m.contains(QStringLiteral("ends before")) ||
                        m.contains(QStringLiteral("Cannot open")) || m.contains(QStringLiteral("Invalid")))
                << m.toStdString();
            ++told;
        }
    }
    stop.store(true);
    writer.join();
    EXPECT_EQ(read + told, 200);
}

// A module cut short after its open and before its groups are read is read again as it is now:
// the library holds what a fresh open of the cut file gives, for an icon or a cursor library,
// and no image read from the lost bytes.
TEST(ModulePieces, AFileCutWhileReadIsReadAgainAsItIsNow)
{
    for (const char* fixture : {"m32.dll", "m64.dll"}) {
        QTemporaryDir dir;
        qint64 gapStart = 0, gapEnd = 0;
        const QString path = LargeModule(dir, gapStart, gapEnd, fixture);
        const QByteArray original = test::ReadWholeFile(path);
        // Cut in the data past the sections (every group still whole), and into the resources.
        // held: the file's open is shared from the head an open of the program read first, as
        // File > Open reads it; the read again takes the file as it is now, not that open.
        for (const auto& [cut, held] : {std::pair{(gapStart + gapEnd) / 2, false}, {gapStart - 600, false},
                                        {qint64(512), false}, {gapStart - 600, true}}) {
            SCOPED_TRACE(std::string(fixture) + " cut at " + std::to_string(cut) + (held ? " held" : ""));
            test::WriteWholeFile(path, original);
            TIconLibrary read;
            {
                std::optional<TFileMappingStream::TReadOnce> once;
                if (held)
                    once.emplace(path, 4096);
                auto pieces = std::make_shared<TModulePieces>(path);
                ASSERT_TRUE(QFile::resize(path, cut));
                read.LoadFromPieces(path, pieces);
            }
            TIconLibrary fresh;
            fresh.LoadFromFile(path);
            ASSERT_EQ(read.GetCount(), fresh.GetCount());
            for (int i = 0; i < fresh.GetCount(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(read.Icons.Name(i), fresh.Icons.Name(i));
                ASSERT_EQ(read.GetIcon(i)->Images().Count(), fresh.GetIcon(i)->Images().Count());
                for (int k = 0; k < fresh.GetIcon(i)->Images().Count(); ++k)
                    EXPECT_TRUE(read.GetIcon(i)->Images()[k]->IsSameImage(*fresh.GetIcon(i)->Images()[k]));
            }
            if (cut > gapStart)
                EXPECT_GT(read.GetCount(), 0);
        }
    }
}

TEST(ModulePieces, ReadAheadFromTheStartIsTakenByItsFileOnly)
{
    QTemporaryDir dir;
    qint64 gapStart = 0, gapEnd = 0;
    const QString path = LargeModule(dir, gapStart, gapEnd);
    TIconLibrary whole;
    ASSERT_TRUE(whole.LoadFromFile(path));
    const QString other = dir.filePath(QStringLiteral("other.ico"));
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("not a module"));
    out.close();

    // Named another way, the file takes what was read of it, once; its directory's count of
    // groups is there before.
    StartModuleReadAhead(dir.path() + QStringLiteral("/./large.dll"));
    EXPECT_FALSE(ModuleReadAheadIconGroups(other));
    EXPECT_EQ(ModuleReadAheadIconGroups(path), std::optional<int>(TModulePieces(path).IconGroups()));
    const std::unique_ptr<TModuleGroups> groups = TakeModuleReadAhead(path);
    ASSERT_TRUE(groups);
    std::vector<std::unique_ptr<TIcon>> items;
    for (int i = 0; i < groups->Count(); ++i)
        items.push_back(groups->Item(i));
    ExpectSameItems(*groups, items, whole);
    EXPECT_FALSE(TakeModuleReadAhead(path));
    EXPECT_FALSE(ModuleReadAheadIconGroups(path));
    // Another file's open drops it; so does the end.
    StartModuleReadAhead(path);
    EXPECT_FALSE(TakeModuleReadAhead(other));
    EXPECT_FALSE(TakeModuleReadAhead(path));
    StartModuleReadAhead(path);
    EndModuleReadAhead();
    EXPECT_FALSE(TakeModuleReadAhead(path));
    // A file that is no module gives nothing to take.
    StartModuleReadAhead(other);
    EXPECT_FALSE(ModuleReadAheadIconGroups(other));
    EXPECT_FALSE(TakeModuleReadAhead(other));
}

// A module of many icon groups as windres and mingw's gcc build it (32- or 64-bit), from three
// icotool icons of 16, 32 and 48 pixels in turn.
QString ManyGroupsModule(QTemporaryDir& dir, int groups, int bits)
{
    const QString d = dir.path() + u'/';
    const int sides[] = {16, 32, 48};
    for (int side : sides) {
        const QString png = d + QStringLiteral("p%1.png").arg(side);
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {QStringLiteral("-seed"), QString::number(side), QStringLiteral("-size"),
                                     QStringLiteral("%1x%1").arg(side), QStringLiteral("plasma:fractal"), QStringLiteral("PNG32:") + png},
                                    "imagemagick-6.q16"));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"),
                                    {QStringLiteral("-c"), QStringLiteral("-o"), d + QStringLiteral("i%1.ico").arg(side), png},
                                    "icoutils"));
    }
    // Then resources of other kinds, whose items the decode makes too: a manifest and a bitmap
    // file as raw data (the kinds whose class the data tells), and version information.
    EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {QStringLiteral("-size"), QStringLiteral("8x8"), QStringLiteral("xc:red"),
                                 QStringLiteral("BMP3:") + d + QStringLiteral("raw.bmp")},
                                "imagemagick-6.q16"));
    test::WriteWholeFile(d + QStringLiteral("many.manifest"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"/>\n");
    QByteArray rc;
    for (int g = 1; g <= groups; ++g)
        rc += QStringLiteral("%1 ICON \"i%2.ico\"\n").arg(g).arg(sides[g % 3]).toLatin1();
    rc += "1 24 \"many.manifest\"\n7 RCDATA \"raw.bmp\"\n1 VERSIONINFO\nBEGIN\nEND\n";
    test::WriteWholeFile(d + QStringLiteral("many.rc"), rc);
    test::WriteWholeFile(d + QStringLiteral("many.c"), "int unused(void) { return 0; }\n");
    const QString tools = bits == 64 ? QStringLiteral("x86_64-w64-mingw32-") : QStringLiteral("i686-w64-mingw32-");
    const char* package = bits == 64 ? "gcc-mingw-w64-x86-64-win32" : "gcc-mingw-w64-i686-win32";
    const QString dll = d + QStringLiteral("many%1.dll").arg(bits);
    EXPECT_TRUE(test::RunOracle(tools + QStringLiteral("windres"),
                                {QStringLiteral("-I"), d, d + QStringLiteral("many.rc"), QStringLiteral("-O"), QStringLiteral("coff"),
                                 QStringLiteral("-o"), d + QStringLiteral("many.o")},
                                package));
    EXPECT_TRUE(test::RunOracle(tools + QStringLiteral("gcc"),
                                {QStringLiteral("-shared"), d + QStringLiteral("many.c"), d + QStringLiteral("many.o"),
                                 QStringLiteral("-o"), dll},
                                package));
    return dll;
}

// A module named on the command line, read ahead while the window is built and its groups then
// read on several threads as the library window reads them, gives what reading the whole file
// gives, however its threads meet: each part of the file is read once, before anyone looks at it.
TEST(ModulePieces, ModuleReadAheadFromTheStartGivesTheWholeFilesGroups)
{
    for (int bits : {64, 32}) {
        SCOPED_TRACE(bits);
        QTemporaryDir dir;
        const QString path = ManyGroupsModule(dir, 1500, bits);
        TIconLibrary whole;
        ASSERT_TRUE(whole.LoadFromFile(path));
        ASSERT_EQ(whole.GetCount(), 1500);
        for (int open = 0; open < 3; ++open) {
            SCOPED_TRACE(open);
            StartModuleReadAhead(path);
            ASSERT_EQ(ModuleReadAheadIconGroups(path), std::optional<int>(1500));
            const std::unique_ptr<TModuleGroups> groups = TakeModuleReadAhead(path);
            ASSERT_TRUE(groups);
            std::vector<std::unique_ptr<TIcon>> items;
            {
                TOrderedWork<std::unique_ptr<TIcon>> ahead(
                    groups->Count(), [&](int i) { return groups->Item(i); }, 4);
                for (int i = 0; i < groups->Count(); ++i)
                    items.push_back(ahead.Take(i));
            }
            ExpectSameItems(*groups, items, whole);
        }
    }
}

// PNG images of the kinds whose depth their pixels decide (palette with partial alpha, grey,
// keyed colour), one of them damaged inside its image data, in one group of a module built by
// windres; Pillow writes the PNGs.
QString PngKindsModule(QTemporaryDir& dir, QList<QByteArray>& pngs)
{
    const QString d = dir.path() + u'/';
    EXPECT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"), QStringLiteral(R"(import sys
from PIL import Image
d = sys.argv[1]
p = Image.new('P', (24, 24)); p.putpalette([i * 7 % 256 for i in range(768)])
p.putdata([(x * 3 + y) % 16 for y in range(24) for x in range(24)])
p.save(d + 'p.png', transparency=bytes([0, 128] + [255] * 14))
g = Image.linear_gradient('L').resize((40, 40)); g.save(d + 'g.png')
r = Image.radial_gradient('L').resize((32, 32)).convert('RGB'); r.save(d + 'r.png', transparency=(0, 0, 0))
p.save(d + 'bad.png', transparency=bytes([0, 128] + [255] * 14))
)"), d},
                                "python3-pil"));
    pngs.clear();
    for (const char* name : {"p.png", "g.png", "r.png", "bad.png"})
        pngs << test::ReadWholeFile(d + QLatin1String(name));
    // A byte of the last one's compressed pixels changed: only decoding finds it.
    QByteArray& bad = pngs.last();
    const qsizetype idat = bad.indexOf("IDAT");
    bad[idat + 8] = char(bad[idat + 8] ^ 0x55);
    QByteArray ico("\0\0\1\0", 4);
    ico += char(pngs.size()) + QByteArray(1, '\0');
    qsizetype offset = 6 + 16 * pngs.size();
    for (const QByteArray& png : pngs) {
        const uint8_t w = uint8_t(png[19]), h = uint8_t(png[23]);
        QByteArray entry(16, '\0');
        entry[0] = char(w);
        entry[1] = char(h);
        entry[4] = 1;
        entry[6] = 32;
        for (int b = 0; b < 4; ++b) {
            entry[8 + b] = char(png.size() >> (8 * b));
            entry[12 + b] = char(offset >> (8 * b));
        }
        ico += entry;
        offset += png.size();
    }
    for (const QByteArray& png : pngs)
        ico += png;
    test::WriteWholeFile(d + QStringLiteral("kinds.ico"), ico);
    test::WriteWholeFile(d + QStringLiteral("kinds.rc"), "1 ICON \"kinds.ico\"\n");
    test::WriteWholeFile(d + QStringLiteral("dll.c"), "int unused(void) { return 0; }\n");
    EXPECT_TRUE(test::RunOracle(QStringLiteral("i686-w64-mingw32-windres"),
                                {QStringLiteral("-I"), d, d + QStringLiteral("kinds.rc"), QStringLiteral("-O"), QStringLiteral("coff"),
                                 QStringLiteral("-o"), d + QStringLiteral("kinds.o")},
                                "gcc-mingw-w64-i686-win32"));
    EXPECT_TRUE(test::RunOracle(QStringLiteral("i686-w64-mingw32-gcc"),
                                {QStringLiteral("-shared"), d + QStringLiteral("dll.c"), d + QStringLiteral("kinds.o"),
                                 QStringLiteral("-o"), d + QStringLiteral("kinds.dll")},
                                "gcc-mingw-w64-i686-win32"));
    return d + QStringLiteral("kinds.dll");
}

// Opening a module decodes no PNG image: each waits as read, with the depth a checked read of the
// same icon file gives; damage inside the image data is found when the image is drawn, and the
// bytes are kept and written back as they were instead of the image being left out.
TEST(ModulePieces, GroupsKeepPngImagesOfEveryKindUndecodedWithTheirCheckedDepth)
{
    QTemporaryDir dir;
    QList<QByteArray> pngs;
    const QString path = PngKindsModule(dir, pngs);
    TIcon checked;
    ASSERT_TRUE(checked.LoadFromFile(dir.filePath(QStringLiteral("kinds.ico"))));
    // The checked read leaves the damaged image out.
    ASSERT_EQ(checked.Images().Count(), pngs.size() - 1);
    const auto pieces = std::make_shared<TModulePieces>(path);
    ASSERT_TRUE(pieces->InPieces());
    const TModuleGroups groups(pieces);
    ASSERT_EQ(groups.Count(), 1);
    TIconLibrary whole;
    ASSERT_TRUE(whole.LoadFromFile(path));
    for (const TIcon* item : {groups.Item(0).release(), whole.GetIcon(0)}) {
        const std::unique_ptr<const TIcon> owned(item == whole.GetIcon(0) ? nullptr : item);
        const TIconImageList& images = item->Images();
        ASSERT_EQ(images.Count(), pngs.size());
        for (int k = 0; k < images.Count(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(images[k]->UnpackDeferred());
            const int expected = k < checked.Images().Count() ? checked.Images()[k]->GetBitsPerPixel() : 8;
            EXPECT_EQ(images[k]->GetBitsPerPixel(), expected);
            // Asking the depth leaves the image waiting as read.
            EXPECT_TRUE(images[k]->UnpackDeferred());
            TIconDirEntry entry;
            EXPECT_EQ(images[k]->FileData(entry), pngs[k]);
        }
        EXPECT_EQ(checked.Images()[0]->GetBitsPerPixel(), 32);
        TBitmap drawn;
        EXPECT_THROW(images[images.Count() - 1]->Render(nullptr, &drawn, 0, nullptr), Exception);
        for (int k = 0; k < checked.Images().Count(); ++k) {
            TBitmap a, b;
            images[k]->Render(nullptr, &a, 0, nullptr);
            checked.Images()[k]->Render(nullptr, &b, 0, nullptr);
            ASSERT_EQ(a.PixelFormat(), b.PixelFormat()) << k;
            ASSERT_EQ(a.Width(), b.Width()) << k;
            ASSERT_EQ(a.Height(), b.Height()) << k;
            for (int y = 0; y < a.Height(); ++y)
                EXPECT_EQ(std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.RowBytes())), 0) << k;
        }
    }
}

TEST(ModulePieces, OtherFilesAreNotReadByGroups)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("t.dll"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3 << 20, 'x'));
    f.close();
    auto pieces = std::make_shared<TModulePieces>(text);
    EXPECT_FALSE(pieces->InPieces());
    EXPECT_EQ(TModuleGroups(pieces).Count(), 0);
    EXPECT_THROW(TModulePieces(dir.filePath(QStringLiteral("missing.dll"))), EFOpenError);
}

} // namespace
} // namespace glint
