#pragma once
// Layer view of an editor: the list shows the current image's layers and the canvas edits one
// 32-bit layer; the layer commands. Owned by the editor window, reached through its Layers().
#include "editors/iconeditor_part.h"

class QString;

namespace glint {

class TIconLayer;
class TEditorImageList;
class TEditorPalette;
class TEditorPanes;
class TDocumentWindow;

class TEditorLayers : private TEditorPartBase {
public:
    TEditorLayers(const TEditorPartBase& base, TDocumentWindow& window, TEditorImageList& list,
                  TEditorPalette& palette, TEditorPanes& panes)
        : TEditorPartBase(base), window_(window), list_(list), palette_(palette), panes_(panes)
    {
        FollowUndo();
    }

    // The image whose layers the list shows (-1 outside).
    int LayerViewImageRow = -1;
    void ShowLayers(bool on);
    // After an undo or redo in layer view the rows follow the layers (a step may have added,
    // moved or removed some), on the layer the canvas edits.
    void FollowUndo();
    // Makes layer index the canvas's current layer.
    void ShowLayer(int index);
    // The layer commands: new (with its dialog), duplicate, delete, visibility.
    void NewLayer();
    void DuplicateLayer();
    void DeleteLayer();
    void NewEmptyLayer();
    // byBox: toggled through the row's visibility box (marks the document modified).
    void ToggleLayerVisible(int row, bool byBox);
    void LayerProperties();
    // The current layer as a one-image icon (iconeditor_export.cpp).
    void ExportLayer();
    // The images of a file added to the current image as layers (results 0, 1, 2; iconeditor_files.cpp).
    int ImportFileAsLayers(const QString& caption, const QString& fileName, int index);
    // The list's rows are the layers; select is the row made current.
    void FillLayerList(int select);
    // A moved or pasted selection still afloat is written into its layer (every layer command
    // does this first).
    void LandFloating();

private:
    TDocumentWindow& window_;
    TEditorImageList& list_;
    TEditorPalette& palette_;
    TEditorPanes& panes_;
};

} // namespace glint
