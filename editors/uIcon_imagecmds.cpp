// The editor's image commands: next and previous, the sort orders, and the image commands that
// work on layers in layer view.
#include "editors/uIcon_imagecmds.h"

#include "editors/uIcon.h"
#include "editors/model/uIcon_layout.h"
#include "editors/uIcon_panes.h"
#include "editors/model/uIcon_sort.h"

#include "iconformats/AdvancedIcon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"

#include <QListWidget>
#include <QMessageBox>

namespace glint {

namespace {

// Carries out the editor's image commands and sends each to the right view. In layer view the
// navigation, new, delete and duplicate commands act on layers, otherwise on images. Sorting
// builds one key per image, gets an order as a list of old indexes and passes it to the document
// once the canvas is settled. The same keys give the file code the order in which an icon is
// saved.
std::vector<TSortKey> SortKeys(const TAdvancedIcon& icon)
{
    std::vector<TSortKey> keys;
    // Keys are taken in list order, so key i stands for image i and the orders made from them are
    // lists of image indexes.
    for (const auto& image : icon.Images())
        keys.push_back({image->GetWidth(), image->GetHeight(), image->Entry().wBitCount, image->GetBitsPerPixel()});
    return keys;
}

} // namespace

std::vector<int> SavedIconOrder(const TAdvancedIcon& icon)
{
    bool changed = false;
    std::vector<int> order = OrderForVista(SortKeys(icon), changed);
    // An empty list tells WriteFile that the images already stand in the right order and can be
    // saved as they are.
    if (!changed)
        order.clear();
    return order;
}

TEditorImageCommands& TfmIconOrAni::ImageCommands()
{
    if (!imageCommands_)
        imageCommands_ = std::make_unique<TEditorImageCommands>(*this);
    return *imageCommands_;
}

void TEditorImageCommands::NextImage()
{
    // In layer view the list rows are layers, so the step counts rows; otherwise it counts the
    // document's images from the current index.
    if (editor_.LayerView())
        editor_.Layers().ShowLayer(NextRow(editor_.ImageList().currentRow(), editor_.ImageList().count()));
    else
        editor_.ShowSubIcon(NextRow(editor_.CurrentIndex(), editor_.Icon().Images().Count()));
}

void TEditorImageCommands::PrevImage()
{
    if (editor_.LayerView())
        editor_.Layers().ShowLayer(PrevRow(editor_.ImageList().currentRow(), editor_.ImageList().count()));
    else
        editor_.ShowSubIcon(PrevRow(editor_.CurrentIndex(), editor_.Icon().Images().Count()));
}

void TEditorImageCommands::ApplyImageOrder(const std::vector<int>& order)
{
    // Pending canvas work must land in its image before the images change places.
    editor_.SettleCanvas();
    editor_.Document().ApplyImageOrder(order);
}

void TEditorImageCommands::SortImages(int kind)
{
    // Frames are not sorted; ReverseImages turns them round through the document instead.
    if (editor_.Info().Kind == TDocumentKind::Animation)
        return;
    const std::vector<TSortKey> keys = SortKeys(editor_.Icon());
    const int n = int(keys.size());
    std::vector<int> order;
    // Starts as true because only the order for kind 5 reports whether anything moves. The other
    // kinds go on even when the order stays the same.
    bool changed = true;
    QString message;
    switch (kind) {
    case 1: order = OrderBySize(keys); break;
    case 2: order = OrderByDepth(keys); break;
    case 3: order = ReversedOrder(n); break;
    case 4: order = OrderForXP(keys, editor_.Info().Kind == TDocumentKind::Cursor, message); break;
    case 5:
        // In a cursor window the order stays empty, and the size test below sends it to the plain
        // rebuild of the list.
        if (editor_.Info().Kind == TDocumentKind::Icon)
            order = OrderForVista(keys, changed);
        break;
    default: break;
    }
    // Leaves before the modified mark is set: sorting an icon that is already in order does not
    // count as an edit.
    if (!changed)
        return;
    if (order.size() != size_t(n))
        editor_.List().FillImageList(); // a kind this window has no order for: only the list is rebuilt
    else
        ApplyImageOrder(order);
    editor_.Modified = true; // also for a kind without an order, as ever
    // Only kind 4 can fill the message, and it is shown after the new order is in place.
    if (!message.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::Ok, &editor_);
        box.setObjectName(QStringLiteral("SortMessage"));
        ExecDialog(box, editor_.DialogRunner);
    }
}

void TEditorImageCommands::ReverseImages()
{
    if (editor_.AniProject()) {
        editor_.SettleCanvas();
        editor_.Document().ReverseFrames();
        return;
    }
    SortImages(3);
}

// ---- The image commands in layer view ----

void TEditorImageCommands::NewImage(int kind)
{
    // The kind matters to images only; a new layer ignores it.
    if (editor_.LayerView())
        editor_.Layers().NewLayer();
    else
        editor_.Panes().NewImage(kind);
}

void TEditorImageCommands::DeleteImage()
{
    if (editor_.LayerView())
        editor_.Layers().DeleteLayer();
    else
        editor_.Panes().DeleteImage();
}

void TEditorImageCommands::DuplicateImage()
{
    if (editor_.LayerView())
        editor_.Layers().DuplicateLayer();
    else
        editor_.Panes().DuplicateImage();
}

// Converting and resizing are image-view commands (their menu items are hidden in layer view).
void TEditorImageCommands::ConvertImageFormat()
{
    if (!editor_.LayerView())
        editor_.Panes().ConvertImageFormat();
}

void TEditorImageCommands::CanvasSize()
{
    if (!editor_.LayerView())
        editor_.Panes().CanvasSize();
}

} // namespace glint
