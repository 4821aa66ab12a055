#pragma once
// String routines shared by every layer: unique names, list and field splitting, hex dumps of
// byte blocks, tolerant number parsing, whole-word search, UTF-8 decoding.
// Positions are 1-based; 0 means not found.
#include "platform/codepage.h"
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>

namespace glint {

// Every occurrence of oldText, left to right; the replacement is never rescanned.
// An empty oldText leaves the text unchanged.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);

// Two upper-case hex digits per byte, the separator (when not null) between bytes.
QString BytesToHex(const uint8_t* block, qsizetype length, QChar separator = QChar());
QString BytesToHex(const QByteArray& bytes, QChar separator = QChar());

// Reads hex pairs from the start of the text into buffer[0..maxIndex]; a last single digit is one
// byte. Returns the number of bytes stored. With a separator, the text is fields of one or two
// digits between separators (empty fields skipped), as BytesToHex writes them.
// A non-hex field raises EConvertError.
int HexToBytes(const QString& text, void* buffer, int maxIndex, QChar separator = QChar());

// The first ',' or '.' is taken as the decimal separator. Raises EConvertError.
double StrToFloatAnySep(const QString& text);
// A real number as the current locale writes it; false (value untouched) when it is not one.
bool TryTextToFloat(const QString& text, double& value);
// An integer as the run-time parser reads it: leading blanks, a sign, decimal digits or hex after
// '$', 'x' or "0x"; nothing after the digits. False (value untouched) when it is not one.
bool ValInt(const QString& text, int& value);

// Four integers, each a run of "0123456789+-", anything else between runs skipped; they land
// unchanged in left(), top(), right(), bottom(). A missing or malformed run raises EConvertError.
QRect TextToRect(const QString& text);

// Longer than n: the first n div 2 - 1 characters, "...", the last n div 2 characters.
QString ShortenMiddle(const QString& text, int n);

// "abc" -> "abc1", "a9" -> "a10", "99" -> "100", "" -> "1".
QString IncrementName(const QString& name);

// At the first '=': trimmed name and value; without one the whole text is the name.
void SplitNameValue(const QString& text, QString& name, QString& value);

// First occurrence of sub at or after start (0 counts as 1).
int PosFrom(const QString& sub, const QString& text, int start);

// True when one of the elements 0..high equals the text.
bool StrInArray(const QString& text, const QStringList& array, qsizetype high);
bool StrInArray(const QString& text, const QStringList& array);

// The key under which QString::compare(..., Qt::CaseInsensitive) finds texts equal: each UTF-16
// unit folded alone, the length kept. False for a text with surrogates (folded in pairs there).
bool CaseFoldKey(const QString& text, QString& key);

// Clears the list and adds the non-empty fields.
void SplitString(const QString& text, QChar separator, QStringList& list);
// Clears the list and adds every field; an empty last field is not added.
void SplitFields(const QString& text, QChar separator, QStringList& list);
// Field n (0-based, empty fields counted); empty when there is none.
QString GetField(const QString& text, QChar separator, int n);

// Adds the strings stored as a length byte plus that many bytes. An entry that would run past
// the end of the block ends the reading.
void ReadShortStrings(const void* buffer, qsizetype length, QStringList& list,
                      TCodePage cp = TCodePage::Cp1252);

void ReverseStrings(QStringList& list);
// Trims every line and drops the ones left empty.
void TrimStringList(QStringList& list);

// Characters below 128 other than ASCII letters and digits; everything above counts as a word
// character.
bool IsWordSeparator(QChar ch);
int FindWholeWord(const QString& word, const QString& text);

// ASCII letters only.
QString CapitalizeWord(const QString& text);
QString UpperFirst(const QString& text);
QString KeepDigits(const QString& text);

// Strict UTF-8: any truncated, overlong, surrogate or out-of-range sequence makes the result empty.
QString Utf8ToWide(const QByteArray& text);

} // namespace glint
