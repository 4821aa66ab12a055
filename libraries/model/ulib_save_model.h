#pragma once
// The target tables of a library's Save and Save As and the type lists of its dialogs, free of
// widgets.
#include <QString>
#include <QStringList>

namespace glint {

// What Save or Save As writes for a target's lower-case extension.
enum class TLibrarySaveKind { Collection, Strip, Zip, WriteBack, Module16, Module32 };
// Icon libraries. onSave: the Save command (write-back into the old file when it exists and its
// extension is not a library's); sixteenBit: the chosen type-list entry names a 16-bit library.
TLibrarySaveKind IconLibrarySaveKind(const QString& ext, bool onSave, bool oldFileExists, bool sixteenBit);

// The caption of a type list's entry (1-based), empty when there is none.
QString FilterEntryCaption(const QString& filter, int index);
// The 1-based entry whose mask is "*." + ext, the first of several; 0 when none.
int FilterEntryOfExt(const QString& filter, const QString& ext);
// The path without its extension (the folder kept).
QString WithoutExtension(const QString& path);
// The name a save dialog proposes for the document's file. A known extension with a type-list
// entry makes that entry current (filterIndex) and is dropped; a known one without an entry stays.
// Any other extension is dropped (storeExt) or becomes defaultExt with its entry current.
QString ProposeSaveName(const QString& fileName, const QString& filter, const QStringList& known, bool storeExt,
                        const QString& defaultExt, int& filterIndex);

// The type lists of "Add File(s)..." of an icon and of a cursor library.
QString LibraryAddFilesFilter();
QString CursorLibraryAddFilesFilter();

} // namespace glint
