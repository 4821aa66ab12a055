// The editor's drawing parameters and colours A and B: pen shapes of the brush, eraser and
// colour replacer, spray size, opacity, the colour dialog, colour values as clipboard text and
// the large grid's spacing.
#include "editors/uIcon_tools.h"
#include "editors/uIcon_imageview.h"
#include "editors/uIcon_kind.h"
#include "editors/uIcon_parts.h"
#include "editors/model/uIcon_document.h"
#include "editors/model/uIcon_pens.h"

#include "canvas/addtxt.h"
#include "canvas/icobox_widget.h"
#include "canvas/palview.h"
#include "graphics/agrutil.h"
#include "iconformats/agradutil.h"
#include "platform/ColorMatch.h"
#include "platform/TBitmap.h"
#include "platform/TBitmapQt.h"
#include "appbase/mainshared.h"
#include "appbase/model/Childwin_rules.h"
#include "appbase/model/Settings.h"
#include "appbase/dmu.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/uselTrack.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>

namespace glint {

namespace {
// Shape indices from here on stand for brushes loaded from files: this value is file brush 0, the
// next one file brush 1.
constexpr int kFirstFileBrush = kBuiltInPenShapeCount;
} // namespace

// A negative index keeps the stored shape and only applies it again, which SelectTool relies on.
// One of the two shape lists is filled and the other is emptied, so a built-in shape and a file
// brush are not in force together.
void TEditorDrawing::SetBrushShape(int index)
{
    if (index >= 0)
        BrushShapeIndex = index;
    TibDrawBox& box = box_;
    const int file = BrushShapeIndex - kFirstFileBrush;
    if (file >= 0) {
        box.ToolSettings().BrushShape.Clear();
        box.ToolSettings().SoftBrush.Clear();
        const Tdm* module = environment_.DataModule();
        // With no data module, or an index past its brushes, both lists stay empty. The cast
        // matters because char may be signed: a stored byte of 255 would otherwise be added as -1.
        if (module && file < int(module->Brushes.size()))
            for (char coverage : module->Brushes[size_t(file)])
                box.ToolSettings().SoftBrush.Add(uint8_t(coverage));
    } else {
        box.ToolSettings().BrushShape = PenShapeOffsets(BrushShapeIndex);
        box.ToolSettings().SoftBrush.Clear();
    }
}

// Keeps its own index but writes to the same BrushShape as the brush, so the brush needs
// SetBrushShape again afterwards.
void TEditorDrawing::SetEraserShape(int index)
{
    if (index >= 0)
        EraserShapeIndex = index;
    // The brush's file shape stays for the brush to use again.
    box_.ToolSettings().BrushShape = EraserShapeOffsets(EraserShapeIndex);
}

// The size lives in the tool settings alone, so a negative index has nothing to apply again and
// changes nothing.
void TEditorDrawing::SetSpraySize(int index)
{
    if (index >= 0)
        box_.ToolSettings().SpraySize = index;
}

void TEditorDrawing::SetOpacity(int value, bool forA)
{
    TibDrawBox& box = box_;
    const uint8_t alpha = ClampOpacity(value);
    // The colour first: a special colour would take the alpha back to 0.
    if (forA) {
        box.SetColorA(ColorForOpacity(box.ColorA(), alpha));
        box.SetAlphaA(alpha);
    } else {
        box.SetColorB(ColorForOpacity(box.ColorB(), alpha));
        box.SetAlphaB(alpha);
    }
    // Both alphas are read back from the box, so KeptColors holds what the box really has and not
    // the value asked for.
    KeptColors.AlphaA = box.AlphaA();
    KeptColors.AlphaB = box.AlphaB();
}

// Starts from the present alpha and does nothing when the question is cancelled.
void TEditorDrawing::AskOpacity(bool forA)
{
    const TibDrawBox& box = box_;
    int value = forA ? box.AlphaA() : box.AlphaB();
    if (AskTrackValue(QStringLiteral("Opacity"), QStringLiteral("Opacity"), 0, 255, value, environment_.DialogRunner()))
        SetOpacity(value, forA);
}

// Returns true when a colour was chosen. The data module's picker is used only when no dialog
// runner is set; otherwise a Qt dialog is built and given to the runner, or executed here if there
// is none.
bool TEditorDrawing::RunColorDialog(TColor& color)
{
    if (Tdm* module = environment_.DataModule(); !environment_.DialogRunner() && module)
        return module->PickColor(color);
    QColorDialog dialog(ToQColor(color), &window_);
    // Keeps the dialog a Qt widget, so a runner can work with the object it receives.
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if ((environment_.DialogRunner() ? environment_.DialogRunner()(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;
    color = FromQColor(dialog.currentColor());
    return true;
}

// Images of 1 bit are left out. For other palette images the choice is moved to the nearest entry,
// so the colour set is one the image holds.
void TEditorDrawing::AskColorFromDialog(bool forA)
{
    TibDrawBox& box = box_;
    const TBitmap* image = box.CurrentImage();
    if (!image || image->PixelFormat() == pf1bit)
        return;
    TColor color = forA ? box.ColorA() : box.ColorB();
    if (!RunColorDialog(color))
        return;
    if (IsPaletteFormat(image->PixelFormat())) {
        // TColor has red in the low byte and the colour table has it in the high one, so pure red
        // 0x0000FF is looked up as 0xFF0000.
        const int entry = NearestColorIndex(image->ColorTable(), SwapRB(color & 0xFFFFFF));
        // The nearest match may be missing or lie beyond the entries in use; the colours then stay
        // as they were.
        if (entry < 0 || entry >= image->PaletteSize())
            return;
        color = image->PaletteColor(entry) & 0xFFFFFF;
    }
    if (forA)
        box.SetColorA(color);
    else
        box.SetColorB(color);
}

void TEditorDrawing::SelectWhiteAndTransparent()
{
    TibDrawBox& box = box_;
    box.SetColorA(clWhite);
    box.SetAlphaA(255);
    box.SetColorB(clBlack);
    // Only a 32-bit image can hold black without opacity; below it stays black.
    box.SetAlphaB(0);
    palette_.RefreshPalette();
}

// All four values are read before the first write, or the second colour would be copied from the
// one just overwritten. Red at 255 and blue at 64 become blue at 64 and red at 255.
void TEditorDrawing::FlipColors()
{
    TibDrawBox& box = box_;
    const TColor a = box.ColorA(), b = box.ColorB();
    const uint8_t alphaA = box.AlphaA(), alphaB = box.AlphaB();
    box.SetColorB(a);
    box.SetColorA(b);
    box.SetAlphaA(alphaB);
    box.SetAlphaB(alphaA);
    palette_.RefreshPalette();
}

// The inverted state travels beside the pixel value, because the text needs both.
void TEditorDrawing::CopyColorValue(bool forA)
{
    const TibDrawBox& box = box_;
    uint32_t pixel = 0;
    bool inverted = false;
    if (forA)
        box.GetColorAPixel(pixel, inverted);
    else
        box.GetColorBPixel(pixel, inverted);
    QString text;
    ColorToDisplayText(pixel, inverted, Settings.Images.ColorFormatType, text);
    QGuiApplication::clipboard()->setText(text);
}

// Text that is no colour leaves everything unchanged. The alpha is set only when the text supplies
// one, and after the colour, for the reason given in SetOpacity.
void TEditorDrawing::PasteColorValue(bool forA)
{
    const QString text = QGuiApplication::clipboard()->text();
    const TColorPaste paste = ParseColorPaste(text, view_.CurrentImageIs32Bit());
    if (!paste.Valid)
        return;
    TibDrawBox& box = box_;
    if (forA)
        box.SetColorA(paste.Color);
    else
        box.SetColorB(paste.Color);
    if (paste.SetAlpha) {
        if (forA)
            box.SetAlphaA(paste.Alpha);
        else
            box.SetAlphaB(paste.Alpha);
    }
    palette_.RefreshPalette();
    environment_.ShowStatusColor(text.trimmed());
}

// Works on copies, so a cancelled dialog changes nothing. An accepted size goes both to this
// canvas and to the settings.
void TEditorDrawing::SetCustomGridSize()
{
    TibDrawBox& box = box_;
    int width = box.Viewport().LargeGridWidth, height = box.Viewport().LargeGridHeight;
    if (!AskCustomGridSize(width, height, environment_.DialogRunner()))
        return;
    box.Viewport().LargeGridWidth = width;
    box.Viewport().LargeGridHeight = height;
    Settings.View.GridLW = width;
    Settings.View.GridLH = height;
    box.UpdateView();
}

void TEditorDrawing::SelectTool(TToolMode mode)
{
    box_.SetMode(mode);
    // The brush, eraser and replacer share the canvas's pen: each takes its own shape back.
    const TToolRow* tool = FindTool(mode);
    // The setters are called without an index and so apply their stored choice. A mode without a
    // tool row counts as having no options.
    switch (tool ? tool->Options : TToolOptions::None) {
    case TToolOptions::BrushShapes: SetBrushShape(); break;
    case TToolOptions::EraserShapes: SetEraserShape(); break;
    case TToolOptions::SpraySizes: SetSpraySize(); break;
    case TToolOptions::None: break;
    }
}

void TEditorDrawing::AddText()
{
    TibDrawBox& box = box_;
    if (!box.CurrentImage())
        return;
    TFont font;
    QString text;
    bool transparent = box.Selection().ImageTransparency, semiTrans = box.Selection().BlendImages;
    if (!ExecuteAddText(text, &font, transparent, semiTrans, view_.CurrentImageIs32Bit(), environment_.DialogRunner()))
        return;
    // Each switch clears the other when set.
    box.Selection().SetImageTransparency(transparent);
    // Being the second call, this one wins if both switches come back set.
    box.Selection().SetBlendImages(semiTrans);
    // Comes after the switches, so the text is inserted with the choices just made.
    box.InsertText(text, font);
}

// Offers A and B as the first two gradient stops and, when accepted, takes them back from there.
// Cancelling leaves A, B and UseGradient alone, but the stops have already been written.
void TEditorDrawing::ChooseGradient()
{
    TibDrawBox& box = box_;
    const bool is32 = view_.CurrentImageIs32Bit();
    // Stops must be colours that can be drawn: transparent is black, inverted white.
    auto stop = [is32](TColor color, uint8_t alpha) {
        const TColor drawable = color == ColorTransparent ? clBlack : color == ColorInverted ? clWhite : color;
        // The alpha goes in the top byte: red at 128 gives 0x800000FF on a 32-bit image and
        // 0xFF0000FF on others, where stops are always opaque.
        return int32_t((drawable & 0xFFFFFF) | uint32_t(is32 ? alpha : 255) << 24);
    };
    TGradient& gradient = box.ToolSettings().Gradient;
    // Only a list that is too short is resized, so further stops from an earlier choice survive.
    if (gradient.Colors.Count() < 2)
        gradient.Colors.SetCount(2);
    gradient.Colors.SetItem(0, stop(box.ColorA(), box.AlphaA()));
    gradient.Colors.SetItem(1, stop(box.ColorB(), box.AlphaB()));
    if (environment_.AskGradient(gradient, is32)) {
        const uint32_t a = uint32_t(gradient.Colors.GetItem(0)), b = uint32_t(gradient.Colors.GetItem(1));
        box.SetColorA(a & 0xFFFFFF);
        box.SetColorB(b & 0xFFFFFF);
        box.SetAlphaA(uint8_t(a >> 24));
        box.SetAlphaB(uint8_t(b >> 24));
        // Kind 0 stands for no gradient, so accepting it switches the gradient fill off.
        box.ToolSettings().UseGradient = gradient.GradientKind != 0;
        gradient.Prepare();
        palette_.RefreshPalette();
    }
    view_.UpdateControls();
}

// Switching on opens the gradient choice, which may switch the fill off again through kind 0.
// Switching off resets the kind to 0 to match.
void TEditorDrawing::ToggleGradientFill()
{
    TibDrawBox& box = box_;
    box.ToolSettings().UseGradient = !box.ToolSettings().UseGradient;
    if (!box.ToolSettings().UseGradient)
        box.ToolSettings().Gradient.GradientKind = 0;
    else
        ChooseGradient();
    view_.UpdateControls();
}

} // namespace glint
