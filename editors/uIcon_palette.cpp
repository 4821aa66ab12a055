// The palette panel beside the canvas: what it shows for the edited image, colours A and B kept in
// step with it, its mouse actions, palette edits of images up to 8 bits (one undo step each) and
// the colours it keeps for deeper images.
#include "editors/uIcon.h"

#include "canvas/icobox_widget.h"
#include "graphics/agrutil.h"
#include "graphics/agrutil_palette.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/subIcon.h"
#include "platform/TBitmap.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/iconapputils.h"

#include "canvas/palview.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace glint {

namespace {

// Positions in the main window's image list, passed to the panel as the pictures of its
// transparent and inverted cells.
constexpr int kGlyphTransparent = 109, kGlyphInverted = 111;
constexpr int kColorPickMode = 1;
constexpr int kPanelMinHeight = 240;

// Compares whole stored values. The double-click handler uses it to tell whether a black or white
// entry is the last of its kind: for black, white, white it gives 2 for white, so one white may
// still be edited.
int CountOf(const TListLongint& list, int32_t value)
{
    int n = 0;
    for (int i = 0; i < list.Count(); ++i)
        n += list.GetItem(i) == value;
    return n;
}

// No image counts as depth 0, so callers that test for more than 8 bits need no null check of
// their own.
int DepthOf(const TBitmap* image)
{
    return image ? image->BitsPerPixel() : 0;
}

// Red in byte 0: the panel's and the colour codes' order.
uint32_t WithAlphaOf(TColor color, uint32_t alphaFrom)
{
    // Takes the low 24 bits from the first value and the top byte from the second: 0x0000FF with
    // 0x80123456 gives 0x800000FF.
    return (color & 0xFFFFFF) | (alphaFrom & 0xFF000000u);
}

} // namespace

// Sets the panel's options, then routes its signals to the handlers below. PalPanel must already
// exist.
void TfmIconOrAni::ConnectPalPanel()
{
    PalPanel->ForceBlackWhite = true;
    PalPanel->FitToFormat = true;
    PalPanel->TrueColorView = true;
    PalPanel->ShowSpecialCells = true;
    PalPanel->LargeCells = true;
    PalPanel->WhiteMarkers = info_.Kind != TDocumentKind::Animation;
    if (fmMain) {
        PalPanel->Images = &fmMain->il;
        PalPanel->TransparentImageIndex = kGlyphTransparent;
        PalPanel->InvertedImageIndex = kGlyphInverted;
    }
    // Without tracking, Qt reports moves only while a button is held, and the status text and
    // cursor could not follow a plain hover.
    PalPanel->setMouseTracking(true);
    connect(PalPanel, &TPalPanel::MouseDown, this, &TfmIconOrAni::PalPanelMouseDown);
    connect(PalPanel, &TPalPanel::MouseMoved, this, &TfmIconOrAni::PalPanelMouseMove);
    connect(PalPanel, &TPalPanel::MouseUp, this, [this] { PalPanelMouseUp(); });
    connect(PalPanel, &TPalPanel::MouseLeft, this, &TfmIconOrAni::PalPanelMouseLeave);
    connect(PalPanel, &TPalPanel::DoubleClicked, this, &TfmIconOrAni::PalPanelDblClick);
    connect(PalPanel, &TPalPanel::PaletteChanged, this, &TfmIconOrAni::PalPanelPaletteChanged);
}

void TfmIconOrAni::ShowStatusColor(const QString& text)
{
    ShowStatusText(1, text);
}

// True means the text was handed on or changed. A callback gets every text, repeats included; the
// label is left alone when it already shows the same text.
bool TfmIconOrAni::ShowStatusText(int panel, const QString& text)
{
    if (OnStatusText) {
        OnStatusText(panel, text);
        return true;
    }
    QLabel* label = fmMain ? fmMain->StatusPanel(panel) : nullptr;
    if (!label || label->text() == text)
        return false;
    label->setText(text);
    return true;
}

// The result points into paletteMemory_, so it must not be kept across a call that adds or erases
// entries.
const TListLongint* TfmIconOrAni::PaletteMemoryOf(const TSubIcon* image) const
{
    for (const TPaletteMemory& entry : paletteMemory_)
        if (entry.Image == image)
            return &entry.Colors;
    return nullptr;
}

void TfmIconOrAni::ForgetPaletteMemory(const TSubIcon* image)
{
    std::erase_if(paletteMemory_, [image](const TPaletteMemory& entry) { return entry.Image == image; });
}

// Keeps the panel's colours the first time a deep image is shown. An image that already has an
// entry is skipped here; later edits reach the entry through PalPanelPaletteChanged.
void TfmIconOrAni::RememberPanelColors()
{
    // Entries of images the document no longer holds go first: a new image may come at the old
    // one's address and must not inherit its colours.
    std::erase_if(paletteMemory_, [this](const TPaletteMemory& entry) {
        for (const auto& held : Icon().Images())
            if (held.get() == entry.Image)
                return false;
        return true;
    });
    TibDrawBox& box = canvas_->Box();
    const TSubIcon* image = box.SubIcon();
    if (!image || DepthOf(box.CurrentImage()) <= 8 || PaletteMemoryOf(image))
        return;
    paletteMemory_.push_back({image, PalPanel->Colors});
}

// Loads the current image into the panel, then brings the selection, colours A and B, the panel's
// height and the two colour buttons into line with it. In the cell view this can change A or B,
// which is why RefreshAfterUndo saves them around the call.
void TfmIconOrAni::RefreshPalette()
{
    TibDrawBox& box = canvas_->Box();
    TBitmap* image = box.CurrentImage();
    const int depth = DepthOf(image);
    const TListLongint* kept = depth > 8 ? PaletteMemoryOf(box.SubIcon()) : nullptr;
    // Set for 24 and 32 bits only. The branch below asks the panel which view it shows, so the
    // cell branch still has to test the depth before it remembers colours.
    PalPanel->TrueColorView = depth == 24 || depth == 32;
    PalPanel->SetImage(image, kept);
    if (PalPanel->IsTrueColorView()) {
        // Read before the selection moves, to learn which of the two colours the panel was on.
        // When A and B are equal this counts as B.
        const bool onB = box.GetColorB32() == PalPanel->CurrentColor;
        PalPanel->SelectColor(onB ? box.ColorB() : box.ColorA());
        PalPanel->SetCurrentColor(onB ? box.GetColorB32() : box.GetColorA32());
    } else {
        // Taken before the SelectColor calls below overwrite the selection.
        const TColor selected = PalPanel->GetSelectedColor();
        if (depth > 8)
            RememberPanelColors();
        PalPanel->update();
        PalPanel->SelectColor(box.ColorA());
        // An index of -1 means the panel has no cell for colour A. Black then replaces it, so A
        // stays a colour the panel can show.
        if (PalPanel->SelectedIndex == -1) {
            box.SetColorA(clBlack);
            PalPanel->SelectColor(clBlack);
        }
        const int onA = PalPanel->SelectedIndex;
        PalPanel->SelectColor(box.ColorB());
        // The same check for B, with transparent as the replacement.
        if (PalPanel->SelectedIndex == -1) {
            box.SetColorB(ColorTransparent);
            PalPanel->SelectColor(ColorTransparent);
        }
        // The lookups leave the selection on B's cell. If A's colour was selected on entry, its
        // cell is selected again.
        if (selected == box.ColorA())
            PalPanel->SetSelectedIndex(onA);
    }
    // The panel grows to show everything it lays out: the picker's bars under the cells.
    const TPalLayout layout = PalPanel->Layout();
    // The height needed is the lowest bottom edge of all parts: 300 gives a minimum of 304, while
    // 200 gives the floor of 240.
    int bottom = layout.CellsBottom;
    for (const TRect& r : {layout.WheelFrame, layout.LightnessRect, layout.AlphaBarRect, layout.AlphaAreaRect,
                           layout.RedBarRect, layout.GreenBarRect, layout.BlueBarRect, layout.TransparentFrame})
        bottom = std::max(bottom, r.Bottom);
    PalPanel->setMinimumHeight(std::max(kPanelMinHeight, bottom + 4));
    pnPaletteResize();
    PalPanel->update();
    // The buttons follow the image's depth too (an alpha counts on 32-bit images only).
    toolPanel_.ShowColorOnButton(toolPanel_.ColorButton(true), box.ColorA(), box.AlphaA());
    toolPanel_.ShowColorOnButton(toolPanel_.ColorButton(false), box.ColorB(), box.AlphaB());
    if (OnPaletteRefreshed)
        OnPaletteRefreshed();
}

void TfmIconOrAni::RefreshAfterUndo()
{
    TibDrawBox& box = canvas_->Box();
    if (DepthOf(box.CurrentImage()) > 8) {
        // A deep image's colours are the user's, not the snapshot's.
        const TColor a = box.ColorA(), b = box.ColorB();
        const uint8_t alphaA = box.AlphaA(), alphaB = box.AlphaB();
        RefreshPalette();
        // RefreshPalette may have replaced A or B with black or transparent, so the saved colours
        // and alphas go back after it, not before.
        canvasView_.SetColors(a, b, alphaA, alphaB);
    } else {
        RefreshPalette();
    }
    list_.FillImageList();
}

// The left button sets colour A and every other button sets B. Presses are ignored from a double
// click until the next mouse move clears PalPanelBusy.
void TfmIconOrAni::PalPanelMouseDown(Qt::MouseButton button, unsigned shift, int x, int y)
{
    if (PalPanelBusy)
        return;
    TibDrawBox& box = canvas_->Box();
    const bool forA = button == Qt::LeftButton;
    if (PalPanel->IsTrueColorView()) {
        // Makes the colour this button changes the panel's current one before the pick, so the
        // pick does not run with the other colour.
        PalPanel->CurrentColor = forA ? box.GetColorA32() : box.GetColorB32();
        uint32_t color = 0;
        if (!PalPanel->PickColorAt(x, y, color, true, TShiftState(shift)))
            return;
        if (forA)
            box.SetColorAFromARGB(color, true);
        else
            box.SetColorBFromARGB(color, true);
        // Below 32 bits a zero alpha byte marks a special pick, such as 0x00FFFFFF for inverted.
        // The selection then follows the colour the box ended up with.
        if (!CurrentImageIs32Bit() && (color >> 24) == 0)
            PalPanel->SelectColor(forA ? box.ColorA() : box.ColorB());
        return;
    }
    // Only -1 means no cell. The values -2 (transparent) and -3 (inverted) go on and are selected
    // like ordinary cells.
    const int cell = PalPanel->HitTest(x, y);
    if (cell == -1)
        return;
    PalPanel->SetSelectedIndex(cell);
    if (forA)
        box.SetColorA(PalPanel->GetSelectedColor());
    else
        box.SetColorB(PalPanel->GetSelectedColor());
    PalPanel->update();
}

// Names the colour under the pointer in the status bar and, in the true-colour view, goes on
// changing A or B while a button is held.
void TfmIconOrAni::PalPanelMouseMove(unsigned shift, int x, int y)
{
    PalPanelBusy = false;
    TibDrawBox& box = canvas_->Box();
    const int format = Settings.ColorFormatType;
    QString text;
    bool over = false;
    if (PalPanel->IsTrueColorView()) {
        uint32_t color = 0;
        over = PalPanel->PickColorAt(x, y, color, false, TShiftState(shift));
        if (over) {
            const bool inverted = !CurrentImageIs32Bit() && color == 0x00FFFFFF;
            ColorToDisplayText(color, inverted, format, text);
            // The buttons are asked from Qt at this moment. With both held, the left one wins and
            // only A changes.
            const Qt::MouseButtons held = QApplication::mouseButtons();
            if (held & Qt::LeftButton)
                box.SetColorAFromARGB(color, false);
            else if (held & Qt::RightButton)
                box.SetColorBFromARGB(color, false);
        }
        // Covers a drag whose release did not reach PalPanelMouseUp: the first move without either
        // button flushes the repaint.
        if (!(QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
            box.FlushPendingRepaint();
    } else {
        const int cell = PalPanel->HitTest(x, y);
        // True for the transparent and inverted cells too, so they also get the pick cursor.
        over = cell != -1;
        if (cell == -2)
            text = QStringLiteral("Transparent");
        else if (cell == -3)
            text = QStringLiteral("Inverted");
        else if (over)
            ColorToDisplayText((PalPanel->GetCellColor(cell) & 0xFFFFFF) | 0xFF000000u, false, format, text);
    }
    PalPanel->setCursor(over ? ToolCursor(kColorPickMode) : QCursor(Qt::ArrowCursor));
    ShowStatusColor(text);
}

void TfmIconOrAni::PalPanelMouseUp()
{
    canvas_->Box().FlushPendingRepaint();
}

void TfmIconOrAni::PalPanelMouseLeave()
{
    ShowStatusColor(QString());
}

// Edits what lies under the last release: a colour by the dialog, the opacity, or a palette entry.
// PalPanelBusy stays set on return, so further presses at the same spot do nothing until the mouse
// moves.
void TfmIconOrAni::PalPanelDblClick()
{
    TibDrawBox& box = canvas_->Box();
    PalPanelBusy = true;
    const int a = PalPanel->HitTest(PalPanel->LastUpX, PalPanel->LastUpY);
    const int f = PalPanel->FixedCount;
    const bool colourArea = PalPanel->UpInWheel || PalPanel->UpInLightness || PalPanel->UpInRed ||
                            PalPanel->UpInGreen || PalPanel->UpInBlue;
    // No editable entry was hit: the cell is one of the first FixedCount, lies outside the
    // entries, or is the inverted pick on a 32-bit image. Only the colour and alpha areas still
    // react.
    if ((a < f && f > 0) || a < 0 || (PalPanel->InvertedPicked && CurrentImageIs32Bit())) {
        if (PalPanel->IsTrueColorView() && colourArea) {
            TColor c = PalPanel->CurrentColor & 0xFFFFFF;
            const TColor before = c;
            // Just the low 24 bits are compared, and the alpha of the panel's colour is carried
            // over, so the dialog changes the colour and not the opacity.
            if (drawing_.RunColorDialog(c) && (c & 0xFFFFFF) != before)
                box.SetColorAFromARGB(WithAlphaOf(c, PalPanel->CurrentColor), true);
        } else if (PalPanel->UpInAlphaArea) {
            drawing_.AskOpacity(true);
        }
        return;
    }
    if (PalPanel->UpInAlphaArea) {
        drawing_.AskOpacity(true);
        return;
    }
    const TColor c = PalPanel->GetCellColor(a) & 0xFFFFFF;
    // Refuses to edit the only black or only white entry. With black, white and red, entry 1 is
    // refused and entry 2 opens the dialog.
    if ((c == clWhite || c == clBlack) && a < PalPanel->Colors.Count() &&
        CountOf(PalPanel->Colors, int32_t(c)) == 1) {
        QMessageBox message(QMessageBox::Information, QStringLiteral("Information"),
                            QStringLiteral("This is the last %1 entry in the color palette. An icon requires at least "
                                           "one entry of this color. Please select another entry to edit")
                                .arg(c == clWhite ? QStringLiteral("White") : QStringLiteral("Black")),
                            QMessageBox::Ok, this);
        if (DialogRunner)
            DialogRunner(message);
        else
            message.exec();
        return;
    }
    TColor chosen = c;
    if (!drawing_.RunColorDialog(chosen) || (chosen & 0xFFFFFF) == c)
        return;
    PalPanel->Colors.SetItem(a, int32_t(chosen & 0xFFFFFF));
    PalPanel->update();
    TBitmap* image = box.CurrentImage();
    // A deep image has no palette entry to rewrite, so no undo step is made and the panel is told
    // of the change instead.
    if (DepthOf(image) > 8) {
        PalPanel->Changed();
        return;
    }
    box.Edit(QStringLiteral("Palette entry"), [&] { SetPaletteEntry(*box.CurrentImage(), a, chosen & 0xFFFFFF); });
    list_.FillImageList();
}

// Takes over a palette changed in the panel: up to 8 bits it is written into the image, above that
// only the remembered colours change.
void TfmIconOrAni::PalPanelPaletteChanged()
{
    TibDrawBox& box = canvas_->Box();
    TBitmap* image = box.CurrentImage();
    if (!image)
        return;
    if (DepthOf(image) <= 8) {
        std::vector<TColor> colors;
        for (int i = 0; i < PalPanel->Colors.Count(); ++i)
            colors.push_back(TColor(PalPanel->Colors.GetItem(i)) & 0xFFFFFF);
        // Every pixel keeps its index and shows the new colour there.
        box.Edit(QStringLiteral("Palette"), [&] { box.CurrentImage()->SetPaletteColors(colors); });
        list_.FillImageList();
        return;
    }
    // Updates an existing entry only; an image without one is not added here.
    for (TPaletteMemory& entry : paletteMemory_)
        if (entry.Image == box.SubIcon())
            entry.Colors = PalPanel->Colors;
}

} // namespace glint
