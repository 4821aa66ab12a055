// Files of every kind added to icon and cursor libraries by the four add routines, over one
// fixture folder made by outside tools (icoutils, ImageMagick, icnsutils, Python) and our writers.
#include "libraries/model/library_add.h"

#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconproject.h"
#include "iconformats/res_builder.h"
#include "iconformats/iconimage.h"
#include "libraries/model/archiveunpacking.h"
#include "iconformats/iconcollection.h"
#include "libraries/model/library_model.h"
#include "platform/streams.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "support/Oracle.h"
#include "support/CaseName.h"
#include "support/ProgramSettings.h"

#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using test::RunOracle;

const QString kConvert = QStringLiteral("convert-im6.q16");
const QString kPython = QStringLiteral("/usr/bin/python3");

// A 32-bit image of side x side in one colour.
std::unique_ptr<TIcon> Solid(std::initializer_list<int> sides, uint32_t argb)
{
    auto icon = std::make_unique<TIcon>();
    for (int side : sides) {
        TBitmap b(side, side, pf32bit);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = argb;
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

// Writes a zip of (name, file to store) pairs with Python's zipfile (stored, no compression).
void Zip(const QString& out, const QStringList& pairs)
{
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED)\n"
                                    "for i in range(2, len(sys.argv), 2): z.write(sys.argv[i + 1], sys.argv[i])\n"
                                    "z.close()\n"),
                     out};
    args += pairs;
    ASSERT_TRUE(RunOracle(kPython, args, "python3"));
}

// The fixture folder, made once for the program.
class Fixtures {
public:
    static Fixtures& Get()
    {
        static Fixtures f;
        return f;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    Fixtures()
    {
        const QString s = dir_.filePath(QStringLiteral("scratch"));
        QDir().mkpath(s);
        auto png = [&](const QString& name, const QString& size, const QString& colour) {
            EXPECT_TRUE(RunOracle(kConvert, {QStringLiteral("-size"), size, QStringLiteral("xc:") + colour,
                                             QStringLiteral("PNG32:") + name},
                                  "imagemagick"));
        };
        png(s + "/p16.png", "16x16", "red");
        png(s + "/p32.png", "32x32", "blue");
        png(s + "/q16.png", "16x16", "green");
        // ICO and a cursor with its hot spot, by icoutils.
        EXPECT_TRUE(RunOracle("icotool", {"-c", "-o", Path("icon.ico"), s + "/p16.png", s + "/p32.png"}, "icoutils"));
        EXPECT_TRUE(RunOracle("icotool", {"-c", "--cursor", "-X", "3", "-Y", "5", "-o", Path("arrow.cur"),
                                          s + "/p32.png"},
                              "icoutils"));
        EXPECT_TRUE(RunOracle("icotool", {"-c", "-o", s + "/other.ico", s + "/q16.png"}, "icoutils"));
        // Three frames by the animated-cursor script.
        EXPECT_TRUE(RunOracle(kPython, {QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py"),
                                        "write", Path("anim.ani"), s, "bare"},
                              "python3-pil"));
        png(Path("big.png"), "2000x1500", "navy");
        png(Path("mid.png"), "1000x1000", "olive");
        EXPECT_TRUE(RunOracle(kConvert, {"-size", "300x300", "xc:green", Path("still.gif")}, "imagemagick"));
        EXPECT_TRUE(RunOracle(kConvert, {"-delay", "10", "-size", "16x16", "xc:red", "xc:blue", "xc:lime", "-loop",
                                         "0", Path("frames.gif")},
                              "imagemagick"));
        EXPECT_TRUE(RunOracle(kConvert, {"-size", "40x30", "gradient:red-blue", Path("photo.jpg")}, "imagemagick"));
        EXPECT_TRUE(RunOracle(kConvert, {"-size", "20x20", "xc:yellow", "BMP3:" + Path("bitmap.bmp")}, "imagemagick"));
        EXPECT_TRUE(RunOracle(kConvert, {"-size", "24x24", "xc:cyan", Path("targa.tga")}, "imagemagick"));
        EXPECT_TRUE(RunOracle("png2icns", {Path("mac.icns"), s + "/p32.png"}, "icnsutils"));
        {
            TIconProject project;
            project.Assign(*Solid({16}, 0xFF808000));
            project.SaveToFile(Path("project.icpr"));
        }
        test::WriteWholeFile(Path("res.res"),
                             test::ResFile({test::ResEntry("3", "1", IconImageBytes(16)),
                                            test::ResEntry("14", "MAINICON", test::GroupDir({1}))}));
        {
            TIconLibrary icl;
            icl.Icons.AddIcon(QStringLiteral("ONE"), Solid({16}, 0xFF102030));
            icl.Icons.AddIcon(QStringLiteral("TWO"), Solid({32}, 0xFF405060));
            EXPECT_TRUE(icl.Write32BitFile(Path("lib.icl")));
        }
        {
            TIconList items;
            items.AddIcon(QStringLiteral("C1"), Solid({16}, 0xFF0000FF));
            items.AddIcon(QStringLiteral("C2"), Solid({16}, 0xFF00FF00));
            TLibrarySources sources;
            sources.SourceFiles = {QStringLiteral("/somewhere/x.ico")};
            sources.SourceOfItem = {0, 0};
            sources.IndexInSource = {0, 1};
            WriteIconCollection(Path("coll.icc"), items, sources);
        }
        Zip(Path("pack.zip"), {"a.ico", Path("icon.ico"), "sub/b.ico", s + "/other.ico"});
        // The xml and dex entries hold icons: read, they would add items.
        Zip(Path("app.apk"), {"AndroidManifest.xml", Path("icon.ico"), "classes.dex", s + "/other.ico",
                              "res/drawable/launcher.png", s + "/q16.png"});
        // Split volumes of a zip, cut by bytes.
        Zip(s + "/whole.zip", {"v.ico", s + "/other.ico"});
        const QByteArray whole = test::ReadWholeFile(s + "/whole.zip");
        test::WriteWholeFile(Path("vol.001"), whole.left(whole.size() / 2));
        test::WriteWholeFile(Path("vol.002"), whole.mid(whole.size() / 2));
        // 13 MiB of data that does not compress, beside an icon.
        QByteArray noise(13 * 1048576, '\0');
        uint32_t x = 12345;
        for (char& c : noise) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        test::WriteWholeFile(s + "/noise.bin", noise);
        Zip(Path("huge.zip"), {"h.ico", Path("icon.ico"), "noise.bin", s + "/noise.bin"});
        test::WriteWholeFile(Path("empty.bin"), {});
        test::WriteWholeFile(Path("notes.txt"), "no picture here\n");
        QDir(s).removeRecursively();
    }
    // A 16 x 16 4-bit DIB as an icon resource holds it.
    static QByteArray IconImageBytes(int side)
    {
        QByteArray b;
        test::Put32(b, 40);
        test::Put32(b, uint32_t(side));
        test::Put32(b, uint32_t(side * 2));
        test::Put16(b, 1);
        test::Put16(b, 4);
        b.append(QByteArray(24, '\0'));
        for (int i = 0; i < 16; ++i)
            test::Put32(b, uint32_t(i * 0x111111));
        for (int i = 0; i < side * side / 2; ++i)
            b.append(char(0x12 + i % 7));
        b.append(QByteArray(side * 4, '\0')); // mask rows of 4 bytes
        return b;
    }
    QTemporaryDir dir_;
};

// The window's side: the size question answered 64 x 64 (or cancelled), texts recorded.
class THost : public TLibraryAddHost {
public:
    bool StopRequested() const override { return Stop; }
    void SetStopRequested(bool stop) override { Stop = stop; }
    bool AskSize(int& width, int& height, bool& keepAspect, int& filter) override
    {
        Asked << QStringLiteral("%1x%2").arg(width).arg(height);
        if (!Answer)
            return false;
        width = height = 64;
        keepAspect = true;
        filter = 0;
        return true;
    }
    void SetModified() override { ++Modified; }
    void SetStatusText(int panel, const QString& text) override { Texts << QString::number(panel) + ':' + text; }
    void ShowNotice(const QString& message) override { Notices << message; }
    void ProcessMessages() override
    {
        ++Looks;
        if (OnLook)
            OnLook();
    }
    bool Stop = false;
    int Looks = 0;
    std::function<void()> OnLook;
    bool Answer = true;
    QStringList Asked;
    QStringList Texts;
    QStringList Notices;
    int Modified = 0;
};

enum class Routine { NonInteractive, WithoutDuplicates, Interactive };

// One library of either kind with its adder.
struct Library {
    explicit Library(bool cursors)
        : adder(cursors ? TLibraryAdder(cursorLib, sources, host, test::AppSettings().Search)
                        : TLibraryAdder(iconLib, sources, host, test::AppSettings().Search))
    {
    }
    TIconList& Items() { return adder.Items(); }
    QStringList Names()
    {
        QStringList names;
        for (int i = 0; i < Items().Count(); ++i)
            names << Items().Name(i);
        return names;
    }
    void Run(Routine routine, const QString& file)
    {
        switch (routine) {
        case Routine::NonInteractive:
            adder.AddFileToLibrary(file, QString(), &errors, false, false, 0);
            break;
        case Routine::WithoutDuplicates:
            adder.AddItemWithoutDuplicates(file, QString(), 0, a, b, hashes, &errors);
            break;
        case Routine::Interactive:
            adder.AddFile(file, &errors, 0, false);
            break;
        }
    }
    TIconLibrary iconLib;
    TCursorLibrary cursorLib;
    TItemSources sources;
    THost host;
    TLibraryAdder adder;
    QStringList errors;
    std::vector<uint32_t> hashes;
    TBitmap a, b;
};

struct Row {
    const char* file;
    Routine routine;
    bool cursors;
    QStringList names;      // the items' names in order
    QStringList images;     // per item: its image sizes, "16x16 32x32"
    const char* error;      // a text the one error line holds, or none
    QStringList asked = {}; // size questions asked
};

QString Sizes(const TIcon& icon)
{
    QStringList sizes;
    for (int i = 0; i < icon.Images().Count(); ++i)
        sizes << QStringLiteral("%1x%2").arg(icon.Images()[i]->GetWidth()).arg(icon.Images()[i]->GetHeight());
    return sizes.join(' ');
}

class LibraryAdd : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override
    {
        test::AppSettings() = TGeneralSettings();
        ScanRunning[0] = ScanRunning[1] = false;
    }
};

TEST_P(LibraryAdd, ItemsNamesSourcesAndErrors)
{
    const Row& row = GetParam();
    const QString file = Fixtures::Get().Path(QString::fromLatin1(row.file));
    Library lib(row.cursors);
    lib.Run(row.routine, file);
    EXPECT_EQ(lib.Names(), row.names);
    QStringList images;
    for (int i = 0; i < lib.Items().Count(); ++i)
        images << Sizes(*lib.Items().GetIcon(i));
    EXPECT_EQ(images, row.images);
    // A cursor library's frame items keep each frame's hot spot: (1, 2), (3, 4), (5, 6) by the script.
    if (row.cursors && row.names.size() == 3 && QLatin1String(row.file) == QLatin1String("anim.ani"))
        for (int i = 0; i < 3; ++i) {
            const TIconImage& frame = *lib.Items().GetIcon(i)->Images()[0];
            EXPECT_EQ(QPoint(frame.HotSpotX, frame.HotSpotY), QPoint(1 + 2 * i, 2 + 2 * i)) << i;
        }
    if (row.error) {
        ASSERT_EQ(lib.errors.size(), 1) << lib.errors.join('\n').toStdString();
        EXPECT_TRUE(lib.errors[0].contains(QString::fromLatin1(row.error))) << lib.errors[0].toStdString();
        EXPECT_TRUE(lib.errors[0].contains(file)) << lib.errors[0].toStdString();
    } else {
        EXPECT_TRUE(lib.errors.isEmpty()) << lib.errors.join('\n').toStdString();
    }
    EXPECT_EQ(lib.host.Asked, row.asked);
    // Every item has its source; single files name themselves, archives record their entries.
    ASSERT_EQ(lib.sources.Count(), lib.Items().Count());
    const bool archive = file.endsWith(".zip") || file.endsWith(".apk") || file.endsWith(".001") ||
                         file.endsWith(".icc");
    for (int i = 0; i < lib.Items().Count(); ++i)
        if (!archive)
            EXPECT_EQ(lib.sources.SourceName(i), file) << i;
    EXPECT_EQ(lib.host.Modified > 0, lib.Items().Count() > 0);
    // No extraction folder of ours is left behind.
    EXPECT_TRUE(QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

constexpr auto N = Routine::NonInteractive;
constexpr auto D = Routine::WithoutDuplicates;
constexpr auto I = Routine::Interactive;
const QString k16 = QStringLiteral("16x16"), k32 = QStringLiteral("32x32"), k64 = QStringLiteral("64x64");

INSTANTIATE_TEST_SUITE_P(
    Table, LibraryAdd,
    ::testing::Values(
        // Icon and cursor files.
        Row{"icon.ico", N, false, {"icon"}, {"16x16 32x32"}, nullptr},
        Row{"icon.ico", D, false, {"icon"}, {"16x16 32x32"}, nullptr},
        Row{"icon.ico", I, false, {"icon"}, {"16x16 32x32"}, nullptr},
        Row{"icon.ico", N, true, {"icon"}, {"16x16 32x32"}, nullptr},
        Row{"arrow.cur", N, false, {"arrow"}, {k32}, nullptr},
        Row{"arrow.cur", I, true, {"arrow"}, {k32}, nullptr},
        // Animated cursors: frame icons by the non-interactive add, one item otherwise.
        Row{"anim.ani", N, false, {"anim0", "anim1", "anim2"}, {"8x8", "8x8", "8x8"}, nullptr},
        Row{"anim.ani", N, true, {"anim0", "anim1", "anim2"}, {"8x8", "8x8", "8x8"}, nullptr},
        Row{"anim.ani", D, false, {"anim"}, {"8x8 8x8 8x8"}, nullptr},
        Row{"anim.ani", I, false, {"anim"}, {"8x8 8x8 8x8"}, nullptr},
        // Pictures: the interactive add asks above 1024 (256 in a cursor library).
        Row{"big.png", N, false, {"big"}, {"2000x1500"}, nullptr},
        Row{"big.png", N, true, {}, {}, nullptr},
        Row{"big.png", I, false, {"big"}, {k64}, nullptr, {"2000x1500"}},
        Row{"mid.png", I, false, {"mid"}, {"1000x1000"}, nullptr},
        Row{"mid.png", I, true, {"mid"}, {k64}, nullptr, {"1000x1000"}},
        Row{"still.gif", N, false, {"still"}, {k64}, nullptr, {"300x300"}},
        Row{"still.gif", D, false, {"still"}, {"300x300"}, nullptr},
        Row{"still.gif", I, false, {"still"}, {k64}, nullptr, {"300x300"}},
        Row{"still.gif", D, true, {}, {}, nullptr},
        Row{"frames.gif", N, false, {"frames"}, {"16x16 16x16 16x16"}, nullptr},
        Row{"photo.jpg", N, false, {"photo"}, {"40x30"}, nullptr},
        Row{"photo.jpg", N, true, {}, {}, nullptr},
        Row{"photo.jpg", I, true, {"photo"}, {"40x30"}, nullptr},
        Row{"bitmap.bmp", D, false, {"bitmap"}, {"20x20"}, nullptr},
        Row{"targa.tga", N, false, {}, {}, nullptr},
        Row{"targa.tga", I, false, {"targa"}, {"24x24"}, nullptr},
        Row{"project.icpr", N, false, {"project"}, {k16}, nullptr},
        Row{"project.icpr", D, true, {"project"}, {k16}, nullptr},
        Row{"project.icpr", I, false, {"project"}, {k16}, nullptr},
        Row{"mac.icns", N, false, {"mac"}, {k32}, nullptr},
        Row{"mac.icns", I, false, {"mac"}, {k32}, nullptr},
        // Libraries and resource files keep their own names.
        Row{"lib.icl", N, false, {"ONE", "TWO"}, {k16, k32}, nullptr},
        Row{"lib.icl", D, false, {"ONE", "TWO"}, {k16, k32}, nullptr},
        Row{"lib.icl", I, false, {"ONE", "TWO"}, {k16, k32}, nullptr},
        Row{"res.res", N, false, {"MAINICON"}, {k16}, nullptr},
        Row{"res.res", D, false, {"MAINICON"}, {k16}, nullptr},
        // Collections: the non-interactive add reads them only as archive entries.
        Row{"coll.icc", N, false, {}, {}, nullptr},
        Row{"coll.icc", D, false, {"C1", "C2"}, {k16, k16}, nullptr},
        Row{"coll.icc", I, true, {"C1", "C2"}, {k16, k16}, nullptr},
        // Archives: entries by their own names, apk entries of xml and dex passed over.
        Row{"pack.zip", N, false, {"a", "b"}, {"16x16 32x32", k16}, nullptr},
        Row{"pack.zip", D, false, {"a", "b"}, {"16x16 32x32", k16}, nullptr},
        Row{"pack.zip", I, false, {"a", "b"}, {"16x16 32x32", k16}, nullptr},
        Row{"pack.zip", N, true, {}, {}, " - icons not found"},
        Row{"app.apk", N, false, {"launcher"}, {k16}, nullptr},
        Row{"app.apk", I, false, {"launcher"}, {k16}, nullptr},
        Row{"vol.001", N, false, {"v"}, {k16}, nullptr},
        Row{"huge.zip", N, false, {"h"}, {"16x16 32x32"}, nullptr},
        // Nothing readable: the interactive add lists the file once.
        Row{"empty.bin", N, false, {}, {}, nullptr},
        Row{"empty.bin", I, false, {}, {}, "Can't found image in file: "},
        Row{"empty.bin", I, true, {}, {}, "Can't found image in file: "},
        Row{"notes.txt", N, false, {}, {}, nullptr},
        Row{"notes.txt", D, false, {}, {}, nullptr},
        Row{"notes.txt", I, false, {}, {}, ""}),
    [](const auto& info) {
        const Row& row = info.param;
        const char* routine = row.routine == N ? "NonInteractive" : row.routine == D ? "WithoutDuplicates" : "Interactive";
        return test::CaseName({row.file, routine, row.cursors ? "CursorLibrary" : "IconLibrary"});
    });

TEST(LibraryAddArchives, ZipEntriesNamedByOuterPathAndRelativePath)
{
    test::AppSettings() = TGeneralSettings();
    const QString zip = Fixtures::Get().Path(QStringLiteral("pack.zip"));
    for (const Routine routine : {N, D, I}) {
        Library lib(false);
        lib.Run(routine, zip);
        ASSERT_EQ(lib.Items().Count(), 2);
        EXPECT_EQ(lib.sources.SourceName(0), zip + "/a.ico");
        EXPECT_EQ(lib.sources.SourceName(1), zip + "/sub/b.ico");
        EXPECT_EQ(lib.sources.IndexOf(0), 0);
        EXPECT_EQ(lib.sources.IndexOf(1), 0);
    }
    // An apk inside a zip is unpacked one depth further; both folders go.
    QTemporaryDir dir;
    const QString outer = dir.filePath("outer.zip");
    Zip(outer, {"in/app.apk", Fixtures::Get().Path("app.apk"), "c.ico", Fixtures::Get().Path("icon.ico")});
    Library nested(false);
    nested.Run(N, outer);
    EXPECT_EQ(nested.Names(), (QStringList{"c", "launcher"}));
    EXPECT_EQ(nested.sources.SourceName(1), outer + "/in/app.apk/res/drawable/launcher.png");
    EXPECT_TRUE(nested.host.Texts.contains("0:Extracting icons from " + outer));
    EXPECT_TRUE(nested.host.Texts.contains("1:1 from 2"));
    EXPECT_TRUE(QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A display name (a download's address) names the entries instead.
    Library lib(false);
    lib.adder.AddFileToLibrary(zip, QStringLiteral("http://host/p.zip"), &lib.errors, false, false, 0);
    ASSERT_EQ(lib.Items().Count(), 2);
    EXPECT_EQ(lib.sources.SourceName(1), QStringLiteral("http://host/p.zip/sub/b.ico"));
}

TEST(LibraryAddArchives, ScanRefusesLargeArchivesCountingEveryVolume)
{
    test::AppSettings() = TGeneralSettings();
    const QString huge = Fixtures::Get().Path(QStringLiteral("huge.zip"));
    ScanRunning[0] = true;
    for (const Routine routine : {N, D}) {
        Library lib(false);
        lib.Run(routine, huge);
        EXPECT_EQ(lib.Items().Count(), 0);
        EXPECT_EQ(lib.errors, QStringList{"Archive too large: " + huge});
    }
    // The cap is for archives: a module of 13 MiB is read.
    QTemporaryDir dir;
    const QString module = dir.filePath("big.dll");
    test::WriteWholeFile(module, test::ReadWholeFile(Fixtures::Get().Path("lib.icl")) + QByteArray(13 << 20, '\0'));
    Library modules(false);
    modules.Run(N, module);
    EXPECT_EQ(modules.Names(), (QStringList{"ONE", "TWO"}));
    EXPECT_TRUE(modules.errors.isEmpty());
    // Volumes below the cap one by one are refused by their total, before anything is joined.
    const int saved = MaxArchiveSize;
    const QString first = Fixtures::Get().Path(QStringLiteral("vol.001"));
    const int64_t total = QFileInfo(first).size() + QFileInfo(Fixtures::Get().Path("vol.002")).size();
    EXPECT_EQ(ArchiveSizeForScan(first), total);
    MaxArchiveSize = 0;
    Library lib(false);
    lib.Run(N, first);
    EXPECT_EQ(lib.errors, QStringList{"Archive too large: " + first});
    EXPECT_FALSE(QFileInfo::exists(GetCombinedTempFolder()));
    MaxArchiveSize = saved;
    ScanRunning[0] = false;
    // A GIF too large for an icon is passed over in a scan without a question.
    ScanRunning[0] = true;
    Library gif(false);
    gif.Run(N, Fixtures::Get().Path(QStringLiteral("still.gif")));
    EXPECT_EQ(gif.Items().Count(), 0);
    EXPECT_TRUE(gif.host.Asked.isEmpty());
    ScanRunning[0] = false;
}

TEST(LibraryAddArchives, DeeperThanTheCapIsNotOpened)
{
    test::AppSettings() = TGeneralSettings();
    Library lib(false);
    lib.adder.AddFileToLibrary(Fixtures::Get().Path("pack.zip"), QString(), &lib.errors, false, false,
                               MaxArchiveDepth + 1);
    EXPECT_EQ(lib.Items().Count(), 0);
    lib.adder.AddFileToLibrary(Fixtures::Get().Path("pack.zip"), QString(), &lib.errors, false, false,
                               MaxArchiveDepth);
    EXPECT_EQ(lib.Items().Count(), 2);
    EXPECT_TRUE(QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// An archive that a cap of the extraction cuts short gives what was written and one message naming
// the archive and the cap, in the error list or, for an open (no list), to the window.
TEST(LibraryAddArchives, ArchiveCutShortByACapIsNamedOnceWithTheCause)
{
    test::AppSettings() = TGeneralSettings();
    const TArchiveLimits saved = ArchiveLimits();
    const QString huge = Fixtures::Get().Path(QStringLiteral("huge.zip"));
    const QString icon = Fixtures::Get().Path(QStringLiteral("icon.ico"));
    QTemporaryDir dir;
    // Two entries above the entry cap below: still one message, naming the first.
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    test::WriteWholeFile(big, QByteArray(2 << 20, 'x'));
    const QString twice = dir.filePath(QStringLiteral("twice.zip"));
    Zip(twice, {"h.ico", icon, "a.bin", big, "b.bin", big});
    const struct {
        const char* name;
        QString archive;
        int64_t maxBytes, maxEntries, maxEntryBytes;
        QString cause;
    } cases[] = {
        {"total", huge, 4 << 20, saved.MaxEntries, saved.MaxEntryBytes,
         "the archive expands past 4 MB; not all of it was extracted"},
        {"entry", huge, saved.MaxBytes, saved.MaxEntries, 1 << 20,
         "its entry \"noise.bin\" is larger than 1 MB and was not extracted"},
        {"entries", twice, saved.MaxBytes, 1, saved.MaxEntryBytes,
         "the archive holds more than 1 entries; not all of it was extracted"},
        {"two entries", twice, saved.MaxBytes, saved.MaxEntries, 1 << 20,
         "its entry \"a.bin\" is larger than 1 MB and was not extracted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveLimits().MaxBytes = c.maxBytes;
        ArchiveLimits().MaxEntries = c.maxEntries;
        ArchiveLimits().MaxEntryBytes = c.maxEntryBytes;
        for (const Routine routine : {N, D, I}) {
            SCOPED_TRACE(int(routine));
            Library lib(false);
            lib.Run(routine, c.archive);
            EXPECT_EQ(lib.Names(), QStringList{"h"});
            EXPECT_EQ(lib.errors, QStringList{c.archive + ": " + c.cause});
            EXPECT_TRUE(lib.host.Notices.isEmpty());
        }
        // An open has no error list: the window is told; a silent add tells no one.
        Library open(false);
        open.adder.AddFileToLibrary(c.archive, QString(), nullptr, false, false, 0);
        EXPECT_EQ(open.Names(), QStringList{"h"});
        EXPECT_EQ(open.host.Notices, QStringList{c.archive + ": " + c.cause});
        Library silent(false);
        silent.adder.AddFileToLibrary(c.archive, QString(), nullptr, true, false, 0);
        EXPECT_EQ(silent.Names(), QStringList{"h"});
        EXPECT_TRUE(silent.host.Notices.isEmpty());
    }
    ArchiveLimits() = saved;
    // Within the caps nothing is said.
    Library whole(false);
    whole.Run(N, twice);
    EXPECT_EQ(whole.Names(), QStringList{"h"});
    EXPECT_TRUE(whole.errors.isEmpty()) << whole.errors.join('\n').toStdString();
    EXPECT_TRUE(QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(LibraryAddInteractive, CancelledSizeQuestionStopsAndListsNothing)
{
    test::AppSettings() = TGeneralSettings();
    Library lib(false);
    lib.host.Answer = false;
    lib.Run(I, Fixtures::Get().Path(QStringLiteral("big.png")));
    EXPECT_EQ(lib.Items().Count(), 0);
    EXPECT_TRUE(lib.host.Stop);
    EXPECT_TRUE(lib.errors.isEmpty());
    // The picture import on its own: 1 for Cancel, 2 for nothing found.
    TIcon icon;
    EXPECT_EQ(lib.adder.ImportImageFile(Fixtures::Get().Path("still.gif"), icon), ImportImageCancelled);
    EXPECT_EQ(lib.adder.ImportImageFile(Fixtures::Get().Path("mid.png"), icon), ImportImageAdded);
    EXPECT_EQ(icon.Images().Count(), 1);
}

TEST(LibraryAddInteractive, CursorKeepsItsHotSpot)
{
    test::AppSettings() = TGeneralSettings();
    for (const Routine routine : {N, D, I}) {
        Library lib(true);
        lib.Run(routine, Fixtures::Get().Path(QStringLiteral("arrow.cur")));
        ASSERT_EQ(lib.Items().Count(), 1);
        EXPECT_EQ(lib.Items().GetIcon(0)->Images()[0]->HotSpotX, 3);
        EXPECT_EQ(lib.Items().GetIcon(0)->Images()[0]->HotSpotY, 5);
    }
}

TEST(LibraryAddDuplicates, SecondAddOfTheSameFilesAddsNothing)
{
    test::AppSettings() = TGeneralSettings();
    test::AppSettings().Search.ExcludeDups = true;
    Library lib(false);
    const QStringList files{"icon.ico", "lib.icl", "res.res", "pack.zip", "coll.icc", "anim.ani", "photo.jpg"};
    for (const QString& f : files)
        lib.Run(D, Fixtures::Get().Path(f));
    // pack.zip's a.ico is icon.ico again.
    const QStringList first = lib.Names();
    ASSERT_EQ(first, (QStringList{"icon", "ONE", "TWO", "MAINICON", "b", "C1", "C2", "anim", "photo"}));
    ASSERT_EQ(lib.hashes.size(), size_t(first.size()));
    for (const QString& f : files)
        lib.Run(D, Fixtures::Get().Path(f));
    EXPECT_EQ(lib.Names(), first);
    EXPECT_EQ(lib.hashes.size(), size_t(first.size()));
    EXPECT_TRUE(lib.errors.isEmpty()) << lib.errors.join('\n').toStdString();
    // The keys are those a fresh build gives.
    std::vector<uint32_t> rebuilt;
    lib.adder.BuildDuplicateHashes(rebuilt, lib.a, lib.b);
    EXPECT_EQ(rebuilt, lib.hashes);
}

// A refusal that ends its sentence keeps one mark before the file's path: "...pixels: /a.png",
// never "...pixels.: /a.png".
TEST(LibraryAddDuplicates, ARefusedPictureIsNamedAfterItsReason)
{
    test::AppSettings() = TGeneralSettings();
    test::AppSettings().Search.ExcludeDups = true;
    QTemporaryDir dir;
    // A PNG whose header gives 20000 x 7000 pixels, past the most a PNG may hold.
    QByteArray ihdr("IHDR");
    for (uint32_t v : {20000u, 7000u})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char(v >> shift));
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray("\x00\x00\x00\x0d", 4)).append(ihdr);
    const uint32_t crc = 0x75EC0F85; // zlib.crc32 of the chunk's type and data
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char(crc >> shift));
    const QString path = dir.filePath("huge.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    Library lib(false);
    lib.Run(D, path);
    ASSERT_EQ(lib.errors.size(), 1) << lib.errors.join('\n').toStdString();
    EXPECT_TRUE(lib.errors[0].endsWith(QStringLiteral("pixels: ") + path)) << lib.errors[0].toStdString();
}

// The groups of a large module take seconds to key and compare: the window's events are looked
// at between them, and a Stop there keeps the items taken so far.
TEST(LibraryAddDuplicates, AModuleOfManyGroupsLooksAtTheWindowAndStopsAmongItsItems)
{
    test::AppSettings() = TGeneralSettings();
    test::AppSettings().Search.ExcludeDups = true;
    QTemporaryDir dir;
    TIconLibrary icl;
    for (int i = 0; i < 40; ++i)
        icl.Icons.AddIcon(QStringLiteral("G%1").arg(i), Solid({16}, 0xFF000000u | uint32_t(i * 0x010203)));
    const QString path = dir.filePath(QStringLiteral("many.icl"));
    ASSERT_TRUE(icl.Write32BitFile(path));
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped at the first look" : "read whole");
        Library lib(false);
        lib.host.OnLook = [&] { lib.host.Stop = lib.host.Stop || stop; };
        lib.Run(Routine::WithoutDuplicates, path);
        EXPECT_GE(lib.host.Looks, stop ? 1 : 2);
        EXPECT_EQ(lib.Items().Count(), stop ? 16 : 40);
        EXPECT_TRUE(lib.errors.isEmpty()) << lib.errors.join('\n').toStdString();
    }
}

TEST(LibraryAddDuplicates, EqualKeyOfADifferentItemIsNoDuplicate)
{
    test::AppSettings() = TGeneralSettings();
    test::AppSettings().Search.ExcludeDups = true;
    QTemporaryDir dir;
    // The same two images in the other order: the key is a sum, the icons differ.
    const QString x = dir.filePath("x.ico"), y = dir.filePath("y.ico");
    auto first = Solid({16}, 0xFFFF0000);
    first->Images().AddBitmap(*[] {
        auto b = std::make_unique<TBitmap>(32, 32, pf32bit);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
                reinterpret_cast<uint32_t*>(b->ScanLine(r))[c] = 0xFF00FF00;
        return b;
    }(), nullptr);
    first->SaveToFile(x);
    TIcon second;
    second.Assign(first.get());
    second.Images().Exchange(0, 1);
    second.SaveToFile(y);
    Library lib(false);
    lib.Run(D, x);
    lib.Run(D, y);
    ASSERT_EQ(lib.Names(), (QStringList{"x", "y"}));
    EXPECT_EQ(lib.hashes[0], lib.hashes[1]);
}

// The picture of an image as 32-bit pixels with its mask applied, and the icon as an icon file.
QByteArray Pixels(const TIconImage& image)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    QByteArray out;
    for (int y = 0; y < colour.Height(); ++y)
        out.append(reinterpret_cast<const char*>(colour.ScanLine(y)), colour.Width() * (colour.PixelFormat() == pf32bit ? 4 : 3));
    return out;
}

QByteArray IconFileBytes(const TIcon& icon)
{
    TMemoryStream stream;
    icon.SaveToStream(stream);
    return stream.Bytes();
}

TEST(LibraryAddScan, PngImagesStayPackedUntilDrawnAndGiveWhatAnOpenGives)
{
    test::AppSettings() = TGeneralSettings();
    QTemporaryDir dir;
    // A 256 image with partial alpha stored as PNG beside a 32-bit bitmap image, by icoutils.
    const QString big = dir.filePath("big.png"), small = dir.filePath("small.png"), file = dir.filePath("real.ico");
    ASSERT_TRUE(RunOracle(kConvert, {"-size", "256x256", "radial-gradient:red-none", "PNG32:" + big}, "imagemagick"));
    ASSERT_TRUE(RunOracle(kConvert, {big, "-resize", "32x32", "PNG32:" + small}, "imagemagick"));
    ASSERT_TRUE(RunOracle("icotool", {"-c", "-o", file, small, "-r", big}, "icoutils"));
    TIcon opened;
    ASSERT_TRUE(opened.LoadFromFile(file));
    ASSERT_EQ(opened.Images().Count(), 2);
    for (const Routine routine : {N, D}) {
        SCOPED_TRACE(int(routine));
        Library lib(false);
        lib.Run(routine, file);
        ASSERT_EQ(lib.Items().Count(), 1);
        const TIcon& item = *lib.Items().GetIcon(0);
        ASSERT_EQ(item.Images().Count(), 2);
        // Held as read, the duplicate key drawn or not.
        EXPECT_TRUE(item.Images()[1]->UnpackDeferred());
        EXPECT_EQ(item.Images()[1]->GetWidth(), 256);
        EXPECT_EQ(item.Images()[1]->GetBitsPerPixel(), 32);
        if (routine == D) {
            // The same file again is a duplicate, found without unpacking the item.
            lib.Run(D, file);
            EXPECT_EQ(lib.Items().Count(), 1);
            EXPECT_TRUE(item.Images()[1]->UnpackDeferred());
        }
        // Saved as it is held, read back, drawn: what the opened file gives.
        const QByteArray saved = IconFileBytes(item);
        TIcon reread;
        TSpanStream stream(saved);
        ASSERT_TRUE(reread.LoadFromStream(stream));
        ASSERT_EQ(reread.Images().Count(), 2);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(Pixels(*item.Images()[k]), Pixels(*opened.Images()[k])) << k;
            EXPECT_EQ(Pixels(*reread.Images()[k]), Pixels(*opened.Images()[k])) << k;
        }
        EXPECT_EQ(IconFileBytes(item), IconFileBytes(opened));
    }
}

// The colour of every pixel of an image of any depth, and its mask.
QList<uint32_t> Drawn(const TIconImage& image)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    QList<uint32_t> out;
    for (int y = 0; y < colour.Height(); ++y)
        for (int x = 0; x < colour.Width(); ++x)
            out << uint32_t(ReadColor(colour, x, y)) << uint32_t(ReadColor(mask, x, y));
    return out;
}

// PNG images of the kinds unpacked while reading (palette, grey, a colour key) are checked and
// measured by their unpacking, then held as read like the others: a damaged one is left out as an
// open leaves it out, the same file again is a duplicate found without unpacking the item, and
// what is held draws and saves as the opened file does.
TEST(LibraryAddScan, PaletteAndGreyPngImagesAreCheckedThenHeldAsRead)
{
    test::AppSettings() = TGeneralSettings();
    test::AppSettings().Search.ExcludeDups = true;
    QTemporaryDir dir;
    const QString grey = dir.filePath("grey.png"), palette = dir.filePath("palette.png"),
                  broken = dir.filePath("broken.png"), file = dir.filePath("kinds.ico"),
                  damaged = dir.filePath("damaged.ico");
    ASSERT_TRUE(RunOracle(kConvert, {"-size", "48x48", "gradient:white-black", "-depth", "16", "PNG:" + grey}, "imagemagick"));
    ASSERT_TRUE(RunOracle(kConvert, {"-size", "40x40", "radial-gradient:red-none", "-channel", "A", "-threshold", "50%",
                                     "+channel", "PNG8:" + palette}, "imagemagick"));
    ASSERT_TRUE(RunOracle("icotool", {"-c", "-o", file, "-r", grey, "-r", palette}, "icoutils"));
    // The same icon with the palette image's compressed data damaged.
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    const qsizetype idat = bytes.lastIndexOf("IDAT");
    bytes[idat + 20] = char(bytes[idat + 20] ^ 0x5A);
    QFile out(damaged);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    TIcon opened, openedDamaged;
    ASSERT_TRUE(opened.LoadFromFile(file));
    ASSERT_EQ(opened.Images().Count(), 2);
    ASSERT_TRUE(openedDamaged.LoadFromFile(damaged));
    ASSERT_EQ(openedDamaged.Images().Count(), 1);
    for (const Routine routine : {N, D}) {
        SCOPED_TRACE(int(routine));
        Library lib(false);
        lib.Run(routine, file);
        lib.Run(routine, damaged);
        ASSERT_EQ(lib.Items().Count(), 2);
        const TIcon& item = *lib.Items().GetIcon(0);
        ASSERT_EQ(item.Images().Count(), 2);
        EXPECT_EQ(lib.Items().GetIcon(1)->Images().Count(), 1);
        for (int k = 0; k < 2; ++k) {
            EXPECT_TRUE(item.Images()[k]->UnpackDeferred()) << k;
            EXPECT_EQ(item.Images()[k]->GetBitsPerPixel(), opened.Images()[k]->GetBitsPerPixel()) << k;
            EXPECT_EQ(item.Images()[k]->GetDescription(), opened.Images()[k]->GetDescription()) << k;
        }
        if (routine == D) {
            lib.Run(D, file);
            EXPECT_EQ(lib.Items().Count(), 2);
            EXPECT_TRUE(item.Images()[0]->UnpackDeferred());
            EXPECT_TRUE(item.Images()[1]->UnpackDeferred());
        }
        EXPECT_TRUE(lib.errors.isEmpty()) << lib.errors.join('\n').toStdString();
        EXPECT_EQ(IconFileBytes(item), IconFileBytes(opened));
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(Drawn(*item.Images()[k]), Drawn(*opened.Images()[k])) << k;
    }
}

// An icon file that holds much more than its images: the images added get bytes of their own
// instead of keeping the whole file's bytes alive.
TEST(LibraryAddScan, ImagesOfAMostlyEmptyFileDoNotKeepTheFileAlive)
{
    test::AppSettings() = TGeneralSettings();
    QTemporaryDir dir;
    const QString file = dir.filePath("padded.ico");
    auto icon = Solid({16}, 0xFF2040A0);
    TMemoryStream stream;
    icon->SaveToStream(stream);
    QByteArray bytes = stream.Bytes() + QByteArray(200000, 'x');
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    for (const Routine routine : {N, D}) {
        Library lib(false);
        lib.Run(routine, file);
        ASSERT_EQ(lib.Items().Count(), 1);
        const QByteArray& data = lib.Items().GetIcon(0)->Images()[0]->Data();
        EXPECT_EQ(data, icon->Images()[0]->Data());
        EXPECT_LT(data.capacity(), 2 * data.size());
    }
}

} // namespace
} // namespace glint
