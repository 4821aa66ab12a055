// Layer view of the editors: the list shows the current image's layers, the canvas edits one
// 32-bit layer; the layer commands (new, duplicate, delete, visibility, properties) and the list's
// two popup menus.
#include "editors/uIcon.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/uIcon_images_model.h"
#include "editors/uIcon_layers_model.h"
#include "editors/uIcon_layout.h"
#include "editors/uIcon_panes.h"

#include "canvas/icobox_widget.h"
#include "canvas/palview.h"
#include "canvas/uLayerProps.h"
#include "foundation/astr.h"
#include "foundation/avcl.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"
#include "shell/AppException.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/confirm.h"
#include "shell/uPatternBG.h"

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

void TfmIconOrAni::ShowLayers(bool on)
{
    if (on == InLayerView)
        return;
    TibDrawBox& box = canvas_->Box();
    if (on) {
        TSubIcon* image = CurrentImage();
        if (!image || current_ < 0)
            return;
        CommitEdits();
        // Both switches start the canvas's history afresh: its changes count for the document.
        changedBefore_ = changedBefore_ || box.GetModified();
        InLayerView = true;
        LayerViewImageRow = current_;
        layerViewBits_ = image->GetBitsPerPixel();
        EnterLayerView(*project_, current_, box);
        SelectImage(0);
    } else {
        box.Selection().CommitSelection();
        changedBefore_ = changedBefore_ || box.GetModified();
        InLayerView = false;
        TSubIcon* image = box.SubIcon();
        // The image may have moved (sorting); its layers go back into it wherever it is.
        const int row = RowOf(Icon(), image);
        if (image) {
            // Undo never crosses the switch: no stored history comes back with the image.
            image->UndoHistory().Clear();
            // The hourglass while the colours are reduced to a palette.
            const bool reduce = layerViewBits_ == 8;
            if (reduce)
                BeginWait();
            const bool converted = LeaveLayerView(box, layerViewBits_);
            if (reduce)
                EndWait();
            if (converted)
                Modified = true;
        }
        LayerViewImageRow = -1;
        if (row >= 0)
            current_ = row;
        FillImageList();
        palette_.RefreshPalette();
        panes_->ShowHotSpot();
        panes_->RefreshPreview();
    }
    box.UpdateView();
    canvas_->viewport()->update();
    if (fmMain) {
        fmMain->UpdateImageActionCaptions();
        fmMain->RequestStatusRefresh();
    }
}

void TfmIconOrAni::ConvertImageToDepth(int bits)
{
    glint::ConvertImageToDepth(canvas_->Box(), bits);
    Modified = true;
}

// ---- The list in layer view ----

void TfmIconOrAni::FillLayerList(int select)
{
    TibDrawBox& box = canvas_->Box();
    TIconLayersList* layers = box.Layers();
    QSignalBlocker block(lbIcon_);
    lbIcon_->clear();
    if (!layers)
        return;
    TBitmap scratch(1, 1, pf24bit);
    TCanvas measure(scratch);
    int textWidth = 40;
    ListTextHeight = 0;
    std::vector<TImageSize> sizes;
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        const TSize extent = measure.TextExtent(layer.Name);
        textWidth = std::max(textWidth, extent.cx);
        ListTextHeight = std::max(ListTextHeight, extent.cy);
        sizes.push_back({layer.Bitmap().Width(), layer.Bitmap().Height(), 32, false});
    }
    textWidth = std::min(textWidth, 100);
    const TImageListMetrics metrics = MeasureImageList(sizes);
    ThumbColumnWidth = metrics.ThumbColumnWidth;
    const int scrollBar = lbIcon_->verticalScrollBar()->sizeHint().width();
    lbIcon_->setFixedWidth(RightPanelWidth(metrics, 0, textWidth, scrollBar, info_.Kind == TDocumentKind::Icon) -
                           (std::max(metrics.Widest, metrics.Tallest) < 128 ? 0 : palette_.PalPanel->width()));
    for (int i = 0; i < layers->Count(); ++i) {
        const TIconLayer& layer = *layers->GetLayer(i);
        auto* item = new QListWidgetItem(layer.Name);
        item->setSizeHint(QSize(0, ImageRowHeight(layer.Bitmap().Height(), ThumbColumnWidth)));
        lbIcon_->addItem(item);
    }
    if (select < 0 || select >= lbIcon_->count())
        select = 0;
    lbIcon_->setCurrentRow(select);
}

void TfmIconOrAni::SelectImage(int index)
{
    if (InLayerView) {
        if (index < 0)
            index = lbIcon_->currentRow() >= 0 ? lbIcon_->currentRow() : canvas_->Box().CurrentLayer();
        FillLayerList(index);
        ShowLayer(lbIcon_->currentRow());
        palette_.RefreshPalette();
        panes_->RefreshPreview();
        return;
    }
    if (index >= 0)
        current_ = index;
    FillImageList();
    ShowSubIcon(std::clamp(current_, 0, std::max(0, Icon().Images().Count() - 1)));
}

void TfmIconOrAni::SelectImageAndUpdateView(int index)
{
    SelectImage(index);
    canvas_->Box().UpdateView();
    canvas_->viewport()->update();
    lbIcon_->viewport()->update();
}

void TfmIconOrAni::ShowLayer(int index)
{
    TibDrawBox& box = canvas_->Box();
    if (!InLayerView || !box.Layers() || index < 0 || index >= box.Layers()->Count())
        return;
    if (index != box.CurrentLayer())
        box.SetCurrentLayer(index);
    {
        QSignalBlocker block(lbIcon_);
        lbIcon_->setCurrentRow(index);
    }
    canvas_->viewport()->update();
}

TIconLayer* TfmIconOrAni::SelectedLayer()
{
    TIconLayersList* layers = canvas_->Box().Layers();
    const int row = lbIcon_->currentRow();
    if (!InLayerView || !layers || row < 0 || row >= layers->Count())
        return nullptr;
    return layers->GetLayer(row);
}

// ---- Layer commands ----

void TfmIconOrAni::NewLayer()
{
    TIconLayer* selected = SelectedLayer();
    if (!selected)
        return;
    QString name = IncrementName(selected->Name);
    bool duplicate = false;
    if (!ExecuteNewLayer(name, duplicate, DialogRunner))
        return;
    const auto make = [&] {
        if (duplicate)
            DuplicateLayer();
        else
            NewEmptyLayer();
    };
    // The canvas lets this step through on a hidden layer: a new layer is always possible.
    if (info_.Kind != TDocumentKind::Animation)
        canvas_->Box().Edit(QStringLiteral("New layer"), make, false);
    else
        make();
    if (TIconLayer* made = SelectedLayer())
        made->Name = name;
    SelectImageAndUpdateView(-1);
}

void TfmIconOrAni::NewEmptyLayer()
{
    TIconLayersList* layers = canvas_->Box().Layers();
    const int row = lbIcon_->currentRow();
    if (!layers || row < 0)
        return;
    glint::NewEmptyLayer(*layers, row);
    Modified = true;
    FillLayerList(row);
}

void TfmIconOrAni::DuplicateLayer()
{
    TibDrawBox& box = canvas_->Box();
    const int row = lbIcon_->currentRow();
    if (!InLayerView || !box.Layers() || row < 0 || row >= box.Layers()->Count())
        return;
    box.Edit(QStringLiteral("Duplicate image"), [&] { box.Layers()->DuplicateLayer(row); }, false);
    Modified = true;
    SelectImageAndUpdateView(row);
}

void TfmIconOrAni::DeleteLayer()
{
    TibDrawBox& box = canvas_->Box();
    TIconLayer* layer = SelectedLayer();
    if (!layer || box.Layers()->Count() <= 1)
        return;
    if (Settings.ConfirmDLFI) {
        bool again = Settings.ConfirmDLFI;
        const bool ok = AskConfirmation(QStringLiteral("Remove \"%1\" layer from the current image?").arg(layer->Name),
                                        again, DialogRunner);
        Settings.ConfirmDLFI = again;
        if (!ok)
            return;
    }
    const int row = lbIcon_->currentRow();
    const TDeleteRows rows = DeleteRows(row);
    box.Edit(QStringLiteral("Delete image"), [&] {
        ShowLayer(rows.Shown);
        box.Layers()->DeleteLayer(row);
    }, false);
    Modified = true;
    SelectImageAndUpdateView(rows.Selected);
}

void TfmIconOrAni::ToggleLayerVisible(int row, bool byBox)
{
    TIconLayersList* layers = canvas_->Box().Layers();
    if (!InLayerView || !layers || row < 0 || row >= layers->Count())
        return;
    TIconLayer& layer = *layers->GetLayer(row);
    layer.Hidden = !layer.Hidden;
    if (byBox)
        Modified = true;
    SelectImageAndUpdateView(-1);
    panes_->RefreshPreview();
}

void TfmIconOrAni::LayerProperties()
{
    TIconLayer* layer = SelectedLayer();
    if (!layer)
        return;
    bool changed = false;
    canvas_->Box().Edit(QStringLiteral("Layer properties"), [&] { changed = ExecuteLayerProps(*layer, DialogRunner); },
                        false);
    if (!changed)
        return;
    SelectImageAndUpdateView(-1);
    SetModified(true);
    panes_->RefreshPreview();
}

// ---- Mouse ----

bool TfmIconOrAni::ListMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    LayerGlyphClicked = false;
    if (!InLayerView || button != Qt::LeftButton)
        return false;
    QListWidgetItem* item = lbIcon_->itemAt(pos);
    if (!item)
        return false;
    const QRect r = lbIcon_->visualItemRect(item);
    if (!InLayerGlyph(TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, ThumbColumnWidth, pos.x(), pos.y()))
        return false;
    ToggleLayerVisible(lbIcon_->row(item), true);
    LayerGlyphClicked = true;
    return true;
}

void TfmIconOrAni::ListDblClick()
{
    if (InLayerView && !LayerGlyphClicked)
        LayerProperties();
}

// ---- Popup menus ----

void TfmIconOrAni::AskListColor()
{
    int pattern = Settings.ListBGStyle;
    TColor c1 = Settings.List, c2 = Settings.List2;
    if (!AskBackgroundStyle(pattern, c1, c2, 0, 0, 0x8000000F, 0xFFFFFF, DialogRunner))
        return;
    Settings.ListBGStyle = pattern;
    Settings.List = c1;
    Settings.List2 = c2;
    lbIcon_->viewport()->update();
}

void TfmIconOrAni::BuildListPopups()
{
    const bool ani = info_.Kind == TDocumentKind::Animation;
    const bool iconWindow = info_.Kind == TDocumentKind::Icon;
    auto item = [this](QMenu* menu, const QString& text, const char* name, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, Guard(std::move(run)));
        return action;
    };
    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pmList"));
    item(pmList, ani ? QStringLiteral("&Insert New Frame...") : QStringLiteral("&New Image..."), "pmListNew",
         [this] { ImageCommands().NewImage(0); });
    QAction* listDelete = item(pmList, ani ? QStringLiteral("&Delete Frame") : QStringLiteral("&Delete Image"),
                               "pmListDelete", [this] { ImageCommands().DeleteImage(); });
    item(pmList, ani ? QStringLiteral("D&uplicate Frame") : QStringLiteral("D&uplicate Image"), "pmListDup",
         [this] { ImageCommands().DuplicateImage(); });
    item(pmList, ani ? QStringLiteral("Convert All Frames...") : QStringLiteral("Convert Image..."),
         "pmListConvert", [this] { ImageCommands().ConvertImageFormat(); });
    if (!ani)
        item(pmList, QStringLiteral("Save Image..."), "pmListSave", [this] { ImageCommands().ExportImage(); });
    // The frame times: the main window's commands themselves.
    if (ani && fmMain) {
        pmList->addSeparator();
        for (const char* name : {"aAniTime", "aAniTimeInc", "aAniTimeDec"})
            if (QAction* a = fmMain->Action(QLatin1String(name)))
                pmList->addAction(a);
    }
    pmList->addSeparator();
    item(pmList, QStringLiteral("List Color..."), "pmListColor", [this] { AskListColor(); });
    connect(pmList, &QMenu::aboutToShow, this,
            [this, listDelete] { listDelete->setEnabled(Icon().Images().Count() > 1); });

    pmLayer = new QMenu(this);
    pmLayer->setObjectName(QStringLiteral("pmLayer"));
    // The cursor editors word these as the main window's actions do.
    item(pmLayer, iconWindow ? QStringLiteral("&New Layer...") : QStringLiteral("&Insert New Layer..."), "pmLayerNew",
         [this] { ImageCommands().NewImage(0); });
    item(pmLayer, iconWindow ? QStringLiteral("Du&plicate Layer") : QStringLiteral("D&uplicate Layer"), "pmLayerDup",
         [this] { ImageCommands().DuplicateImage(); });
    QAction* layerDelete = item(pmLayer, QStringLiteral("&Delete Layer"), "pmLayerDel", [this] { ImageCommands().DeleteImage(); });
    pmLayer->addSeparator();
    QAction* visible = item(pmLayer, QStringLiteral("&Visible Layer"), "pmLayerShow",
                            [this] { ToggleLayerVisible(lbIcon_->currentRow(), false); });
    visible->setCheckable(true);
    item(pmLayer, QStringLiteral("&Layer Properties..."), "pmLayerProps", [this] { LayerProperties(); });
    if (iconWindow)
        item(pmLayer, QStringLiteral("Save Layer..."), "pmLayerSave", [this] { ExportLayer(); });
    pmLayer->addSeparator();
    item(pmLayer, QStringLiteral("List Color..."), "pmLayerColor", [this] { AskListColor(); });
    connect(pmLayer, &QMenu::aboutToShow, this, [this, layerDelete, visible] {
        const TIconLayersList* layers = canvas_->Box().Layers();
        layerDelete->setEnabled(layers && layers->Count() > 1);
        const TIconLayer* layer = SelectedLayer();
        visible->setChecked(layer && !layer->Hidden);
    });
    lbIcon_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbIcon_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        (InLayerView ? pmLayer : pmList)->popup(lbIcon_->viewport()->mapToGlobal(at));
    });
}

// Images dropped on the tab join the document as images: layer view is left first.
void TfmIconOrAni::DropIcon()
{
    ShowLayers(false);
    panes_->DropIcon();
}

void TfmIconOrAni::DropSubIcon()
{
    ShowLayers(false);
    panes_->DropSubIcon();
}

} // namespace glint
