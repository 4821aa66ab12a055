#pragma once
// The base of every document window. The main window drives the active document only through
// these operations; the editors and library windows override them. A document tells its kind,
// and an editor lends the shell a view of its canvas, so the shell needs no editor header.
#include "platform/colors.h"
#include "platform/defaultpalettes.h"
#include "appbase/command.h"
#include "appbase/model/documentfile.h"
#include "appbase/model/documentkind.h"

#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QDialog;

namespace glint {

class TIcon;
class TAppWindows;
class TIconImage;
class TDocumentWindow;
class TMainWindow;
class TCommonDialogs;

// What the shell reads of an editor's canvas: the colours handed between editors, and what the
// status bar and the menus' state rules show. The commands on the canvas (View, Tools, Palette,
// Apply Selection) are the editors' registered entries (TCommandRegistry).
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
    // The command of the canvas's tool (the action that chooses it); empty for a tool without one.
    virtual QString ToolCommand() const { return {}; }
    // The drawing switches the tools paint with, and the bits per pixel of the image shown.
    virtual int ImageBits() const { return CurrentImageIs32Bit() ? 32 : 24; }
    virtual bool ImageTransparency() const { return false; }
    virtual bool BlendImages() const { return false; }
    virtual bool PaintOver() const { return false; }
    virtual int ResampleFilter() const { return 0; }
    virtual bool AntiAlias() const { return false; }
    virtual bool LockRGB() const { return false; }
    virtual bool LockAlpha() const { return false; }
    virtual bool GradientFill() const { return false; }
    // 0 every pixel, 1 every other, 2 even, 3 odd, 4 every other horizontal, 5 every other vertical.
    virtual int PixelPattern() const { return 0; }
    virtual bool AutoScale() const { return false; }
    virtual bool LargeGrid() const { return false; }
};

// What the main window reads of a library window and asks of its grid and items (icon or cursor
// library alike); the library windows implement it. Its commands (Library, Effects, Palette,
// Display and preview menus, Add File(s), the exports) are registered entries (TCommandRegistry).
class TLibraryView {
public:
    virtual ~TLibraryView() = default;
    // Grid values: the selected items and whether the current cell holds a selected item.
    virtual int SelectedCount() const = 0;
    virtual bool HasCurrentItem() const = 0;
    // The image size of the grid's cells and the current item's name (printing).
    virtual void CellImageSize(int& width, int& height) const { width = height = 32; }
    virtual QString CurrentItemName() const { return {}; }
    // The grid's look the state rules read: view size (16, 32, 48, -1 custom, -2 the system's
    // large icons), view depth (1, 4, 16 for 256 or more colours, 32), captions, formats, exact
    // formats, proportions, enlarging.
    struct TGridLook {
        int ViewSize = 32, ViewDepth = 32;
        bool Captions = true, Formats = false, Exact = false, Proportions = true, Enlarge = false;
    };
    virtual TGridLook GridLook() const { return {}; }
    // The search step of the find dialog.
    virtual void FindNext(const QString& text, int tag, bool matchCase, bool wholeWord) = 0;
    // The number of items, and the item of the grid's current cell (none when the cell holds none).
    virtual int ItemCount() const = 0;
    virtual TIcon* CurrentItem() = 0;
    // A picture strip (an import suffix of the path stripped; empty: asked) taken as an image list.
    virtual void OpenImageList(const QString& path) = 0;
    // Files dropped in: folders scanned silently and files added, messages appended to errors.
    virtual void AddFiles(const QStringList& paths, QStringList& errors) = 0;
    // Ends a running scan; harmless when none runs.
    virtual void FinishScan() = 0;
};

class TIconImage;

// What the main window reads of an editor (icon, cursor or animation) and its image list for the
// states of the image commands the editors register, and the preview pane's redraw. In layer
// view the image list lists layers.
class TEditorImages {
public:
    virtual ~TEditorImages() = default;
    // The document is an item of a library window (saving writes it back there).
    virtual bool EditsLibraryItem() = 0;
    // The item name the document carries (a united icon is named by the unite window).
    virtual void SetItemName(const QString& name) = 0;
    // The cells of a picture strip added as images; true when images were added.
    virtual bool ImportImageList(const QString& fileName) = 0;
    virtual int ImageListCount() const = 0;
    virtual bool LayerView() const = 0;
    virtual bool CanNext() const = 0;
    virtual bool CanPrev() const = 0;
    virtual TIconImage* CurrentImage() = 0;
    // The title of the printed image when it is not the document's file name: an editor of a
    // library item gives the library's file name and the item's name.
    virtual QString PrintTitle() const { return {}; }
    // The preview pane redrawn (after it was shown or hidden, or playing switched; an animation
    // rebuilds its frames).
    virtual void RefreshPreview() {}
};

// Drags from one document onto another's tab. The data name the kind of the source under
// DocumentDragMimeType(); an image dragged out of an image list travels as the bytes of a one-image
// icon or cursor file under DocumentImageMimeType().
enum class TDragSource { None, IconLibraryGrid, CursorLibraryGrid, EditorImageList };
QString DocumentDragMimeType();
QString DocumentImageMimeType();
QByteArray DocumentDragData(TDragSource source);
TDragSource DocumentDragSource(const QByteArray& data);

// The data of such a drag. The document dragged from goes with it, so that the receiver takes
// everything from the drop event itself.
class TDocumentDrag : public QMimeData {
public:
    TDocumentDrag(TDragSource source, TDocumentWindow* from);
    // The drag's data when it comes from a document of this program, else none.
    static const TDocumentDrag* Of(const QMimeData* data);
    TDragSource Source() const { return DocumentDragSource(data(DocumentDragMimeType())); }
    // The document dragged from; none once it has closed.
    TDocumentWindow* From() const;
    void SetImageBytes(const QByteArray& bytes, bool cursor);
    // The image carried, read back from its bytes by the checked reader (hot spot and PNG packing
    // as stored); none when the drag carries no readable image.
    std::unique_ptr<TIconImage> Image() const;

private:
    QPointer<TDocumentWindow> from_;
    bool cursor_ = false;
};

// What a document takes from another document's drag dropped on its tab. A document that lends
// none refuses such drops.
class TDocumentDropTarget {
public:
    virtual ~TDocumentDropTarget() = default;
    virtual bool AcceptsDrop(const TDocumentDrag& drag) = 0;
    virtual void Drop(const TDocumentDrag& drag) = 0;
};

// What a document window asks of the program around it. The main window hands it in when it
// takes the window as a tab, so no document names the main window; a window made without one
// (some tests) has none.
class TDocumentEnvironment {
public:
    virtual ~TDocumentEnvironment() = default;
    // The text of a status bar panel.
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // The same, painted at once: for progress told while the window's thread is busy.
    virtual void ShowStatusNow(int panel, const QString& text) { SetStatusText(panel, text); }
    // The status bar and command states: at once, or on the next idle pass.
    virtual void UpdateStatusBar() = 0;
    virtual void RequestStatusRefresh() = 0;
    // The program's command of that name (toolbar buttons show it), or none.
    virtual QAction* Action(const QString& name) const = 0;
    // Esc: the active document's long operation stops.
    virtual void StopActiveDocument() = 0;
    // The open documents in tab order.
    virtual QList<TDocumentWindow*> Documents() const = 0;
    // The libraries' find dialog, searching names (0) or source names (1).
    virtual void ShowFindDialog(int tag) = 0;
    // The window progress windows centre over, and its own toolbar panel, disabled while a
    // scan runs.
    virtual QWidget* MainWindow() const = 0;
    virtual QWidget* ToolbarPanel() const = 0;
    // The data module: the shared file dialogs, the colour dialog, the brush shapes.
    virtual TCommonDialogs* DataModule() const = 0;
    // The owner of the windows made once (pickers, New Image, Export Single Image, progress).
    virtual TAppWindows& KeptWindows() const = 0;
};

// Program-wide switches of the editors' preview panes (not stored): the main window's "Animate"
// and "&Preview Area" items; new editors take them.
inline bool AnimateFrames = true;
inline bool PreviewAreaShown = true;

class TDocumentWindow : public QWidget {
    Q_OBJECT
    // The file state of a window that has no document of its own to keep it; declared first, as
    // the names below refer to it.
    std::unique_ptr<TDocumentFile> ownFile_;

public:
    // Registers the window with the main window as a new, active tab.
    TDocumentWindow();
    // The same, for a window whose document keeps the file state.
    explicit TDocumentWindow(TDocumentFile& file);
    // Removes the tab and activates the return window's tab, else the first.
    ~TDocumentWindow() override;

    virtual TDocumentKind Kind() const = 0;
    // Editors lend their canvas; others have none.
    virtual TCanvasView* CanvasView() { return nullptr; }
    // Libraries lend their library operations; others have none.
    virtual TLibraryView* LibraryView() { return nullptr; }
    // Editors lend their image, frame and cursor operations; others have none.
    virtual TEditorImages* EditorImages() { return nullptr; }
    // What takes drags of other documents dropped on the document's tab; none refuses them.
    virtual TDocumentDropTarget* DropTarget() { return nullptr; }

    // What the window asks of the program around it; none outside a main window.
    TDocumentEnvironment* Environment() const { return environment_; }
    void SetEnvironment(TDocumentEnvironment* environment) { environment_ = environment; }
    // The environment's data module; none outside a main window.
    TCommonDialogs* DataModule() const { return environment_ ? environment_->DataModule() : nullptr; }
    // The environment's windows made once; none outside a main window.
    TAppWindows* KeptWindows() const { return environment_ ? &environment_->KeptWindows() : nullptr; }

    bool StopRequested = false;
    // The document's file state (TDocumentFile), by name: its file, whether that name was only
    // proposed, whether it changed.
    QString& FileName;
    bool& FileNameProposed;
    bool& Modified;
    // Another document saved over this document's file after it was read here: the next save
    // over it asks first, so that it does not silently undo the other save.
    bool FileReplaced = false;
    bool CloseAllowed = true;
    QPointer<TDocumentWindow> ReturnWindow;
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
    virtual bool CanPaste() = 0;
    virtual bool CanErase() = 0;
    virtual void SelectAll() = 0;
    virtual bool CanSelectAll() = 0;
    virtual void UpdateControls() = 0;
    virtual void Properties() = 0;
    // The display settings changed (Options): canvas and preview colours, transparency style;
    // editors refresh their views, libraries repaint their grids.
    virtual void ApplyDisplaySettings() = 0;
    // View > Controls: the local toolbar.
    virtual void SetLocalToolbarVisible(bool visible) = 0;

    // Before a save writes path: true unless path is this document's file and the user declines
    // to write over it, asked because another document has saved over it, or because it was
    // changed, replaced or removed outside the program since it was read or written here.
    bool MayWriteFile(const QString& path, const std::function<int(QDialog&)>& runner);
    // After a save wrote path: the other open documents of that file are told. One without
    // changes closes (it shows what the file no longer holds); one with changes is marked
    // (FileReplaced).
    void FileWritten(const QString& path);
    // The document's file as it was when it was read (stamp taken before the reading, FileStamp):
    // what a later save compares the file with.
    void FileRead(const QString& path, const QByteArray& stamp);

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
    // The window's own part of its activation, after the main window took it as active.
    virtual void Activated() {}

    void GetCaption(QString& text) const { text = caption_; }
    QString Caption() const { return caption_; }
    // Longer than 40 characters: 19 + "..." + 20.
    void SetCaption(const QString& text);
    void MakeUniqueCaption();
    void Cut();
    void RequestStop() { StopRequested = true; }

protected:
    bool event(QEvent* event) override;

private:
    // The actions of others (the main window's commands) that a control or menu of the window
    // carries, in the control's order, and a tool button's own.
    struct TDroppedActions {
        QPointer<QWidget> Control;
        QList<QPointer<QAction>> Actions;
        QPointer<QAction> Default;
    };
    // Hidden, the window's controls let go of the commands of others, so that a change of a
    // command's state reaches the document shown and not every document open; shown, they take
    // them again and show their state.
    void DropSharedActions();
    void RestoreSharedActions();
    std::vector<TDroppedActions> dropped_;

    // Keeps its own file state when file is null.
    explicit TDocumentWindow(TDocumentFile* file);
    QString caption_;
    // The file as read or last written here, and its name then.
    QString stampedFile_;
    QByteArray stamp_;
    bool dying_ = false;
    TDocumentEnvironment* environment_ = nullptr;
};

} // namespace glint
