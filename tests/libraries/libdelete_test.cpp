// Deleting, pasting, taking and finding library items without a window: which items go, which
// stay with their sources, where pasted items land, and which item a search selects.
#include "libraries/model/library_delete_model.h"
#include "libraries/model/library_model.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "support/IconListItems.h"

#include <zlib.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::Names;
using test::Selected;

// A 32-bit opaque image of the size, every pixel colour (0xRRGGBB).
std::unique_ptr<TIconImage> Image(int w, int h, uint32_t colour)
{
    // The pixels are written straight into the scan lines as 32-bit words. The top byte is set to
    // 0xFF for every pixel, so that each one is opaque whatever colour is passed.
    TBitmap b(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = 0xFF000000u | colour;
    // The icon is only a carrier: AddBitmap builds the image from the bitmap, and DeleteAt with
    // false hands that image out to the caller instead of destroying it with the icon.
    TIcon tmp;
    tmp.Images().AddBitmap(b, nullptr);
    return tmp.Images().DeleteAt(0, false);
}

// Builds an item with one square image for each colour, in the order given. That order matters to
// the fingerprint test, which swaps two colours to get a different item.
std::unique_ptr<TIcon> Item(std::initializer_list<uint32_t> colours, int side = 16)
{
    auto icon = std::make_unique<TIcon>();
    for (uint32_t c : colours)
        icon->Images().Add(Image(side, side, c));
    return icon;
}

// Items named by the letters, each holding its colour; sources index 10, 11, ... of one file.
void Fill(TIconList& list, TItemSources& sources, const std::vector<std::pair<const char*, uint32_t>>& items)
{
    for (const auto& [name, colour] : items)
        list.AddIcon(QString::fromLatin1(name), Item({colour}));
    sources.SourceFiles = QStringList{QStringLiteral("/x/src.icl")};
    // Walks the whole list and appends to the source lists, so both must be empty on entry.
    // Indexes start at 10 to differ from list positions: a source that failed to move with its
    // item shows up as a wrong number.
    for (int i = 0; i < list.Count(); ++i) {
        sources.SourceOfItem.push_back(0);
        sources.IndexInSource.push_back(10 + i);
    }
}

TEST(DeleteDuplicates, TheEarliestOfEqualItemsStaysWithItsSource)
{
    TIconList list;
    TItemSources sources;
    // A2 at 2 repeats A at 0, and B2 at 4 repeats B at 1. Positions 0, 1 and 3 stay, which leaves
    // the source indexes 10, 11 and 13.
    Fill(list, sources, {{"A", 0xFF0000}, {"B", 0x00FF00}, {"A2", 0xFF0000}, {"C", 0x0000FF}, {"B2", 0x00FF00}});
    QStringList texts;
    // Starts at -1 so that the check proves the call has written the count.
    int found = -1;
    DeleteDuplicateItems(list, sources, [&](const QString& t) { texts << t; return true; }, found);
    EXPECT_EQ(found, 2);
    EXPECT_EQ(Names(list), QStringList({"A", "B", "C"}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{10, 11, 13}));
    // With five items the progress callback is reached just at position 0 in each pass. The test
    // with 12 items also sees a call at 10.
    EXPECT_EQ(texts, QStringList({"Preparing 0", "Comparing 0"}));
}

TEST(DeleteDuplicates, EqualFingerprintsOfDifferentItemsDeleteNothing)
{
    // The same two images in the other order: the same layout and the same sum of CRCs.
    TIconList list;
    TItemSources sources;
    // The fingerprint is a sum, so the order of the terms is lost: both items get the same value
    // although their images stand in a different order.
    list.AddIcon(QStringLiteral("xy"), Item({0x112233, 0x445566}));
    list.AddIcon(QStringLiteral("yx"), Item({0x445566, 0x112233}));
    TFingerprintWork work;
    // These two conditions must hold first. If the fingerprint or the layout differed, the items
    // would be told apart early and the test would say nothing about the full comparison.
    ASSERT_EQ(ItemFingerprint(*list.GetIcon(0), work), ItemFingerprint(*list.GetIcon(1), work));
    ASSERT_TRUE(HaveSameImageLayout(*list.GetIcon(0), *list.GetIcon(1)));
    int found = -1;
    // An empty callback is accepted, and the run then goes on to its end.
    DeleteDuplicateItems(list, sources, {}, found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(DeleteDuplicates, EscWhilePreparingDeletesNothingAndWhileComparingKeepsWhatWasDone)
{
    // Fills a list whose equal pairs lie on both sides of position 10, where the callback can stop
    // the work: the pair 11 and 0 is met before it, the pair 5 and 1 after it.
    auto make = [](TIconList& list, TItemSources& sources) {
        // 12 items: 11 equals 0, 5 equals 1.
        for (int i = 0; i < 12; ++i) {
            // Every item has its own number as colour, except 11, which takes the 0 of item 0, and
            // 5, which takes the 1 of item 1.
            const uint32_t colour = i == 11 ? 0 : i == 5 ? 1 : uint32_t(i);
            list.AddIcon(QString::number(i), Item({colour}));
        }
        AlignSourceLists(sources, list.Count());
    };
    TIconList list;
    TItemSources sources;
    make(list, sources);
    int found = -1;
    // Returning false stops the run. Here it happens during preparation, before any item has been
    // compared, so the count is 0 and all 12 items remain.
    DeleteDuplicateItems(list, sources, [](const QString& t) { return !t.startsWith(QLatin1String("Preparing")); },
                         found);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(list.Count(), 12);

    TIconList again;
    TItemSources againSources;
    make(again, againSources);
    QStringList texts;
    // Positions run downwards, so the calls come at 10 and then at 0. The text is recorded before
    // the answer is given, which is why the refused "Comparing 10" still ends the expected list.
    DeleteDuplicateItems(again, againSources, [&](const QString& t) {
        texts << t;
        return t != QLatin1String("Comparing 10");
    }, found);
    // Item 11 was compared before the stop at 10; item 5 never was.
    EXPECT_EQ(found, 1);
    EXPECT_EQ(again.Count(), 11);
    // Item 5 equals item 1, yet it is still in its place, since the comparison ended before
    // reaching it.
    EXPECT_EQ(again.Name(5), QStringLiteral("5"));
    EXPECT_EQ(texts, QStringList({"Preparing 10", "Preparing 0", "Comparing 10"}));
}

TEST(DeleteDuplicates, ImageLayoutComparesCountSizesAndColourCount)
{
    // Makes an item with one 16 x 16 image of the given format, so that two such items can differ
    // in colour depth alone.
    auto depth = [](TPixelFormat format) {
        auto icon = std::make_unique<TIcon>();
        TBitmap b(16, 16, format);
        icon->Images().AddBitmap(b, nullptr);
        return icon;
    };
    const auto one = Item({1}), two = Item({1, 2}), wide = Item({1}, 24);
    const auto four = depth(pf4bit), eight = depth(pf8bit), other4 = depth(pf4bit);
    // The colours 1 and 7 differ, but pixels play no part in the layout. The next checks change
    // one property at a time: one image against two, 16 against 24 pixels, 4-bit against 8-bit.
    EXPECT_TRUE(HaveSameImageLayout(*one, *Item({7})));
    EXPECT_FALSE(HaveSameImageLayout(*one, *two));
    EXPECT_FALSE(HaveSameImageLayout(*one, *wide));
    EXPECT_FALSE(HaveSameImageLayout(*four, *eight));
    EXPECT_TRUE(HaveSameImageLayout(*four, *other4));
}

TEST(DeleteDuplicates, FingerprintIsTheSumOfTheBlockCrcs)
{
    // 3 x 2 opaque: rows padded to 4 pixels with white, bottom row first; the mask all black.
    auto item = std::make_unique<TIcon>();
    // The colour 0x102030 lies in memory as the bytes 30 20 10, blue first. Three pixels take 9
    // bytes, and one white padding pixel brings the row to 12.
    item->Images().Add(Image(3, 2, 0x102030));
    QByteArray colour, mask;
    for (int row = 0; row < 2; ++row) {
        colour += QByteArray("\x30\x20\x10\x30\x20\x10\x30\x20\x10\xFF\xFF\xFF", 12);
        // The explicit length is needed: the text begins with a zero byte, and without the length
        // QByteArray would take it as empty.
        mask += QByteArray("\0\0\0\0\0\0\0\0\0\xFF\xFF\xFF", 12);
    }
    // The program's CRC keeps the register uncomplemented: zlib's value inverted.
    auto crc = [](const QByteArray& b) {
        return ~uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
    };
    // One work object serves all the calls below, so anything left over from an earlier item would
    // change a later sum.
    TFingerprintWork work;
    EXPECT_EQ(ItemFingerprint(*item, work), crc(colour) + crc(mask));
    // A wider image drawn before leaves nothing in the padding.
    ItemFingerprint(*Item({0xABCDEF}, 4), work);
    // The 4 x 4 item drawn in between covers the padding column of the 3-pixel item. The same sum
    // as before shows that the padding is made white again on each use.
    EXPECT_EQ(ItemFingerprint(*item, work), crc(colour) + crc(mask));
    // An item without stored images counts 1.
    EXPECT_EQ(ItemFingerprint(TIcon(), work), 1u);
}

TEST(DeleteSelected, GoesFromTheHighestDownAndReportsTheLowest)
{
    TIconList list;
    TItemSources sources;
    Fill(list, sources, {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
    list.GetIcon(1)->Selected = list.GetIcon(3)->Selected = true;
    std::vector<int> order;
    // Deleting 3 before 1 keeps the smaller index valid, because a removal shifts just the items
    // behind it. The callback gets each index in that order, and the result is the lowest one, 1.
    EXPECT_EQ(DeleteSelectedItems(list, sources, [&](int i) { order.push_back(i); }), 1);
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    EXPECT_EQ(Names(list), QStringList({"a", "c"}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{10, 12}));
    // The selected items are gone and the two left are not selected, so a second call finds
    // nothing and returns -1.
    EXPECT_EQ(DeleteSelectedItems(list, sources, {}), -1);
}

TEST(PasteItems, AppendsAfterTheLastOrNoCurrentElseInsertsAfterTheCurrent)
{
    // One paste of two items into a list of three: the current item, the names expected
    // afterwards, the range the pasted items take and the source index of each item.
    struct Case {
        int current;
        QStringList names;
        int first, last;
        std::vector<int> sources;
    } cases[] = {
        {-1, {"a", "b", "c", "p", "q"}, 3, 4, {10, 11, 12, -1, -1}},
        {2, {"a", "b", "c", "p", "q"}, 3, 4, {10, 11, 12, -1, -1}},
        {0, {"a", "p", "q", "b", "c"}, 1, 2, {10, -1, -1, 11, 12}},
        {1, {"a", "b", "p", "q", "c"}, 2, 3, {10, 11, -1, -1, 12}},
    };
    for (const Case& c : cases) {
        TIconList list, pasted;
        TItemSources sources;
        Fill(list, sources, {{"a", 1}, {"b", 2}, {"c", 3}});
        pasted.AddIcon(QStringLiteral("p"), Item({4}));
        pasted.AddIcon(QStringLiteral("q"), Item({5}));
        // Current -1 and current 2, the last item, both append at 3. Current 0 inserts at 1, so b
        // and c move on to 3 and 4 together with their source indexes 11 and 12.
        const TPastedRange range = PasteItems(list, sources, pasted, c.current);
        EXPECT_EQ(Names(list), c.names) << c.current;
        EXPECT_EQ(range.First, c.first) << c.current;
        EXPECT_EQ(range.Last, c.last) << c.current;
        EXPECT_EQ(sources.IndexInSource, c.sources) << c.current;
        // The pasted items are moved, not copied, so their list is left empty.
        EXPECT_EQ(pasted.Count(), 0);
    }
}

TEST(AddSelectedCopies, CopiesTheSelectionEvenFromTheSameList)
{
    TIconList list;
    TItemSources sources;
    Fill(list, sources, {{"a", 1}, {"b", 2}, {"c", 3}});
    list.GetIcon(0)->Selected = list.GetIcon(2)->Selected = true;
    // Source and target are one list, which grows while it is being read. Two copies come out, so
    // the added items are not themselves copied again.
    EXPECT_EQ(AddSelectedCopies(list, sources, list), 2);
    EXPECT_EQ(Names(list), QStringList({"a", "b", "c", "a", "c"}));
    EXPECT_EQ(Selected(list), (std::vector<int>{3, 4}));
    // The copy is an object of its own with equal content. Its source entry is -1, since it no
    // longer stands for an item of the file.
    EXPECT_NE(list.GetIcon(3), list.GetIcon(0));
    EXPECT_TRUE(list.GetIcon(3)->IsSameAs(*list.GetIcon(0)));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{10, 11, 12, -1, -1}));

    // Nothing selected: nothing added, the selection stays, the lists are cut to the items.
    TIconList none;
    none.AddIcon(QStringLiteral("z"), Item({9}));
    none.GetIcon(0)->Selected = true;
    // Makes the source lists longer than the one-item list they are passed with. The call cuts
    // them to one entry even though it adds nothing.
    sources.SourceOfItem.push_back(0);
    sources.IndexInSource.push_back(99);
    TIconList empty;
    EXPECT_EQ(AddSelectedCopies(none, sources, empty), 0);
    EXPECT_EQ(Selected(none), (std::vector<int>{0}));
    EXPECT_EQ(sources.Count(), 1);
}

TEST(FindNextItem, WordsCaseWrapAndTheFirstItem)
{
    const QStringList fields{"Left Arrow", "arrows", "Hand", "", "up arrow"};
    // A search text with its two options, the item to start from (-1 for none), the item expected
    // (-1 for no match) and whether the search came back to its start.
    struct Case {
        const char* text;
        bool matchCase, wholeWord;
        int start, index;
        bool finished;
    } cases[] = {
        {"arrow", false, true, -1, 0, false},   // a match on item 0 is a match
        {"arrow", false, true, 0, 4, false},    // not in "arrows"
        {"arrow", false, false, 0, 1, false},
        {"arrow", true, false, -1, 1, false},   // case: not "Arrow"
        {"arrow", false, true, 4, 0, false},    // wraps once
        {"hand", false, false, 2, 2, true},     // the only match is where it started
        {"hand", true, false, 2, -1, false},
        {"Hand", false, false, -1, 2, false},
        {"", false, false, -1, -1, false},
        {"zzz", false, false, 3, -1, false},
    };
    for (const Case& c : cases) {
        // The search begins after the start item, wraps at the end and tries the start item last.
        // "arrow" as a whole word from 0 passes "arrows" at 1 and stops at 4; from 4 it wraps to
        // 0. "hand" from 2 finds just item 2 again, which sets Finished. A search without any
        // match leaves Finished false.
        const TFindResult r = FindNextItem(fields, QString::fromLatin1(c.text), c.matchCase, c.wholeWord, c.start);
        EXPECT_EQ(r.Index, c.index) << c.text << " from " << c.start;
        EXPECT_EQ(r.Finished, c.finished) << c.text << " from " << c.start;
    }
}

} // namespace
} // namespace glint
