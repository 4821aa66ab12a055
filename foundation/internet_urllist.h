#pragma once
// The list file of the internet icon search: two lists of web addresses, each address shortened
// by a fixed table of text fragments, the whole kept in a locked compressed container.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace glint {

// The lock value of the list files. It only obfuscates the file format and is no secret;
// changing it makes every existing list file unreadable.
inline constexpr int32_t kUrlListLockKey = 1739465821;

// Every occurrence of fragment k of the packing table becomes the single character k (1..23).
QString PackUrl(const QString& address);
// Character k (1..23) becomes fragment k again.
QString UnpackUrl(const QString& packed);

// Writes both lists (a null second list as an empty one) to path. Raises Exception "s1<>s11 ..."
// for an address that does not survive packing, before anything is written, and EFCreateError
// when the file cannot be created. Returns 0 on success, 1 when compressing failed.
int SaveUrlListFile(const QStringList& firstList, const QStringList* secondList, const QString& path);
// Reads path into the lists (the second part only when a second list is given). Returns 0, or 1
// when the file is damaged, foreign or wrongly locked (both lists left empty) or of another
// version (lists read all the same). Raises EFOpenError when the file cannot be opened.
int LoadUrlListFile(QStringList& firstList, QStringList* secondList, const QString& path);
// At least 9 bytes, less than 2 MiB, and the container signature at the start.
bool IsUrlListFile(const QString& path);

} // namespace glint
