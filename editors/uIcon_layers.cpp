// Layer view of the editors: the list shows the current image's layers, the canvas edits one
// 32-bit layer; the layer commands (new, duplicate, delete, visibility, properties).
#include "editors/uIcon.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/model/uIcon_images_model.h"
#include "editors/model/uIcon_layers_model.h"
#include "editors/model/uIcon_layout.h"
#include "editors/uIcon_panes.h"

#include "canvas/icobox_widget.h"
#include "canvas/palview.h"
#include "canvas/uLayerProps.h"
#include "foundation/astr.h"
#include "widgets/avcl.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "appbase/mainhost.h"
#include "appbase/AppException.h"
#include "appbase/model/Settings.h"
#include "dialogs/confirm.h"
#include "dialogs/uPatternBG.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace glint {

namespace {

int RowOf(const TAdvancedIcon& icon, const TSubIcon* image)
{
    for (int i = 0; i < icon.Images().Count(); ++i)
        if (icon.Images().Get(i) == image)
            return i;
    return -1;
}

} // namespace

// ---- Switching ----

void TEditorLayers::ShowLayers(bool on)
{
    if (on == editor_.LayerView())
        return;
    // The views follow the switch once it is whole.
    TIconDocument::TBatch batch(editor_.Document());
    TibDrawBox& box = editor_.Canvas().Box();
    if (on) {
        TSubIcon* image = editor_.CurrentImage();
        if (!image || editor_.CurrentIndex() < 0)
            return;
        editor_.SettleCanvas();
        editor_.Document().SetLayerView(true);
        LayerViewImageRow = editor_.CurrentIndex();
        layerViewBits_ = image->GetBitsPerPixel();
        // The rows follow the document's switch when the batch ends.
        EnterLayerView(editor_.Project(), editor_.CurrentIndex(), box);
    } else {
        box.Selection().CommitSelection();
        editor_.Document().SetLayerView(false);
        TSubIcon* image = box.SubIcon();
        // The image may have moved (sorting); its layers go back into it wherever it is.
        const int row = RowOf(editor_.Icon(), image);
        if (image) {
            // Undo never crosses the switch: no stored history comes back with the image.
            editor_.Document().ForgetHistory(*image);
            // The hourglass while the colours are reduced to a palette.
            const bool reduce = layerViewBits_ == 8;
            if (reduce)
                BeginWait();
            const bool converted = LeaveLayerView(box, layerViewBits_);
            if (reduce)
                EndWait();
            if (converted)
                editor_.Modified = true;
        }
        LayerViewImageRow = -1;
        if (row >= 0)
            editor_.Document().SetCurrentIndex(row);
    }
    box.UpdateView();
    editor_.Canvas().viewport()->update();
}

// ---- The list in layer view ----

void TEditorLayers::FillLayerList(int select)
{
    TibDrawBox& box = editor_.Canvas().Box();
    TIconLayersList* layers = box.Layers();
    QSignalBlocker block(&editor_.ImageList());
    editor_.ImageList().clear();
    if (!layers)
        return;
    TBitmap scratch(1, 1, pf24bit);
    TCanvas measure(scratch);
    int textWidth = 40;
    editor_.List().ListTextHeight = 0;
    std::vector<TImageSize> sizes;
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        const TSize extent = measure.TextExtent(layer.Name);
        textWidth = std::max(textWidth, extent.cx);
        editor_.List().ListTextHeight = std::max(editor_.List().ListTextHeight, extent.cy);
        sizes.push_back({layer.Bitmap().Width(), layer.Bitmap().Height(), 32, false});
    }
    textWidth = std::min(textWidth, 100);
    const TImageListMetrics metrics = MeasureImageList(sizes);
    editor_.List().ThumbColumnWidth = metrics.ThumbColumnWidth;
    const int scrollBar = editor_.ImageList().verticalScrollBar()->sizeHint().width();
    editor_.ImageList().setFixedWidth(
        RightPanelWidth(metrics, 0, textWidth, scrollBar, editor_.Info().Kind == TDocumentKind::Icon) -
        (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : editor_.Palette().PalPanel->width()));
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        auto* item = new QListWidgetItem(layer.Name);
        item->setSizeHint(QSize(0, ImageRowHeight(layer.Bitmap().Height(), editor_.List().ThumbColumnWidth)));
        editor_.ImageList().addItem(item);
    }
    if (select < 0 || select >= editor_.ImageList().count())
        select = 0;
    editor_.ImageList().setCurrentRow(select);
}

void TfmIconOrAni::SelectImage(int index)
{
    if (LayerView()) {
        if (index < 0)
            index = lbIcon_->currentRow() >= 0 ? lbIcon_->currentRow() : canvas_->Box().CurrentLayer();
        layers_.FillLayerList(index);
        layers_.ShowLayer(lbIcon_->currentRow());
        palette_.RefreshPalette();
        panes_->RefreshPreview();
        return;
    }
    if (index >= 0)
        document_->SetCurrentIndex(index);
    list_.FillImageList();
    ShowSubIcon(std::clamp(CurrentIndex(), 0, std::max(0, Icon().Images().Count() - 1)));
}

void TfmIconOrAni::SelectImageAndUpdateView(int index)
{
    SelectImage(index);
    canvas_->Box().UpdateView();
    canvas_->viewport()->update();
    lbIcon_->viewport()->update();
}

void TEditorLayers::ShowLayer(int index)
{
    TibDrawBox& box = editor_.Canvas().Box();
    if (!editor_.LayerView() || !box.Layers() || index < 0 || index >= box.Layers()->Count())
        return;
    if (index != box.CurrentLayer())
        box.SetCurrentLayer(index);
    {
        QSignalBlocker block(&editor_.ImageList());
        editor_.ImageList().setCurrentRow(index);
    }
    editor_.Canvas().viewport()->update();
}

TIconLayer* TEditorLayers::SelectedLayer()
{
    TIconLayersList* layers = editor_.Canvas().Box().Layers();
    const int row = editor_.ImageList().currentRow();
    if (!editor_.LayerView() || !layers || row < 0 || row >= layers->Count())
        return nullptr;
    return layers->GetLayer(row);
}

// ---- Layer commands ----

void TEditorLayers::NewLayer()
{
    TIconLayer* selected = SelectedLayer();
    if (!selected)
        return;
    QString name = IncrementName(selected->Name);
    bool duplicate = false;
    if (!ExecuteNewLayer(name, duplicate, editor_.DialogRunner))
        return;
    // The new layer takes the selected row, and its name within the step, so that the rows
    // shown after it read the name.
    const auto make = [&] {
        if (duplicate)
            DuplicateLayer();
        else
            NewEmptyLayer();
        if (TIconLayer* made = SelectedLayer())
            made->Name = name;
    };
    // The canvas lets this step through on a hidden layer: a new layer is always possible. Every
    // window records it: the steps before it name layers by where they were then.
    editor_.Document().Edit(TStepKind::NewLayer, make, false);
}

void TEditorLayers::NewEmptyLayer()
{
    TIconLayersList* layers = editor_.Canvas().Box().Layers();
    const int row = editor_.ImageList().currentRow();
    if (!layers || row < 0)
        return;
    glint::NewEmptyLayer(*layers, row);
}

void TEditorLayers::DuplicateLayer()
{
    TibDrawBox& box = editor_.Canvas().Box();
    const int row = editor_.ImageList().currentRow();
    if (!editor_.LayerView() || !box.Layers() || row < 0 || row >= box.Layers()->Count())
        return;
    // The copy takes the row, and with it the canvas's layer: the rows follow the step.
    editor_.Document().Edit(TStepKind::DuplicateLayer, [&] { box.Layers()->DuplicateLayer(row); }, false);
}

void TEditorLayers::DeleteLayer()
{
    TibDrawBox& box = editor_.Canvas().Box();
    TIconLayer* layer = SelectedLayer();
    if (!layer || box.Layers()->Count() <= 1)
        return;
    if (Settings.Confirm.ConfirmDLFI) {
        bool again = Settings.Confirm.ConfirmDLFI;
        const bool ok = AskConfirmation(QStringLiteral("Remove \"%1\" layer from the current image?").arg(layer->Name),
                                        again, editor_.DialogRunner);
        Settings.Confirm.ConfirmDLFI = again;
        if (!ok)
            return;
    }
    const int row = editor_.ImageList().currentRow();
    const TDeleteRows rows = DeleteRows(row);
    // The layer shown while the row goes stays the canvas's at its new row: the rows follow the
    // step there.
    editor_.Document().Edit(TStepKind::DeleteLayer, [&] {
        ShowLayer(rows.Shown);
        box.Layers()->DeleteLayer(row);
        box.SetCurrentLayer(rows.Selected);
    }, false);
}

void TEditorLayers::ToggleLayerVisible(int row, bool byBox)
{
    TIconLayersList* layers = editor_.Canvas().Box().Layers();
    if (!editor_.LayerView() || !layers || row < 0 || row >= layers->Count())
        return;
    TIconLayer& layer = *layers->GetLayer(row);
    layer.Hidden = !layer.Hidden;
    if (byBox)
        editor_.Modified = true;
    editor_.SelectImageAndUpdateView(-1);
    editor_.Panes().RefreshPreview();
}

void TEditorLayers::LayerProperties()
{
    TIconLayer* layer = SelectedLayer();
    if (!layer)
        return;
    // A cancelled dialog leaves no step behind: nothing changed.
    struct TCancelled {};
    try {
        // A step of its own kind: the dialog's Visible box must be able to show a hidden layer.
        editor_.Document().Edit(TStepKind::LayerProperties, [&] {
            if (!ExecuteLayerProps(*layer, editor_.DialogRunner))
                throw TCancelled{};
        }, false);
    } catch (const TCancelled&) {
        editor_.SelectImageAndUpdateView(-1);
        return;
    }
    editor_.SelectImageAndUpdateView(-1);
    editor_.Panes().RefreshPreview();
}

namespace {

TAdvancedIcon* DraggedItem(const TDocumentDrag& drag)
{
    TLibraryView* library = drag.From() ? drag.From()->LibraryView() : nullptr;
    return library ? library->CurrentItem() : nullptr;
}

} // namespace

bool TfmIconOrAni::AcceptsDrop(const TDocumentDrag& drag)
{
    return drag.Source() == TDragSource::EditorImageList || DraggedItem(drag);
}

// Images dropped on the tab join the document as images: layer view is left first.
void TfmIconOrAni::Drop(const TDocumentDrag& drag)
{
    if (drag.Source() == TDragSource::EditorImageList) {
        layers_.ShowLayers(false);
        if (const std::unique_ptr<TSubIcon> image = drag.Image())
            panes_->DropSubIcon(*image);
        return;
    }
    // Cursor and animation editors take cursors only.
    if (drag.Source() == TDragSource::IconLibraryGrid && Kind() != TDocumentKind::Icon)
        return;
    if (const TAdvancedIcon* item = DraggedItem(drag)) {
        layers_.ShowLayers(false);
        panes_->DropIcon(*item);
    }
}

} // namespace glint
