#pragma once
// The library windows: an icon library (TfmLib) and a cursor library (TfmCLib) as one design,
// the cursor library's differences in one small table. The window owns the library and its
// source records and shows the items in a TLocalGrid.
#include "editors/uIcon.h"
#include "libraries/ulib_model.h"
#include "shell/Childwin.h"
#include "shell/unewIL.h"

#include "foundation/avcl.h"

#include <QPointer>

#include <functional>

#include <cstdint>
#include <memory>
#include <vector>

class QMenu;
class QToolButton;
class QWidget;

namespace glint {

class TCursorLibrary;
class TIconLibrary;
class TIconList;
class TLocalGrid;
class TScanHost;
struct TMountEntry;
struct TScanRules;
class TBitmap;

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

class TfmLibBase : public TfmChildAbstract, public TLibraryView, public TEditorLibraryLink {
    Q_OBJECT
public:
    explicit TfmLibBase(TDocumentKind kind);
    ~TfmLibBase() override;

    const TLibraryKindInfo& Info() const { return info_; }
    TDocumentKind Kind() const override { return info_.Kind; }
    TLibraryView* LibraryView() override { return this; }

    // The library's items, whichever kind it is.
    TIconList& Items() const;
    TIconLibrary* IconLibrary() const { return iconLib_.get(); }
    TCursorLibrary* CursorLibrary() const { return cursorLib_.get(); }
    TLocalGrid& Grid() const { return *grid_; }
    TImageListInfo ImageListInfo;
    TItemSources Sources;

    QWidget* pnBar = nullptr;
    QToolButton* btStop = nullptr;
    QToolButton* btLibView = nullptr;
    QMenu* pm = nullptr;
    QMenu* pmLibView = nullptr;

    // Answers the window's questions (save changes, rename, name correction); tests set it.
    TDialogRunner DialogRunner;

    // ---- long operations ----
    // Busy exactly while the Stop button shows.
    bool Busy() const;
    // Raises the kind's busy message while a long operation of this window runs.
    void CheckNotBusy() const;
    void BeginLongOperation();
    void EndLongOperation();
    void BeginScan();
    void EndScan();
    // Ends a long operation of this window on every exit from the scope that began it; a
    // refused command's error does not end it early.
    class TLongOperation {
    public:
        TLongOperation(TfmLibBase& window, bool scan);
        ~TLongOperation();
        TLongOperation(const TLongOperation&) = delete;
        TLongOperation& operator=(const TLongOperation&) = delete;

    private:
        QPointer<TfmLibBase> window_;
        bool scan_;
    };
    void btStopClick();

    void UpdateStatus();
    void SelectLastItem();
    void AddToRecentFiles(const QString& name);
    void CheckTabBarPreview();
    void ChooseCustomViewSize() override;
    void RefreshEditorCaptions();
    // The item's source name, index inside it and name (for the properties).
    void GetItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) const;
    // The background colour command: any colour, not stored.
    void ChooseBackgroundColor() override;
    // The linked editors of this window's items, from the last tab to the first.
    QList<TfmChildAbstract*> LinkedEditors() const;

    // ---- TfmChildAbstract ----
    void SetModified(bool value) override;
    void DefaultName(QString& name) override;
    void Open(const QString& fileName, int kind, int& result, int subKind) override;
    bool Save() override;
    void SaveAs() override;
    void SelectAll() override;
    bool CanSelectAll() override;
    void UpdateControls() override;
    void ExportIcons() override;
    void ExportImage() override {}
    void ExportPortfolioImage(TBitmap& bitmap) override;
    void ExportImagesToFolder(bool, bool, bool, bool) override {}
    void ExportForDevelopmentTools(bool all) override;
    void Properties() override;
    void ApplyDisplaySettings() override;
    int LibraryItemCount() override;
    void FinishScan() override;
    TAdvancedIcon* CurrentItem() override;
    bool CloseQuery() override;

    // ---- TLibraryView ----
    int SelectedCount() const override;
    bool HasCurrentItem() const override;
    // Library and Effects menu commands here and below (without override) are registered in
    // ulib_menu.cpp.
    void NewItem();
    void EditItem();
    void RenameItems();
    void DuplicateItem();
    void ConvertItems();
    void ChangeCanvasSize();
    void ShowItemProperties();
    void CorrectNames(bool ask);
    void CombineItems();
    void SplitItems();
    void SortItems(int kind);
    void RotateItems(int angle);
    void RotateItemsArbitrary();
    void FlipItems(int direction);
    void RollItems(int dx, int dy);
    void ApplyDropShadow();
    void ApplySmoothSharpen();
    void ApplyHueSaturation();
    void ApplyBrightnessContrast();
    void ApplyAqua();
    void ApplyOpacity();
    void ApplyInvertOpacity();
    void ApplyColorize();
    void ApplyMonochrome();
    void ApplyGrayscale();
    void ApplyNegative();
    void ApplyReplaceColor();
    void ApplyStroke();
    void ApplyRoundCorners();
    void ApplyHotEffect();
    void ApplyDisabledEffect();
    void ApplyCircleShape();
    void MergeWithBackgroundColor();
    void ViewCommand(TLibraryViewCommand command) override;
    bool ViewCommandChecked(TLibraryViewCommand command) const override;
    // The main window's Display commands on this grid.
    TGridLook GridLook() const override;
    void SetViewSize(int size) override;
    void SetViewBitDepth(int depth) override;
    void SetCaptions(bool on) override;
    void SetFormats(bool on) override;
    void SetExactFormats(bool on) override;
    void SetStoreProportions(bool on) override;
    void SetEnlargeSmall(bool on) override;
    void SetPreviewStyle(int style) override;
    void SetBackgroundColor(TColor color) override;
    void SaveItemAs() override;
    // ---- exports and image operations over the selected items ----
    void ExportMaskImage() override;
    void ApplyPaletteFile(const QString& fileName) override;
    void ApplyStandardPalette(const TRGB* table, int last) override;
    void ApplyNamedPalette(const QString& name) override;
    // The effect dialogs' sample picture.
    void GetEffectSample(TBitmap& picture, TBitmap& mask, bool prefer32) const;

    // ---- deleting, clipboard, drops and finding (ulib_delete.cpp, ulib_clip.cpp, ulib_find.cpp) ----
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
    void InvertSelection() override;
    void DeleteDuplicates();
    void AddSelectedItemsFrom(TfmChildAbstract* source) override;
    void AddDraggedImage() override;
    void LocateByName();
    void LocateBySource();
    void FindNext(const QString& text, int tag, bool matchCase, bool wholeWord) override;
    // The busy cursor and a cleared stop flag around a short command.
    void BeginBusy();
    void EndBusy();
    // Searches and dropped files (ulib_search.cpp).
    void ScanFolder();
    void ScanComputer();
    void FindAssociatedIcons();
    void AddDroppedFiles(const QStringList& paths, QStringList& errors) override;
    // Find on Entire Computer over the drives of a mount table (ScanComputer: this system's).
    void ScanDrivesOf(const std::vector<TMountEntry>& drives);
    // Find Associated over a key store, with the Windows and system folders given.
    void FindAssociatedIconsIn(const QString& storeFile, const QString& windowsDir, const QString& systemDir);
    void AddAssociatedIcon(const QString& file, const QString& name, const QString& index);
    // nested: inside a running operation (dropped folders), whose error list takes the messages.
    void ScanFolderTree(const QString& folder, const QString& masks, bool nested, QStringList* outerErrors);
    void ScanOneFolder(const QString& folder, const QString& masks);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString SearchMasks() const;
    TScanRules TreeScanRules() const;
    // The scan bracket (unless nested) and ScanRunning around walk; its messages are shown or
    // handed to outerErrors.
    void RunScan(const std::function<void(TScanHost&, QStringList&)>& walk, bool nested, QStringList* outerErrors);

public:

    // ---- TEditorLibraryLink ----
    TIconList& LibraryItems() override { return Items(); }
    QString LibraryFileName() const override { return FileName; }
    QString LibraryCaption() const override { return Caption(); }
    void ItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) override
    {
        GetItemSourceInfo(index, indexInSource, sourceName, itemName);
    }
    void ItemWrittenBack() override;
    TfmChildAbstract* LibraryWindow() override { return this; }
    // The index of the item object, -1 when it is no longer in the library.
    int IndexOfItem(const TAdvancedIcon* item) const;

    void Activated() override;

    // ---- adding files (ulib_add_window.cpp) and scans with the progress window (uprogress.cpp) ----
    void AddFileToLibrary(const QString& file, const QString& displayName, QStringList* errors, bool silent,
                          bool allFiles, int depth);
    void AddItemWithoutDuplicates(const QString& file, const QString& displayName, int depth, TBitmap& bitmapA,
                                  TBitmap& bitmapB, std::vector<uint32_t>& hashes, QStringList* errors);
    void AddFile(const QString& file, QStringList* errors, int depth, bool allFiles);
    int ImportImageFile(const QString& file, TAdvancedIcon& icon);
    void BuildDuplicateHashes(std::vector<uint32_t>& hashes, TBitmap& bitmapA, TBitmap& bitmapB);
    // Files added one by one through AddFile as one batch (the loop of "Add File(s)..." and of
    // dropped files); the messages are appended to errors for the caller to show.
    void AddFilesList(const QStringList& files, QStringList& errors);
    // A scan: long operation, progress window shown, toolbars disabled; FinishScan ends it.
    void StartScan();
    // Runs a scan from construction to destruction, also when an error leaves the scope.
    class TScan {
    public:
        explicit TScan(TfmLibBase& window);
        ~TScan();
        TScan(const TScan&) = delete;
        TScan& operator=(const TScan&) = delete;

    private:
        QPointer<TfmLibBase> window_;
    };
    // ---- image strips, mask sheets, zip export, open and save targets (ulib_save*.cpp) ----
    // The image list's record made ready for a strip or sheet: the properties dialog outside
    // image-list mode, or when an image does not fit the record. False when it was cancelled.
    bool PrepareImageListInfo(bool compareDepth);
    // The items as one strip by the file's extension; false when a dialog was cancelled.
    bool WriteImageStrip(const QString& fileName);
    // The items' masks as one 1-bit picture, after the mask-colour question; false on Cancel.
    bool WriteMaskImage(const QString& fileName);
    // The zip export (icon libraries) after its options dialog; true when the file was written.
    bool SaveAsZip(const QString& fileName);
    void OpenImageList(const QString& path) override;
    void ExportAs16BitLibrary() override;
    void ExportSingleImage() override;
    // "Add File(s)...": the open dialog with the kind's type list, then the chosen files added.
    void AddFiles() override;
    bool SaveIconLibrary();
    bool SaveCursorLibrary();
    void SaveIconLibraryAs();
    void SaveCursorLibraryAs();
    // Raises the kind's message when a module would hold too many items.
    void CheckModuleItemLimit() const;
    // The duplicate-name question before a module is written; false when it was cancelled.
    bool CheckNamesForModule();
    // A successful save: recent files (the old name), file name, caption, not modified.
    void SavedAs(const QString& target);
    // Answers the "16-bit DLL..." dialog (tests).
    TDialogRunner Export16BitRunner;

    // ---- internet icon search (ulib_web.cpp) ----
    void FindOnInternet();
    void ScanInternetAddress();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The form's toolbar: its buttons take the main window's actions of their names.
    void BindBar();
    void BuildMenus();
    // The document changed: modified, drawing cache dropped, grid re-laid.
    void ItemsChanged();
    int Ask(const QString& text, int buttons, int icon);

    const TLibraryKindInfo& info_;
    std::unique_ptr<TIconLibrary> iconLib_;
    std::unique_ptr<TCursorLibrary> cursorLib_;
    TLocalGrid* grid_ = nullptr;
    // Operations held by a scope object: they end themselves, so the error handler leaves them.
    int scopes_ = 0;
    // Set while this window's scan holds the progress window; releases it if the window goes first.
    QMetaObject::Connection holdsProgress_;
};

class TfmLib : public TfmLibBase {
public:
    TfmLib() : TfmLibBase(TDocumentKind::IconLibrary) {}
};
class TfmCLib : public TfmLibBase {
public:
    TfmCLib() : TfmLibBase(TDocumentKind::CursorLibrary) {}
};

// Fills the main window's document makers with the two library windows and their commands.
void RegisterLibraries();
// The Library and Effects menus' commands of the two library windows (ulib_menu.cpp).
void RegisterLibraryCommands(TDocumentCommands& commands);

} // namespace glint
