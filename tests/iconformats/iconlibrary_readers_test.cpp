// Reading icon libraries: hand-built 16-bit libraries (checked by wrestool too), the mingw-built
// modules of the PE tests, and the raw scan of files whose groups cannot be read.
#include "icon_rgba.h"
#include "iconformats/filekinds.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"
#include "iconformats/pngimage.h"
#include "iconlist_testutil.h"
#include "module_builder.h"
#include "pe_fixtures.h"
#include "platform/endian.h"
#include "platform/paintcanvas.h"
#include "support/ResidentPages.h"
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// The images of an icon as (side, depth) pairs.
std::vector<std::pair<int, int>> Shapes(const TIcon* icon) {
    std::vector<std::pair<int, int>> out;
    if (icon)
        for (const auto& i : icon->Images()) out.emplace_back(i->GetWidth(), i->GetBitsPerPixel());
    return out;
}

using Shape = std::vector<std::pair<int, int>>;

} // namespace

TEST(IconLibraryReaders, SixteenBitLibraries) {
    const std::vector<QByteArray> images = {SeededDib(16, 4, 1), SeededDib(32, 8, 2), SeededDib(32, 1, 3)};
    struct Case {
        const char* what;
        NeLibrarySpec spec;
        int cut;  // bytes kept, 0 for all
        QStringList names;
        std::vector<Shape> shapes;
    };
    const Case cases[] = {
        {"named, shift 4", {images, {{1, 2}, {3}}, {"ICL", "alpha", "beta"}, 4}, 0,
         {"alpha", "beta"}, {{{16, 4}, {32, 8}}, {{32, 1}}}},
        {"named, shift 0", {images, {{1, 2}, {3}}, {"ICL", "alpha", "beta"}, 0}, 0,
         {"alpha", "beta"}, {{{16, 4}, {32, 8}}, {{32, 1}}}},
        // Names without "ICL" first: one name more than groups, so default names.
        {"module names", {images, {{1, 2}, {3}}, {"SHELL", "alpha", "beta"}, 4}, 0,
         {"shell 001", "shell 002"}, {{{16, 4}, {32, 8}}, {{32, 1}}}},
        // A group naming a missing icon keeps the images before it.
        {"dangling", {images, {{1, 9, 2}, {3}}, {"ICL", "a", "b"}, 4}, 0, {"a", "b"}, {{{16, 4}}, {{32, 1}}}},
    };
    for (const Case& c : cases) {
        QByteArray bytes = MakeNeLibrary(c.spec);
        if (c.cut) bytes.truncate(c.cut);
        T16BitReader reader("/some/where/shell.icl", bytes);
        ASSERT_TRUE(reader.ReadIcons()) << c.what << " " << reader.LastError.toStdString();
        EXPECT_EQ(NamesOf(reader.Names), c.names) << c.what;
        ASSERT_EQ(reader.Names.Count(), int(c.shapes.size())) << c.what;
        for (int g = 0; g < reader.Names.Count(); ++g) EXPECT_EQ(Shapes(reader.Names.GetIcon(g)), c.shapes[size_t(g)]) << c.what << " " << g;
        // The pixels are the source images'.
        const TIconImage& first = *reader.Names.GetIcon(0)->Images()[0];
        TMemoryStream ico(BuildIco({images[0]}, {{16, 16}}, {4}));
        TIcon source;
        source.LoadFromStream(ico);
        EXPECT_EQ(CountRgbaDifferences(RgbaOf(first), RgbaOf(*source.Images()[0])), 0) << c.what;
        T16BitReader names("/x/shell.icl", bytes);
        ASSERT_TRUE(names.ReadNamesOnly());
        EXPECT_EQ(NamesOf(names.Names), c.names);
        EXPECT_EQ(names.Names.GetIcon(0), nullptr);
    }
    // An image block running past the end of the file ends its group; the first stays whole.
    const QByteArray whole = MakeNeLibrary({images, {{1}, {2, 3}}, {"ICL", "a", "b"}, 4});
    QByteArray past = whole;
    Put16(past, 0x80 + 64 + 2 + 8 + 12 * 2 + 2, 0x7000); // the third image's length, in units
    T16BitReader cut("/x/lib.icl", past);
    ASSERT_TRUE(cut.ReadIcons()) << cut.LastError.toStdString();
    EXPECT_EQ(Shapes(cut.Names.GetIcon(0)), Shape({{16, 4}}));
    EXPECT_EQ(Shapes(cut.Names.GetIcon(1)), Shape({{32, 8}}));
    // Damaged headers: the reader's own messages, kept inside it.
    struct Bad { const char* message; std::function<void(QByteArray&)> damage; };
    const Bad bad[] = {
        {"Not a valid ICL File", [](QByteArray& b) { b[0] = 'X'; }},
        {"Invalid Windows 16 Offset", [](QByteArray& b) { Put16(b, 60, 20); }},
        {"Invalid Windows 16 Header", [](QByteArray& b) { b[0x80] = 'X'; }},
        {"No Resources in file", [](QByteArray& b) { Put16(b, 0x80 + 36, 0); }},
        {"Names Table not found", [](QByteArray& b) { Put16(b, 0x80 + 38, 0); }},
        {"ResourceTable has an Error", [](QByteArray& b) { Put16(b, 0x80 + 64 + 2, 0x8005); }},
    };
    for (const Bad& c : bad) {
        QByteArray b = whole;
        c.damage(b);
        T16BitReader reader("/x/lib.icl", b);
        EXPECT_FALSE(reader.ReadIcons()) << c.message;
        EXPECT_EQ(reader.LastError, c.message);
        EXPECT_EQ(reader.Names.Count(), 0);
    }
}

// A 16-bit module pads each block to its unit (16 bytes at shift 4): an image is the byte count
// its directory gives when the block is that count padded, else the whole block.
TEST(IconLibraryReaders, SixteenBitImagesLeaveTheirBlocksPadding) {
    const QByteArray image = SeededDib(16, 4, 1);
    ASSERT_EQ(image.size(), 296);
    struct Case {
        int shift;
        int64_t listed;  // the directory's byte count; -1 as written
        int read;        // the bytes the image holds
    };
    const Case cases[] = {
        {4, -1, 296}, {0, -1, 296}, {4, 297, 297},
        // Counts the block cannot be the padding of: the block.
        {4, 0, 304}, {4, 288, 304}, {4, 305, 304}, {4, 0x7FFFFFFF, 304},
    };
    for (const Case& c : cases) {
        QByteArray bytes = MakeNeLibrary({{image}, {{1}}, {"ICL", "a"}, c.shift});
        const qsizetype group = bytes.lastIndexOf(QByteArray("\0\0\x01\0\x01\0\x10\x10", 8));
        ASSERT_GT(group, 0);
        if (c.listed >= 0) Put32(bytes, int(group + 6 + 8), uint32_t(c.listed));
        T16BitReader reader("/x/lib.icl", bytes);
        ASSERT_TRUE(reader.ReadIcons()) << reader.LastError.toStdString();
        const TIconImage& read = *reader.Names.GetIcon(0)->Images()[0];
        EXPECT_EQ(read.Data().size(), c.read) << c.shift << " " << c.listed;
        EXPECT_EQ(read.Data().left(296), image) << c.shift << " " << c.listed;
    }
}

TEST(IconLibraryReaders, WrestoolReadsTheHandBuiltLibrariesAlike) {
    QTemporaryDir dir;
    const std::vector<QByteArray> images = {SeededDib(16, 4, 1), SeededDib(32, 8, 2)};
    for (int shift : {0, 4, 9}) {
        const QString path = dir.path() + QString("/s%1.icl").arg(shift);
        WriteWholeFile(path, MakeNeLibrary({images, {{1, 2}, {2}}, {"ICL", "a", "b"}, shift}));
        QByteArray listing;
        RunOracle("wrestool", {"-l", path}, "icoutils", &listing);
        EXPECT_EQ(QString::fromLatin1(listing).count("--type=3 "), 2) << listing.constData();
        EXPECT_EQ(QString::fromLatin1(listing).count("--type=14 "), 2) << listing.constData();
        for (int i = 0; i < 2; ++i) {
            QByteArray raw;
            RunOracle("wrestool", {"-x", "--raw", "-t", "3", "-n", QString::number(i + 1), path}, "icoutils", &raw);
            // The block is padded to the alignment unit.
            EXPECT_EQ(raw.left(images[size_t(i)].size()), images[size_t(i)]) << shift;
        }
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(path));
        EXPECT_FALSE(library.Is32Bit);
        EXPECT_EQ(library.IconCount, 2);
        EXPECT_EQ(Shapes(library.GetIcon(0)), Shape({{16, 4}, {32, 8}}));
    }
}

TEST(IconLibraryReaders, ModulesOpenAsLibraries) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir scratch;
    struct Case { const char* file; QStringList names; };
    const Case cases[] = {
        // Each icon-group item, both languages of "1" with their own images.
        {"m32.dll", {"APPICON", "1", "1"}},
        {"app32.exe", {"APPICON", "1", "1"}},
        // Through the loader stand-in: each name once.
        {"m64.dll", {"APPICON", "1"}},
    };
    for (const Case& c : cases) {
        TIconLibrary library;
        ASSERT_TRUE(library.LoadFromFile(f.Path(c.file))) << c.file;
        EXPECT_TRUE(library.IsModule);
        EXPECT_EQ(library.Is32Bit, true);
        EXPECT_EQ(library.RawScanFirst, -1);
        QStringList names = NamesOf(library.Icons);
        std::sort(names.begin(), names.end());
        QStringList expected = c.names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.file;
        // Every icon equals what icotool extracts from wrestool's icon file of that group.
        QByteArray listing;
        RunOracle("wrestool", {"-l", "-t", "14", f.Path(c.file)}, "icoutils", &listing);
        for (int i = 0; i < library.GetCount(); ++i) {
            const TIcon& icon = *library.GetIcon(i);
            const QString name = library.Icons.Name(i);
            // Languages in the order the module lists them.
            int language = 1033;
            if (name == "1" && QString(c.file) != "m64.dll") language = i == library.Icons.IndexOfName("1") ? 1031 : 1033;
            if (name == "1" && QString(c.file) == "m64.dll") language = 1031;
            QByteArray list;
            GroupIco(f.Path(c.file), name, language, scratch.path(), &list);
            const QString icoPath = scratch.path() + "/group.ico";
            ASSERT_EQ(QString::fromLatin1(list).count("--icon"), icon.Images().Count()) << c.file << " " << name.toStdString();
            for (int k = 0; k < icon.Images().Count(); ++k) {
                const QString png = scratch.path() + QString("/i%1.png").arg(k);
                RunOracle("icotool", {"-x", "-i", QString::number(k + 1), "-o", png, icoPath}, "icoutils");
                QString where;
                EXPECT_EQ(CountRgbaDifferences(RgbaOf(*icon.Images()[k]), QImage(png), &where), 0)
                    << c.file << " " << name.toStdString() << " image " << k << " " << where.toStdString();
            }
        }
    }
    // Names only, read from the directory as the whole read of the module finds them.
    for (const Case& c : cases) {
        TIconLibrary fromFile, whole;
        ASSERT_TRUE(fromFile.LoadNamesOnly(f.Path(c.file))) << c.file;
        ASSERT_TRUE(whole.LoadNamesOnlyFromBytes(f.Path(c.file), ReadWholeFile(f.Path(c.file)))) << c.file;
        EXPECT_EQ(NamesOf(fromFile.Icons), NamesOf(whole.Icons)) << c.file;
        EXPECT_EQ(fromFile.IconCount, whole.IconCount) << c.file;
        EXPECT_TRUE(fromFile.IsModule && fromFile.Is32Bit) << c.file;
    }
    // The two look-ups over them.
    TIconLibrary names;
    ASSERT_TRUE(names.LoadNamesOnly(f.Path("m64.dll")));
    EXPECT_EQ(names.IconCount, 3);
    EXPECT_EQ(IndexOfIconInLibraryFile(f.Path("m64.dll"), "1"), names.Icons.IndexOfName("1"));
    EXPECT_EQ(IndexOfIconInLibraryFile(f.Path("m64.dll"), "appicon"), -1);
    auto best = ExtractIconFromLibraryFile(f.Path("m32.dll"), 0, 32, 32);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(ExtractIconFromLibraryFile(f.Path("m32.dll"), 3, 32, 32), nullptr);
    // Appending: icons added after the present ones, and the library takes the file's name.
    TIconLibrary both;
    ASSERT_TRUE(both.LoadFromFile(f.Path("m64.dll")));
    EXPECT_TRUE(both.AppendFromFile(f.Path("m32.dll")));
    EXPECT_EQ(both.GetCount(), 5);
    EXPECT_EQ(both.FileName, f.Path("m32.dll"));
    // Not a module: nothing, not even a scan.
    TIconLibrary none;
    EXPECT_FALSE(none.LoadFromFile(f.Path("a.ico")));
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_THROW(none.LoadFromFile(scratch.path() + "/missing.dll"), EFOpenError);
}

// What the raw scan looks for: two bitmap images (16 pixels at 4 bits, 32 at 8), the group
// directory listing both, and a 24-pixel PNG.
struct TScanParts {
    QByteArray a, b, png, dir;
};

TScanParts ScanParts()
{
    TScanParts parts;
    parts.a = SeededDib(16, 4, 1);
    parts.b = SeededDib(32, 8, 2);
    TBitmap rgba(24, 24, pf32bit);
    rgba.Canvas().Brush.Color = clRed;
    rgba.Canvas().FillRect({0, 0, 24, 24});
    TPNGImage png;
    png.Assign(rgba);
    TMemoryStream pngBytes;
    png.SaveToStream(pngBytes);
    parts.png = pngBytes.Bytes();
    parts.dir = QByteArray::fromHex("000001000200");
    for (const auto& [img, side, bits] : {std::tuple{parts.a, 16, 4}, std::tuple{parts.b, 32, 8}}) {
        QByteArray e(14, '\0');
        e[0] = char(side);
        e[1] = char(side);
        e[2] = char(bits == 4 ? 16 : 0);
        Put16(e, 4, 1);
        Put16(e, 6, uint16_t(bits));
        Put32(e, 8, uint32_t(img.size()));
        parts.dir += e;
    }
    return parts;
}

TEST(IconLibraryReaders, RawScanRegroupsImagesOfUnreadableModules) {
    // A module whose icon group cannot be read (its data lies nowhere), followed by junk holding
    // two images of one group directory, a broken PNG and a PNG.
    QByteArray file = MakePeModule(false, {1});
    QByteArray junk(700, '\x5A');
    const auto [a, b, pngBytes, dir] = ScanParts();
    QByteArray broken = pngBytes.left(40);
    broken[20] = char(0xFF);
    file += junk + a + junk + b + junk + broken + junk + pngBytes + junk + dir + junk;
    TIconLibrary library;
    ASSERT_TRUE(library.LoadFromBytes("/x/packed.exe", file));
    EXPECT_EQ(library.RawScanFirst, 0);
    EXPECT_EQ(NamesOf(library.Icons), QStringList({"Icon 1", "Icon 2"}));
    EXPECT_EQ(Shapes(library.GetIcon(0)), Shape({{16, 4}, {32, 8}}));
    EXPECT_EQ(Shapes(library.GetIcon(1)), Shape({{24, 32}}));

    // Icons already in the list stay first; the scan's own start is found by matching.
    TIconLibrary appended;
    appended.Icons.AddIcon("kept", std::make_unique<TIcon>());
    ScanRawFile(appended, QByteArray(600, '\0') + b + junk + a + junk + b + junk + dir + junk);
    EXPECT_EQ(NamesOf(appended.Icons), QStringList({"kept", "Icon 2", "Icon 3"}));
    EXPECT_EQ(Shapes(appended.GetIcon(1)), Shape({{16, 4}, {32, 8}}));
    EXPECT_EQ(Shapes(appended.GetIcon(2)), Shape({{32, 8}}));
}

TEST(IconLibraryReaders, SixteenBitModulesReadFromTheirFileReadTheTableAndGroupsOnly) {
    // Each module padded with zeros to 16 MB (a sparse file; 2 MB for the scan): read from the
    // file as from its bytes, the process holding the pages of the headers, the table and the
    // groups only; the raw scan (no icon type: the images lie in the file as other resources)
    // reads every byte from the file and holds none of them.
    const std::vector<QByteArray> images = {SeededDib(16, 4, 1), SeededDib(32, 8, 2), SeededDib(32, 1, 3)};
    QByteArray noIconType = MakeNeLibrary({images, {{1, 2}, {3}}, {"ICL", "a", "b"}, 4});
    Put16(noIconType, 0x80 + 64 + 2, 0x8002);
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList names;
        bool scanned;
    } cases[] = {
        {"named", MakeNeLibrary({images, {{1, 2}, {3}}, {"ICL", "alpha", "beta"}, 4}), {"alpha", "beta"}, false},
        {"module names, shift 0", MakeNeLibrary({images, {{1, 2}, {3}}, {"SHELL", "alpha", "beta"}, 0}),
         {"big 001", "big 002"}, false},
        {"no icon type", noIconType, {"Icon 1", "Icon 2"}, true},
    };
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.icl";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 padded = c.scanned ? 2 << 20 : 16 << 20;
        WriteWholeFile(path, c.bytes);
        ASSERT_TRUE(QFile::resize(path, padded));
        TIconLibrary whole;
        whole.LoadFromBytes(path, ReadWholeFile(path));
        EXPECT_EQ(NamesOf(whole.Icons), c.names);
        EXPECT_EQ(whole.RawScanFirst, c.scanned ? 0 : -1);
        const auto checkSame = [&](const TIconLibrary& read) {
            ASSERT_EQ(NamesOf(read.Icons), NamesOf(whole.Icons));
            for (int i = 0; i < whole.GetCount(); ++i) EXPECT_EQ(Shapes(read.GetIcon(i)), Shapes(whole.GetIcon(i))) << i;
            EXPECT_EQ(read.RawScanFirst, whole.RawScanFirst);
            EXPECT_EQ(read.IconCount, whole.IconCount);
            EXPECT_FALSE(read.Is32Bit);
        };
        for (const bool append : {false, true}) {
            auto pieces = std::make_shared<TModulePieces>(path);
            TIconLibrary read;
            if (append) read.AppendFromPieces(path, pieces);
            else read.LoadFromPieces(path, pieces);
            checkSame(read);
            // Of the mapping, the process holds the pages looked at: the table and the groups.
            EXPECT_LT(test::ResidentPages(pieces->Bytes().constData(), pieces->Bytes().size()), 64);
        }
        TIconLibrary names;
        EXPECT_EQ(names.LoadNamesOnly(path), !c.scanned);
        EXPECT_EQ(NamesOf(names.Icons), c.scanned ? QStringList() : c.names);
        bool is64 = true;
        EXPECT_EQ(CountModuleIconGroups(path, is64), 2);
        EXPECT_TRUE(HasModuleIconGroups(path));
        EXPECT_EQ(ModuleResourceDamage(path), QString());
    }
}

TEST(IconLibraryReaders, RawScanThroughAFileFindsWhatTheScanOfItsBytesFinds) {
    // The scan of a file read in pieces moves a 1 MB window along: images, a PNG and a group
    // directory placed across the window's edges are found as in the bytes held whole.
    const auto [a, b, pngBytes, dir] = ScanParts();
    const QByteArray junk(700, '\x5A');
    QTemporaryDir scratch;
    const QString path = scratch.path() + "/scan.bin";
    constexpr int kEdge = 1 << 20;
    // Where the first image starts, against the window's first edge.
    for (const int start : {kEdge - 30, kEdge - 500}) {
        SCOPED_TRACE(start);
        QByteArray file(start, '\0');
        file += a + junk + b + QByteArray(kEdge - int(b.size()) - 4, '\0') + pngBytes +
                QByteArray(kEdge - int(pngBytes.size()) - 10, '\0') + dir + junk;
        TIconLibrary held;
        ScanRawFile(held, file);
        // Both images regrouped by the directory, and the PNG.
        ASSERT_GE(held.GetCount(), 2);
        EXPECT_EQ(Shapes(held.GetIcon(0)), Shape({{16, 4}, {32, 8}}));
        EXPECT_EQ(Shapes(held.GetIcon(held.GetCount() - 1)), Shape({{24, 32}}));
        WriteWholeFile(path, file);
        TModulePieces pieces(path);
        TIconLibrary read;
        ScanRawFile(read, pieces);
        ASSERT_EQ(NamesOf(read.Icons), NamesOf(held.Icons));
        for (int i = 0; i < held.GetCount(); ++i) {
            EXPECT_EQ(Shapes(read.GetIcon(i)), Shapes(held.GetIcon(i))) << i;
            EXPECT_EQ(read.GetIcon(i)->Images()[0]->Data(), held.GetIcon(i)->Images()[0]->Data()) << i;
        }
        // Every byte looked at through the file, none of the mapping's pages held.
        EXPECT_LE(test::ResidentPages(pieces.Bytes().constData(), pieces.Bytes().size()), 16);
    }
}

TEST(IconLibraryReaders, RawScanAskedToStopReadsNoFurtherStep) {
    // A 16 MB file with two images of one group, a PNG and their directory several steps apart.
    // The scan asks whether to stop before each step it reads (and after an image it made, when
    // the making took a while): stopped at the first question once it has read so many steps it
    // reads nothing more, keeps the images found before it, ungrouped, and between two questions
    // it read at most a step (and the image it was making).
    const auto [a, b, pngBytes, dir] = ScanParts();
    constexpr qint64 kMiB = 1 << 20;
    QByteArray file(16 * kMiB, '\0');
    const auto put = [&](qint64 at, const QByteArray& part) { file.replace(at, part.size(), part); };
    put(kMiB / 2, a);
    put(5 * kMiB + kMiB / 2, b);
    put(9 * kMiB, pngBytes);
    put(12 * kMiB, dir);
    QTemporaryDir scratch;
    const QString path = scratch.path() + "/scan.bin";
    WriteWholeFile(path, file);
    const struct {
        int stopAfter; // the steps read when a question is answered with stop; -1: none
        std::vector<Shape> shapes;
    } cases[] = {
        {0, {}},
        // Asked once the first step is read: the image in it is kept.
        {1, {{{16, 4}}}},
        {5, {{{16, 4}}}},
        {6, {{{16, 4}}, {{32, 8}}}},
        // In the pass for group directories: every image found, none grouped.
        {19, {{{16, 4}}, {{32, 8}}, {{24, 32}}}},
        {-1, {{{16, 4}, {32, 8}}, {{24, 32}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAfter);
        TModulePieces pieces(path);
        std::vector<int64_t> asked;
        TIconLibrary library;
        const int64_t stopFrom = int64_t(c.stopAfter) * RawScanStep;
        {
            const TScanStopPoll poll([&] {
                asked.push_back(pieces.BytesRead());
                return c.stopAfter >= 0 && asked.back() >= stopFrom;
            });
            ScanRawFile(library, pieces);
        }
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), 0);
        for (size_t k = 1; k < asked.size(); ++k)
            EXPECT_LE(asked[k] - asked[k - 1], RawScanStep + 4096) << k;
        if (c.stopAfter >= 0) {
            // Stopped at the first question past the steps, and nothing read after it.
            for (size_t k = 0; k + 1 < asked.size(); ++k)
                EXPECT_LT(asked[k], stopFrom) << k;
            EXPECT_GE(asked.back(), stopFrom);
            EXPECT_EQ(pieces.BytesRead(), asked.back());
        } else {
            // Both passes read the whole file, asking at each step.
            EXPECT_GE(pieces.BytesRead(), 2 * (file.size() - 500));
            EXPECT_GE(int(asked.size()), 2 * 16);
        }
        ASSERT_EQ(library.GetCount(), int(c.shapes.size()));
        for (int i = 0; i < library.GetCount(); ++i) EXPECT_EQ(Shapes(library.GetIcon(i)), c.shapes[size_t(i)]) << i;
    }
}

TEST(IconLibraryReaders, ProbeListsLibraryItems) {
    const QString probe = QString(GLINT_BINARY_DIR) + "/tools/glint-probe";
    ASSERT_TRUE(QFile::exists(probe)) << "build the glint-probe tool first";
    QTemporaryDir dir;
    const QString icl = dir.path() + "/lib.icl";
    WriteWholeFile(icl, MakeNeLibrary({{SeededDib(16, 4, 1), SeededDib(32, 8, 2)}, {{1, 2}}, {"ICL", "only"}, 4}));
    const QString packed = dir.path() + "/packed.exe";
    WriteWholeFile(packed, MakePeModule(false, {1}) + QByteArray(600, 'Z') + SeededDib(16, 4, 1) + QByteArray(600, 'Z'));
    QByteArray listing;
    ASSERT_TRUE(RunOracle(probe, {"-o", dir.path() + "/out", icl, packed}, "(built here)", &listing));
    const QString text = QString::fromLatin1(listing);
    EXPECT_NE(text.indexOf("library: 1 icons (16-bit module)\n  item 0: only\n  item0-image 0: 16x16, 4 bpp"), -1) << text.toStdString();
    EXPECT_NE(text.indexOf("item0-image 1: 32x32, 8 bpp"), -1) << text.toStdString();
    EXPECT_NE(text.indexOf("library: 1 icons (32-bit module)\n  item 0: Icon 1 (raw scan)"), -1) << text.toStdString();
    EXPECT_EQ(QDir(dir.path() + "/out").entryList({"*.png"}).size(), 3);
}

TEST(IconLibraryReaders, ImagesSharingTheFileBytesOutliveThemUnlessTheyHoldLittleOfThem) {
    TIconLibrary source;
    source.Icons.AddIcon("A", IconOf({{16, 32, 1}, {32, 32, 2}, {48, 8, 3}}));
    source.Icons.AddIcon("B", IconOf({{32, 4, 4}}));
    const QByteArray file = source.Encode32();
    struct Case {
        const char* what;
        qsizetype overlay;  // bytes after the module
        bool append;
        bool shared;
    } cases[] = {
        {"images are most of the file", 0, false, true},
        {"appended", 0, true, true},
        {"a large overlay", 4 * file.size(), false, false},
        {"a large overlay, appended", 4 * file.size(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIconLibrary library;
        const int first = c.append ? 1 : 0;
        if (c.append) library.Icons.AddIcon("OLD", IconOf({{16, 4, 9}}));
        {
            const QByteArray bytes = file + QByteArray(c.overlay, '\0');
            if (c.append) ASSERT_TRUE(library.AppendFromBytes("/x/lib.icl", bytes));
            else ASSERT_TRUE(library.LoadFromBytes("/x/lib.icl", bytes));
            int64_t shared = 0;
            for (int i = first; i < library.GetCount(); ++i)
                for (const auto& image : library.GetIcon(i)->Images()) shared += image->DataBytesIn(bytes);
            EXPECT_EQ(shared > 0, c.shared);
        }
        // The bytes are gone; the images show the source's pixels.
        ASSERT_EQ(library.GetCount(), first + 2);
        for (int i = 0; i < 2; ++i) {
            const TIcon& read = *library.GetIcon(first + i);
            const TIcon& wanted = *source.GetIcon(i);
            ASSERT_EQ(read.Images().Count(), wanted.Images().Count()) << i;
            for (int k = 0; k < read.Images().Count(); ++k)
                EXPECT_EQ(CountRgbaDifferences(RgbaOf(*read.Images()[k]), RgbaOf(*wanted.Images()[k])), 0) << i << " " << k;
        }
    }
}
