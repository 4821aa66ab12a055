// RES files: windres-made files read entry for entry as pefile reads the linked module and written
// back byte for byte; files we build linked by mingw and extracted by wrestool; the reader's stops
// on damaged entries; the import of a windres-made file against wrestool and icotool.
#include "iconformats/componentresources.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/resmodule.h"
#include "iconlist_testutil.h"
#include "pe_fixtures.h"
#include "res_builder.h"
#include "support/Raises.h"
#include <QPoint>
#include <QRegularExpression>
#include <set>
#include <tuple>

namespace glint::test {
namespace {

// A RES file compiled by windres from a script with icons, cursors, a bitmap and a string table,
// named and numbered, in two languages; and the DLL it links into.
struct WindresRes {
    // Both are full paths in the fixture directory. The DLL is linked from this very RES file, so
    // the two must hold the same resources.
    QString res, dll;
    // The static is built on the first call and handed to later callers, so the outside tools run
    // once per process. Tests share both files and must leave them unchanged.
    static const WindresRes& Get() {
        static const WindresRes w = [] {
            const PeFixtures& f = PeFixtures::Get();
            const QString d = f.Dir() + "/";
            // The fixed seed makes the picture repeatable. Sixteen palette colours give a bitmap
            // of 4 bits per pixel, which the import test expects as "20x12x4".
            RunOracle("convert-im6.q16", {"-seed", "7", "-size", "20x12", "plasma:fractal", "-colors", "16",
                                          "-type", "Palette", "BMP3:" + d + "logo.bmp"}, "imagemagick");
            // A language is sublanguage * 1024 + primary: "9, 1" is 1033 and "7, 1" is 1031. Icon
            // "1" exists in both, so its name alone does not identify it.
            WriteWholeFile(d + "lib.rc", "LANGUAGE 9, 1\n"
                                         "1 ICON \"a.ico\"\n"
                                         "APPICON ICON \"small.ico\"\n"
                                         "7 CURSOR \"c.cur\"\n"
                                         "ARROW CURSOR \"c.cur\"\n"
                                         "LOGO BITMAP \"logo.bmp\"\n"
                                         "STRINGTABLE\nBEGIN\n 1 \"Hello\"\n 17 \"World\"\nEND\n"
                                         "LANGUAGE 7, 1\n"
                                         "1 ICON \"large.ico\"\n"
                                         "5 BITMAP \"logo.bmp\"\n");
            WindresRes w;
            w.res = d + "lib.res";
            w.dll = d + "lib.dll";
            const char* gcc = "gcc-mingw-w64-x86-64-win32";
            RunOracle("x86_64-w64-mingw32-windres", {"-I", d, d + "lib.rc", "-O", "res", "-o", w.res}, gcc);
            // The object is made from the RES file and not from the script, so pefile and wrestool
            // later see resources that passed through the bytes under test.
            RunOracle("x86_64-w64-mingw32-windres", {"-J", "res", "-O", "coff", w.res, "-o", d + "lib.o"}, gcc);
            RunOracle("x86_64-w64-mingw32-gcc", {"-shared", d + "dll.c", d + "lib.o", "-o", w.dll}, gcc);
            return w;
        }();
        return w;
    }
};

using Entry = std::tuple<QString, QString, int, int, QString>; // type, name, language, size, sha

// A multiset ignores the order of the entries, which linking may change, but still counts
// duplicates.
std::multiset<Entry> EntriesOf(const TResourceModule& module) {
    std::multiset<Entry> out;
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        const TResourceDetails& d = *module.GetResourceDetails(i);
        out.insert({d.ResourceType(), d.ResourceName(), d.ResourceLanguage, int(d.Data().Bytes().size()),
                    Sha256(d.Data().Bytes())});
    }
    return out;
}

// The fields must follow the order used in EntriesOf, since the tuples are compared whole.
std::multiset<Entry> PefileEntries(const QString& module) {
    std::multiset<Entry> out;
    for (const QJsonValue v : Pefile(module)["resources"].toArray()) {
        const QJsonObject o = v.toObject();
        out.insert({o["type"].toString(), o["name"].toString(), o["lang"].toInt(), o["size"].toInt(),
                    o["sha"].toString()});
    }
    return out;
}

TEST(ResFile, WindresFileReadsAsTheLinkedModuleAndWritesBackUnchanged) {
    const WindresRes& w = WindresRes::Get();
    TResModule module;
    module.LoadFromFile(w.res);
    // The file starts with an empty entry, so the flag must stay off. Otherwise Encode would drop
    // those 32 bytes and the byte comparison at the end would fail.
    EXPECT_FALSE(module.OmitEmptyEntry);
    const std::multiset<Entry> ours = EntriesOf(module);
    EXPECT_EQ(ours, PefileEntries(w.dll));
    // Both languages, text and number names, the string table's blocks.
    EXPECT_TRUE(module.FindResource("14", "APPICON"));
    EXPECT_TRUE(module.FindResource("2", "LOGO"));
    // Type 6 is the string table, stored in blocks of 16 ids. String 1 lies in block 1 and string
    // 17 in block 17 / 16 + 1 = 2, so each block is an entry of its own.
    EXPECT_TRUE(module.FindResource("6", "1") && module.FindResource("6", "2"));
    // This also covers entry order, flags and padding, which the comparison as multisets cannot
    // see.
    EXPECT_EQ(ReadWholeFile(w.res), module.Encode());
}

TEST(ResFile, BuiltFromScratchLinksAndWrestoolExtractsItUnchanged) {
    const PeFixtures& f = PeFixtures::Get();
    const QByteArray icon = SeededDib(32, 8, 3);
    // A cursor resource starts with its hot spot as two 16-bit numbers, here 4 and 6, and the DIB
    // follows.
    QByteArray cursor;
    Put16(cursor, 4);
    Put16(cursor, 6);
    cursor += SeededDib(32, 1, 4);
    TResModule module;
    // The lambda takes type before name, while CreateResourceDetails wants language, name, type.
    // Swapping the two strings would still compile.
    auto add = [&](const QString& type, const QString& name, const QByteArray& data, int language) {
        module.AddResource(TResourceDetails::CreateResourceDetails(&module, language, name, type, data.size(),
                                                                   reinterpret_cast<const uint8_t*>(data.constData())));
    };
    add("3", "1", icon, 1033);
    // The directory refers to its image by number, so the 1 here must match the name of the type 3
    // entry above. Type 12 does the same for the cursor of type 1.
    add("14", "MAIN", GroupDir({1}), 1033);
    add("1", "2", cursor, 1031);
    add("12", "POINTER", GroupDir({2}, 2), 1031);
    add("PNG", "70000", QByteArray("odd-sized"), 1033); // a name above 16 bits goes as text
    const QString res = f.Dir() + "/ours.res", obj = f.Dir() + "/ours.o", dll = f.Dir() + "/ours.dll";
    module.SaveToFile(res);
    const char* gcc = "gcc-mingw-w64-x86-64-win32";
    RunOracle("x86_64-w64-mingw32-windres", {"-J", "res", "-O", "coff", res, "-o", obj}, gcc);
    RunOracle("x86_64-w64-mingw32-gcc", {"-shared", f.Path("dll.c"), obj, "-o", dll}, gcc);
    // wrestool takes the data out of the linked DLL, so the writer's sizes and offsets have been
    // read by two foreign tools by now.
    EXPECT_EQ(WrestoolRaw(dll, "3", "1", 1033), icon);
    EXPECT_EQ(WrestoolRaw(dll, "1", "2", 1031), cursor);
    EXPECT_EQ(PefileEntries(dll), EntriesOf(module));

    // Read back: the same entries, the empty entry where it was.
    TResModule again;
    again.LoadFromFile(res);
    EXPECT_EQ(EntriesOf(again), EntriesOf(module));
    EXPECT_EQ(again.Encode(), ReadWholeFile(res));
}

TEST(ResFile, EmptyEntryIsKeptOnlyWhenTheFileHadOne) {
    // The five bytes "abcde" need three bytes of padding, so the second entry is found only if the
    // reader moves on to the next multiple of 4.
    const QByteArray entries = ResEntry("PNG", "ODD", "abcde") + ResEntry("3", "1", SeededDib(16, 4, 1));
    struct Case {
        // The input file and the bytes Encode must give after reading it. In the last case the
        // empty entry stands between the others and is written at the front.
        QByteArray file, written;
    } cases[] = {
        {EmptyResEntry() + entries, EmptyResEntry() + entries},
        {entries, entries},
        {ResEntry("PNG", "ODD", "abcde") + EmptyResEntry() + ResEntry("3", "1", SeededDib(16, 4, 1)),
         EmptyResEntry() + entries},
    };
    for (const Case& c : cases) {
        TResModule module;
        TMemoryStream s(c.file);
        module.LoadFromStream(s);
        // The empty entry is remembered but not counted as a resource, so each file gives two.
        ASSERT_EQ(module.GetResourceCount(), 2);
        EXPECT_EQ(module.GetResourceDetails(0)->ResourceType(), "PNG");
        EXPECT_EQ(module.GetResourceDetails(0)->Data().Bytes(), "abcde");
        EXPECT_EQ(module.GetResourceDetails(1)->ResourceName(), "1");
        EXPECT_EQ(module.Encode(), c.written);
    }
    // A module that was never loaded writes the empty entry even when it has no resources.
    EXPECT_EQ(TResModule().Encode(), EmptyResEntry());
}

// An RCDATA entry whose name is stored as text, whatever its characters.
QByteArray TextNamedEntry(const QString& name, const QByteArray& data) {
    // ResEntry cannot be used here, because PutResName would store "007" as the number 7.
    QByteArray h;
    Put16(h, 0xFFFF);
    Put16(h, 10);
    // Without a leading FF FF the name counts as text, even when it consists of digits.
    for (QChar c : name) Put16(h, c.unicode());
    Put16(h, 0);
    while (h.size() % 4) h.append('\0');
    Put32(h, 0);
    Put16(h, 0x30);
    Put16(h, 1033);
    Put32(h, 0);
    Put32(h, 0);
    QByteArray e;
    Put32(e, uint32_t(data.size()));
    // The header size includes the two size fields, hence the 8. For "007" that is 4 bytes of
    // type, 8 of name, 16 of fixed fields and 8, together 36.
    Put32(e, uint32_t(h.size() + 8));
    e += h + data;
    while (e.size() % 4) e.append('\0');
    return e;
}

TEST(ResFile, TextNamesOfDigitsThatAreNoPlainNumberStayText) {
    // Written as numbers, "007" would come back as "7", and "00" without data as the empty entry.
    TResModule module;
    TMemoryStream s(EmptyResEntry() + TextNamedEntry("007", "xy") + TextNamedEntry("00", {}) +
                    TextNamedEntry("12", "z"));
    module.LoadFromStream(s);
    ASSERT_EQ(module.GetResourceCount(), 3);
    // A second module reads what the first one wrote, so a name turned into a number on writing
    // shows up here.
    TResModule again;
    TMemoryStream back(module.Encode());
    again.LoadFromStream(back);
    ASSERT_EQ(again.GetResourceCount(), 3);
    // "12" reads the same whether it was stored as text or as a number, so only the first two
    // names depend on staying text.
    const char* names[] = {"007", "00", "12"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again.GetResourceDetails(i)->ResourceName(), names[i]);
    EXPECT_EQ(again.GetResourceDetails(0)->Data().Bytes(), "xy");
}

TEST(ResFile, DamagedEntryEndsTheReadingKeepingTheEntriesBefore) {
    const QByteArray good = EmptyResEntry() + ResEntry("10", "A", "data");
    // With both sizes 0 the reader would not move forward, so it has to stop here instead of
    // looping on the same place.
    QByteArray zeroSizes = good;
    Put32(zeroSizes, 0);
    Put32(zeroSizes, 0);
    zeroSizes += QByteArray(40, '\0');
    // The entry still declares 64 bytes of data, but the file now ends before them.
    QByteArray pastEnd = good + ResEntry("10", "B", QByteArray(64, 'b'));
    pastEnd.chop(10);
    QByteArray nameOutside = good;
    // The header claims 32 bytes. Sizes and type take 12 of them, which leaves room for 10
    // characters, and the name runs on past that.
    Put32(nameOutside, 4);
    Put32(nameOutside, 32);
    Put16(nameOutside, 0xFFFF);
    Put16(nameOutside, 10);
    for (int i = 0; i < 40; ++i) Put16(nameOutside, 'N'); // no zero within the header
    QByteArray hugeHeader = good;
    Put32(hugeHeader, 0);
    // Added to a file position in 32 bits, this size would wrap round to a small offset and look
    // valid. The reader has to reject it all the same.
    Put32(hugeHeader, 0xFFFFFFF0u);
    hugeHeader += QByteArray(40, '\0');
    for (const QByteArray& file : {zeroSizes, pastEnd, nameOutside, hugeHeader}) {
        TResModule module;
        TMemoryStream s(file);
        module.LoadFromStream(s);
        // Damage raises no exception: loading returns normally with the one good entry.
        ASSERT_EQ(module.GetResourceCount(), 1);
        EXPECT_EQ(module.GetResourceDetails(0)->ResourceName(), "A");
    }
}

TEST(ResFile, HeadersBeyondTheLimitAreRefusedWhole) {
    TResModule module;
    const QByteArray data("x");
    // The name alone takes 600 * 2 + 2 = 1202 bytes of header, more than the writer accepts.
    module.AddResource(TResourceDetails::CreateResourceDetails(&module, 0, QString(600, 'N'), "10", 1,
                                                               reinterpret_cast<const uint8_t*>(data.constData())));
    TMemoryStream out;
    EXPECT_THROW(module.SaveToStream(out), EWriteError);
    // Not even the leading empty entry may reach the stream, so the headers must be checked before
    // the first write.
    EXPECT_EQ(out.Size(), 0);
}

// The images icotool lists for the group wrestool rebuilds: "width x height x depth" each.
QStringList IcotoolImages(const QString& module, const QString& name, int language, const QString& folder) {
    // GroupIco fills this with icotool's listing, one set of options per image.
    QByteArray listing;
    GroupIco(module, name, language, folder, &listing);
    QStringList out;
    const QRegularExpression re("--width=(\\d+) --height=(\\d+) --bit-depth=(\\d+)");
    for (auto m = re.globalMatch(QString::fromLatin1(listing)); m.hasNext();) {
        const auto match = m.next();
        out << QString("%1x%2x%3").arg(match.captured(1), match.captured(2), match.captured(3));
    }
    return out;
}

// Uses the same text form as IcotoolImages and keeps the icon's image order, so the two lists can
// be compared directly.
QStringList ImagesOf(const TIcon& icon) {
    QStringList out;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& im = *icon.Images()[i];
        out << QString("%1x%2x%3").arg(im.GetWidth()).arg(im.GetHeight()).arg(im.GetBitsPerPixel());
    }
    return out;
}

TEST(ResFile, ImportGivesOneIconPerGroupAsWrestoolExtractsThem) {
    const WindresRes& w = WindresRes::Get();
    QTemporaryDir tmp;
    TIconLibrary library;
    LoadDcrFileToIconLibrary(w.res, library);
    // windres orders entries its own way: compare by name (and language for the two "1" groups).
    QStringList names = NamesOf(library.Icons);
    names.sort();
    // Bitmaps and cursor groups become icons too, and group "1" gives one icon for each of its two
    // languages.
    ASSERT_EQ(names, (QStringList{"1", "1", "5", "7", "APPICON", "ARROW", "LOGO"}));
    // The name does not tell which "1" has which language, so both image lists are collected and
    // compared as an unordered pair.
    std::multiset<QStringList> ones;
    for (int i = 0; i < library.GetCount(); ++i) {
        const QString& name = library.Icons.Name(i);
        const QStringList images = ImagesOf(*library.GetIcon(i));
        if (name == "1") ones.insert(images);
        else if (name == "APPICON") EXPECT_EQ(images, IcotoolImages(w.dll, "APPICON", 0, tmp.path()));
        else if (name == "LOGO" || name == "5") EXPECT_EQ(images, QStringList{"20x12x4"});
        else EXPECT_EQ(images.size(), 2) << qPrintable(name); // the cursor groups
    }
    EXPECT_EQ(ones, (std::multiset<QStringList>{IcotoolImages(w.dll, "1", 1033, tmp.path()),
                                                IcotoolImages(w.dll, "1", 1031, tmp.path())}));

    // Cursors: hot spot and data as wrestool extracts each cursor resource.
    std::set<QByteArray> raw;
    // The set folds equal data together. Groups "7" and "ARROW" are made from the same c.cur, so
    // their cursors may be identical, and a match still counts as 1.
    for (const Entry& e : PefileEntries(w.dll))
        if (std::get<0>(e) == "1") raw.insert(WrestoolRaw(w.dll, "1", std::get<1>(e), std::get<2>(e)));
    TCursorLibrary cursors;
    LoadDcrFileToCursorLibrary(w.res, cursors);
    QStringList cursorNames = NamesOf(cursors.Cursors);
    cursorNames.sort();
    // Only cursor groups are taken here; icons and bitmaps from the same file are left out.
    ASSERT_EQ(cursorNames, (QStringList{"7", "ARROW"}));
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(cursors.GetCursor(c)->Images().Count(), 2);
        for (const auto& im : cursors.GetCursor(c)->Images()) {
            // The hot spot is put back in front of the image data to rebuild the resource as
            // wrestool extracts it.
            QByteArray bytes;
            Put16(bytes, uint16_t(im->HotSpotX));
            Put16(bytes, uint16_t(im->HotSpotY));
            EXPECT_EQ(raw.count(bytes + im->Data()), 1u);
            EXPECT_EQ(QPoint(im->HotSpotX, im->HotSpotY), QPoint(3, 5));
        }
    }
}

} // namespace
} // namespace glint::test
