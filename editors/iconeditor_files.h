#pragma once
// The editor's document files: save and save as through the data module's dialogs, the file
// written in the chosen format, library items taken and written back, the recent files.
#include "editors/iconeditor_part.h"

class QString;

namespace glint {

class TIcon;
class TBitmap;
class TEditorLibraryLink;
class TEditorImageCommands;
class TEditorPanes;
class TDocumentWindow;

class TEditorFiles : private TEditorPartBase {
public:
    TEditorFiles(const TEditorPartBase& base, TDocumentWindow& window, TEditorImageCommands& imageCommands,
                 TEditorPanes& panes)
        : TEditorPartBase(base), window_(window), imageCommands_(imageCommands), panes_(panes)
    {
    }
    // The document holds one image of colour (all transparent), stored packed when asked; an
    // icon shows its preview as asked on the New Image window's iOS page.
    void NewDocument(const TBitmap& colour, bool packed, bool iosPreview);
    // The editor takes over item index of the library; Save writes it back there.
    void OpenFromLibrary(TEditorLibraryLink* link, int index);
    void UpdateLibraryCaption(int index);
    // Writes the document to path in the format of the save dialog's entry with extension ext;
    // false when a question on the way was cancelled and nothing was written.
    bool WriteFile(const QString& path, const QString& ext);
    bool SaveFile(bool saveAs);
    bool SaveLibraryItem();
    // The document's name into the recent files (with the import suffix of imported documents).
    void AddToRecent();

private:
    // The save dialog run at entry with the proposed name: false on Cancel, else the chosen
    // entry's extension and the typed name.
    bool RunSaveDialog(int& entry, QString& fileName, QString& ext);
    TDocumentWindow& window_;
    TEditorImageCommands& imageCommands_;
    TEditorPanes& panes_;
};

} // namespace glint
