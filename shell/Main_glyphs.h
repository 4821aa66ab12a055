#pragma once
// The main window's glyphs: the strips beside the program loaded into the window's glyph lists,
// the standard toolbar of image buttons, the menu images and the status glyphs.
#include <array>

class QLabel;

namespace glint {

class TfmMain;

class TMainGlyphs {
public:
    explicit TMainGlyphs(TfmMain& main) : main_(main) {}

    void BuildToolbar();
    // Loads the strips beside the program (a custom toolbar strip when set); with repaint every
    // control is drawn again.
    void LoadToolbarImages(bool repaint);
    void ApplyMenuImages();
    // The three status glyphs over panels 2 to 4, only while a canvas is active.
    void RepaintStatusGlyphs();
    void PaintStatusIcons(bool sizeChanged);
    QLabel* StatusGlyph(int index) const { return statusGlyphs_[size_t(index)]; }

private:
    TfmMain& main_;
    std::array<QLabel*, 3> statusGlyphs_{};
};

} // namespace glint
