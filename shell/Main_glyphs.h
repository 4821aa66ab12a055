#pragma once
// The main window's glyphs: the strips beside the program loaded into the window's glyph lists,
// the standard toolbar of image buttons, the menu images and the status glyphs.
#include "appbase/model/glyphlist.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <future>

class QLabel;
class QStatusBar;
class QWidget;

namespace glint {

class TfmMain;

// The strips beside the program, read and cut into the toolbar's and the menus' cells.
struct TDefaultStrips {
    QString Buttons, Menu; // the files read
    QImage Glyphs;         // the toolbar strip as read
    TGlyphList Toolbar, Menus;
};

// Reads the strips beside the program on a thread of its own: started before the main window is
// made, they are ready when it first loads its images.
std::future<TDefaultStrips> ReadDefaultStripsAhead();
// The same for the two strips given.
std::future<TDefaultStrips> ReadStripsAhead(const QString& buttons, const QString& menu);

class TMainGlyphs {
public:
    // toolbar: the panel the image buttons go into; statusBar: the bar the status glyphs sit on;
    // ahead: the strips read while the window was made, for the first LoadToolbarImages.
    TMainGlyphs(TfmMain& main, QWidget& toolbar, QStatusBar& statusBar, std::future<TDefaultStrips> ahead = {})
        : main_(main), toolbar_(toolbar), statusBar_(statusBar), ahead_(std::move(ahead))
    {
    }

    void BuildToolbar();
    // Loads the strips beside the program (a custom toolbar strip when set); with repaint every
    // control is drawn again. The menu images follow with ApplyMenuImages.
    void LoadToolbarImages(bool repaint);
    void ApplyMenuImages();
    // The three status glyphs over panels 2 to 4, only while a canvas is active (the main window
    // clears its status refresh request first).
    void RepaintStatusGlyphs();
    void PaintStatusIcons(bool sizeChanged);
    QLabel* StatusGlyph(int index) const { return statusGlyphs_[size_t(index)]; }

private:
    TfmMain& main_;
    QWidget& toolbar_;
    QStatusBar& statusBar_;
    std::array<QLabel*, 3> statusGlyphs_{};
    std::future<TDefaultStrips> ahead_;
};

} // namespace glint
