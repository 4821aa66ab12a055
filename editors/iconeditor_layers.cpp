// Layer view of the editors: the list shows the current image's layers, the canvas edits one
// 32-bit layer; the layer commands (new, duplicate, delete, visibility, properties).
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/model/iconeditor_images_model.h"
#include "editors/model/iconeditor_layers_model.h"
#include "editors/model/iconeditor_layout.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "canvas/layer_dialogs.h"
#include "foundation/strings.h"
#include "widgets/windowutils.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"
#include "appbase/mainhost.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/backgroundstyle_dialog.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <optional>

namespace glint {

// ---- Switching ----

void TEditorLayers::FollowUndo()
{
    QObject::connect(&document_, &TIconDocument::StepRestored, &window_, [this] {
        if (document_.LayerView())
            view_.SelectImage(box_.CurrentLayer());
    });
}

void TEditorLayers::ShowLayers(bool on)
{
    if (on == document_.LayerView())
        return;
    // The views follow the switch once the canvas shows it.
    TIconDocument::TBatch batch(document_);
    {
        // The hourglass while leaving reduces the colours to a palette.
        std::optional<TWaitCursor> wait;
        if (!on && box_.IconImage() && document_.LayerViewBits() == 8)
            wait.emplace();
        document_.SetLayerView(on);
    }
    if (on != document_.LayerView())
        return;
    LayerViewImageRow = on ? document_.CurrentIndex() : -1;
    box_.UpdateView();
    canvas_.viewport()->update();
}

// ---- The list in layer view ----

void TEditorLayers::FillLayerList(int select)
{
    TIconLayersList* layers = box_.Layers();
    QSignalBlocker block(&list_.Widget());
    list_.Widget().clear();
    if (!layers)
        return;
    TBitmap scratch(1, 1, pf24bit);
    TCanvas measure(scratch);
    int textWidth = 40;
    list_.ListTextHeight = 0;
    std::vector<TImageSize> sizes;
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        const TSize extent = measure.TextExtent(layer.Name);
        textWidth = std::max(textWidth, extent.cx);
        list_.ListTextHeight = std::max(list_.ListTextHeight, extent.cy);
        sizes.push_back({layer.Bitmap().Width(), layer.Bitmap().Height(), 32, false});
    }
    textWidth = std::min(textWidth, 100);
    const TImageListMetrics metrics = MeasureImageList(sizes);
    list_.ThumbColumnWidth = metrics.ThumbColumnWidth;
    const int scrollBar = list_.Widget().verticalScrollBar()->sizeHint().width();
    list_.Widget().setFixedWidth(
        RightPanelWidth(metrics, 0, textWidth, scrollBar, info_.Kind == TDocumentKind::Icon) -
        (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : palette_.PalPanel->width()));
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        auto* item = new QListWidgetItem(layer.Name);
        item->setSizeHint(QSize(0, ImageRowHeight(layer.Bitmap().Height(), list_.ThumbColumnWidth)));
        list_.Widget().addItem(item);
    }
    if (select < 0 || select >= list_.Widget().count())
        select = 0;
    list_.Widget().setCurrentRow(select);
}

void TIconEditorWindow::SelectImage(int index)
{
    if (LayerView()) {
        if (index < 0)
            index = ImageList().currentRow() >= 0 ? ImageList().currentRow() : canvas_->Box().CurrentLayer();
        Layers().FillLayerList(index);
        Layers().ShowLayer(ImageList().currentRow());
        Palette().RefreshPalette();
        Panes().RefreshPreview();
        return;
    }
    if (index >= 0)
        document_->SetCurrentIndex(index);
    List().FillImageList();
    ShowIconImage(std::clamp(CurrentIndex(), 0, std::max(0, Icon().Images().Count() - 1)));
}

void TIconEditorWindow::SelectImageAndUpdateView(int index)
{
    SelectImage(index);
    canvas_->Box().UpdateView();
    canvas_->viewport()->update();
    ImageList().viewport()->update();
}

void TEditorLayers::ShowLayer(int index)
{
    if (!document_.LayerView() || !box_.Layers() || index < 0 || index >= box_.Layers()->Count())
        return;
    if (index != box_.CurrentLayer())
        document_.ShowLayer(index);
    {
        QSignalBlocker block(&list_.Widget());
        list_.Widget().setCurrentRow(index);
    }
    canvas_.viewport()->update();
}

// ---- Layer commands ----

void TEditorLayers::LandFloating()
{
    // As when another row is clicked: what floats goes into the layer it was lifted from,
    // before a command adds, copies, hides or removes layers under it.
    if (document_.LayerView())
        box_.Selection().CommitSelection();
}

void TEditorLayers::NewLayer()
{
    TIconLayer* selected = list_.SelectedLayer();
    if (!selected)
        return;
    LandFloating();
    QString name = IncrementName(selected->Name);
    bool duplicate = false;
    if (!ExecuteNewLayer(name, duplicate, environment_.DialogRunner()))
        return;
    // The new layer takes the selected row, and its name within the step, so that the rows
    // shown after it read the name.
    const auto make = [&] {
        if (duplicate)
            DuplicateLayer();
        else
            NewEmptyLayer();
        if (TIconLayer* made = list_.SelectedLayer())
            made->Name = name;
    };
    // The canvas lets this step through on a hidden layer: a new layer is always possible. Every
    // window records it: the steps before it name layers by where they were then.
    document_.Edit(TStepKind::NewLayer, make, false);
}

void TEditorLayers::NewEmptyLayer()
{
    TIconLayersList* layers = box_.Layers();
    const int row = list_.Widget().currentRow();
    if (!layers || row < 0)
        return;
    glint::NewEmptyLayer(*layers, row);
}

void TEditorLayers::DuplicateLayer()
{
    const int row = list_.Widget().currentRow();
    if (!document_.LayerView() || !box_.Layers() || row < 0 || row >= box_.Layers()->Count())
        return;
    LandFloating();
    // The copy takes the row, and with it the canvas's layer: the rows follow the step.
    document_.Edit(TStepKind::DuplicateLayer, [&] { box_.Layers()->DuplicateLayer(row); }, false);
}

void TEditorLayers::DeleteLayer()
{
    TIconLayer* layer = list_.SelectedLayer();
    if (!layer || box_.Layers()->Count() <= 1)
        return;
    LandFloating();
    if (settings_.Confirm.ConfirmDLFI) {
        bool again = settings_.Confirm.ConfirmDLFI;
        const bool ok = AskConfirmation(QStringLiteral("Remove \"%1\" layer from the current image?").arg(layer->Name),
                                        again, environment_.DialogRunner());
        settings_.Confirm.ConfirmDLFI = again;
        if (!ok)
            return;
    }
    const int row = list_.Widget().currentRow();
    const TDeleteRows rows = DeleteRows(row);
    // The layer shown while the row goes stays the canvas's at its new row: the rows follow the
    // step there.
    document_.Edit(TStepKind::DeleteLayer, [&] {
        ShowLayer(rows.Shown);
        box_.Layers()->DeleteLayer(row);
        document_.ShowLayer(rows.Selected);
    }, false);
}

void TEditorLayers::ToggleLayerVisible(int row, bool byBox)
{
    TIconLayersList* layers = box_.Layers();
    if (!document_.LayerView() || !layers || row < 0 || row >= layers->Count())
        return;
    LandFloating();
    TIconLayer& layer = *layers->GetLayer(row);
    layer.Hidden = !layer.Hidden;
    if (byBox)
        document_.MarkModified();
    view_.SelectImageAndUpdateView(-1);
    panes_.RefreshPreview();
}

void TEditorLayers::LayerProperties()
{
    TIconLayer* layer = list_.SelectedLayer();
    if (!layer)
        return;
    LandFloating();
    // A cancelled dialog leaves no step behind: nothing changed.
    struct TCancelled {};
    try {
        // A step of its own kind: the dialog's Visible box must be able to show a hidden layer.
        document_.Edit(TStepKind::LayerProperties, [&] {
            if (!ExecuteLayerProps(*layer, environment_.DialogRunner()))
                throw TCancelled{};
        }, false);
    } catch (const TCancelled&) {
        view_.SelectImageAndUpdateView(-1);
        return;
    }
    view_.SelectImageAndUpdateView(-1);
    panes_.RefreshPreview();
}

namespace {

TIcon* DraggedItem(const TDocumentDrag& drag)
{
    TLibraryView* library = drag.From() ? drag.From()->LibraryView() : nullptr;
    return library ? library->CurrentItem() : nullptr;
}

} // namespace

bool TIconEditorWindow::AcceptsDrop(const TDocumentDrag& drag)
{
    return drag.Source() == TDragSource::EditorImageList || DraggedItem(drag);
}

// Images dropped on the tab join the document as images: layer view is left first.
void TIconEditorWindow::Drop(const TDocumentDrag& drag)
{
    if (drag.Source() == TDragSource::EditorImageList) {
        Layers().ShowLayers(false);
        if (const std::unique_ptr<TIconImage> image = drag.Image())
            Panes().DropIconImage(*image);
        return;
    }
    // Cursor and animation editors take cursors only.
    if (drag.Source() == TDragSource::IconLibraryGrid && Kind() != TDocumentKind::Icon)
        return;
    if (const TIcon* item = DraggedItem(drag)) {
        Layers().ShowLayers(false);
        Panes().DropIcon(*item);
    }
}

} // namespace glint
