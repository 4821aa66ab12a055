#pragma once
// The zip export of a library, free of widgets: every item as an icon file or a layered project
// in one archive, entry names unique by their lower-case forms, an optional read-me.
#include <QString>
#include <QStringList>

#include <functional>

namespace glint {

class TIconList;
class TStream;

// Called every 20 items with "Checking" or "Saving" and the item's index; false stops.
using TZipExportStep = std::function<bool(const QString& stage, int index)>;

// The entry names (without extension) of the items: each name cut to 255 characters and made safe
// for a file name, counted up (IncrementName) while its lower-case form is taken. False when
// stopped.
bool ZipEntryNames(const TIconList& items, QStringList& names, const TZipExportStep& step = {});

// Writes the archive: each item an entry written by the zip type of the extension format (ICO
// files, layered projects) under "." + format, an extension no type writes per item raising;
// a non-empty read-me becomes "Readme.txt". Entries are dated
// now. The target is replaced only by a complete archive; stopped, or without any entry, nothing
// is written. Returns whether the archive was written.
bool WriteItemsZip(const TIconList& items, const QString& format, const QString& readme, const QString& fileName,
                   const TZipExportStep& step = {});
// Writes an archive of one entry, whose content write makes as it goes (deflated into the file as
// it comes, never held whole), and the read-me when not empty, dated now. The target is replaced
// only by a complete archive. False when the file could not be written.
bool WriteOneEntryZip(const QString& entry, const std::function<void(TStream&)>& write, const QString& readme,
                      const QString& fileName);

} // namespace glint
