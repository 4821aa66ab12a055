#pragma once
// The drawing tools of the canvas: one small class per tool mode over a common interface, driven by
// the mouse in image pixels. Tools collect the pixels a stroke covers while the mouse moves and show
// them as preview cells; the image is written once, at the commit, as one undo step. The window
// turns client points into image pixels and draws the cells it is handed.
#include "canvas/icobox.h"
#include "graphics/agrutil.h"
#include "graphics/agrutil_collect.h"
#include "graphics/agrutil_outline.h"

#include <functional>
#include <memory>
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

// What one tool mode does with the mouse. The host has saved the shift state of the press.
class TCanvasTool {
public:
    explicit TCanvasTool(TCanvasTools& host) : host_(host) {}
    virtual ~TCanvasTool() = default;
    virtual void Down(TPoint pixel) = 0;
    // A move with the button held (host.Held) or without.
    virtual void Move(TPoint pixel, TShiftState live) = 0;
    // Only called while the button is held.
    virtual void Up(TPoint pixel, TShiftState live) = 0;
    // Removes what the tool shows under the mouse while no button is held.
    virtual void EndHover();

protected:
    TCanvasTools& host_;
};

// Fills an 8-bit bitmap of the wanted size from the circle shape list: the last record of exactly
// that size and kind; for a filled shape without one, an outline record that allows it, filled from
// the centre. False when nothing fits (or no list is loaded).
bool CircleShapeFromList(TBitmap& bitmap, bool filled);
// Makes the bitmap 32-bit black with the alpha of a filled anti-aliased ellipse touching its edges.
bool MakeCircleMask(TBitmap& bitmap);

// The screen cursor slot of a tool mode (0: the standard arrow).
int ToolCursorSlot(int mode);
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
    bool Insert(TPoint p, int32_t index);
    // The position of a held point; -1 when it is not held or positions are not kept.
    int32_t Find(TPoint p) const;
    bool KeepsPositions() const { return keep_; }

private:
    bool Inside(TPoint p) const { return p.X >= 0 && p.Y >= 0 && p.X < width_ && p.Y < height_; }
    int width_ = 0, height_ = 0;
    bool keep_ = false;
    std::vector<uint64_t> bits_;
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

class TCanvasTools {
public:
    explicit TCanvasTools(TibDrawBox& box);
    ~TCanvasTools();
    TCanvasTools(const TCanvasTools&) = delete;
    TCanvasTools& operator=(const TCanvasTools&) = delete;

    TibDrawBox& Box;

    // ---- Mouse, in image pixels; shift holds the buttons and keys of the event ----
    void SetMode(int mode);
    void MouseDown(TPoint pixel, TShiftState shift);
    void MouseMove(TPoint pixel, TShiftState shift);
    void MouseUp(TPoint pixel, TShiftState shift);
    TCanvasTool* Tool() const { return tool_.get(); }
    // Removes the tool's hover preview (a mode change, the mouse leaving the canvas).
    void EndHover();

    TShiftState SavedShift = 0; // of the latest press (the Eraser adds Shift)
    bool Held = false;          // a press of a dragging tool is under way
    bool HasHover = false;
    TPoint HoverPoint{0, 0};
    TColor HoverColor = ColorNone;
    int CurveStage = 0;
    // The Airbrush's random source; a randomly seeded one when empty.
    TRandomInt Random;
    // The circle shape file the ellipse tools read when they are chosen (none when empty).
    QString CircleShapeFile;

    // ---- What the window draws ----
    std::function<void(const std::vector<TPreviewCell>&)> OnShowCells;
    // Cells to show again as the view shows the image.
    std::function<void(const TListPoint&)> OnRestoreCells;

    // ---- Freehand tools and flood fill ----
    void StartStroke(TPoint pixel);
    void ShiftControlPoints(TPoint pixel);
    void StrokePreview();
    void ReplacePreview();
    void CommitStroke(); // "Pen"
    void CommitSpray();  // "Spray"
    void CommitReplace(); // "Color replace"
    void FloodFill(TPoint pixel, TShiftState shift); // "Flood"
    void RememberHover(TPoint pixel);
    void HoverCell(TPoint pixel);
    void BrushHover(TPoint pixel);
    void ReplaceHover(TPoint pixel, TShiftState live);

    // ---- Shape tools ----
    // The rubber band of the rectangle shapes in image pixels, right and bottom exclusive.
    TRect RubberBand{0, 0, 0, 0};
    void CommitLine(TPoint start, TPoint end, TShiftState shift);          // "Line"
    void CommitSmoothEllipse(TPoint start, TPoint end, TShiftState shift); // "Line"
    void CommitCurve(TShiftState shift);                                   // "Curve"
    void CommitArc(TShiftState shift);                                     // "Arc"
    void CommitShape(TRect rect, bool leftButton);                         // "Draw"
    // The previews of the stroke shapes: the cells that changed are shown and restored.
    void LinePreview(TPoint start, TPoint pixel);
    void EllipsePreview(TPoint start, TPoint pixel);
    void CurvePreview();
    void ArcPreview();
    // The rectangle shapes' preview: the shape painted as the commit would paint it into
    // SelectionImage and SelectionMask (the clipped rectangle's size); InkMask keeps its coverage,
    // so the view draws the buffers where InkMask is not 0. False when nothing is left after clipping.
    bool ShapePreview(TRect rect, TRect* clipped = nullptr);
    // Whether mode 12 draws the anti-aliased ellipse as a stroke.
    bool SmoothEllipseMode() const;

    // StrokePixels := points (with coverage), its index rebuilt.
    void SetStroke(const TListPoint& points, const TListByte& coverage);
    // Empties the working lists; keepPositions for a stroke whose coverage is merged.
    void ClearStroke(bool keepPositions = false);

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
    // The cells of the old footprint (StrokePixels) that the new one lacks are put back.
    void RestoreCells(const TListPoint& footprint);

private:
    TStrokeSet strokeSet_;
    std::unique_ptr<TCanvasTool> tool_;
    int toolMode_ = -1;
    // State of CellValue.
    bool cellGradient_ = false;
    TButtonAlphas cellColors_{};
    bool strokeGradient_ = false; // the stroke's gradient is set up
    bool sprayBoxed_ = false;     // the spray gradient's box holds an earlier batch
    TRect sprayBox_{0, 0, 0, 0};

    void PreviewBatch(TListPoint& points, TListByte& coverage, bool spray);
    enum class TStrokeShape { Line, Ellipse, Curve, Arc };
    // Collects a stroke shape's pixels as its commit does; false when the shape has no plain form
    // and needs none (the ellipse without coverage).
    void CollectShape(TStrokeShape shape, TPoint start, TPoint end, TListPoint& points, TListByte& coverage) const;
    void CommitStrokeShape(TStrokeShape shape, TPoint start, TPoint end, TShiftState shift, const QString& name);
    void StrokeShapePreview(TStrokeShape shape, TPoint start, TPoint end);
    // Steps shared by the shape commit and its preview: renders or paints the shape of rect
    // (clipped to clip) with the colours, into target at clip's offset less targetOffset.
    void DrawShape(const TRect& rect, const TRect& clip, TBitmap& target, TBitmap* targetMask, TPoint targetOffset,
                   const TButtonAlphas& colours, int phaseX, int phaseY);
    // Whether a pixel takes the other colour (orOther: or shows it already).
    bool ReplaceShows(TPoint p, bool orOther = true) const;
    void PaintReplace();
};

} // namespace glint
