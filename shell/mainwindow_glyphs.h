#pragma once
// The main window's glyphs: the strips beside the program loaded into the window's glyph lists,
// the standard toolbar of image buttons, the menu images and the status glyphs.
#include <array>
#include <cstddef>
#include <memory>

class QLabel;
class QStatusBar;
class QWidget;

namespace glint {

class TGlyphStrip;
class TMainWindow;

class TMainGlyphs {
public:
    // toolbar: the panel the image buttons go into; statusBar: the bar the status glyphs sit on.
    TMainGlyphs(TMainWindow& main, QWidget& toolbar, QStatusBar& statusBar)
        : main_(main), toolbar_(toolbar), statusBar_(statusBar)
    {
    }

    // Starts reading the strips beside the program on another thread, for the first
    // LoadToolbarImages (once the application stands).
    static void StartReadAhead();
    void BuildToolbar();
    // Loads the strips beside the program (a custom toolbar strip when set); with repaint every
    // control is drawn again (and the toolbar strip's picture let go, as LetGoToolbarStrip does
    // at the start). The menu images follow with ApplyMenuImages.
    void LoadToolbarImages(bool repaint);
    void ApplyMenuImages();
    // Once the window's state for its first frame is set: the glyphs its image buttons show now
    // are made and the toolbar strip's picture is let go (TGlyphStrip).
    void LetGoToolbarStrip();
    // The three status glyphs over panels 2 to 4, only while a canvas is active (the main window
    // clears its status refresh request first).
    void RepaintStatusGlyphs();
    void PaintStatusIcons(bool sizeChanged);
    QLabel* StatusGlyph(int index) const { return statusGlyphs_[size_t(index)]; }

private:
    TMainWindow& main_;
    QWidget& toolbar_;
    QStatusBar& statusBar_;
    std::array<QLabel*, 3> statusGlyphs_{};
    // The strip the toolbar lists make their cells from.
    std::shared_ptr<const TGlyphStrip> strip_;
};

} // namespace glint
