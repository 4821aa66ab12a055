// Cursor libraries: the 16-bit form written and read back (and by wrestool), 32-bit modules
// through the loader stand-in.
#include "iconformats/cursorlibrary.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "iconlist_testutil.h"
#include "pe_fixtures.h"
#include "platform/endian.h"
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// A failed load is recorded but does not stop the test, and the cursor is returned all the same.
// Each call makes a new object, so one file can be added to a library several times.
std::unique_ptr<TIcon> CursorFromFile(const QString& path) {
    auto cursor = std::make_unique<TAdvancedCursor>();
    EXPECT_TRUE(cursor->LoadFromCursorFile(path));
    return cursor;
}

// The pairs follow image order, so comparing two results also catches images that changed places.
std::vector<std::pair<int, int>> HotSpots(const TIcon& cursor) {
    std::vector<std::pair<int, int>> out;
    for (const auto& image : cursor.Images()) out.emplace_back(image->HotSpotX, image->HotSpotY);
    return out;
}

} // namespace

TEST(CursorLibrary, SixteenBitRoundTrip) {
    const PeFixtures& f = PeFixtures::Get();
    TCursorLibrary library;
    library.Cursors.AddIcon("arrow", CursorFromFile(f.Path("c.cur")));
    auto other = std::make_unique<TAdvancedCursor>();
    TMemoryStream ico(BuildIco({SeededDib(32, 4, 7)}, {{32, 32}}, {4}));
    // The image comes from an icon file, which carries no hot spot, so the two lines below set one
    // by hand. 9 and 30 differ, so swapped coordinates would show.
    other->LoadFromStream(ico);
    other->Images()[0]->HotSpotX = 9;
    other->Images()[0]->HotSpotY = 30;
    library.Cursors.AddIcon("hand", std::move(other));
    // Two cursors share a name on purpose: names need not be unique, and both must come back in
    // their places.
    library.Cursors.AddIcon("same", CursorFromFile(f.Path("c.cur")));
    library.Cursors.AddIcon("same", CursorFromFile(f.Path("c.cur")));
    QTemporaryDir dir;
    const QString path = dir.path() + "/cursors.icl";
    library.SaveToFile16(path);

    TCursorLibrary back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_FALSE(back.Is32Bit);
    ASSERT_EQ(NamesOf(back.Cursors), QStringList({"arrow", "hand", "same", "same"}));
    for (int i = 0; i < back.GetCount(); ++i) {
        EXPECT_EQ(HotSpots(*back.GetCursor(i)), HotSpots(*library.GetCursor(i))) << i;
        // The assertion must come before the inner loop, which indexes both image lists by the
        // same k.
        ASSERT_EQ(back.GetCursor(i)->Images().Count(), library.GetCursor(i)->Images().Count());
        for (int k = 0; k < back.GetCursor(i)->Images().Count(); ++k)
            EXPECT_EQ(back.GetCursor(i)->Images()[k]->Data(), library.GetCursor(i)->Images()[k]->Data()) << i << k;
    }
    EXPECT_EQ(HotSpots(*back.GetCursor(1)), (std::vector<std::pair<int, int>>{{9, 30}}));

    // wrestool: cursor groups (12) and cursors (1), each cursor its hot spot then its image.
    QByteArray listing;
    RunOracle("wrestool", {"-l", path}, "icoutils", &listing);
    // One group for each of the four cursors, with the two of the same name kept apart.
    EXPECT_EQ(QString::fromLatin1(listing).count("--type=12 "), 4) << listing.constData();
    // Seven images: two in each of the three copies of c.cur and one in "hand". The space after
    // the 1 in the search text keeps type 12 from being counted too.
    EXPECT_EQ(QString::fromLatin1(listing).count("--type=1 "), 7) << listing.constData();
    QByteArray raw;
    // Image numbers run on through the whole library: "arrow" uses 1 and 2, so the single image of
    // "hand" is number 3.
    RunOracle("wrestool", {"-x", "--raw", "-t", "1", "-n", "3", path}, "icoutils", &raw);
    // Hot spot 9,30 as two little-endian words.
    EXPECT_EQ(raw.left(4), QByteArray::fromHex("09001e00"));
    // Cut to the image's own length, so bytes after it in the extracted resource do not matter.
    EXPECT_EQ(raw.mid(4, library.GetCursor(1)->Images()[0]->Data().size()), library.GetCursor(1)->Images()[0]->Data());

    // An icon library holds no cursors: the reading reports false.
    TIconLibrary icons;
    icons.Icons.AddIcon("i", IconOf({{16, 4, 1}}));
    TMemoryStream icl;
    icons.SaveToStream16(icl);
    TCursorLibrary none;
    EXPECT_FALSE(none.LoadFromBytes("/x/icons.icl", icl.Bytes()));
    EXPECT_EQ(none.GetCount(), 0);
}

TEST(CursorLibrary, ThirtyTwoBitModules) {
    const PeFixtures& f = PeFixtures::Get();
    // The same expectations hold for a 32-bit and a 64-bit module, whose optional headers differ
    // in layout.
    for (const char* file : {"m32.dll", "m64.dll"}) {
        TCursorLibrary library;
        ASSERT_TRUE(library.LoadFromFile(f.Path(file))) << file;
        EXPECT_TRUE(library.Is32Bit);
        QStringList names = NamesOf(library.Cursors);
        // Sorted because the order of groups in the module is not what is tested. "7" is a group
        // known by number, which becomes its name as text.
        names.sort();
        EXPECT_EQ(names, QStringList({"7", "ARROW"})) << file;
        for (int i = 0; i < library.GetCount(); ++i)
            EXPECT_EQ(HotSpots(*library.GetCursor(i)), (std::vector<std::pair<int, int>>{{3, 5}, {3, 5}})) << file;
    }
    // A group whose entry size differs from its cursor resource ends that group only.
    TPEResourceModule module;
    module.InitEmptyImage(".rsrc");
    // Two groups made the same way, so the change to BAD further down is the only reason for a
    // different outcome.
    for (const char* name : {"GOOD", "BAD"})
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TCursorGroupResourceDetails>(), &module, 1033, name);
    TResourceDetails* bad = module.FindResource("12", "BAD");
    TMemoryStream dir(bad->Data().Bytes());
    // The directory header takes 6 bytes, and 8 bytes into the first entry lies the image's byte
    // count. 12345 does not match the cursor resource the entry points to.
    PutU32LE(reinterpret_cast<uint8_t*>(dir.Memory()) + 6 + 8, 12345);
    // The stream is a separate copy, so the edit reaches the module only through this call, which
    // has to come before Encode.
    bad->ChangeData(dir);
    TCursorLibrary library;
    ASSERT_TRUE(library.LoadFromBytes("/x/cursors.dll", module.Encode()));
    EXPECT_EQ(NamesOf(library.Cursors), QStringList({"GOOD"}));
    // The hot spot 16,16 is what a newly created cursor group starts with; nothing here sets it.
    EXPECT_EQ(HotSpots(*library.GetCursor(0)), (std::vector<std::pair<int, int>>{{16, 16}}));
    // The image is the cursor resource after its hot spot.
    const auto* good = dynamic_cast<TIconCursorGroupResourceDetails*>(module.FindResource("12", "GOOD"));
    // The cast gives null if the lookup fails or finds another class, so this must hold before the
    // next line uses the pointer.
    ASSERT_TRUE(good && good->GetImage(0));
    EXPECT_EQ(library.GetCursor(0)->Images()[0]->Data(), good->GetImage(0)->Data().Bytes().mid(4));
    // Appending keeps what was there.
    EXPECT_TRUE(library.AppendFromFile(f.Path("m32.dll")));
    // GOOD from before plus the two cursors of m32.dll.
    EXPECT_EQ(library.GetCount(), 3);
    // After appending, the library goes by the name of the file appended last.
    EXPECT_EQ(library.FileName, f.Path("m32.dll"));
}

// A module padded with a hole to 1.2 GB reads as its original: its cursors' groups and images are
// read, not the rest.
TEST(CursorLibrary, LargeModulesReadAsTheirOriginal) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir dir;
    for (const char* file : {"m32.dll", "m64.dll"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QString::fromLatin1(file));
        // Works on a copy, because the resize below would otherwise change the shared fixture.
        ASSERT_TRUE(QFile::copy(f.Path(file), path));
        // Grows the file to 1200 MiB, or 1,258,291,200 bytes. Where the file system supports
        // holes, the added part takes no disk space.
        ASSERT_TRUE(QFile::resize(path, qint64(1200) << 20));
        TCursorLibrary original, large;
        // The reference is read from the unpadded fixture held in memory, so the two libraries
        // load by different routes.
        ASSERT_TRUE(original.LoadFromBytes(f.Path(file), test::ReadWholeFile(f.Path(file))));
        // A cursor is put in first, so the test also shows that appending keeps it; everything
        // read from the file sits one index higher, hence i + 1 below.
        large.Cursors.AddIcon("there", std::make_unique<TAdvancedCursor>());
        ASSERT_TRUE(large.AppendFromFile(path));
        ASSERT_EQ(large.GetCount(), original.GetCount() + 1);
        for (int i = 0; i < original.GetCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(large.Cursors.Name(i + 1), original.Cursors.Name(i));
            const TIcon& a = *large.GetCursor(i + 1);
            const TIcon& b = *original.GetCursor(i);
            EXPECT_EQ(HotSpots(a), HotSpots(b));
            ASSERT_EQ(a.Images().Count(), b.Images().Count());
            for (int k = 0; k < a.Images().Count(); ++k)
                EXPECT_EQ(a.Images()[k]->Data(), b.Images()[k]->Data());
        }
    }
}

TEST(CursorLibrary, CountLimit) {
    TCursorLibrary many;
    // 32768 is one more than the limit. The cursors are empty, which keeps the test cheap, as the
    // number of entries is what counts.
    for (int i = 0; i < 32768; ++i) many.Cursors.AddIcon("c", std::make_unique<TAdvancedCursor>());
    try {
        many.Bytes16();
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE();
    } catch (const EICLReadError& e) {
        EXPECT_EQ(e.Message(), "Iconlibraries with more than 32767 are not possible");
    }
}
