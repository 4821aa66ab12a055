#pragma once
// The editor's drawing tools and colours A and B: the tool modes with their pen shapes, the spray
// size, opacity, the colour dialog, colour values as clipboard text, the text tool, the gradient
// fill and the large grid's spacing. Owned by the editor window, reached through its Drawing().
#include "canvas/model/toolmode.h"
#include "platform/colors.h"
#include "editors/iconeditor_part.h"

#include <functional>

class QWidget;

namespace glint {

class TEditorDrawing : private TEditorPartBase {
public:
    TEditorDrawing(const TEditorPartBase& base, QWidget& window) : TEditorPartBase(base), window_(window) {}

    // Runs when the drawing colours or the edited pixels changed what the palette panel shows.
    std::function<void()> OnPaletteStale;

    int BrushShapeIndex = 6;
    int EraserShapeIndex = 6;
    // index < 0 re-applies the stored choice (a tool command); else a picker's choice.
    void SetBrushShape(int index = -1);
    void SetEraserShape(int index = -1);
    void SetSpraySize(int index = -1);
    void SetOpacity(int value, bool forA);
    void AskOpacity(bool forA);
    // The colour dialog on colour A or B: refused on 1-bit images, snapped to the palette below
    // 24 bits.
    void AskColorFromDialog(bool forA);
    void SelectWhiteAndTransparent();
    void FlipColors();
    void CopyColorValue(bool forA);
    void PasteColorValue(bool forA);
    // The data module's colour dialog, or one answered by the editor's DialogRunner.
    bool RunColorDialog(TColor& color);
    // The tool and drawing-option commands of the main window, the tool panel and the local
    // toolbar.
    void SelectTool(TToolMode mode);
    void AddText();
    void ToggleGradientFill();
    void ChooseGradient();
    void SetCustomGridSize();

private:
    QWidget& window_;
};

} // namespace glint
