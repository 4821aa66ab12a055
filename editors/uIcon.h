#pragma once
// The editor windows of icons, cursors and animated cursors: one design, the per-kind
// differences in one small table. The document is an icon model whose current image the canvas
// edits in place; the image list beside it picks the image.
#include "shell/Childwin.h"

#include <QPointer>

#include <memory>

class QListWidget;

namespace glint {

class TAdvancedIcon;
class TCanvasTools;
class TPalPanel;
class TSubIcon;
class TibDrawBoxWidget;

// What differs between the three editors.
struct TEditorKindInfo {
    TDocumentKind Kind;
    const char* DefaultName; // caption of an untitled document
    const char* Extension;   // the native file type, without the dot
    bool HasHotSpot;
    bool PackBigImages; // new 256 px images are stored as PNG
};
const TEditorKindInfo& EditorKindInfo(TDocumentKind kind);

class TfmIconOrAni : public TfmChildAbstract, public TCanvasView {
    Q_OBJECT
public:
    explicit TfmIconOrAni(TDocumentKind kind);
    ~TfmIconOrAni() override;

    TDocumentKind Kind() const override { return info_.Kind; }
    TCanvasView* CanvasView() override { return this; }

    bool LayerView = false;
    TPalPanel* PalPanel = nullptr;

    TAdvancedIcon& Icon() { return *icon_; }
    TibDrawBoxWidget& Canvas() { return *canvas_; }
    TCanvasTools& Tools();
    QListWidget& ImageList() { return *lbIcon_; }
    int CurrentIndex() const { return current_; }

    // Animated cursors: the display time of each frame in jiffies, and the file's texts.
    std::vector<int> Rates;
    QString Title, Artist;

    // A window holding one new image of the size and depth of the settings.
    static TfmIconOrAni* MakeNew(TDocumentKind kind);

    // Shows image index in the canvas; the edits of the image shown before are kept in it.
    void ShowSubIcon(int index);
    // Writes the canvas back into the document (the image's hot spot and packed flag stay).
    void CommitEdits();
    // Writes the document to path in the editor's native format.
    void WriteFile(const QString& path);
    void FillImageList();
    // Next and previous wrap around the list.
    void NextImage();
    void PrevImage();
    bool CanNext();
    bool CanPrev();

    // TfmChildAbstract
    bool GetModified() override;
    void SetModified(bool value) override;
    void DefaultName(QString& name) override;
    void Open(const QString& fileName, int kind, int& result, int subKind) override;
    bool Save() override;
    void SaveAs() override;
    void Erase() override;
    void Copy() override;
    void Paste() override;
    bool CanCopy() override { return true; }
    bool CanCrop() override { return false; }
    bool CanPaste() override { return true; }
    bool CanErase() override { return true; }
    void SelectAll() override;
    bool CanSelectAll() override { return true; }
    void UpdateControls() override {}
    void ExportIcons() override {}
    void ExportImage() override {}
    void ExportSingleImage() override {}
    void ExportPortfolioImage(TBitmap&) override {}
    void ExportImagesToFolder(bool, bool, bool, bool) override {}
    void ExportForDevelopmentTools(bool) override {}
    void Undo() override;
    void Redo() override;
    bool CanUndo() override;
    bool CanRedo() override;
    void Properties() override {}
    bool CloseQuery() override;

    // TCanvasView
    TColor ColorA() const override;
    TColor ColorB() const override;
    uint8_t AlphaA() const override;
    uint8_t AlphaB() const override;
    void SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB) override;
    bool CurrentImageIs32Bit() const override;
    int ZoomFactor() const override;
    QString GetSizeText() const override;

    // An item of a library window edited here: the editor edits a copy, Save writes it back
    // into the item while the library still holds it (found by identity, never dereferenced
    // before that).
    QPointer<TfmChildAbstract> LibraryWindow;
    TAdvancedIcon* LibraryItem = nullptr;
    QString LibraryItemName;
    void OpenFromLibrary(TfmChildAbstract* library, int index);
    void UpdateLibraryCaption(int index);

    // Save As asks through this; empty = cancelled. Tests replace it.
    std::function<QString(const QString& proposal)> AskSaveName;

private:
    void NewDocument();
    const TEditorKindInfo& info_;
    std::unique_ptr<TAdvancedIcon> icon_;
    QListWidget* lbIcon_ = nullptr;
    TibDrawBoxWidget* canvas_ = nullptr;
    int current_ = -1;
    bool changedBefore_ = false; // edits of images no longer in the canvas
};

class TfmIcon : public TfmIconOrAni {
public:
    TfmIcon() : TfmIconOrAni(TDocumentKind::Icon) {}
};
class TfmCursor : public TfmIconOrAni {
public:
    TfmCursor() : TfmIconOrAni(TDocumentKind::Cursor) {}
};
class TfmAni : public TfmIconOrAni {
public:
    TfmAni() : TfmIconOrAni(TDocumentKind::Animation) {}
};

// Fills the main window's document makers with the three editors.
void RegisterEditors();

} // namespace glint
