#pragma once
// The target tables of a library's Save and Save As and the type lists of its dialogs, free of
// widgets.
#include <QString>
#include <QStringList>

namespace glint {

struct TFileFormat;

// What Save or Save As of a library writes for a target's lower-case extension.
struct TLibrarySaveTarget {
    const TFileFormat* Format = nullptr; // the entry writing the library
    bool WriteBack = false;              // the items written back into the module saved over
    bool SixteenBit = false;             // a module's 16-bit form
};
// onSave: the Save command (write-back into the old file when it exists and the format writes
// back under an extension it does not name); sixteenBit: the 16-bit form is asked for.
TLibrarySaveTarget LibrarySaveTarget(const QString& ext, bool cursors, bool onSave, bool oldFileExists,
                                     bool sixteenBit);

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
