/*
 * Checks text helpers: replacing, hex and number conversion, splitting, trimming, word search and
 * UTF-8 decoding. Tables of literal inputs go through each function, with Q turning UTF-8 literals
 * into QString and ConvertErrorOf turning a thrown conversion error into its message for
 * comparison. Output variables and lists often start with a marker value, which shows whether a
 * call replaces, extends or leaves them. Only the locale test changes process-wide state, and it
 * puts the old default back at its end.
 */
#include "foundation/strings.h"
#include "platform/exception.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <vector>

using namespace glint;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// The message of the conversion error raised by f, or "(none)".
template <typename F>
QString ConvertErrorOf(F f) {
    // Only EConvertError is caught; an exception of another type leaves the helper and fails the
    // test.
    try {
        f();
    } catch (const EConvertError& e) {
        return e.Message();
    }
    return QStringLiteral("(none)");
}

} // namespace

TEST(Strings, ReplaceAllNeverRescansTheReplacement) {
    struct Case { const char *text, *oldText, *newText, *expected; };
    // Matching runs from left to right without overlaps: in "aaa" the first two letters become "b"
    // and the last stays, giving "ba". An empty search text changes nothing.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abcabc", "bc", "", "aa"}, {"aaaa", "aa", "b", "bb"},
        {"aaa", "aa", "b", "ba"},     {"ABC", "b", "x", "ABC"},    {"abc", "", "x", "abc"},
        {"", "a", "b", ""},           {"x.y.z", ".", "\\.", "x\\.y\\.z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAll(Q(c.text), Q(c.oldText), Q(c.newText)), Q(c.expected)) << c.text;
}

TEST(Hex, BytesToHex) {
    const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x9c};
    // The separator goes between bytes only, so a single byte has none after it.
    EXPECT_EQ(BytesToHex(bytes, 2, u' '), "0A FF");
    EXPECT_EQ(BytesToHex(bytes, 4), "0AFF009C");
    EXPECT_EQ(BytesToHex(bytes, 1, u','), "0A");
    EXPECT_EQ(BytesToHex(bytes, 0, u' '), "");
    EXPECT_EQ(BytesToHex(QByteArray("\x01\xab", 2), u'-'), "01-AB");
}

TEST(Hex, HexToBytesStopsAtTheTextEndOrMaxIndex) {
    struct Case { const char* text; int maxIndex; QChar separator; std::vector<uint8_t> expected; };
    // maxIndex is the last index that may be written, not a count: 0 allows one byte and -1 none.
    // An odd digit at the end forms a byte by itself, so "0A1" gives 0x0A, 0x01. Repeated
    // separators do not produce empty bytes.
    const Case cases[] = {
        {"0A1", 10, QChar(), {0x0A, 0x01}},
        {"0A1", 0, QChar(), {0x0A}},
        {"0aff", 10, QChar(), {0x0A, 0xFF}},
        {"0AFF12", 1, QChar(), {0x0A, 0xFF}},
        {"", 10, QChar(), {}},
        {"0A", -1, QChar(), {}},
        {"0A FF 1", 10, u' ', {0x0A, 0xFF, 0x01}},
        {"  0A  ff ", 10, u' ', {0x0A, 0xFF}},
        {"0A,FF,12", 1, u',', {0x0A, 0xFF}},
    };
    for (const Case& c : cases) {
        // A guard byte after the room the caller gave shows any write beyond maxIndex.
        std::vector<uint8_t> buffer(size_t(std::max(c.maxIndex + 1, 0)) + 1, 0xEE);
        const int n = HexToBytes(Q(c.text), buffer.data(), c.maxIndex, c.separator);
        ASSERT_EQ(n, int(c.expected.size())) << c.text;
        for (int i = 0; i < n; ++i) EXPECT_EQ(buffer[size_t(i)], c.expected[size_t(i)]) << c.text << " byte " << i;
        EXPECT_EQ(buffer.back(), 0xEE) << c.text;
    }
}

TEST(Hex, HexToBytesRejectsNonHexPairs) {
    uint8_t buffer[8];
    struct Case { const char* text; QChar separator; const char* message; };
    // Without a separator the text is cut into pairs, so "0A z" fails on " z". With one, a whole
    // token is judged, and "123" is refused rather than cut.
    const Case cases[] = {
        {"0G", QChar(), "'0G' is not a valid integer value"},
        {"0A z", QChar(), "' z' is not a valid integer value"},
        {"0A 123", u' ', "'123' is not a valid integer value"},
        {"0A -1", u' ', "'-1' is not a valid integer value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertErrorOf([&] { HexToBytes(Q(c.text), buffer, 7, c.separator); }), Q(c.message)) << c.text;
}

TEST(Hex, SeparatedFormRoundTripsWithBytesToHex) {
    const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF, 0x10};
    uint8_t back[5] = {};
    // Five bytes need a maxIndex of 4, the last index of back.
    ASSERT_EQ(HexToBytes(BytesToHex(bytes, 5, u' '), back, 4, u' '), 5);
    EXPECT_TRUE(std::equal(bytes, bytes + 5, back));
    ASSERT_EQ(HexToBytes(BytesToHex(bytes, 5), back, 4), 5);
    EXPECT_TRUE(std::equal(bytes, bytes + 5, back));
}

TEST(Numbers, StrToFloatAnySepTakesCommaOrPoint) {
    struct Case { const char* text; double expected; };
    const Case cases[] = {{"1,5", 1.5}, {"1.5", 1.5}, {"-0,25", -0.25}, {"3", 3}, {" 2.5 ", 2.5}, {"1e3", 1000}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToFloatAnySep(Q(c.text)), c.expected) << c.text;
    // Mixed or repeated separators are refused, not read as thousands marks. So are infinities,
    // NaN and 1e999, which exceeds the range of double.
    for (const char* bad : {"", "abc", "1,5.3", "1.5,3", "1..5", "inf", "nan", "1e999"})
        EXPECT_EQ(ConvertErrorOf([&] { StrToFloatAnySep(Q(bad)); }),
                  QStringLiteral("'%1' is not a valid floating point value").arg(Q(bad)))
            << bad;
}

TEST(Numbers, TryTextToFloatFollowsTheLocale) {
    // A default-constructed QLocale copies the current default, which is put back at the end so
    // that later tests are unaffected.
    const QLocale saved;
    double v = -1;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(TryTextToFloat(Q("1,5"), v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(TryTextToFloat(Q("1.000,5"), v)); // no thousands separators
    QLocale::setDefault(QLocale::c());
    EXPECT_TRUE(TryTextToFloat(Q("-2.75"), v));
    EXPECT_DOUBLE_EQ(v, -2.75);
    // The three refused texts must leave v at 7.
    v = 7;
    EXPECT_FALSE(TryTextToFloat(Q("1,5"), v));
    EXPECT_FALSE(TryTextToFloat(Q("x"), v));
    EXPECT_FALSE(TryTextToFloat(Q(""), v));
    EXPECT_EQ(v, 7);
    QLocale::setDefault(saved);
}

TEST(Numbers, ValIntReadsAsTheRunTimeParser) {
    struct Case { const char* text; bool ok; int value; };
    // Hex may fill all 32 bits, so $FFFFFFFF wraps to -1, while decimal must fit the signed range
    // and 2147483648 fails. Blanks are accepted before the number but not after it.
    const Case cases[] = {
        {"123", true, 123},         {"  42", true, 42},           {"-7", true, -7},
        {"+7", true, 7},            {"$FF", true, 255},           {"0x10", true, 16},
        {"x1f", true, 31},          {"-$10", true, -16},          {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN}, {"007", true, 7},
        {"2147483648", false, 0},   {"$100000000", false, 0},     {"12a", false, 0},
        {"1 ", false, 0},           {"", false, 0},               {"-", false, 0},
        {"$", false, 0},            {"1.5", false, 0},            {"--1", false, 0},
    };
    for (const Case& c : cases) {
        // The marker 99 shows that a failed parse leaves the output alone.
        int v = 99;
        EXPECT_EQ(ValInt(Q(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 99) << c.text;
    }
}

TEST(Numbers, TextToRectReadsFourRuns) {
    struct Case { const char* text; int l, t, r, b; };
    // A run consists of digits and signs; other characters merely separate runs. Anything after
    // the fourth run is ignored, such as the 9 in the second row.
    const Case cases[] = {
        {"1 2 3 4", 1, 2, 3, 4},
        {"\"16 -3 +5 7 9\"", 16, -3, 5, 7},
        {"w=32,h=32;c=2 / 1", 32, 32, 2, 1},
        {"1 2 3 0x10", 1, 2, 3, 0}, // "0x10" is the runs "0" and "10"
    };
    for (const Case& c : cases) {
        // The third and fourth numbers are the right and bottom coordinates themselves, not a
        // width and height.
        const QRect r = TextToRect(Q(c.text));
        EXPECT_EQ(r.left(), c.l) << c.text;
        EXPECT_EQ(r.top(), c.t) << c.text;
        EXPECT_EQ(r.right(), c.r) << c.text;
        EXPECT_EQ(r.bottom(), c.b) << c.text;
    }
    struct Bad { const char* text; const char* message; };
    // A missing run is reported as an empty text. A sign on its own still counts as a run, so "1 +
    // 3 4" fails at "+" rather than skipping it.
    const Bad bad[] = {
        {"1 2 3", "'' is not a valid integer value"},
        {"1 2 3 4-", "'4-' is not a valid integer value"},
        {"1 + 3 4", "'+' is not a valid integer value"},
        {"99999999999 1 2 3", "'99999999999' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
    };
    for (const Bad& c : bad) EXPECT_EQ(ConvertErrorOf([&] { TextToRect(Q(c.text)); }), Q(c.message)) << c.text;
}

TEST(Strings, ShortenMiddle) {
    const QString twenty = Q("abcdefghijklmnopqrst");
    struct Case { int n; const char* expected; };
    // n / 2 - 1 characters stay in front and n / 2 at the end: n = 10 keeps 4 and 5. A text no
    // longer than n is returned whole.
    const Case cases[] = {
        {20, "abcdefghijklmnopqrst"}, {30, "abcdefghijklmnopqrst"}, {10, "abcd...pqrst"},
        {11, "abcd...pqrst"},         {12, "abcde...opqrst"},      {4, "a...st"},
        {1, "..."},                   {0, "..."},                  {-3, "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortenMiddle(twenty, c.n), Q(c.expected)) << c.n;
    const QString fifty(50, u'x');
    // The result can exceed the requested length: 19 + 3 + 20 = 42 for a limit of 40.
    EXPECT_EQ(ShortenMiddle(fifty, 40).size(), 42);
}

TEST(Strings, IncrementName) {
    struct Case { const char *name, *expected; };
    // Only the digits at the very end count, so "9a9" becomes "9a10", and "img9x", which ends in a
    // letter, gets a 1 appended. A carry may lengthen the number, as in "99" to "100".
    const Case cases[] = {
        {"", "1"},         {"abc", "abc1"},       {"a9", "a10"},      {"x19", "x20"},
        {"99", "100"},     {"2", "3"},            {"a09", "a10"},     {"Layer 1", "Layer 2"},
        {"img9x", "img9x1"}, {"9a9", "9a10"},     {"name 99", "name 100"},
    };
    for (const Case& c : cases) EXPECT_EQ(IncrementName(Q(c.name)), Q(c.expected)) << c.name;
}

TEST(Strings, SplitNameValue) {
    struct Case { const char *text, *name, *value; };
    // The first '=' divides the text, and both parts lose surrounding blanks and control
    // characters. Without '=', the whole text becomes the name untrimmed.
    const Case cases[] = {
        {" a = b ", "a", "b"}, {"a=b=c", "a", "b=c"}, {" x ", " x ", ""},
        {"=v", "", "v"},       {"k=", "k", ""},       {"\tk\x01=\x02v\t", "k", "v"},
    };
    for (const Case& c : cases) {
        // Both outputs start as "old" so that a part left unset would show.
        QString name = "old", value = "old";
        SplitNameValue(Q(c.text), name, value);
        EXPECT_EQ(name, Q(c.name)) << c.text;
        EXPECT_EQ(value, Q(c.value)) << c.text;
    }
}

TEST(Strings, PosFrom) {
    struct Case { const char *sub, *text; int start, expected; };
    // Positions count from 1 and 0 means not found. A start of 0 acts like 1; a start past the end
    // or an empty search text finds nothing.
    const Case cases[] = {
        {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 0, 2}, {"b", "abcb", 4, 4},
        {"b", "abcb", 5, 0}, {"", "abc", 1, 0},   {"bc", "abcb", 3, 0}, {"B", "abcb", 1, 0},
        {"x", "", 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PosFrom(Q(c.sub), Q(c.text), c.start), c.expected) << c.sub << " in " << c.text;
}

TEST(Strings, StrInArray) {
    const QStringList list{"one", "two", "three"};
    EXPECT_TRUE(StrInArray("two", list));
    EXPECT_FALSE(StrInArray("Two", list));
    // The third argument is the last index searched, so 1 covers "one" and "two". An index beyond
    // the list covers all of it, and -1 covers nothing.
    EXPECT_TRUE(StrInArray("two", list, 1));
    EXPECT_FALSE(StrInArray("three", list, 1));
    EXPECT_TRUE(StrInArray("three", list, 10));
    EXPECT_FALSE(StrInArray("one", list, -1));
}

TEST(Strings, SplitAndFields) {
    struct Case { const char* text; QStringList string, fields; };
    // SplitString drops empty parts; SplitFields keeps them but adds none after a final separator.
    // So ",,a,," gives one part in the first and four in the second.
    const Case cases[] = {
        {"a,,b", {"a", "b"}, {"a", "", "b"}},
        {"a,", {"a"}, {"a"}},
        {",,a,,", {"a"}, {"", "", "a", ""}},
        {"", {}, {}},
        {",", {}, {""}},
        {"abc", {"abc"}, {"abc"}},
    };
    for (const Case& c : cases) {
        // The stale entry must vanish, which shows that both functions replace the list.
        QStringList list{"stale"};
        SplitString(Q(c.text), u',', list);
        EXPECT_EQ(list, c.string) << c.text;
        list = QStringList{"stale"};
        SplitFields(Q(c.text), u',', list);
        EXPECT_EQ(list, c.fields) << c.text;
    }
}

TEST(Strings, GetField) {
    struct Case { const char* text; int n; const char* expected; };
    // Fields count from 0. An empty field and an index outside the text both give an empty string,
    // so the caller cannot tell them apart.
    const Case cases[] = {
        {"a;b;;c", 0, "a"}, {"a;b;;c", 1, "b"}, {"a;b;;c", 2, ""}, {"a;b;;c", 3, "c"},
        {"a;b;;c", 4, ""},  {"a;b;;c", -1, ""}, {"", 0, ""},        {";x", 1, "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetField(Q(c.text), u';', c.n), Q(c.expected)) << c.text << ' ' << c.n;
}

TEST(Strings, ReadShortStringsStaysInsideItsBuffer) {
    struct Case { std::vector<uint8_t> bytes; QStringList expected; };
    // Each entry is a length byte followed by that many characters: 3, 'a', 'b', 'c' gives "abc",
    // and the next byte is a length again. Reading stops at the first entry that does not fit, and
    // earlier ones are kept.
    const Case cases[] = {
        {{3, 'a', 'b', 'c', 1, 'x'}, {"abc", "x"}},
        {{0, 2, 'h', 'i'}, {"", "hi"}},
        {{1, 'a', 7}, {"a"}},                // a last lone byte is never read as a length
        {{5, 'a', 'b'}, {}},                 // claims more bytes than the block holds
        {{2, 'o', 'k', 255, 'z'}, {"ok"}},   // good entry, then a damaged one
        {{0xFF}, {}},
    };
    for (const Case& c : cases) {
        // Exactly sized heap blocks: a read past the end shows under ASan.
        auto block = std::make_unique<uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), block.get());
        // Entries are appended, so the one already present must stay in front.
        QStringList list{"kept"};
        ReadShortStrings(block.get(), qsizetype(c.bytes.size()), list);
        EXPECT_EQ(list, QStringList{"kept"} + c.expected);
    }
    // Bytes above 0x7F need a code page to become characters; here the length 2 covers two
    // single-byte Cyrillic letters.
    const uint8_t cyrillic[] = {2, 0xC0, 0xFF};
    QStringList list;
    ReadShortStrings(cyrillic, 3, list, TCodePage::Cp1251);
    EXPECT_EQ(list, QStringList{Q("Ая")});
}

TEST(Strings, ReverseAndTrimLists) {
    struct Case { QStringList in, reversed; };
    // Odd and even counts are both covered, because with an odd count the middle entry has no
    // partner and must stay in place.
    const Case cases[] = {{{}, {}}, {{"a"}, {"a"}}, {{"a", "b"}, {"b", "a"}}, {{"a", "b", "c"}, {"c", "b", "a"}},
                          {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}}};
    for (const Case& c : cases) {
        QStringList l = c.in;
        ReverseStrings(l);
        EXPECT_EQ(l, c.reversed);
    }
    // Entries that are empty after trimming are removed, including one holding just a control
    // character. Spaces inside an entry stay.
    QStringList l{" a ", "  ", "\tb\r", "", "\x01", "c d"};
    TrimStringList(l);
    EXPECT_EQ(l, (QStringList{"a", "b", "c d"}));
}

TEST(Strings, FindWholeWord) {
    struct Case { const char *word, *text; int expected; };
    // A hit counts only with a separator or the text's edge on both sides, and the search goes on
    // after a rejected one: "concat cat" passes over position 4 and returns 8. Underscore
    // separates words; digits and Cyrillic letters do not.
    const Case cases[] = {
        {"cat", "cat", 1},         {"cat", "a cat.", 3},   {"cat", "cat-like", 1}, {"cat", "concat", 0},
        {"cat", "cats", 0},        {"cat", "concat cat", 8}, {"cat", "", 0},       {"", "cat", 0},
        {"cat", "1cat", 0},        {"cat", "_cat_", 2},    {"cat", "Cat", 0},      {"cat", "ѐcat", 0},
        {"cat", "catЖ", 0},        {"a b", "xa b a b", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(FindWholeWord(Q(c.word), Q(c.text)), c.expected) << c.word << " in " << c.text;
    EXPECT_TRUE(IsWordSeparator(u'-'));
    EXPECT_TRUE(IsWordSeparator(QChar(0x7F)));
    EXPECT_FALSE(IsWordSeparator(u'z'));
    // Among the characters tried here, 0x7F separates words but the no-break space 0xA0 does not.
    EXPECT_FALSE(IsWordSeparator(QChar(0xA0)));
}

TEST(Strings, CaseAndDigitHelpers) {
    // CapitalizeWord also lowers the rest of the text, while UpperFirst changes just the first
    // character.
    EXPECT_EQ(CapitalizeWord(Q("hELLO wORLD")), Q("Hello world"));
    EXPECT_EQ(CapitalizeWord(Q("ÉCOLE")), Q("École")); // only ASCII letters change
    EXPECT_EQ(CapitalizeWord(Q("")), Q(""));
    EXPECT_EQ(UpperFirst(Q("abc DEF")), Q("Abc DEF"));
    EXPECT_EQ(UpperFirst(Q("ábc")), Q("ábc"));
    // The Arabic-Indic digit is dropped, although QChar::isDigit would accept it.
    EXPECT_EQ(KeepDigits(Q("a1b2-3 ٤")), Q("123"));
}

TEST(Utf8, DecodesStrictly) {
    struct Case { QByteArray bytes; QString expected; };
    // One defect empties the whole result, so "ok" followed by a truncated sequence yields
    // nothing, not "ok". An empty result can therefore mean either empty or malformed input. Code
    // points above 0xFFFF become surrogate pairs: U+1F600 minus 0x10000 is 0xF600, which splits
    // into 0xD83D and 0xDE00. The explicit length 3 keeps the bytes after the embedded NUL.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {QByteArray("a\0b", 3), QString(QChar(u'a')) + QChar(u'\0') + QChar(u'b')},
        {"\xC3\xA9", Q("é")},
        {"\xD0\x96\xD1\x91", Q("Жё")},
        {"\xE2\x82\xAC", Q("€")},
        {"\xEF\xBF\xBF", QString(QChar(0xFFFF))},
        {"\xF0\x9F\x98\x80", QString::fromUtf16(u"\xD83D\xDE00")},
        {"x\xF4\x8F\xBF\xBFy", QString::fromUtf16(u"x\xDBFF\xDFFFy")},
        // Overlong forms, surrogates, beyond U+10FFFF, truncation, stray bytes: all empty.
        {"\xC0\xAF", ""},
        {"\xC1\xBF", ""},
        {"\xE0\x80\xAF", ""},
        {"\xE0\x9F\xBF", ""},
        {"\xF0\x80\x80\xAF", ""},
        {"\xF0\x8F\xBF\xBF", ""},
        {"\xED\xA0\x80", ""},
        {"\xED\xBF\xBF", ""},
        {"\xF4\x90\x80\x80", ""},
        {"\xF8\x88\x80\x80\x80", ""},
        {"ok\xE2\x82", ""},
        {"\x80", ""},
        {"ab\xFF", ""},
        {"\xC3\x28", ""},
        {"\xF0\x9F\x98", ""},
    };
    // The input is shown as hex on failure, since malformed bytes would not print readably.
    for (const Case& c : cases) EXPECT_EQ(Utf8ToWide(c.bytes), c.expected) << c.bytes.toHex().constData();
}
