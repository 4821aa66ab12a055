#pragma once
// The image list beside an editor's canvas: its rows (images, or layers in layer view), the
// measures they were laid out with, the mouse on them, reordering and dragging images out, and the
// two popup menus. Owned by the editor window, reached through its List().
#include "editors/iconeditor_part.h"

#include <Qt>

#include <functional>

class QListWidget;
class QMenu;
class QMimeData;
class QPoint;
class QString;

namespace glint {

class TEditorPalette;
class TDocumentWindow;
class TIconLayer;

class TEditorImageList : private TEditorPartBase {
public:
    TEditorImageList(const TEditorPartBase& base, TDocumentWindow& window, TEditorPalette& palette)
        : TEditorPartBase(base), window_(window), palette_(palette)
    {
    }

    // What the rows and the popup menus ask of the layers and the image commands; the parts'
    // maker connects them.
    // In layer view, in place of the image rows: the layer rows, select the row made current.
    std::function<void(int select)> OnLayerRows;
    // A press on a row's visibility box, a double click on a layer row beside it.
    std::function<void(int row)> OnLayerBoxPressed;
    std::function<void()> OnLayerRowDoubleClicked;
    // The popup menus' items.
    struct TPopupCommands {
        std::function<void()> NewImage, DeleteImage, DuplicateImage, ConvertImage, ExportImage;
        std::function<void()> ToggleLayer, LayerProperties, ExportLayer;
    } Popup;

    // The list widget with its row painter, drags and drops.
    QListWidget* MakeImageList();
    // The widget MakeImageList made.
    QListWidget& Widget() const { return *widget_; }
    // Rebuilds the rows of the document's images (of the layers in layer view).
    void FillImageList();
    // Image from moves to row to (the frame's time with it); the document is modified.
    void MoveImageRow(int from, int to);
    // What a drag of the current image out of the list carries (its one-image ICO bytes, as
    // DocumentImageMimeType); none without an image.
    QMimeData* MakeImageDragData();
    // A press in the list at pos (list viewport coordinates): true when it toggled a layer.
    bool ListMouseDown(Qt::MouseButton button, const QPoint& pos);
    void ListDblClick();
    void BuildListPopups();
    QMenu* pmList = nullptr;
    QMenu* pmLayer = nullptr;
    // The list colours question (all editors share the settings).
    void AskListColor();
    // The list's measures of its last rebuild.
    int ThumbColumnWidth = 38;
    int ListTextHeight = 13;
    // Whether the last press in the list toggled a layer's visibility.
    bool LayerGlyphClicked = false;
    // The layer of the selected row in layer view; none otherwise.
    TIconLayer* SelectedLayer() const;

private:
    QListWidget* widget_ = nullptr;
    TDocumentWindow& window_;
    TEditorPalette& palette_;
};

} // namespace glint
