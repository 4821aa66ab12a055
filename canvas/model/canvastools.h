#pragma once
// The tools of the canvas: one class per tool mode over a common interface (press, move, hover,
// release, cancel, preview), each keeping its own state. The host (TCanvasTools) takes the
// canvas's mouse in client pixels, keeps the press, the hover cell and the preview cells every tool
// shares and hands the events on in image pixels. Drawing tools collect the pixels a stroke covers
// while the mouse moves and show them as preview cells; the image is written once, at the commit,
// as one undo step. The window draws the cells it is handed.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/toolmode.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "graphics/bitmapops_outline.h"

#include <QImage>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

class TCanvasTools;

// A cell a preview shows: on 32-bit images Value is the pixel the commit would write there (pixel
// order, alpha in byte 3); on other images it is the colour code (ColorTransparent and
// ColorInverted included), red in byte 0.
struct TPreviewCell {
    TPoint Pixel;
    uint32_t Value;
    bool operator==(const TPreviewCell&) const = default;
};

// One mouse event as a tool sees it: the image pixel under it, the client point it came at, the
// button pressed or released (the left one for a move) and the buttons and keys of the event.
struct TToolEvent {
    TPoint Pixel;
    TPoint Client;
    TMouseButton Button;
    TShiftState Shift;
};

// What one tool mode does with the mouse. Every mode has one, made once by the host and kept
// while the host lives. The host has saved the shift state of the press (SavedShift) and says
// whether a press is under way (Held); a tool that starts a drag sets Held and clears it.
class TCanvasTool {
public:
    TCanvasTool(TCanvasTools& host, TToolMode mode) : host_(host), mode_(mode) {}
    virtual ~TCanvasTool() = default;
    TToolMode Mode() const { return mode_; }
    // The tool is chosen (again): it drops what an earlier use left.
    virtual void Choose() {}
    // The canvas took another image or layer: what the tool keeps between presses goes.
    virtual void Drop() {}
    virtual void Press(const TToolEvent& e) = 0;
    // The mouse moved while a press is under way.
    virtual void Move(const TToolEvent&) {}
    // The mouse moved while no press is under way.
    virtual void Hover(const TToolEvent&) {}
    // A button came up (also after a press the tool did not take up).
    virtual void Release(const TToolEvent& e) = 0;
    // Removes what the tool shows under the mouse (a mode change, the mouse leaving the canvas).
    virtual void Cancel();
    // Draws what the tool shows over the view while it works into a copy of the back buffer;
    // Previewing says whether there is anything.
    virtual bool Previewing() const { return false; }
    virtual void Preview(QImage&) const {}
    // The image as the tool's commit will leave it, with its mask, while it is shown; the live
    // preview shows it too.
    virtual bool ShapeShown(const TBitmap*& image, const TBitmap*& mask) const { return false; }
    // Whether the middle button reaches the tool; whether a held press keeps the mouse.
    virtual bool TakesMiddleButton() const { return false; }
    virtual bool CapturesMouse() const { return true; }

protected:
    TCanvasTools& host_;
    TToolMode mode_;
    TPixelCanvas& Box() const;
};

// The tool of a mode, as its row makes it (none for a number no mode has).
std::unique_ptr<TCanvasTool> MakeTool(TCanvasTools& host, TToolMode mode);

// The selector's rubber band: the image cells between two client points, clipped to the image; a
// right or bottom edge inside a cell takes it in (unless the points are one); square: made square
// first.
TRect SelectionBand(const TPixelCanvas& box, TPoint p, TPoint q, bool square);

// Fills an 8-bit bitmap of the wanted size from the circle shape list: the last record of exactly
// that size and kind; for a filled shape without one, an outline record that allows it, filled from
// the centre. False when nothing fits (or no list is loaded).
bool CircleShapeFromList(TBitmap& bitmap, bool filled);
// Makes the bitmap 32-bit black with the alpha of a filled anti-aliased ellipse touching its edges.
bool MakeCircleMask(TBitmap& bitmap);

// The spray radii of SpraySize 0..3.
int SprayRadius(int spraySize);

// Removes the points (and their coverage bytes, when coverage is not null and as long) that the
// pattern refuses, dx and dy measured from origin.
void FilterByPixelPattern(int pattern, TListPoint& points, TListByte* coverage, TPoint origin, int phase);
// Which pixels a stroke holds: a bit per image pixel (small enough to stay in the cache however long
// the stroke grows), and, for strokes that merge coverage, each pixel's position in the stroke.
class TStrokeSet {
public:
    // Empties the set for an image of the given size.
    void Reset(int width, int height, bool keepPositions);
    // Records p at index unless it is held; returns whether it was new.
    bool Insert(TPoint p, int32_t index)
    {
        if (!Inside(p))
            return positions_.Insert(p, index);
        const size_t bit = size_t(p.Y) * size_t(width_) + size_t(p.X);
        uint64_t& word = bits_[bit / 64];
        const uint64_t mask = uint64_t(1) << (bit % 64);
        if (word & mask)
            return false;
        word |= mask;
        setFrom_ = std::min(setFrom_, bit / 64);
        setTo_ = std::max(setTo_, bit / 64 + 1);
        if (keep_)
            positions_.Insert(p, index);
        return true;
    }
    // The position of a held point; -1 when it is not held or positions are not kept.
    int32_t Find(TPoint p) const;
    bool KeepsPositions() const { return keep_; }

private:
    bool Inside(TPoint p) const { return p.X >= 0 && p.Y >= 0 && p.X < width_ && p.Y < height_; }
    int width_ = 0, height_ = 0;
    bool keep_ = false;
    std::vector<uint64_t> bits_;
    // The words set since the last reset: a stroke of a few pixels clears a few words, not the image's.
    size_t setFrom_ = 0, setTo_ = 0;
    TPointIndex positions_; // every position when kept, and points outside the image
};

// Adds new points to a stroke that held records: a point the stroke holds already keeps the higher
// of its two coverages (when both lists carry coverage and held keeps positions) and is dropped
// otherwise; a new point is appended with its coverage. Every appended or raised point goes to
// shown / shownCoverage (either may be null).
void MergeFootprint(TListPoint& stroke, TListByte& strokeCoverage, TStrokeSet& held, const TListPoint& points,
                    const TListByte& coverage, TListPoint* shown, TListByte* shownCoverage);

// Makes coverage an 8-bit grey bitmap of the image's size holding 255 on the region of pixels equal
// to the seed pixel (on 32-bit images the same 32-bit value; below, the same colour and mask bit)
// and 4-connected to it, and 0 elsewhere; returns the region's box (right and bottom inclusive).
// The seed must lie in the image.
TRect FloodRegion(const TBitmap& image, const TBitmap* mask, TPoint seed, TBitmap& coverage);

// Empties a working list of the tools: an ordinary stroke's room is kept for the next one (a
// stroke of four pixels spent as long on the heap as on its pixels), a long stroke's given back.
inline void EmptyKeepingRoom(TListCustom& list)
{
    constexpr int32_t keptRoom = 4096;
    if (list.Capacity() > keptRoom)
        list.Clear();
    else if (list.Count() > 0)
        list.SetCount(0);
}

// A stroke's working lists: every pixel once with its coverage bytes (empty for strokes without
// coverage), and the control points that make the stroke.
class TToolStroke {
public:
    TListPoint Pixels;
    TListByte Coverage;
    TListPoint ControlPoints;
    // Empties Pixels and Coverage for an image of the box's size; keepPositions for a stroke whose
    // coverage is merged.
    void Clear(const TPixelCanvas& box, bool keepPositions = false);
    // Pixels := points (with coverage), the set of held pixels rebuilt.
    void Set(const TPixelCanvas& box, const TListPoint& points, const TListByte& coverage);
    // Adds a batch as MergeFootprint does.
    void Merge(const TListPoint& points, const TListByte& coverage, TListPoint* shown, TListByte* shownCoverage)
    {
        MergeFootprint(Pixels, Coverage, held_, points, coverage, shown, shownCoverage);
    }

private:
    TStrokeSet held_;
};

// A tool that gathers a stroke and shows it as preview cells.
class TStrokeTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    const TToolStroke& Stroke() const { return stroke_; }

protected:
    TToolStroke stroke_;
    // The control points become pixel three times (start, previous, current) and the pixels are
    // emptied; the hover cell goes.
    void StartStroke(TPoint pixel, bool keepPositions);
    // The current control point becomes the previous one.
    void ShiftControlPoints(TPoint pixel);
    // The cells of the stroke shown so far that footprint lacks are put back.
    void RestoreCells(const TListPoint& footprint);
};

// The shapes drawn as strokes (the line, curve, arc and the anti-aliased ellipse): their pixels
// collected from start to end (or from the control points), previewed cell by cell and
// committed as one step.
class TShapeStrokeTool : public TStrokeTool {
public:
    using TStrokeTool::TStrokeTool;

protected:
    // Collects the shape's pixels as the commit paints them.
    virtual void CollectShape(TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const = 0;
    // The cells that changed are shown and restored.
    void PreviewShape(TPoint start, TPoint end);
    void CommitShape(TPoint start, TPoint end, TShiftState shift, const QString& name);
    // A press: a right-button press first puts back the hover cell, then the stroke starts empty.
    void BeginShape(TPoint pixel);
};

// The curve and the arc: a drag, then clicks that place further control points. Stage 0 waits
// for the drag; the press stays held between the clicks.
class TStagedTool : public TShapeStrokeTool {
public:
    using TShapeStrokeTool::TShapeStrokeTool;
    int Stage() const { return stage_; }
    const TListPoint& ControlPoints() const { return stroke_.ControlPoints; }
    void Choose() override;
    // A curve or arc waiting for its clicks belongs to the image it was started on.
    void Drop() override { Choose(); }
    void Press(const TToolEvent& e) override;
    void Move(const TToolEvent& e) override;
    void Hover(const TToolEvent& e) override;
    void Release(const TToolEvent& e) override;

protected:
    int stage_ = 0;
    // The control points a drag starts with.
    virtual int StartPoints() const = 0;
    // The mouse moved in a stage above 0.
    virtual void Follow(TPoint pixel) = 0;
    // A release in a stage above 0: true when the tool goes on to its next stage.
    virtual bool NextStage(TPoint pixel) = 0;
    void CollectShape(TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const override;
    virtual void CollectControlShape(TListPoint& points, TListByte& coverage, bool thick, bool smooth) const = 0;
    virtual QString StepName() const = 0;
};

// The rectangles, ellipses, rounded rectangles and the 3-D frame: a rubber band whose shape is
// painted into the view as the commit will paint it; on 32-bit images the anti-aliased outline
// ellipse is a stroke instead.
class TRectShapeTool : public TShapeStrokeTool {
public:
    using TShapeStrokeTool::TShapeStrokeTool;
    // The rubber band in image pixels, right and bottom exclusive.
    const TRect& RubberBand() const { return band_; }
    // Whether the tool draws the anti-aliased ellipse as a stroke.
    bool SmoothEllipse() const;
    void Choose() override;
    void Press(const TToolEvent& e) override;
    void Move(const TToolEvent& e) override;
    void Hover(const TToolEvent& e) override;
    void Release(const TToolEvent& e) override;
    bool Previewing() const override { return shown_; }
    void Preview(QImage& view) const override;
    bool ShapeShown(const TBitmap*& image, const TBitmap*& mask) const override;

private:
    TPoint start_{0, 0};
    TRect band_{0, 0, 0, 0};
    // The image as the commit will leave it (and its mask), while the band is shown.
    bool shown_ = false;
    TBitmap shape_, shapeMask_;
    void CollectShape(TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const override;
    // The shape painted as the commit would paint it into SelectionImage and SelectionMask (the
    // clipped rectangle's size); InkMask keeps its coverage, so the view draws the buffers where
    // InkMask is not 0. False when nothing is left after clipping.
    bool ShapePreview(TRect rect);
    void Commit(TRect rect, bool leftButton);
    // Steps shared by the commit and its preview: renders or paints the shape of rect (clipped to
    // clip) with the colours, into target at clip's offset less targetOffset.
    void DrawShape(const TRect& rect, const TRect& clip, TBitmap& target, TBitmap* targetMask, TPoint targetOffset,
                   const TButtonAlphas& colours, int phaseX, int phaseY);
};

// Where the canvas's mouse was pressed and where it is now.
struct TCanvasMouse {
    bool ButtonHeld = false;
    TPoint DownPoint{0, 0};
    TPoint DownPixel{0, 0};
    TShiftState DownShift = 0;
    TPoint CurrentPixel{-1, -1}; // none until the mouse comes
};

// Takes the canvas's mouse in client pixels and hands it to the tool of the mode; keeps what every
// tool shares: the press and its keys, the hover cell and the preview cells the window draws.
class TCanvasTools {
public:
    // The host attaches itself to the box, which hands it every mode change.
    explicit TCanvasTools(TPixelCanvas& box);
    ~TCanvasTools();
    TCanvasTools(const TCanvasTools&) = delete;
    TCanvasTools& operator=(const TCanvasTools&) = delete;

    TPixelCanvas& Box;

    // The box's mode changes: the old mode's hover ends and the tool of the new one is taken
    // (made once, kept while the host lives).
    void SetMode(TToolMode mode);
    // The box took another image or layer: a held press and what the tool keeps between
    // presses go with the old one.
    void DropPress();

    // ---- The mouse of the canvas, in client pixels ----
    // False when the current layer is hidden: nothing happened and no event is due.
    bool Press(TMouseButton button, TShiftState shift, int x, int y);
    bool Move(TShiftState shift, int x, int y);
    bool Release(TMouseButton button, TShiftState shift, int x, int y);
    // The mouse left the canvas: the tool's hover preview goes.
    void Leave();
    // A tool keeps the mouse between presses (right-button drags, the curve and arc stages).
    bool WantsCapture() const;

    TCanvasTool* Tool() const { return tool_; }
    // Removes the tool's hover preview (a mode change, the mouse leaving the canvas).
    void EndHover();

    TCanvasMouse Mouse;
    // The pixel under the mouse is one of the image's (not of the blank view without one).
    bool MouseOverImage() const;
    // The status texts: where the mouse, the shape being dragged or the selection is; the size of
    // the shape or the selection.
    QString GetPositionText() const;
    QString GetSizeText() const;

    TShiftState SavedShift = 0; // of the latest press (the Eraser adds Shift)
    bool Held = false;          // a press of a dragging tool is under way
    // The Airbrush's random source; a randomly seeded one when empty.
    TRandomInt Random;
    // The circle shape file the ellipse tools read when they are chosen (none when empty).
    QString CircleShapeFile;

    // ---- The hover cell ----
    bool HasHover = false;
    TPoint HoverPoint{0, 0};
    TColor HoverColor = ColorNone;
    void RememberHover(TPoint pixel);
    void HoverCell(TPoint pixel);

    // ---- What the window draws ----
    std::function<void(const std::vector<TPreviewCell>&)> OnShowCells;
    // Cells to show again as the view shows the image.
    std::function<void(const TListPoint&)> OnRestoreCells;

    // The whole image, right and bottom inclusive.
    TRect WholeImage() const;
    // The target's mask: none in layer mode.
    TBitmap* TargetMask() const;
    bool Deep() const;

    // How a cell of the stroke being drawn looks (see TPreviewCell); coverage -1 for none.
    uint32_t CellValue(TPoint pixel, int coverage) const;
    // Prepares CellValue for the saved shift state's colours, with or without the gradient over
    // rect (on images of 8 bits or less the gradient's colours are matched to the palette).
    void PrepareCells(bool gradient, const TRect& rect);
    void ShowCells(const TListPoint& points, const TListByte* coverage);
    void ShowCellValues(const std::vector<TPreviewCell>& cells);
    // The cells are shown again as the view shows them.
    void PutBackCells(const TListPoint& cells);
    // The cells of the old footprint that the new one lacks are put back.
    void RestoreCells(const TListPoint& old, const TListPoint& footprint);

private:
    std::map<TToolMode, std::unique_ptr<TCanvasTool>> made_;
    TCanvasTool* tool_ = nullptr;
    std::optional<TToolMode> toolMode_;
    // State of CellValue.
    bool cellGradient_ = false;
    TButtonAlphas cellColors_{};
};

} // namespace glint
