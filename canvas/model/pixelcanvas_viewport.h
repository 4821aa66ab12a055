#pragma once
// How the canvas shows its image in the client area: the zoom, the placement of the zoomed image
// in the scrollable extent, client <-> image coordinates, the grids and the transparency pattern,
// and the back buffer they are drawn into. The canvas owns one; its image, view buffer and
// notifications are the canvas's.
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/types.h"

#include <QImage>

namespace glint {

class TPixelCanvas;

class TCanvasViewport {
public:
    explicit TCanvasViewport(TPixelCanvas& box) : box_(box) {}
    TCanvasViewport(const TCanvasViewport&) = delete;
    TCanvasViewport& operator=(const TCanvasViewport&) = delete;

    TColor TransparencyColor = clWhite;
    TColor TransparencyColor2 = clSilver;
    int TransparencyStyle = 0;
    bool ViewDirty = true;
    // The zoomed view in client pixels (RGB32, client size), rebuilt only while ViewDirty.
    QImage BackBuffer;
    static constexpr int Margin = 2;
    int Scale = 1;
    // Where the image's top-left sits in the scrollable extent.
    TPoint Origin{};
    // Scroll positions and ranges (the scrollable extent) of the two scroll bars.
    int ScrollX = 0, ScrollY = 0;
    int RangeX = 0, RangeY = 0;
    bool ShowGrid = false;
    bool PerspectiveGrid = false;
    bool LargeGrid = false;
    int LargeGridWidth = 8, LargeGridHeight = 8;
    // Dotted one-pixel lines handed over by the host (grey and silver); remade longer when needed.
    TBitmap* GridPatternV = nullptr;
    TBitmap* GridPatternH = nullptr;
    TColor ColorGrid = clGray;
    // The workspace around the image.
    TColor Color = clAppWorkSpace;

    bool AutoScale() const { return autoScale_; }
    void SetAutoScale(bool value);
    void SetScale(int scale) { SetScaleKeeping(scale, false); }
    void ZoomIn() { SetScaleKeeping(Scale + 1, true); }
    void ZoomOut() { SetScaleKeeping(Scale - 1, true); }
    void SetShowGrid(bool value);
    void SetPerspectiveGrid(bool value);
    void SetLargeGrid(bool value);
    void SetTransparencyStyle(int value);
    // Neither repaints: the editors call UpdateView afterwards.
    void SetTransparencyColor(TColor color) { TransparencyColor = ColorToRGB(color); }
    void SetTransparencyColor2(TColor color) { TransparencyColor2 = color; }
    void ApplyAutoScale();
    // point: the image pixel to keep under the control's centre, or null.
    void UpdateLayout(const TPoint* point, bool withRanges);
    // The image's pixels changed: the view is redrawn, laid out again only when the image's size
    // is not the one the layout placed.
    void ImageChanged();
    // The client area took a new size / the scroll bars moved.
    void Resize(int width, int height);
    void Scrolled(int x, int y);

    // Image pixel under a client point (floor division: left of or above the image is negative)
    // and the client top-left of an image pixel's cell.
    TPoint ClientToImage(int x, int y) const;
    TPoint ImageToClient(int x, int y) const;
    TRect ImageToClientRect(const TRect& r) const;
    TRect ClientToImageRect(const TRect& r) const;

    void RebuildBackBuffer();
    bool PixelGridVisible() const;
    // Redraws the pixel grid over the cells of an image rectangle only (the overlays' repaint).
    void DrawPixelGridCells(const TRect& cells);
    // The pixel grid's lines over the cells of an image rectangle, into an image of the client's size.
    void DrawPixelGridInto(QImage& out, const TRect& area) const;
    // The back buffer is rebuilt at the next paint, which is asked for.
    void MarkViewDirty();
    // Whether the repaint under way shows the same pixels anew (a new client size, zoom or scroll
    // position): what mirrors the image elsewhere has nothing to follow then.
    bool RepaintsViewOnly() const { return viewOnly_ > 0; }
    // The frame of the floating selection in client pixels (the cells of DestRect).
    TRect FrameClientRect() const;
    // Whole cells for a rectangle the frame was dragged to: edges on the nearest cell lines, at
    // least one cell; with keepSize the size in cells stays (a move).
    TRect SnapFrameRect(const TRect& clientRect, bool keepSize) const;

private:
    void SetScaleKeeping(int scale, bool keepCentre);
    void SetScrollPos(int x, int y);
    // What ends every layout: the grid patterns long enough, the view redrawn.
    void Redraw();
    void RemakeGridPatterns();
    // Back buffer parts.
    void DrawImageCells(const TRect& cells);
    void DrawImageFrame();
    void DrawLargeGrid();
    void DrawPerspectiveGrid();

    TPixelCanvas& box_;
    bool autoScale_ = true;
    bool layoutRunning_ = false;
    int viewOnly_ = 0;
    // The image size the last layout placed (none placed: -1); the zoom, the client size and the
    // ranges change only through a layout.
    int placedWidth_ = -1, placedHeight_ = -1;
};

} // namespace glint
