#pragma once
// The base of every document window. The main window drives the active document only through
// these operations; the editors and library windows override them. A document tells its kind,
// and an editor lends the shell a view of its canvas, so the shell needs no editor header.
#include "platform/Colors.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace glint {

class TAdvancedIcon;
class TBitmap;
class TSubIcon;
class TfmMain;

enum class TDocumentKind : int { Icon, Cursor, Animation, IconLibrary, CursorLibrary };
constexpr int kDocumentKindCount = 5;
inline bool IsEditorKind(TDocumentKind kind) { return int(kind) <= int(TDocumentKind::Animation); }
inline bool IsLibraryKind(TDocumentKind kind) { return !IsEditorKind(kind); }

// What the shell reads of an editor's canvas; the canvas grows the rest.
class TCanvasView {
public:
    virtual ~TCanvasView() = default;
    virtual TColor ColorA() const = 0;
    virtual TColor ColorB() const = 0;
    virtual uint8_t AlphaA() const = 0;
    virtual uint8_t AlphaB() const = 0;
    virtual void SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB) = 0;
    virtual bool CurrentImageIs32Bit() const = 0;
    virtual int ZoomFactor() const = 0;
    virtual QString GetSizeText() const = 0;
};

class TfmChildAbstract : public QWidget {
    Q_OBJECT
public:
    // Registers the window with the main window as a new, active tab.
    TfmChildAbstract();
    // Removes the tab and activates the return window's tab, else the first.
    ~TfmChildAbstract() override;

    virtual TDocumentKind Kind() const = 0;
    // Editors lend their canvas; others have none.
    virtual TCanvasView* CanvasView() { return nullptr; }

    bool StopRequested = false;
    QString FileName;
    bool Modified = false;
    bool CloseAllowed = true;
    QPointer<TfmChildAbstract> ReturnWindow;
    bool IsImageList = false;

    // The document operations, in their fixed order.
    virtual bool GetModified() { return Modified; }
    virtual void SetModified(bool value) { Modified = value; }
    virtual void DefaultName(QString& name) = 0;
    // Result: 0 opened, 1 cancelled by the user, 2 nothing usable read.
    virtual void Open(const QString& fileName, int kind, int& result, int subKind);
    virtual bool Save() = 0;
    virtual void SaveAs() = 0;
    virtual void Erase() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanCrop() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanErase() = 0;
    virtual void SelectAll() = 0;
    virtual bool CanSelectAll() = 0;
    virtual void UpdateControls() = 0;
    virtual void ExportIcons() = 0;
    virtual void ExportImage() = 0;
    virtual void ExportSingleImage() = 0;
    virtual void ExportPortfolioImage(TBitmap& bitmap) = 0;
    virtual void ExportImagesToFolder(bool allImages, bool plain, bool colored, bool masked) = 0;
    virtual void ExportForDevelopmentTools(bool allItems) = 0;
    virtual void Undo() {}
    virtual void Redo() {}
    virtual bool CanUndo() { return false; }
    virtual bool CanRedo() { return false; }
    virtual void Properties() = 0;

    // Operations of some kinds only; the others keep these defaults.
    // Libraries: the number of items.
    virtual int LibraryItemCount() { return 0; }
    // Icon libraries: a picture strip (an import suffix of the path stripped) as an image list.
    virtual void OpenImageList(const QString& path) {}
    // Editors: the cells of a picture strip added as images; true when images were added.
    virtual bool ImportImageList(const QString& fileName) { return false; }
    // Libraries: folders scanned silently and files added, messages appended to errors.
    virtual void AddDroppedFiles(const QStringList& paths, QStringList& errors) {}
    // Libraries: ends a running scan; harmless when none runs.
    virtual void FinishScan() {}
    // Libraries: copies the selected items of the source library in.
    virtual void AddSelectedItemsFrom(TfmChildAbstract* source) {}
    // Libraries: adds DraggedSubIcon as a new item.
    virtual void AddDraggedImage() {}
    // Editors: add the images of DraggedIcon, or a copy of DraggedSubIcon; each clears it.
    virtual void DropIcon() {}
    virtual void DropSubIcon() {}
    // Libraries: the item of the grid's current cell, or none.
    virtual TAdvancedIcon* CurrentItem() { return nullptr; }

    // The window's own close question (save changes?); the answer is kept in CloseAllowed.
    virtual bool CloseQuery() { return true; }
    bool RunCloseQuery();
    // Asks, then frees the window (later, from the event loop) when it may close.
    bool CloseDocument();
    // True from the moment the window is being freed: it is no longer a document to show.
    bool IsDying() const { return dying_; }

    void ShowAndActivate();
    void ShowActive();
    // Makes this the main window's active document and hides the one active before.
    void Activate();

    void GetCaption(QString& text) const { text = caption_; }
    QString Caption() const { return caption_; }
    // Longer than 40 characters: 19 + "..." + 20.
    void SetCaption(const QString& text);
    void MakeUniqueCaption();
    void Cut();
    void RequestStop() { StopRequested = true; }

private:
    QString caption_;
    bool dying_ = false;
};

// The document makers, filled at start-up by the upper layers; a command whose maker is missing
// is disabled. Each returns the new window (registered as a tab) or none when cancelled.
struct TDocumentMakers {
    std::array<std::function<TfmChildAbstract*()>, kDocumentKindCount> Window;
    std::function<TfmChildAbstract*()> NewIcon;
    std::function<TfmChildAbstract*()> NewCursor;
    std::function<TfmChildAbstract*()> NewAnimation;
    std::function<TfmChildAbstract*()> NewImageListWindow;

    std::function<TfmChildAbstract*()>& ForKind(TDocumentKind kind) { return Window[size_t(kind)]; }
};
extern TDocumentMakers DocumentMakers;

// The image dragged out of an editor's image list, and the library item dropped on an editor's
// tab; the receiving operation takes and clears them.
extern TSubIcon* DraggedSubIcon;
extern TAdvancedIcon* DraggedIcon;

} // namespace glint
