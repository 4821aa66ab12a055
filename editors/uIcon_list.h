#pragma once
// The image list beside an editor's canvas: its rows (images, or layers in layer view), the
// measures they were laid out with, the mouse on them, reordering and dragging images out, and the
// two popup menus. Owned by the editor window, reached through its List().
#include "editors/uIcon_part.h"

#include <Qt>

class QListWidget;
class QMenu;
class QMimeData;
class QPoint;
class QString;

namespace glint {

class TEditorImageCommands;
class TEditorLayers;
class TEditorPalette;
class TfmChildAbstract;

class TEditorImageList : private TEditorPartBase {
public:
    TEditorImageList(const TEditorPartBase& base, TfmChildAbstract& window, TEditorLayers& layers,
                     TEditorImageCommands& imageCommands, TEditorPalette& palette)
        : TEditorPartBase(base), window_(window), layers_(layers), imageCommands_(imageCommands), palette_(palette)
    {
    }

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

private:
    QListWidget* widget_ = nullptr;
    TfmChildAbstract& window_;
    TEditorLayers& layers_;
    TEditorImageCommands& imageCommands_;
    TEditorPalette& palette_;
};

} // namespace glint
