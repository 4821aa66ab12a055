#pragma once
// The library windows: an icon library (TIconLibraryWindow) and a cursor library (TCursorLibraryWindow) as one design,
// the cursor library's differences in one small table. The window owns the library and its
// source records and shows the items in a TLibraryGrid.
#include "platform/streams.h"
#include "editors/model/iconeditor_document.h"
#include "libraries/model/library_model.h"
#include "appbase/documentwindow.h"
#include "dialogs/imagelist_dialog.h"

#include "widgets/windowutils.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;
class QWidget;

namespace glint {

class TCommandRegistry;
struct TDocumentMakers;
class TCursorLibrary;
class TIconLibrary;
class TIconList;
class TLibraryGrid;
class TScanHost;
class TScanStopPoll;
struct TMountEntry;
struct TScanRules;
class TBitmap;
class TLibraryExports;
class TLibraryGridLook;
class TLibraryImageCommands;
class TLibrarySearch;
class TLibraryItemCommands;
class TLibraryFiles;
class TLibrarySaving;
class TLibraryOperations;
struct TGeneralSettings;

// What differs between the two library windows.
struct TLibraryKindInfo {
    TDocumentKind Kind;
    int Index;               // 0 icon, 1 cursor: the kind's GridLayoutFrozen
    TDocumentKind EditorKind; // the editor that opens an item
    const char* DefaultName;
    const char* BusyText;      // a second long operation
    const char* CloseRefusal;  // closing while busy
    const char* ItemPrefix;    // names of new items
    const char* RenameCaption;
    const char* NewItemCaption;
    const char* PropertiesItem; // the popup menu's properties item: name, caption
    const char* PropertiesCaption;
    bool HasPreviewStyle;
};
const TLibraryKindInfo& LibraryKindInfo(TDocumentKind kind);

class TLibraryWindow : public TDocumentWindow, public TLibraryView, public TEditorLibraryLink, public TDocumentDropTarget {
    Q_OBJECT
public:
    TLibraryWindow(TDocumentKind kind, TGeneralSettings& settings);
    ~TLibraryWindow() override;

    const TLibraryKindInfo& Info() const { return info_; }
    TDocumentKind Kind() const override { return info_.Kind; }
    TLibraryView* LibraryView() override { return this; }
    TDocumentDropTarget* DropTarget() override { return this; }
    // A status bar panel's text and the program's command of a name, through the environment
    // (nothing without a main window).
    void ShowStatus(int panel, const QString& text) const;
    // The same, painted at once (progress while the window's thread is busy).
    void ShowStatusNow(int panel, const QString& text) const;
    QAction* MainAction(const QString& name) const;

    // The library's items, whichever kind it is.
    TIconList& Items() const;
    TIconLibrary* IconLibrary() const { return iconLib_.get(); }
    TCursorLibrary* CursorLibrary() const { return cursorLib_.get(); }
    TLibraryGrid& Grid() const { return *grid_; }
    TImageListInfo ImageListInfo;
    TItemSources Sources;

    QWidget* pnBar = nullptr;
    QToolButton* btStop = nullptr;
    QToolButton* btLibView = nullptr;
    QMenu* pm = nullptr;
    QMenu* pmLibView = nullptr;

    // Answers the window's questions (save changes, rename, name correction); tests set it.
    TDialogRunner DialogRunner;

    // ---- long operations (librarywindow_operations.h) ----
    TLibraryOperations& Operations() const { return *operations_; }
    // Ends a long operation of this window on every exit from the scope that began it; a
    // refused command's error does not end it early.
    class TLongOperation {
    public:
        TLongOperation(TLibraryWindow& window, bool scan);
        ~TLongOperation();
        TLongOperation(const TLongOperation&) = delete;
        TLongOperation& operator=(const TLongOperation&) = delete;

    private:
        // Asked by a raw scan at each step: shows what it found, answers the user's events.
        bool Answer();
        void Regrouped();

        QPointer<TLibraryWindow> window_;
        bool scan_;
        // A raw scan of a file under way answers Stop.
        std::unique_ptr<TScanStopPoll> poll_;
        // The items the grid showed when the operation began, and shows now; when it last grew.
        int before_ = 0;
        int shown_ = 0;
        QElapsedTimer sinceShown_;
    };

    void UpdateStatus();
    // Panel 0: the current item's source and name, or nothing without a current selected item.
    void ShowCurrentItemStatus();
    void SelectLastItem();
    // The document changed: modified, drawing cache dropped, grid re-laid.
    void ItemsChanged();
    // A question of the window through its DialogRunner: the button pressed.
    int Ask(const QString& text, int buttons, int icon);
    void AddToRecentFiles(const QString& name);
    void CheckTabBarPreview();
    void RefreshEditorCaptions();
    // The item's source name, index inside it and name (for the properties).
    void GetItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) const;
    // The linked editors of this window's items, from the last tab to the first.
    QList<TDocumentWindow*> LinkedEditors() const;

    // ---- TDocumentWindow ----
    void SetModified(bool value) override;
    void DefaultName(QString& name) override;
    void Open(const QString& fileName, int kind, int& result, int subKind) override;
    bool Save() override;
    void SaveAs() override;
    void SelectAll() override;
    bool CanSelectAll() override;
    void UpdateControls() override;
    void Properties() override;
    void ApplyDisplaySettings() override;
    int ItemCount() const override;
    void FinishScan() override;
    TIcon* CurrentItem() override;
    bool CloseQuery() override;

    // ---- TLibraryView ----
    int SelectedCount() const override;
    bool HasCurrentItem() const override;
    // Opens the current item in an editor of its kind (or shows the one that has it).
    void EditItem();
    // Deletes the selected items without asking; their editors close unsaved.
    void DeleteSelected();
    // The Library menu's item commands (librarywindow_commands.cpp, librarywindow_find.cpp, librarywindow_delete.cpp).
    TLibraryItemCommands& ItemCommands() { return *itemCommands_; }
    // Rotations, flips, rolls, effects, Convert and Canvas Size over the selected items
    // (librarywindow_imageops_ui.cpp).
    TLibraryImageCommands& ImageCommands() { return *imageCommands_; }
    // The grid's look for the main window's state rules.
    TGridLook GridLook() const override;
    // The Display menu's commands that ask (librarywindow_gridlook.cpp).
    TLibraryGridLook& GridLookCommands() { return *gridLook_; }
    // The File menu's exports and the current item saved as a file (librarywindow_export_ui.cpp).
    TLibraryExports& Exports() { return *exports_; }
    // ---- deleting, clipboard, drops and finding (librarywindow_delete.cpp, librarywindow_clip.cpp, librarywindow_find.cpp) ----
    void Erase() override;
    void Copy() override;
    void Paste() override;
    bool CanCopy() override;
    bool CanPaste() override;
    // View > "&Local Toolbar".
    void SetLocalToolbarVisible(bool visible) override
    {
        if (pnBar)
            pnBar->setVisible(visible);
    }
    bool CanErase() override;
    void InvertSelection();
    // Drags dropped on the tab: another library's selected items are copied in, an image out of
    // an editor's list becomes a new item named by the editor's file (librarywindow_clip.cpp).
    bool AcceptsDrop(const TDocumentDrag&) override { return true; }
    // The data of a drag out of the grid (the drag's owner frees them).
    QMimeData* MakeItemDragData();
    void Drop(const TDocumentDrag& drag) override;
    void FindNext(const QString& text, int tag, bool matchCase, bool wholeWord) override;
    // The searches, on disk and on the internet (librarywindow_search.cpp, librarywindow_web.cpp).
    TLibrarySearch& Search() { return *search_; }
    // Dropped files and folders (librarywindow_search.cpp).
    void AddFiles(const QStringList& paths, QStringList& errors) override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

public:
    // ---- TEditorLibraryLink ----
    TIconList& LibraryItems() override { return Items(); }
    QString LibraryFileName() const override { return FileName; }
    QString LibraryCaption() const override { return Caption(); }
    void ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) override
    {
        GetItemSourceInfo(index, indexInSource, sourceName, itemName);
    }
    void CheckItemsFree() const override;
    void ItemWrittenBack() override;
    TDocumentWindow* LibraryWindow() override { return this; }
    // The index of the item object, -1 when it is no longer in the library.
    int IndexOfItem(const TIcon* item) const;
    // Whether the items are still the bytes of the files they were read from: one look at each
    // mapped file. When another program cut short or wrote one since, the window meets it at once
    // (reads its file again as it is now, or drops the lost items, and tells the user) and answers
    // false: whatever was to take bytes from the items does not.
    bool SourcesAsRead();
    // While it lives, a file written from the items takes its target's place only when every
    // item's bytes are still their file's after they were written (copy, then look); else the
    // old file stays and ESaveAbandoned names the file.
    TCommitOnlyIf ItemsStayRead() const;
    // The same look from the idle pass and activation: met after the current event.
    void CheckSourcesLater();
    // While held, the idle look leaves a change it finds for later: a command's own summary is
    // read first, then the change is told (SourcesAsRead).
    void HoldIdleLook(bool hold) { idleLookHeld_ = hold; }
    // How the file of the lost item is told: "\"<file>\" was changed by another program" (a cut
    // and a shorter rewrite look alike once the item was read).
    QString LostCause(int index) const;

    void Activated() override;

    // ---- adding files (librarywindow_add_window.cpp) and scans with the progress window (scanprogress_window.cpp) ----
    TLibraryFiles& Files() { return *files_; }
    // Runs a scan from construction to destruction, also when an error leaves the scope.
    class TScan {
    public:
        explicit TScan(TLibraryWindow& window);
        ~TScan();
        TScan(const TScan&) = delete;
        TScan& operator=(const TScan&) = delete;

    private:
        QPointer<TLibraryWindow> window_;
    };
    // ---- image strips, mask sheets, zip export, open and save targets (librarywindow_save*.cpp) ----
    TLibrarySaving& Saving() { return *saving_; }
    void OpenImageList(const QString& path) override;
    // Answers the "16-bit DLL..." dialog (tests).
    TDialogRunner Export16BitRunner;

protected:
    void hideEvent(QHideEvent* event) override;
    // The custom-size button asks the size when the right button is released over it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The form's toolbar: its buttons take the main window's actions of their names.
    void BindBar();
    void BuildMenus();
    const TLibraryKindInfo& info_;
    TGeneralSettings& settings_;
    std::unique_ptr<TIconLibrary> iconLib_;
    std::unique_ptr<TCursorLibrary> cursorLib_;
    TLibraryGrid* grid_ = nullptr;
    std::unique_ptr<TLibraryOperations> operations_;
    std::unique_ptr<TLibraryGridLook> gridLook_;
    std::unique_ptr<TLibraryExports> exports_;
    std::unique_ptr<TLibraryImageCommands> imageCommands_;
    std::unique_ptr<TLibrarySearch> search_;
    std::unique_ptr<TLibraryItemCommands> itemCommands_;
    std::unique_ptr<TLibraryFiles> files_;
    std::unique_ptr<TLibrarySaving> saving_;
    // Operations held by a scope object: they end themselves, so the error handler leaves them.
    int scopes_ = 0;
    // Items whose file another program cut short or wrote since they were read: read again or
    // dropped, and told.
    void TakeCutFile();
    bool cutFound_ = false;
    bool idleLookHeld_ = false;
    // The count of changes to mapped files (CheckMappedFiles) after which no item was found lost.
    uint64_t changesSeen_ = 0;
};

class TIconLibraryWindow : public TLibraryWindow {
public:
    explicit TIconLibraryWindow(TGeneralSettings& settings) : TLibraryWindow(TDocumentKind::IconLibrary, settings) {}
};
class TCursorLibraryWindow : public TLibraryWindow {
public:
    explicit TCursorLibraryWindow(TGeneralSettings& settings) : TLibraryWindow(TDocumentKind::CursorLibrary, settings) {}
};

// Fills the document makers with the two library windows and the image list window, each made
// with the settings, and the registry with their commands.
void RegisterLibraries(TDocumentMakers& makers, TCommandRegistry& commands, TGeneralSettings& settings);
// The Library and Effects menus' commands of the two library windows (librarywindow_menu.cpp).
void RegisterLibraryCommands(TCommandRegistry& commands);

} // namespace glint
