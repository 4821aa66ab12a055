/*
 * Exercises the in-memory icon list, the library's duplicate-name check and the holder that
 * streams a list as a component property. Lists are built from bare names or from small generated
 * images, changed by one operation, and then compared through their names in order. Where an icon
 * must change place or owner without being copied, a raw pointer taken beforehand is compared with
 * the one found afterwards. The holder tests write a list, read it into another holder and compare
 * the icons, then repeat the reading on shortened data.
 */
#include "iconformats/iconlibrary.h"
#include "platform/propertystream.h"
#include "iconlist_testutil.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// The icons hold no images, so entries differ only by name and by pointer. Names should not be
// empty, as the list would replace them with generated ones.
TIconList ListOf(const QStringList& names) {
    TIconList list;
    for (const QString& n : names) list.AddIcon(n, std::make_unique<TIcon>());
    return list;
}

} // namespace

// The generated number is the count before adding plus one. With four entries the new one becomes
// "Icon 5"; deleting "a" brings the count back to four, so the next is "Icon 5" again. A null icon
// adds no entry.
TEST(IconList, EmptyNamesCountFromTheListSizeSoADeletionCanRepeatOne) {
    TIconList list = ListOf({"a", "b", "c", "d"});
    list.AddIcon(QString(), std::make_unique<TIcon>());
    EXPECT_EQ(list.Name(4), "Icon 5");
    list.Delete(0);
    list.AddIcon(QString(), std::make_unique<TIcon>());
    EXPECT_EQ(NamesOf(list), QStringList({"b", "c", "d", "Icon 5", "Icon 5"}));
    list.AddIcon("none", nullptr);
    EXPECT_EQ(list.Count(), 5);
}

TEST(IconList, MoveIconLeavesTheEntryAtTheTarget) {
    // The target is an index in the finished list, not a gap in the old one: moving 2 to 5 puts
    // "2" after "5", since the later entries close up first.
    struct Case { int from, to; QStringList expected; };
    const Case cases[] = {
        {5, 2, {"0", "1", "5", "2", "3", "4", "6", "7"}},
        {2, 5, {"0", "1", "3", "4", "5", "2", "6", "7"}},
        {3, 3, {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        TIconList list = ListOf({"0", "1", "2", "3", "4", "5", "6", "7"});
        TIcon* moved = list.GetIcon(c.from);
        list.MoveIcon(c.from, c.to);
        EXPECT_EQ(NamesOf(list), c.expected) << c.from << "->" << c.to;
        EXPECT_EQ(list.GetIcon(c.to), moved);
    }
}

TEST(IconList, TransfersHandTheIconOver) {
    TIconList a = ListOf({"x", "y", "z"});
    TIconList b = ListOf({"p"});
    TIcon* y = a.GetIcon(1);
    a.MoveIconTo(1, b);
    EXPECT_EQ(NamesOf(a), QStringList({"x", "z"}));
    EXPECT_EQ(NamesOf(b), QStringList({"p", "y"}));
    EXPECT_EQ(b.GetIcon(1), y);
    TIcon* z = a.GetIcon(1);
    // Arguments are source list, source index, target index, target list: "z" goes in front of
    // "p".
    TIconList::MoveIconToIndex(a, 1, 0, b);
    EXPECT_EQ(NamesOf(b), QStringList({"z", "p", "y"}));
    EXPECT_EQ(b.GetIcon(0), z);
    // Ownership passes to the returned container, which keeps the icons alive while the list no
    // longer gives them out.
    auto icons = b.DetachIcons();
    EXPECT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].get(), z);
    EXPECT_EQ(b.GetIcon(0), nullptr);
}

TEST(IconList, SortsByNameAndByTheNumberInTheName) {
    // Kind 3 puts names without a number last, in their old order, so "b" stays before "a". "x1y2"
    // sorts after "3", so it does not count as 1. An unknown kind such as 7 changes nothing.
    struct Case { int kind; QStringList names, expected; };
    const Case cases[] = {
        {1, {"a", "b", "c"}, {"c", "b", "a"}},
        // Equal names keep their order.
        {2, {"b", "A", "a", "B"}, {"A", "a", "b", "B"}},
        {3, {"Icon 10", "Icon 9", "b", "a"}, {"Icon 9", "Icon 10", "b", "a"}},
        // Both decimal points read as one, whatever the locale.
        {3, {"v2,5", "v2.25", "v-1"}, {"v-1", "v2.25", "v2,5"}},
        {3, {"x1y2", "z", "3"}, {"3", "x1y2", "z"}},
        {7, {"b", "a"}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        TIconList list = ListOf(c.names);
        SortIconList(list, c.kind);
        EXPECT_EQ(NamesOf(list), c.expected) << c.kind << " " << c.names.join(",").toStdString();
    }
}

TEST(IconList, SortsByImageCountSizeAndDepth) {
    TIconList list;
    list.AddIcon("two32", IconOf({{32, 1, 0}, {32, 4, 0}}));
    list.AddIcon("one48", IconOf({{48, 1, 0}}));
    list.AddIcon("one32", IconOf({{16, 8, 0}, {32, 1, 0}, {16, 4, 0}}));
    SortIconList(list, 4);
    EXPECT_EQ(NamesOf(list), QStringList({"one48", "two32", "one32"}));
    // Each sort starts from the order the last one left. Here "one32" passes "two32" although both
    // reach 32, so the tie is not left to the earlier order.
    SortIconList(list, 5);
    EXPECT_EQ(NamesOf(list), QStringList({"one32", "two32", "one48"}));
    SortIconList(list, 6);
    EXPECT_EQ(NamesOf(list), QStringList({"one48", "two32", "one32"}));
}

TEST(IconLibrary, CheckUniqueNamesFindsExactDuplicatesOnly) {
    struct Case { QStringList names; QString duplicate; };
    const Case cases[] = {
        {{"a", "A", "b"}, {}},
        // A case-insensitive sort may put "A" between the two "a"s.
        {{"a", "A", "a"}, "a"},
        {{"x", "b", "a", "b", "a"}, "b"},
    };
    for (const Case& c : cases) {
        TIconLibrary library;
        for (const QString& n : c.names) library.Icons.AddIcon(n, std::make_unique<TIcon>());
        const QString message = c.duplicate.isEmpty()
            ? QString() : QStringLiteral("Please correct icon names. Non-unique icon name \"%1\" found.").arg(c.duplicate);
        // True returns the message, false throws it. With two duplicated names, "b" is reported
        // although "a" comes first alphabetically.
        EXPECT_EQ(library.CheckUniqueNames(true), message);
        if (message.isEmpty()) {
            EXPECT_EQ(library.CheckUniqueNames(false), QString());
        } else {
            try {
                library.CheckUniqueNames(false);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), message);
            }
        }
    }
}

TEST(IconListHolder, IconsRoundTripThroughAComponentStream) {
    TIconListHolder out;
    out.IconList.AddIcon("first", IconOf({{16, 4, 0}, {32, 1, 0}}));
    out.IconList.AddIcon("zweite Größe", IconOf({{48, 8, 0}}));
    TMemoryStream stream;
    TWriter(stream).WriteProperties(out);

    TIconListHolder in;
    // Reading must replace what the holder had, so "old" may not survive.
    in.IconList.AddIcon("old", std::make_unique<TIcon>());
    stream.SetPosition(0);
    TReader(stream).ReadProperties(in);
    ASSERT_EQ(NamesOf(in.IconList), QStringList({"first", "zweite Größe"}));
    EXPECT_TRUE(in.IconList.GetIcon(0)->IsSameAs(*out.IconList.GetIcon(0)));
    EXPECT_TRUE(in.IconList.GetIcon(1)->IsSameAs(*out.IconList.GetIcon(1)));
    EXPECT_EQ(stream.Position(), stream.Size());

    // A list without icons stores no property: the stream is the end marker alone.
    TIconListHolder empty;
    TMemoryStream none;
    TWriter(none).WriteProperties(empty);
    EXPECT_EQ(none.Bytes(), QByteArray(1, '\0'));
}

TEST(IconListHolder, DamagedDataRaisesAStreamError) {
    TIconListHolder out;
    out.IconList.AddIcon("first", IconOf({{16, 4, 0}}));
    TMemoryStream stream;
    TWriter(stream).WriteProperties(out);
    const QByteArray whole = stream.Bytes();
    // The last cut removes the end marker and one byte of the property before it, so the data
    // itself is short, not just the ending.
    for (int cut : {8, 12, int(whole.size()) - 2}) {
        TMemoryStream part(whole.left(cut));
        TIconListHolder in;
        EXPECT_THROW(TReader(part).ReadProperties(in), EReadError) << cut;
    }
}
