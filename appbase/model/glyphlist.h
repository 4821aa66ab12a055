#pragma once
// Glyph lists of the toolbars, menus and image buttons, and the loaders that cut a picture strip
// (square cells as tall as the strip) into them: the normal glyphs, their grey version for
// disabled buttons and the hot version for pressed ones.
#include "platform/colors.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace glint {

// Glyphs of one size, indexed from 0.
class TGlyphList {
public:
    int Width = 0;
    int Height = 0;
    // ARGB32. A list whose cells are made on first use holds null ones until then: read them
    // through Cell().
    mutable QList<QImage> Cells;
    // For a list whose cells are made on first use: makes a cell.
    std::function<QImage(int)> MakeCell;

    int Count() const { return int(Cells.size()); }
    bool Holds(int index) const { return index >= 0 && index < Count(); }
    // The cell at a held index, made now if it was left for first use.
    const QImage& Cell(int index) const;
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
// (normally "data/blue-bg-64.ico"), its alpha multiplied by the glyph's; the key colour counts as
// clear, also in a strip without alpha. A missing or empty strip, or an icon without an image of
// the cell size, leaves the list empty.
void LoadHotImageStrip(const QString& fileName, TGlyphList& list, TColor background,
                       const QString& pictureFile);
// The same from a strip read once by ReadGlyphStrip, for a strip that gives both lists.
QImage ReadGlyphStrip(const QString& fileName);
// Starts reading the strips of files on another thread (once the application stands): the next
// ReadGlyphStrip of one of them takes its picture from there, after the read; later ones read
// the file again.
void StartGlyphStripReadAhead(const QStringList& files);
bool LoadImageStrip(const QImage& strip, TGlyphList& list, TGlyphList* disabled, TColor background);
void LoadHotImageStrip(const QImage& strip, TGlyphList& list, TColor background, const QString& pictureFile);
// A strip's picture shared by the lists that make their cells from it when first shown. Read from
// a file it keeps the file's bytes, so that the picture (4 bytes a pixel) can be let go once the
// cells shown are made: a cell asked for later decodes the bytes again, and the picture goes
// again once the events then waiting are handled.
class TGlyphStrip : public std::enable_shared_from_this<TGlyphStrip> {
public:
    explicit TGlyphStrip(QImage picture, QByteArray bytes = {}) : picture_(std::move(picture)), bytes_(std::move(bytes)) {}
    // Null when the strip is no picture.
    const QImage& Picture() const;
    // Without bytes the picture stays.
    void LetGo() const;
    // Whether the picture is made now.
    bool Held() const { return !picture_.isNull(); }

private:
    mutable QImage picture_;
    QByteArray bytes_;
};
using TGlyphStripRef = std::shared_ptr<const TGlyphStrip>;
// ReadGlyphStrip's picture with the bytes it was read from (none for a strip read ahead on
// another thread that failed, or a file that is not there).
TGlyphStripRef ReadGlyphStripKept(const QString& fileName);

// The lists of LoadImageStrip (the glyphs and their grey version) and the hot list of
// LoadHotImageStrip with each cell made when first read through Cell() (most show only a few of
// their glyphs, often none): the list holds as many null cells as the loaders would make, or none
// where they make none.
void DeferGlyphStrip(const QImage& strip, TGlyphList& list, TColor background);
void DeferImageStrip(const QImage& strip, TGlyphList& disabled, TColor background);
void DeferHotImageStrip(const QImage& strip, TGlyphList& list, TColor background, const QString& pictureFile);
void DeferGlyphStrip(const TGlyphStripRef& strip, TGlyphList& list, TColor background);
void DeferImageStrip(const TGlyphStripRef& strip, TGlyphList& disabled, TColor background);
void DeferHotImageStrip(const TGlyphStripRef& strip, TGlyphList& list, TColor background, const QString& pictureFile);

} // namespace glint
