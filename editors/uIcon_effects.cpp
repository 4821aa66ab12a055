// The Effects commands of the editor: a dialog where the command has one, then one undo step on
// the floating selection or the edited image, then the palette panel and the image list follow.
#include "editors/uIcon.h"

#include "canvas/icobox_widget.h"
#include "editors/uIcon_panes.h"
#include "canvas/uDropShadow.h"
#include "canvas/uRotate.h"
#include "canvas/ueffects.h"
#include "graphics/agrutil.h"
#include "graphics/agrutil_composite.h"
#include "graphics/agrutil_effects.h"
#include "graphics/agrutil_masks.h"
#include "graphics/aresample.h"
#include "graphics/imageenprocext.h"
#include "iconformats/aconv.h"
#include "platform/ColorMatch.h"
#include "platform/TBitmap.h"
#include "shell/aselcolor16Ex.h"

namespace glint {

namespace {

// Below this alpha a rebuilt 1-bit mask marks a pixel transparent.
constexpr int kMaskThreshold = 80;
// Start value for the colour dialogs of Colorize and Monochrome; its three bytes are equal, so it
// reads the same in TColor and in pixel order.
constexpr TColor kEffectGrey = 0x808080;

// A 32-bit value with red and blue in pixel order (blue in the low byte).
uint32_t PixelOf(TColor color, uint8_t alpha)
{
    // The mask drops the top byte so that only alpha fills it. Alpha is widened to unsigned before
    // the shift, because 255 << 24 does not fit a signed int. Red, 0x0000FF, with alpha 128
    // becomes 0x80FF0000.
    return ColorToPixel(color & 0xFFFFFF) | uint32_t(alpha) << 24;
}

// Pixels of other depths over colour b: transparent ones show b, inverted ones its inverse,
// opaque ones keep their colour; the mask becomes all opaque.
void MergeMaskedWithColor(TBitmap& image, TBitmap& mask, TColor b)
{
    // Results gather in a separate bitmap, so image and mask keep their old pixels until the whole
    // picture is computed.
    TBitmap merged(image.Width(), image.Height(), pf24bit);
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor m = ReadColor(mask, x, y) & 0xFFFFFF;
            const TColor c = ReadColor(image, x, y) & 0xFFFFFF;
            // The usual AND/XOR rule of icons. With b = 0x0000FF, a black mask leaves c alone; a
            // white mask over black gives 0x0000FF, and a white mask over white gives 0xFFFF00,
            // the inverse of b.
            WriteColor(merged, x, y, (b & m) ^ c);
        }
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            WriteColor(image, x, y, ReadColor(merged, x, y));
            WriteColor(mask, x, y, clBlack);
        }
}

// The preview pane shows a dialog's result while the dialog runs, and the image again after it.
class TPaneShowsDialog {
public:
    explicit TPaneShowsDialog(TEditorPanes& panes) : panes_(panes), picture_(panes.EffectPreview()) {}
    // Runs on every way out of a command. After Cancel it brings back the unchanged image; after
    // OK it runs at the end of the function, when the effect has been applied, so the pane shows
    // the new pixels.
    ~TPaneShowsDialog() { panes_.RenderPreview(); }
    TPaneShowsDialog(const TPaneShowsDialog&) = delete;
    TPaneShowsDialog& operator=(const TPaneShowsDialog&) = delete;
    // Valid only while this object lives, so the object has to be a named local that outlasts the
    // dialog call.
    const TPreviewImage* Picture() const { return &picture_; }

private:
    TEditorPanes& panes_;
    TPreviewImage picture_;
};

} // namespace

// Commands that go through RunEffect get this at its end. Rotate, Grayscale, Stroke and
// CircleShape call the box directly and therefore call it themselves.
void TfmIconOrAni::AfterEffect()
{
    RefreshPalette();
    FillImageList();
}

// The name labels the undo step. The mask handed to work can be null, so a routine must test it or
// pass it to a function that accepts a pointer. Commands with a dialog return on Cancel before
// they get here, which leaves no step behind.
void TfmIconOrAni::RunEffect(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work)
{
    canvas_->Box().Operate(name, work);
    AfterEffect();
}

void TfmIconOrAni::Rotate(int angle)
{
    canvas_->Box().Rotate(angle);
    // The size may have changed: the list shows it.
    AfterEffect();
}

void TfmIconOrAni::RotateCanvas()
{
    TibDrawBox& box = canvas_->Box();
    const TBitmap* current = box.CurrentImage();
    // The pixel format is read through this pointer below, so a missing image has to end the
    // command here.
    if (!current)
        return;
    const TColor b = box.ColorB();
    // Colour for the corners that the turn uncovers, with zero meaning fully transparent black.
    // The inverted colour becomes white with alpha 0, which is how a masked image stores an
    // inverting pixel. Both special colours must be sorted out first, because PixelOf would turn
    // them into ordinary ones. Below 32 bits colour B counts as opaque: 0x0000FF gives 0xFFFF0000.
    uint32_t fill = 0;
    if (b == ColorInverted)
        fill = 0x00FFFFFF;
    else if (b != ColorTransparent)
        fill = PixelOf(b, current->PixelFormat() == pf32bit ? box.AlphaB() : 255);
    double angle = 0;
    bool smooth = false;
    // The dialog gets the same fill as the final routine, so both work with the same corner
    // colour.
    if (!ExecuteRotate(current, box.Mask(), fill, angle, smooth, DialogRunner))
        return;
    RunEffect(QStringLiteral("Rotate"), [&](TBitmap& image, TBitmap* mask) {
        // The threshold matters where a 1-bit mask is rebuilt: a pixel with alpha 79 becomes
        // transparent, one with alpha 80 stays opaque.
        RotateBitmapArbitrary(image, mask, fill, kMaskThreshold, angle, smooth);
    });
}

void TfmIconOrAni::Smooth()
{
    canvas_->Box().Smooth();
}

void TfmIconOrAni::SmoothSharp()
{
    TibDrawBox& box = canvas_->Box();
    int smooth = 0, sharp = 0;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteSmoothSharp(box.CurrentImage(), box.Mask(), smooth, sharp, DialogRunner, pane.Picture()))
        return;
    RunEffect(QStringLiteral("Smooth/Sharp"), [=](TBitmap& image, TBitmap* mask) {
        SmoothSharpenBitmap(image, mask, smooth, sharp, kMaskThreshold);
    });
}

void TfmIconOrAni::DropShadow()
{
    TibDrawBox& box = canvas_->Box();
    int size = 0, shiftX = 0, shiftY = 0, opacity = 0;
    TColor color = clBlack;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteDropShadow(box.CurrentImage(), box.Mask(), size, shiftX, shiftY, opacity, color, DialogRunner,
                           pane.Picture()))
        return;
    // The box takes shiftY last, unlike the dialog call above. Opacity and shiftY are both ints,
    // so swapping them would still compile.
    box.DropShadow(size, shiftX, color, opacity, shiftY);
}

void TfmIconOrAni::Negative()
{
    bool red = true, green = true, blue = true;
    if (!ExecuteNegative(red, green, blue, DialogRunner))
        return;
    canvas_->Box().Negative(red, green, blue);
    RefreshPalette();
}

void TfmIconOrAni::Opacity()
{
    TibDrawBox& box = canvas_->Box();
    int amount = 0;
    bool preserve = false;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteOpacity(box.CurrentImage(), box.Mask(), amount, preserve, DialogRunner, pane.Picture()))
        return;
    RunEffect(QStringLiteral("Opacity"), [=](TBitmap& image, TBitmap* mask) {
        // Image is both source and target, so the change is made in place.
        AdjustOpacity(image, image, mask, amount, preserve);
    });
}

void TfmIconOrAni::RoundCorners()
{
    TibDrawBox& box = canvas_->Box();
    // A sliver of a selection is no shape to round: the whole image is meant.
    if (box.Selection().FrameActive && (box.Selection().DestRect.Right - box.Selection().DestRect.Left < 5 || box.Selection().DestRect.Bottom - box.Selection().DestRect.Top < 5))
        box.Selection().CommitSelection();
    // Read only after the possible commit above, so that dialog and effect agree on the target. A
    // frame of 4 by 20 is committed because one side is below 5; a frame of 5 by 5 stays a
    // selection.
    const bool selection = box.Selection().FrameActive;
    int radius = 0;
    TPaneShowsDialog pane(*panes_);
    // The dialog gets the bitmap that the step will change, so the radius is chosen against the
    // selection's own size when there is one.
    if (!ExecuteRoundCorners(selection ? &box.Selection().SelectionImage : box.CurrentImage(),
                             selection ? &box.Selection().SelectionMask : box.Mask(), radius, DialogRunner, pane.Picture()))
        return;
    RunEffect(QStringLiteral("RoundCorners"), [=](TBitmap& image, TBitmap* mask) {
        // The qualifier is required: inside this class the plain name finds the method, which
        // hides the free function. InvertOpacity below needs it for the same reason.
        glint::RoundCorners(image, image, mask, radius);
    });
}

void TfmIconOrAni::InvertOpacity()
{
    RunEffect(QStringLiteral("InvertOpacity"),
              [](TBitmap& image, TBitmap* mask) { glint::InvertOpacity(image, image, mask); });
}

void TfmIconOrAni::Grayscale()
{
    canvas_->Box().Grayscale();
    AfterEffect();
}

void TfmIconOrAni::DisabledImage()
{
    RunEffect(QStringLiteral("Disabled Image"),
              [](TBitmap& image, TBitmap* mask) { MakeDisabledImage(image, mask, ColorNone); });
}

void TfmIconOrAni::Stroke()
{
    canvas_->Box().Stroke();
    AfterEffect();
}

void TfmIconOrAni::Colorize()
{
    TColor color = kEffectGrey;
    if (!AskColor(color, ColorNone, DialogRunner))
        return;
    // The mask parameter is unnamed because only colours change here; the routine never sees the
    // mask.
    RunEffect(QStringLiteral("Colorize"), [=](TBitmap& image, TBitmap*) { ColorizeBitmap(image, color); });
}

void TfmIconOrAni::Monochrome()
{
    TColor color = kEffectGrey;
    if (!AskColor(color, ColorNone, DialogRunner))
        return;
    // This routine takes its colour in pixel order, whereas ColorizeBitmap takes the TColor
    // itself. A chosen 0x0000FF is passed on as 0xFF0000.
    RunEffect(QStringLiteral("Monochrome"),
              [=](TBitmap& image, TBitmap*) { MakeMonochrome32(image, ColorToPixel(color & 0xFFFFFF)); });
}

void TfmIconOrAni::HueSaturation()
{
    TibDrawBox& box = canvas_->Box();
    int hue = 0, saturation = 0, lightness = 0;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteHueSaturation(box.CurrentImage(), box.Mask(), hue, saturation, lightness, DialogRunner,
                              pane.Picture()))
        return;
    RunEffect(QStringLiteral("Hue/Saturation"), [=](TBitmap& image, TBitmap* mask) {
        AdjustHueSaturationLightness(image, mask, hue, saturation, lightness);
    });
}

void TfmIconOrAni::BrightnessContrast()
{
    TibDrawBox& box = canvas_->Box();
    int brightness = 0, contrast = 0;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteContrast(box.CurrentImage(), box.Mask(), brightness, contrast, DialogRunner, pane.Picture()))
        return;
    // The step's name is the one users' undo lists have always shown.
    RunEffect(QStringLiteral("Brighness/Contrast"), [=](TBitmap& image, TBitmap* mask) {
        ContrastBrightnessBitmap(image, mask, brightness, contrast);
    });
}

void TfmIconOrAni::MergeWithBackgroundColor()
{
    const TibDrawBox& box = canvas_->Box();
    const TColor b = box.ColorB();
    const uint8_t alphaB = box.AlphaB();
    RunEffect(QStringLiteral("MergeBC"), [=](TBitmap& image, TBitmap* mask) {
        // At 32 bits the colour goes underneath the pixels with its own alpha, and a mask, if
        // present, is then brought in line with the new alphas.
        if (image.PixelFormat() == pf32bit) {
            UnderlayColor32(image, PixelOf(b, alphaB));
            if (mask)
                SyncMaskWithImage(image, *mask);
        } else if (b != ColorTransparent && b != ColorInverted && mask) {
            // Reached only with a mask and an ordinary colour B. For the transparent or inverted
            // colour the pixels stay as they are, since there is no real colour to merge with.
            MergeMaskedWithColor(image, *mask, b);
        }
    });
}

void TfmIconOrAni::CircleShape()
{
    canvas_->Box().CircleShape();
    AfterEffect();
}

void TfmIconOrAni::Hot()
{
    // Fixed settings instead of a dialog: hue -2, saturation -2 and lightness -8, then brightness
    // 0 and contrast 2. Both adjustments sit in one routine, so a single undo takes them back
    // together.
    RunEffect(QStringLiteral("Hot"), [](TBitmap& image, TBitmap* mask) {
        AdjustHueSaturationLightness(image, mask, -2, -2, -8);
        ContrastBrightnessBitmap(image, mask, 0, 2);
    });
}

void TfmIconOrAni::Aqua()
{
    TibDrawBox& box = canvas_->Box();
    int highlightIntensity = 0, highlightSize = 0, reflectionIntensity = 0, darknessIntensity = 0;
    TColor light = clWhite;
    TPaneShowsDialog pane(*panes_);
    if (!ExecuteAqua(box.CurrentImage(), box.Mask(), highlightIntensity, highlightSize, reflectionIntensity,
                     darknessIntensity, light, DialogRunner, pane.Picture()))
        return;
    RunEffect(QStringLiteral("Aqua"), [=](TBitmap& image, TBitmap* mask) {
        ApplyAquaEffect(image, mask, highlightIntensity, highlightSize, reflectionIntensity, darknessIntensity, light);
    });
}

void TfmIconOrAni::ClearMask()
{
    // The icon editor makes every pixel opaque; the cursor editors empty the mask to white.
    const TColor fill = info_.Kind == TDocumentKind::Icon ? clBlack : clWhite;
    // Only the mask is written, and the colours beneath it remain. By the rule in
    // MergeMaskedWithColor, a white mask makes black pixels see-through and white ones inverting.
    RunEffect(QStringLiteral("Clear Mask"), [fill](TBitmap&, TBitmap* mask) {
        if (!mask)
            return;
        for (int y = 0; y < mask->Height(); ++y)
            for (int x = 0; x < mask->Width(); ++x)
                WriteColor(*mask, x, y, fill);
    });
}

void TfmIconOrAni::ReplaceColor()
{
    TibDrawBox& box = canvas_->Box();
    const bool is32 = CurrentImageIs32Bit();
    // The editor's colours as the dialog offers them: no alpha is the transparent colour.
    auto offered = [is32](TColor c, uint8_t alpha) { return is32 && alpha == 0 ? ColorTransparent : c; };
    // Colour A of 0x0000FF with alpha 0 is offered as ColorTransparent on a 32-bit image, but as
    // 0x0000FF at lower depths, where alpha is ignored.
    TColor from = offered(box.ColorA(), box.AlphaA()), to = offered(box.ColorB(), box.AlphaB());
    bool exchange = false;
    // Calling an empty std::function throws, so the test for a handler must come first; without
    // one the command does nothing.
    if (!AskReplaceColor || !AskReplaceColor(from, to, exchange))
        return;
    RunEffect(QStringLiteral("Replace Color"), [=](TBitmap& image, TBitmap* mask) {
        TBitmap scratch;
        if (!mask) {
            // A layer has no mask of its own: its alpha is all there is.
            scratch.SetSize(image.Width(), image.Height());
            scratch.SetPixelFormat(pf1bit);
        }
        // The routine needs a mask by reference, so the scratch one stands in at the image's size.
        // Whatever is written to it is dropped when the step ends.
        ReplaceBitmapColor(image, mask ? *mask : scratch, from, to, exchange, kMaskThreshold);
    });
}

} // namespace glint
