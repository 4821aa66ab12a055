// The library windows' widget-free half: source records, status texts, moving, renaming,
// correcting, splitting, combining and sorting items, and the grid's layout, hit tests and
// selection rules.
#include "libraries/model/library_model.h"
#include "libraries/model/librarygrid_model.h"

#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "support/IconListItems.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace glint {
namespace {

using test::Names;
using test::Selected;

// An item of images of the given sides and depths (32-bit unless said).
std::unique_ptr<TIcon> Item(std::initializer_list<std::pair<int, TPixelFormat>> images)
{
    // Adds one square image for each pair, in the order given. The pixels are left unset because
    // these tests look at sizes, depths and counts.
    auto icon = std::make_unique<TIcon>();
    for (const auto& [side, format] : images) {
        TBitmap b(side, side, format);
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

std::unique_ptr<TIcon> Item16() { return Item({{16, pf32bit}}); }

// A list of named one-image items; names "0".."n-1" unless given.
void Fill(TIconList& list, int n)
{
    // Appends to whatever the list holds and starts the names at "0" on each call, so filling the
    // same list twice gives repeated names.
    for (int i = 0; i < n; ++i)
        list.AddIcon(QString::number(i), Item16());
}

// Sets the selection to exactly the given indexes: all flags are cleared first, so nothing from an
// earlier step remains. Every index must be inside the list.
void Select(TIconList& list, std::initializer_list<int> indexes)
{
    for (int i = 0; i < list.Count(); ++i)
        list.GetIcon(i)->Selected = false;
    for (int i : indexes)
        list.GetIcon(i)->Selected = true;
}

// The source lookup keeps an index; whatever changed the list, it answers as a plain search with
// SameFilePath would (letters folding into ASCII, surrogates, repeated names).
TEST(ItemSources, LookupAnswersAsAPlainSearch)
{
    // The Kelvin sign is a character outside ASCII whose lower-case form is the plain letter k.
    const QString kelvin = QString(QChar(0x212A));
    // A capital and small pair beyond the 16-bit range: each letter takes two QChars, so folding
    // QChar by QChar would not bring them together.
    const QString deseret = QString::fromUcs4(U"/\U00010400.ico"), deseretLower = QString::fromUcs4(U"/\U00010428.ico");
    TItemSources s;
    // The reference answer: a linear search that returns the first entry naming the same file, or
    // -1.
    const auto plain = [&s](const QString& file) {
        for (int i = 0; i < s.SourceFiles.size(); ++i)
            if (SameFilePath(s.SourceFiles[i], file))
                return i;
        return -1;
    };
    const QStringList queries = {"/a/One.ico", "/A/ONE.ICO", "/k.ico", "/K.ICO", "/" + kelvin + ".ico", deseret,
                                 deseretLower, "/b/two.dll", "/new", "", "/c/" + QString(QChar(0xDF))};
    // Asks every query again after each step, so an index that was not renewed after a change
    // shows up with the name of that step.
    const auto check = [&](const char* step) {
        for (const QString& q : queries)
            EXPECT_EQ(s.IndexOfSourceFile(q), plain(q)) << step << ": " << q.toStdString();
    };
    // On an empty list every query must give -1, the empty name included.
    check("empty");
    s.RecordNewItemSources("/a/one.ico", 1);
    // SourceFiles is changed directly from here on, not through a method of the record, so the
    // lookup has to notice the change by itself.
    s.SourceFiles.append("/" + kelvin + ".ico");
    s.SourceFiles.append(deseretLower);
    s.SourceFiles.append("/A/ONE.ico"); // a repeat: the first entry answers
    check("appended");
    s.RecordNewItemSources("/K.ico", 2); // no file: names differing in case are two
    // Four entries were there before. "/K.ico" becomes the fifth, even beside the spelling with
    // the Kelvin sign.
    EXPECT_EQ(s.SourceFiles.size(), 5);
    // Replaces the whole list by a shorter one. Positions remembered for the old list would now
    // point to other files or past the end.
    s.SourceFiles = QStringList{"/b/TWO.dll", "/k.ico", deseret};
    check("assigned");
    // The joined names include the capital sharp s, while the queries hold the small one. The two
    // fold together although neither is an ASCII letter.
    s.SourceFiles += QStringList{"/a/ONE.ico", "/c/" + QString(QChar(0x1E9E))};
    check("joined");
    s.SourceFiles.clear();
    check("cleared");
    // After clearing, "/new" sits at index 0, where other names stood before. A lookup that kept
    // its old index would miss it or answer with an old entry.
    s.SourceFiles.append("/new");
    check("refilled");
}

// Case.ico and case.ico are two sources where the file system tells case apart; two names of one
// file (a hard link stands in for a file system folding case) are one.
TEST(ItemSources, FilesDifferingInCaseAreTwoSources)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files must really exist, since whether two spellings mean one file is decided here by
    // the file system. Empty files are enough.
    for (const char* name : {"Case.ico", "case.ico", "Fold.ico"}) {
        QFile f(dir.filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Both names now lead to the same file on disk, so comparing the files themselves finds them
    // equal although the paths differ.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("Fold.ico")).constData(),
                     QFile::encodeName(dir.filePath("fold.ico")).constData()), 0);
    TItemSources s;
    // The number is the total of items to be reached, not the number to add. Counting 1, 2, 3, 4
    // therefore records one item for each call.
    s.RecordNewItemSources(dir.filePath("Case.ico"), 1);
    s.RecordNewItemSources(dir.filePath("case.ico"), 2);
    s.RecordNewItemSources(dir.filePath("Fold.ico"), 3);
    s.RecordNewItemSources(dir.filePath("fold.ico"), 4);
    // The fourth call adds no file: "fold.ico" is found as the existing "Fold.ico", the first
    // spelling stays, and items 2 and 3 share source 2.
    EXPECT_EQ(s.SourceFiles, QStringList({dir.filePath("Case.ico"), dir.filePath("case.ico"), dir.filePath("Fold.ico")}));
    EXPECT_EQ(s.SourceOfItem, (std::vector<int>{0, 1, 2, 2}));
}

TEST(ItemSources, OperationsKeepPairsAligned)
{
    TItemSources s;
    // Totals of 2, 3 and 5 add two, one and two pairs. The index in the source starts again at 0
    // on each call, even for a file already listed, hence 0, 1, 0, 0, 1.
    s.RecordNewItemSources(QStringLiteral("/a/One.ico"), 2);
    s.RecordNewItemSources(QStringLiteral("/a/One.ico"), 3); // the same file again
    s.RecordNewItemSources(QStringLiteral("/b/two.dll"), 5);
    EXPECT_EQ(s.SourceFiles, QStringList({"/a/One.ico", "/b/two.dll"}));
    EXPECT_EQ(s.SourceOfItem, (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(s.IndexInSource, (std::vector<int>{0, 1, 0, 0, 1}));

    s.InsertEmptySource(1);   // before entry 1
    s.InsertEmptySource(99);  // appended
    // After the two empty entries there are seven pairs, and pair 4 is (1, 0), the first item of
    // two.dll. Its copy goes to the front and pushes the others back by one. The next call inserts
    // in front of that again.
    s.InsertCopiedSource(0, 4);
    s.InsertCopiedSource(0, 50); // pair out of range gives (-1, -1)
    EXPECT_EQ(s.SourceOfItem, (std::vector<int>{-1, 1, 0, -1, 0, 0, 1, 1, -1}));
    EXPECT_EQ(s.IndexInSource, (std::vector<int>{-1, 0, 0, -1, 1, 0, 0, 1, -1}));

    s.DeleteItemSource(100); // past the end: nothing
    // Removes the (-1, -1) at the front, so the copied (1, 0) becomes pair 0 and is the one
    // overwritten by the next line.
    s.DeleteItemSource(0);
    s.SetItemSource(0, -1, 7); // negative source: index -1 too
    // There is no pair 20. The call changes nothing and does not lengthen the lists.
    s.SetItemSource(20, 1, 1);
    EXPECT_EQ(s.SourceOfItem, (std::vector<int>{-1, 0, -1, 0, 0, 1, 1, -1}));
    EXPECT_EQ(s.IndexInSource, (std::vector<int>{-1, 0, -1, 1, 0, 0, 1, -1}));
    // Pair 5 is (1, 0), so the name comes from file 1. A position past the end gives an empty
    // name, and so does a source number with no file behind it, as set below.
    EXPECT_EQ(s.SourceName(5), QStringLiteral("/b/two.dll"));
    EXPECT_EQ(s.SourceName(20), QString());
    s.SourceOfItem[0] = 9; // out of the file list
    EXPECT_EQ(s.SourceName(0), QString());
}

TEST(LibraryStatus, Texts)
{
    // An empty list has its own text in the first panel, and the second shows the amount 0.
    TIconList list;
    EXPECT_EQ(LibraryStatusTexts(list, 0, -1).Selection, QStringLiteral("No icons"));
    EXPECT_EQ(LibraryStatusTexts(list, 0, -1).Amount, QStringLiteral("Amount 0"));
    // The three items have one, three and no images, because the text depends on that number: a
    // description for one image, otherwise a count of formats.
    list.AddIcon(QStringLiteral("a"), Item({{32, pf8bit}}));
    list.AddIcon(QStringLiteral("b"), Item({{16, pf32bit}, {32, pf32bit}, {48, pf4bit}}));
    list.AddIcon(QStringLiteral("c"), std::make_unique<TIcon>());
    // A selection and a current item with the texts expected in the two panels. Item texts need a
    // single selected item that is also the current one.
    struct Case {
        std::initializer_list<int> selected;
        int current;
        QString panel1, panel2;
    };
    // The expected text comes from the image itself, so the test does not depend on its wording.
    // The check below makes sure that it is not empty, as an empty text could match by accident.
    const QString one = list.GetIcon(0)->Images()[0]->GetShortDescription();
    ASSERT_FALSE(one.isEmpty());
    const Case cases[] = {
        {{0}, 0, one, "1 of 3"},
        {{1}, 1, "3 formats", "2 of 3"},
        {{2}, 2, "0 formats", "3 of 3"},
        {{0, 1}, 0, "Selected 2", "Amount 3"},
        {{1}, 0, "No selection", "Amount 3"}, // current item not selected
        {{}, -1, "No selection", "Amount 3"},
    };
    for (const Case& c : cases) {
        Select(list, c.selected);
        // The number of selected items is passed in beside the list and has to agree with the
        // flags set by Select. Positions are shown from 1, so current 0 reads "1 of 3".
        const TLibraryStatus s = LibraryStatusTexts(list, int(c.selected.size()), c.current);
        EXPECT_EQ(s.Selection, c.panel1);
        EXPECT_EQ(s.Amount, c.panel2);
    }
}

TEST(LibraryStatus, TabBarPreviewNeedsMoreThanFourFifths)
{
    TIconList list;
    // With no images at all there is no share to measure, and the answer is false.
    EXPECT_FALSE(MostlyTabBarImages(list));
    // 4 of 5 tab-bar images: exactly 80 % stays usual.
    list.AddIcon("a", Item({{20, pf32bit}, {30, pf32bit}, {40, pf32bit}, {60, pf32bit}, {32, pf32bit}}));
    EXPECT_FALSE(MostlyTabBarImages(list));
    list.AddIcon("b", Item({{30, pf32bit}}));
    // Now 5 of 6 images count, about 83 %, which is above the limit.
    EXPECT_TRUE(MostlyTabBarImages(list));
    // Not 32-bit does not count.
    list.AddIcon("c", Item({{30, pf24bit}}));
    // The 24-bit image has a fitting size but raises just the total: 5 of 7 is about 71 %, so the
    // answer turns back to false.
    EXPECT_FALSE(MostlyTabBarImages(list));
}

TEST(MoveSelectedItems, DropCases)
{
    struct Case {
        std::initializer_list<int> moved;
        int target;
        std::vector<int> expectAt; // where the moved items land
    };
    // In these cases the last moved item ends at the target index. Moving 2 and 5 to 8 gives 0 1 3
    // 4 6 7 8 2 5 9, and moving 1 and 5 to 3 gives 0 2 1 5 3 4 6 7 8 9. Target -1 puts them at the
    // end in the same order.
    const Case cases[] = {
        {{2, 5}, 8, {7, 8}},
        {{1, 5}, 3, {2, 3}},
        {{5}, 2, {2}},
        {{2, 5}, -1, {8, 9}}, // empty space: to the end
        {{9}, 0, {0}},
    };
    for (const Case& c : cases) {
        TIconList list;
        Fill(list, 10);
        TItemSources sources;
        sources.RecordNewItemSources(QStringLiteral("src"), 10); // index in source = old index
        Select(list, c.moved);
        const int last = MoveSelectedItems(list, sources, c.target);
        // The result is the new position of the last moved item.
        EXPECT_EQ(last, c.expectAt.back());
        EXPECT_EQ(Selected(list), c.expectAt);
        int k = 0;
        // Goes through the old indexes in rising order, matching each with its new place. Names
        // equal the old indexes, so name and source index must both give the old number.
        for (int old : c.moved) {
            const int at = c.expectAt[size_t(k++)];
            EXPECT_EQ(list.Name(at), QString::number(old));
            EXPECT_EQ(sources.IndexOf(at), old) << "sources travel with their items";
        }
        // Every other item keeps its relative order.
        int previous = -1;
        // The unmoved items must show rising names and matching source indexes. This catches an
        // item that was moved without its source as well as one out of order.
        for (int i = 0; i < list.Count(); ++i)
            if (!list.GetIcon(i)->Selected) {
                EXPECT_GT(list.Name(i).toInt(), previous);
                previous = list.Name(i).toInt();
                EXPECT_EQ(sources.IndexOf(i), previous);
            }
    }
}

TEST(MoveSelectedItems, ShortSourceListsAreCompletedFirst)
{
    TIconList list;
    Fill(list, 4);
    TItemSources sources;
    // Just two of the four items get a source here. Moving item 0 to the end needs a pair for
    // every position, so the lists have to be filled up before anything is moved.
    sources.RecordNewItemSources(QStringLiteral("f.ico"), 2);
    Select(list, {0});
    MoveSelectedItems(list, sources, 3);
    EXPECT_EQ(sources.Count(), 4);
    // Position 0 now holds item 1, which still belongs to f.ico, and position 1 holds item 2, one
    // of the two completed ones.
    EXPECT_EQ(Names(list), QStringList({"1", "2", "3", "0"}));
    EXPECT_EQ(sources.SourceName(3), QStringLiteral("f.ico"));
    EXPECT_EQ(sources.IndexOf(3), 0);
    EXPECT_EQ(sources.SourceName(0), QStringLiteral("f.ico"));
    EXPECT_EQ(sources.SourceName(1), QString()); // completed with an empty name
    // The completed items do not get -1: they refer to source 1, an added entry whose name is
    // empty.
    EXPECT_EQ(sources.SourceOf(1), 1);
}

TEST(MoveSelectedItems, NothingWithOneItemOrNoSelection)
{
    TIconList list;
    Fill(list, 1);
    TItemSources sources;
    Select(list, {0});
    // A single item has nowhere to go, even when it is selected.
    EXPECT_EQ(MoveSelectedItems(list, sources, 0), -1);
    // Appends to the one item already there, so the list now has three. The -1 that follows comes
    // from the missing selection, not from the size of the list.
    Fill(list, 2);
    Select(list, {});
    EXPECT_EQ(MoveSelectedItems(list, sources, 1), -1);
}

TEST(RenameItems, Table)
{
    // Mixed first letters, so that %name%, which keeps the name, can be told from %Name%, which
    // makes its first letter a capital.
    const QStringList old = {"arrow", "Hand", "wait"};
    struct Case {
        QString text;
        QStringList expect;
    };
    // A number at the end counts on from its value, keeping leading zeros and sign: 007, 008 and
    // -3, -2. Without one, the first name stays bare and the next get 1 and 2. An empty text
    // counts from 0. With both placeholders in the text, %name% is replaced and %Name% stays as
    // written.
    const Case cases[] = {
        {"Icon", {"Icon", "Icon1", "Icon2"}},
        {"10", {"10", "11", "12"}},
        {"-3", {"-3", "-2", "-1"}},
        {"007", {"007", "008", "009"}},
        {"+7", {"+7", "+8", "+9"}},
        {"a9", {"a9", "a10", "a11"}},
        {"%name%_big", {"arrow_big", "Hand_big", "wait_big"}},
        {"%Name%!", {"Arrow!", "Hand!", "Wait!"}},
        {"%name%-%Name%", {"arrow-%Name%", "Hand-%Name%", "wait-%Name%"}},
        {"", {"0", "1", "2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenamedNames(old, c.text), c.expect) << c.text.toStdString();
}

TEST(CorrectNames, StarStarSTAR)
{
    TIconList list;
    for (const char* name : {"Star", "moon", "star", "STAR"})
        list.AddIcon(QString::fromLatin1(name), Item16());
    int questions = 0;
    TCorrectNamesHooks hooks;
    // Receives the positions of two items whose names clash. Answering true lets the renaming go
    // on.
    hooks.Ask = [&](int a, int b) {
        ++questions;
        EXPECT_NE(a, b);
        return true;
    };
    EXPECT_TRUE(CorrectItemNames(list, hooks));
    // Three names are equal apart from case, yet the question comes once: one yes covers the
    // remaining duplicates.
    EXPECT_EQ(questions, 1);
    QStringList upper;
    int unchanged = 0;
    for (int i = 0; i < list.Count(); ++i) {
        upper << list.Name(i).toUpper();
        if (QStringList({"Star", "star", "STAR"}).contains(list.Name(i)))
            ++unchanged;
    }
    // Upper case removes the difference in case, so four names must still be left afterwards for
    // the list to be free of duplicates.
    upper.removeDuplicates();
    EXPECT_EQ(upper.size(), 4) << Names(list).join(',').toStdString();
    // One of the three keeps its name. Which one it is does not matter to the test, so it counts
    // them instead of naming a position.
    EXPECT_EQ(unchanged, 1);
    EXPECT_EQ(list.Name(1), QStringLiteral("moon"));
}

TEST(CorrectNames, CutTrimEmptyAndNo)
{
    TIconList list;
    // Four faults, one for each rule: a name longer than 255 characters, one of blanks, one with
    // blanks around it, and one that becomes a duplicate once the third is trimmed to "a".
    list.AddIcon(QString(300, QLatin1Char('x')), Item16());
    list.AddIcon(QStringLiteral("   "), Item16());
    list.AddIcon(QStringLiteral(" a "), Item16());
    list.AddIcon(QStringLiteral("A"), Item16());
    TCorrectNamesHooks hooks;
    hooks.Ask = [](int, int) { return false; };
    EXPECT_TRUE(CorrectItemNames(list, hooks)); // cuts stay although No ends the command
    EXPECT_EQ(list.Name(0).size(), 255);
    // Trimming leaves nothing of the three blanks, so the item is given the name "0" instead of an
    // empty one.
    EXPECT_EQ(list.Name(1), QStringLiteral("0"));
    EXPECT_EQ(list.Name(2), QStringLiteral("a"));
    EXPECT_EQ(list.Name(3), QStringLiteral("A")); // No: the duplicate stays

    TIconList clean;
    clean.AddIcon(QStringLiteral("one"), Item16());
    // A list without faults needs no hooks, and false says that nothing was changed.
    EXPECT_FALSE(CorrectItemNames(clean, {}));
}

TEST(CorrectNames, StopFromProgress)
{
    TIconList list;
    // All 250 names are equal, so there is something to rename at every step. Ask stays unset, and
    // the duplicates are renamed without a question.
    for (int i = 0; i < 250; ++i)
        list.AddIcon(QStringLiteral("same"), Item16());
    std::vector<int> positions;
    TCorrectNamesHooks hooks;
    hooks.Progress = [&](int position) {
        positions.push_back(position);
        return false;
    };
    CorrectItemNames(list, hooks);
    // An assertion, because the next line reads the first element. A single call also proves that
    // false ended the work at once.
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0], 201);
    // Entries 249 down to 201 were renamed before the stop; the rest stay as they were.
    int same = 0;
    for (int i = 0; i < list.Count(); ++i)
        same += list.Name(i) == QStringLiteral("same");
    // Positions 0 to 200 were not reached and keep the name, which makes 201. The 49 items from
    // 249 down to 201 have new ones.
    EXPECT_EQ(same, 201);
}

TEST(SplitItems, ArrowOfFourImages)
{
    TIconList list;
    list.AddIcon(QStringLiteral("one"), Item16());
    list.AddIcon(QStringLiteral("Arrow"), Item({{16, pf32bit}, {24, pf32bit}, {32, pf32bit}, {48, pf32bit}}));
    list.AddIcon(QStringLiteral("two"), Item({{20, pf8bit}, {40, pf8bit}}));
    TItemSources sources;
    sources.RecordNewItemSources(QStringLiteral("f.icl"), 3);
    Select(list, {0, 1, 2});
    EXPECT_EQ(SplitSelectedItems(list, sources), 0);
    // An item with one image keeps its name. The others give one item per image, numbered from 1,
    // so the three items become 1 + 4 + 2 = 7.
    EXPECT_EQ(Names(list), QStringList({"one", "Arrow1", "Arrow2", "Arrow3", "Arrow4", "two1", "two2"}));
    // The sides follow the image order inside each item, which shows that Arrow1 took the first
    // image and Arrow4 the last.
    const int sides[] = {16, 16, 24, 32, 48, 20, 40};
    for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.GetIcon(i)->Images().Count(), 1);
        EXPECT_EQ(list.GetIcon(i)->Images()[0]->GetWidth(), sides[i]);
    }
    // Every piece keeps the source index of the item it came from, so 1 appears four times and 2
    // twice.
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{0, 1, 1, 1, 1, 2, 2}));
    // Of each split item just the first piece stays selected: Arrow1 at 1 and two1 at 5.
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 5}));
}

TEST(CombineItems, SourcesAndSingleSelection)
{
    TIconList list;
    Fill(list, 4);
    TItemSources sources;
    // The totals 2 and 4 give the pairs (0, 0), (0, 1), (1, 0) and (1, 1): items 0 and 1 come from
    // a.ico, 2 and 3 from b.ico.
    sources.RecordNewItemSources(QStringLiteral("a.ico"), 2);
    sources.RecordNewItemSources(QStringLiteral("b.ico"), 4);
    Select(list, {1});
    // Combining needs at least two items. With one selected the call returns -1 and leaves the
    // list alone.
    EXPECT_EQ(CombineSelectedItems(list, sources, false, {}), -1);
    EXPECT_EQ(list.Count(), 4);

    // One source file, different indexes: the file stays, the index goes.
    Select(list, {0, 1});
    EXPECT_EQ(CombineSelectedItems(list, sources, false, {}), 0);
    EXPECT_EQ(Names(list), QStringList({"0", "2", "3"}));
    EXPECT_EQ(list.GetIcon(0)->Images().Count(), 2);
    EXPECT_EQ(sources.SourceOf(0), 0);
    EXPECT_EQ(sources.IndexOf(0), -1);
    // Item "2" moved up to position 1 and brought its index 0 in b.ico along.
    EXPECT_EQ(sources.IndexOf(1), 0);

    // Different files: no source at all.
    Select(list, {0, 2});
    int sorted = 0;
    // The flag asks for sorting, and the hook is given the combined item. It sees 3 images, the
    // two joined before and the one of item "3", so it runs after all images are together.
    EXPECT_EQ(CombineSelectedItems(list, sources, true, [&](TIcon& icon) { sorted = icon.Images().Count(); }), 0);
    EXPECT_EQ(sorted, 3);
    EXPECT_EQ(Names(list), QStringList({"0", "2"}));
    EXPECT_EQ(sources.SourceOf(0), -1);
    EXPECT_EQ(sources.IndexOf(0), -1);
    // The item between the two was not selected and keeps its source.
    EXPECT_EQ(sources.SourceName(1), QStringLiteral("b.ico"));
}

TEST(SortItems, BackwardTwiceAndSourcesFollow)
{
    TIconList list;
    Fill(list, 5);
    TItemSources sources;
    sources.RecordNewItemSources(QStringLiteral("s"), 5);
    // The names already stand in rising order, and sorting by the same key turns them round. The
    // second call below turns them back, and the source indexes follow both times.
    SortItems(list, sources, 1);
    EXPECT_EQ(Names(list), QStringList({"4", "3", "2", "1", "0"}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{4, 3, 2, 1, 0}));
    SortItems(list, sources, 1);
    EXPECT_EQ(Names(list), QStringList({"0", "1", "2", "3", "4"}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(SortItems, BySourceNameItemsWithoutSourceFirst)
{
    TIconList list;
    for (const char* n : {"b1", "none1", "a0", "b0", "none2"})
        list.AddIcon(QString::fromLatin1(n), Item16());
    TItemSources sources;
    // The capital B would come before the small a if character codes were compared. The expected
    // order puts a.ico first, so case is ignored.
    sources.SourceFiles = {"B.ico", "a.ico"};
    sources.SourceOfItem = {0, -1, 1, 0, -1};
    // Within B.ico the index decides as a number: 2 comes before 0x11, which is 17, whereas
    // compared as text 17 would come first.
    sources.IndexInSource = {0x11, -1, 3, 0x2, -1};
    SortItems(list, sources, 7);
    // The two items without a source come first and keep their order among themselves.
    EXPECT_EQ(Names(list), QStringList({"none1", "none2", "a0", "b0", "b1"}));
    EXPECT_EQ(sources.SourceOfItem, (std::vector<int>{-1, -1, 1, 0, 0}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{-1, -1, 3, 2, 0x11}));
}

TEST(DuplicateItem, CopyAfterItSelectedWithoutSource)
{
    TIconList list;
    Fill(list, 3);
    TItemSources sources;
    sources.RecordNewItemSources(QStringLiteral("f"), 3);
    Select(list, {1});
    // The copy goes right after the original, and its position, 2, is returned. The selection
    // passes from the original to the copy.
    EXPECT_EQ(DuplicateItem(list, sources, 1), 2);
    EXPECT_EQ(Names(list), QStringList({"0", "1", "1", "2"}));
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
    // The images are objects of their own, so changing the copy leaves the original as it is.
    EXPECT_NE(list.GetIcon(1)->Images()[0], list.GetIcon(2)->Images()[0]);
    EXPECT_EQ(sources.SourceOfItem, (std::vector<int>{0, 0, -1, 0}));
    EXPECT_EQ(sources.IndexInSource, (std::vector<int>{0, 1, -1, 2}));
}

// Text metrics of a fixed-pitch font: 7 pixels a character, 13 a line; wrapped text breaks
// at blanks.
TSize Measure(const QString& text, int wrap)
{
    // Without a wrap width, or when the text fits, it is one line. Longer text is taken as two
    // lines, however long it is, and its width is cut to whole characters: a wrap width of 80
    // gives 77.
    const int w = int(text.size()) * 7;
    if (wrap <= 0 || w <= wrap)
        return TSize{w, 13};
    return TSize{std::min(w, wrap - wrap % 7), 26};
}

// The test framework makes a new fixture for each test, so changes to the view, the metrics and
// the list do not reach the next one. The measuring function stands in for a real font, which
// makes the expected sizes exact.
struct GridFixture : ::testing::Test {
    TGridViewSettings view;
    TGridGeometry g;
    TTextMeasure measure = Measure;
    TGridMetrics metrics{400, 300, 16, 32, 16, 16};
    TIconList list;
};

TEST_F(GridFixture, LayoutSizes)
{
    Fill(list, 10);
    // View settings with the image and cell sizes they must give. The view sizes -1 and -2 are
    // special: the first takes the custom width and height, the second gives a box of 50 x 32.
    struct Case {
        int viewSize;
        bool captions, formats;
        int imageW, imageH, colW, rowH;
    };
    // A cell is the image plus 4 each way, and at least 84 wide, 12 characters of 7, once there is
    // text. A caption adds two lines of 13 to the height, a format line one more, and text of
    // either kind another 2: 48 + 4 + 26 + 2 = 80.
    const Case cases[] = {
        {48, false, false, 48, 48, 52, 52},
        {48, true, false, 48, 48, 84, 48 + 4 + 26 + 2},  // 12 x "S"
        {48, true, true, 48, 48, 84, 48 + 4 + 26 + 13 + 2},
        {16, false, true, 16, 16, 84, 16 + 4 + 13 + 2},
        {-1, false, false, 100, 70, 104, 74},
        {-2, false, false, 32 + 16 + 2, 32, 54, 36},
    };
    for (const Case& c : cases) {
        view.ViewSize = c.viewSize;
        view.CustomWidth = 100;
        view.CustomHeight = 70;
        view.ShowCaptions = c.captions;
        view.ShowFormats = c.formats;
        g.Layout(view, measure, metrics, 10);
        EXPECT_EQ(g.ImageWidth, c.imageW);
        EXPECT_EQ(g.ImageHeight, c.imageH);
        EXPECT_EQ(g.ColWidth, c.colW);
        EXPECT_EQ(g.RowHeight, c.rowH);
        // The image is centred across the cell: (84 - 48) / 2 = 18 with captions, 2 without.
        EXPECT_EQ(g.ImageRect.Left, (c.colW - c.imageW) / 2);
        EXPECT_EQ(g.ImageRect.Top, 2);
    }
}

TEST_F(GridFixture, ColumnsScrollBarAndNarrowWindow)
{
    view.ShowCaptions = false;
    view.ViewSize = 48; // cells 52 wide and high
    // The order of the layouts below matters, because each one judges the need for a scroll bar by
    // the number of rows left by the one before.
    metrics.ClientWidth = 4 + 16 + 52 * 5;
    metrics.ClientHeight = 1000;
    g.Layout(view, measure, metrics, 10);
    EXPECT_EQ(g.ColCount, 5); // first layout: no rows yet, the scroll bar is left out
    EXPECT_EQ(g.RowCount, 2);
    metrics.ClientWidth = 4 + 52 * 5;
    g.Layout(view, measure, metrics, 10);
    EXPECT_EQ(g.ColCount, 5); // 2 rows fit in the height: no scroll bar
    // Two rows of 52 need 104 pixels and just 100 are there. The width left for cells is 264 - 4 -
    // 16 = 244, which holds four of them.
    metrics.ClientHeight = 100;
    g.Layout(view, measure, metrics, 10);
    EXPECT_EQ(g.ColCount, 4); // they do not: its width is taken off
    // Too narrow for even one cell of 52, yet the grid keeps two columns, so three items make two
    // rows.
    metrics.ClientWidth = 30;
    g.Layout(view, measure, metrics, 3);
    EXPECT_EQ(g.ColCount, 2);
    EXPECT_EQ(g.RowCount, 2);
}

TEST_F(GridFixture, CaptionWrapsToCaptionHeight)
{
    view.ShowCaptions = true;
    g.Layout(view, measure, metrics, 1);
    ASSERT_EQ(g.ColWidth, 84);
    const TRect shortName = g.CaptionRect(QStringLiteral("abc"), measure); // 21 wide
    // The text is centred in the 80 pixels inside the cell and gets 3 pixels more on each side:
    // the left edge is 29 + 2 - 3 = 28, and the width 21 + 6 = 27.
    EXPECT_EQ(shortName, (TRect{(80 - 21) / 2 + 2 - 3, 50, (80 - 21) / 2 + 2 - 3 + 27, 50 + 13 + 4}));
    // 21 characters are 147 wide and do not fit the cell, so the caption takes the full two lines.
    const TRect longName = g.CaptionRect(QStringLiteral("a very long icon name"), measure);
    EXPECT_EQ(longName.Bottom - longName.Top, g.CaptionHeight + 4);
    EXPECT_EQ(longName.Left, 0);
    EXPECT_LE(longName.Right, g.ColWidth);
    // The format line: H x 50 div 256 taken off its height.
    const TRect fmt = g.FormatRect(QStringLiteral("32x32"), shortName, true, measure);
    // The format line starts at 65, two pixels above the caption's lower edge at 67. Its height is
    // 17 less 650 / 256, which is 2 in whole numbers, so 15.
    EXPECT_EQ(fmt.Top, 48 + 17);
    EXPECT_EQ(fmt.Bottom - fmt.Top, 13 + 4 - 13 * 50 / 256);
}

TEST_F(GridFixture, HitsImageAndCaptionNotTheGap)
{
    view.ShowCaptions = true;
    list.AddIcon(QStringLiteral("a"), Item16());
    list.AddIcon(QStringLiteral("bb"), Item16());
    list.AddIcon(QStringLiteral("c"), Item16());
    g.Layout(view, measure, metrics, 3);
    const TGridItems grid{list, view, g, measure};
    // Points are given in grid coordinates, so a point inside the second cell is its left edge
    // plus an offset within the cell.
    const int cx = g.ColWidth; // second cell
    EXPECT_EQ(grid.ItemAtPoint(cx + g.ImageRect.Left + 1, 3), 1);
    EXPECT_EQ(grid.ItemAtPoint(cx + 1, 3), -1) << "left margin beside the image box";
    const TRect cap = grid.ItemCaptionRect(1);
    // The caption rectangle is relative to its cell, which is why cx is added to the horizontal
    // position. In row 0 the vertical one needs nothing.
    EXPECT_EQ(grid.ItemAtPoint(cx + cap.Left + 1, cap.Top + 1), 1);
    EXPECT_EQ(grid.ItemAtPoint(cx + 1, cap.Top + 1), -1) << "beside the caption";
    // Below the caption, before the cell's end.
    EXPECT_EQ(grid.ItemAtPoint(cx + cap.Left + 1, g.RowHeight - 1), -1);
    EXPECT_EQ(grid.ItemAtPoint(g.ColWidth * 3 + 5, 5), -1) << "no item in that cell";
    // A hit on the image box gives the whole cell, not just the box. A point in the gap gives an
    // empty rectangle.
    EXPECT_EQ(grid.ItemCellRectAt(cx + g.ImageRect.Left + 1, 3), (TRect{cx, 0, 2 * cx, g.RowHeight}));
    EXPECT_EQ(grid.ItemCellRectAt(cx + 1, 3), (TRect{0, 0, 0, 0}));
}

TEST_F(GridFixture, SelectOnlyRangeAndTheChangeList)
{
    Fill(list, 5);
    TSelectionChange change;
    SelectOnly(list, 2, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{2}));
    EXPECT_EQ(change.Changed, (std::vector<int>{2}));
    // The change list collects over several calls, so it is emptied before each step that is
    // checked by itself.
    change = {};
    // The ends may come in either order. Item 2 was already selected, so it is in the selection
    // but not in the change list, which names just the items that changed.
    SelectRange(list, 4, 1, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(change.Changed, (std::vector<int>{1, 3, 4}));
    change = {};
    SelectOnly(list, 9, change); // out of range: nothing selected
    EXPECT_TRUE(Selected(list).empty());

    TIconList many;
    Fill(many, 300);
    TSelectionChange all;
    // With 251 changed items the change stands for the whole grid rather than for single items.
    SelectRange(many, 0, 250, all);
    EXPECT_TRUE(all.WholeGrid());
}

TEST_F(GridFixture, PressesCtrlShiftAndStaleAnchor)
{
    Fill(list, 6);
    // Carries the Shift anchor from one press to the next, so the presses below depend on their
    // order.
    TGridPointerState state;
    TSelectionChange change;
    // The two flags are Ctrl and then Shift. A plain press on item 1 also makes it the anchor for
    // the Shift press that follows.
    EXPECT_TRUE(LeftPressOnItem(list, 1, false, false, state, change));
    EXPECT_FALSE(LeftPressOnItem(list, 3, false, true, state, change)); // Shift: 1..3
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(LeftPressOnItem(list, 2, true, false, state, change)); // Ctrl flips, cell stays
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    // A press on an item that is already selected leaves the other selected items alone and just
    // notes the fact in the state.
    EXPECT_FALSE(LeftPressOnItem(list, 3, false, false, state, change)); // on a selected item
    EXPECT_TRUE(state.ClickedSelected);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3}));
    // The anchor lies beyond the items (some were deleted): the clicked item is its own anchor.
    state.ShiftAnchor = 40;
    // Item 5 is added as a range of one, and items 1 and 3 stay selected: a Shift press adds its
    // range and does not clear the rest.
    LeftPressOnItem(list, 5, false, true, state, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(state.ShiftAnchor, 5);
}

TEST_F(GridFixture, RubberBandImageBoxesAndMargins)
{
    view.ShowCaptions = true;
    view.ViewSize = 32;
    Fill(list, 5);
    // The height is enough for both rows, and the extra 16 leaves room for a scroll bar without
    // losing the third column.
    metrics.ClientWidth = 4 + 16 + 84 * 3; // 3 columns, 2 rows
    g.Layout(view, measure, metrics, 5);
    ASSERT_EQ(g.ColCount, 3);
    const TGridItems grid{list, view, g, measure};
    TSelectionChange change;
    // From empty space right of the cells down-left over the image boxes of row 0 only.
    const int x0 = g.ColCount * g.ColWidth + 8;
    // The rectangle holds the start and the end corner, not sorted edges: its left value is
    // greater than its right one when the band is drawn leftwards. The flags are Shift and then
    // Ctrl, the reverse of LeftPressOnItem.
    int current = SelectInRect(grid, list, TRect{x0, 5, g.ImageRect.Left + 5, 20}, false, false, 0, 0, 300, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(current, 0) << "the end corner's cell";
    // Down into row 1's cells but above their image boxes: still only row 0.
    SelectInRect(grid, list, TRect{x0, 5, g.ImageRect.Left + 5, g.RowHeight + 1}, false, false, 0, 0, 300, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    // Only the margins left of the image boxes of column 0: nothing.
    SelectInRect(grid, list, TRect{0, 1, g.ImageRect.Left - 2, g.RowHeight + 3}, false, false, 0, 0, 300, change);
    EXPECT_TRUE(Selected(list).empty());
    // Ctrl flips what the band touches and keeps the rest.
    Select(list, {0, 4});
    // 3 pixels inside the image box of column 1. The band goes down into row 1 and so touches item
    // 1 and the one below it, 1 + 3 = 4.
    const int ix = g.ColWidth + g.ImageRect.Left + 3;
    SelectInRect(grid, list, TRect{ix, 5, ix + 3, g.RowHeight + 5}, false, true, 0, 0, 300, change);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1})) << "item 4 flipped off, item 1 on";
    // A click without extent clears the selection, unless Shift or Ctrl is held.
    SelectInRect(grid, list, TRect{7, 7, 7, 7}, true, false, 0, 0, 300, change);
    EXPECT_EQ(Selected(list).size(), 2u);
    SelectInRect(grid, list, TRect{7, 7, 7, 7}, false, false, 0, 0, 300, change);
    EXPECT_TRUE(Selected(list).empty());
    // Both corners outside the cells: the visible block.
    const int right = g.ColCount * g.ColWidth + 5;
    current = SelectInRect(grid, list, TRect{right, 1, right + 20, 2 * g.RowHeight}, false, false, 0, 0, 300, change);
    EXPECT_TRUE(Selected(list).empty()) << "the band itself touches no item";
    // The end corner lies outside the cells as well, so there is no item to make current.
    EXPECT_EQ(current, -1);
}

TEST(GridKeys, Targets)
{
    // 10 items, 4 columns, 2 rows a page.
    struct Case {
        TGridKey key;
        int current, expect;
    };
    // The rows are 0 to 3, 4 to 7 and 8 to 9, and a page is 8 items. PageUp keeps the column: 9 -
    // 8 = 1, and from 5 it stops in row 0 at 1. PageDown from 6 would reach 14 and ends at 9. Left
    // from 0 gives -1, so a caller has to check the range.
    const Case cases[] = {
        {TGridKey::Right, 3, 4},   {TGridKey::Left, 0, -1},    {TGridKey::Down, 1, 5},
        {TGridKey::Up, 5, 1},      {TGridKey::Home, 7, 0},     {TGridKey::End, 2, 9},
        {TGridKey::Tab, 2, 3},     {TGridKey::BackTab, 2, 1},  {TGridKey::PageUp, 9, 1},
        {TGridKey::PageUp, 5, 1},  {TGridKey::PageDown, 0, 8}, {TGridKey::PageDown, 5, 9},
        {TGridKey::PageDown, 6, 9}, // the last row is short: the last item
        {TGridKey::Other, 4, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyTarget(c.key, c.current, 4, 10, 2), c.expect) << int(c.key) << " from " << c.current;
}

} // namespace
} // namespace glint
