#pragma once
// The parts of an editor window, made by the window once its canvas is there. Each part is handed
// what it works on (TEditorPartBase: the document, the canvas, the environment, the window's image
// view, the kind's table), the window as a widget parent and the sibling parts it calls; none is
// handed the window itself. No two parts call each other: of a pair that works together one is
// handed the other, and the other announces through callbacks the maker connects here
// (scripts/check-part-pairs.sh holds it).
#include "editors/iconeditor_canvasview.h"
#include "editors/iconeditor_effects.h"
#include "editors/iconeditor_environment.h"
#include "editors/iconeditor_files.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/iconeditor_layers.h"
#include "editors/iconeditor_list.h"
#include "editors/iconeditor_palette.h"
#include "editors/iconeditor_panes.h"
#include "editors/iconeditor_toolbar.h"
#include "editors/iconeditor_toolopts.h"
#include "editors/iconeditor_toolpanel.h"
#include "editors/iconeditor_tools.h"

#include <memory>

namespace glint {

class TIconEditorWindow;
class TIconDocument;
class TPixelCanvasWidget;

// Declared in the order they are made: a part may be handed a sibling made after it, which it
// does not call before the window is built. The callbacks are connected once all are made. The panes go first when the window goes (before the
// canvas lets go of the document), so they are held apart.
struct TEditorParts {
    TEditorParts(TIconEditorWindow& window, TIconDocument& document, TPixelCanvasWidget& canvas);

    TEditorWindowEnvironment Environment;
    TEditorCanvasView CanvasView;
    // What every part works on.
    TEditorPartBase Base;
    TEditorPalette Palette;
    std::unique_ptr<TEditorPanes> Panes;
    TEditorImageList List;
    TEditorLayers Layers;
    TEditorDrawing Drawing;
    TEditorToolOptions ToolOptions;
    TEditorToolPanel ToolPanel;
    TEditorEffects Effects;
    TEditorImageCommands ImageCommands;
    TEditorFiles Files;
    TEditorLocalToolbar LocalToolbar;
};

} // namespace glint
