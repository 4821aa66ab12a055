#pragma once
// The widget-free half of the library grid: view settings, cell layout, the rectangles of a
// cell's image, caption and format line, hit tests, and selection by click, range, rubber band
// and keys over the items' selected flags. Text is measured through injected metrics, so the
// arithmetic runs and is tested without a widget.
#include "platform/types.h"

#include <QString>

#include <functional>
#include <vector>

namespace glint {

class TIconList;

struct TGridViewSettings {
    // 16, 32 or 48; -1 custom size; -2 the shell's large and small icon sizes side by side.
    int ViewSize = 48;
    int CustomWidth = 64, CustomHeight = 64;
    // 1, 4, 16 (8 to 24 bits) or 32.
    int ViewBitDepth = 32;
    bool ShowCaptions = true, ShowFormats = false;
    bool ExactFormats = false, StoreProportions = true, EnlargeSmall = false;
    // Icon libraries: 0 usual, 1 tab-bar view.
    int PreviewStyle = 0;
};

// Text measurement: one line when wrapWidth is 0, else wrapped at word breaks into that width.
using TTextMeasure = std::function<TSize(const QString& text, int wrapWidth)>;

// What the layout needs of the control and the system.
struct TGridMetrics {
    int ClientWidth = 0, ClientHeight = 0;
    int ScrollBarWidth = 16;
    int ShellIconSize = 32;
    int SmallIconWidth = 16, SmallIconHeight = 16;
};

class TGridGeometry {
public:
    static constexpr int HorzMargin = 2, VertMargin = 2;
    int ImageWidth = 32, ImageHeight = 32;
    TRect ImageRect{2, 2, 34, 34};
    int CaptionHeight = 0, FormatHeight = 0;
    int ColWidth = 36, RowHeight = 36;
    int ColCount = 2, RowCount = 0;

    // The layout for itemCount items; the row count seen before decides the scroll bar.
    void Layout(const TGridViewSettings& view, const TTextMeasure& measure, const TGridMetrics& metrics,
                int itemCount);
    // Relative to the cell's top-left corner.
    TRect CaptionRect(const QString& name, const TTextMeasure& measure) const;
    TRect FormatRect(const QString& text, const TRect& caption, bool showCaptions,
                     const TTextMeasure& measure) const;
    // The cell's origin in content coordinates.
    TPoint CellOrigin(int index) const;
    // The cell index under a content point, -1 outside the columns.
    int CellAt(int x, int y) const;
    // Rows needed for itemCount items.
    int RowsFor(int itemCount) const;
    // After a batch appended items: the row count grows to the rows needed when they fit the
    // height, else to 50 more; true when it changed.
    bool GrowRows(int itemCount, int clientHeight);
};

// The items a grid shows, with the name and format text each cell draws.
struct TGridItems {
    const TIconList& Items;
    const TGridViewSettings& View;
    const TGridGeometry& Geometry;
    const TTextMeasure& Measure;

    int Count() const;
    // The item under a content point whose image box, caption (when shown) or format line
    // (when shown) holds the point; -1 otherwise.
    int ItemAtPoint(int x, int y) const;
    // Whether the content rectangle overlaps or touches the item's image box, caption or format.
    bool ItemTouchesRect(int index, const TRect& rect) const;
    // The cell rectangle of the item under the point, empty when no item is there.
    TRect ItemCellRectAt(int x, int y) const;
    TRect ItemCaptionRect(int index) const;
    TRect ItemFormatRect(int index) const;
};

// Selection changes report the items whose flags changed, for repainting.
struct TSelectionChange {
    std::vector<int> Changed;
    // Above 200 changes the whole grid is repainted instead.
    bool WholeGrid() const { return Changed.size() > 200; }
    void Add(int index) { Changed.push_back(index); }
};

// Selects only index (none when it is out of range).
void SelectOnly(TIconList& items, int index, TSelectionChange& change);
// Exactly a..b (either order); a == b is SelectOnly(a).
void SelectRange(TIconList& items, int a, int b, TSelectionChange& change);

// The pointer and key state of a grid.
struct TGridPointerState {
    int DownIndex = -1;
    int ShiftAnchor = -1;
    int KeyAnchor = -1;
    bool ClickedSelected = false;
};

// A left press on item (not -1); returns whether the current cell moves there (plain press on
// an unselected item).
bool LeftPressOnItem(TIconList& items, int item, bool ctrl, bool shift, TGridPointerState& state,
                     TSelectionChange& change);

// The rubber band from press to release point (content coordinates). firstVisibleRow and
// firstVisibleCol, visibleHeight describe the visible part. Returns the new current index or -1.
int SelectInRect(const TGridItems& grid, TIconList& items, const TRect& band, bool shift, bool ctrl,
                 int firstVisibleRow, int firstVisibleCol, int visibleHeight, TSelectionChange& change);

enum class TGridKey { Tab, BackTab, Right, Left, Down, Up, Home, End, PageUp, PageDown, Other };
// The index a key moves the current cell to (may lie outside the items).
int KeyTarget(TGridKey key, int current, int colCount, int itemCount, int pageRows);

} // namespace glint
