/*
 * Works on QString and raw bytes with free functions that keep no state between calls. The number
 * and hex parsers are strict: they either throw EConvertError or return false with the output
 * untouched, and the integer and hex ones build on the ASCII helpers at the top. TextToRect cuts
 * its text into runs for ValInt, FindWholeWord asks IsWordSeparator about the neighbours of a
 * match, and the trimming functions share TrimLow. The 1-based searches count from 0 inside and
 * add 1 on return, which turns Qt's -1 into 0.
 */
#include "foundation/strings.h"
#include "platform/exception.h"
#include "platform/endian.h"
#include <QLocale>
#include <cmath>

namespace glint {

namespace {

[[noreturn]] void InvalidInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void InvalidFloat(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// Gives -1 for anything but a hex digit; callers must test for it before doing arithmetic with the
// result.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// One or two hex digits as a byte.
uint8_t HexField(const QString& field) {
    // The limit of two digits keeps v at 255 or below, so the cast at the end loses nothing: "fF"
    // gives 15 * 16 + 15 = 255.
    if (field.isEmpty() || field.size() > 2) InvalidInteger(field);
    int v = 0;
    for (QChar c : field) {
        const int d = HexDigit(c);
        if (d < 0) InvalidInteger(field);
        v = v * 16 + d;
    }
    return uint8_t(v);
}

// Trim as the class library does: every character up to the space goes, not just white space.
QString TrimLow(const QString& s) {
    // In a text of blanks alone b runs up to e, the second loop then has nothing to do, and the
    // result is empty.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ') ++b;
    while (e > b && s[e - 1].unicode() <= ' ') --e;
    return s.mid(b, e - b);
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

QChar AsciiUpper(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') ? QChar(char16_t(u - 32)) : c;
}

QChar AsciiLower(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
}

// Writes value only on success, which is what lets TryTextToFloat promise an untouched value.
bool ParseFinite(const QLocale& locale, const QString& text, double& value) {
    QLocale loc = locale;
    // Without this option a group separator would be accepted, and "1,234" in the C locale would
    // read as 1234 instead of failing.
    loc.setNumberOptions(loc.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = loc.toDouble(text, &ok);
    // The locale's conversion accepts words such as "inf" and "nan", so ok alone does not prove a
    // usable number.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

} // namespace

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText) {
    // An empty pattern matches at every position without moving from forward, so the loop below
    // would not end.
    if (oldText.isEmpty()) return text;
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(oldText, from);
        if (at < 0) break;
        out += QStringView(text).mid(from, at - from);
        out += newText;
        // The search goes on behind the match in the source text, so overlapping matches count
        // once: "aaa" with "aa" replaced by "b" gives "ba".
        from = at + oldText.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

QString BytesToHex(const uint8_t* block, qsizetype length, QChar separator) {
    static const char kDigits[] = "0123456789ABCDEF";
    const uint8_t* p = block;
    QString out;
    if (length <= 0) return out;
    out.reserve(length * (separator.isNull() ? 2 : 3));
    for (qsizetype i = 0; i < length; ++i) {
        // The separator goes in front of every byte but the first, so none trails: 0A FF with '-'
        // gives "0A-FF".
        if (i > 0 && !separator.isNull()) out += separator;
        out += QChar(kDigits[p[i] >> 4]);
        out += QChar(kDigits[p[i] & 15]);
    }
    return out;
}

QString BytesToHex(const QByteArray& bytes, QChar separator) {
    return BytesToHex(BytesOf(bytes), bytes.size(), separator);
}

// maxIndex is the last usable index, not a size: at most maxIndex + 1 bytes are stored, and a
// negative one stores none. Text left over once the buffer is full is not checked. When a field is
// bad, the bytes stored before it stay in the buffer.
int HexToBytes(const QString& text, void* buffer, int maxIndex, QChar separator) {
    auto* out = static_cast<uint8_t*>(buffer);
    int count = 0;
    if (separator.isNull()) {
        // An odd length leaves one digit for the last round: "ABC" stores AB and then 0C.
        for (qsizetype i = 0; i < text.size() && count <= maxIndex; i += 2)
            out[count++] = HexField(text.mid(i, 2));
        return count;
    }
    qsizetype start = 0;
    // start may equal the text size after a trailing separator; that last field is empty and
    // skipped. "1--FF" with '-' stores 01 and FF.
    while (start <= text.size() && count <= maxIndex) {
        qsizetype end = text.indexOf(separator, start);
        if (end < 0) end = text.size();
        if (end > start) out[count++] = HexField(text.mid(start, end - start));
        start = end + 1;
    }
    return count;
}

double StrToFloatAnySep(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        // Just the first separator is changed. A second one stays and makes the parse fail, so
        // "1,234.5" becomes "1.234.5" and throws.
        if (c == u',' || c == u'.') {
            c = u'.';
            break;
        }
    }
    double v = 0;
    if (!ParseFinite(QLocale::c(), s, v)) InvalidFloat(text);
    return v;
}

bool TryTextToFloat(const QString& text, double& value) { return ParseFinite(QLocale(), text, value); }

bool ValInt(const QString& text, int& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    // The sign is stepped over in the same expression, so a plus is consumed while negative stays
    // false. It comes before any hex prefix: "-$10" is -16.
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A text that ends here holds no digits, such as "", "-" or "0x".
    if (i >= n) return false;
    uint64_t v = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigit(text[i]) : (IsAsciiDigit(text[i]) ? text[i].unicode() - '0' : -1);
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Hex may fill all 32 bits (read as the bit pattern); decimal must fit the signed range.
        const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
        // Testing after every digit keeps v small enough that the next multiplication cannot
        // overflow 64 bits, however long the text is.
        if (v > limit) return false;
    }
    uint32_t bits = uint32_t(v);
    // Negating the unsigned bits avoids signed overflow for "-2147483648", whose magnitude does
    // not fit an int. Without a sign, "$FFFFFFFF" comes out as -1.
    if (negative) bits = 0u - bits;
    value = int32_t(bits);
    return true;
}

QRect TextToRect(const QString& text) {
    static const QString kRunChars = QStringLiteral("0123456789+-");
    int v[4];
    qsizetype i = 0;
    for (int k = 0; k < 4; ++k) {
        while (i < text.size() && !kRunChars.contains(text[i])) ++i;
        // A run takes all signs and digits in a row, so "10-20" is one run and ValInt refuses it.
        // When the text is used up the run is empty and refused in the same way.
        const qsizetype start = i;
        while (i < text.size() && kRunChars.contains(text[i])) ++i;
        const QString run = text.mid(start, i - start);
        // Only sign and decimal digits can reach ValInt here, so no hex form slips through.
        if (!ValInt(run, v[k])) InvalidInteger(run);
    }
    // The two-point constructor keeps right and bottom as given; the one taking x, y, width and
    // height would derive them.
    return QRect(QPoint(v[0], v[1]), QPoint(v[2], v[3]));
}

QString ShortenMiddle(const QString& text, int n) {
    if (text.size() <= n) return text;
    // For n = 10 a longer text keeps 4 characters in front and 5 behind. The lower bound of 0
    // matters for n below 2, as left() with a negative count returns the whole text.
    const qsizetype head = qMax(0, n / 2 - 1);
    const qsizetype tail = qMax(0, n / 2);
    return text.left(head) + QStringLiteral("...") + text.right(tail);
}

QString IncrementName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("1");
    QString s = name;
    // Works like a carry from the right: "a199" becomes "a190", "a100" and then "a200".
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const char16_t c = s[i].unicode();
        if (c >= '0' && c <= '8') {
            s[i] = QChar(char16_t(c + 1));
            return s;
        }
        if (c != '9') {
            // The 1 goes between the stopping character and the nines already turned to zeros:
            // "a99" is "a00" here and becomes "a100".
            s.insert(i + 1, u'1');
            return s;
        }
        s[i] = u'0';
    }
    s.prepend(u'1');
    return s;
}

void SplitNameValue(const QString& text, QString& name, QString& value) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0) {
        name = text;
        value.clear();
        return;
    }
    // name is written before value is cut out of text, so name must not be the same object as
    // text.
    name = TrimLow(text.left(eq));
    value = TrimLow(text.mid(eq + 1));
}

int PosFrom(const QString& sub, const QString& text, int start) {
    if (sub.isEmpty()) return 0;
    if (start < 1) start = 1;
    if (start > text.size()) return 0;
    return int(text.indexOf(sub, start - 1) + 1);
}

bool StrInArray(const QString& text, const QStringList& array, qsizetype high) {
    // high may lie beyond the list. A negative high or an empty list makes last negative, and the
    // loop does not run.
    const qsizetype last = qMin(high, array.size() - 1);
    for (qsizetype i = 0; i <= last; ++i)
        if (array[i] == text) return true;
    return false;
}

bool StrInArray(const QString& text, const QStringList& array) { return array.contains(text); }

// On false, key already has the text's length but is filled only up to the surrogate, so the
// caller must discard it.
bool CaseFoldKey(const QString& text, QString& key) {
    key.resize(text.size());
    QChar* out = key.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = in[i].unicode();
        if (unit < 0x80)
            out[i] = QChar(char16_t(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit));
        else if (QChar::isSurrogate(unit))
            return false;
        else
            out[i] = QChar(char16_t(QChar::toCaseFolded(char32_t(unit))));
    }
    return true;
}

void SplitString(const QString& text, QChar separator, QStringList& list) {
    // The list is emptied before text is read, so text must not be one of its elements.
    list.clear();
    for (const QString& field : text.split(separator, Qt::SkipEmptyParts)) list.append(field);
}

void SplitFields(const QString& text, QChar separator, QStringList& list) {
    list = text.split(separator, Qt::KeepEmptyParts);
    // "a;b;" gives two fields and "a;;" gives "a" and an empty one. An empty text splits into one
    // empty field, which goes too, leaving an empty list.
    if (!list.isEmpty() && list.last().isEmpty()) list.removeLast();
}

QString GetField(const QString& text, QChar separator, int n) {
    if (n < 0) return {};
    qsizetype start = 0;
    for (int k = 0; k < n; ++k) {
        // Each pass steps over one field, so running out of separators means field n does not
        // exist. In "a;;c" field 1 is empty and field 2 is "c".
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) return {};
        start = at + 1;
    }
    qsizetype end = text.indexOf(separator, start);
    if (end < 0) end = text.size();
    return text.mid(start, end - start);
}

void ReadShortStrings(const void* buffer, qsizetype length, QStringList& list, TCodePage cp) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    qsizetype offset = 0;
    while (offset < length - 1) {
        const qsizetype n = p[offset];
        // The right side counts the bytes behind the length byte, so an entry that ends exactly
        // with the block is still read.
        if (n > length - offset - 1) break;
        list.append(FromCodePage(QByteArray(reinterpret_cast<const char*>(p + offset + 1), n), cp));
        offset += 1 + n;
    }
}

void ReverseStrings(QStringList& list) {
    for (qsizetype i = 0, j = list.size() - 1; i < j; ++i, --j) list.swapItemsAt(i, j);
}

void TrimStringList(QStringList& list) {
    // Going backwards, a removal shifts only elements that were already handled.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        list[i] = TrimLow(list[i]);
        if (list[i].isEmpty()) list.removeAt(i);
    }
}

bool IsWordSeparator(QChar ch) {
    const char16_t u = ch.unicode();
    if (u >= 128) return false;
    return !((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'));
}

int FindWholeWord(const QString& word, const QString& text) {
    if (word.isEmpty() || text.isEmpty()) return 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0) return 0;
        const qsizetype end = at + word.size();
        // Both ends of the text count as separators.
        if ((at == 0 || IsWordSeparator(text[at - 1])) && (end == text.size() || IsWordSeparator(text[end])))
            return int(at + 1);
        // Moving on by one character, not by the word's length, still finds a match that overlaps
        // a rejected one: "a a" in "ba a a" fails at 2 and is found at 4.
        from = at + 1;
    }
}

QString CapitalizeWord(const QString& text) {
    QString s = text;
    for (QChar& c : s) c = AsciiLower(c);
    if (!s.isEmpty()) s[0] = AsciiUpper(s[0]);
    return s;
}

QString UpperFirst(const QString& text) {
    QString s = text;
    if (!s.isEmpty()) s[0] = AsciiUpper(s[0]);
    return s;
}

QString KeepDigits(const QString& text) {
    QString out;
    for (QChar c : text)
        if (IsAsciiDigit(c)) out += c;
    return out;
}

QString Utf8ToWide(const QByteArray& text) {
    const auto* s = BytesOf(text);
    const qsizetype n = text.size();
    QString out;
    // UTF-16 never needs more units than UTF-8 needs bytes, so n is enough.
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            out += QChar(char16_t(b));
            ++i;
            continue;
        }
        int len;
        uint32_t cp, least;
        // The lead byte's top bits give the length and its low bits start the code point; least is
        // the smallest value that needs this length.
        if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, least = 0x10000;
        } else {
            return {}; // a continuation byte or 0xF8..0xFF cannot start a sequence
        }
        // Must come before the loop, which reads len - 1 bytes ahead.
        if (len > n - i) return {};
        for (int k = 1; k < len; ++k) {
            const uint8_t c = s[i + k];
            if ((c & 0xC0) != 0x80) return {};
            // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms would let one character hide behind several spellings.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
        if (cp >= 0x10000) {
            // The 20 bits above 0x10000 are split in two halves: 0x1F600 leaves 0xF600, which
            // gives D83D and DE00.
            out += QChar(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            out += QChar(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out += QChar(char16_t(cp));
        }
        i += len;
    }
    return out;
}

} // namespace glint
