#pragma once
// The compact byte form of integers, strings and string lists shared by the program's own binary
// formats. Strings are 8-bit (Windows-1252) inside the streams.
#include "platform/streams.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glint {

// 0..251 as one byte; 252..65535 as FC + 16 bits; -1 as FD; anything else as FE + 32 bits.
void WriteCompactInt(TStream& stream, int32_t value);
// A lone FF reads as 255. A stream that ends inside the value raises EReadError
// "Invalid stream format".
int32_t ReadCompactInt(TStream& stream);

// Length as a compact integer, then the bytes.
void WriteCompactString(TStream& stream, const QString& text);
void WriteCompactBytes(TStream& stream, const QByteArray& bytes);
// A negative length or one beyond the bytes left raises EReadError "Invalid stream format".
QString ReadCompactString(TStream& stream);
QByteArray ReadCompactBytes(TStream& stream);

// Count as a compact integer, then each string; a null list is written as the count 0.
void WriteStringList(TStream& stream, const QStringList* list);
inline void WriteStringList(TStream& stream, const QStringList& list) { WriteStringList(stream, &list); }
// Replaces the list's lines, or with a null list skips the strings. On a damaged stream raises
// EReadError "Invalid stream format" and leaves the list unchanged.
void ReadStringList(TStream& stream, QStringList* list);
inline void ReadStringList(TStream& stream, QStringList& list) { ReadStringList(stream, &list); }

// Reads up to n bytes from the start of a file that others may keep open; returns the count read.
// EFOpenError when the file cannot be opened.
int64_t ReadFileHead(void* buffer, int64_t n, const QString& path);
QByteArray ReadFileHead(const QString& path, int64_t n);

} // namespace glint
