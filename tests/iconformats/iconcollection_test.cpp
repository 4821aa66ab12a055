// Icon collections: round trips, the exact small forms, imports with fingerprints and hostile files.
#include "iconformats/iconcollection.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/icontransparency.h"
#include "iconformats/iconimage.h"
#include "iconformats/memoryzip.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"
#include "support/Raises.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Writes icon collections, reads them back and compares names, images and the pairs that tie an
// item to a source file. Valid collections come from the writer itself; damaged ones are put
// together byte by byte with the small helpers, which spell out the format independently of the
// writer. Items and their sources live in separate lists matched by position, and many checks are
// about keeping these in step when pairs are missing, when items are dropped as duplicates or when
// a file ends early.
std::unique_ptr<TIcon> MakeIcon(int seed, int images) {
    auto icon = std::make_unique<TIcon>();
    for (int i = 0; i < images; ++i) {
        const int side = 16 << i;
        TBitmap b(side, side, pf32bit);
        // The seed fills the second byte of each pixel, so icons with different seeds never have
        // equal images. The left half is opaque and the right half has alpha 0x80, which gives
        // partial transparency.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = uint32_t((x * 13 + y * 7 + seed * 31) & 0xFF) |
                                                                 uint32_t(seed & 0xFF) << 8 | (x < side / 2 ? 0xFF000000u : 0x80000000u);
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

// Lowest byte first. The value is made unsigned before the shift, so -1 gives four FF bytes and 1
// gives 01 00 00 00.
QByteArray Le32(int32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(uint32_t(v) >> (8 * i));
    return b;
}

// 16 bytes: two four-letter marks, each followed by a 32-bit number. The count is free to disagree
// with what follows.
QByteArray Header(int32_t count) { return "ICC0" + Le32(1) + "ICON" + Le32(count); }

// An item record: a short name, no images, then its source pair.
QByteArray Item(const QByteArray& name, int32_t source, int32_t index) {
    // The length takes one byte here, which suits short names only; long ones are written in
    // another form, as the round trip test shows.
    return char(name.size()) + name + Le32(0) + Le32(source) + Le32(index);
}

QByteArray Sources(const QList<QByteArray>& names) {
    QByteArray b = "SRSF" + QByteArray(1, char(names.size()));
    for (const QByteArray& n : names) b += char(n.size()) + n;
    return b;
}

TEST(IconCollection, RoundTripKeepsNamesImagesMarksAndSources) {
    QTemporaryDir dir;
    TIconList items;
    items.AddIcon("first", MakeIcon(1, 3));
    // Too long for a length of one byte, so the long form is used. The next name adds a character
    // outside ASCII.
    items.AddIcon(QString(300, u'n'), MakeIcon(2, 1));
    items.AddIcon(QStringLiteral("Café"), MakeIcon(3, 2));
    items.GetIcon(0)->Images()[2]->Packed = true;
    TLibrarySources sources;
    sources.SourceFiles = {"/opt/a.dll", "/opt/b.exe"};
    sources.SourceOfItem = {1, 0};  // shorter than the items
    sources.IndexInSource = {5, 7};
    const QString path = dir.filePath("lib.icc");
    WriteIconCollection(path, items, sources);
    // The 300-character name: FC, 300 as 16 bits, the characters.
    EXPECT_TRUE(test::ReadWholeFile(path).contains(QByteArray::fromHex("fc2c01") + QByteArray(300, 'n')));

    TIconList back;
    TLibrarySources backSources;
    OpenIconCollection(path, back, backSources);
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Name(i), items.Name(i));
        const TIcon& a = *items.GetIcon(i);
        const TIcon& b = *back.GetIcon(i);
        ASSERT_EQ(b.Images().Count(), a.Images().Count());
        for (int j = 0; j < a.Images().Count(); ++j) {
            SCOPED_TRACE(j);
            TMemoryStream written;
            a.Images()[j]->WriteToStream(written);  // packed images are written packed
            TMemoryStream reread;
            b.Images()[j]->WriteToStream(reread);
            EXPECT_EQ(reread.Bytes(), written.Bytes());
            EXPECT_EQ(b.Images()[j]->Packed, a.Images()[j]->Packed);
        }
    }
    EXPECT_EQ(backSources.SourceFiles, sources.SourceFiles);
    // The third item had no pair, and it comes back as -1 and -1 so that both lists are as long as
    // the items.
    EXPECT_EQ(backSources.SourceOfItem, (std::vector<int32_t>{1, 0, -1}));
    EXPECT_EQ(backSources.IndexInSource, (std::vector<int32_t>{5, 7, -1}));
}

TEST(IconCollection, EmptyLibraryIsTwentyOneBytes) {
    TMemoryStream s;
    WriteIconCollectionStream(s, TIconList(), TLibrarySources());
    // 16 header bytes, 4 for the mark and 1 for a source count of 0 make 21.
    EXPECT_EQ(s.Bytes(), Header(0) + "SRSF" + QByteArray(1, '\0'));
}

TEST(IconCollection, ImportOffsetsSourcesAndDropsOnlyEqualDuplicates) {
    QTemporaryDir dir;
    TIconList fileItems;
    fileItems.AddIcon("a", MakeIcon(4, 2));
    fileItems.AddIcon("b", MakeIcon(5, 1));
    TLibrarySources fileSources;
    fileSources.SourceFiles = {"/x/one.dll"};
    fileSources.SourceOfItem = {0, -1};
    fileSources.IndexInSource = {3, 9};
    const QString path = dir.filePath("c.icc");
    WriteIconCollection(path, fileItems, fileSources);

    TIconList items;
    items.AddIcon("mine", MakeIcon(6, 1));
    TLibrarySources sources;
    sources.SourceFiles = {"/y/own.exe"};
    sources.SourceOfItem = {0};
    sources.IndexInSource = {0};
    TBitmap work, work24;
    // The fingerprints run parallel to the items, so the list starts with that of the item already
    // there and must grow with each item added.
    std::vector<uint32_t> prints = {IconDuplicateHash(work, work24, *items.GetIcon(0))};
    ImportIconCollection(path, items, sources, &prints);
    // The second import finds both items present and adds none, but its source file is still
    // appended. That is why one.dll is listed twice below while the items stay at three.
    ImportIconCollection(path, items, sources, &prints);
    ASSERT_EQ(items.Count(), 3);
    EXPECT_EQ(prints.size(), 3u);
    EXPECT_EQ(sources.SourceFiles, (QStringList{"/y/own.exe", "/x/one.dll", "/x/one.dll"}));
    // The first import's items: (S + 0, 3) and (-1, 9).
    EXPECT_EQ(sources.SourceOfItem, (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int32_t>{0, 3, 9}));

    // A fingerprint that matches an item with other images does not drop the incoming item.
    TIconList other;
    other.AddIcon("unequal", MakeIcon(7, 1));
    // This is the fingerprint of the file's item b, set against an item with other pixels. Both
    // incoming items must be added, 1 + 2 = 3, so a match has to be confirmed by comparing the
    // images.
    std::vector<uint32_t> colliding = {IconDuplicateHash(work, work24, *fileItems.GetIcon(1))};
    TLibrarySources none;
    ImportIconCollection(path, other, none, &colliding);
    EXPECT_EQ(other.Count(), 3);
    // Without a fingerprint list every item is added.
    ImportIconCollection(path, other, none, nullptr);
    EXPECT_EQ(other.Count(), 5);
    // The first item never had a pair. The list still reaches five, so the import fills the gap
    // before adding its own.
    EXPECT_EQ(none.SourceOfItem.size(), 5u);
}

TEST(IconCollection, HostileFilesGiveMinusOnePairsOrTheErrorWithoutLargeAllocations) {
    QTemporaryDir dir;
    const QByteArray oneImage = [] {
        TMemoryStream s;
        MakeIcon(8, 1)->Images()[0]->WriteToStream(s);
        return s.Bytes();
    }();
    // A complete record with one real image. Its first 40 bytes are 6 of name and count and then
    // 34 of the image, which places the cut in the middle of the pixel data.
    const QByteArray itemWithImage = QByteArray(1, '\1') + "i" + Le32(1) + oneImage + Le32(0) + Le32(0);
    const struct {
        const char* name;
        QByteArray bytes;
        bool raises;
        int items;
        std::vector<int32_t> sourceOfItem;
    } cases[] = {
        {"count 2^31 - 1 in 30 bytes", Header(0x7FFFFFFF) + QByteArray(14, '\1'), true, 0, {}},
        {"negative image count", Header(1) + QByteArray(1, '\1') + "x" + Le32(-5) + Le32(0) + Le32(0), true, 0, {}},
        {"huge image count", Header(1) + QByteArray(1, '\1') + "x" + Le32(0x7FFFFFFF) + Le32(0) + Le32(0), true, 0, {}},
        {"source beyond the list", Header(2) + Item("a", 0, 4) + Item("b", 1, 2) + Sources({"/s.dll"}), false, 2, {0, -1}},
        {"no SRSF", Header(1) + Item("a", 0, 4), false, 1, {-1}},
        {"cut inside an image", Header(2) + itemWithImage + itemWithImage.left(40), true, 1, {-1}},
        {"wrong version", "ICC0" + Le32(2) + "ICON" + Le32(0), true, 0, {}},
    };
    // Each case goes through both readers, from a file and from a stream. They must agree on the
    // items, but the error names the path only when there is one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("h.icc");
        test::WriteWholeFile(path, c.bytes);
        TIconList items;
        TLibrarySources sources;
        // Starts after the file is written, so it measures the reading alone. The limit of 1 MiB
        // below fails a reader that reserves memory for a count such as 2^31 - 1 before checking
        // it against the data.
        test::AllocWatch watch;
        if (c.raises)
            EXPECT_EQ(test::MessageOf<Exception>([&] { OpenIconCollection(path, items, sources); }),
                      "Unknown file format: " + path);
        else
            OpenIconCollection(path, items, sources);
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
        // Items read in full before an error are kept: the cut file raises but leaves one item,
        // whose source is -1 because the source list was never reached.
        EXPECT_EQ(items.Count(), c.items);
        EXPECT_EQ(sources.SourceOfItem, c.sourceOfItem);
        EXPECT_EQ(sources.IndexInSource.size(), c.sourceOfItem.size());
        TMemoryStream stream(c.bytes);
        TIconLibrary library;
        if (c.raises)
            EXPECT_EQ(test::MessageOf<Exception>([&] { ReadIconCollectionStream(stream, library); }),
                      QStringLiteral("Unknown file format"));
        else
            ReadIconCollectionStream(stream, library);
        EXPECT_EQ(library.GetCount(), c.items);
    }
}

TEST(IconCollection, StyleZipIsReadFromItsFirstEntryWhenLongerThan255Bytes) {
    QTemporaryDir dir;
    TIconList items;
    items.AddIcon("style", MakeIcon(9, 1));
    TMemoryStream collection;
    WriteIconCollectionStream(collection, items, TLibrarySources());
    // Without this the cut to 255 bytes might not shorten anything, and the two cases would be the
    // same.
    ASSERT_GT(collection.Size(), 255);
    const struct {
        const char* name;
        QByteArray entry;
        bool loads;
    } cases[] = {
        {"collection", collection.Bytes(), true},
        {"255 bytes", collection.Bytes().left(255), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TZipMemoFile zip;
        zip.SetEntryData(zip.AddEntry("styles.icc"), c.entry);
        const QString path = dir.filePath("styles.zip");
        zip.SaveToFile(path);
        TIconLibrary library;
        // An entry that is too short gives false and an empty library, not an exception.
        EXPECT_EQ(LoadIconCollection(path, library), c.loads);
        EXPECT_EQ(library.GetCount(), c.loads ? 1 : 0);
    }
    TZipMemoFile empty;
    const QString path = dir.filePath("empty.zip");
    empty.SaveToFile(path);
    TIconLibrary library;
    // A zip without entries is different: there is no first entry to take, so the index error
    // reaches the caller.
    EXPECT_EQ(test::MessageOf<Exception>([&] { LoadIconCollection(path, library); }),
              QStringLiteral("Index out of range."));
}

} // namespace
} // namespace glint
