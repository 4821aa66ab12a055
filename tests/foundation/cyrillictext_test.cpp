#include "foundation/cyrillictext.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

using namespace glint;

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

// Plain dynamic-programming matcher over the same character classes, as an independent check
// of the backtracking one (ASCII names and masks only).
bool ReferenceMatch(const QString& name, const QString& mask) {
    if (name == mask || mask == "*") return true;
    if (name.isEmpty() || mask.isEmpty()) return false;
    const qsizetype n = name.size(), m = mask.size();
    // ok[i][p]: mask[i..] matches name[p..]
    std::vector<std::vector<char>> ok(size_t(m + 1), std::vector<char>(size_t(n + 1), 0));
    ok[size_t(m)][size_t(n)] = 1;
    for (qsizetype i = m - 1; i >= 0; --i) {
        for (qsizetype p = n; p >= 0; --p) {
            const QChar mc = mask[i];
            bool r;
            if (mc == u'*') {
                r = ok[size_t(i + 1)][size_t(p)] || (p < n && ok[size_t(i)][size_t(p + 1)]);
            } else if (p == n) {
                r = false;
            } else {
                const QChar c = name[p];
                const bool one = c == mc || mc == u'@' || (mc == u'#' && c.isDigit()) ||
                                 (mc == u'?' && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')));
                r = one && ok[size_t(i + 1)][size_t(p + 1)];
            }
            ok[size_t(i)][size_t(p)] = r;
        }
    }
    return ok[0][0];
}

// Every text of length 0..maxLength over the alphabet.
std::vector<QString> AllTexts(const QString& alphabet, int maxLength) {
    std::vector<QString> out{QString()};
    size_t from = 0;
    for (int len = 1; len <= maxLength; ++len) {
        const size_t to = out.size();
        for (size_t k = from; k < to; ++k)
            for (QChar c : alphabet) out.push_back(out[k] + c);
        from = to;
    }
    return out;
}

} // namespace

TEST(UpCase1251, FoldsAsciiAndCyrillicLettersOfThePage) {
    struct Case { const char *in, *out; };
    const Case cases[] = {
        {"a", "A"}, {"z", "Z"}, {"A", "A"}, {"1", "1"}, {"*", "*"},
        {"а", "А"}, {"я", "Я"}, {"ж", "Ж"}, {"ё", "Ё"}, {"Ё", "Ё"}, {"Я", "Я"},
        {"і", "і"},  // byte 0xB3: not folded by the page's rule
        {"ў", "ў"},  // byte 0xA2
        {"é", "é"}, {"ß", "ß"}, {"ä", "ä"}, // not in the page at all
    };
    for (const Case& c : cases) EXPECT_EQ(QString(UpCase1251(Q(c.in)[0])), Q(c.out)) << c.in;
}

TEST(FileMask, MatchesTable) {
    struct Case { const char *name, *mask; bool fold, expected; };
    const Case cases[] = {
        // Everyday masks.
        {"icon12.ico", "icon##.ico", false, true},
        {"icon12.ico", "*.ico", false, true},
        {"icon12.ico", "i*12*", false, true},
        {"icon12.ico", "@con*", false, true},
        {"icon1a.ico", "icon##.ico", false, false},
        {"Icon.ICO", "*.ico", true, true},
        {"Icon.ICO", "*.ico", false, false},
        {"report", "report", false, true},
        {"", "*", false, true},
        {"", "", false, true},
        {"", "a", false, false},
        {"a", "", false, false},
        {"README", "*.*", false, false},
        // A star covers only what is left after the characters before it.
        {"ab", "a*b", false, true},
        {"ab", "a*ab", false, false},
        {"aab", "a*ab", false, true},
        {"ab", "ab*b", false, false},
        {"ab", "ab*", false, true},
        // Two stars in a row act as one.
        {"abc", "a**c", false, true},
        {"ac", "a**c", false, true},
        {"abc", "**", false, true},
        {"x.ico", "**.ico", false, true},
        {"x.icon", "**.ico", false, false},
        {"", "**", false, false},
        // Backtracking past a tempting early match.
        {"abcabcabd", "*abd", false, true},
        {"mississippi", "m*iss*ppi", false, true},
        {"mississippi", "m*iss*ppx", false, false},
        {"aaaa", "a*a*a*a*a", false, false},
        {"aaaaa", "a*a*a*a*a", false, true},
        // Character classes.
        {"x", "@", false, true},
        {"xy", "@", false, false},
        {"a1", "?#", false, true},
        {"1a", "?#", false, false},
        {"Я1", "?#", false, true},
        {"ё", "?", false, true},
        {"Ё", "?", false, true},
        {"і", "?", false, false},
        {"é", "?", false, false},
        {"_", "?", false, false},
        {"٣", "#", false, false},
        {"😀.png", "@.png", false, true},
        {"😀.png", "@@.png", false, false},
        // Cyrillic folding.
        {"ПРИВЕТ.TXT", "привет.*", true, true},
        {"ПРИВЕТ.TXT", "привет.*", false, false},
        {"ёлка", "ЁЛКА", true, true},
        {"École", "éCOLE", true, false}, // é is outside the page's folding
        // Mask characters in the name.
        {"a*b", "a*b", false, true},
        {"a#b", "a#b", false, true},
        {"a?b", "a?b", false, true},
        {"a#", "a?", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesFileMask(Q(c.name), Q(c.mask), c.fold), c.expected)
            << c.name << " / " << c.mask << (c.fold ? " (fold)" : "");
}

TEST(FileMask, AgreesWithAPlainMatcherOnEveryShortText) {
    const std::vector<QString> names = AllTexts("ab1", 4);
    const std::vector<QString> masks = AllTexts("ab*#?@", 4);
    int mismatches = 0;
    for (const QString& mask : masks)
        for (const QString& name : names)
            if (MatchesFileMask(name, mask, false) != ReferenceMatch(name, mask) && ++mismatches <= 10)
                ADD_FAILURE() << qPrintable(name) << " / " << qPrintable(mask);
    EXPECT_EQ(mismatches, 0);
}

TEST(FileMask, ManyStarsOnALongNameStayPolynomial) {
    // Exponential backtracking would not finish on this; the greedy-star walk does at once.
    const QString name = QString(3000, u'a') + u'b';
    EXPECT_FALSE(MatchesFileMask(name, "*a*a*a*a*a*a*a*a*a*a*a*a*c", false));
    EXPECT_TRUE(MatchesFileMask(name, "*a*a*a*a*a*a*a*a*a*a*a*a*b", false));
}
