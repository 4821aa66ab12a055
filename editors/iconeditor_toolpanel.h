#pragma once
// The editor's tool panel: a button per canvas tool mode (the shape tools with their pickers),
// the drawing options below them, colours A and B with their popup, white and transparent, and
// the exchange; and the status texts of the canvas's mouse. Owned by the editor window, reached
// through its ToolPanel(). It watches the canvas for changes of the drawing colours.
#include "canvas/model/canvasobserver.h"
#include "canvas/model/toolmode.h"
#include "platform/colors.h"
#include "editors/iconeditor_part.h"

#include <cstdint>
#include <functional>
#include <map>

class QBoxLayout;
class QEvent;
class QMenu;
class QObject;
class QWidget;

namespace glint {

class TEditorDrawing;
class TPixelCanvas;
class TImageButton;

class TEditorToolPanel : private TCanvasObserver, private TEditorPartBase {
public:
    TEditorToolPanel(const TEditorPartBase& base, QWidget& window, TEditorDrawing& drawing)
        : TEditorPartBase(base), window_(window), drawing_(drawing)
    {
    }
    ~TEditorToolPanel();

    // Runs when drawing colour A (forA) or B changed.
    std::function<void(bool forA)> OnColorChanged;
    // Runs when the tool buttons are in the column: the tool options follow them there.
    std::function<void(QBoxLayout* column)> OnToolsPlaced;

    // The button of each canvas tool mode that has one, by mode number.
    std::map<int, TImageButton*> ToolButtons;
    TImageButton* ColorButton(bool forA) const { return forA ? btColorF_ : btColorB_; }
    QMenu* ColorPopup() const { return pmColor_; }
    // The panel, placed at the front of the editor's body row; from then on it watches the canvas.
    void Build(QBoxLayout& row);
    QWidget* Panel() const { return panel_; }
    // The colour, or its glyph for the special colours and partial alphas, on a colour button.
    void ShowColorOnButton(TImageButton* button, TColor color, uint8_t alpha);
    // Colour A or B changed: its button and the palette panel show it.
    void ColorChanged(bool forA);
    // A right-button release on a shape tool's button opens its picker: true when taken.
    bool Event(QObject* watched, QEvent* event);

private:
    void CanvasColorChanged(bool a) override { ColorChanged(a); }
    // The canvas's mouse: the colour under it or of the button held, its place and size.
    void CanvasMouseMoved(unsigned shift, int x, int y);
    // The button of the canvas's mode shows pressed.
    void ShowModeButton();
    // The shape picker of the brush, eraser, colour replacer or airbrush button.
    void ShapePickerDropDown(TImageButton* sender);
    QWidget& window_;
    TEditorDrawing& drawing_;
    // The canvas watched since Build (null: none yet).
    TPixelCanvas* observed_ = nullptr;
    TImageButton* btColorF_ = nullptr;
    TImageButton* btColorB_ = nullptr;
    QWidget* panel_ = nullptr;
    QMenu* pmColor_ = nullptr;
    bool colorPopupForA_ = true;
};

} // namespace glint
