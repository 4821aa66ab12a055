// The palette panel beside the canvas: what it shows for the edited image, colours A and B kept in
// step with it, its mouse actions, palette edits of images up to 8 bits (one undo step each) and
// the colours it keeps for deeper images.
#include "editors/iconeditor_palette.h"
#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_maskio.h"
#include "graphics/bitmapops_palette.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/mainhost.h"
#include "appbase/model/settings.h"
#include "appbase/model/iconapputils.h"

#include "canvas/palettepanel.h"
#include "appbase/fitscrollarea.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace glint {

namespace {

// These two indices pick pictures from the main window's toolbar glyphs. ConnectPalPanel hands
// them over only when a main host exists, so they must stay in step with that image list.
constexpr int kGlyphTransparent = 109, kGlyphInverted = 111;
// The floor for the panel's height, used by RefreshPalette when the laid-out cells and bars need
// less.
constexpr int kPanelMinHeight = 240;
constexpr int kPaletteColumnWidth = 114;

// Runs its routine after every resize of the widget it watches.
class TResizeWatch : public QObject {
public:
    TResizeWatch(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
    // Qt sends the resize event once the new geometry is set, so the routine can read the widget's
    // new height. The base filter's false is returned, so the event still reaches the widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            resized_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> resized_;
};

// Each comparison adds 0 or 1. PalPanelDblClick uses the count to find out whether a black or
// white entry is the last of its colour.
int CountOf(const TListLongint& list, int32_t value)
{
    int n = 0;
    for (int i = 0; i < list.Count(); ++i)
        n += list.GetItem(i) == value;
    return n;
}

// No image counts as depth 0, so callers that test for more than 8 bits treat it like a palette
// image, without a null test of their own.
int DepthOf(const TBitmap* image)
{
    return image ? image->BitsPerPixel() : 0;
}

// Red in byte 0: the panel's and the colour codes' order.
uint32_t WithAlphaOf(TColor color, uint32_t alphaFrom)
{
    return (color & 0xFFFFFF) | (alphaFrom & 0xFF000000u);
}

// Under a set mask bit black means transparent and white inverts the screen. A pixel there whose
// entry took another colour is pointed at an entry of the colour it had, so a new palette leaves
// transparent pixels transparent (the palette keeps a black and a white entry).
void KeepMaskedPixels(TBitmap& image, const TBitmap* mask, const std::vector<TColor>& before)
{
    // Without a mask of the image's own size no pixel can be matched to a mask bit, so nothing is
    // changed.
    if (!mask || mask->Width() != image.Width() || mask->Height() != image.Height())
        return;
    // The image must already hold its new palette here, while the caller passes the colours read
    // before the change. For example, entry 3 was black and is now red, and entry 0 is black: a
    // masked pixel with index 3 gets index 0, and an unmasked one keeps 3 and turns red.
    const std::vector<TColor> after = image.PaletteColors();
    auto firstOf = [&after](TColor colour) {
        const auto at = std::find_if(after.begin(), after.end(), [colour](TColor c) { return (c & 0xFFFFFF) == colour; });
        return at == after.end() ? -1 : int(at - after.begin());
    };
    // Either is -1 when the new palette lacks that colour. Masked pixels of that colour then keep
    // their index.
    const int black = firstOf(clBlack), white = firstOf(clWhite);
    const TPixelFormat format = image.PixelFormat();
    for (int y = 0; y < image.Height(); ++y) {
        uint8_t* row = image.ScanLine(y);
        for (int x = 0; x < image.Width(); ++x) {
            if (!MaskWhite(*mask, x, y))
                continue;
            const uint32_t index = GetStored(row, x, format);
            // An index beyond the old palette had no colour there, so there is nothing to
            // preserve.
            if (index >= before.size())
                continue;
            const TColor was = before[index] & 0xFFFFFF;
            // The entry still shows the old colour, so the pixel stays on it even when an earlier
            // entry has the same colour. An index past the end of a shortened palette fails this
            // test and is moved.
            if (index < after.size() && (after[index] & 0xFFFFFF) == was)
                continue;
            // Only black and white carry a meaning under the mask; masked pixels of other colours
            // follow their entry.
            const int keep = was == clBlack ? black : was == clWhite ? white : -1;
            if (keep >= 0)
                PutStored(row, x, format, uint32_t(keep));
        }
    }
}

} // namespace

// Creates PalPanel, so it has to run before ConnectPalPanel and before any refresh, which use the
// pointer untested.
void TEditorPalette::BuildPaletteColumn(QBoxLayout* row)
{
    auto* column = new QWidget(&window_);
    column->setObjectName(QStringLiteral("pnPalette"));
    column->setFixedWidth(kPaletteColumnWidth);
    // Placed by hand: the panel's height is its own (its cells), not the layout's.
    PalPanel = new TPalPanel(settings_.Images, column);
    PalPanel->setObjectName(QStringLiteral("PalPanel"));
    PalPanel->setGeometry(0, 0, kPaletteColumnWidth - 1, PalPanel->height());
    // The watcher is a child of the column it watches, so the two go together. Since no layout
    // sizes the panel, this filter is what makes it follow the column's height.
    column->installEventFilter(new TResizeWatch(column, [this] { pnPaletteResize(); }));
    // The column scrolls where the window is lower than the panel's picker and bars.
    auto* scroll = new TFitScrollArea(Qt::Vertical, &window_);
    scroll->setObjectName(QStringLiteral("sbPalette"));
    scroll->setWidget(column);
    row->addWidget(scroll);
}

void TEditorPalette::pnPaletteResize()
{
    const TBitmap* image = box_.CurrentImage();
    if (!image || image->BitsPerPixel() == 1)
        return;
    PalPanel->FitHeight(PalPanel->y());
}

// Sets the panel's fixed options and routes its signals to the handlers below. Call it once: a
// second call would connect each handler again and run it twice per signal.
void TEditorPalette::ConnectPalPanel()
{
    // An undo or redo may bring back another palette or depth.
    QObject::connect(&document_, &TIconDocument::StepRestored, PalPanel, [this] { RefreshAfterUndo(); });
    PalPanel->ForceBlackWhite = true;
    PalPanel->FitToFormat = true;
    PalPanel->TrueColorView = true;
    PalPanel->ShowSpecialCells = true;
    PalPanel->LargeCells = true;
    PalPanel->WhiteMarkers = info_.Kind != TDocumentKind::Animation;
    // Without a main host the panel gets neither the glyph list nor the two indices.
    if (TMainHost* main = environment_.Main()) {
        PalPanel->Images = &main->ToolbarGlyphs();
        PalPanel->TransparentImageIndex = kGlyphTransparent;
        PalPanel->InvertedImageIndex = kGlyphInverted;
    }
    // Without tracking Qt sends move events only while a button is held, and the colour under a
    // resting mouse would not reach the status bar.
    PalPanel->setMouseTracking(true);
    QObject::connect(PalPanel, &TPalPanel::MouseDown, &window_,
                     [this](Qt::MouseButton button, unsigned shift, int x, int y) { PalPanelMouseDown(button, shift, x, y); });
    QObject::connect(PalPanel, &TPalPanel::MouseMoved, &window_,
                     [this](unsigned shift, int x, int y) { PalPanelMouseMove(shift, x, y); });
    QObject::connect(PalPanel, &TPalPanel::MouseUp, &window_, [this] { PalPanelMouseUp(); });
    QObject::connect(PalPanel, &TPalPanel::MouseLeft, &window_, [this] { PalPanelMouseLeave(); });
    QObject::connect(PalPanel, &TPalPanel::DoubleClicked, &window_, [this] { PalPanelDblClick(); });
    QObject::connect(PalPanel, &TPalPanel::PaletteChanged, &window_, [this] { PalPanelPaletteChanged(); });
}

// The pointer leads into the vector, so it holds only until an entry is added or erased.
// RefreshPalette therefore hands it to SetImage before it calls RememberPanelColors.
const TListLongint* TEditorPalette::PaletteMemoryOf(const TIconImage* image) const
{
    for (const TPaletteMemory& entry : paletteMemory_)
        if (entry.Image == image)
            return &entry.Colors;
    return nullptr;
}

// Compares addresses only and never reads the image, so the pointer may belong to an image that is
// already gone.
void TEditorPalette::ForgetPaletteMemory(const TIconImage* image)
{
    std::erase_if(paletteMemory_, [image](const TPaletteMemory& entry) { return entry.Image == image; });
}

void TEditorPalette::RememberPanelColors()
{
    // Entries of images the document no longer holds go first: a new image may come at the old
    // one's address and must not inherit its colours.
    std::erase_if(paletteMemory_, [this](const TPaletteMemory& entry) {
        for (const auto& held : document_.Icon().Images())
            if (held.get() == entry.Image)
                return false;
        return true;
    });
    const TIconImage* image = box_.IconImage();
    // An image that has an entry keeps it: later changes of the colours arrive through
    // PalPanelPaletteChanged, not here.
    if (!image || DepthOf(box_.CurrentImage()) <= 8 || PaletteMemoryOf(image))
        return;
    paletteMemory_.push_back({image, PalPanel->Colors});
}

// Shows the current image in the panel and then brings colours A and B, the least heights and the
// two colour buttons in line with it. It can change A and B when the palette lacks them, so a
// caller that must keep them saves them first, as RefreshAfterUndo does.
void TEditorPalette::RefreshPalette()
{
    TBitmap* image = box_.CurrentImage();
    const int depth = DepthOf(image);
    // Images of up to 8 bits have a palette of their own, so kept colours are looked up for deeper
    // ones only.
    const TListLongint* kept = depth > 8 ? PaletteMemoryOf(box_.IconImage()) : nullptr;
    PalPanel->TrueColorView = depth == 24 || depth == 32;
    PalPanel->SetImage(image, kept);
    if (PalPanel->IsTrueColorView()) {
        // If the panel was showing colour B it goes on showing B; in every other case it turns to
        // A.
        const bool onB = box_.GetColorB32() == PalPanel->CurrentColor;
        PalPanel->SelectColor(onB ? box_.ColorB() : box_.ColorA());
        PalPanel->SetCurrentColor(onB ? box_.GetColorB32() : box_.GetColorA32());
    } else {
        // Read before the SelectColor calls below move the selection, so that the last step can
        // tell whether the user was on colour A.
        const TColor selected = PalPanel->GetSelectedColor();
        if (depth > 8)
            RememberPanelColors();
        PalPanel->update();
        PalPanel->SelectColor(box_.ColorA());
        // Colour A must be one the panel can show. If it has no cell, black takes its place;
        // colour B falls back to transparent below.
        if (PalPanel->SelectedIndex == -1) {
            box_.SetColorA(clBlack);
            PalPanel->SelectColor(clBlack);
        }
        const int onA = PalPanel->SelectedIndex;
        PalPanel->SelectColor(box_.ColorB());
        if (PalPanel->SelectedIndex == -1) {
            box_.SetColorB(ColorTransparent);
            PalPanel->SelectColor(ColorTransparent);
        }
        // Looking up B has left the selection on B's cell. If the selected colour was A's, the
        // selection returns to the cell found for A.
        if (selected == box_.ColorA())
            PalPanel->SetSelectedIndex(onA);
    }
    // The panel grows to show everything it lays out: the picker's bars under the cells. Its
    // least height is what it lays out at the least height it takes (cells of large palettes
    // grow with the panel), and its column scrolls below that.
    const TPalLayout layout = PalPanel->Layout(TPalPanel::DefaultHeight);
    // The lowest edge of all parts counts: a bottom of 300 gives a least height of 304, while 200
    // gives 240, the floor.
    int bottom = layout.CellsBottom;
    for (const TRect& r : {layout.WheelFrame, layout.LightnessRect, layout.AlphaBarRect, layout.AlphaAreaRect,
                           layout.RedBarRect, layout.GreenBarRect, layout.BlueBarRect, layout.Transparent.Frame})
        bottom = std::max(bottom, r.Bottom);
    PalPanel->setMinimumHeight(std::max(kPanelMinHeight, bottom + 4));
    // The column must be as tall as the panel's lower edge demands, or the scroll area would cut
    // the panel instead of scrolling.
    PalPanel->parentWidget()->setMinimumHeight(PalPanel->y() + PalPanel->minimumHeight());
    // A column that is already tall enough sends no resize event, so the fit is asked for
    // directly.
    pnPaletteResize();
    PalPanel->update();
    // The buttons follow the image's depth too (an alpha counts on 32-bit images only).
    toolPanel_.ShowColorOnButton(toolPanel_.ColorButton(true), box_.ColorA(), box_.AlphaA());
    toolPanel_.ShowColorOnButton(toolPanel_.ColorButton(false), box_.ColorB(), box_.AlphaB());
    if (OnPaletteRefreshed)
        OnPaletteRefreshed();
}

void TEditorPalette::ShowDrawingColor(bool forA)
{
    PalPanel->SelectColor(forA ? box_.ColorA() : box_.ColorB());
    PalPanel->SetCurrentColor(forA ? box_.GetColorA32() : box_.GetColorB32());
}

void TEditorPalette::RefreshAfterUndo()
{
    if (DepthOf(box_.CurrentImage()) > 8) {
        // A deep image's colours are the user's, not the snapshot's.
        const TColor a = box_.ColorA(), b = box_.ColorB();
        // All four values are saved because the refresh replaces a colour that has no cell in the
        // panel; SetColors puts them back afterwards.
        const uint8_t alphaA = box_.AlphaA(), alphaB = box_.AlphaB();
        RefreshPalette();
        canvasView_.SetColors(a, b, alphaA, alphaB);
    } else {
        RefreshPalette();
    }
    // This callback is called untested, unlike OnPaletteRefreshed, so it has to be set before the
    // first undo or palette edit.
    OnImagesRedrawn();
}

void TEditorPalette::PalPanelMouseDown(Qt::MouseButton button, unsigned shift, int x, int y)
{
    if (PalPanelBusy)
        return;
    // The left button sets colour A and every other button sets B.
    const bool forA = button == Qt::LeftButton;
    if (PalPanel->IsTrueColorView()) {
        // The panel starts the pick from the colour being changed, A or B, rather than from the
        // one it showed last.
        PalPanel->CurrentColor = forA ? box_.GetColorA32() : box_.GetColorB32();
        uint32_t color = 0;
        if (!PalPanel->PickColorAt(x, y, color, true, TShiftState(shift)))
            return;
        // A press passes true here and a drag in PalPanelMouseMove passes false; the repaint a
        // drag leaves pending is flushed when the button is released.
        if (forA)
            box_.SetColorAFromARGB(color, true);
        else
            box_.SetColorBFromARGB(color, true);
        // Below 32 bits an alpha of 0 marks a special colour, such as 0x00FFFFFF for inverted, so
        // the matching cell is selected as well.
        if (!view_.CurrentImageIs32Bit() && (color >> 24) == 0)
            PalPanel->SelectColor(forA ? box_.ColorA() : box_.ColorB());
        return;
    }
    const int cell = PalPanel->HitTest(x, y);
    // Only -1 means no cell. The transparent cell (-2) and the inverted cell (-3) go on and can be
    // chosen like the others.
    if (cell == -1)
        return;
    PalPanel->SetSelectedIndex(cell);
    if (forA)
        box_.SetColorA(PalPanel->GetSelectedColor());
    else
        box_.SetColorB(PalPanel->GetSelectedColor());
    PalPanel->update();
}

void TEditorPalette::PalPanelMouseMove(unsigned shift, int x, int y)
{
    // The first move after a double click lets presses through again.
    PalPanelBusy = false;
    const int format = settings_.Images.ColorFormatType;
    QString text;
    bool over = false;
    if (PalPanel->IsTrueColorView()) {
        uint32_t color = 0;
        over = PalPanel->PickColorAt(x, y, color, false, TShiftState(shift));
        if (over) {
            // On a 32-bit image the same value is just white with alpha 0, so it is not named
            // inverted there.
            const bool inverted = !view_.CurrentImageIs32Bit() && color == 0x00FFFFFF;
            ColorToDisplayText(color, inverted, format, text);
            // Dragging changes the colour as the mouse moves; with both buttons held the left one
            // wins.
            const Qt::MouseButtons held = QApplication::mouseButtons();
            if (held & Qt::LeftButton)
                box_.SetColorAFromARGB(color, false);
            else if (held & Qt::RightButton)
                box_.SetColorBFromARGB(color, false);
        }
        // With no button down there is no drag left to wait for, so a pending repaint is carried
        // out now.
        if (!(QApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton)))
            box_.FlushPendingRepaint();
    } else {
        const int cell = PalPanel->HitTest(x, y);
        over = cell != -1;
        if (cell == -2)
            text = QStringLiteral("Transparent");
        else if (cell == -3)
            text = QStringLiteral("Inverted");
        else if (over)
            ColorToDisplayText((PalPanel->GetCellColor(cell) & 0xFFFFFF) | 0xFF000000u, false, format, text);
    }
    PalPanel->setCursor(over ? ToolCursor(tmPicker) : QCursor(Qt::ArrowCursor));
    environment_.ShowStatusColor(text);
}

void TEditorPalette::PalPanelMouseUp()
{
    box_.FlushPendingRepaint();
}

void TEditorPalette::PalPanelMouseLeave()
{
    environment_.ShowStatusColor(QString());
}

void TEditorPalette::PalPanelDblClick()
{
    // Presses are ignored from here until the mouse moves, so the double click cannot also pick a
    // colour.
    PalPanelBusy = true;
    const int a = PalPanel->HitTest(PalPanel->LastUpX, PalPanel->LastUpY);
    const int f = PalPanel->FixedCount;
    const bool colourArea = PalPanel->UpInWheel || PalPanel->UpInLightness || PalPanel->UpInRed ||
                            PalPanel->UpInGreen || PalPanel->UpInBlue;
    // These places hold no editable entry: a fixed cell (with 16 fixed cells, 0 to 15), a special
    // cell or none at all. A double click there edits colour A or its opacity instead.
    if ((a < f && f > 0) || a < 0 || (PalPanel->InvertedPicked && view_.CurrentImageIs32Bit())) {
        if (PalPanel->IsTrueColorView() && colourArea) {
            TColor c = PalPanel->CurrentColor & 0xFFFFFF;
            const TColor before = c;
            // A cancelled dialog or an unchanged colour leaves A alone. The dialog picks only the
            // colour, so the alpha is taken from the panel's current colour.
            if (drawing_.RunColorDialog(c) && (c & 0xFFFFFF) != before)
                box_.SetColorAFromARGB(WithAlphaOf(c, PalPanel->CurrentColor), true);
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
    // KeepMaskedPixels needs a black and a white entry to point masked pixels at, so the last one
    // of either cannot be edited away.
    if ((c == clWhite || c == clBlack) && a < PalPanel->Colors.Count() &&
        CountOf(PalPanel->Colors, int32_t(c)) == 1) {
        QMessageBox message(QMessageBox::Information, QStringLiteral("Information"),
                            QStringLiteral("This is the last %1 entry in the color palette. An icon requires at least "
                                           "one entry of this color. Please select another entry to edit")
                                .arg(c == clWhite ? QStringLiteral("White") : QStringLiteral("Black")),
                            QMessageBox::Ok, &window_);
        // When a dialog runner is set it shows the message in place of the usual modal call.
        if (environment_.DialogRunner())
            environment_.DialogRunner()(message);
        else
            message.exec();
        return;
    }
    TColor chosen = c;
    // Choosing the same colour again ends here, so it makes no undo step.
    if (!drawing_.RunColorDialog(chosen) || (chosen & 0xFFFFFF) == c)
        return;
    PalPanel->Colors.SetItem(a, int32_t(chosen & 0xFFFFFF));
    PalPanel->update();
    TBitmap* image = box_.CurrentImage();
    // A deep image has no palette entry to write. Only the panel's own list has changed, which
    // makes no undo step.
    if (DepthOf(image) > 8) {
        PalPanel->Changed();
        return;
    }
    document_.Edit(QStringLiteral("Palette entry"), [&] {
        // The old colours have to be read before the entry is written, or KeepMaskedPixels would
        // find no difference. Both steps share one edit, so an undo takes back the entry and the
        // moved pixels together.
        const std::vector<TColor> before = box_.CurrentImage()->PaletteColors();
        SetPaletteEntry(*box_.CurrentImage(), a, chosen & 0xFFFFFF);
        KeepMaskedPixels(*box_.CurrentImage(), box_.Mask(), before);
    });
    OnImagesRedrawn();
}

void TEditorPalette::PalPanelPaletteChanged()
{
    TBitmap* image = box_.CurrentImage();
    if (!image)
        return;
    if (DepthOf(image) <= 8) {
        std::vector<TColor> colors;
        // Only the three colour bytes go into the image's palette.
        for (int i = 0; i < PalPanel->Colors.Count(); ++i)
            colors.push_back(TColor(PalPanel->Colors.GetItem(i)) & 0xFFFFFF);
        // Every pixel keeps its index and shows the new colour there, but for transparent and
        // inverted ones.
        document_.Edit(QStringLiteral("Palette"), [&] {
            const std::vector<TColor> before = box_.CurrentImage()->PaletteColors();
            box_.CurrentImage()->SetPaletteColors(colors);
            KeepMaskedPixels(*box_.CurrentImage(), box_.Mask(), before);
        });
        OnImagesRedrawn();
        return;
    }
    // Only an existing entry is updated. An image without one gets the panel's colours when
    // RememberPanelColors next runs for it.
    for (TPaletteMemory& entry : paletteMemory_)
        if (entry.Image == box_.IconImage())
            entry.Colors = PalPanel->Colors;
}

} // namespace glint
