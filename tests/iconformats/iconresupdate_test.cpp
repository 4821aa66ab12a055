// Saving edited libraries back into their files: in-place patches, rebuilds and refusals.
#include "iconformats/iconresupdate.h"
#include "iconformats/pemodule.h"
#include "iconlist_testutil.h"
#include "module_builder.h"
#include "pe_fixtures.h"
#include "platform/endian.h"
#include "platform/mappedbytes.h"
#include "support/ResidentPages.h"
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace glint;
using namespace glint::test;

namespace {

// Flips a run of colour bytes of the image, keeping its size.
void EditPixels(TIconImage& image) {
    QByteArray data = image.Data();
    for (int k = 60; k < 70 && k < data.size(); ++k) data[k] = char(~data[k]);
    image.SetData(data);
}

std::vector<qsizetype> Differences(const QByteArray& a, const QByteArray& b) {
    std::vector<qsizetype> out;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) out.push_back(i);
    return out;
}

QString Copy(const QString& from, const QTemporaryDir& dir) {
    const QString to = dir.path() + "/" + QFileInfo(from).fileName();
    QFile::copy(from, to);
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

void FillOurs(TIconLibrary& library) {
    library.Icons.AddIcon("one", IconOf({{16, 4, 1}, {32, 8, 2}}));
    library.Icons.AddIcon("two", IconOf({{32, 32, 3}}));
}

// Our two-icon library written in the 32-bit (wide) or 16-bit form into the folder.
QString WriteOurs(const QTemporaryDir& dir, bool wide, TIconLibrary& written) {
    FillOurs(written);
    const QString path = dir.path() + (wide ? "/lib.dll" : "/lib.icl");
    if (wide) written.Write32BitFile(path);
    else written.SaveToFile16(path);
    return path;
}

} // namespace

TEST(IconResUpdate, PixelEditsArePatchedInPlace) {
    QTemporaryDir dir;
    for (bool wide : {false, true}) {
        TIconLibrary written;
        const QString path = WriteOurs(dir, wide, written);
        const QByteArray before = ReadWholeFile(path);
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        EditPixels(*library.GetIcon(0)->Images()[1]);
        EXPECT_EQ(UpdateIconLibraryFile(path, library), QString());
        const QByteArray after = ReadWholeFile(path);
        ASSERT_EQ(after.size(), before.size());
        // Only that image's bytes changed (and a PE image's checksum).
        const QByteArray old = written.GetIcon(0)->Images()[1]->Data();
        const qsizetype at = before.indexOf(old);
        const qsizetype checksum = GetU32LE(reinterpret_cast<const uint8_t*>(before.constData()) + 60) + 24 + 64;
        int outside = 0, inImage = 0;
        for (qsizetype i : Differences(before, after)) {
            const bool image = i >= at && i < at + old.size();
            inImage += image;
            outside += !image && !(wide && i >= checksum && i < checksum + 4);
        }
        EXPECT_GT(inImage, 0);
        EXPECT_EQ(outside, 0);
        if (wide) {
            const QJsonObject pe = Pefile(path);
            EXPECT_EQ(pe["stored"].toInteger(), pe["checksum"].toInteger());
        }
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_TRUE(back.GetIcon(0)->IsSameAs(*library.GetIcon(0)));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), wide ? 2 : 1);
    }
}

TEST(IconResUpdate, NewSizesRebuildThirtyTwoBitLibrariesAndAreRefusedInSixteenBitOnes) {
    QTemporaryDir dir;
    for (bool wide : {false, true}) {
        TIconLibrary written;
        const QString path = WriteOurs(dir, wide, written);
        const QString sha = Sha256(ReadWholeFile(path));
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        // The 32-pixel image becomes a 48-pixel one.
        auto bigger = IconOf({{48, 8, 9}});
        library.GetIcon(0)->Images().Delete(1);
        library.GetIcon(0)->Images().Add(bigger->Images().DeleteAt(0, false));
        const QString message = UpdateIconLibraryFile(path, library);
        if (!wide) {
            EXPECT_EQ(message, "Icon 0, subicon 1: data sizes in source file and library are different");
            EXPECT_EQ(Sha256(ReadWholeFile(path)), sha);
            continue;
        }
        EXPECT_EQ(message, QString());
        QByteArray listing;
        GroupIco(path, "one", 0, dir.path(), &listing);
        EXPECT_NE(listing.indexOf("--width=48 --height=48 --bit-depth=8"), -1) << listing.constData();
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_EQ(NamesOf(back.Icons), QStringList({"one", "two"}));
        EXPECT_TRUE(back.GetIcon(0)->IsSameAs(*library.GetIcon(0)));
        EXPECT_TRUE(back.GetIcon(1)->IsSameAs(*library.GetIcon(1)));
    }
}

TEST(IconResUpdate, IdenticalIconsPatchTheRightOccurrence) {
    QTemporaryDir dir;
    TIconLibrary written;
    written.Icons.AddIcon("a", IconOf({{16, 4, 5}}));
    written.Icons.AddIcon("b", IconOf({{16, 4, 5}}));
    const QString path = dir.path() + "/twins.icl";
    written.SaveToFile16(path);
    for (int edited : {1, 0}) {
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        TIconLibrary before;
        before.LoadFromFile(path);
        EditPixels(*library.GetIcon(edited)->Images()[0]);
        EXPECT_EQ(UpdateIconLibraryFile(path, library), QString());
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_TRUE(back.GetIcon(edited)->IsSameAs(*library.GetIcon(edited))) << edited;
        EXPECT_TRUE(back.GetIcon(1 - edited)->IsSameAs(*before.GetIcon(1 - edited))) << edited;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(IconResUpdate, PackedImagesAndRefusals) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir dir;
    // A 16-bit library holding a PNG image: its edit changes the stored PNG's byte count, which
    // cannot be patched and is reported.
    QByteArray png = ReadWholeFile(f.Path("a.ico"));
    const uint8_t* e = reinterpret_cast<const uint8_t*>(png.constData()) + 6 + 16 * 5;
    png = png.mid(GetU32LE(e + 12), GetU32LE(e + 8));
    const QString icl = dir.path() + "/packed.icl";
    WriteWholeFile(icl, MakeNeLibrary({{SeededDib(16, 4, 1), png}, {{1, 2}}, {"ICL", "p"}, 4}));
    struct Case { QString path; std::function<void(TIconLibrary&)> edit; QString message; };
    auto editLast = [](TIconLibrary& l) { EditPixels(*l.GetIcon(l.GetCount() - 1)->Images()[l.GetIcon(l.GetCount() - 1)->Images().Count() - 1]); };
    auto growFirst = [](TIconLibrary& l) {
        l.GetIcon(0)->Images().Delete(0);
        l.GetIcon(0)->Images().Add(IconOf({{64, 32, 2}})->Images().DeleteAt(0, false));
    };
    const Case cases[] = {
        {icl, editLast, "Icon 0, subicon 1: data sizes in source file and library are different"},
        // A 16-bit module is patched only: a new name is refused, not dropped.
        {icl, [](TIconLibrary& l) { l.Icons.SetName(0, "q"); },
         "Icon 0 was renamed from \"p\" to \"q\": icon names cannot be changed in this module"},
        {Copy(f.Path("signed32.exe"), dir), editLast, "The file is signed: saving icons into it would break its signature"},
        {Copy(f.Path("m64.dll"), dir), growFirst,
         "Icon 0, subicon 0: data sizes in source file and library are different\n"
         "A 64-bit module can take only images of unchanged size"},
        // Resources before .reloc: the rebuilt section would not fit.
        {Copy(f.Path("m32.dll"), dir), growFirst,
         "Icon 0, subicon 0: data sizes in source file and library are different\n"
         "The resources no longer fit in the module's resource section"},
        {Copy(f.Path("app32.exe"), dir), [](TIconLibrary& l) { l.Icons.Delete(0); },
         "Icon amounts in source file and library are different"},
        {f.Path("a.ico"), editLast, "Not icon library file"},
    };
    for (const Case& c : cases) {
        const QString sha = Sha256(ReadWholeFile(c.path));
        TIconLibrary library;
        library.LoadFromFile(c.path);
        if (library.GetCount() > 0) c.edit(library);
        EXPECT_EQ(UpdateIconLibraryFile(c.path, library), c.message) << c.path.toStdString();
        EXPECT_EQ(Sha256(ReadWholeFile(c.path)), sha) << c.path.toStdString();
    }
    // The packed image of a 32-bit module whose resources come last: rebuilt.
    const QString exe = Copy(f.Path("app32.exe"), dir);
    TIconLibrary library;
    ASSERT_TRUE(library.LoadFromFile(exe));
    const int big = library.Icons.IndexOfName("1") + 1; // the 1033 group, holding the PNG
    ASSERT_EQ(library.GetIcon(big)->Images().Count(), 6);
    EditPixels(*library.GetIcon(big)->Images()[5]);
    EXPECT_EQ(UpdateIconLibraryFile(exe, library), QString());
    TIconLibrary back;
    ASSERT_TRUE(back.LoadFromFile(exe));
    EXPECT_TRUE(back.GetIcon(big)->IsSameAs(*library.GetIcon(big)));
    const QJsonObject pe = Pefile(exe);
    EXPECT_EQ(pe["stored"].toInteger(), pe["checksum"].toInteger());
}

// An icon whose images were put in another order (as an editor's sort does) is written in the
// module's order: a pixel edit changes that image's bytes and nothing else, a new depth is rebuilt
// in the module's order.
TEST(IconResUpdate, ReorderedImagesAreMatchedBySizeAndDepth) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir dir;
    for (const bool deeper : {false, true}) {
        SCOPED_TRACE(deeper ? "the 32 pixel image made 8-bit" : "a pixel edit");
        const QString path = dir.path() + (deeper ? "/deeper.exe" : "/edited.exe");
        ASSERT_TRUE(QFile::copy(f.Path("app32.exe"), path));
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray before = ReadWholeFile(path);
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        int icon = 0;
        while (icon < library.GetCount() && library.GetIcon(icon)->Images().Count() != 6) ++icon;
        ASSERT_LT(icon, library.GetCount());
        TIconImageList& images = library.GetIcon(icon)->Images();
        ASSERT_EQ(images[1]->GetWidth(), 32);
        ASSERT_EQ(images[1]->GetBitsPerPixel(), 4);
        if (deeper) {
            images.Delete(1);
            images.Insert(1, IconOf({{32, 8, 2}})->Images().DeleteAt(0, false));
        } else {
            EditPixels(*images[1]);
        }
        std::vector<QByteArray> expected;
        for (int j = 0; j < images.Count(); ++j) expected.push_back(images[j]->Data());
        images.Reverse();
        const QString message = UpdateIconLibraryFile(path, library);
        const QByteArray after = ReadWholeFile(path);
        TIconLibrary source;
        ASSERT_TRUE(source.LoadFromBytes(path, before));
        const QByteArray was = source.GetIcon(icon)->Images()[1]->Data();
        EXPECT_EQ(message, QString());
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromBytes(path, after));
        ASSERT_EQ(back.GetIcon(icon)->Images().Count(), int(expected.size()));
        for (int j = 0; j < int(expected.size()); ++j)
            EXPECT_EQ(back.GetIcon(icon)->Images()[j]->Data(), expected[size_t(j)]) << "image " << j;
        if (deeper) continue;
        // Patched in place: only the image's own bytes changed, and the checksum.
        const qsizetype at = before.indexOf(was);
        ASSERT_GE(at, 0);
        const qsizetype checksum = GetU32LE(reinterpret_cast<const uint8_t*>(before.constData()) + 0x3C) + 24 + 64;
        for (const qsizetype k : Differences(before, after))
            EXPECT_TRUE((k >= at && k < at + was.size()) || (k >= checksum && k < checksum + 4)) << k;
    }
}

TEST(IconResUpdate, FindOccurrences) {
    int count = 0;
    EXPECT_EQ(FindFirstOccurrence("ab", "xxabyyabab", count), 2);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(FindNextOccurrence("ab", "xxabyyabab", 3), 6);
    EXPECT_EQ(FindNextOccurrence("ab", "xxabyyabab", 9), -1);
    EXPECT_EQ(FindFirstOccurrence("zz", "xxabyyabab", count), -1);
    EXPECT_EQ(count, 0);
}

TEST(IconResUpdate, ErrorsKeepTheirCause) {
    QTemporaryDir dir;
    TIconLibrary written;
    const QString path = WriteOurs(dir, true, written);
    // The group "one" names an image resource that does not exist.
    TPEResourceModule module;
    module.LoadFromBytes(ReadWholeFile(path));
    TResourceDetails* group = module.FindResource("14", "one");
    ASSERT_NE(group, nullptr);
    TMemoryStream dirData(group->Data().Bytes());
    PutU16LE(reinterpret_cast<uint8_t*>(dirData.Memory()) + 6 + 14 + 12, 999);
    group->ChangeData(dirData);
    module.SaveToFile(path);
    const QString sha = Sha256(ReadWholeFile(path));
    TIconLibrary library;
    ASSERT_TRUE(library.LoadFromFile(path));
    ASSERT_EQ(library.GetIcon(0)->Images().Count(), 1);
    library.GetIcon(0)->Images().Add(IconOf({{24, 8, 1}})->Images().DeleteAt(0, false));
    EXPECT_EQ(UpdateIconLibraryFile(path, library),
              "Exe-protector is possible used by file creator (Icon 0, subicon 1: the image resource is missing)");
    EXPECT_EQ(Sha256(ReadWholeFile(path)), sha);
}

namespace {

// How many pages of the file from offset on are in the page cache: pages anything read, through
// read(2) or a mapping, a hole's included.
int64_t CachedPages(const QString& path, int64_t offset) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return -1;
    const int64_t page = sysconf(_SC_PAGESIZE);
    offset = offset / page * page;
    const int64_t length = int64_t(st.st_size) - offset;
    int64_t cached = 0;
    if (length > 0) {
        void* at = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, fd, off_t(offset));
        std::vector<unsigned char> in(size_t((length + page - 1) / page));
        if (at == MAP_FAILED || ::mincore(at, size_t(length), in.data()) != 0) cached = -1;
        else for (unsigned char c : in) cached += c & 1;
        if (at != MAP_FAILED) ::munmap(at, size_t(length));
    }
    ::close(fd);
    return cached;
}

// The file's bytes before offset.
QByteArray HeadOf(const QString& path, int64_t count) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(count);
}

int64_t AllocatedBytes(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int64_t(st.st_blocks) * 512 : -1;
}

// The file's pages dropped from the page cache, so that what the write-back reads shows.
void DropCachedPages(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

// One image written back into a module padded with a hole far past what it holds (as large
// modules carry data after their sections): a pixel edit is patched over the image's own bytes,
// an image of another size rebuilds the resources through a new file. Neither reads the hole
// (its pages never reach the page cache, the bytes read stay near the module's size), and the
// hole stays a hole; the whole file is never mapped (the mapping is limited below its size), and
// bytes shared from a mapping of the file before keep what they were.
TEST(IconResUpdate, WriteBackCostsWhatChangesInAPaddedModule) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir dir;
    // Above what the mapping may take, which is above the head a module's reach is learnt from.
    constexpr int64_t kPadded = int64_t(256) << 20;
    struct TLimit {
        TLimit() { LimitMappedBytesForTests(kPadded / 2); }
        ~TLimit() { LimitMappedBytesForTests(0); }
    };
    struct Row {
        const char* name;
        std::function<QString()> module; // written into the folder
        QString group;                   // the icon group wrestool reads back ("" for a 16-bit library)
        int icon, image;
        bool resize;                     // an image of another size, else a pixel edit
        bool rebuilt;
    };
    int made = 0;
    const auto ours = [&](bool wide) {
        QTemporaryDir sub(dir.path() + "/XXXXXX");
        sub.setAutoRemove(false);
        TIconLibrary written;
        const QString from = WriteOurs(sub, wide, written);
        const QString to = dir.path() + QStringLiteral("/ours%1").arg(made++) + (wide ? ".dll" : ".icl");
        QFile::rename(from, to);
        return to;
    };
    const auto app = [&] { return Copy(f.Path("app32.exe"), dir); };
    const Row rows[] = {
        {"16-bit library, pixels edited", [&] { return ours(false); }, "", 0, 1, false, false},
        {"32-bit library, pixels edited", [&] { return ours(true); }, "one", 0, 1, false, false},
        {"program of several sections, pixels edited", app, "1", -1, 1, false, false},
        {"32-bit library, a larger image", [&] { return ours(true); }, "one", 0, 1, true, true},
        {"program of several sections, a smaller image", app, "1", -1, 1, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = row.module();
        const int64_t moduleSize = QFileInfo(path).size();
        ASSERT_GT(moduleSize, 0);
        const QByteArray before = HeadOf(path, moduleSize);
        ASSERT_TRUE(QFile::resize(path, kPadded));
        std::optional<TLimit> limit(std::in_place);
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        int icon = row.icon;
        if (icon < 0) {
            icon = 0;
            while (icon < library.GetCount() && library.GetIcon(icon)->Images().Count() != 6) ++icon;
            ASSERT_LT(icon, library.GetCount());
        }
        TIconImageList& images = library.GetIcon(icon)->Images();
        // The image's bytes as read, shared from the module's mapping.
        const QByteArray was = images[row.image]->Data();
        const QByteArray wasCopy(was.constData(), was.size());
        if (row.resize) {
            const int side = images[row.image]->GetWidth() == 32 && row.icon < 0 ? 16 : 48;
            images.Delete(row.image);
            images.Insert(row.image, IconOf({{side, 4, 9}})->Images().DeleteAt(0, false));
        } else {
            EditPixels(*images[row.image]);
        }
        const QByteArray now = images[row.image]->Data();
        DropCachedPages(path);
        const int64_t read = test::BytesReadByProcess();
        const QString message = UpdateIconLibraryFile(path, library);
        const int64_t readByWriteBack = test::BytesReadByProcess() - read;
        // The system reads ahead of what is read (megabytes): that much of the hole may be cached.
        const int64_t cachedHole = CachedPages(path, moduleSize + (int64_t(16) << 20));
        limit.reset();
        EXPECT_EQ(message, QString());
        EXPECT_EQ(was, wasCopy) << "bytes shared from a mapping of the file changed under their holder";
        EXPECT_EQ(cachedHole, 0) << "the hole was read";
        EXPECT_LT(readByWriteBack, moduleSize * 2 + (int64_t(1) << 20)) << "bytes read";
        EXPECT_LT(AllocatedBytes(path), moduleSize + (int64_t(2) << 20)) << "the hole was filled";
        const int64_t size = QFileInfo(path).size();
        if (!row.rebuilt) {
            EXPECT_EQ(size, kPadded);
            // Only the image's bytes changed, and a PE image's checksum.
            const QByteArray after = HeadOf(path, moduleSize);
            const qsizetype at = before.indexOf(wasCopy);
            ASSERT_GE(at, 0);
            const bool pe = before.startsWith("MZ") && row.group != "";
            const qsizetype checksum = GetU32LE(reinterpret_cast<const uint8_t*>(before.constData()) + 60) + 24 + 64;
            int inImage = 0;
            for (const qsizetype k : Differences(before, after)) {
                const bool image = k >= at && k < at + was.size();
                inImage += image;
                EXPECT_TRUE(image || (pe && k >= checksum && k < checksum + 4)) << k;
            }
            EXPECT_GT(inImage, 0);
        } else {
            EXPECT_GT(size, kPadded - moduleSize);
        }
        if (!row.group.isEmpty()) {
            // The oracles read the file up to its hole (which adds nothing to the checksum's sum
            // of words, only its length).
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
            ::close(fd);
            ASSERT_GT(hole, 0);
            ASSERT_LT(hole, size);
            const QString data = dir.path() + "/data.dll";
            WriteWholeFile(data, HeadOf(path, hole));
            const QJsonObject pe = Pefile(data);
            EXPECT_EQ(pe["stored"].toInteger(), pe["checksum"].toInteger() - hole + size);
            const QByteArray ico = GroupIco(data, row.group, row.icon < 0 ? 1033 : 0, dir.path());
            EXPECT_TRUE(ico.contains(now)) << "wrestool reads the new image";
        }
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(path));
        ASSERT_EQ(back.GetCount(), library.GetCount());
        EXPECT_TRUE(back.GetIcon(icon)->IsSameAs(*library.GetIcon(icon)));
    }
}

namespace {

// A line of /proc/self/status in kB, -1 when not there.
int64_t StatusKb(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// count 32-bit libraries' groups of a large and a small image, each group's own.
QString WriteGroups(const QTemporaryDir& dir, int count, int large) {
    TIconLibrary written;
    for (int g = 0; g < count; ++g)
        written.Icons.AddIcon(QStringLiteral("G%1").arg(g), IconOf({{large, 32, g}, {16, 4, g}}));
    const QString path = dir.filePath(QStringLiteral("groups%1.dll").arg(count));
    return written.Write32BitFile(path) ? path : QString();
}

// The image of a new size in place of image j of the icon.
void Resize(TIcon& icon, int j, int side) {
    icon.Images().Delete(j);
    icon.Images().Insert(j, IconOf({{side, 8, 7}})->Images().DeleteAt(0, false));
}

} // namespace

// A rebuild finds each group's images through an index of the module, not by a walk of the module
// for every image: the resources looked at grow with the module, not with its square.
TEST(IconResUpdate, ARebuildLooksUpEachImageOnce) {
    QTemporaryDir dir;
    const auto looked = [&](int groups) -> uint64_t {
        const QString path = WriteGroups(dir, groups, 32);
        TIconLibrary library;
        if (path.isEmpty() || !library.LoadFromFile(path)) return 0;
        Resize(*library.GetIcon(groups / 2), 1, 48);
        const uint64_t before = TResourceModule::ItemsLookedAt();
        EXPECT_EQ(UpdateIconLibraryFile(path, library), QString());
        const uint64_t count = TResourceModule::ItemsLookedAt() - before;
        TIconLibrary back;
        EXPECT_TRUE(back.LoadFromFile(path));
        EXPECT_EQ(back.GetCount(), groups);
        EXPECT_TRUE(back.GetIcon(groups / 2) && back.GetIcon(groups / 2)->IsSameAs(*library.GetIcon(groups / 2)));
        return count;
    };
    const uint64_t small = looked(100), large = looked(400);
    ASSERT_GT(small, 0u);
    // Four times the groups: four times the look-ups, where a walk for each image makes sixteen.
    EXPECT_LT(double(large) / double(small), 6.0) << small << " and " << large;
}

// A write-back holds what it writes, not the module: after a pixel edit (patched in place) or a
// new size (the resources rebuilt) the pages of mapped files the process holds grow by far less
// than the module, and of the library's images (which share the mapping the module was opened
// with) hardly a page is read but around the edited image's place.
TEST(IconResUpdate, AWriteBackHoldsWhatItWritesNotTheModule) {
    for (const bool resize : {false, true}) {
        SCOPED_TRACE(resize ? "a new size" : "pixels edited");
        QTemporaryDir dir;
        const QString path = WriteGroups(dir, 64, 256);
        ASSERT_FALSE(path.isEmpty());
        const int64_t size = QFileInfo(path).size();
        ASSERT_GT(size, int64_t(16) << 20);
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        // The pages of the library's images that the process holds.
        const auto held = [&] {
            int64_t pages = 0;
            for (int i = 0; i < library.GetCount(); ++i)
                for (int j = 0; j < library.GetIcon(i)->Images().Count(); ++j) {
                    const QByteArray data = library.GetIcon(i)->Images()[j]->Data();
                    pages += ResidentPages(data.constData(), data.size());
                }
            return pages;
        };
        TIcon& icon = *library.GetIcon(20);
        if (resize) Resize(icon, 1, 48);
        else EditPixels(*icon.Images()[0]);
        const int64_t pagesBefore = held(), fileKb = StatusKb("RssFile");
        ASSERT_GE(pagesBefore, 0);
        ASSERT_GT(fileKb, 0);
        EXPECT_EQ(UpdateIconLibraryFile(path, library), QString());
        // A page read maps its neighbours too (up to 16 of them); the module has 4,000.
        EXPECT_LT(held() - pagesBefore, 64);
        EXPECT_LT((StatusKb("RssFile") - fileKb) * 1024, size / 4);
        TIconLibrary back;
        ASSERT_TRUE(back.LoadFromFile(path));
        EXPECT_TRUE(back.GetIcon(20)->IsSameAs(icon));
    }
}
