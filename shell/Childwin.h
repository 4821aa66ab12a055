#pragma once
// The base of every document window. The main window drives the active document only through
// these operations; the editors and library windows override them. A document tells its kind,
// and an editor lends the shell a view of its canvas, so the shell needs no editor header.
#include "platform/Colors.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QFileDialog;

namespace glint {

class TPaletteViewIntf;

class TBitmap;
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
    // The palette file dialogs of the canvas; the data module makes its one pair through them.
    std::function<QFileDialog*(QWidget* owner)> OpenPaletteDialog;
    std::function<QFileDialog*(QWidget* owner)> SavePaletteDialog;
    // The canvas's palette panel for the palette window.
    std::function<std::unique_ptr<TPaletteViewIntf>(QWidget* parent)> PalettePanel;

    std::function<TfmChildAbstract*()>& ForKind(TDocumentKind kind) { return Window[size_t(kind)]; }
};
extern TDocumentMakers DocumentMakers;

} // namespace glint
