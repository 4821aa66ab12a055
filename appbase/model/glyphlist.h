#pragma once
// Glyph lists of the toolbars, menus and image buttons, and the loaders that cut a picture strip
// (square cells as tall as the strip) into them: the normal glyphs, their grey version for
// disabled buttons and the hot version for pressed ones.
#include "platform/Colors.h"

#include <QImage>
#include <QList>
#include <QString>

namespace glint {

// Glyphs of one size, indexed from 0.
class TGlyphList {
public:
    int Width = 0;
    int Height = 0;
    QList<QImage> Cells; // ARGB32

    int Count() const { return int(Cells.size()); }
    bool Holds(int index) const { return index >= 0 && index < Count(); }
    void Clear() { Cells.clear(); }
    // Cuts an opaque strip into cells of the list's width (an empty list takes the strip's
    // height), magenta (0xFF00FF) transparent.
    void AddMaskedStrip(const QImage& strip);
    // The list's own disabled look: the grey version of a cell.
    static QImage DisabledLook(const QImage& cell);
};

constexpr QRgb kStripKey = 0xFFFF00FF; // magenta, the strips' transparent colour

// Grey = 28 + (B + G + R) div 12 for every pixel except the key colour; alpha kept.
QImage MakeGrayGlyphs(const QImage& strip);

// Reads a BMP or PNG strip into list (and its grey version into disabled, when given); a strip
// with alpha is composed onto background first, fully transparent pixels becoming the key
// colour. True when list holds at least one glyph; never raises.
bool LoadImageStrip(const QString& fileName, TGlyphList& list, TGlyphList* disabled, TColor background);
// The hot glyphs: every cell filled with the 32-bit image of the cell's size out of the icon file
// (normally "data/blue-bg-64.ico"), its alpha multiplied by the glyph's. A missing or empty strip,
// or an icon without an image of the cell size, leaves the list empty.
void LoadHotImageStrip(const QString& fileName, TGlyphList& list, TColor background,
                       const QString& pictureFile);
// The same from a strip read once by ReadGlyphStrip, for a strip that gives both lists.
QImage ReadGlyphStrip(const QString& fileName);
bool LoadImageStrip(const QImage& strip, TGlyphList& list, TGlyphList* disabled, TColor background);
void LoadHotImageStrip(const QImage& strip, TGlyphList& list, TColor background, const QString& pictureFile);

} // namespace glint
