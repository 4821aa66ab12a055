#pragma once
// Small services of the windows: where the main window goes at start, how a colour reads in the
// status bar, the brush shapes of the paint brush, and whether a cursor library may be rewritten.
#include "platform/Colors.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace glint {

class TBitmap;
class TCustomIniFile;

// Window placement keys of a section: "SaveWinSize", "WinHeight" (-1: maximized), "WinWidth",
// "WinLeft" and "WinTop" (-100000: not stored).
constexpr int kPlacementMissing = -100000;

struct TWindowPlacement {
    bool SaveWinSize = true;
    bool Maximized = false;
    QRect Geometry;          // the window's frame after the stored values were applied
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

} // namespace glint
