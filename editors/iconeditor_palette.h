#pragma once
// The editor's palette panel beside the canvas: its column, what it shows for the edited image,
// its mouse actions and palette edits, and the colours it keeps for images above 8 bits. Owned by
// the editor window, reached through its Palette().
#include "foundation/valuelists.h"
#include "editors/iconeditor_part.h"

#include <Qt>

#include <functional>
#include <vector>

class QBoxLayout;
class QWidget;

namespace glint {

class TCanvasView;
class TEditorDrawing;
class TEditorToolPanel;
class TPalPanel;
class TIconImage;

class TEditorPalette : private TEditorPartBase {
public:
    TEditorPalette(const TEditorPartBase& base, QWidget& window, TCanvasView& canvasView, TEditorDrawing& drawing,
                   TEditorToolPanel& toolPanel)
        : TEditorPartBase(base), window_(window), canvasView_(canvasView), drawing_(drawing), toolPanel_(toolPanel)
    {
    }

    TPalPanel* PalPanel = nullptr;
    // The column of the palette panel, whose height follows the column's (pnPaletteResize).
    void BuildPaletteColumn(QBoxLayout* row);
    void ConnectPalPanel();
    void RefreshPalette();
    void RefreshAfterUndo();
    // The panel's height fitted to its column (images of 2 colours keep theirs).
    void pnPaletteResize();
    void PalPanelMouseDown(Qt::MouseButton button, unsigned shift, int x, int y);
    void PalPanelMouseMove(unsigned shift, int x, int y);
    void PalPanelMouseUp();
    void PalPanelMouseLeave();
    void PalPanelDblClick();
    void PalPanelPaletteChanged();
    // Forgets the colours the panel kept for an image of the document (deleted or replaced).
    void ForgetPaletteMemory(const TIconImage* image);
    // The colours kept for an image above 8 bits; null when it has none.
    const TListLongint* PaletteMemoryOf(const TIconImage* image) const;
    // An image above 8 bits keeps the panel's colours from the first time it is left.
    void RememberPanelColors();
    bool PalPanelBusy = false;
    // Shows drawing colour A (forA) or B as the panel's selected and current colour.
    void ShowDrawingColor(bool forA);
    // Runs when a palette change alters how the images look in the list.
    std::function<void()> OnImagesRedrawn;
    // Runs at the end of every palette refresh (the cursor editors show the hot spot there).
    std::function<void()> OnPaletteRefreshed;

private:
    QWidget& window_;
    TCanvasView& canvasView_;
    TEditorDrawing& drawing_;
    TEditorToolPanel& toolPanel_;
    // Colours the panel shows for images above 8 bits, by the image's identity.
    struct TPaletteMemory {
        const TIconImage* Image;
        TListLongint Colors;
    };
    std::vector<TPaletteMemory> paletteMemory_;
};

} // namespace glint
