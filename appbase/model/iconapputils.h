#pragma once
// Small services of the windows: where the main window goes at start, how a colour reads in the
// status bar, the brush shapes of the paint brush, and whether a cursor library may be rewritten.
#include "iconformats/scratch.h"
#include "platform/colors.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace glint {

class TBitmap;
class TCanvas;
class TCustomIniFile;
class TGlyphList;
class TIconLayersList;
class TIconProject;
class TIcon;
class TIconImage;
struct TRect;

// Window placement keys of a section: "SaveWinSize", "WinHeight" (-1: maximized), "WinWidth",
// "WinLeft" and "WinTop" (-100000: not stored).
constexpr int kPlacementMissing = -100000;

struct TWindowPlacement {
    bool SaveWinSize = true;
    bool Maximized = false;
    QRect Geometry;          // the client area after the stored values were applied
    bool Positioned = false; // a stored left or top was taken
};

// Applies the stored values to a window of geometry current on a screen of the given size: a
// side above 99 is taken (at most the screen's), a stored position is kept so that a quarter of
// the window stays on the screen and its top is not above -5.
TWindowPlacement ReadWindowPlacement(const TCustomIniFile& ini, const QString& section,
                                     bool defaultSaveWinSize, const QRect& current,
                                     const QSize& screen);
void WriteWindowPlacement(TCustomIniFile& ini, const QString& section, bool saveWinSize,
                          bool maximized, const QRect& geometry);

// The colour text of the status bar in format 0..9 (red in byte 0, alpha in byte 3). A format
// above 9 leaves text unchanged.
void ColorToDisplayText(uint32_t color, bool inverted, int format, QString& text);

// One brush shape: n x n opacities, row by row from the top.
using TBrushShape = QByteArray;

// What a "SHPS" shape file holds: its kind, the count it claims, and each size read with its side
// (0: no square number, skipped). Truncated when the file ends before the count is reached.
struct TShapeFileInfo {
    QString Kind;
    uint32_t DeclaredCount = 0;
    struct Entry {
        uint32_t Size;
        int Side;
    };
    std::vector<Entry> Entries;
    bool Truncated = false;
};
enum class TShapeRead { NoShapeFile, Complete, Damaged };
// The "SHPS" container of shape files: its kind, the count it claims and the entries read whole,
// in file order (a size-0 entry as an empty array). NoShapeFile for a file of 9 bytes or less,
// without the magic or without a kind; Damaged when the file ends early or a count or size is
// negative or claims more bytes than remain. Nothing is reserved from the count.
TShapeRead ReadShapeContainer(const QByteArray& file, QString& kind, int32_t& count,
                              std::vector<QByteArray>& entries);
// False when the file is no shape file (short, or without the magic). The square shapes go to
// shapes when given. Counts and sizes are checked against the bytes that remain.
bool ReadShapeFile(const QByteArray& file, TShapeFileInfo& info, std::vector<TBrushShape>* shapes);

// Reads a "SHPS" file of kind "BRUSH". A missing, short or foreign file leaves the list as it
// was; otherwise the list holds the shapes read. Counts and sizes are checked against the bytes
// that remain, and a shape whose size is no square number is skipped.
void LoadBrushShapes(const QString& path, std::vector<TBrushShape>& list);
void LoadBrushShapes(const QByteArray& file, std::vector<TBrushShape>& list);
// The side of a square shape; 0 for a size that is no square number.
int BrushShapeSide(const TBrushShape& shape);
// The bitmap becomes a 32-bit square of the shape's side in the colour (RGB plus alpha in byte
// 3), each pixel's alpha being shape byte x colour alpha div 255.
void RenderBrushShape(const TBrushShape& shape, TBitmap& bitmap, uint32_t color);
// Draws the shape in opaque black onto the 32-bit bitmap, centred; a bitmap lower than the shape
// gets the shape's centre part.
void DrawBrushShape(TBitmap& bitmap, const TBrushShape& shape);

// True for a missing or tiny file and for a file that holds no icons in a module; false for a
// 32-bit module or a file with icon groups.
bool IsWritableCursorLibrary(const QString& path);

// ---- Drawing icon images outside the canvas ----
// Targets are bitmaps (a list row paints into a bitmap its view shows). Every routine that
// changes an image's size honours the display filter ResampleFilter: 0 stretches plainly.
// Images below 32 bits are drawn by their AND mask: the target is ANDed with the mask, then
// XORed with the colours, so inverting pixels invert what lies beneath.

// What a canvas lends these routines: the image it edits and its live pixels (the current
// layer in layer view, else the edited image with its mask kept apart).
struct TLiveImage {
    const TIconImage* Edited = nullptr;
    const TBitmap* Image = nullptr;
    const TBitmap* Mask = nullptr;
    const TIconLayersList* Layers = nullptr;
};

void DrawIconImageStretched(const TLiveImage* box, TBitmap& canvas, int x, int y, int w, int h,
                          const TIconImage& image, int style, TColor color1, TColor color2,
                          TBitmap& scratch);
// As DrawIconImageStretched with the pattern over the whole item rectangle, lined up with the
// canvas's origin so that it continues from row to row.
void DrawIconImageStretchedInRect(const TLiveImage* box, TBitmap& canvas, int x, int y, int w, int h,
                                const TRect& item, const TIconImage& image, int style,
                                TColor color1, TColor color2, TBitmap& scratch);
// The image's icon picture (which stands for its system icon handle) at w x h over the pattern
// of the item rectangle.
void DrawIconHandleInRect(TBitmap& canvas, const TIconImage& image, int x, int y, int w, int h,
                          const TRect& item, int style, TColor color1, TColor color2);
// Mask and colours stretched to w x h with AND and XOR, without alpha blending.
void StretchDrawIconImageMasked(TBitmap& dc, int x, int y, int w, int h, const TIconImage& image);
// An image held as PNG is unpacked in place first and keeps its packed flag.
void DrawIconImageOnColor(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background);
void DrawIconImageFitted(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background,
                       bool fit, bool enlarge);
// Square 32-bit images of side 20, 30, 40 or 60 in the flat tile look, others fitted.
void DrawIconImagePreview(TBitmap& dc, int x, int y, int w, int h, TIconImage& image, TColor background,
                        bool fit, bool enlarge);
// Splits a 32-bit source at the threshold into the target's colours and mask, sized to the target.
void AlphaToMaskedBitmap(const TBitmap& source, TBitmap& target, TBitmap& targetMask, int threshold);

// A list row: where it paints, the list's brush (the selection colour on a selected row) and
// the row's list text.
struct TListRow {
    TCanvas& Canvas;
    TColor Brush;
    QString Text;
    bool Selected = false;
};
void DrawImageListItem(const TIconProject& project, int index, TListRow& row, const TRect& item,
                       const TLiveImage* box, int textLeft, int lineHeight, TColor color1,
                       TColor color2, int style, bool smooth32);
void DrawLayerListItem(int index, TListRow& row, const TRect& item, const TLiveImage& box,
                       int textLeft, int lineHeight, TColor color1, TColor color2, int style,
                       const TGlyphList* glyphs, int visibleGlyph, int hiddenGlyph);
// An effect dialog's preview: picture (its bitmap) filled with the pattern, then the source
// composited by alpha, or drawn with its mask (AND) and XOR. Nothing for an empty picture.
void DrawPictureOnPattern(TBitmap* picture, const TBitmap& source, const TBitmap* mask, int style,
                          TColor color1, TColor color2);
void DrawMaskedBitmap(TBitmap& canvas, const TBitmap& bitmap, const TBitmap* mask, int x, int y,
                      TColor background);
// The 32-bit images (all images when there is none) side by side on opaque white.
void DrawPortfolioImage(const TIcon& icon, TBitmap& target);

} // namespace glint
