#pragma once
// The editor windows of icons, cursors and animated cursors: one design, the per-kind
// differences in one small table. The document is an icon model whose current image the canvas
// edits in place; the image list beside it picks the image.
#include "foundation/alist.h"
#include "foundation/avcl.h"
#include "shell/Childwin.h"

#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QListWidget;
class QMenu;

namespace glint {

class TAdvancedIcon;
class TCanvasTools;
class TGradient;
class TImageButton;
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

class TfmIconOrAni : public TfmChildAbstract, public TCanvasView, public TEditorView {
    Q_OBJECT
public:
    explicit TfmIconOrAni(TDocumentKind kind);
    ~TfmIconOrAni() override;

    TDocumentKind Kind() const override { return info_.Kind; }
    TCanvasView* CanvasView() override { return this; }
    TEditorView* EditorView() override { return this; }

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

    // TEditorView: each effect is one undo step on the floating selection, else on the image
    // (uIcon_effects.cpp).
    void Rotate(int angle) override;
    void RotateCanvas() override;
    void Smooth();
    void SmoothSharp() override;
    void DropShadow() override;
    void Negative() override;
    void Opacity() override;
    void RoundCorners() override;
    void InvertOpacity() override;
    void Grayscale() override;
    void DisabledImage() override;
    void Stroke() override;
    void Colorize() override;
    void Monochrome() override;
    void HueSaturation() override;
    void BrightnessContrast() override;
    void MergeWithBackgroundColor() override;
    void CircleShape() override;
    void Hot() override;
    void Aqua() override;
    void ClearMask() override;
    void ReplaceColor() override;

    // The palette panel (uIcon_palette.cpp).
    void RefreshPalette();
    void RefreshAfterUndo();
    void PalPanelMouseDown(Qt::MouseButton button, unsigned shift, int x, int y);
    void PalPanelMouseMove(unsigned shift, int x, int y);
    void PalPanelMouseUp();
    void PalPanelMouseLeave();
    void PalPanelDblClick();
    void PalPanelPaletteChanged();
    // Forgets the colours the panel kept for an image of the document (deleted or replaced).
    void ForgetPaletteMemory(const TSubIcon* image);
    // The colours kept for an image above 8 bits; null when it has none.
    const TListLongint* PaletteMemoryOf(const TSubIcon* image) const;
    bool PalPanelBusy = false;
    // Runs at the end of every palette refresh (the cursor editors show the hot spot there).
    std::function<void()> OnPaletteRefreshed;

    // The drawing tools and colours (uIcon_tools.cpp).
    int BrushShapeIndex = 6;
    int EraserShapeIndex = 6;
    // index < 0 re-applies the stored choice (a tool command); else a picker's choice.
    void SetBrushShape(int index = -1);
    void SetEraserShape(int index = -1);
    void SetSpraySize(int index = -1);
    void SetOpacity(int value, bool forA);
    void AskOpacity(bool forA);
    // The colour dialog on colour A or B: refused on 1-bit images, snapped to the palette below
    // 24 bits.
    void AskColorFromDialog(bool forA);
    void SelectWhiteAndTransparent();
    void FlipColors();
    void CopyColorValue(bool forA);
    void PasteColorValue(bool forA);
    // TCanvasView: the tool and palette commands of the main window.
    void SelectTool(int mode) override;
    int ToolMode() const override;
    void SetPixelPattern(int pattern) override;
    void ToggleGradientFill() override;
    void ChooseGradient() override;
    void SetCustomGridSize() override;
    void SetNamedPalette(const QString& name) override;
    // The gradient dialog (stops with alphas when asked); false on Cancel.
    std::function<bool(TGradient& gradient, bool withAlpha)> AskGradient;
    // The tool panel (uIcon_toolpanel.cpp): the button of each canvas tool mode, if any.
    std::array<TImageButton*, 20> ToolButtons{};
    TImageButton* ColorButton(bool forA) const { return forA ? btColorF_ : btColorB_; }
    QMenu* ColorPopup() const { return pmColor_; }
    // The colour, or its glyph for the special colours and partial alphas, on a colour button.
    void ShowColorOnButton(TImageButton* button, TColor color, uint8_t alpha);
    // Where status texts go (panel 1 of the main window's status bar); tests read it.
    std::function<void(const QString&)> OnStatusColorText;
    // The colour-replacement dialog: the old and new colours (the editor's offered in), the
    // exchange switch; false on Cancel.
    std::function<bool(TColor& from, TColor& to, bool& exchange)> AskReplaceColor;
    // Answers the dialogs the editor shows; tests set it.
    TDialogRunner DialogRunner;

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
    // The effect steps: the routine on the selection or image, then the palette and the list.
    void RunEffect(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work);
    void AfterEffect();
    void ShowStatusColor(const QString& text);
    void ConnectPalPanel();
    void BuildToolPanel();
    void ColorChanged(bool forA);
    // The shape picker of the brush, eraser, colour replacer or airbrush button.
    void ShapePickerDropDown(TImageButton* sender);
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* pnTool_ = nullptr;
    TImageButton* btColorF_ = nullptr;
    TImageButton* btColorB_ = nullptr;
    QMenu* pmColor_ = nullptr;
    bool colorPopupForA_ = true;
    // The data module's colour dialog, or one answered by DialogRunner.
    bool RunColorDialog(TColor& color);
    // An image above 8 bits keeps the panel's colours from the first time it is left.
    void RememberPanelColors();
    // Colours the panel shows for images above 8 bits, by the image's identity.
    struct TPaletteMemory {
        const TSubIcon* Image;
        TListLongint Colors;
    };
    std::vector<TPaletteMemory> paletteMemory_;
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
