// The editor's image commands: next and previous, the sort orders, and the image commands that
// work on layers in layer view.
#include "editors/iconeditor_imagecmds.h"

#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_layout.h"
#include "editors/iconeditor_panes.h"
#include "editors/model/iconeditor_sort.h"

#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"

#include <QListWidget>
#include <QMessageBox>

namespace glint {

namespace {

// Builds one key per image in list order, so a key's place is the image's row. The order functions
// can then answer with rows of the unsorted icon. An icon without images gives an empty vector.
std::vector<TSortKey> SortKeys(const TIcon& icon)
{
    std::vector<TSortKey> keys;
    for (const auto& image : icon.Images())
        keys.push_back({image->GetWidth(), image->GetHeight(), image->Entry().wBitCount, image->GetBitsPerPixel()});
    return keys;
}

} // namespace

// Computes the order without moving anything in the icon. The result is emptied unless
// OrderForVista sets changed, so a caller can take an empty vector as "save as it stands".
std::vector<int> SavedIconOrder(const TIcon& icon)
{
    bool changed = false;
    std::vector<int> order = OrderForVista(SortKeys(icon), changed);
    if (!changed)
        order.clear();
    return order;
}

void TEditorImageCommands::NextImage()
{
    // In layer view the rows come from the list widget, because they stand for layers there and
    // the document's current index counts images.
    if (document_.LayerView())
        layers_.ShowLayer(NextRow(list_.Widget().currentRow(), list_.Widget().count()));
    else
        view_.ShowIconImage(NextRow(document_.CurrentIndex(), document_.Icon().Images().Count()));
}

void TEditorImageCommands::PrevImage()
{
    if (document_.LayerView())
        layers_.ShowLayer(PrevRow(list_.Widget().currentRow(), list_.Widget().count()));
    else
        view_.ShowIconImage(PrevRow(document_.CurrentIndex(), document_.Icon().Images().Count()));
}

void TEditorImageCommands::ApplyImageOrder(const std::vector<int>& order)
{
    document_.ApplyImageOrder(order);
}

void TEditorImageCommands::SortImages(int kind)
{
    // Animations are never sorted here; their reversal takes the separate path in ReverseImages.
    if (info_.Kind == TDocumentKind::Animation)
        return;
    const std::vector<TSortKey> keys = SortKeys(document_.Icon());
    const int n = int(keys.size());
    std::vector<int> order;
    // Starts as true so that kinds 1 to 4 pass the test below. Only OrderForVista, for kind 5 in
    // an icon window, can clear it.
    bool changed = true;
    QString message;
    switch (kind) {
    case 1: order = OrderBySize(keys); break;
    case 2: order = OrderByDepth(keys); break;
    case 3: order = ReversedOrder(n); break;
    case 4: order = OrderForXP(keys, info_.Kind == TDocumentKind::Cursor, message); break;
    case 5:
        if (info_.Kind == TDocumentKind::Icon)
            order = OrderForVista(keys, changed);
        break;
    default: break;
    }
    // An icon already in the Vista order ends here, so it is neither reordered nor marked
    // modified.
    if (!changed)
        return;
    // An order is applied only if it covers every image. Kind 5 in a cursor window leaves it
    // empty, so with two images the sizes 0 and 2 differ and the list is refilled instead.
    if (order.size() != size_t(n))
        list_.FillImageList(); // a kind this window has no order for: only the list is rebuilt
    else
        ApplyImageOrder(order);
    document_.MarkModified(); // also for a kind without an order, as ever
    // Only OrderForXP can fill the message, and it is shown after the new order is in place.
    if (!message.isEmpty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), message, QMessageBox::Ok, &window_);
        box.setObjectName(QStringLiteral("SortMessage"));
        ExecDialog(box, environment_.DialogRunner());
    }
}

void TEditorImageCommands::ReverseImages()
{
    // The project's frames are reversed by the document itself, because SortImages returns at once
    // for an animation.
    if (document_.AniProject()) {
        document_.ReverseFrames();
        return;
    }
    SortImages(3);
}

// ---- The image commands in layer view ----

void TEditorImageCommands::NewImage(int kind)
{
    // The kind is passed on only in image view; a new layer takes none.
    if (document_.LayerView())
        layers_.NewLayer();
    else
        panes_.NewImage(kind);
}

void TEditorImageCommands::DeleteImage()
{
    if (document_.LayerView())
        layers_.DeleteLayer();
    else
        panes_.DeleteImage();
}

void TEditorImageCommands::DuplicateImage()
{
    if (document_.LayerView())
        layers_.DuplicateLayer();
    else
        panes_.DuplicateImage();
}

// Converting and resizing are image-view commands (their menu items are hidden in layer view).
void TEditorImageCommands::ConvertImageFormat()
{
    if (!document_.LayerView())
        panes_.ConvertImageFormat();
}

void TEditorImageCommands::CanvasSize()
{
    if (!document_.LayerView())
        panes_.CanvasSize();
}

} // namespace glint
