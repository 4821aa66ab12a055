// File kind detection over a corpus made by real tools where Debian has one, by hand otherwise.
#include "iconformats/filekinds.h"
#include "iconformats/peimage.h"
#include "module_builder.h"
#include "support/Oracle.h"

#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace glint;
using namespace glint::test;

namespace {

// Takes ints, not chars, so values such as 0xFF or 0xB7 can stand in the braces without a cast;
// each is narrowed to one byte here.
QByteArray Bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// Works on its own copy, so the caller's array keeps its length. An array longer than size would
// be cut, not padded.
QByteArray Padded(QByteArray b, int size) {
    b.resize(size, '\0');
    return b;
}

// A file of the given size without writing its bytes: the head is written, the rest is a hole.
void WriteSparse(const QString& path, const QByteArray& head, int64_t size) {
    QFile f(path);
    // A failed ASSERT returns from this helper only. The calling test goes on and reports the case
    // through its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(head);
    ASSERT_TRUE(f.resize(size));
}

// The folder is shared by the whole suite and filled once. Tests add files to it through Write, so
// a new case needs a name of its own: reusing "rgb.jpg", for one, would replace the file that
// SizeLimits also reads.
class FileKindCorpus : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
        const QString d = dir_->path() + "/";
        const char* im = "imagemagick";
        auto convert = [&](QStringList args) {
            RunOracle("convert-im6.q16", args, im);
        };
        // The PNG32: prefix forces 32-bit RGBA output. Both PNGs have to exist before the icotool
        // calls below, which pack them into the icon and the cursor.
        convert({"-size", "16x16", "xc:red", "PNG32:" + d + "p16.png"});
        convert({"-size", "32x32", "gradient:blue-yellow", "PNG32:" + d + "p32.png"});
        convert({"-size", "8x8", "gradient:red-blue", d + "rgb.jpg"});
        // Plane interlacing makes a progressive JPEG, whose frame header carries another marker
        // than a baseline one. Detection must find the component count behind either.
        convert({"-size", "8x8", "gradient:red-blue", "-interlace", "Plane",
                 d + "progressive.jpg"});
        convert({"-size", "8x8", "gradient:", "-colorspace", "Gray", d + "grey.jpg"});
        convert({"-size", "8x8", "xc:red", "-colorspace", "CMYK", d + "cmyk.jpg"});
        convert({"-size", "8x8", "xc:red", d + "a.gif"});
        convert({"-size", "8x8", "xc:red", d + "a.png"});
        convert({"-size", "8x8", "xc:red", d + "a.bmp"});
        convert({"-size", "8x8", "xc:red", d + "a.psd"});
        // The byte order decides the signature: LSB gives a file starting with "II", MSB one
        // starting with "MM".
        convert({"-size", "8x8", "xc:red", "-endian", "LSB", d + "intel.tif"});
        convert({"-size", "8x8", "xc:red", "-endian", "MSB", d + "motorola.tif"});
        convert({"-size", "16x16", "gradient:", d + "a.pcx"});
        convert({"-size", "8x8", "xc:red", d + "a.tga"});
        RunOracle("icotool", {"-c", "-o", d + "a.ico", d + "p16.png", d + "p32.png"}, "icoutils");
        RunOracle("icotool", {"-c", "--cursor", "-X", "3", "-Y", "5", "-o", d + "a.cur",
                              d + "p16.png"},
                  "icoutils");
        RunOracle("/usr/bin/python3",
                  {"-c", "import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w'); "
                         "z.writestr('a.ico', b'x' * 100); z.close()",
                   d + "a.zip"},
                  "python3");
    }
    // Deleting the QTemporaryDir removes the folder and all files in it. Path and Write work only
    // between set-up and this point, as both go through dir_.
    static void TearDownTestSuite() { dir_.reset(); }

    static QString Path(const QString& name) { return dir_->path() + "/" + name; }
    // Returns the path so that a table row can make its file and name it in one expression.
    static QString Write(const QString& name, const QByteArray& bytes) {
        WriteWholeFile(Path(name), bytes);
        return Path(name);
    }

    static std::unique_ptr<QTemporaryDir> dir_;
};
std::unique_ptr<QTemporaryDir> FileKindCorpus::dir_;

struct KindCase {
    const char* name;
    // Called only when the case's turn comes, so a row's file is written just before it is
    // examined. Rows for a missing file or a folder write nothing.
    std::function<QString()> file; // makes the file, gives its path
    TFileKind kind;
    // What it means depends on the kind: the JPEG rows expect 3, 1 and 4 for RGB, grey and CMYK,
    // the cursor row 2, the TIFF rows 42.
    int sub;
};

TEST_F(FileKindCorpus, Table) {
    auto tool = [](const char* name) { return [name] { return Path(name); }; };
    // The array is captured by value, so the returned function keeps its own bytes whatever
    // happens to the local variable later.
    auto bytes = [](const char* name, QByteArray b) {
        return [name, b] { return Write(name, b); };
    };

    // Headers written by hand.
    QByteArray res32 = Bytes({0, 0, 0, 0, 32, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0});
    // A 32-bit RES file opens with an empty resource entry of 32 bytes. The 16 bytes above hold
    // its sizes, type and name; the zeros complete it.
    res32 = Padded(res32, 32);
    // 18 + 40 = 58 bytes. The fields at 10 and 18 both hold 40, the length of what follows the
    // first 18 bytes.
    QByteArray oldIcon = Padded(Bytes({1, 0}), 18 + 40);
    Put32(oldIcon, 10, 40);
    Put32(oldIcon, 18, 40);
    QByteArray ani = QByteArray("RIFF") + QByteArray(4, '\0') + "ACONanih" + QByteArray(12, '\0');
    // A RIFF size leaves out the first 8 bytes: this array has 4 + 4 + 8 + 12 = 28, so the field
    // holds 20.
    Put32(ani, 4, uint32_t(ani.size() - 8));
    QByteArray pal = QByteArray("RIFF") + QByteArray(4, '\0') + "PAL data" + QByteArray(8, '\0');
    Put32(pal, 4, uint32_t(pal.size())); // the size counted with the header also holds
    QByteArray riffOff = pal;
    // The palette is 24 bytes long, so 16 (without the header) and 24 (with it) are sizes that
    // fit. 25 fits neither, and the file must stay unknown.
    Put32(riffOff, 4, uint32_t(pal.size() + 1));
    QByteArray wave = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt " + QByteArray(16, '\0');
    Put32(wave, 4, uint32_t(wave.size() - 8));
    QByteArray tga18 = Padded(Bytes({0, 0, 2}), 18);
    tga18[16] = 24;
    // A TGA header is 18 bytes, so tga18 is a header with nothing behind it. One byte more is
    // enough for detection, which puts the boundary between these two rows.
    QByteArray tga19 = tga18 + QByteArray(1, '\0');
    QByteArray tgaBadDepth = tga19;
    tgaBadDepth[16] = 7;
    QByteArray pcx = Padded(Bytes({10, 5, 1, 8}), 129);
    // The PCX header alone takes 128 bytes. This array ends with it and must stay unknown, while
    // the one with a single byte more is accepted.
    QByteArray pcxSmall = Padded(Bytes({10, 5, 1, 8}), 128);
    QByteArray icns = QByteArray("icns") + QByteArray(4, '\0') + "is32" + QByteArray(20, '\0');
    // Differs from the array above only in the type name, "TOC " in place of "is32". With no icon
    // type to find, the table expects fkTooLarge here, not fkUnknown.
    QByteArray icnsBare = QByteArray("icns") + QByteArray(4, '\0') + "TOC " + QByteArray(20, '\0');
    QByteArray appleDouble = Bytes({0, 5, 0x16, 7}) + QByteArray(100, '\0') + "ICN#";
    QByteArray project = Bytes({0xB7, 'I', 'C', 'P', 4, 0, 0, 0});
    QByteArray collection = QByteArray("ICC0") + Bytes({1, 0, 0, 0}) + "ICON" + QByteArray(4, '\0');
    // The version is big-endian, so 0, 2 reads as 2. The kind stays unknown, yet sub must still
    // report the version.
    QByteArray psd2 = QByteArray("8BPS") + Bytes({0, 2}) + QByteArray(20, '\0');
    QByteArray res16 = Bytes({0xFF, 2, 0, 'A'}) + QByteArray(20, '\0');
    // 4 + 16 = 20 bytes with the same start as res16, which has 24. Only the length tells the two
    // rows apart.
    QByteArray res16Short = Bytes({0xFF, 2, 0, 'A'}) + QByteArray(16, '\0');
    QByteArray rar4 = QByteArray("Rar!") + Bytes({0x1A, 7, 0, 0xCF, 0x90, 0x73, 0});
    QByteArray rar5 = QByteArray("Rar!") + Bytes({0x1A, 7, 1, 0, 0x33, 0x92, 0xB5, 0xE5});
    QByteArray rarOther = QByteArray("Rar!") + Bytes({0x1A, 7, 2, 0, 0, 0, 0, 0});
    // 22 bytes have room for the 6-byte header and one 16-byte directory entry, so it is the image
    // count of 0 that rules the file out, not its length.
    QByteArray emptyIcon = Padded(Bytes({0, 0, 1, 0, 0, 0}), 22);

    // A resource fork: data at 256, the map at 300 repeating the header, icon types behind it.
    QByteArray fork(400, '\0');
    Put16(fork, 0, 0);
    // Makes the first four bytes 0, 0, 1, 0, which is 256 read big-endian: the offset of the data.
    fork[2] = 1;
    fork[3] = 0;
    const QByteArray mapAt = Bytes({0, 0, 1, 44}); // 300 big-endian
    fork.replace(4, 4, mapAt);
    // The map at 300 repeats the header, so its copy of the map offset, at 4 in the header,
    // belongs at 300 + 4 = 304.
    fork.replace(304, 4, mapAt);
    QByteArray forkIcons = fork;
    forkIcons.replace(340, 4, "icl8");
    // The other fork test: no copy at the map, but one of the two value groups in step.
    QByteArray forkLayout = fork;
    // Zeroes the copy, so the header comparison can no longer succeed. This fork has no icon type
    // name either, yet is expected as fkMacIcon, on the strength of the values written next.
    forkLayout.replace(304, 4, QByteArray(4, '\0'));
    // Five 16-bit values side by side, from 287 up to 296, which ends just short of the map at
    // 300.
    for (int i = 0; i < 5; ++i)
        Put16(forkLayout, 287 + 2 * i, uint16_t(std::vector<int>{5, 6, 7, 9, 8}[size_t(i)]));

    // Near misses sit beside the rows they resemble, differing in length or a field. Sub is
    // checked for unknown kinds as well, and is -1 for the JPEG that ends after its first segment,
    // before any frame.
    const KindCase cases[] = {
        {"ico by icotool", tool("a.ico"), fkIcon, 1},
        {"cur by icotool", tool("a.cur"), fkIcon, 2},
        {"icon with 0 images", bytes("zero.ico", emptyIcon), fkUnknown, 0},
        {"old single-image layout", bytes("old.ico", oldIcon), fkIcon, 4},
        {"32-bit RES", bytes("a.res", res32), fkRes32, 0},
        {"16-bit RES", bytes("b.res", res16), fkRes16, 0},
        {"16-bit RES of 20 bytes", bytes("c.res", res16Short), fkUnknown, 0},
        {"RIFF ACON", bytes("a.ani", ani), fkAnimatedCursor, 0},
        {"RIFF PAL", bytes("a.pal", pal), fkRiffPalette, 0},
        {"RIFF size off by one", bytes("b.pal", riffOff), fkUnknown, 0},
        {"RIFF WAVE small", bytes("a.wav", wave), fkUnknown, 0},
        {"JPEG RGB", tool("rgb.jpg"), fkJpeg, 3},
        {"JPEG progressive", tool("progressive.jpg"), fkJpeg, 3},
        {"JPEG grey", tool("grey.jpg"), fkJpeg, 1},
        {"JPEG CMYK, Adobe segment first", tool("cmyk.jpg"), fkCmykJpeg, 4},
        {"JPEG without frame", bytes("noframe.jpg", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0})),
         fkJpeg, -1},
        {"GIF", tool("a.gif"), fkGif, 0},
        {"PNG", tool("a.png"), fkPng, 0},
        {"BMP", tool("a.bmp"), fkBmp, 0},
        {"PSD", tool("a.psd"), fkPsd, 1},
        {"PSB (version 2)", bytes("a.psb", psd2), fkUnknown, 2},
        {"TIFF II", tool("intel.tif"), fkTiff, 42},
        {"TIFF MM", tool("motorola.tif"), fkTiff, 42},
        {"PCX", tool("a.pcx"), fkPcx, 0},
        {"PCX of 129 bytes", bytes("b.pcx", pcx), fkPcx, 0},
        {"PCX of 128 bytes", bytes("c.pcx", pcxSmall), fkUnknown, 0},
        {"TGA by ImageMagick", tool("a.tga"), fkTga, 0},
        {"TGA of 18 bytes", bytes("b.tga", tga18), fkUnknown, 0},
        {"TGA of 19 bytes", bytes("c.tga", tga19), fkTga, 0},
        {"TGA with depth 7", bytes("d.tga", tgaBadDepth), fkUnknown, 0},
        {"zip", tool("a.zip"), fkZip, 0},
        {"RAR4", bytes("a.rar", rar4), fkRar, 0},
        {"RAR5", bytes("b.rar", rar5), fkRar, 0},
        {"Rar! of neither version", bytes("c.rar", rarOther), fkUnknown, 0},
        {"NE", bytes("a.icl", MakeNeModule(2, 2)), fkModule, 1},
        {"PE32", bytes("a.dll", MakePeModule(false, {1, 2})), fkModule, 2},
        {"PE32+", bytes("b.dll", MakePeModule(true, {1})), fkModule, 2},
        {"MZ without new header", bytes("a.exe", Padded(QByteArray("MZ"), 64)), fkUnknown, 0},
        {"icon collection", bytes("a.icc", collection), fkIconCollection, 0},
        {"project, animation flag", bytes("a.icpr", project), fkProject, 4},
        {"icns with types", bytes("a.icns", icns), fkMacIcon, 0},
        {"icns without types", bytes("b.icns", icnsBare), fkTooLarge, 0},
        {"AppleDouble with types", bytes("._a", appleDouble), fkMacIcon, 0},
        {"resource fork with types", bytes("fork1", forkIcons), fkMacIcon, 0},
        {"resource fork without types", bytes("fork2", fork), fkTooLarge, 0},
        {"resource fork by value groups", bytes("fork3", forkLayout), fkMacIcon, 0},
        {"4 bytes", bytes("four", QByteArray("GIF8")), fkUnknown, 0},
        {"5 bytes", bytes("five", QByteArray("GIF89")), fkGif, 0},
        {"empty", bytes("empty", QByteArray()), fkEmpty, 0},
        {"missing", [] { return Path("no such file"); }, fkEmpty, 0},
        {"folder", [] { return dir_->path(); }, fkEmpty, 0},
    };
    for (const KindCase& c : cases) {
        // Start values that no row expects. Were DetectFileKind to return without setting one of
        // them, the comparison below would fail; -1 would not do for sub, since the JPEG without a
        // frame expects it.
        TFileKind kind = TFileKind(-1);
        int sub = -99;
        DetectFileKind(c.file(), kind, sub);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(sub, c.sub) << c.name;
    }
}

// Size thresholds, on sparse files so that nothing large is written.
TEST_F(FileKindCorpus, SizeLimits) {
    // A real JPEG, because the rows expect sub 3 even when the file is too large: the frame header
    // must be there to be read.
    QByteArray jpegHead = ReadWholeFile(Path("rgb.jpg"));
    QByteArray wave = QByteArray("RIFF") + QByteArray(4, '\0') + "WAVEfmt ";
    QByteArray ani = QByteArray("RIFF") + QByteArray(4, '\0') + "ACON";
    QByteArray oldIcon = Padded(Bytes({1, 0}), 18 + 40);
    Put32(oldIcon, 18, 40);
    QByteArray icns = QByteArray("icns") + QByteArray(4, '\0') + "it32";
    // The limits are 50 MB (52428800), 1 MB (1048576) and 16 MB (16777216) in binary units. A file
    // of exactly the limit passes; one byte more gives fkTooLarge. A RIFF size that does not match
    // gives fkUnknown even above the limit.
    struct {
        const char* name;
        QByteArray head;
        int64_t size;
        uint32_t riffSize; // 0: leave the header as it is
        TFileKind kind;
        int sub;
    } const cases[] = {
        {"JPEG of 50 MB", jpegHead, 52428800, 0, fkJpeg, 3},
        {"JPEG of 60 MB", jpegHead, 60000000, 0, fkTooLarge, 3},
        {"WAVE above 1 MB", wave, 1048577, 1048577 - 8, fkTooLarge, 0},
        {"ACON above 1 MB", ani, 1048577, 1048577 - 8, fkTooLarge, 0},
        {"ACON of 1 MB", ani, 1048576, 1048576 - 8, fkAnimatedCursor, 0},
        {"WAVE above 1 MB, size not matching", wave, 1048577, 100, fkUnknown, 0},
        {"old icon above 50 MB", oldIcon, 52428801, 0, fkTooLarge, 4},
        {"icns above 16 MB", icns, 16777217, 0, fkTooLarge, 0},
        {"icns of 16 MB", icns, 16777216, 0, fkMacIcon, 0},
    };
    for (const auto& c : cases) {
        QByteArray head = c.head;
        if (c.riffSize)
            Put32(head, 4, c.riffSize);
        const QString path = Path("sparse");
        // All cases use one path. WriteSparse truncates on opening, so neither the head nor the
        // length of the previous case carries over.
        WriteSparse(path, head, c.size);
        TFileKind kind;
        int sub;
        DetectFileKind(path, kind, sub);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(sub, c.sub) << c.name;
    }
    QFile::remove(Path("sparse"));
}

// The count is of language entries, not of groups: one group with 1 language and one with 2 give
// 3. A count of 0 goes with either answer from HasModuleIconGroups, which tells whether a group
// record or directory exists at all; -1 means no module could be read.
TEST(ModuleIconGroups, CountsByOwnWalk) {
    struct {
        const char* name;
        QByteArray module;
        int count;
        bool is64;
        bool has;
    } const cases[] = {
        {"NE with 3 groups", MakeNeModule(5, 3), 3, false, true},
        {"NE without group record", MakeNeModule(2, -1), 0, false, false},
        {"PE32, groups of 1 and 2 languages", MakePeModule(false, {1, 2}), 3, false, true},
        {"PE32+, 4 groups", MakePeModule(true, {1, 1, 1, 1}), 4, true, true},
        {"PE32 with an empty group directory", MakePeModule(false, {}), 0, false, true},
        {"not a module", QByteArray(200, 'x'), -1, false, false},
        {"MZ only", MzStub(), -1, false, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.path() + "/m";
        WriteWholeFile(path, c.module);
        // Starts as the opposite of the expected value, so the check below fails if the function
        // leaves it untouched.
        bool is64 = !c.is64;
        EXPECT_EQ(CountModuleIconGroups(path, is64), c.count) << c.name;
        EXPECT_EQ(is64, c.is64) << c.name;
        EXPECT_EQ(HasModuleIconGroups(path), c.has) << c.name;
    }
    bool is64 = true;
    EXPECT_EQ(CountModuleIconGroups(dir.path() + "/missing", is64), -1);
    EXPECT_FALSE(is64);
    EXPECT_FALSE(HasModuleIconGroups(dir.path() + "/missing"));
}

// Hostile tables: every cut of a real module, and counts and offsets pointing far outside.
TEST(ModuleIconGroups, DamagedTablesGiveNoCrash) {
    for (const QByteArray& whole : {MakeNeModule(3, 2), MakePeModule(false, {2, 3}),
                                    MakePeModule(true, {1})}) {
        // Only the length passed on shrinks. Cuts within the headers may give -1 and later ones a
        // partial count; the upper bound of 5 is the 2 + 3 languages of the largest module.
        for (int cut = 0; cut < whole.size(); cut += 7) {
            bool is64;
            const int n = CountModuleIconGroups(reinterpret_cast<const uint8_t*>(whole.constData()),
                                                size_t(cut), is64);
            EXPECT_LE(n, 5) << cut;
        }
    }
    QByteArray ne = MakeNeModule(1, 2);
    // 64 bytes of MZ stub, 64 of NE header, 2 of alignment shift and 2 of type id put the first
    // record's count at 132. The icon record then runs past the end before the group record is
    // reached, hence 0.
    Put16(ne, 64 + 64 + 2 + 2, 0xFFFF); // icon record claims 65535 names
    bool is64;
    EXPECT_EQ(CountModuleIconGroups(reinterpret_cast<const uint8_t*>(ne.constData()),
                                    size_t(ne.size()), is64),
              0);
    QByteArray pe = MakePeModule(false, {1});
    // The resource table starts at 0x200, and a resource directory keeps its number of id entries
    // at offset 14.
    Put16(pe, 0x200 + 14, 0xFFFF); // root claims 65535 entries
    EXPECT_EQ(CountModuleIconGroups(reinterpret_cast<const uint8_t*>(pe.constData()),
                                    size_t(pe.size()), is64),
              0);
}

// Root entries that all share one large group directory would make the walk quadratic; it
// has a budget of entries and stops there.
TEST(ModuleIconGroups, SharedDirectoriesAreBounded) {
    // Must stay below 65536, as the directories store their entry counts in 16 bits.
    const int n = 20000;
    QByteArray pe = MakePeModule(false, {});
    const int table = 0x200;
    // Keeps the headers and drops the resource table, so that the one built below takes its place
    // at the same offset.
    pe.truncate(table);
    QByteArray r;
    // A directory is 16 bytes plus 8 for each entry: the root ends at 16 + 160000 = 160016, where
    // the group directory starts, and the language directory follows at 320032.
    const int groupDir = 16 + n * 8, langDir = groupDir + 16 + n * 8;
    Put16(r, 14, uint16_t(n));
    Put16(r, groupDir + 14, uint16_t(n));
    for (int i = 0; i < n; ++i) {
        // 14 is the resource type of icon groups. All root entries carry it and lead to the same
        // group directory.
        Put32(r, 16 + i * 8, 14);
        // The top bit marks an offset to a further directory; without it, as in the language entry
        // below, the offset leads to a data entry.
        Put32(r, 16 + i * 8 + 4, 0x80000000u | uint32_t(groupDir));
        Put32(r, groupDir + 16 + i * 8, uint32_t(i + 1));
        Put32(r, groupDir + 16 + i * 8 + 4, 0x80000000u | uint32_t(langDir));
    }
    Put16(r, langDir + 14, 1);
    Put32(r, langDir + 16, 0x409);
    Put32(r, langDir + 20, 0);
    pe.append(r);
    const int section = 64 + 24 + 224; // the one section holds the whole table
    // Virtual size and raw size of the section. Both must cover the new table, since the header
    // still describes the dropped one.
    Put32(pe, section + 8, uint32_t(r.size()));
    Put32(pe, section + 16, uint32_t(r.size()));
    bool is64;
    const int count = CountModuleIconGroups(reinterpret_cast<const uint8_t*>(pe.constData()),
                                            size_t(pe.size()), is64);
    EXPECT_GT(count, 0);
    // Walking everything would count 20000 * 20000 = 400 million entries. Staying below that shows
    // the walk stopped early, and the check above that it did get as far as counting.
    EXPECT_LT(int64_t(count), int64_t(n) * n);
}

TEST(FileKindProbes, KeepThePosition) {
    QByteArray tga = Padded(Bytes({0, 0, 2}), 40);
    tga[16] = 32;
    TMemoryStream s(QByteArray(5, 'x') + tga);
    s.SetPosition(5);
    EXPECT_TRUE(IsTgaHeader(s, s.Size()));
    EXPECT_EQ(s.Position(), 5);
    TMemoryStream m(QByteArray(6000, 'x') + "icm8");
    // The window counts from the current position: from 3 the name lies 5997 bytes ahead, outside
    // 5600, and from 500 it lies 5500 ahead, inside. Counted from the start of the stream, it
    // would be missed both times.
    m.SetPosition(3);
    EXPECT_FALSE(HasMacIconTypes(m, m.Size())); // beyond the 5600-byte window
    EXPECT_EQ(m.Position(), 3);
    m.SetPosition(500);
    EXPECT_TRUE(HasMacIconTypes(m, m.Size()));
    EXPECT_EQ(m.Position(), 500);
}

} // namespace

// The count walks the tree as the full reader does: over damaged trees (cuts, and each byte of the
// resource table with its top bit or all bits flipped, which also makes named entries) both find
// the same root, types and icon groups.
TEST(ModuleIconGroups, CountingWalkFindsWhatTheFullWalkFinds) {
    for (const QByteArray& whole : {MakePeModule(false, {2, 3}), MakePeModule(true, {1, 1, 2})}) {
        std::vector<QByteArray> inputs;
        // Cuts start at 0x200, where the resource table begins, so the headers stay whole and only
        // the tree is damaged.
        for (int cut = 0x200; cut < whole.size(); cut += 3) inputs.push_back(whole.left(cut));
        for (int at = 0x200; at < whole.size(); ++at)
            for (char flip : {char(0x80), char(0xFF)}) {
                QByteArray damaged = whole;
                damaged[at] = char(damaged[at] ^ flip);
                inputs.push_back(damaged);
            }
        int withGroups = 0;
        for (const QByteArray& input : inputs) {
            const auto* data = reinterpret_cast<const uint8_t*>(input.constData());
            const TPEResourceView view = ReadPEResources(data, size_t(input.size()));
            bool is64 = !view.headers.is64;
            const TPEResourceTypeCount count = CountPEResources(data, size_t(input.size()), QStringLiteral("14"), is64);
            int64_t leaves = 0;
            for (const TPEResourceLeaf& leaf : view.tree.leaves) leaves += leaf.type == QLatin1String("14");
            // Looked up apart from the leaves, because a damaged tree can still list type 14 in
            // its root while no leaf below it can be reached.
            const bool hasType = std::find(view.tree.rootTypes.begin(), view.tree.rootTypes.end(),
                                           QStringLiteral("14")) != view.tree.rootTypes.end();
            // ASSERT stops at the first difference and prints the whole input in hex, enough to
            // repeat the case alone.
            ASSERT_EQ(count.hasRoot, view.tree.hasRoot) << input.toHex().toStdString();
            ASSERT_EQ(count.hasType, hasType) << input.toHex().toStdString();
            ASSERT_EQ(count.leaves, leaves) << input.toHex().toStdString();
            ASSERT_EQ(is64, view.headers.is64);
            withGroups += leaves > 0;
        }
        // Guards against an empty comparison: if no input had a group left, both walks would agree
        // on 0 and prove nothing. Checked for each module separately.
        EXPECT_GT(withGroups, 0);
    }
}
