// The tools that draw nothing: the selector's rubber band, the colour picker, the hot spot and the
// text tool (its text comes from the Add Text window as a floating selection).
#include "canvas/model/canvastools.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"

#include <algorithm>

namespace glint {

TRect SelectionBand(const TPixelCanvas& box, TPoint p, TPoint q, bool square)
{
    const int s = std::max(1, box.Viewport().Scale);
    const TPoint o = box.Viewport().ImageToClient(0, 0);
    const bool point = p.X == q.X && p.Y == q.Y;
    // A corner inside a cell takes that cell in when it is the right or bottom edge.
    const auto edge = [&](int c, int origin, bool far) {
        const int d = c - origin;
        int cell = d >= 0 ? d / s : (d - s + 1) / s;
        if (far && !point && d - cell * s != 0)
            ++cell;
        return cell;
    };
    TRect r;
    if (!square) {
        const int l = std::min(p.X, q.X), t = std::min(p.Y, q.Y), rr = std::max(p.X, q.X), b = std::max(p.Y, q.Y);
        r = {edge(l, o.X, false), edge(t, o.Y, false), edge(rr, o.X, true), edge(b, o.Y, true)};
    } else {
        r = {edge(p.X, o.X, p.X > q.X), edge(p.Y, o.Y, p.Y > q.Y), edge(q.X, o.X, q.X > p.X), edge(q.Y, o.Y, q.Y > p.Y)};
        r = NormalizeRect(SquareRect(r));
    }
    return ClipRectToBounds(r, box.ImageRect);
}

namespace {

// The tools that leave the hover cells alone.
class TPlainTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Cancel() override {}
};

// A left press outside the frame starts a rubber band in client pixels; at the release its cells
// are lifted as the floating selection. A press inside the frame (passed on by the frame) only
// says whether a drag copies.
class TSelectorTool : public TPlainTool {
public:
    using TPlainTool::TPlainTool;
    bool TakesMiddleButton() const override { return true; }
    bool CapturesMouse() const override { return false; }
    void Press(const TToolEvent& e) override
    {
        TPixelCanvas& box = host_.Box;
        if (e.Button != mbLeft)
            return;
        const int x = e.Client.X, y = e.Client.Y;
        const TRect frame = box.Viewport().FrameClientRect();
        if (box.Selection().FrameVisible && PtInRectXY(x, y, frame)) {
            box.Selection().CopyOnMove = (e.Shift & ssCtrl) != 0;
        } else {
            // A selection still floating is written, never dropped.
            box.Selection().CommitSelection();
            box.Selection().FrameActive = false;
            start_ = e.Client;
            box.Selection().SourceRect = box.Selection().DestRect = SelectionBand(box, start_, start_, false);
            host_.Held = true;
            box.Selection().FrameVisible = true;
            box.Selection().CopyOnMove = false;
            box.Viewport().MarkViewDirty();
        }
    }
    void Move(const TToolEvent& e) override
    {
        TPixelCanvas& box = host_.Box;
        if (!box.Selection().FrameVisible)
            return;
        const TRect r = SelectionBand(box, start_, e.Client, (e.Shift & ssShift) != 0);
        if (!(r == box.Selection().SourceRect)) {
            box.Selection().SourceRect = box.Selection().DestRect = r;
            box.Notify(&TCanvasObserver::CanvasLayout);
            box.Repaint();
        }
    }
    void Release(const TToolEvent& e) override
    {
        TPixelCanvas& box = host_.Box;
        if (!host_.Held)
            return;
        host_.Held = false;
        TRect& source = box.Selection().SourceRect;
        source = box.Selection().DestRect = SelectionBand(box, start_, e.Client, (e.Shift & ssShift) != 0);
        if (source.Right <= source.Left || source.Bottom <= source.Top) {
            box.Selection().HideFrame();
        } else {
            box.Selection().FrameActive = true;
            box.Selection().LiftSelection();
        }
        box.Notify(&TCanvasObserver::CanvasLayout);
        box.Repaint();
    }

private:
    TPoint start_{0, 0}; // client pixels
};

// A tool that acts once on the image's pixel released on: nothing outside the image, nothing while
// a drag holds the mouse.
class TPixelClickTool : public TPlainTool {
public:
    using TPlainTool::TPlainTool;
    bool TakesMiddleButton() const override { return true; }
    void Press(const TToolEvent&) override {}
    void Release(const TToolEvent& e) override
    {
        if (host_.Held)
            return;
        const TBitmap* current = host_.Box.CurrentImage();
        if (current && PtInRectXY(e.Pixel.X, e.Pixel.Y, TRect{0, 0, current->Width(), current->Height()}))
            Clicked(host_.Box, *current, e);
    }

protected:
    virtual void Clicked(TPixelCanvas& box, const TBitmap& current, const TToolEvent& e) = 0;
};

// Colour A (left button) or B from the pixel released on, then back to the previous mode.
class TPickerTool : public TPixelClickTool {
public:
    using TPixelClickTool::TPixelClickTool;

protected:
    void Clicked(TPixelCanvas& box, const TBitmap& current, const TToolEvent& e) override
    {
        const TPoint pixel = e.Pixel;
        TColor colour;
        uint8_t alpha = 255;
        if (current.PixelFormat() == pf32bit) {
            uint32_t argb;
            if (box.Layers() && !(e.Shift & ssCtrl)) {
                const uint32_t c = box.Layers()->PixelAt(pixel.X, pixel.Y); // red in byte 0
                argb = SwapRB(c & 0xFFFFFF) | (c & 0xFF000000u);
            } else {
                argb = GetStored(current.ScanLine(pixel.Y), pixel.X, pf32bit);
            }
            colour = SwapRB(argb & 0xFFFFFF);
            alpha = uint8_t(argb >> 24);
        } else {
            colour = box.Mask() ? MaskedColorAt(current, *box.Mask(), pixel.X, pixel.Y)
                                : ReadColor(current, pixel.X, pixel.Y);
        }
        if (e.Button == mbLeft) {
            box.SetColorA(colour);
            if (current.PixelFormat() == pf32bit)
                box.SetAlphaA(alpha);
        } else {
            box.SetColorB(colour);
            if (current.PixelFormat() == pf32bit)
                box.SetAlphaB(alpha);
        }
        box.SetMode(box.PreviousMode());
    }
};

// The cursor's hot spot moves to the pixel released on, then back to the previous mode.
class THotSpotTool : public TPixelClickTool {
public:
    using TPixelClickTool::TPixelClickTool;

protected:
    void Clicked(TPixelCanvas& box, const TBitmap&, const TToolEvent& e) override
    {
        if (!box.IconImage())
            return;
        box.IconImage()->HotSpotX = int16_t(e.Pixel.X);
        box.IconImage()->HotSpotY = int16_t(e.Pixel.Y);
        box.SetMode(box.PreviousMode());
        box.Notify(&TCanvasObserver::CanvasHotSpotChanged);
    }
};

class TTextTool : public TPlainTool {
public:
    using TPlainTool::TPlainTool;
    void Press(const TToolEvent&) override {}
    void Release(const TToolEvent&) override {}
};

} // namespace

std::unique_ptr<TCanvasTool> MakeSelectorTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TSelectorTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakePickerTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TPickerTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeHotSpotTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<THotSpotTool>(host, mode);
}

std::unique_ptr<TCanvasTool> MakeTextTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TTextTool>(host, mode);
}

} // namespace glint
