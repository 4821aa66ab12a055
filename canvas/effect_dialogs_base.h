#pragma once
// What the effect dialogs share: a number box and a track bar kept equal, colour buttons, and
// the caller's preview picture that a dialog paints live.
#include "platform/colors.h"

#include <functional>

class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

namespace glint {

class TBitmap;
struct TColorSettings;

// The caller's preview picture (an editor's preview pane). Picture is null when the pane shows
// something other than a bitmap (a playing animation); Repaint shows the changed bitmap; Colors
// holds the pane's background look (PreviewBGStyle, Preview, Preview2), without which the
// picture is left alone.
struct TPreviewImage {
    TBitmap* Picture = nullptr;
    std::function<void()> Repaint;
    const TColorSettings* Colors = nullptr;
};

// The box moves the bar when they differ and the bar sets the box, whose change then runs the
// caller's handlers.
void BindValuePair(QSpinBox* edit, QSlider* bar);

// Where a picture is centred in a preview box; margins below 2 become 0.
int PreviewOffset(int box, int picture);

// The small dialogs open centred on the program's active window.
void CentreOnMainWindow(QWidget* form);

// A colour button shows its colour as a swatch.
void ShowButtonColor(QPushButton* button, TColor color);

} // namespace glint
