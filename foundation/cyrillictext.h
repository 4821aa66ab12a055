#pragma once
// Code-page-1251 aware routines: case folding of Cyrillic letters and file-name masks.
#include <QString>

namespace glint {

// Upper case as code page 1251 defines it: 'a'..'z' and the Cyrillic lower-case letters of the
// page (its bytes 0xE0..0xFF, and 0xB8 for the letter yo); every other character is unchanged.
QChar UpCase1251(QChar ch);

// A file name against a mask: '*' any run (also empty), '#' one decimal digit, '?' one letter
// (ASCII or a Cyrillic letter of code page 1251), '@' any one character; everything else matches
// itself. Equal texts and the mask "*" always match; otherwise an empty name or mask does not.
// foldCase compares through UpCase1251.
bool MatchesFileMask(const QString& name, const QString& mask, bool foldCase);

} // namespace glint
