#include "foundation/cyrillictext.h"
#include "platform/codepage.h"
#include <vector>

namespace glint {

namespace {

// The byte of a character in code page 1251, -1 when the page has none.
int Byte1251(char32_t ch) { return ch > 0xFFFF ? -1 : CodePageByte(char16_t(ch), TCodePage::Cp1251); }

bool IsLetter1251(char32_t ch) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return true;
    if (ch < 0x80) return false;
    const int b = Byte1251(ch);
    return b == 0xA8 || b == 0xB8 || b >= 0xC0;
}

char32_t Fold(char32_t ch) { return ch > 0xFFFF ? ch : UpCase1251(QChar(char16_t(ch))).unicode(); }

// Surrogate pairs joined; a lone surrogate stays as it is, so unequal ones never compare equal.
std::vector<char32_t> CodePoints(const QString& text) {
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(c, text[k + 1]));
            ++k;
        } else {
            out.push_back(c.unicode());
        }
    }
    return out;
}

} // namespace

QChar UpCase1251(QChar ch) {
    const char16_t u = ch.unicode();
    if (u < 0x80) return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 32)) : ch;
    const int b = CodePageByte(u, TCodePage::Cp1251);
    if (b >= 0xE0) return QChar(CodePageChar(uint8_t(b - 32), TCodePage::Cp1251));
    if (b == 0xB8) return QChar(CodePageChar(0xA8, TCodePage::Cp1251));
    return ch;
}

bool MatchesFileMask(const QString& name, const QString& mask, bool foldCase) {
    if (name == mask || mask == QStringLiteral("*")) return true;
    if (name.isEmpty() || mask.isEmpty()) return false;

    // Whole code points, so that '@' and '?' take one character even outside the 16-bit range.
    std::vector<char32_t> s = CodePoints(name), m = CodePoints(mask);
    if (foldCase) {
        for (char32_t& c : s) c = Fold(c);
        for (char32_t& c : m) c = Fold(c);
    }
    // Character classes of the name, worked out once rather than at every comparison.
    std::vector<bool> letter(s.size());
    for (size_t k = 0; k < s.size(); ++k) letter[k] = IsLetter1251(s[k]);

    auto matchesOne = [&](size_t p, char32_t mc) {
        const char32_t c = s[p];
        if (c == mc || mc == '@') return true;
        if (mc == '#') return c >= '0' && c <= '9';
        if (mc == '?') return bool(letter[p]);
        return false;
    };

    // Greedy star with backtracking to the last star only: each star retries at most once per
    // name position, so the work is bounded by name length x mask length.
    size_t p = 0, i = 0;
    size_t starMask = SIZE_MAX, starName = 0;
    while (p < s.size()) {
        if (i < m.size() && m[i] == '*') {
            starMask = i++;
            starName = p;
        } else if (i < m.size() && matchesOne(p, m[i])) {
            ++i;
            ++p;
        } else if (starMask != SIZE_MAX) {
            i = starMask + 1;
            p = ++starName;
        } else {
            return false;
        }
    }
    while (i < m.size() && m[i] == '*') ++i;
    return i == m.size();
}

} // namespace glint
