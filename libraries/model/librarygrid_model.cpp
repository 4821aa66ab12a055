/*
 * Works out where the items of an icon grid lie, which one a point or key leads to, and which are
 * selected. Layout has to run first: it sets the cell size and column count that the other
 * calculations divide by. CellOrigin and CellAt translate between indexes and grid coordinates,
 * while the image, caption and format rectangles are relative to their cell, so TGridItems shifts
 * points and bands before comparing. The selection functions change flags through SetFlag, which
 * collects the changed indexes for the caller.
 */
#include "libraries/model/librarygrid_model.h"

#include "foundation/rectangles.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_model.h"

#include <algorithm>

namespace glint {

void TGridGeometry::Layout(const TGridViewSettings& view, const TTextMeasure& measure, const TGridMetrics& metrics,
                           int itemCount)
{
    if (view.ViewSize == -1) {
        ImageWidth = view.CustomWidth;
        ImageHeight = view.CustomHeight;
    } else if (view.ViewSize == -2) {
        ImageWidth = metrics.ShellIconSize + metrics.SmallIconWidth + HorzMargin;
        ImageHeight = std::max(metrics.ShellIconSize, metrics.SmallIconHeight);
    } else {
        ImageWidth = ImageHeight = view.ViewSize;
    }
    const bool texts = view.ShowCaptions || view.ShowFormats;
    ColWidth = 2 * HorzMargin + ImageWidth;
    if (texts)
        ColWidth = std::max(ColWidth, 12 * measure(QStringLiteral("S"), 0).cx);
    const int th = measure(QStringLiteral("Gg"), 0).cy;
    CaptionHeight = view.ShowCaptions ? 2 * th : 0;
    FormatHeight = view.ShowFormats ? th : 0;
    RowHeight = ImageHeight + 2 * VertMargin + CaptionHeight + FormatHeight + (texts ? VertMargin : 0);
    const int left = (ColWidth - ImageWidth) / 2;
    ImageRect = TRect{left, VertMargin, left + ImageWidth, VertMargin + ImageHeight};
    // RowCount still has its value from before this call; the new one needs ColCount, which in
    // turn needs this width.
    const int scrollBar = RowHeight * RowCount + 4 < metrics.ClientHeight ? 0 : metrics.ScrollBarWidth;
    // At least two columns, so RowsFor and CellOrigin never divide by zero after a layout. A width
    // of 400, a bar of 17 and cells of 100 give 379 / 100 = 3.
    ColCount = std::max(2, (metrics.ClientWidth - scrollBar - 4) / std::max(1, ColWidth));
    RowCount = RowsFor(itemCount);
}

int TGridGeometry::RowsFor(int itemCount) const
{
    return itemCount / ColCount + (itemCount % ColCount ? 1 : 0);
}

// Never shrinks the grid. Rows that no longer fit the window get 50 spare ones, so further items
// change nothing until those are used up: 10 needed rows become 60, and the next change comes when
// 60 are needed.
bool TGridGeometry::GrowRows(int itemCount, int clientHeight)
{
    const int needed = RowsFor(itemCount);
    if (needed < RowCount)
        return false;
    const int rows = needed * RowHeight + 4 < clientHeight ? needed : needed + 50;
    if (rows == RowCount)
        return false;
    RowCount = rows;
    return true;
}

// A name too wide for one line is measured again within the available width and gets the full
// two-line CaptionHeight. The box is 3 pixels wider than the text on either side, cut off at the
// cell's edges.
TRect TGridGeometry::CaptionRect(const QString& name, const TTextMeasure& measure) const
{
    const int avail = ColWidth - 2 * HorzMargin;
    TSize size = measure(name, 0);
    int tw = size.cx, h = size.cy;
    if (tw >= avail) {
        tw = measure(name, avail).cx;
        h = CaptionHeight;
    }
    const int top = ImageHeight + VertMargin;
    const int left = std::max(0, (avail - tw) / 2 + HorzMargin - 3);
    return TRect{left, top, std::min(ColWidth, left + tw + 6), top + h + 4};
}

TRect TGridGeometry::FormatRect(const QString& text, const TRect& caption, bool showCaptions,
                                const TTextMeasure& measure) const
{
    const TSize size = measure(text, 0);
    const int avail = ColWidth - 2 * HorzMargin;
    const int top = ImageHeight + (showCaptions ? RectHeight(caption) : VertMargin);
    const int left = std::max(0, (avail - size.cx) / 2 + HorzMargin - 3);
    // The height is trimmed by about a fifth of the text height: for 16 it is 16 + 4 - 3 = 17.
    return TRect{left, top, std::min(ColWidth, left + size.cx + 6), top + size.cy + 4 - size.cy * 50 / 256};
}

TPoint TGridGeometry::CellOrigin(int index) const
{
    return TPoint{(index % ColCount) * ColWidth, (index / ColCount) * RowHeight};
}

// Points right of the last column are refused, as they would otherwise count as the next row's
// first cell. The result can lie beyond the last item, which ItemAtPoint checks.
int TGridGeometry::CellAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= ColCount * ColWidth || RowHeight <= 0)
        return -1;
    return (y / RowHeight) * ColCount + x / ColWidth;
}

int TGridItems::Count() const
{
    return Items.Count();
}

TRect TGridItems::ItemCaptionRect(int index) const
{
    return Geometry.CaptionRect(Items.Name(index), Measure);
}

TRect TGridItems::ItemFormatRect(int index) const
{
    return Geometry.FormatRect(ItemFormatText(*Items.GetIcon(index)), ItemCaptionRect(index), View.ShowCaptions,
                               Measure);
}

int TGridItems::ItemAtPoint(int x, int y) const
{
    const int index = Geometry.CellAt(x, y);
    if (index < 0 || index >= Count())
        return -1;
    const TPoint origin = Geometry.CellOrigin(index);
    const int cx = x - origin.X, cy = y - origin.Y;
    if (PtInRectXY(cx, cy, Geometry.ImageRect))
        return index;
    if (View.ShowCaptions && PtInRectXY(cx, cy, ItemCaptionRect(index)))
        return index;
    if (View.ShowFormats && PtInRectXY(cx, cy, ItemFormatRect(index)))
        return index;
    return -1;
}

bool TGridItems::ItemTouchesRect(int index, const TRect& rect) const
{
    TRect r = rect;
    const TPoint origin = Geometry.CellOrigin(index);
    OffsetRectBy(r, -origin.X, -origin.Y);
    return RectsTouch(r, Geometry.ImageRect) || (View.ShowCaptions && RectsTouch(r, ItemCaptionRect(index))) ||
           (View.ShowFormats && RectsTouch(r, ItemFormatRect(index)));
}

// The point must hit the image or a shown text, but the whole cell is returned.
TRect TGridItems::ItemCellRectAt(int x, int y) const
{
    const int index = ItemAtPoint(x, y);
    if (index < 0)
        return TRect{0, 0, 0, 0};
    const TPoint o = Geometry.CellOrigin(index);
    return TRect{o.X, o.Y, o.X + Geometry.ColWidth, o.Y + Geometry.RowHeight};
}

namespace {

void SetFlag(TIconList& items, int i, bool on, TSelectionChange& change)
{
    TIcon* item = items.GetIcon(i);
    if (item->Selected != on) {
        item->Selected = on;
        change.Add(i);
    }
}

} // namespace

// An index outside the list, such as -1, clears the selection.
void SelectOnly(TIconList& items, int index, TSelectionChange& change)
{
    for (int i = 0; i < items.Count(); ++i)
        SetFlag(items, i, i == index, change);
}

void SelectRange(TIconList& items, int a, int b, TSelectionChange& change)
{
    if (a == b) {
        SelectOnly(items, a, change);
        return;
    }
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int i = 0; i < items.Count(); ++i)
        SetFlag(items, i, i >= lo && i <= hi, change);
}

// Ctrl goes before Shift. Shift adds the range from the anchor and leaves other items selected,
// unlike SelectRange. A plain press on a selected item keeps the selection and only notes it in
// ClickedSelected. True is returned only when a plain press selected a new item.
bool LeftPressOnItem(TIconList& items, int item, bool ctrl, bool shift, TGridPointerState& state,
                     TSelectionChange& change)
{
    bool moves = false;
    if (ctrl) {
        SetFlag(items, item, !items.GetIcon(item)->Selected, change);
    } else if (shift) {
        if (state.ShiftAnchor < 0 || state.ShiftAnchor >= items.Count())
            state.ShiftAnchor = item;
        for (int i = std::min(item, state.ShiftAnchor); i <= std::max(item, state.ShiftAnchor); ++i)
            SetFlag(items, i, true, change);
    } else if (!items.GetIcon(item)->Selected) {
        SelectOnly(items, item, change);
        state.ClickedSelected = false;
        moves = true;
    } else {
        state.ClickedSelected = true;
    }
    // The anchor follows each press, Shift included: after a press on 2, Shift on 5 takes 2 to 5
    // and Shift on 3 then takes 3 to 5.
    state.ShiftAnchor = item;
    return moves;
}

// The list in items must be the one grid shows, as the hit test measures grid's own names. Returns
// -1 without items or for a band of no size, otherwise the cell at the band's Right and Bottom
// corner, or the last item hit when both corners lie outside the grid.
int SelectInRect(const TGridItems& grid, TIconList& items, const TRect& band, bool shift, bool ctrl,
                 int firstVisibleRow, int firstVisibleCol, int visibleHeight, TSelectionChange& change)
{
    const int count = items.Count();
    if (count == 0)
        return -1;
    const TGridGeometry& g = grid.Geometry;
    auto deselectAll = [&] {
        for (int i = 0; i < count; ++i)
            SetFlag(items, i, false, change);
    };
    if (band.Left == band.Right && band.Top == band.Bottom) {
        if (!shift && !ctrl)
            deselectAll();
        return -1;
    }
    const int lastRow = std::max(0, g.RowCount - 1), lastCol = g.ColCount - 1;
    auto rowOf = [&](int y) { return y >= 0 && g.RowHeight > 0 && y < g.RowCount * g.RowHeight ? y / g.RowHeight : -1; };
    auto colOf = [&](int x) { return x >= 0 && x < g.ColCount * g.ColWidth ? x / g.ColWidth : -1; };
    const bool onA = rowOf(band.Top) >= 0 && colOf(band.Left) >= 0;
    const bool onB = rowOf(band.Bottom) >= 0 && colOf(band.Right) >= 0;
    int r1, c1, r2, c2;
    const bool visible = !onA && !onB;
    if (visible) {
        r1 = firstVisibleRow;
        c1 = firstVisibleCol;
        c2 = lastCol;
        // Takes in a partly visible last row: from row 5, a height of 350 with rows of 100 reaches
        // row 8.
        r2 = std::min(lastRow, firstVisibleRow + visibleHeight / std::max(1, g.RowHeight));
    } else {
        auto row = [&](int y) { const int r = rowOf(y); return r >= 0 ? r : y < 1 ? 0 : lastRow; };
        auto col = [&](int x) { const int c = colOf(x); return c >= 0 ? c : x < 1 ? 0 : lastCol; };
        r1 = row(band.Top);
        c1 = col(band.Left);
        r2 = row(band.Bottom);
        c2 = col(band.Right);
    }
    // The corner may lie in an unfilled cell: row 1, column 3 of 4 columns is 7, which becomes 5
    // with 6 items.
    const int endIndex = std::clamp(r2 * g.ColCount + c2, 0, count - 1);
    if (!shift && !ctrl)
        deselectAll();
    // Normalized only now, because r2 and c2 had to come from the band's own end corner.
    const TRect rect = NormalizeRect(band);
    int lastHit = -1;
    for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
        for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r) {
            const int i = r * g.ColCount + c;
            if (i >= count || !grid.ItemTouchesRect(i, rect))
                continue;
            lastHit = i;
            SetFlag(items, i, ctrl ? !items.GetIcon(i)->Selected : true, change);
        }
    return visible ? lastHit : endIndex;
}

// Arrows and Tab can lead to -1 or past the last item, so the caller has to check the result.
// PageUp stops in the top row of the same column.
int KeyTarget(TGridKey key, int current, int colCount, int itemCount, int pageRows)
{
    const int c = current;
    const int p = std::max(1, pageRows);
    switch (key) {
    case TGridKey::Tab:
    case TGridKey::Right: return c + 1;
    case TGridKey::BackTab:
    case TGridKey::Left: return c - 1;
    case TGridKey::Down: return c + colCount;
    case TGridKey::Up: return c - colCount;
    case TGridKey::Home: return 0;
    case TGridKey::End: return itemCount - 1;
    case TGridKey::PageUp: {
        const int t = c - p * colCount;
        return t < 0 ? c % colCount : t;
    }
    case TGridKey::PageDown: {
        int t = c + p * colCount;
        if (t >= itemCount) {
            // Aims at the same column in the last row, else the last item: with 10 items in 4
            // columns, column 1 gives 8 + 1 = 9, while column 3 gives 11 and so 9.
            t = (itemCount / colCount) * colCount + c % colCount;
            if (t >= itemCount)
                t = itemCount - 1;
        }
        return t;
    }
    case TGridKey::Other: break;
    }
    return c;
}

} // namespace glint
