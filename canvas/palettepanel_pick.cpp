// The colour under a point of the picker: wheel, cells, lightness, transparency and channel bars.
#include "canvas/palettepanel.h"

#include "graphics/bitmapops.h"
#include "platform/arith.h"

#include <algorithm>
#include <cmath>

namespace glint {

namespace {

// Right and Bottom are exclusive, so an empty rectangle contains no point. PaintTo empties the
// picker's rectangles in the cells view, and so none of them can be hit there.
bool Inside(const TRect& r, int x, int y)
{
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

uint32_t FromRGB(const uint8_t* rgb, int alpha)
{
    return uint32_t(rgb[0] | rgb[1] << 8 | rgb[2] << 16) | uint32_t(alpha & 0xFF) << 24;
}

// Position x along a rectangle as 0..255, rounded and limited.
int ChannelAt(const TRect& r, int x)
{
    // One less than the width, so the last pixel gives 255: in a bar 101 wide, 20 pixels from the
    // left gives 20 * 255 / 100 = 51. The limits matter during a drag, when x may lie outside the
    // bar.
    const int span = r.Right - r.Left - 1;
    if (span <= 0)
        return 0;
    return std::clamp(Round(double(x - r.Left) * 255 / span), 0, 255);
}

} // namespace

// Only a call with start changes the drag flag, setting it on a hit and clearing it on a miss.
// Later calls answer inside the rectangle even without a drag.
bool TPalPanel::PickArea(const TRect& rect, bool& drag, int x, int y, bool start, TShiftState shift)
{
    const bool inside = Inside(rect, x, y);
    if (start) {
        drag = inside;
        // The left button is held by Qt's implicit grab; the right one needs an explicit one.
        if (inside && (shift & ssRight))
            grabMouse();
    }
    return inside || drag;
}

// Tries the wheel, cells, lightness, transparency and channel bars in turn; the first that answers
// writes color and returns true. CurrentColor is only read here, so storing the result is left to
// the caller.
bool TPalPanel::PickColorAt(int x, int y, uint32_t& color, bool start, TShiftState shift)
{
    SetHint(QString());
    // Frozen for the whole drag: the bars compute from this colour, so dragging lightness down to
    // black and back keeps the hue and saturation.
    if (start)
        ReferenceColor = CurrentColor;
    const int count = Colors.Count();
    // A running drag keeps its own area answering, even outside it.
    const bool later = DragLightness || DragAlpha || DragRed || DragGreen || DragBlue;
    if (!later) {
        if (PickArea(WheelRect, DragWheel, x, y, start, shift)) {
            const int cx = (WheelRect.Left + WheelRect.Right) / 2, cy = (WheelRect.Top + WheelRect.Bottom) / 2;
            const double dx = x - cx, dy = y - cy;
            const double d = cx != 0 ? std::clamp(std::sqrt(dx * dx + dy * dy) * 1.05 / cx, 0.0, 1.0) : 0.0;
            uint8_t rgb[3];
            HSLToRGB(rgb, PalHueOf(x - cx, y - cy), d, 0.5);
            color = FromRGB(rgb, KeptAlpha(CurrentColor));
            SetHint(QStringLiteral("Hue/Saturation"));
            return true;
        }
        const int i = HitTest(x, y);
        // The alpha cells follow the colours in steps of 85, as PaintPicker draws them: the third,
        // i = count + 2, gives alpha 170. The first gives plain 0, dropping the colour too.
        if (i >= count && i < CellRects.Count()) {
            const int alpha = (i - count) * 85;
            color = alpha == 0 ? 0 : WithAlpha(ReferenceColor, alpha);
            SetHint(QStringLiteral("Transparency channel"));
            return true;
        }
        if (i >= 0 && i < count) {
            const TColor c = GetCellColor(i);
            color = c == ColorTransparent ? 0 : WithAlpha(c, KeptAlpha(CurrentColor));
            return true; // the hit test set the cell's hint
        }
        if (!Is32() && (i == -2 || i == -3)) {
            color = i == -2 ? 0 : 0x00FFFFFF;
            return true;
        }
        // Clears what the hit test may have left, since no cell was picked and the bars may not
        // answer either.
        SetHint(QString());
    }
    if (!DragAlpha && !DragRed && !DragGreen && !DragBlue &&
        PickArea(LightnessRect, DragLightness, x, y, start, shift)) {
        double h, s, l;
        ColorToHSL(TColor(ReferenceColor & 0xFFFFFF), h, s, l);
        const int span = LightnessRect.Right - LightnessRect.Left - 1;
        uint8_t rgb[3];
        HSLToRGB(rgb, h, s, span > 0 ? double(x - LightnessRect.Left) / span : 0.0);
        color = FromRGB(rgb, KeptAlpha(ReferenceColor));
        SetHint(QStringLiteral("Luminocity"));
        return true;
    }
    if (!DragRed && !DragGreen && !DragBlue && PickArea(AlphaBarRect, DragAlpha, x, y, start, shift)) {
        color = WithAlpha(ReferenceColor, ChannelAt(LightnessRect, x));
        SetHint(QStringLiteral("Transparency channel"));
        return true;
    }
    const TRect* bars[3] = {&RedBarRect, &GreenBarRect, &BlueBarRect};
    bool* drags[3] = {&DragRed, &DragGreen, &DragBlue};
    static const char* const names[3] = {" R", " G", " B"};
    for (int c = 0; c < 3; ++c) {
        // A drag on one bar skips the bars before it.
        bool laterDrag = false;
        for (int k = c + 1; k < 3; ++k)
            laterDrag = laterDrag || *drags[k];
        if (laterDrag)
            continue;
        if (PickArea(*bars[c], *drags[c], x, y, start, shift)) {
            const int v = ChannelAt(*bars[c], x);
            // The bar's index is also its byte in the colour: for green, c = 1 and v = 0x80 turn
            // 0xFF332211 into 0xFF338011.
            const uint32_t mask = 0xFFu << (8 * c);
            color = (ReferenceColor & ~mask) | uint32_t(v) << (8 * c);
            color = WithAlpha(color, KeptAlpha(color));
            SetHint(QStringLiteral("Channel") + QLatin1String(names[c]));
            return true;
        }
    }
    return false;
}

} // namespace glint
