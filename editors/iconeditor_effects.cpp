// The Effects commands of the editor: a dialog where the command has one, then one undo step on
// the floating selection or the edited image, then the palette panel and the image list follow.
#include "editors/iconeditor_effects.h"

#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/imageops.h"
#include "editors/iconeditor_panes.h"
#include "canvas/shadow_dialogs.h"
#include "canvas/rotatecanvas_dialog.h"
#include "canvas/effect_dialogs.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/resampling.h"
#include "graphics/imageenprocext.h"
#include "iconformats/imageadjust.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "dialogs/color_dialogs.h"

namespace glint {

namespace {

// Below this alpha a rebuilt 1-bit mask marks a pixel transparent.
constexpr int kMaskThreshold = 80;
// The colour Colorize and Monochrome offer first. It is a local start value in both, so a colour
// picked once is not offered again the next time.
constexpr TColor kEffectGrey = 0x808080;

// A 32-bit value with red and blue in pixel order (blue in the low byte).
uint32_t PixelOf(TColor color, uint8_t alpha)
{
    // The colour's high byte is cut off before alpha goes there, otherwise the two would be mixed
    // by the OR. White with alpha 128 gives 0x80FFFFFF.
    return ColorToPixel(color & 0xFFFFFF) | uint32_t(alpha) << 24;
}

// Pixels of other depths over colour b: transparent ones show b, inverted ones its inverse,
// opaque ones keep their colour; the mask becomes all opaque.
void MergeMaskedWithColor(TBitmap& image, TBitmap& mask, TColor b)
{
    // Every result is computed from the untouched image and mask into a bitmap of its own; only
    // the second pass writes to the two.
    TBitmap merged(image.Width(), image.Height(), pf24bit);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor m = ReadColor(mask, x, y) & 0xFFFFFF;
            const TColor c = ReadColor(image, x, y) & 0xFFFFFF;
            // A white mask pixel lets b through and the image pixel then flips it; a black one
            // drops b and leaves c. With b = 0x336699, white mask over black image gives 0x336699,
            // white over white gives the inverse 0xCC9966, and a black mask gives c unchanged.
            WriteColor(merged, x, y, (b & m) ^ c);
        }
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            WriteColor(image, x, y, ReadColor(merged, x, y));
            // Black is opaque in the mask: m would be 0 on a further run, which would then leave
            // the colours alone.
            WriteColor(mask, x, y, clBlack);
        }
}

// The preview pane shows a dialog's result while the dialog runs, and the image again after it.
class TPaneShowsDialog {
public:
    // Declare one before the dialog is run and keep it in scope: the dialog draws through
    // Picture(), and leaving the scope restores the pane.
    explicit TPaneShowsDialog(TEditorPanes& panes) : panes_(panes), picture_(panes.EffectPreview()) {}
    // Runs on a cancelled dialog's early return as well as after the effect. Since the object
    // outlives the RunEffect call that follows it in a method, the pane is drawn from the changed
    // image, not the old one.
    ~TPaneShowsDialog() { panes_.RenderPreview(); }
    // A copy would render the pane a second time when it ended, possibly while a dialog still
    // draws there.
    TPaneShowsDialog(const TPaneShowsDialog&) = delete;
    TPaneShowsDialog& operator=(const TPaneShowsDialog&) = delete;
    // Points into this object, so it must not be kept beyond the object's scope.
    const TPreviewImage* Picture() const { return &picture_; }

private:
    TEditorPanes& panes_;
    TPreviewImage picture_;
};

} // namespace

TEditorEffects::TEditorEffects(const TEditorPartBase& base, TEditorImageList& list, TEditorPalette& palette,
                               TEditorPanes& panes)
    : TEditorPartBase(base), list_(list), palette_(palette), panes_(panes)
{
}

void TEditorEffects::AfterEffect()
{
    palette_.RefreshPalette();
    list_.FillImageList();
}

// The work function may be handed a null mask, as a layer has none, so each one has to pass it on
// as a pointer or test it first. The follow-up runs after Operate returns, when the image already
// has its new pixels.
void TEditorEffects::RunEffect(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work)
{
    box_.Operate(name, work);
    AfterEffect();
}

// The glint routine works on the canvas directly instead of through RunEffect, so the follow-up
// has to be called here. Grayscale, Stroke and CircleShape are built the same way.
void TEditorEffects::Rotate(int angle)
{
    glint::Rotate(box_, angle);
    // The size may have changed: the list shows it.
    AfterEffect();
}

// The corners uncovered by turning are filled from colour B, and the same fill goes to the dialog
// and to the effect so that both agree.
void TEditorEffects::RotateCanvas()
{
    const TBitmap* current = box_.CurrentImage();
    if (!current)
        return;
    const TColor b = box_.ColorB();
    // Colour B becomes a pixel value. Transparent keeps 0, which is black with alpha 0; inverted
    // becomes white with alpha 0, so the two stay distinct; an ordinary colour takes alpha B in a
    // 32-bit image and 255 at other depths.
    uint32_t fill = 0;
    if (b == ColorInverted)
        fill = 0x00FFFFFF;
    else if (b != ColorTransparent)
        fill = PixelOf(b, current->PixelFormat() == pf32bit ? box_.AlphaB() : 255);
    double angle = 0;
    bool smooth = false;
    if (!ExecuteRotate(current, box_.Mask(), fill, angle, smooth, environment_.DialogRunner()))
        return;
    // The function holds references to this method's locals, so it must have run by the time the
    // method returns.
    RunEffect(QStringLiteral("Rotate"), [&](TBitmap& image, TBitmap* mask) {
        RotateBitmapArbitrary(image, mask, fill, kMaskThreshold, angle, smooth);
    });
}

// The dialog tries its values on the current image and hands back only the numbers. The effect is
// then computed afresh with them inside the undo step, so cancelling leaves nothing to take back.
// The other dialogs with a preview follow this pattern.
void TEditorEffects::SmoothSharp()
{
    int smooth = 0, sharp = 0;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteSmoothSharp(box_.CurrentImage(), box_.Mask(), smooth, sharp, environment_.DialogRunner(),
                            pane.Picture()))
        return;
    RunEffect(QStringLiteral("Smooth/Sharp"), [=](TBitmap& image, TBitmap* mask) {
        SmoothSharpenBitmap(image, mask, smooth, sharp, kMaskThreshold);
    });
}

void TEditorEffects::DropShadow()
{
    int size = 0, shiftX = 0, shiftY = 0, opacity = 0;
    TColor color = clBlack;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteDropShadow(box_.CurrentImage(), box_.Mask(), size, shiftX, shiftY, opacity, color,
                           environment_.DialogRunner(), pane.Picture()))
        return;
    // The order differs from the dialog's: shiftY comes last, after opacity. Both are ints, so a
    // swap would compile without a word.
    glint::DropShadow(box_, size, shiftX, color, opacity, shiftY);
}

void TEditorEffects::Negative()
{
    // All three channels start switched on; the dialog reports which of them to invert.
    bool red = true, green = true, blue = true;
    if (!ExecuteNegative(red, green, blue, environment_.DialogRunner()))
        return;
    glint::Negative(box_, red, green, blue);
    palette_.RefreshPalette();
}

void TEditorEffects::Opacity()
{
    int amount = 0;
    bool preserve = false;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteOpacity(box_.CurrentImage(), box_.Mask(), amount, preserve, environment_.DialogRunner(),
                        pane.Picture()))
        return;
    RunEffect(QStringLiteral("Opacity"), [=](TBitmap& image, TBitmap* mask) {
        AdjustOpacity(image, image, mask, amount, preserve);
    });
}

void TEditorEffects::RoundCorners()
{
    // A sliver of a selection is no shape to round: the whole image is meant.
    const auto& dest = box_.Selection().DestRect;
    // Either side under 5 is enough: a 4 by 40 selection is put down into the image, a 5 by 5 one
    // stays floating.
    if (box_.Selection().FrameActive && (dest.Right - dest.Left < 5 || dest.Bottom - dest.Top < 5))
        box_.Selection().CommitSelection();
    // Read only after the possible commit, which can end the floating frame. The dialog must be
    // given the same bitmaps the effect will work on: the selection's image and mask while it
    // floats, otherwise the canvas's own.
    const bool selection = box_.Selection().FrameActive;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteRoundCorners(selection ? &box_.Selection().SelectionImage : box_.CurrentImage(),
                             selection ? &box_.Selection().SelectionMask : box_.Mask(), roundRadius_,
                             environment_.DialogRunner(), pane.Picture()))
        return;
    // The dialog has written the confirmed radius into the member, which offers it again next
    // time. The local copy gives the function a plain value; naming the member there would capture
    // this instead.
    const int radius = roundRadius_;
    RunEffect(QStringLiteral("RoundCorners"), [=](TBitmap& image, TBitmap* mask) {
        glint::RoundCorners(image, image, mask, radius);
    });
}

void TEditorEffects::InvertOpacity()
{
    RunEffect(QStringLiteral("InvertOpacity"),
              [](TBitmap& image, TBitmap* mask) { glint::InvertOpacity(image, image, mask); });
}

void TEditorEffects::Grayscale()
{
    glint::Grayscale(box_);
    AfterEffect();
}

void TEditorEffects::DisabledImage()
{
    RunEffect(QStringLiteral("Disabled Image"),
              [](TBitmap& image, TBitmap* mask) { MakeDisabledImage(image, mask, ColorNone); });
}

void TEditorEffects::Stroke()
{
    glint::Stroke(box_);
    AfterEffect();
}

void TEditorEffects::Colorize()
{
    // The dialog starts from the grey and overwrites the variable. On Cancel the method returns
    // before any undo step is made.
    TColor color = kEffectGrey;
    if (!AskColor(color, ColorNone, environment_.DialogRunner()))
        return;
    RunEffect(QStringLiteral("Colorize"), [=](TBitmap& image, TBitmap*) { ColorizeBitmap(image, color); });
}

void TEditorEffects::Monochrome()
{
    TColor color = kEffectGrey;
    if (!AskColor(color, ColorNone, environment_.DialogRunner()))
        return;
    // MakeMonochrome32 is given a pixel value, so the colour is converted first and its high byte
    // dropped; ColorizeBitmap in the method above takes the TColor as it is.
    RunEffect(QStringLiteral("Monochrome"),
              [=](TBitmap& image, TBitmap*) { MakeMonochrome32(image, ColorToPixel(color & 0xFFFFFF)); });
}

void TEditorEffects::HueSaturation()
{
    int hue = 0, saturation = 0, lightness = 0;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteHueSaturation(box_.CurrentImage(), box_.Mask(), hue, saturation, lightness, environment_.DialogRunner(),
                              pane.Picture()))
        return;
    RunEffect(QStringLiteral("Hue/Saturation"), [=](TBitmap& image, TBitmap* mask) {
        AdjustHueSaturationLightness(image, mask, hue, saturation, lightness);
    });
}

void TEditorEffects::BrightnessContrast()
{
    int brightness = 0, contrast = 0;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteContrast(box_.CurrentImage(), box_.Mask(), brightness, contrast, environment_.DialogRunner(),
                         pane.Picture()))
        return;
    // The step's name is the one users' undo lists have always shown.
    RunEffect(QStringLiteral("Brighness/Contrast"), [=](TBitmap& image, TBitmap* mask) {
        ContrastBrightnessBitmap(image, mask, brightness, contrast);
    });
}

// Lays colour B under the image, by one of two ways. A 32-bit image blends by its own alpha; at
// other depths the mask decides which pixels show B.
void TEditorEffects::MergeWithBackgroundColor()
{
    const TColor b = box_.ColorB();
    const uint8_t alphaB = box_.AlphaB();
    RunEffect(QStringLiteral("MergeBC"), [=](TBitmap& image, TBitmap* mask) {
        // The underlay can change alpha, so the mask is brought in line afterwards. A layer comes
        // without a mask and skips that step.
        if (image.PixelFormat() == pf32bit) {
            UnderlayColor32(image, PixelOf(b, alphaB));
            if (mask)
                SyncMaskWithImage(image, *mask);
        } else if (b != ColorTransparent && b != ColorInverted && mask) {
            // Reached only with a real colour and a mask. A transparent or inverted B has no
            // colour of its own to lay under the pixels, so the image then stays as it is.
            MergeMaskedWithColor(image, *mask, b);
        }
    });
}

void TEditorEffects::CircleShape()
{
    glint::CircleShape(box_);
    AfterEffect();
}

// A fixed recipe without a dialog: hue and saturation down by 2 and lightness by 8, then contrast
// up by 2 with brightness untouched. The second call works on the result of the first.
void TEditorEffects::Hot()
{
    RunEffect(QStringLiteral("Hot"), [](TBitmap& image, TBitmap* mask) {
        AdjustHueSaturationLightness(image, mask, -2, -2, -8);
        ContrastBrightnessBitmap(image, mask, 0, 2);
    });
}

void TEditorEffects::Aqua()
{
    // The values start at 0 and the light colour at white; the dialog receives them by reference
    // and fills in what the effect uses.
    int highlightIntensity = 0, highlightSize = 0, reflectionIntensity = 0, darknessIntensity = 0;
    TColor light = clWhite;
    TPaneShowsDialog pane(panes_);
    if (!ExecuteAqua(box_.CurrentImage(), box_.Mask(), highlightIntensity, highlightSize, reflectionIntensity,
                     darknessIntensity, light, environment_.DialogRunner(), pane.Picture()))
        return;
    RunEffect(QStringLiteral("Aqua"), [=](TBitmap& image, TBitmap* mask) {
        ApplyAquaEffect(image, mask, highlightIntensity, highlightSize, reflectionIntensity, darknessIntensity, light);
    });
}

void TEditorEffects::ClearMask()
{
    // The icon editor makes every pixel opaque; the cursor editors empty the mask to white.
    const TColor fill = info_.Kind == TDocumentKind::Icon ? clBlack : clWhite;
    // Only the mask is written; the image's colours stay. What a white mask then shows depends on
    // them: by the rule in MergeMaskedWithColor black pixels let the background through and white
    // ones invert it. Without a mask nothing is changed.
    RunEffect(QStringLiteral("Clear Mask"), [fill](TBitmap&, TBitmap* mask) {
        if (!mask)
            return;
        for (int y = 0; y < mask->Height(); ++y)
            for (int x = 0; x < mask->Width(); ++x)
                WriteColor(*mask, x, y, fill);
    });
}

void TEditorEffects::ReplaceColor()
{
    const bool is32 = view_.CurrentImageIs32Bit();
    // The editor's colours as the dialog offers them: no alpha is the transparent colour.
    auto offered = [is32](TColor c, uint8_t alpha) { return is32 && alpha == 0 ? ColorTransparent : c; };
    // Colour A is proposed as the one to replace and colour B as the new one. With A red at alpha
    // 0, a 32-bit image offers transparent, while at other depths alpha is ignored and red is
    // offered.
    TColor from = offered(box_.ColorA(), box_.AlphaA()), to = offered(box_.ColorB(), box_.AlphaB());
    bool exchange = false;
    if (!environment_.AskReplaceColor(from, to, exchange))
        return;
    RunEffect(QStringLiteral("Replace Color"), [=](TBitmap& image, TBitmap* mask) {
        // ReplaceBitmapColor takes its mask by reference and cannot go without one. The stand-by
        // mask has the image's size, and whatever is written to it is dropped when the function
        // ends.
        TBitmap scratch;
        if (!mask) {
            // A layer has no mask of its own: its alpha is all there is.
            scratch.SetSize(image.Width(), image.Height());
            scratch.SetPixelFormat(pf1bit);
        }
        ReplaceBitmapColor(image, mask ? *mask : scratch, from, to, exchange, kMaskThreshold);
    });
}

} // namespace glint
