/*
 * Exercises the typed value lists for bytes, integers, integer points and double points, together
 * with the text forms of points and the helpers for lists of owned pointers. The list tests go
 * from storage and bounds through sorting and conversion to the two stored forms, a plain stream
 * and named properties. Most build a list with MakeList, run one operation and compare a copy
 * taken by Items. The error tests also check that a refused operation leaves the list as it was,
 * except for text assignment, which keeps the lines converted before the bad one.
 */
#include "foundation/valuelists.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <functional>
#include <random>
#include <set>

using namespace glint;

namespace {

using test::MessageOf;

// The caller names the list type and the item type is deduced from the braces. Byte lists name
// uint8_t as well, because plain literals would deduce int.
template <typename L, typename T>
L MakeList(std::initializer_list<T> items) {
    L list;
    for (const T& item : items) list.Add(item);
    return list;
}

// Copies the items into a vector so that whole lists can be compared and printed. The item type
// comes from an unevaluated expression, so nothing is dereferenced when an empty list has a null
// Data().
template <typename L>
auto Items(const L& list) {
    using T = std::remove_cvref_t<decltype(*list.Data())>;
    return std::vector<T>(list.Data(), list.Data() + list.Count());
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

TEST(ValueList, GrowthPassesTheCapacitySteps) {
    TListLongint list;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 30; ++i) {
        list.Add(i);
        // Notes a capacity only when it differs from the last one, so the vector holds the growth
        // steps.
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    // Growth goes by 4 up to 12 and then by 16. Items 1, 5, 9, 13 and 29 each find the list full,
    // so 30 items end with a capacity of 44.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44}));
}

TEST(ValueList, SetCountFillsZerosAndKeepsCapacity) {
    TListPoint list;
    // Leaves 7;7 in the first slot. Setting the count to 0 keeps that storage, so growing the
    // count again has to write zeros over it.
    list.AddXY(7, 7);
    list.SetCount(0);
    list.SetCount(5);
    // SetCount makes exactly the room it needs, which gives 5 and not the 8 that Add would have
    // stepped to from 4.
    EXPECT_EQ(list.Capacity(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetItem(i), (TPoint{0, 0}));
    list.SetCount(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 5);
    // Unlike a smaller count, Clear gives the storage back.
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Data(), nullptr);
}

TEST(ValueList, BoundsErrors) {
    auto five = [] {
        TListLongint l;
        for (int i = 0; i < 5; ++i) l.Add(i * 10);
        return l;
    };
    // Insert takes an index equal to Count, so its first bad index here is 6, while SetItem and
    // Delete already fail at 5. When both indexes of Exchange are bad, the first one is reported,
    // hence -2 and not 9.
    struct Case {
        const char* what;
        std::function<void(TListLongint&)> op;
        const char* message;
    } cases[] = {
        {"capacity below count", [](TListLongint& l) { l.SetCapacity(3); }, "List capacity out of bounds (3)"},
        {"capacity above limit", [](TListLongint& l) { l.SetCapacity(0x8000000); }, "List capacity out of bounds (134217728)"},
        {"negative count", [](TListLongint& l) { l.SetCount(-1); }, "List count out of bounds (-1)"},
        {"count above limit", [](TListLongint& l) { l.SetCount(0x8000000); }, "List count out of bounds (134217728)"},
        {"get below", [](TListLongint& l) { l.GetItem(-1); }, "List index out of bounds (-1)"},
        {"set past end", [](TListLongint& l) { l.SetItem(5, 1); }, "List index out of bounds (5)"},
        {"insert past end", [](TListLongint& l) { l.Insert(6, 1); }, "List index out of bounds (6)"},
        {"delete past end", [](TListLongint& l) { l.Delete(5); }, "List index out of bounds (5)"},
        {"exchange second index", [](TListLongint& l) { l.Exchange(0, 9); }, "List index out of bounds (9)"},
        {"exchange first index", [](TListLongint& l) { l.Exchange(-2, 9); }, "List index out of bounds (-2)"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh list, so that a change made by one operation can't hide in the
        // next.
        TListLongint list = five();
        EXPECT_EQ(MessageOf<EListError>([&] { c.op(list); }), QString::fromLatin1(c.message)) << c.what;
        EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 10, 20, 30, 40})) << c.what << ": list changed";
    }
    TListLongint empty;
    // The minimum of an empty list fails as an access to item 0 would.
    EXPECT_EQ(MessageOf<EListError>([&] { empty.MinValue(); }), "List index out of bounds (0)");
    TListPoint2d points;
    // Double points have no sort order, so Sort raises whatever the range, even on this empty
    // list.
    EXPECT_EQ(MessageOf<EListError>([&] { points.Sort(0, 0); }), "Sort not available");
}

TEST(ValueList, InsertDeleteReverse) {
    auto list = MakeList<TListLongint>({1, 2, 3});
    list.Insert(3, 4);  // at Count: appends
    list.Insert(0, 0);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    list.Delete(1);
    EXPECT_EQ(Items(list), (std::vector<int32_t>{0, 2, 3, 4}));
    // Delete leaves the capacity alone. It had gone from 4 to 8 when the fifth item came in.
    EXPECT_EQ(list.Capacity(), 8);
    list.Reverse();
    EXPECT_EQ(Items(list), (std::vector<int32_t>{4, 3, 2, 0}));
    // Leaves three items, so the second Reverse meets an odd count, where the middle item stays in
    // place.
    list.Delete(3);
    list.Reverse();
    EXPECT_EQ(Items(list), (std::vector<int32_t>{2, 3, 4}));

    auto points = MakeList<TListPoint>({TPoint{1, 1}, TPoint{2, 2}, TPoint{1, 1}});
    EXPECT_EQ(points.IndexOf(TPoint{1, 1}), 0);
    EXPECT_EQ(points.LastIndexOf(TPoint{1, 1}), 2);
    EXPECT_EQ(points.IndexOfXY(3, 3), -1);
}

TEST(ValueList, LongintSetOperations) {
    auto a = MakeList<TListLongint>({5, -3, 5});
    auto b = MakeList<TListLongint>({7, 5, 7, 9});
    // Items are looked up in the list as it grows: the first 7 is added, the second 7 is then
    // found and skipped. Duplicates that were already there, like the two fives, stay.
    a.AddMissing(b);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{5, -3, 5, 7, 9}));
    EXPECT_EQ(a.MinValue(), -3);
    EXPECT_TRUE(b.IsSubsetOf(a));
    EXPECT_FALSE(a.IsSubsetOf(b));
    EXPECT_TRUE(TListLongint().IsSubsetOf(b));
    a.Fill(2);
    EXPECT_EQ(Items(a), (std::vector<int32_t>{2, 2, 2, 2, 2}));
}

TEST(ValueList, SortOrders) {
    // Values above 127 must sort as unsigned, so 200 and 255 go last and not before 0.
    auto bytes = MakeList<TListByte, uint8_t>({200, 3, 255, 0, 100});
    bytes.SortAll();
    EXPECT_EQ(Items(bytes), (std::vector<uint8_t>{0, 3, 100, 200, 255}));

    // The two extremes would overflow a comparison made by subtracting one item from the other.
    auto longs = MakeList<TListLongint>({5, -1, INT32_MIN, 7, INT32_MAX});
    longs.SortAll();
    EXPECT_EQ(Items(longs), (std::vector<int32_t>{INT32_MIN, -1, 5, 7, INT32_MAX}));

    // Points are ordered by x first, and by y where x is equal.
    auto points = MakeList<TListPoint>({TPoint{2, 1}, TPoint{-1, 5}, TPoint{2, -3}, TPoint{-1, 4}});
    points.SortAll();
    EXPECT_EQ(Items(points), (std::vector<TPoint>{{-1, 4}, {-1, 5}, {2, -3}, {2, 1}}));

    // A part of the list only.
    auto part = MakeList<TListLongint>({9, 8, 7, 6, 5});
    // Both bounds are inclusive: items 1 to 3, which are 8, 7, 6, turn round, and the 9 and 5
    // outside stay.
    part.Sort(1, 3);
    EXPECT_EQ(Items(part), (std::vector<int32_t>{9, 6, 7, 8, 5}));
}

namespace {
// The list sort written out plainly (middle pivot, swap when i <= j, both sides by recursion),
// moving a tag list along; the lists must end in exactly the same order.
void PlainQuickSort(std::vector<int32_t>& a, std::vector<int32_t>& tags, int lo, int hi) {
    // The pivot is held by value because the swaps below may move the item it came from.
    int32_t pivot = a[unsigned(lo + hi) >> 1];
    int i = lo, j = hi;
    do {
        while (a[i] < pivot) ++i;
        while (a[j] > pivot) --j;
        // Items equal to the pivot are swapped too, which decides where equal keys end up. When i
        // equals j the swap changes nothing, but both indexes must still step past each other or
        // the outer loop would never end.
        if (i <= j) {
            std::swap(a[i], a[j]);
            std::swap(tags[i], tags[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    // After the loop j is below i, so the two sides can't overlap. A side with fewer than two
    // items is skipped.
    if (lo < j) PlainQuickSort(a, tags, lo, j);
    if (i < hi) PlainQuickSort(a, tags, i, hi);
}
} // namespace

TEST(ValueList, SortWithDragsTheOtherListInTheListOrder) {
    // The fixed seed makes each run sort the same 200 lists, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        int n = 2 + int(random() % 60);
        std::vector<int32_t> keys(n), tags(n);
        TListLongint palette;
        TListPoint other;
        for (int i = 0; i < n; ++i) {
            keys[i] = int32_t(random() % 6);  // many equal keys: the order among them is the test
            tags[i] = i;
            palette.Add(keys[i]);
            // The point carries the item's starting index in both coordinates. After the sort it
            // tells which of several equal keys landed in each place.
            other.AddXY(i, -i);
        }
        PlainQuickSort(keys, tags, 0, n - 1);
        palette.SortWith(0, n - 1, other);
        ASSERT_EQ(Items(palette), keys);
        // A sort that gives the right keys but moves equal ones differently passes the check above
        // and fails here.
        for (int i = 0; i < n; ++i) ASSERT_EQ(other.GetItem(i), (TPoint{tags[i], -tags[i]})) << "round " << round;
    }

    // A byte list as the partner, and one that is too short, which changes nothing.
    auto palette = MakeList<TListLongint>({30, 10, 20});
    auto flags = MakeList<TListByte, uint8_t>({3, 1, 2, 99});
    // The partner follows the moves of the keys: 10, 20, 30 pull 1, 2, 3 into order. It may be
    // longer than the range, and its fourth item stays put.
    palette.SortWith(0, 2, flags);
    EXPECT_EQ(Items(flags), (std::vector<uint8_t>{1, 2, 3, 99}));
    auto shortList = MakeList<TListByte, uint8_t>({1});
    auto unsorted = MakeList<TListLongint>({3, 2, 1});
    // The partner has only item 0 while the range goes up to 2. That index is refused before the
    // first swap, so the keys keep their order.
    EXPECT_EQ(MessageOf<EListError>([&] { unsorted.SortWith(0, 2, shortList); }), "List index out of bounds (2)");
    EXPECT_EQ(Items(unsorted), (std::vector<int32_t>{3, 2, 1}));
}

TEST(ValueList, SortOfALongSortedRunStaysShallow) {
    TListLongint list;
    // SetItem works only on indexes below Count, so the list gets its full length first.
    list.SetCount(200000);
    // Gives 0, 1, -2, 3, -4 and so on: the odd positions rise while the even ones fall.
    for (int i = 0; i < list.Count(); ++i) list.SetItem(i, i % 2 ? i : -i);
    list.SortAll();
    EXPECT_TRUE(std::is_sorted(list.Data(), list.Data() + list.Count()));
}

TEST(ValueList, AssignBetweenKinds) {
    auto five = MakeList<TListLongint>({1, 2, 3, 4, 5});
    TListPoint points;
    // Integers are taken in pairs as x and y. The fifth has no partner and is dropped.
    points.Assign(&five);
    EXPECT_EQ(Items(points), (std::vector<TPoint>{{1, 2}, {3, 4}}));
    points.AppendFrom(&five);
    EXPECT_EQ(points.Count(), 4);
    // Assigning a list to itself must not empty it before its items are read.
    points.Assign(&points);
    EXPECT_EQ(points.Count(), 4);

    // A list that knows nothing of points learns them through the point list's AssignTo.
    TListLongint longs;
    longs.Assign(&points);
    EXPECT_EQ(Items(longs), (std::vector<int32_t>{1, 2, 3, 4, 1, 2, 3, 4}));

    TListPoint2d doubles;
    doubles.Assign(&points);
    EXPECT_EQ(doubles.GetItem(1), (TPoint2d{3.0, 4.0}));
    doubles.SetItem(0, TPoint2d{2.5, -3.5});
    TListPoint rounded;
    rounded.Assign(&doubles);
    // Halves round to the even neighbour: 2.5 goes down to 2 and -3.5 goes to -4.
    EXPECT_EQ(rounded.GetItem(0), (TPoint{2, -4}));

    TListByte bytes;
    auto b2 = MakeList<TListByte, uint8_t>({1, 2});
    bytes.Assign(&b2);
    // Source and target are the same list, so the items to copy are the two present at the start,
    // and not those added on the way.
    bytes.AppendFrom(&bytes);
    EXPECT_EQ(Items(bytes), (std::vector<uint8_t>{1, 2, 1, 2}));

    struct Case {
        const char* what;
        std::function<void()> op;
        const char* message;
    } cases[] = {
        {"points into bytes", [&] { bytes.Assign(&points); }, "Cannot assign a TListPoint to a TListByte"},
        {"bytes into points", [&] { points.Assign(&bytes); }, "Cannot assign a TListByte to a TListPoint"},
        {"nil", [&] { longs.Assign(nullptr); }, "Cannot assign a nil to a TListLongint"},
        {"append doubles to longs", [&] { longs.AppendFrom(&doubles); }, "Cannot assign a TListPoint2d to a TListLongint"},
        {"append nil", [&] { doubles.AppendFrom(static_cast<const TPersistent*>(nullptr)); },
         "Cannot assign a nil to a TListPoint2d"},
    };
    // The message names the source class first and the target class second, with nil standing for
    // a null source.
    for (const Case& c : cases) EXPECT_EQ(MessageOf<EConvertError>(c.op), QString::fromLatin1(c.message)) << c.what;
    // The refused assignment of points must not have emptied the bytes, which still hold the four
    // items from the append.
    EXPECT_EQ(bytes.Count(), 4);
}

TEST(ValueList, StringListForms) {
    TListByte bytes;
    bytes.Assign(QStringList{"1", "300", "-1", " 7", "$10"});
    // Each number is cut to its low eight bits: 300 - 256 gives 44 and -1 gives 255. A leading
    // space is allowed, and $ marks hexadecimal, so $10 is 16.
    EXPECT_EQ(Items(bytes), (std::vector<uint8_t>{1, 44, 255, 7, 16}));

    auto points = MakeList<TListPoint>({TPoint{12, -7}, TPoint{0, 3}});
    QStringList lines{"old"};
    // The old line must disappear, since AssignTo replaces the content of the target.
    points.AssignTo(lines);
    EXPECT_EQ(lines, (QStringList{"12;-7", "0;3"}));
    TListPoint back;
    back.Assign(lines);
    EXPECT_TRUE(back.IsEqual(points));
    // The reader takes more forms than the writer produces, here brackets and a comma.
    back.AppendFrom(QStringList{"(5, 6)"});
    EXPECT_EQ(back.GetItem(2), (TPoint{5, 6}));

    // A bad line: the lines before it stay converted, the assignment had emptied the list.
    auto longs = MakeList<TListLongint>({9, 9, 9});
    // 2147483648 is one more than a 32-bit signed integer can hold. It is refused and not wrapped,
    // unlike the 300 in the byte list.
    EXPECT_EQ(MessageOf<EConvertError>([&] { longs.Assign(QStringList{"4", "2147483648", "5"}); }),
              "'2147483648' is not a valid integer value");
    EXPECT_EQ(Items(longs), (std::vector<int32_t>{4}));
    EXPECT_EQ(MessageOf<EConvertError>([&] { longs.AppendFrom(QStringList{"1x"}); }), "'1x' is not a valid integer value");
    longs.Assign(QStringList{"-2147483648", "0x7fffffff"});
    EXPECT_EQ(Items(longs), (std::vector<int32_t>{INT32_MIN, INT32_MAX}));

    TListPoint2d doubles;
    // The semicolon parts the coordinates, so the comma in the first one is read as a decimal
    // sign.
    doubles.Assign(QStringList{"1,5;2.25"});
    EXPECT_EQ(doubles.GetItem(0), (TPoint2d{1.5, 2.25}));
}

TEST(PointText, Forms) {
    // Text around the numbers, such as brackets or x=, is passed over, and a plus sign is
    // accepted.
    struct {
        const char* text;
        TPoint point;
    } good[] = {{"12;-7", {12, -7}}, {"( 3, -4 )", {3, -4}}, {"x=+5 y=6", {5, 6}}, {"-2147483648;2147483647", {INT32_MIN, INT32_MAX}}};
    for (auto& c : good) EXPECT_EQ(StrToPoint(QString::fromLatin1(c.text)), c.point) << c.text;
    // None of these holds two numbers: "5" has one, and in "1;--" the signs have no digits after
    // them. Only the presence of an error text is checked, not its wording.
    for (const char* bad : {"", "5", "1;--", "a;b"})
        EXPECT_FALSE(MessageOf<EConvertError>([&] { StrToPoint(QString::fromLatin1(bad)); }).isEmpty()) << bad;
    EXPECT_EQ(PointToStr(TPoint{12, -7}), "12;-7");

    // Exact halves go to the even neighbour, so 2.5 and -2.5 become 2 and -2 while 3.5 becomes 4.
    // The smallest excess over a half, as in 1.5000001, rounds up as usual.
    struct {
        double x, y;
        TPoint rounded;
    } rounding[] = {{2.5, 3.5, {2, 4}}, {-2.5, -0.5, {-2, 0}}, {0.49999, 1.5000001, {0, 2}}};
    for (auto& c : rounding) EXPECT_EQ(RoundPoint2d(TPoint2d{c.x, c.y}), c.rounded) << c.x << ", " << c.y;
}

TEST(PointText, DoublesInAnyLocale) {
    // A default-constructed QLocale takes the current default, which is kept here to be put back
    // at the end.
    QLocale saved;
    // Numbers are written with at most 15 significant digits, which turns 0.1 + 0.2 into 0.3. A
    // whole part of 15 digits is still written out, but one of 16 switches to an exponent. On the
    // small side 0.00001 stays plain and 1e-7 does not.
    struct {
        double x, y;
        const char* text;
    } cases[] = {
        {1.5, -2, "1.5;-2"},
        {0.1 + 0.2, 100, "0.3;100"},
        {1e20, 1e-7, "1E20;1E-7"},
        {0.00001, 123456789012345.0, "0.00001;123456789012345"},
        {1234567890123456.0, -0.000012345, "1.23456789012346E15;-0.000012345"},
    };
    for (auto& c : cases) EXPECT_EQ(Point2dToStr(TPoint2d{c.x, c.y}), QString::fromLatin1(c.text));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The decimal sign follows the default locale, so the semicolon is what keeps the two
    // coordinates apart.
    EXPECT_EQ(Point2dToStr(TPoint2d{1.5, 2.25}), "1,5;2,25");
    // Reading accepts both decimal signs under either locale, so text written under one can be
    // read under the other.
    EXPECT_EQ(StrToPoint2d("1,5;2.25"), (TPoint2d{1.5, 2.25}));
    // Here the comma is followed by a space and separates the numbers. A decimal point without
    // digits after it is allowed.
    EXPECT_EQ(StrToPoint2d("(-3, 4.)"), (TPoint2d{-3, 4}));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(StrToPoint2d("1,5;2.25"), (TPoint2d{1.5, 2.25}));
    EXPECT_FALSE(MessageOf<EConvertError>([] { StrToPoint2d("1.2.3;4"); }).isEmpty());
    EXPECT_FALSE(MessageOf<EConvertError>([] { StrToPoint2d("7"); }).isEmpty());
    // The default locale is shared by the whole process, so later tests would otherwise inherit
    // the one set here.
    QLocale::setDefault(saved);
}

TEST(ValueListStream, ByteListCountForms) {
    // Counts up to 250 take one byte. From 251 on, the byte fb comes first and the count follows
    // in four bytes, lowest first: 70000 is 0x11170, stored as 70 11 01 00.
    struct {
        int count;
        const char* head;
    } cases[] = {{0, "00"}, {1, "01"}, {250, "fa"}, {251, "fbfb000000"}, {70000, "fb70110100"}};
    for (auto& c : cases) {
        TListByte list;
        for (int i = 0; i < c.count; ++i) list.Add(uint8_t(i * 7));
        TMemoryStream stream;
        list.SaveToStream(stream);
        QByteArray head = Hex(c.head);
        EXPECT_EQ(stream.Bytes().left(head.size()).toHex(), head.toHex()) << c.count;
        EXPECT_EQ(stream.Size(), head.size() + c.count);
        stream.SetPosition(0);
        TListByte back;
        back.LoadFromStream(stream);
        EXPECT_EQ(Items(back), Items(list));
        // The load must stop right after the last item, or data stored behind the list would be
        // misread.
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(ValueListStream, RoundTripsAndLayout) {
    auto longs = MakeList<TListLongint>({1, -2});
    auto points = MakeList<TListPoint>({TPoint{3, -4}});
    auto doubles = MakeList<TListPoint2d>({TPoint2d{0.5, -1e300}});
    TMemoryStream stream;
    // The lists follow each other with nothing between them, so each load below depends on the one
    // before it having read exactly its own bytes.
    longs.SaveToStream(stream);
    points.SaveToStream(stream);
    doubles.SaveToStream(stream);
    // Each list starts with a four-byte count, lowest byte first, and -2 is stored as fe ff ff ff.
    // The 28 bytes reach up to the count of the double points: 12 + 12 + 4.
    EXPECT_EQ(stream.Bytes().left(28).toHex(),
              QByteArray("0200000001000000feffffff" "0100000003000000fcffffff" "01000000"));
    EXPECT_EQ(stream.Size(), 12 + 12 + 4 + 16);
    stream.SetPosition(0);
    TListLongint l;
    TListPoint p;
    TListPoint2d d;
    l.LoadFromStream(stream);
    p.LoadFromStream(stream);
    d.LoadFromStream(stream);
    EXPECT_EQ(Items(l), Items(longs));
    EXPECT_EQ(Items(p), Items(points));
    EXPECT_EQ(Items(d), Items(doubles));
}

TEST(ValueListStream, DamagedStreamsRaiseAndChangeNothing) {
    // The kind letter picks the list that reads the bytes in hex. The count 00000008 is 0x8000000,
    // which is too large for any list, and ffffff07 is 0x7ffffff, far more items than the bytes
    // that follow. For byte lists a first byte of fc or ff is neither a short count nor the mark
    // fb of a long one.
    struct Case {
        const char* what;
        const char* kind;  // B, L, P, D
        const char* hex;
    } cases[] = {
        {"empty stream", "B", ""},
        {"count bytes 252", "B", "fc00"},
        {"count byte 255", "B", "ff"},
        {"long count cut short", "B", "fb0100"},
        {"long count negative", "B", "fbffffffff"},
        {"bytes missing", "B", "0a0102"},
        {"huge long count", "B", "fbffffff07"},
        {"empty stream", "L", ""},
        {"count cut short", "L", "0100"},
        {"negative count", "L", "ffffffff"},
        {"count over the limit", "L", "00000008"},
        {"count over the bytes left", "L", "ffffff07" "01000000"},
        {"last item cut short", "L", "02000000" "01000000" "0200"},
        {"huge count", "P", "ffffff07"},
        {"half a point", "P", "01000000" "01000000"},
        {"huge count", "D", "ffffff07" "00000000"},
        {"negative count", "D", "00000080"},
        {"half a point", "D", "01000000" "0000000000000000"},
    };
    for (const Case& c : cases) {
        TListByte b = MakeList<TListByte, uint8_t>({42});
        TListLongint l = MakeList<TListLongint>({42});
        TListPoint p = MakeList<TListPoint>({TPoint{4, 2}});
        TListPoint2d d = MakeList<TListPoint2d>({TPoint2d{4, 2}});
        // The casts give the branches one common type, which the conditional operator needs for
        // pointers to different classes.
        TListCustom* list = *c.kind == 'B' ? static_cast<TListCustom*>(&b)
                            : *c.kind == 'L' ? static_cast<TListCustom*>(&l)
                            : *c.kind == 'P' ? static_cast<TListCustom*>(&p)
                                             : static_cast<TListCustom*>(&d);
        QByteArray bytes = Hex(c.hex);
        TSpanStream stream(bytes);
        test::AllocWatch watch;
        EXPECT_EQ(MessageOf<EReadError>([&] { list->LoadFromStream(stream); }), "Invalid stream format")
            << c.kind << ": " << c.what;
        // The count must be checked against the bytes left before storage is made for it. Trusting
        // 0x7ffffff would ask for about 512 MB in the integer list.
        EXPECT_LT(watch.Largest(), 4096u) << c.kind << ": " << c.what;
        EXPECT_EQ(list->Count(), 1) << c.kind << ": " << c.what;
        EXPECT_EQ(b.GetItem(0), 42);
        EXPECT_EQ(l.GetItem(0), 42);
        EXPECT_EQ(p.GetItem(0), (TPoint{4, 2}));
        EXPECT_EQ(d.GetItem(0), (TPoint2d{4, 2}));
    }
}

TEST(ValueListProperties, RoundTrip) {
    TListByte bytes = MakeList<TListByte, uint8_t>({0, 255, 7});
    // The values sit at the edges of the integer sizes: -128 and 127 fit one byte, 128 needs two
    // and -32769 needs four.
    TListLongint longs = MakeList<TListLongint>({0, -128, 127, 128, -32769, INT32_MIN, INT32_MAX});
    TListPoint points = MakeList<TListPoint>({TPoint{-1, 70000}});
    TListPoint2d doubles = MakeList<TListPoint2d>({TPoint2d{0.1, -2.5e-300}, TPoint2d{3, 4}});
    TListCustom* lists[] = {&bytes, &longs, &points, &doubles};
    for (TListCustom* list : lists) {
        TMemoryStream stream;
        TWriter(stream).WriteProperties(*list);
        stream.SetPosition(0);
        std::unique_ptr<TListCustom> back;
        if (list == &bytes) back = std::make_unique<TListByte>();
        if (list == &longs) back = std::make_unique<TListLongint>();
        if (list == &points) back = std::make_unique<TListPoint>();
        if (list == &doubles) back = std::make_unique<TListPoint2d>();
        // Nine zero items are there beforehand, so the test fails if reading adds to the list and
        // does not replace its content.
        back->SetCount(9);
        TReader(stream).ReadProperties(*back);
        EXPECT_EQ(stream.Position(), stream.Size()) << list->ClassName().toStdString();
        QStringList a, b;
        // The lists are known here only by their base class, so they are compared through their
        // text lines.
        list->AssignTo(a);
        back->AssignTo(b);
        EXPECT_EQ(a, b) << list->ClassName().toStdString();
    }
    EXPECT_EQ(Items(doubles)[1], (TPoint2d{3, 4}));

    // The property name is stored, and an empty list stores nothing but the end marker.
    TMemoryStream named;
    TWriter(named).WriteProperties(bytes);
    // 05 is the length of the name, 0203 the count as a one-byte integer, 00ff07 the items and the
    // last 00 the end marker.
    EXPECT_EQ(named.Bytes().toHex(), QByteArray("05") + QByteArray("Bytes").toHex() + "0203" "00ff07" "00");
    TMemoryStream empty;
    TListPoint2d none;
    TWriter(empty).WriteProperties(none);
    EXPECT_EQ(empty.Bytes(), QByteArray(1, '\0'));
}

TEST(ValueListProperties, DamagedPropertiesRaise) {
    // Builds a stored name, one length byte followed by the characters.
    auto name = [](const char* n) { return QByteArray(1, char(strlen(n))) + QByteArray(n); };
    // An integer list knows only the property Longs, so Points is refused. In the case with
    // missing bytes, 04 announces a four-byte integer but a single byte follows.
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"count over the bytes left", name("Longs") + Hex("04ffffff07") + Hex("0201"), "Invalid stream format"},
        {"negative count", name("Longs") + Hex("02ff00"), "Invalid stream format"},
        {"value of another kind", name("Longs") + Hex("0201" "1500"), "Invalid property value"},
        {"unknown property", name("Points") + Hex("0200"), "Property Points does not exist"},
        {"bytes missing", name("Longs") + Hex("0201" "0400"), "Stream read error"},
        {"no end marker", QByteArray(), "Stream read error"},
    };
    for (const Case& c : cases) {
        TListLongint list = MakeList<TListLongint>({42});
        TSpanStream stream(c.bytes);
        test::AllocWatch watch;
        EXPECT_EQ(MessageOf<EReadError>([&] { TReader(stream).ReadProperties(list); }), QString::fromLatin1(c.message))
            << c.what;
        EXPECT_LT(watch.Largest(), 4096u) << c.what;
        // The items read before the error must not reach the list, which still holds its 42.
        EXPECT_EQ(Items(list), (std::vector<int32_t>{42})) << c.what;
    }
}

namespace {
// Tracks its own lifetime: the constructor enters the object in the set and the destructor takes
// it out, so the set shows which objects still exist. The set is held by reference and must
// outlive them.
struct Counted {
    explicit Counted(std::set<Counted*>& alive) : alive_(alive) { alive_.insert(this); }
    ~Counted() {
        // erase returns how many entries it removed, so a second destruction of the same object
        // would give 0.
        EXPECT_EQ(alive_.erase(this), 1u) << "freed twice";
    }
    std::set<Counted*>& alive_;
};
} // namespace

TEST(PointerList, OwnedObjectRoutines) {
    std::set<Counted*> alive;
    auto* a = new Counted(alive);
    auto* b = new Counted(alive);
    // The object a is listed three times and there is a null entry. Each object must be freed once
    // and the null passed over.
    std::vector<Counted*> list{a, b, a, nullptr, a};
    FreeListObjects(list);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(alive.empty());

    auto* c = new Counted(alive);
    auto* d = new Counted(alive);
    QList<Counted*> shared{c, d, c};
    DeleteListObject(shared, 0);  // c is still listed: kept
    EXPECT_EQ(alive.size(), 2u);
    // The first deletion moved the entries up, so the list is now d, c and the remaining c is at
    // index 1.
    DeleteListObject(shared, 1);  // the last entry of c: freed
    EXPECT_EQ(alive.size(), 1u);
    EXPECT_EQ(shared, QList<Counted*>{d});
    EXPECT_EQ(MessageOf<EListError>([&] { DeleteListObject(shared, 1); }), "List index out of bounds (1)");

    QList<Counted*> other{nullptr, nullptr};
    // Swaps the contents only: shared gets the two nulls, other gets d, and nothing is freed.
    ExchangeLists(shared, other);
    EXPECT_EQ(shared.size(), 2);
    EXPECT_EQ(other, QList<Counted*>{d});
    // The first list is the source. The two nulls in shared are replaced, not added to.
    CopyListItems(other, shared);
    EXPECT_EQ(shared, other);
    // Both lists hold d now, so only one of them may free it. The entry left in other must not be
    // followed afterwards.
    FreeListObjects(shared);
    EXPECT_TRUE(alive.empty());
}
