// The tool host: mode switch and mouse dispatch, the hover cell and the preview cells the window
// draws; the stroke's working lists the stroke tools share.
#include "canvas/model/canvastools.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/exception.h"

#include <optional>

namespace glint {

namespace {

// No image contains no pixel. In a 32 by 32 image 31 is the last valid index, and the (-1, -1)
// that Cancel passes as "no cell" is outside.
bool InImage(const TBitmap* image, TPoint p)
{
    return image && p.X >= 0 && p.Y >= 0 && p.X < image->Width() && p.Y < image->Height();
}

} // namespace

// The tool classes, by the files that hold them.
std::unique_ptr<TCanvasTool> MakeSelectorTool(TCanvasTools& host, TToolMode mode); // canvastools_select.cpp
std::unique_ptr<TCanvasTool> MakePickerTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeTextTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeHotSpotTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeReplaceTool(TCanvasTools& host, TToolMode mode); // canvastools_freehand.cpp
std::unique_ptr<TCanvasTool> MakeAirbrushTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeFreehandTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeFloodTool(TCanvasTools& host, TToolMode mode); // canvastools_flood.cpp
std::unique_ptr<TCanvasTool> MakeLineTool(TCanvasTools& host, TToolMode mode); // canvastools_shapes.cpp
std::unique_ptr<TCanvasTool> MakeCurveTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeArcTool(TCanvasTools& host, TToolMode mode);
std::unique_ptr<TCanvasTool> MakeRectShapeTool(TCanvasTools& host, TToolMode mode);

namespace {

// The tools as the Tools menu lists them.
std::vector<TToolRow>& ToolRows()
{
    using O = TToolOptions;
    // Mode, command, caption, key, hint, glyph and its picture, drawn glyph, button tip, cursor,
    // class, picker.
    static std::vector<TToolRow> rows{
        {tmSelector, "aToolSelector", u"Selector", "S", u"Selection|Selects a rectangular area for editing", 12,
         "selector", -1, "Selection", "", MakeSelectorTool},
        {tmPicker, "aToolColorPick", u"Color Picker", "I", u"Color picker|Selects color F or B from editing area", 13,
         "picker", -1, "Color picker", "colorpick", MakePickerTool},
        {tmReplacer, "aToolColorReplace", u"Color Replacer", "",
         u"Color replacer/Eraser|Replaces color F with color B / Erases any color", -1, "", 0, "Color replacer",
         "colorreplace", MakeReplaceTool, O::EraserShapes},
        {tmEraser, "aToolErase", u"Eraser", "E", u"Eraser|Erases any color with background", 22, "eraser", -1,
         "Eraser", "colorreplace", MakeReplaceTool, O::EraserShapes},
        {tmAirbrush, "aToolSpray", u"Airbrush", "", u"Airbrush|Paints with airbrush", 21, "spray", -1, "Airbrush",
         "spray", MakeAirbrushTool, O::SpraySizes},
        {tmPencil, "aToolPencil", u"Pencil", "P", u"Pencil|Draws a free-form line, one pixel width", 14, "pencil", -1,
         "Pencil", "pen", MakeFreehandTool},
        {tmBrush, "aToolBrush", u"Paint Brush", "B", u"Paint brush|Draws using the selected brush shape", 15, "brush",
         -1, "Paint brush", "brush", MakeFreehandTool, O::BrushShapes},
        {tmFlood, "aToolFlood", u"Flood Fill", "F", u"Flood fill|Fills an area of one color", 16, "fill", -1,
         "Flood fill", "flood", MakeFloodTool},
        {tmText, "aToolText", u"Text", "T", u"Text|Adds text to the image", 17, "text", -1, "Text", "", MakeTextTool,
         O::None, true},
        {tmLine, "aToolLine", u"Line", "L", u"Line|Draws a straight line", 18, "line", -1, "Line", "line",
         MakeLineTool},
        {tmArc, "aToolArc", u"Arc", "", u"Arc|Draws an arc", -1, "", 6, "Arc", "ellipse", MakeArcTool},
        {tmCurve, "aToolCurve", u"Curved Line", "", u"Curved line|Draws a curved line", -1, "", 1, "Curved line",
         "curve", MakeCurveTool},
        {tmRectangle, "aToolRect", u"Rectangle", "R", u"Rectangle|Draws a rectangle", 19, "rect", -1, "Rectangle",
         "rect", MakeRectShapeTool},
        {tmFilledRectangle, "aToolRectF", u"Filled Rectangle", "", u"Filled rectangle|Draws a filled rectangle", -1,
         "", 2, "Filled rectangle", "rectf", MakeRectShapeTool},
        {tmEllipse, "aToolEllipse", u"Ellipse", "", u"Ellipse|Draws an ellipse. Press Shift to get circle.", 20,
         "ellipse", -1, "Ellipse", "ellipse", MakeRectShapeTool},
        {tmFilledEllipse, "aToolEllipseF", u"Filled Ellipse", "",
         u"Filled ellipse|Draws a filled ellipse. Press Shift to get circle.", -1, "", 3, "Filled ellipse", "ellipsef",
         MakeRectShapeTool},
        {tmRoundRect, "aToolRoundRect", u"Rounded Rectangle", "", u"Rounded rectangle|Draws a rounded rectangle", -1,
         "", 4, "Rounded rectangle", "roundrect", MakeRectShapeTool},
        {tmFilledRoundRect, "aToolRoundRectF", u"Filled Rounded Rectangle", "",
         u"Filled rounded rectangle|Draws a filled rounded rectangle", -1, "", 5, "Filled rounded rectangle",
         "roundrectf", MakeRectShapeTool},
        {tmHotSpot, "aToolHotSpot", u"Hot Spot", "", u"Hot spot|Sets the cursor hot spot", 23, "hotspot", -1,
         "Hot spot", "crosschess", MakeHotSpotTool, O::None, false, true},
        {tmButton, "", u"", "", u"", -1, "", -1, "", "button", MakeRectShapeTool},
    };
    // Built at the first call and shared from then on, so RegisterTool and UnregisterTool change
    // the same list that Tools and FindTool read.
    return rows;
}

} // namespace

// This is the live list, not a copy: registering or removing a tool can invalidate references and
// iterators into it.
const std::vector<TToolRow>& Tools() { return ToolRows(); }

// Gives null for a mode without a row. The pointer leads into the vector, so it must not be kept
// across RegisterTool or UnregisterTool.
const TToolRow* FindTool(TToolMode mode)
{
    for (const TToolRow& row : ToolRows())
        if (row.Mode == mode)
            return &row;
    return nullptr;
}

void RegisterTool(const TToolRow& row)
{
    for (TToolRow& held : ToolRows())
        if (held.Mode == row.Mode) {
            // Replacing in place keeps the tool's position in the list and one row per mode. A
            // host that has already made its tool for this mode goes on using that one.
            held = row;
            return;
        }
    ToolRows().push_back(row);
}

void UnregisterTool(TToolMode mode)
{
    std::erase_if(ToolRows(), [mode](const TToolRow& row) { return row.Mode == mode; });
}

// The mode is passed on because one maker can serve several modes, as MakeRectShapeTool does; an
// unknown mode gives null.
std::unique_ptr<TCanvasTool> MakeTool(TCanvasTools& host, TToolMode mode)
{
    const TToolRow* row = FindTool(mode);
    return row ? row->Make(host, mode) : nullptr;
}

TPixelCanvas& TCanvasTool::Box() const { return host_.Box; }

void TCanvasTool::Cancel()
{
    // The cell (-1, -1) lies outside the image, so HoverCell puts the old cell back and shows no
    // new one. HasHover stays true afterwards, but with a point that is never drawn.
    if (host_.HasHover)
        host_.HoverCell({-1, -1});
}

int SprayRadius(int spraySize)
{
    static constexpr int Radii[] = {4, 6, 8, 12};
    // Sizes 0 to 3 give 4, 6, 8 and 12; a value outside the range takes the nearest end, so 7
    // gives 12.
    return Radii[std::clamp(spraySize, 0, 3)];
}

// Drops the points the pattern hides, compacting the list in place and keeping its order; pattern
// 0 keeps all of them.
void FilterByPixelPattern(int pattern, TListPoint& points, TListByte* coverage, TPoint origin, int phase)
{
    if (pattern == 0)
        return;
    // A coverage list shorter than the points does not match them one to one, so it is neither
    // read nor changed.
    const bool withCoverage = coverage && coverage->Count() >= points.Count();
    TPoint* p = points.Data();
    int32_t kept = 0;
    for (int32_t i = 0; i < points.Count(); ++i) {
        if (!PixelPatternAllows(pattern, p[i].X, p[i].Y, p[i].X - origin.X, p[i].Y - origin.Y, phase))
            continue;
        // kept never passes i, so no unread point is overwritten. If the second of four points is
        // hidden, the third moves to index 1, the fourth to index 2 and the count becomes 3.
        p[kept] = p[i];
        if (withCoverage)
            coverage->Data()[kept] = coverage->Data()[i];
        ++kept;
    }
    points.SetCount(kept);
    if (withCoverage)
        coverage->SetCount(kept);
}

// Prepares the set for a new stroke on an image of this size, reusing the bit array when its word
// count stays the same. Negative sizes count as 0.
void TStrokeSet::Reset(int width, int height, bool keepPositions)
{
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    keep_ = keepPositions;
    // One bit per pixel, rounded up to whole 64-bit words: 100 by 100 pixels need 10063 / 64 = 157
    // words.
    const size_t words = (size_t(width_) * size_t(height_) + 63) / 64;
    if (words != bits_.size())
        bits_.assign(words, 0);
    else if (setFrom_ < setTo_)
        std::fill(bits_.begin() + std::ptrdiff_t(setFrom_), bits_.begin() + std::ptrdiff_t(setTo_), 0);
    // An empty range, its start above its end; if it is still so at the next Reset, there is
    // nothing to clear.
    setFrom_ = words;
    setTo_ = 0;
    if (!positions_.Empty())
        positions_ = TPointIndex();
}

// A point inside the image has a list position only if the set was reset with keepPositions;
// without it the answer is -1 even for a point already held. Points outside are looked up in
// positions_ either way.
int32_t TStrokeSet::Find(TPoint p) const { return keep_ || !Inside(p) ? positions_.Find(p) : -1; }

// Adds one footprint to the stroke so that each pixel is listed once, with the strongest coverage
// it has had. shown and shownCoverage receive only the pixels that are new or became stronger,
// which are the ones to draw again.
void MergeFootprint(TListPoint& stroke, TListByte& strokeCoverage, TStrokeSet& held, const TListPoint& points,
                    const TListByte& coverage, TListPoint* shown, TListByte* shownCoverage)
{
    // Coverage is merged only while the stroke's list runs beside its points.
    const bool merge = coverage.Count() >= points.Count() && coverage.Count() > 0 &&
                       strokeCoverage.Count() >= stroke.Count();
    // Once a plain footprint has added points, strokeCoverage is shorter than stroke, so later
    // footprints take this branch too until the stroke is cleared.
    if (!merge) {
        // A plain stroke: each new point appended (and shown), nothing else to keep.
        ReserveMore(stroke, points.Count());
        if (shown)
            ReserveMore(*shown, points.Count());
        const TPoint* p = points.Data();
        // Insert is given the index the point is about to get, so it must come before Add; it
        // succeeds only for a point not yet held, which also drops repeats within the footprint.
        for (int32_t i = 0; i < points.Count(); ++i)
            if (held.Insert(p[i], stroke.Count())) {
                stroke.Add(p[i]);
                if (shown)
                    shown->Add(p[i]);
            }
        return;
    }
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TPoint p = points.GetItem(i);
        const uint8_t c = merge ? coverage.GetItem(i) : 255;
        if (held.Insert(p, stroke.Count())) {
            Push(stroke, p);
            if (merge)
                Push(strokeCoverage, c);
        } else {
            const int32_t at = merge ? held.Find(p) : -1;
            // Coverage only rises: over a held 100, a new 60 is skipped and a new 180 replaces it.
            // A position of -1 leaves the pixel as it is.
            if (at < 0 || strokeCoverage.GetItem(at) >= c)
                continue;
            strokeCoverage.SetItem(at, c);
        }
        if (shown)
            Push(*shown, p);
        if (shownCoverage && merge)
            Push(*shownCoverage, c);
    }
}

// Starts an empty stroke sized to the current image, or 0 by 0 without one. ControlPoints are not
// touched; StartStroke resets them.
void TToolStroke::Clear(const TPixelCanvas& box, bool keepPositions)
{
    EmptyKeepingRoom(Pixels);
    EmptyKeepingRoom(Coverage);
    const TBitmap* image = box.CurrentImage();
    held_.Reset(image ? image->Width() : 0, image ? image->Height() : 0, keepPositions);
}

void TToolStroke::Set(const TPixelCanvas& box, const TListPoint& points, const TListByte& coverage)
{
    // Merging a repeated point's coverage needs its list position, so positions are kept exactly
    // when coverage is given.
    Clear(box, coverage.Count() > 0);
    Merge(points, coverage, nullptr, nullptr);
}

void TStrokeTool::StartStroke(TPoint pixel, bool keepPositions)
{
    stroke_.Clear(Box(), keepPositions);
    TListPoint& cp = stroke_.ControlPoints;
    EmptyKeepingRoom(cp);
    // All three points start at the pressed pixel, so a tool can read the earlier ones before the
    // mouse has moved.
    for (int i = 0; i < 3; ++i)
        cp.Add(pixel);
    // The hover cell is forgotten without being put back, so a later Cancel or HoverCell does not
    // restore that pixel over the stroke.
    host_.HasHover = false;
}

// Moves the last point to the middle and adds the new one; the first stays. From P, P, P the
// pixels A and then B give P, P, A and then P, A, B.
void TStrokeTool::ShiftControlPoints(TPoint pixel)
{
    TListPoint& cp = stroke_.ControlPoints;
    cp.SetItem(1, cp.GetItem(2));
    cp.SetItem(2, pixel);
}

// Compares with the stroke's present pixels, so it must run before they are replaced by the new
// footprint.
void TStrokeTool::RestoreCells(const TListPoint& footprint) { host_.RestoreCells(stroke_.Pixels, footprint); }

TCanvasTools::TCanvasTools(TPixelCanvas& box) : Box(box)
{
    Box.AttachTools(this);
    SetMode(box.Mode());
}

// Box was given this pointer in the constructor and must not keep it after the host is gone.
TCanvasTools::~TCanvasTools() { Box.DetachTools(this); }

void TCanvasTools::SetMode(TToolMode mode)
{
    // Done first, while tool_ is still the old tool, so that the tool which showed the hover cell
    // takes it back.
    EndHover();
    TCanvasTool* next = nullptr;
    if (FindTool(mode)) {
        // Tools are made once and kept: a tool may change the mode from inside its own handler.
        std::unique_ptr<TCanvasTool>& made = made_[mode];
        if (!made)
            made = MakeTool(*this, mode);
        next = made.get();
    }
    // Choose runs on each call, even when the mode stays the same, and before tool_ and toolMode_
    // are switched, so it still sees the previous ones in the host.
    if (next)
        next->Choose();
    if (mode != tmSelector)
        Box.Selection().CommitSelection();
    // A held press is dropped.
    Held = false;
    Mouse.ButtonHeld = false;
    // With the same mode but no tool yet, the assignments below still run; the constructor's call
    // or a tool registered later can need that.
    if (mode == toolMode_ && tool_)
        return;
    toolMode_ = mode;
    tool_ = next;
}

// Abandons a press without changing the mode. Unlike SetMode, it tells the tool through Drop.
void TCanvasTools::DropPress()
{
    if (tool_)
        tool_->Drop();
    Held = false;
    Mouse.ButtonHeld = false;
}

bool TCanvasTools::Press(TMouseButton button, TShiftState shift, int x, int y)
{
    Mouse.DownShift = shift;
    Mouse.DownPoint = {x, y};
    Mouse.DownPixel = Box.Viewport().ClientToImage(x, y);
    // A middle press reaches only a tool that asks for it; otherwise it is ignored, though Press
    // still returns true on a visible layer.
    const bool toolPress = tool_ && (button != mbMiddle || tool_->TakesMiddleButton());
    if (Box.LayerHidden()) {
        // Nothing is done on a hidden layer; a press that would change it tells the user why
        // (picking a colour or the hot spot changes no pixel, the selector's right button is
        // its popup).
        const bool changes = toolMode_ != tmPicker && toolMode_ != tmHotSpot &&
                             !(toolMode_ == tmSelector && button == mbRight);
        if (toolPress && changes)
            throw Exception(SLayerIsHidden);
        return false;
    }
    if (toolPress) {
        // The pressed button counts even when the event's button state lacks it.
        const TShiftState pressed = shift | (button == mbRight ? ssRight : ssLeft);
        // The eraser's added Shift goes only into SavedShift, from which the preview colours are
        // chosen; the event passed to the tool lacks it.
        SavedShift = toolMode_ == tmEraser ? pressed | ssShift : pressed;
        tool_->Press({Mouse.DownPixel, {x, y}, button, pressed});
    }
    // Read after the tool's handler, which may have changed Held.
    Mouse.ButtonHeld = Held;
    return true;
}

bool TCanvasTools::Move(TShiftState shift, int x, int y)
{
    Mouse.CurrentPixel = Box.Viewport().ClientToImage(x, y);
    if (Box.LayerHidden())
        return false;
    if (tool_) {
        // A move has no button of its own; mbLeft only fills the field, and shift carries the real
        // state.
        const TToolEvent e{Mouse.CurrentPixel, {x, y}, mbLeft, shift};
        if (Held)
            tool_->Move(e);
        else
            tool_->Hover(e);
    }
    return true;
}

bool TCanvasTools::Release(TMouseButton button, TShiftState shift, int x, int y)
{
    const TPoint pixel = Box.Viewport().ClientToImage(x, y);
    if (Box.LayerHidden())
        return false;
    if (tool_ && (button != mbMiddle || tool_->TakesMiddleButton()))
        tool_->Release({pixel, {x, y}, button, shift});
    // Held can outlast a release while a tool waits for further clicks, so ButtonHeld copies it
    // instead of being cleared.
    Mouse.ButtonHeld = Held;
    return true;
}

void TCanvasTools::Leave() { EndHover(); }

bool TCanvasTools::MouseOverImage() const
{
    return (Box.CurrentImage() || Box.HasLayers()) && PtInRectXY(Mouse.CurrentPixel.X, Mouse.CurrentPixel.Y, Box.ImageRect);
}

// The first case that fits wins: the corner of a selection being dragged, the pressed pixel of a
// shape being drawn, then the pixel under the mouse. A single space stands for no position.
QString TCanvasTools::GetPositionText() const
{
    const auto text = [](int x, int y) { return QStringLiteral("%1,%2").arg(x).arg(y); };
    const TToolMode mode = Box.Mode();
    const TFloatingSelection& selection = Box.Selection();
    if (mode == tmSelector && Mouse.ButtonHeld && selection.FrameVisible)
        return text(selection.DestRect.Left, selection.DestRect.Top);
    if (IsRectShapeMode(mode) && Mouse.ButtonHeld)
        return text(Mouse.DownPixel.X, Mouse.DownPixel.Y);
    if (MouseOverImage())
        return text(Mouse.CurrentPixel.X, Mouse.CurrentPixel.Y);
    return QStringLiteral(" ");
}

QString TCanvasTools::GetSizeText() const
{
    const TToolMode mode = Box.Mode();
    const TFloatingSelection& selection = Box.Selection();
    int w = 0, h = 0;
    if (IsRectShapeMode(mode) && Mouse.ButtonHeld) {
        const TBitmap* current = Box.CurrentImage();
        if (mode == tmEllipse && Box.ToolSettings().AntiAlias && current && current->PixelFormat() == pf32bit) {
            // The smoothed ellipse is measured from the two mouse pixels, both included: from 10
            // to 14 is 5 wide. Other shapes take the selection's source rectangle, where the sides
            // are subtracted without adding 1.
            w = std::abs(Mouse.CurrentPixel.X - Mouse.DownPixel.X) + 1;
            h = std::abs(Mouse.CurrentPixel.Y - Mouse.DownPixel.Y) + 1;
        } else {
            w = std::abs(selection.SourceRect.Right - selection.SourceRect.Left);
            h = std::abs(selection.SourceRect.Bottom - selection.SourceRect.Top);
        }
    } else if (selection.FrameVisible) {
        w = selection.DestRect.Right - selection.DestRect.Left;
        h = selection.DestRect.Bottom - selection.DestRect.Top;
    }
    // A zero side also covers the case where nothing is being measured.
    if (w == 0 || h == 0)
        return QStringLiteral(" ");
    return QStringLiteral("%1x%2").arg(w).arg(h);
}

bool TCanvasTools::WantsCapture() const
{
    // Held stays set between the clicks of the curve and arc stages.
    return tool_ && Held && tool_->CapturesMouse();
}

TRect TCanvasTools::WholeImage() const
{
    const TBitmap* image = Box.CurrentImage();
    // Right and bottom are inclusive here: a 32 by 32 image gives 0, 0, 31, 31, and no image gives
    // -1 for both.
    return image ? TRect{0, 0, image->Width() - 1, image->Height() - 1} : TRect{0, 0, -1, -1};
}

// With layers there is no separate mask to draw into, so callers must expect null.
TBitmap* TCanvasTools::TargetMask() const { return Box.HasLayers() ? nullptr : Box.Mask(); }

bool TCanvasTools::Deep() const
{
    // A missing image counts as not deep, which keeps CellValue from reading its pixels.
    const TBitmap* image = Box.CurrentImage();
    return image && image->PixelFormat() == pf32bit;
}

// ---- Cells ----

void TCanvasTools::PrepareCells(bool gradient, const TRect& rect)
{
    // Sets the colours and the gradient flag that CellValue reads, so it must run before cells are
    // shown and again when SavedShift or the tool colours change.
    cellColors_ = Box.ButtonColorsAlpha(SavedShift);
    // If no gradient is wanted or SetupToolGradient returns false, the cells fall back to the
    // plain paint colour.
    cellGradient_ = gradient && SetupToolGradient(Box, rect, cellColors_.Paint, cellColors_.PaintAlpha,
                                                      cellColors_.Other, cellColors_.OtherAlpha, Deep());
    const TBitmap* image = Box.CurrentImage();
    // Images of up to 8 bits can show only palette colours, so the gradient is matched to the
    // palette for the preview.
    if (cellGradient_ && image && image->PixelFormat() <= pf8bit && image->PaletteSize() > 0)
        Box.ToolSettings().Gradient.MatchPalette(*image);
}

// Works out how one preview cell looks, from the state left by PrepareCells. On a 32-bit image the
// tool colour is composed with the pixel already there, so p must lie inside the image.
uint32_t TCanvasTools::CellValue(TPoint p, int coverage) const
{
    if (Deep()) {
        const uint32_t c = cellGradient_ ? SwapRedBlueKeepAlpha(Box.ToolSettings().Gradient.ColorAt(p.X, p.Y))
                                         : SplitSpecialColorAlpha(cellColors_.Paint, cellColors_.PaintAlpha).Pixel;
        return ComposeToolPixel(Box, coverage, c, GetPixel32(*Box.CurrentImage(), p.X, p.Y));
    }
    // Without an alpha channel the top byte is masked off: 0x80112233 becomes 0x112233.
    return cellGradient_ ? Box.ToolSettings().Gradient.ColorAt(p.X, p.Y) & 0xFFFFFF : cellColors_.Paint;
}

void TCanvasTools::ShowCells(const TListPoint& points, const TListByte* coverage)
{
    if (!OnShowCells || points.Count() == 0)
        return;
    // Coverage counts only when there is a value for each point; otherwise CellValue gets -1, the
    // same value HoverCell passes for a cell without coverage.
    const bool withCoverage = coverage && coverage->Count() >= points.Count();
    std::vector<TPreviewCell> cells;
    cells.reserve(size_t(points.Count()));
    for (int32_t i = 0; i < points.Count(); ++i) {
        const TPoint p = points.GetItem(i);
        cells.push_back({p, CellValue(p, withCoverage ? coverage->GetItem(i) : -1)});
    }
    OnShowCells(cells);
}

void TCanvasTools::ShowCellValues(const std::vector<TPreviewCell>& cells)
{
    if (OnShowCells && !cells.empty())
        OnShowCells(cells);
}

void TCanvasTools::PutBackCells(const TListPoint& cells)
{
    if (OnRestoreCells && cells.Count() > 0)
        OnRestoreCells(cells);
}

// Puts back the old cells that the new footprint does not cover: from a, b, c to b, c, d only a is
// restored. The caller must draw the footprint afterwards, as shared cells may be restored too.
void TCanvasTools::RestoreCells(const TListPoint& old, const TListPoint& footprint)
{
    if (!OnRestoreCells)
        return;
    // Once 33 cells have gone the two footprints differ so much that the rest go without the
    // membership test; the new footprint is drawn over them afterwards all the same.
    std::optional<TPointIndex> now;
    TListPoint gone;
    for (int32_t i = 0; i < old.Count(); ++i) {
        const TPoint p = old.GetItem(i);
        if (gone.Count() <= 32) {
            // The lookup is built at the first old cell, so an empty old list costs nothing.
            if (!now)
                now.emplace(footprint);
            if (now->Find(p) >= 0)
                continue;
        }
        Push(gone, p);
    }
    PutBackCells(gone);
}

void TCanvasTools::EndHover()
{
    if (tool_)
        tool_->Cancel();
}

// ---- Hover ----

void TCanvasTools::RememberHover(TPoint pixel)
{
    // Only records the cell and draws nothing; the next HoverCell puts it back when the mouse has
    // moved on.
    HasHover = true;
    HoverPoint = pixel;
    HoverColor = Box.ButtonColors(SavedShift).Paint;
}

// Moves the single preview cell to this pixel, drawing only if the pixel or its colour differs
// from the last one. A pixel outside the image just removes the old cell.
void TCanvasTools::HoverCell(TPoint pixel)
{
    const TBitmap* image = Box.CurrentImage();
    // Only the chequerboards hide a single cell.
    const bool shown = PixelPatternAllows(Box.ToolSettings().PixelPattern, pixel.X, pixel.Y, 0, 0, 0);
    TColor colour = ColorNone;
    if (shown) {
        // Only the pencil previews a gradient here, laid over the whole image; the other tools
        // show the plain paint colour.
        PrepareCells(toolMode_ == tmPencil, WholeImage());
        colour = cellGradient_ ? TColor(Box.ToolSettings().Gradient.ColorAt(pixel.X, pixel.Y)) : cellColors_.Paint;
    }
    const bool changed = !HasHover || pixel != HoverPoint || colour != HoverColor;
    if (changed && ((HasHover && InImage(image, HoverPoint)) || InImage(image, pixel))) {
        TListPoint old;
        if (HasHover && InImage(image, HoverPoint))
            old.Add(HoverPoint);
        // A pixel the pattern hides is put back as well, so the image itself shows there.
        if (!shown && InImage(image, pixel))
            old.Add(pixel);
        // Restoring must come before showing: when only the colour changed, the old and new cells
        // are the same pixel, and the other order would wipe the new preview.
        PutBackCells(old);
        if (shown && InImage(image, pixel))
            ShowCellValues({{pixel, CellValue(pixel, -1)}});
    }
    // Recorded even when nothing was drawn, so the next call compares with this pixel and colour.
    HasHover = true;
    HoverPoint = pixel;
    HoverColor = colour;
}

} // namespace glint
