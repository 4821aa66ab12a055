// Writing icon libraries: 16- and 32-bit forms read back by our readers, wrestool and pefile.
#include "iconformats/iconlibrary.h"
#include "iconlist_testutil.h"
#include "pe_fixtures.h"
#include "platform/endian.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

void ExpectSameIcons(const TIconList& a, const TIconList& b) {
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) EXPECT_TRUE(a.GetIcon(i)->IsSameAs(*b.GetIcon(i))) << i;
}

QByteArray Save16(TIconLibrary& library) {
    TMemoryStream out;
    library.SaveToStream16(out);
    return out.Bytes();
}

} // namespace

TEST(IconLibraryWriters, SixteenBitRoundTrips) {
    const QString n256(256, QChar(u'é')), n300 = QString(300, 'x');
    TIconLibrary library;
    library.Icons.AddIcon("first", IconOf({{16, 4, 1}, {32, 8, 2}}));
    library.Icons.AddIcon("empty", IconOf({}));
    library.Icons.AddIcon(n256, IconOf({{24, 1, 3}}));
    library.Icons.AddIcon(n300, IconOf({{16, 24, 4}}));
    library.Icons.AddIcon("last", IconOf({{32, 32, 5}}));
    const QByteArray bytes = Save16(library);
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 192), 0); // small: shift 0
    T16BitReader reader("/x/lib.icl", bytes);
    ASSERT_TRUE(reader.ReadIcons()) << reader.LastError.toStdString();
    // Long names are cut at 255 bytes; the names after them stay.
    EXPECT_EQ(NamesOf(reader.Names), QStringList({"first", "empty", n256.left(255), n300.left(255), "last"}));
    ExpectSameIcons(reader.Names, library.Icons);

    // Larger images need a shift; every resource starts at a unit boundary.
    TIconLibrary big;
    big.Icons.AddIcon("a", IconOf({{256, 32, 1}}));
    big.Icons.AddIcon("b", IconOf({{48, 4, 2}, {128, 32, 3}}));
    const QByteArray large = Save16(big);
    const auto* p = reinterpret_cast<const uint8_t*>(large.constData());
    const int shift = GetU16LE(p + 192);
    EXPECT_GE(shift, 2);
    T16BitReader back("/x/big.icl", large);
    ASSERT_TRUE(back.ReadIcons()) << back.LastError.toStdString();
    ExpectSameIcons(back.Names, big.Icons);

    // wrestool lists and extracts the same resources.
    QTemporaryDir dir;
    const QString path = dir.path() + "/big.icl";
    big.SaveToFile16(path);
    EXPECT_EQ(ReadWholeFile(path), large);
    QByteArray listing;
    RunOracle("wrestool", {"-l", path}, "icoutils", &listing);
    EXPECT_EQ(QString::fromLatin1(listing).count("--type=3 "), 3) << listing.constData();
    EXPECT_EQ(QString::fromLatin1(listing).count("--type=14 "), 2) << listing.constData();
    int number = 0;
    for (int i = 0; i < big.GetCount(); ++i)
        for (const auto& image : big.GetIcon(i)->Images()) {
            QByteArray raw;
            RunOracle("wrestool", {"-x", "--raw", "-t", "3", "-n", QString::number(++number), path}, "icoutils", &raw);
            EXPECT_EQ(raw.left(image->Data().size()), image->Data()) << number;
            EXPECT_EQ(raw.size() % (1 << shift), 0);
        }
}

TEST(IconLibraryWriters, ShiftGrowsWhenPaddingPushesOffsetsPastTheUnits) {
    // Groups of two images are 34 bytes, padded by 2 at shift 2: a library whose unpadded size
    // lies just below 0xFFFF * 4 no longer fits at shift 2.
    TIconLibrary library;
    // The size the shift is first chosen from: everything before the resources, plus the
    // resources unpadded.
    auto unpadded = [&] {
        int64_t groups = library.GetCount(), images = 0, t = 0;
        for (int i = 0; i < library.GetCount(); ++i) {
            t += 1 + library.Icons.Name(i).size() + 6;
            for (const auto& image : library.GetIcon(i)->Images()) t += image->Data().size() + 14;
            images += library.GetIcon(i)->Images().Count();
        }
        return t + 192 + 2 + 8 + 12 * groups + 8 + 12 * images + 2 + 4 + 1;
    };
    const int64_t limit = int64_t(0xFFFF) * 4;
    for (int i = 0; unpadded() < limit - 2000; ++i)
        library.Icons.AddIcon(QString("i%1").arg(i), IconOf({{16, 4, i}, {16, 4, i + 1}}));
    // Icons without images and long names (19 + length bytes each) bring it just under.
    for (int k = 0; unpadded() + 19 + 255 < limit - 60; ++k) library.Icons.AddIcon(QString(255, QChar('a' + k % 26)), IconOf({}));
    const int64_t t = unpadded();
    ASSERT_LT(t, limit);
    ASSERT_GT(t, limit - 400);
    const QByteArray bytes = Save16(library);
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 192), 3);
    T16BitReader reader("/x/lib.icl", bytes);
    ASSERT_TRUE(reader.ReadIcons()) << reader.LastError.toStdString();
    ExpectSameIcons(reader.Names, library.Icons);
}

TEST(IconLibraryWriters, CountsAndDuplicatesAreRefused) {
    TIconLibrary many;
    for (int i = 0; i < 32768; ++i) many.Icons.AddIcon(QString::number(i), std::make_unique<TIcon>());
    TMemoryStream out;
    try {
        many.SaveToStream16(out);
        ADD_FAILURE();
    } catch (const EICLReadError& e) {
        EXPECT_EQ(e.Message(), "Iconlibraries with more than 32767 are not possible");
    }
    EXPECT_EQ(out.Size(), 0);

    TIconLibrary twins;
    twins.Icons.AddIcon("same", IconOf({{16, 4, 1}}));
    twins.Icons.AddIcon("same", IconOf({{32, 4, 2}}));
    QTemporaryDir dir;
    // Allowed, an ICL keeps both icons. A 32-bit module's resource directory holds each name once,
    // so there the second icon would vanish: refused whatever the setting.
    EXPECT_NO_THROW(twins.SaveToFile16(dir.path() + "/twins.icl", true));
    TIconLibrary back;
    ASSERT_TRUE(back.LoadFromFile(dir.path() + "/twins.icl"));
    EXPECT_EQ(NamesOf(back.Icons), QStringList({"same", "same"}));
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_TRUE(back.GetIcon(0)->IsSameAs(*twins.GetIcon(0)));
    EXPECT_TRUE(back.GetIcon(1)->IsSameAs(*twins.GetIcon(1)));
    EXPECT_THROW(twins.Write32BitFile(dir.path() + "/twins.dll"), Exception);
    EXPECT_FALSE(QFile::exists(dir.path() + "/twins.dll"));
    EXPECT_THROW(twins.SaveToFile16(dir.path() + "/again.icl", false), Exception);
    EXPECT_THROW(twins.Write32BitFile(dir.path() + "/again.dll"), Exception);
    EXPECT_FALSE(QFile::exists(dir.path() + "/again.dll"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/again.icl"));
}

TEST(IconLibraryWriters, ThirtyTwoBitLibraries) {
    TIconLibrary library;
    library.Icons.AddIcon("Folder", IconOf({{16, 4, 1}, {32, 32, 2}}));
    library.Icons.AddIcon("nothing", IconOf({}));
    library.Icons.AddIcon("7", IconOf({{48, 8, 3}}));
    library.Icons.AddIcon("Zip", IconOf({{256, 32, 4}}));
    QTemporaryDir dir;
    const QString path = dir.path() + "/lib.dll";
    ASSERT_TRUE(library.Write32BitFile(path));
    // Types 3, 14 and 301; images 1, 2, ... with the images' bytes.
    QByteArray listing;
    RunOracle("wrestool", {"-l", path}, "icoutils", &listing);
    const QString text = QString::fromLatin1(listing);
    EXPECT_EQ(text.count("--type=3 "), 4) << listing.constData();
    EXPECT_EQ(text.count("--type=14 "), 3) << listing.constData();
    EXPECT_EQ(text.count("--type=301 "), 1) << listing.constData();
    int number = 0;
    for (int i = 0; i < library.GetCount(); ++i)
        for (const auto& image : library.GetIcon(i)->Images()) {
            QByteArray raw;
            RunOracle("wrestool", {"-x", "--raw", "-t", "3", "-n", QString::number(++number), path}, "icoutils", &raw);
            EXPECT_EQ(raw, image->Data()) << number;
        }
    QByteArray names;
    RunOracle("wrestool", {"-x", "--raw", "-t", "301", "-n", "1", path}, "icoutils", &names);
    EXPECT_EQ(names, QByteArray("\x03ICL\x06" "Folder\x07nothing\x01" "7\x03Zip\0", 26));
    const QJsonObject pe = Pefile(path);
    EXPECT_EQ(pe["stored"].toInteger(), pe["checksum"].toInteger());
    // The 256-pixel image as icotool sees the group wrestool rebuilds.
    QByteArray list;
    GroupIco(path, "Zip", 0, dir.path(), &list);
    EXPECT_NE(list.indexOf("--width=256 --height=256 --bit-depth=32"), -1) << list.constData();

    // Read back: groups with text names in library order, numbered ones after them.
    TIconLibrary back;
    ASSERT_TRUE(back.LoadFromFile(path));
    EXPECT_EQ(NamesOf(back.Icons), QStringList({"Folder", "Zip", "7"}));
    EXPECT_TRUE(back.GetIcon(0)->IsSameAs(*library.GetIcon(0)));
    EXPECT_TRUE(back.GetIcon(1)->IsSameAs(*library.GetIcon(3)));
    EXPECT_TRUE(back.GetIcon(2)->IsSameAs(*library.GetIcon(2)));
}
