#pragma once
// The drawing tools' preview cells: a client-sized image over the canvas's clean back buffer,
// transparent where no cell is shown. A cell stays until it is restored or the whole canvas
// repaints; the widget then repaints only the client rectangles of the cells that changed.
#include "foundation/valuelists.h"
#include "platform/colors.h"
#include "platform/types.h"

#include <QImage>

#include <vector>

namespace glint {

class TPixelCanvas;
struct TPreviewCell;

class TCellOverlay {
public:
    explicit TCellOverlay(TPixelCanvas& box) : box_(box) {}
    TCellOverlay(const TCellOverlay&) = delete;
    TCellOverlay& operator=(const TCellOverlay&) = delete;

    // Client-sized; null until the first cell.
    QImage Image;
    bool Shown() const { return shown_; }
    // One image pixel's cell: a client pixel at zoom 1, else the Scale x Scale cell, less its
    // left column and top row when inset (a shown pixel grid stays). Code ColorTransparent or
    // ColorInverted shows the transparency pattern (inverted) on a pattern style; anything
    // else fills with color.
    void PaintCell(TPoint pixel, TColor color, TColor code, bool inset);
    // The same for a 32-bit colour (alpha in the top byte), blended over the transparency colour
    // or the pattern.
    void PaintCell32(TPoint pixel, uint32_t argb, bool inset);
    // The cell shows what the view shows there again.
    void RestoreCell(TPoint pixel);
    // A drawing tool's preview cells (see TPreviewCell), inset while the pixel grid shows; and
    // cells restored. Each ends with the widget repainting the rectangles of the cells.
    void ShowPreviewCells(const std::vector<TPreviewCell>& cells);
    void RestoreViewCells(const TListPoint& cells);
    // The client rectangles that changed since the last call go to the canvas's watchers.
    void RepaintCells();
    // Every cell goes (the whole canvas repaints).
    void Clear();

private:
    // The cell's client rectangle within the overlay, less the inset; empty when it is not shown.
    TRect CellClientRect(TPoint pixel, bool inset) const;
    bool Prepare();
    TPixelCanvas& box_;
    bool shown_ = false;
    std::vector<TRect> changed_;
};

} // namespace glint
