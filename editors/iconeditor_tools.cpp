// The editor's drawing parameters and colours A and B: pen shapes of the brush, eraser and
// colour replacer, spray size, opacity, the colour dialog, colour values as clipboard text and
// the large grid's spacing.
#include "editors/iconeditor_tools.h"
#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_pens.h"

#include "canvas/addtext_dialog.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "graphics/bitmapops.h"
#include "iconformats/gradients.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/mainshared.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/value_dialogs.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>

namespace glint {

namespace {
// Brush indexes run on from the built-in shapes into the brushes loaded from files: an index of
// kFirstFileBrush or more, less this constant, is the position in the data module's Brushes.
constexpr int kFirstFileBrush = kBuiltInPenShapeCount;
} // namespace

// The canvas holds a brush either as pen offsets (BrushShape) or as a coverage mask (SoftBrush).
// Whichever branch runs clears the other form, so a shape chosen earlier cannot linger beside the
// new one.
void TEditorDrawing::SetBrushShape(int index)
{
    if (index >= 0)
        BrushShapeIndex = index;
    const int file = BrushShapeIndex - kFirstFileBrush;
    // Without a data module, or with an index past its brushes, both forms stay empty.
    // BrushShapeIndex still keeps the choice, so a later call finds the brush once the list holds
    // it.
    if (file >= 0) {
        box_.ToolSettings().BrushShape.Clear();
        box_.ToolSettings().SoftBrush.Clear();
        const TCommonDialogs* module = environment_.DataModule();
        // Where char is signed, a coverage of 255 reads as -1; the cast to uint8_t brings it back
        // to 255.
        if (module && file < int(module->Brushes.size()))
            for (char coverage : module->Brushes[size_t(file)])
                box_.ToolSettings().SoftBrush.Add(uint8_t(coverage));
    } else {
        box_.ToolSettings().BrushShape = PenShapeOffsets(BrushShapeIndex);
        box_.ToolSettings().SoftBrush.Clear();
    }
}

// This writes the same BrushShape the brush draws with, so the brush's built-in offsets are gone
// until SetBrushShape runs again, as SelectTool does when the brush is taken up.
void TEditorDrawing::SetEraserShape(int index)
{
    if (index >= 0)
        EraserShapeIndex = index;
    // The brush's file shape stays for the brush to use again.
    box_.ToolSettings().BrushShape = EraserShapeOffsets(EraserShapeIndex);
}

// The size is stored in the canvas's own tool settings and not in an index here, so re-applying
// with a negative index has nothing to do.
void TEditorDrawing::SetSpraySize(int index)
{
    if (index >= 0)
        box_.ToolSettings().SpraySize = index;
}

void TEditorDrawing::SetOpacity(int value, bool forA)
{
    const uint8_t alpha = ClampOpacity(value);
    // The colour first: a special colour would take the alpha back to 0.
    if (forA) {
        box_.SetColorA(ColorForOpacity(box_.ColorA(), alpha));
        box_.SetAlphaA(alpha);
    } else {
        box_.SetColorB(ColorForOpacity(box_.ColorB(), alpha));
        box_.SetAlphaB(alpha);
    }
    // Both alphas are read back from the canvas and not copied from the clamped value, so the kept
    // pair matches what the canvas really holds.
    KeptColors.AlphaA = box_.AlphaA();
    KeptColors.AlphaB = box_.AlphaB();
}

// The dialog works on a local copy of the alpha; cancelling it leaves the colour and its opacity
// untouched.
void TEditorDrawing::AskOpacity(bool forA)
{
    int value = forA ? box_.AlphaA() : box_.AlphaB();
    if (AskTrackValue(QStringLiteral("Opacity"), QStringLiteral("Opacity"), 0, 255, value, environment_.DialogRunner()))
        SetOpacity(value, forA);
}

// A DialogRunner takes precedence over the data module, because it needs a dialog object to
// answer. The Qt dialog is also the fallback when there is no data module. In that branch color is
// written on acceptance alone.
bool TEditorDrawing::RunColorDialog(TColor& color)
{
    if (TCommonDialogs* module = environment_.DataModule(); !environment_.DialogRunner() && module)
        return module->PickColor(color);
    QColorDialog dialog(ToQColor(color), &window_);
    // Qt's own dialog is built of widgets, which a runner can reach; a native one would be drawn
    // by the platform.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if ((environment_.DialogRunner() ? environment_.DialogRunner()(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;
    color = FromQColor(dialog.currentColor());
    return true;
}

void TEditorDrawing::AskColorFromDialog(bool forA)
{
    const TBitmap* image = box_.CurrentImage();
    if (!image || image->PixelFormat() == pf1bit)
        return;
    TColor color = forA ? box_.ColorA() : box_.ColorB();
    if (!RunColorDialog(color))
        return;
    // A palette image can hold no colour outside its table, so the choice is replaced by the
    // nearest entry. SwapRB turns the colour into the byte order of the table, for example
    // 0x0000FF into 0xFF0000; the mask keeps the three colour bytes.
    if (IsPaletteFormat(image->PixelFormat())) {
        const int entry = NearestColorIndex(image->ColorTable(), SwapRB(color & 0xFFFFFF));
        // With no usable entry the drawing colour stays as it was.
        if (entry < 0 || entry >= image->PaletteSize())
            return;
        color = image->PaletteColor(entry) & 0xFFFFFF;
    }
    if (forA)
        box_.SetColorA(color);
    else
        box_.SetColorB(color);
}

void TEditorDrawing::SelectWhiteAndTransparent()
{
    box_.SetColorA(clWhite);
    box_.SetAlphaA(255);
    box_.SetColorB(clBlack);
    // Only a 32-bit image can hold black without opacity; below it stays black.
    box_.SetAlphaB(0);
    // The panel is told once, after all four values are set. The owner must have assigned
    // OnPaletteStale before this runs, since calling an empty std::function throws.
    OnPaletteStale();
}

// All four values are read before the first is written, or the second colour would be copied from
// the first. The alphas follow the colours for the reason given in SetOpacity.
void TEditorDrawing::FlipColors()
{
    const TColor a = box_.ColorA(), b = box_.ColorB();
    const uint8_t alphaA = box_.AlphaA(), alphaB = box_.AlphaB();
    box_.SetColorB(a);
    box_.SetColorA(b);
    box_.SetAlphaA(alphaB);
    box_.SetAlphaB(alphaA);
    OnPaletteStale();
}

// The inverted state travels beside the pixel as a flag of its own; the text format is the one
// chosen in the image settings.
void TEditorDrawing::CopyColorValue(bool forA)
{
    uint32_t pixel = 0;
    bool inverted = false;
    if (forA)
        box_.GetColorAPixel(pixel, inverted);
    else
        box_.GetColorBPixel(pixel, inverted);
    QString text;
    ColorToDisplayText(pixel, inverted, settings_.Images.ColorFormatType, text);
    QGuiApplication::clipboard()->setText(text);
}

void TEditorDrawing::PasteColorValue(bool forA)
{
    const QString text = QGuiApplication::clipboard()->text();
    // How the text is read depends on whether the image is 32-bit. Text that is no colour changes
    // nothing, not even the status line.
    const TColorPaste paste = ParseColorPaste(text, view_.CurrentImageIs32Bit());
    if (!paste.Valid)
        return;
    if (forA)
        box_.SetColorA(paste.Color);
    else
        box_.SetColorB(paste.Color);
    // The alpha is touched only when the text brought one, and after the colour, since setting a
    // special colour resets it.
    if (paste.SetAlpha) {
        if (forA)
            box_.SetAlphaA(paste.Alpha);
        else
            box_.SetAlphaB(paste.Alpha);
    }
    OnPaletteStale();
    environment_.ShowStatusColor(text.trimmed());
}

void TEditorDrawing::SetCustomGridSize()
{
    int width = box_.Viewport().LargeGridWidth, height = box_.Viewport().LargeGridHeight;
    if (!AskCustomGridSize(width, height, environment_.DialogRunner()))
        return;
    // The spacing goes to the canvas for the grid shown now and to the settings for later use; the
    // two must be changed together.
    box_.Viewport().LargeGridWidth = width;
    box_.Viewport().LargeGridHeight = height;
    settings_.View.GridLW = width;
    settings_.View.GridLH = height;
    box_.UpdateView();
}

void TEditorDrawing::SelectTool(TToolMode mode)
{
    box_.SetMode(mode);
    // The brush, eraser and replacer share the canvas's pen: each takes its own shape back.
    const TToolRow* tool = FindTool(mode);
    // The setters are called without an index, which re-applies the stored choice. A mode without
    // a row in the tool table counts as having no options.
    switch (tool ? tool->Options : TToolOptions::None) {
    case TToolOptions::BrushShapes: SetBrushShape(); break;
    case TToolOptions::EraserShapes: SetEraserShape(); break;
    case TToolOptions::SpraySizes: SetSpraySize(); break;
    case TToolOptions::None: break;
    }
}

void TEditorDrawing::AddText()
{
    if (!box_.CurrentImage())
        return;
    TFont font;
    QString text;
    bool transparent = box_.Selection().ImageTransparency, semiTrans = box_.Selection().BlendImages;
    if (!ExecuteAddText(text, &font, transparent, semiTrans, view_.CurrentImageIs32Bit(), environment_.DialogRunner()))
        return;
    // Each switch clears the other when set.
    box_.Selection().SetImageTransparency(transparent);
    // If both come back true, the later call wins: blending stays on and transparency goes off.
    box_.Selection().SetBlendImages(semiTrans);
    box_.InsertText(text, font);
}

void TEditorDrawing::ChooseGradient()
{
    const bool is32 = view_.CurrentImageIs32Bit();
    // Stops must be colours that can be drawn: transparent is black, inverted white.
    auto stop = [is32](TColor color, uint8_t alpha) {
        const TColor drawable = color == ColorTransparent ? clBlack : color == ColorInverted ? clWhite : color;
        // The stop carries its alpha in the top byte: white at alpha 128 becomes 0x80FFFFFF. Below
        // 32 bits the alpha is fixed at 255.
        return int32_t((drawable & 0xFFFFFF) | uint32_t(is32 ? alpha : 255) << 24);
    };
    // This is a reference to the live tool settings, so the two stops set below remain there even
    // when the dialog is cancelled.
    TGradient& gradient = box_.ToolSettings().Gradient;
    // Stops 0 and 1 stand for colours A and B and must exist before they are set; a longer list
    // keeps its further stops.
    if (gradient.Colors.Count() < 2)
        gradient.Colors.SetCount(2);
    gradient.Colors.SetItem(0, stop(box_.ColorA(), box_.AlphaA()));
    gradient.Colors.SetItem(1, stop(box_.ColorB(), box_.AlphaB()));
    if (environment_.AskGradient(gradient, is32)) {
        // Unsigned values make the shifts below bring in zeros: 0x80FFFFFF gives alpha 128,
        // although it is negative as an int32_t.
        const uint32_t a = uint32_t(gradient.Colors.GetItem(0)), b = uint32_t(gradient.Colors.GetItem(1));
        box_.SetColorA(a & 0xFFFFFF);
        box_.SetColorB(b & 0xFFFFFF);
        box_.SetAlphaA(uint8_t(a >> 24));
        box_.SetAlphaB(uint8_t(b >> 24));
        // Kind 0 means no gradient, so accepting the dialog with it turns the gradient fill off.
        box_.ToolSettings().UseGradient = gradient.GradientKind != 0;
        gradient.Prepare();
        OnPaletteStale();
    }
    view_.UpdateControls();
}

// Turning the fill off also resets the kind to 0, in step with the test in ChooseGradient; turning
// it on asks for the gradient at once.
void TEditorDrawing::ToggleGradientFill()
{
    box_.ToolSettings().UseGradient = !box_.ToolSettings().UseGradient;
    if (!box_.ToolSettings().UseGradient)
        box_.ToolSettings().Gradient.GradientKind = 0;
    else
        ChooseGradient();
    view_.UpdateControls();
}

} // namespace glint
