#pragma once
// The pixel-editing canvas without its widget: it draws the image its source names (one image of
// an icon, which holds its pixels in its own depth plus a 1-bit mask while edited, or one 32-bit
// layer of a layer list), and keeps the two drawing colours, the view buffer and the tool
// settings. Its edits take the road it is handed (the document's history); without one they are
// made and recorded nowhere. Which image it draws, and what a switch does to the image left and
// to the history, its owner decides; the canvas binds and shows what it is handed.
// The widget wraps it, paints ViewBuffer and answers the notifications.
//
// Every change of pixels, layers or images is one edit step through Road().Edit(): the snapshot,
// the change of CurrentImage() / Mask() (or the layers) in place, ImageChanged(); the snapshot is
// put back when the change throws.
#include "canvas/model/canvasobserver.h"
#include "canvas/model/drawcolors.h"
#include "canvas/model/edithistory.h"
#include "canvas/model/pixelcanvas_cells.h"
#include "canvas/model/pixelcanvas_selection.h"
#include "canvas/model/pixelcanvas_viewport.h"
#include "canvas/model/toolmode.h"
#include "canvas/model/toolsettings.h"
#include "foundation/valuelists.h"
#include "iconformats/gradients.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace glint {

class TIconLayersList;
class TPixelCanvas;
class TCanvasTools;
struct TFont;
struct TPreviewCell;
struct TColorSettings;

// The canvas's view buffer, composed when it is first read after the image changed: an edit step
// or a switch to another image composes it once, when it is shown, not at each change. Its size is
// known without composing.
class TViewBuffer {
public:
    explicit TViewBuffer(const TPixelCanvas& box) : box_(box) {}
    TViewBuffer(const TViewBuffer&) = delete;
    TViewBuffer& operator=(const TViewBuffer&) = delete;

    const TBitmap& Get() const;
    operator const TBitmap&() const { return Get(); }
    int Width() const { return stale_ ? width_ : bitmap_.Width(); }
    int Height() const { return stale_ ? height_ : bitmap_.Height(); }
    bool Empty() const { return Width() == 0 || Height() == 0; }
    const uint8_t* ScanLine(int y) const { return Get().ScanLine(y); }
    // The bitmap for a writer that fills it whole now.
    TBitmap& Fill();
    // The view is composed from the box on the next read, at width x height.
    void Invalidate(int width, int height);

private:
    const TPixelCanvas& box_;
    mutable TBitmap bitmap_;
    mutable bool stale_ = false;
    int width_ = 0;
    int height_ = 0;
};

// The alpha below which a 32-bit pixel counts as transparent when a mask is made from alpha.
inline constexpr int MaskAlphaThreshold = 80;

// Set when a commit rebuilt the palette of an 8-bit image; the editors refresh their palette
// panel and clear it.
extern bool PaletteChanged;

// The editor's preview pane while it follows the canvas: the target bitmap (24-bit, the image's
// size, maybe cut to its pane; null: none) and, while a target is set, two work bitmaps the editor
// fills whenever it redraws its preview: what transparent pixels show there, and that with the
// present image. The canvas draws a moved selection or a dragged shape into the target.
class TLivePreview {
public:
    void SetTarget(TBitmap* target);
    TBitmap* Target() const { return target_; }
    TBitmap* Background() const { return background_.get(); }
    TBitmap* Base() const { return base_.get(); }
    // Where the preview control is on the screen; the host shows the target there when told.
    TRect ScreenRect{0, 0, 0, 0};

private:
    TBitmap* target_ = nullptr;
    std::unique_ptr<TBitmap> background_, base_;
};

// A canvas is a TEditView: a history built over it (a canvas without a document) hands itself as
// the road and tells it around each step; the document's history tells it through the document.
class TPixelCanvas : public TDrawColors, public TEditView {
public:
    TPixelCanvas();
    virtual ~TPixelCanvas();
    TPixelCanvas(const TPixelCanvas&) = delete;
    TPixelCanvas& operator=(const TPixelCanvas&) = delete;

    // ---- Binding ----
    // Which image the canvas draws comes from source (the document's; null: the canvas's own
    // holder). What is bound now moves over to it.
    void SetSource(TEditedSource* source);
    TEditedImage Edited() const override { return source_->Edited(); }
    TIconImage* IconImage() const { return Edited().Image; }
    // The bound image's pixels, which the image holds while it is edited.
    TBitmap* Image() const
    {
        TIconImage* image = IconImage();
        return image ? image->EditImage() : nullptr;
    }
    TBitmap* Mask() const
    {
        TIconImage* image = IconImage();
        return image ? image->EditMask() : nullptr;
    }
    TIconLayersList* Layers() const { return Edited().Layers; }
    // The current layer is the layer list's; 0 without one.
    int CurrentLayer() const;
    bool LayerHidden() const;
    bool HasLayers() const { return Layers() != nullptr; }
    // The current layer's bitmap in layer mode, else Image; null when nothing is bound.
    TBitmap* CurrentImage() const;

    // Binds subIcon (a press in progress dropped when it is another image) and shows it.
    void SetIconImage(TIconImage* subIcon);
    // Reads the bound image's pixels afresh from its data and shows them.
    void ReloadIconImage();
    void ImageChanged();
    // Binds list (its first layer current) and shows it; without a list the layers shown so far
    // are flattened into subIcon, which is bound and shown. Whoever hands the layers writes a
    // floating selection in first.
    void SetLayers(TIconLayersList* list, TIconImage* subIcon);
    // Layer index of the bound list becomes current (clamped to the last; negative keeps it), a
    // press in progress dropped; whoever switches writes a floating selection in first. True when
    // the current layer is hidden.
    bool SetCurrentLayer(int index);
    void ComposeLayers(TBitmap& bitmap, TColor background) const;
    void UpdateView();
    void ImageResized();
    // Recomposes ViewBuffer from the bound image (a blank 32 x 32 without one).
    void RebuildView();

    // ---- Floating selection and the view ----
    TFloatingSelection& Selection() { return selection_; }
    const TFloatingSelection& Selection() const { return selection_; }
    TCanvasViewport& Viewport() { return viewport_; }
    const TCanvasViewport& Viewport() const { return viewport_; }
    // Fills the selection's source (or the whole image) with colour B and drops the selection.
    void Erase();
    // The clipboard: a floating selection is written before a paste takes the buffers.
    void PasteFromClipboard();
    // The clipboard's vector picture at a size (0: the clipboard bitmap's, else its own).
    void PasteMetafile(int width, int height);
    // The selection at its shown size over the background of its depth's setting.
    // colors: the backgrounds a palette image is shown on where it is transparent.
    void CopyToClipboard(const TColorSettings& colors);
    // ---- Image operations (canvas/model/imageops.h): one step each ----
    // The step of every such operation: one Edit that takes selector mode, then works on the
    // floating selection (its frame fitted afterwards) or on the current image and its mask.
    void Operate(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work);
    // The text tool: text in font (a colour other than ColorNone becomes colour A), drawn on
    // colour B and pasted as a floating selection at the visible top-left. A pending selection
    // is written first.
    void InsertText(const QString& text, const TFont& font);

    // ---- The edit road ----
    // The road every change of the image takes: the one handed, or without one a road that makes
    // the change and records nothing.
    TEditRoad& Road() { return road_ ? *road_ : plainRoad_; }
    // The road handed (null: the canvas's own).
    void SetRoad(TEditRoad* road) { road_ = road; }
    // What the history asks the canvas (the image it draws) and tells it.
    TEditView& EditView() { return *this; }

    // ---- View ----
    // What the image looks like over TransparencyColor, at the image's size.
    TViewBuffer ViewBuffer{*this};
    TRect ImageRect{0, 0, 32, 32};
    // The view of the bound image or layers, as the view buffer composes it when read.
    void ComposeViewInto(TBitmap& view) const;
    // Draws a moved floating selection over a copy of the back buffer: the area it left in
    // colour B and its pixels where it lies now, at the zoom, over the transparency pattern.
    void DrawFloatingSelection(QImage& out) const;
    // A shape being dragged: a copy of the image as the shape's commit will leave it (and its
    // mask), of which the selection's SourceRect is shown.
    void DrawShapePreview(QImage& out, const TBitmap& changed, const TBitmap& changedMask) const;

    // ---- Live preview ----
    TLivePreview& LivePreview() { return preview_; }
    const TLivePreview& LivePreview() const { return preview_; }
    // Every paint: the target back to the base, then what a commit of a moved selection writes.
    void UpdateLivePreview();

    // The colour under a client point.
    bool PixelAt(int x, int y, TShiftState shift, uint32_t& pixel, bool& inverted) const;

    // ---- The mouse: the tools (TCanvasTools) take it and keep where it is ----
    // The drawing tools, told of every mode change (null: none); a host attaches itself.
    void AttachTools(TCanvasTools* tools) { tools_ = tools; }
    void DetachTools(const TCanvasTools* tools)
    {
        if (tools_ == tools)
            tools_ = nullptr;
    }

    // ---- The tools' preview cells, over the clean back buffer ----
    TCellOverlay Cells{*this};
    // The whole canvas repaints; the preview cells are wiped.
    void Repaint();

    // ---- Tool settings ----
    TToolMode Mode() const { return mode_; }
    // The mode before the latest change (the picker and the hot spot go back to it).
    TToolMode PreviousMode() const { return previousMode_; }
    // Ends the old mode (a floating selection is committed, the frame hidden) and takes the new.
    void SetMode(TToolMode mode);
    TToolSettings& ToolSettings() { return settings_; }
    const TToolSettings& ToolSettings() const { return settings_; }

    // ---- Notifications ----
    // A watcher is told of every event until it is removed (before it goes).
    void AddObserver(TCanvasObserver* observer);
    void RemoveObserver(TCanvasObserver* observer);
    int ObserverCount() const { return int(observers_.size()); }
    // Every watcher hears event, with args.
    template <class... Params, class... Args>
    void Notify(void (TCanvasObserver::*event)(Params...), const Args&... args)
    {
        // By index: a watcher may remove itself while it is told.
        for (size_t i = 0; i < observers_.size(); ++i)
            (observers_[i]->*event)(args...);
    }

private:
    bool ColorsDeep() const override;
    bool ColorsShown() const override { return selection_.FrameActive; }
    void RepaintColors() override { Repaint(); }
    void ColorChanged(bool a) override { Notify(&TCanvasObserver::CanvasColorChanged, a); }
    // The history's view of the canvas.
    void AttachRoad(TEditRoad* road) override { SetRoad(road); }
    void StepDone() override { ImageChanged(); }
    void BeforeRestore() override;
    bool RereadsImage() const override;
    // The current image has the size the view shows.
    bool SizeShown() const;
    // After a snapshot came back: the view and the document follow it.
    void Restored() override;
    void AfterRestore() override;
    bool ChangePending() const override;
    void PendingSaved() override;
    QByteArray FloatingState() const override { return selection_.SaveState(); }
    void PutFloatingState(const QByteArray& state) override;
    // Sets ImageRect and leaves the view to be composed when read.
    void ComposeView();
    void ComposeView(const TBitmap* current);
    // What an image of the bound depth (with its mask) looks like over TransparencyColor, 32-bit.
    void ComposeImageView(const TBitmap& image, const TBitmap* mask, TBitmap& view) const;
    // The layers composed with current standing in for the current layer's bitmap.
    void ComposeLayersWith(TBitmap& current, TBitmap& composed, TColor background) const;
    // An area of a changed copy of the image drawn as the view will show it, over out / into
    // the live preview's target.
    void DrawChangedArea(QImage& out, TBitmap& changed, const TBitmap& changedMask, const TRect& area) const;
    void PutChangedArea(TBitmap& changed, const TBitmap& changedMask, const TRect& area) const;

    TEditedHolder own_;
    TEditedSource* source_ = &own_;
    TCanvasTools* tools_ = nullptr;
    TToolMode mode_ = tmSelector;
    TToolMode previousMode_ = tmSelector;
    TToolSettings settings_;
    TLivePreview preview_;
    std::vector<TCanvasObserver*> observers_;
    TEditRoad* road_ = nullptr;
    TPlainRoad plainRoad_{*this};
    TCanvasViewport viewport_{*this};
    TFloatingSelection selection_{*this};
    // An undo or redo put a floating selection back: its frame stays.
    bool floatingRestored_ = false;

};

// ---- Tool pixel painting, with the box's tool settings ----
// Color painted over old (32-bit pixels, alpha in the top byte) at coverage 0..255, or -1 for
// full coverage without a coverage byte; then Paint Over and the locks.
uint32_t ComposeToolPixel(const TPixelCanvas& box, int coverage, uint32_t color, uint32_t old);
// Paints a stroke's pixels (with their coverage bytes, or none) into target and its mask; the
// pattern origin is originRect's top-left. The alphas count on 32-bit targets only.
void PaintStrokePixels(TPixelCanvas& box, const TListPoint& pixels, const TListByte& coverage, TBitmap& target,
                       TBitmap* targetMask, const TRect& originRect, const TRect& gradientRect, TColor drawColor,
                       TColor otherColor, uint8_t drawAlpha, uint8_t otherAlpha, int phase);
// Paints an 8-bit coverage bitmap: its pixel (j, i) lands on (offsetX + j, offsetY + i). rect
// (right and bottom inclusive, in the coverage's coordinates) is the part painted and the
// gradient rectangle; a top of -1 stands for the box of the non-zero coverage.
void PaintCoverageBitmap(TPixelCanvas& box, TBitmap& coverage, TBitmap& target, TBitmap* targetMask, int offsetX,
                         int offsetY, TRect rect, TColor drawColor, TColor otherColor, uint8_t drawAlpha,
                         uint8_t otherAlpha, int phaseX, int phaseY);
// The one pixel at rect's top-left (a shape of one pixel); coverage (0, 0) becomes full.
void PaintSinglePixel(const TPixelCanvas& box, TBitmap& coverage, TBitmap& target, TBitmap* targetMask,
                      const TRect& rect, TColor drawColor, uint8_t drawAlpha, int phase);
// Sets the gradient up for a tool when it is on and the two colours allow it (deep: a 32-bit
// target, whose stops carry the alphas).
bool SetupToolGradient(TPixelCanvas& box, const TRect& rect, TColor draw, uint8_t drawAlpha, TColor other,
                       uint8_t otherAlpha, bool deep);

// ---- Module routines of the tools ----
// Writes black or white bits into a mask (any format) with the colours matched once, not per pixel.
// Points outside the mask, and a null mask, are passed over.
class TMaskBits {
public:
    explicit TMaskBits(TBitmap* mask);
    void Put(int x, int y, bool white)
    {
        if (!mask_ || x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        // Strokes run along rows: the row found last is usually the one wanted.
        if (y != rowY_) {
            row_ = mask_->ScanLine(y);
            rowY_ = y;
        }
        const uint32_t value = white ? white_ : black_;
        if (format_ == pf1bit) {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            row_[x >> 3] = value & 1 ? uint8_t(row_[x >> 3] | bit) : uint8_t(row_[x >> 3] & ~bit);
        } else {
            PutStored(row_, x, format_, value);
        }
    }

private:
    TBitmap* mask_;
    uint32_t black_ = 0, white_ = 0;
    int width_ = 0, height_ = 0;
    TPixelFormat format_ = pf1bit;
    int rowY_ = -1;
    uint8_t* row_ = nullptr;
};

struct TSplitColor {
    TColor Color;   // the colour drawn into a masked image
    TColor Mask;    // 0 (black, opaque) or 0xFFFFFF (white)
    uint32_t Pixel; // the 32-bit pixel (blue in byte 0, alpha in byte 3)
};
// ColorTransparent: black and white; ColorInverted: white and white; others: itself and black.
void SplitSpecialColor(TColor code, TColor& color, TColor& mask);
TSplitColor SplitSpecialColorAlpha(TColor code, uint8_t alpha);
// With gradient on, a transparent end takes the other (ordinary) end's RGB with alpha 0, mask 0.
void SplitColorPair(TColor c1, uint8_t a1, TColor c2, uint8_t a2, bool gradient, TSplitColor& s1, TSplitColor& s2);
// Right and bottom inclusive; (0, 0, 0, 0) for an empty list.
TRect PointsBounds(const TListPoint& points);
bool PixelPatternAllows(int pattern, int x, int y, int dx, int dy, int phase);
TRect SquareRect(const TRect& rect);
TColor MixColor(TColor code, TColor base, int c);
// ColorNone outside; where the mask is white ColorInverted for a white pixel else ColorTransparent.
TColor MaskedColorAt(const TBitmap& image, const TBitmap& mask, int x, int y);

// ---- Shape files ----
// The circle shapes read from the file; null until read, or after a damaged file.
std::vector<QByteArray>* CircleShapes();
// Reads the "CIRCLE" shape file at path into CircleShapes (see the .cpp for the rules).
void ReadShapeFile(const QString& path);
void FreeCircleShapes();

struct TLiveImage;
// What the drawing routines of the lists and previews take of a canvas: the image it edits and
// its live pixels.
TLiveImage LiveImageOf(const TPixelCanvas& box);

} // namespace glint
