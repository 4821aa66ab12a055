#pragma once
// The drawing surface of a TBitmap: pen, brush and font, shapes, pixel access, copies between
// bitmaps and text. Every shape is rasterised here so that 1-, 4- and 8-bit images are drawn
// exactly (pens and brushes on 1-bit images keep an index only for an exact palette colour,
// pixels and copies take the nearest colour; colormatch.h has the rules).
//
// Conventions:
// - Rectangles are half-open: Right and Bottom lie outside. Rectangle, Ellipse and RoundRect
//   stay inside their box, a wide pen growing inwards; the shapes are mirror-symmetric in
//   their box. With a clear pen the brush fills the whole shape.
// - Lines (LineTo, Polyline, PolyBezier) leave out their last pixel, so that a closed figure
//   drawn as consecutive lines sets every pixel once.
// - Polygon vertices are pixel centres: the fill covers the pixels whose centre lies inside the
//   figure or on its border (alternate rule), and the outline runs through the vertices.
// - A pattern brush repeats its bitmap from the image's point (0, 0).
// - Writes into a 32-bit image by pens, brushes and text store alpha 0. Copies from a 32-bit or
//   device image into a 32-bit one keep the source's four bytes.
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "platform/types.h"
#include <QString>
#include <memory>
#include <span>
#include <vector>

namespace glint {

enum TPenStyle : int { psSolid, psClear };
enum TBrushStyle : int { bsSolid, bsClear };
// Raster operations of copies: the source converted to the target's stored values (palette
// index, 16-bit word, bytes) and then combined bit by bit with what the target holds.
enum TCopyMode : int { cmSrcCopy, cmSrcAnd, cmSrcInvert };

struct TPen {
    TColor Color = clBlack;
    // Pens wider than 1024 pixels draw 1024 wide.
    int Width = 1;
    TPenStyle Style = psSolid;
};

class TBrush {
public:
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;

    // A pattern brush: the bitmap's colours repeat over the image from its point (0, 0). The
    // colours are taken now; an empty bitmap clears the pattern. While a pattern is set it is
    // painted instead of Color.
    void SetPattern(const TBitmap& pattern);
    void ClearPattern();
    bool HasPattern() const { return patternW_ > 0; }
    int PatternWidth() const { return patternW_; }
    int PatternHeight() const { return patternH_; }
    // Colour value of the pattern at image point (x, y).
    TColor PatternColor(int x, int y) const;

private:
    int patternW_ = 0, patternH_ = 0;
    std::vector<TColor> pattern_;
};

enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    QString Name = QStringLiteral("DejaVu Sans");
    // Points at 96 pixels per inch.
    int Size = 8;
    TColor Color = clBlack;
    int Style = 0; // TFontStyle flags
};

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBitmap& Bitmap() { return bitmap_; }

    TPen Pen;
    TBrush Brush;
    TFont Font;
    TCopyMode CopyMode = cmSrcCopy;
    TPoint PenPos{0, 0};

    // ---- pixels ----
    // Colour value of a pixel (alpha dropped); ClrInvalid outside the image.
    TColor Pixel(int x, int y) const;
    // Nearest colour of the format (1-bit images too); outside the image nothing happens.
    void SetPixel(int x, int y, TColor color);

    // ---- shapes ----
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y) { PenPos = {x, y}; }
    void LineTo(int x, int y);
    void Polyline(std::span<const TPoint> points);
    void Polygon(std::span<const TPoint> points);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // Corners are quarters of an ellipse of cornerW x cornerH pixels.
    void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH);
    // Points: start, then three per cubic segment (control, control, end); a count that is not
    // 3n + 1 draws the complete segments only.
    void PolyBezier(std::span<const TPoint> points);

    // ---- copies ----
    // The source with its top-left corner at (x, y), in copy mode cmSrcCopy.
    void Draw(int x, int y, const TBitmap& source);
    // The source stretched to rect by nearest pixels (a reversed rect mirrors), cmSrcCopy.
    void StretchDraw(const TRect& rect, const TBitmap& source);
    // The source rectangle stretched (nearest) onto dest with CopyMode.
    void CopyRect(const TRect& dest, const TBitmap& source, const TRect& sourceRect);
    // Stretch that averages the source pixels under each target pixel, then orders the result
    // onto a paletted target with an 8 x 8 threshold pattern (direct formats take the average).
    void StretchHalftone(const TRect& dest, const TBitmap& source, const TRect& sourceRect);

    // ---- text (needs a running QGuiApplication; raises Exception without one) ----
    // Coverage of at least one half sets a pixel in the font colour on paletted and 15/16-bit
    // images; 24- and 32-bit images blend by coverage. A solid brush fills the text box first.
    void TextOut(int x, int y, const QString& text);
    TSize TextExtent(const QString& text) const;
    int TextWidth(const QString& text) const { return TextExtent(text).cx; }
    int TextHeight(const QString& text) const { return TextExtent(text).cy; }

private:
    TBitmap& bitmap_;
};

} // namespace glint
