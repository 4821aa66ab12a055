// The library windows' image commands: each asks its question with a sample picture, then runs
// one operation over the selected items (library_imageops) inside a long operation where the window
// kind wants one, and shows the changed grid.
#include "libraries/librarywindow_imageops_ui.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "canvas/palettepanel.h"
#include "canvas/shadow_dialogs.h"
#include "canvas/rotatecanvas_dialog.h"
#include "canvas/canvassize_dialog.h"
#include "canvas/effect_dialogs.h"
#include "canvas/replacecolor_dialog.h"
#include "widgets/errorlist_dialog.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_imageops.h"
#include "libraries/librarygrid.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/commondialogs.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/newimage_dialogs.h"

#include <QCheckBox>

#include <optional>

namespace glint {

namespace {

// The colour a question starts from: kGrey for Colorize, Stroke and the merge with a background,
// kSilver for Monochrome. Red, green and blue are equal in both, so the byte order of TColor makes
// no difference here.
constexpr TColor kGrey = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;

// Which kinds run the operation as a long operation (the icon library always does).
enum TLong { IconOnly, Both };

// The common loop around an operation; geometry changes always re-lay the grid.
void RunOnItems(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items, const TImageOp& op, TLong kinds,
                bool geometry = false, bool stoppable = false)
{
    // Held in an optional because only some calls want an operation; its destructor still ends it
    // if the loop throws. A cursor library given IconOnly runs without one, while the same library
    // given Both, or an icon library given either, runs inside one.
    std::optional<TLibraryWindow::TLongOperation> operation;
    if (window.Kind() == TDocumentKind::IconLibrary || kinds == Both)
        operation.emplace(window, false);
    // Stays empty unless the caller is stoppable. When set, it reads the window's StopRequested
    // flag afresh at each call, so a Stop pressed during the loop is seen.
    std::function<bool()> stop;
    if (stoppable)
        stop = [&window] { return window.StopRequested; };
    const TImageOpRun run = ApplyToSelectedItems(items, op, stop);
    // Effects count by changed images, geometry changes also by items. With 2 items and 0 images
    // reported, a rotation marks the library modified and an effect does not.
    if (run.Images > 0 || (geometry && run.Items > 0))
        window.SetModified(true);
    // The operation ends before the grid is laid out again and before the error list opens, so the
    // window is not held in it while that dialog waits for an answer.
    operation.reset();
    if (run.Images > 0 || geometry) {
        grid.DropImageCache();
        grid.Relayout();
    }
    // Errors are gathered over the whole run and shown once; nothing here takes back the changes
    // already made to other items.
    if (!run.Errors.isEmpty())
        ShowErrorList(run.Errors, window.DialogRunner);
}

} // namespace

void TLibraryImageCommands::GetEffectSample(TBitmap& picture, TBitmap& mask, bool prefer32) const
{
    // The glint:: prefix is needed: inside this method the plain name finds the method itself,
    // which hides the free function with its five arguments.
    glint::GetEffectSample(items_, grid_.GetCurrentIndex(), prefer32, picture, mask);
}

// ---- rotations, flips, rolls ----

void TLibraryImageCommands::RotateItems(int angle)
{
    // The last argument marks a geometry change: a quarter turn makes a 32 by 16 image 16 by 32,
    // so the grid needs a new layout and not just a repaint.
    RunOnItems(window_, grid_, items_, RotateOp(angle), IconOnly, true);
}

void TLibraryImageCommands::RotateItemsArbitrary()
{
    // Asked before the dialog opens, so that a window still in a long operation raises its message
    // instead of first collecting an angle.
    operations_.CheckNotBusy();
    TBitmap sample, mask;
    MakePlaceholderSample(sample, mask);
    double angle = 0;
    bool smooth = false;
    if (!ExecuteRotate(&sample, &mask, 0, angle, smooth, window_.DialogRunner))
        return;
    // A long operation in both kinds, and the one command here whose loop is handed the stop
    // question. A stopped run goes through the same steps after the loop, so the grid is laid out
    // again then too.
    RunOnItems(window_, grid_, items_, RotateArbitraryOp(angle, smooth), Both, true, true);
}

void TLibraryImageCommands::FlipItems(int direction)
{
    RunOnItems(window_, grid_, items_, FlipOp(direction), IconOnly, true);
}

void TLibraryImageCommands::RollItems(int dx, int dy)
{
    RunOnItems(window_, grid_, items_, RollOp(dx, dy), IconOnly, true);
}

// ---- effects ----

void TLibraryImageCommands::ApplyDropShadow()
{
    TBitmap sample, mask;
    MakePlaceholderSample(sample, mask);
    int size = 0, dx = 0, dy = 0, opacity = 0;
    TColor color = clBlack;
    // The zeros above are starting values for the dialog to fill; a cancel leaves before any item
    // is touched.
    if (!ExecuteDropShadow(&sample, &mask, size, dx, dy, opacity, color, window_.DialogRunner))
        return;
    // The menu offers this to icon libraries alone, and for them RunOnItems opens a long operation
    // whatever the last argument says.
    RunOnItems(window_, grid_, items_, DropShadowOp(size, dx, dy, opacity, color), IconOnly);
}

void TLibraryImageCommands::ApplySmoothSharpen()
{
    TBitmap sample, mask;
    // Built anew on each call from the grid's current index, so the preview follows the cell the
    // user is on, while the operation itself goes over the whole selection.
    GetEffectSample(sample, mask, false);
    int smooth = 0, sharp = 0;
    if (ExecuteSmoothSharp(&sample, &mask, smooth, sharp, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, SmoothSharpenOp(smooth, sharp), Both);
}

void TLibraryImageCommands::ApplyHueSaturation()
{
    TBitmap sample, mask;
    GetEffectSample(sample, mask, false);
    int hue = 0, saturation = 0, lightness = 0;
    if (ExecuteHueSaturation(&sample, &mask, hue, saturation, lightness, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, HueSaturationOp(hue, saturation, lightness), IconOnly);
}

void TLibraryImageCommands::ApplyBrightnessContrast()
{
    TBitmap sample, mask;
    GetEffectSample(sample, mask, false);
    int brightness = 0, contrast = 0;
    if (ExecuteContrast(&sample, &mask, brightness, contrast, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, BrightnessContrastOp(brightness, contrast), Both);
}

void TLibraryImageCommands::ApplyAqua()
{
    TBitmap sample, mask;
    GetEffectSample(sample, mask, false);
    int intensity = 0, size = 0, reflection = 0, darkness = 0;
    TColor light = clWhite;
    if (ExecuteAqua(&sample, &mask, intensity, size, reflection, darkness, light, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, AquaOp(intensity, size, reflection, darkness, light), Both);
}

void TLibraryImageCommands::ApplyOpacity()
{
    TBitmap sample, mask;
    // A 32-bit sample is preferred because the effect is about opacity, and graded alpha needs
    // that depth to show.
    GetEffectSample(sample, mask, true);
    int amount = 0;
    bool preserve = false;
    if (ExecuteOpacity(&sample, &mask, amount, preserve, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, OpacityOp(amount, preserve), IconOnly);
}

void TLibraryImageCommands::ApplyInvertOpacity() { RunOnItems(window_, grid_, items_, InvertOpacityOp(), IconOnly); }

void TLibraryImageCommands::ApplyColorize()
{
    // The variable is both the colour proposed and the place the answer comes back to; a cancelled
    // question runs nothing.
    TColor color = kGrey;
    if (AskColor(color, ColorNone, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, ColorizeOp(color), IconOnly);
}

void TLibraryImageCommands::ApplyMonochrome()
{
    TColor color = kSilver;
    if (AskColor(color, ColorNone, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, MonochromeOp(color), Both);
}

void TLibraryImageCommands::ApplyGrayscale() { RunOnItems(window_, grid_, items_, GrayscaleOp(), IconOnly); }

void TLibraryImageCommands::ApplyNegative()
{
    // One flag for each colour channel. With red alone left true, the operation is built as
    // NegativeOp(true, false, false).
    bool red = true, green = true, blue = true;
    if (ExecuteNegative(red, green, blue, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, NegativeOp(red, green, blue), IconOnly);
}

void TLibraryImageCommands::ApplyReplaceColor()
{
    // No colour is proposed: the dialog gets ColorNone for both, and the operation runs with the
    // pair it hands back.
    TColor from = ColorNone, to = ColorNone;
    bool exchange = false;
    if (ExecuteReplaceColor(ColorNone, ColorNone, from, to, exchange, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, ReplaceColorOp(from, to, exchange), IconOnly);
}

void TLibraryImageCommands::ApplyStroke()
{
    TColor color = kGrey;
    if (AskColor(color, ColorNone, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, StrokeOp(color), IconOnly);
}

void TLibraryImageCommands::ApplyRoundCorners()
{
    TBitmap sample, mask;
    GetEffectSample(sample, mask, true);
    // The member itself goes to the dialog, not a copy, so the confirmed radius is both the one
    // applied now and the one offered next time.
    if (ExecuteRoundCorners(&sample, &mask, roundRadius_, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, RoundCornersOp(roundRadius_), Both);
}

void TLibraryImageCommands::ApplyHotEffect() { RunOnItems(window_, grid_, items_, HotOp(), Both); }
void TLibraryImageCommands::ApplyDisabledEffect() { RunOnItems(window_, grid_, items_, DisabledOp(), Both); }
void TLibraryImageCommands::ApplyCircleShape() { RunOnItems(window_, grid_, items_, CircleShapeOp(), Both); }

void TLibraryImageCommands::MergeWithBackgroundColor()
{
    TColor color = kGrey;
    if (AskColor(color, ColorNone, window_.DialogRunner))
        RunOnItems(window_, grid_, items_, MergeBackgroundOp(color), IconOnly);
}

// ---- palettes ----

namespace {

// The shared end of the three palette commands, which differ only in how they fill the panel.
// Unlike RunOnItems it opens no long operation, and it repaints the grid without a new layout,
// since a palette changes colours and not sizes.
void ApplyPanelPalette(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items, const TPalPanel& panel)
{
    // The count decides the modified mark alone; the cached pictures are dropped even when it is
    // 0.
    if (ApplyPaletteToSelectedItems(items, panel.Colors) > 0)
        window.SetModified(true);
    grid.DropImageCache();
    grid.InvalidateGrid();
}

} // namespace

void TLibraryImageCommands::ApplyPaletteFile(const QString& fileName)
{
    // The panel serves only as a loader here: it is filled, its Colors are read, and it goes at
    // the end of the call.
    TPalPanel panel(settings_.Images);
    panel.LoadPaletteFile(fileName);
    ApplyPanelPalette(window_, grid_, items_, panel);
}

void TLibraryImageCommands::ApplyStandardPalette(const TRGB* table, int last)
{
    TPalPanel panel(settings_.Images);
    // last is an index and not a count: a table of 216 colours is passed with 215.
    panel.SetPaletteFromTable(table, last);
    ApplyPanelPalette(window_, grid_, items_, panel);
}

void TLibraryImageCommands::ApplyNamedPalette(const QString& name)
{
    TPalPanel panel(settings_.Images);
    // The names are compared exactly; whatever is neither Gray nor Sys, Def included, gets the
    // default palette.
    if (name == u"Gray")
        panel.SetGrayscalePalette();
    else if (name == u"Sys")
        panel.LoadSystemPalette();
    else
        panel.SetDefaultPalette();
    ApplyPanelPalette(window_, grid_, items_, panel);
}

// ---- Convert and Canvas Size ----

void TLibraryImageCommands::ConvertItems()
{
    // The New Image window is the main window's: a library outside one has none.
    TAppWindows* windows = window_.KeptWindows();
    if (!windows)
        return;
    TNewImageDialog& dialog = NewImageForm(*windows);
    dialog.Module = window_.DataModule();
    dialog.CenterOnMainForm();
    // The form is shared, so an earlier use could have left a source picture or the convert mode
    // set; both are cleared before it is shown.
    dialog.SourceIcon = nullptr;
    dialog.SourceImage = nullptr;
    dialog.ConvertMode = false;
    dialog.setWindowTitle(QStringLiteral("Convert Image Format"));
    dialog.cbFuture->setVisible(false);
    dialog.cbUseCurrent->setVisible(true);
    dialog.cbUseCurrent->setChecked(true);
    // Shown ticked but greyed, so the user sees the setting and cannot change it here.
    dialog.cbUseCurrent->setEnabled(false);
    dialog.cbStoreBest->setVisible(true);
    dialog.cbStoreBest->setEnabled(true);
    if (ExecDialog(dialog, window_.DialogRunner) != QDialog::Accepted) {
        // The shared form now carries this command's boxes: the editors get a fresh one.
        FreeNewImageForm(*windows);
        return;
    }
    TConvertChoice choice;
    choice.Width = dialog.ChosenWidth;
    choice.Height = dialog.ChosenHeight;
    choice.Depth = dialog.ChosenDepth;
    choice.PaletteMode = dialog.ConversionMethod;
    choice.StoreBest = dialog.cbStoreBest->isChecked();
    choice.Palette = dialog.GetPaletteColors();
    // The filter depends on the source size w by h as well as on the chosen size, so it is left as
    // a question for the conversion to ask. It refers to the form and to choice, and both must
    // outlive ConvertSelectedItems.
    choice.FilterFor = [&dialog, &choice](int w, int h) {
        return dialog.GetResampleFilter(w, h, choice.Width, choice.Height);
    };
    TIconList& items = items_;
    const int changed = ConvertSelectedItems(items, choice);
    // Not earlier, because FilterFor calls into the form while the items are converted.
    FreeNewImageForm(*windows);
    if (changed > 0)
        window_.SetModified(true);
    // Starts false for an empty library, so that having no items never counts as having all
    // selected; a single unselected item also makes it false.
    bool all = items.Count() > 0;
    for (int k = 0; k < items.Count(); ++k)
        all = all && items.GetIcon(k)->Selected;
    // The image list's properties describe its items as a whole, so they take the new size and
    // depth only when no item was left out of the selection.
    if (all && window_.IsImageList) {
        window_.ImageListInfo.Width = choice.Width;
        window_.ImageListInfo.Height = choice.Height;
        window_.ImageListInfo.BPP = choice.Depth;
    }
    grid_.DropImageCache();
    grid_.Relayout();
}

void TLibraryImageCommands::ChangeCanvasSize()
{
    // Carries the offered size into the dialog, and the chosen size, shift and mode out of it to
    // ResizeSelectedItems.
    TCanvasChoice c;
    TLibraryGrid& grid = grid_;
    // Items without images have no size to offer; with none at all there is nothing to resize.
    if (!CanvasSizeReference(items_, grid.GetCurrentIndex(), c.Width, c.Height))
        throw Exception(QStringLiteral("Please select icons"));
    QChar h = u'C', v = u'C';
    if (!ExecuteCanvasSize(c.Width, c.Height, h, v, c.ShiftX, c.ShiftY, c.Mode, window_.DialogRunner)) {
        grid.Relayout();
        return;
    }
    c.Horizontal = char(h.toLatin1());
    c.Vertical = char(v.toLatin1());
    // This command does not go through RunOnItems, so it sets the modified mark and refreshes the
    // grid itself. A result of 0 leaves the mark as it was but still lays the grid out.
    if (ResizeSelectedItems(items_, c) > 0)
        window_.SetModified(true);
    grid.DropImageCache();
    grid.Relayout();
}

} // namespace glint
