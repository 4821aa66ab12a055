#pragma once
// A library window's saving: Save and Save As of icon and cursor libraries in the target's format
// (the entry's library writer), the window's strip, mask-picture and zip writers and the checks
// before a module is written.
#include "libraries/librarywindow_part.h"
#include <QString>

#include <functional>

namespace glint {

class TFileDialogBase;
class TLibraryItemCommands;
class TLibraryWindow;
struct TLibrarySaveTarget;

class TLibrarySaving : public TLibraryPartBase {
public:
    TLibrarySaving(const TLibraryPartContext& context, TLibraryItemCommands& itemCommands)
        : TLibraryPartBase(context), itemCommands_(itemCommands)
    {
    }

    bool SaveIconLibrary();
    bool SaveCursorLibrary();
    void SaveIconLibraryAs();
    void SaveCursorLibraryAs();
    // The image list's record made ready for a strip or sheet: the properties dialog outside
    // image-list mode, or when an image does not fit the record. False when it was cancelled.
    bool PrepareImageListInfo(bool compareDepth);
    // The items as one strip by the file's extension; false when a dialog was cancelled.
    bool WriteImageStrip(const QString& fileName);
    // The items' masks as one 1-bit picture, after the mask-colour question; false on Cancel.
    bool WriteMaskImage(const QString& fileName);
    // The zip export (icon libraries) after its options dialog; true when the file was written.
    bool SaveAsZip(const QString& fileName);
    // Raises the kind's message when a module would hold too many items.
    void CheckModuleItemLimit() const;
    // The duplicate-name question before a module is written; false when it was cancelled.
    bool CheckNamesForModule();
    // The library written in the target's format, after the checks a module asks for; false
    // when a question was cancelled and nothing was written.
    bool WriteLibrary(const TLibrarySaveTarget& target, const QString& path);
    // Raises when an item's images read as zeros because their file was cut short under them.
    void CheckItemsIntact() const;
    // Shows a long save's progress in the status bar and takes the events that came meanwhile;
    // false once Stop was pressed.
    std::function<bool(int done, int total)> SaveProgress() const;
    // A successful save: recent files (the old name), file name, caption, not modified.
    void SavedAs(const QString& target);

    // The document's file holds a 16-bit module: so it was opened, or so it was last written
    // here. Save writes that form again, whatever has become of the file on disk meanwhile.
    bool SixteenBitFile = false;
    // The file a stopped read took part of: a save dialog never proposes it, and the question
    // whether to replace it has No first.
    QString PartOf;

private:
    // Runs a library save dialog; false on Cancel.
    bool RunSaveDialog(TFileDialogBase& dialog);

    TLibraryItemCommands& itemCommands_;
};

} // namespace glint
