/*
 * Converts text between QString and 8-bit bytes, either through one of two fixed code pages or in
 * the mixed form used for file text. The pages share their lower half with ASCII, so only bytes
 * from 0x80 go through a table. ToFileText and FromFileText have to agree: the writer picks the
 * page only if the reader's UTF-8 test would not claim the bytes, and otherwise writes UTF-8. Both
 * sides therefore rest on IsUtf8 and HasHighByte, and a change to either test changes how stored
 * text is read.
 */
#include "platform/codepage.h"
#include <QStringDecoder>
#include <array>

namespace glint {

namespace {

// Upper halves (0x80..0xFF). A zero entry is a byte without a character in the page.
constexpr char16_t k1252[128] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Indexed by byte minus 0x80, so the one zero, at index 24, is byte 0x98.
constexpr char16_t k1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const char16_t* Table(TCodePage cp) { return cp == TCodePage::Cp1251 ? k1251 : k1252; }

} // namespace

char16_t CodePageChar(uint8_t byte, TCodePage cp) {
    if (byte < 0x80) return byte;
    return Table(cp)[byte - 0x80];
}

int CodePageByte(char16_t ch, TCodePage cp) {
    if (ch < 0x80) return ch;
    // A zero entry cannot match by accident, as ch is at least 0x80 from here on.
    const char16_t* t = Table(cp);
    for (int i = 0; i < 128; ++i)
        if (t[i] == ch) return 0x80 + i;
    return -1;
}

QString FromCodePage(const QByteArray& bytes, TCodePage cp) {
    const char16_t* t = Table(cp);
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        uint8_t b = uint8_t(bytes[i]);
        char16_t c = b < 0x80 ? b : t[b - 0x80];
        // An empty entry keeps the byte's own value: 0x81 in Windows-1252 becomes U+0081, which
        // ToCodePage turns back into 0x81.
        dst[i] = QChar(c ? c : char16_t(b));
    }
    return out;
}

QByteArray ToCodePage(const QString& text, TCodePage cp) {
    // Reverse table for the upper half, built once per page.
    static const auto reverse = [] {
        // Zero can mean "no byte" here, because real entries run from 0x80 to 0xFF. Static
        // initialisation makes the build happen once, even with several threads calling.
        std::array<std::array<uint8_t, 65536>, 2> r{};
        for (int p = 0; p < 2; ++p) {
            const char16_t* t = p ? k1251 : k1252;
            for (int i = 0; i < 128; ++i)
                if (t[i]) r[p][t[i]] = uint8_t(0x80 + i);
        }
        return r;
    }();
    const auto& rev = reverse[cp == TCodePage::Cp1251 ? 1 : 0];
    const char16_t* t = Table(cp);
    // One byte for each UTF-16 unit, so a character stored as a surrogate pair comes out as two
    // question marks.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The order of the tests matters. U+0081 has no reverse entry but its slot in Windows-1252
        // is empty, so it goes out as 0x81; U+0080 has none either, but its slot holds the euro
        // sign, so it becomes '?'.
        char16_t c = text[i].unicode();
        uint8_t b;
        if (c < 0x80) b = uint8_t(c);
        else if (rev[c]) b = rev[c];
        else if (c < 0x100 && t[c - 0x80] == 0) b = uint8_t(c); // a byte without a character
        else b = '?';
        out[i] = char(b);
    }
    return out;
}

bool IsUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned min;
        // min is the smallest code point that needs this length. C0 80 decodes to 0, below 0x80,
        // and is refused as overlong.
        if ((c & 0xE0) == 0xC0) { len = 2; min = 0x80; c &= 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; min = 0x800; c &= 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; min = 0x10000; c &= 0x07; }
        else return false;
        // A sequence cut off by the end of the data is refused before its missing bytes are read.
        if (n - i < len) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

bool FitsCp1252(const QString& text) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x80 || CodePageByte(c, TCodePage::Cp1252) >= 0) continue;
        // A byte the page leaves empty was read as the code point of its value.
        if (c < 0x100 && k1252[c - 0x80] == 0) continue;
        return false;
    }
    return true;
}

namespace {

bool HasHighByte(const QByteArray& bytes) {
    for (char b : bytes)
        if (uint8_t(b) >= 0x80) return true;
    return false;
}

// Gives the page bytes only when FromFileText would read them back through the page; plain ASCII
// is the same in both encodings.
QByteArray EncodeFileText(const QString& text) {
    if (FitsCp1252(text)) {
        QByteArray bytes = ToCp1252(text);
        // "Ã©" in the page is C3 A9, which a reader takes for UTF-8 "é".
        if (!HasHighByte(bytes) || !IsUtf8(bytes)) return bytes;
    }
    return text.toUtf8();
}

} // namespace

QByteArray ToFileText(const QString& text, qsizetype maxBytes) {
    if (maxBytes < 0) return EncodeFileText(text);
    // Every character takes a byte at least.
    QString t = text.left(maxBytes);
    // Encodes afresh on each pass, since losing a character can change the encoding. With maxBytes
    // 2, "éЖ" takes four UTF-8 bytes; without the last letter it fits the page as the single byte
    // E9. The loop ends at the latest with an empty text, which takes no bytes.
    for (;;) {
        // The cut, or the chop below, can split a surrogate pair; the half left behind goes too.
        if (!t.isEmpty() && t.back().isHighSurrogate()) t.chop(1);
        QByteArray bytes = EncodeFileText(t);
        if (bytes.size() <= maxBytes) return bytes;
        t.chop(1);
    }
}

QString FromFileText(const QByteArray& bytes) {
    if (!HasHighByte(bytes) || !IsUtf8(bytes)) return FromCp1252(bytes);
    // A leading U+FEFF is part of the text, not a mark to drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

} // namespace glint
