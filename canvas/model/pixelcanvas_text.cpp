// The text tool's rendering: a line of text becomes the floating selection, drawn through its
// coverage where a pixel pattern, the gradient or a 32-bit image needs it, else by the platform's
// text output straight into the selection's colour and mask.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "platform/paintcanvas.h"

#include <algorithm>

namespace glint {

namespace {

// The box of the pixels that are not white, right and bottom inclusive; Right < Left when none.
TRect InkBox(const TBitmap& probe)
{
    TRect box{probe.Width(), probe.Height(), -1, -1};
    for (int y = 0; y < probe.Height(); ++y) {
        const uint8_t* row = probe.ScanLine(y);
        for (int x = 0; x < probe.Width(); ++x)
            if ((row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) != 0xFF) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x);
                box.Bottom = std::max(box.Bottom, y);
            }
    }
    return box;
}

} // namespace

void TPixelCanvas::InsertText(const QString& text, const TFont& font)
{
    TBitmap* current = CurrentImage();
    if (text.isEmpty() || !current)
        return;
    // The selector; a moved or pasted selection is written first.
    SetMode(tmSelector);
    if (font.Color != ColorNone)
        SetColorA(font.Color);

    // The measuring box and the ink inside it (black text on white keeps every smoothed pixel).
    TBitmap probe(1, 1, pf24bit);
    probe.Canvas().Font = font;
    const TSize extent = probe.Canvas().TextExtent(text);
    const int W = std::max(1, extent.cx + 2), H = std::max(1, extent.cy + 2);
    SetupBitmapFilled(probe, W, H, pf24bit, clWhite);
    TCanvas& measure = probe.Canvas();
    measure.Font = font;
    measure.Font.Color = clBlack;
    measure.Brush.Style = bsClear;
    measure.TextOut(0, 0, text);
    const TRect ink = text.trimmed().isEmpty() ? TRect{0, 0, W - 1, H - 1} : InkBox(probe);
    // A text whose font inks nothing pastes nothing.
    if (ink.Right < ink.Left || ink.Bottom < ink.Top)
        return;
    const int tw = ink.Right - ink.Left + 1, th = ink.Bottom - ink.Top + 1;

    const bool deep = current->PixelFormat() == pf32bit;
    const bool gradient = settings_.UseGradient && settings_.Gradient.GradientKind != 0;
    // A masked image takes the plain colour and mask: alpha counts on 32-bit images only.
    const auto split = [deep](TColor code, uint8_t alpha) {
        if (deep)
            return SplitSpecialColorAlpha(code, alpha);
        TSplitColor plain{};
        SplitSpecialColor(code, plain.Color, plain.Mask);
        return plain;
    };
    const TSplitColor a = split(colorA_, alphaA_);
    const TSplitColor b = split(colorB_, alphaB_);
    // The selection of the text's size on colour B: 32-bit, or the image's format and palette.
    if (deep) {
        selection_.SelectionImage.SetPixelFormat(pf32bit);
        selection_.SelectionImage.SetSize(tw, th);
        FillBitmap32(selection_.SelectionImage, b.Pixel);
    } else {
        SetupBitmapFilled(selection_.SelectionImage, tw, th, current->PixelFormat(), b.Color);
        if (current->PaletteSize() > 0) {
            selection_.SelectionImage.SetColorTable(current->ColorTable());
            FillBitmap(selection_.SelectionImage, b.Color);
        }
    }
    SetupBitmapFilled(selection_.SelectionMask, tw, th, pf1bit, b.Mask);
    if (settings_.PixelPattern != 0 || gradient || deep) {
        // The coverage with the grey levels of the font smoothing: white on black at 24 bits,
        // one channel kept (an 8-bit target would keep only the pixels covered half or more).
        TBitmap white(tw, th, pf24bit);
        FillBitmap(white, clBlack);
        TCanvas& c = white.Canvas();
        c.Font = font;
        c.Font.Color = clWhite;
        c.Brush.Style = bsClear;
        c.TextOut(-ink.Left, -ink.Top, text);
        if (!selection_.InkMask)
            selection_.InkMask = NewGrayBitmap8();
        selection_.InkMask->SetSize(tw, th);
        for (int y = 0; y < th; ++y) {
            const uint8_t* from = white.ScanLine(y);
            uint8_t* to = selection_.InkMask->ScanLine(y);
            for (int x = 0; x < tw; ++x)
                to[x] = from[3 * x];
        }
        // The selector: inked pixels are composed over transparency, not over colour B.
        PaintCoverageBitmap(*this, *selection_.InkMask, selection_.SelectionImage, &selection_.SelectionMask, 0, 0,
                            TRect{0, 0, tw - 1, th - 1}, colorA_, colorB_, alphaA_, alphaB_, 0, 0);
    } else {
        for (auto [target, colour] :
             {std::pair{&selection_.SelectionImage, a.Color}, std::pair{&selection_.SelectionMask, a.Mask}}) {
            TCanvas& c = target->Canvas();
            c.Font = font;
            c.Font.Color = colour;
            c.Brush.Style = bsClear;
            c.TextOut(-ink.Left, -ink.Top, text);
        }
        selection_.InkMask.reset();
    }
    selection_.PasteImage(selection_.SelectionImage.Width(), selection_.SelectionImage.Height());
}

} // namespace glint
