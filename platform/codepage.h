#pragma once
// 8-bit code pages of the file formats: Windows-1252 unless a format names Windows-1251.
// Bytes with no character in a page map to the code point of the same value, so every byte
// string survives a round trip; characters a page cannot hold become '?'.
#include <QByteArray>
#include <QString>

namespace glint {

enum class TCodePage { Cp1252 = 1252, Cp1251 = 1251 };

QString FromCodePage(const QByteArray& bytes, TCodePage cp = TCodePage::Cp1252);
QByteArray ToCodePage(const QString& text, TCodePage cp = TCodePage::Cp1252);

// One character of a page; 0 when the code point has no byte in that page.
char16_t CodePageChar(uint8_t byte, TCodePage cp);
int CodePageByte(char16_t ch, TCodePage cp); // -1 when absent

inline QString FromCp1252(const QByteArray& b) { return FromCodePage(b, TCodePage::Cp1252); }
inline QByteArray ToCp1252(const QString& s) { return ToCodePage(s, TCodePage::Cp1252); }
inline QString FromCp1251(const QByteArray& b) { return FromCodePage(b, TCodePage::Cp1251); }
inline QByteArray ToCp1251(const QString& s) { return ToCodePage(s, TCodePage::Cp1251); }

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF. Plain ASCII passes.
bool IsUtf8(const QByteArray& bytes);
// ToCp1252 gives every character back unchanged.
bool FitsCp1252(const QString& text);

// 8-bit text inside our files (names, titles, paths): Windows-1252 where it holds the text, so
// files other programs read stay as they were for Western names, UTF-8 otherwise. The page is
// not used either when its bytes would read back as UTF-8. maxBytes >= 0 drops whole characters
// from the end until the bytes fit.
QByteArray ToFileText(const QString& text, qsizetype maxBytes = -1);
// Bytes that are valid UTF-8 and hold a byte above 0x7F are UTF-8; anything else Windows-1252.
QString FromFileText(const QByteArray& bytes);

} // namespace glint
