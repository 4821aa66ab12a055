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

} // namespace glint
