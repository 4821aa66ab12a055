#pragma once
// Saving an edited library back into the module file it came from: edited image bytes patched in
// place, or, for 32-bit modules, the icon resources rebuilt. The file is replaced only by a
// complete new version; on any message it stays as it was.
#include "iconformats/iconlibrary.h"
#include <QByteArray>
#include <QString>

namespace glint {

// Both return the message, empty on success.
QString UpdateIconLibraryFile(const QString& path, const TIconLibrary& library);
QString PatchIconData(const QString& path, const TIconLibrary& library);
QString RebuildIconResources(const QString& source, const QString& destination, const TIconLibrary& library);

// The first occurrence of the pattern in the buffer (-1 when none) and the number of occurrences.
int64_t FindFirstOccurrence(const QByteArray& pattern, const QByteArray& buffer, int& count);
// The first occurrence at or after start, or -1.
int64_t FindNextOccurrence(const QByteArray& pattern, const QByteArray& buffer, int64_t start);

} // namespace glint
