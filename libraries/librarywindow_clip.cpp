// The clipboard and the drops of a library window: items copied and pasted as a library holder's
// stream under a private format (any process can write there, so it is read by the checked
// reader), a picture of another program pasted as a new item, items and images dropped on the
// window's tab.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "foundation/clipboard.h"
#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "iconformats/pngimage.h"
#include "libraries/model/library_delete_model.h"
#include "libraries/librarygrid.h"
#include "platform/propertystream.h"
#include "platform/streams.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"

#include <QApplication>
#include <QFileInfo>

#include <optional>

namespace glint {

namespace {

// Ends a short command's busy state on every exit.
struct TBusyScope {
    explicit TBusyScope(TLibraryOperations& operations) : operations_(operations) { operations_.BeginBusy(); }
    ~TBusyScope() { operations_.EndBusy(); }
    TLibraryOperations& operations_;
};

// The picture on the clipboard as one new item, read as an editor's paste reads it (the private
// icon format, PNG data under any name, a bitmap, a vector picture); false without one.
bool PastedPicture(TIconList& into, bool cursor, const QString& name)
{
    auto item = cursor ? std::unique_ptr<TIcon>(std::make_unique<TAdvancedCursor>()) : std::make_unique<TIcon>();
    item->LoadFromClipboard();
    if (item->Images().Count() == 0)
        return false;
    into.AddIcon(name, std::move(item));
    return true;
}

} // namespace

bool TLibraryWindow::CanCopy()
{
    return grid_->GetSelectedCount() > 0;
}

bool TLibraryWindow::CanPaste()
{
    try {
        const TRusClipboard& clipboard = RusClipboard();
        return clipboard.HasFormat(IconListClipboardFormat()) || clipboard.HasFormat(IconClipboardFormat()) ||
               !FindPngClipboardFormat().isEmpty();
    } catch (...) {
        return false;
    }
}

void TLibraryWindow::Copy()
{
    // Nothing of a file changed under the items reaches the clipboard: the window meets the
    // change instead, before the copy and after it (a cut meanwhile).
    if (!SourcesAsRead())
        return;
    std::optional<TBusyScope> busy(std::in_place, *operations_);
    // Copies: the clipboard's stream is written at once, the library keeps its own objects.
    TIconListHolder holder;
    for (int i = 0; i < Items().Count(); ++i) {
        const TIcon& item = *Items().GetIcon(i);
        if (!item.Selected)
            continue;
        auto copy = item.CreateNew();
        copy->Assign(&item);
        holder.IconList.AddIcon(Items().Name(i), std::move(copy));
    }
    TMemoryStream stream;
    TWriter(stream).WriteProperties(holder);
    busy.reset();
    if (!SourcesAsRead())
        return;
    const TBusyScope stillBusy(*operations_);
    // One transaction: the items and the picture reach the system clipboard together.
    const TClipboardOpen open;
    RusClipboard().SetFormat(IconListClipboardFormat(), stream.Bytes());
    const TIcon* current = grid_->GetCurrentSelectedItem();
    // The image the cell shows: in the Windows-sizes view the box also holds the small icon, so
    // the large icon's size is asked for.
    const bool windowsSizes = grid_->View.ViewSize == -2;
    const int width = windowsSizes ? ShellIconWidth : grid_->Geometry.ImageWidth;
    const int height = windowsSizes ? ShellIconWidth : grid_->Geometry.ImageHeight;
    if (current && current->Images().Count() > 0)
        if (const TIconImage* image = current->GetBestImage(width, height, grid_->View.ViewBitDepth))
            CopyIconImageToClipboard(*image, settings_.Colors.BackOfDepth(image->GetBitsPerPixel()), false);
}

void TLibraryWindow::Paste()
{
    operations_->CheckNotBusy();
    TIconListHolder holder;
    if (RusClipboard().HasFormat(IconListClipboardFormat())) {
        const QByteArray bytes = RusClipboard().GetFormat(IconListClipboardFormat());
        if (bytes.isEmpty())
            return;
        TSpanStream stream(bytes);
        TReader(stream).ReadProperties(holder);
    } else if (!PastedPicture(holder.IconList, info_.Kind == TDocumentKind::CursorLibrary,
                              QString::fromLatin1(info_.ItemPrefix) + QString::number(Items().Count() + 1))) {
        return;
    }
    if (holder.IconList.Count() == 0)
        return;
    const TBusyScope busy(*operations_);
    const TPastedRange range = PasteItems(Items(), Sources, holder.IconList, grid_->GetCurrentIndex());
    grid_->Relayout();
    grid_->SelectRange(range.First, range.Last);
    grid_->InvalidateItems(std::min(range.First, range.Last), Items().Count() - 1);
    SetModified(true);
}

void TLibraryWindow::Drop(const TDocumentDrag& drag)
{
    operations_->CheckNotBusy();
    if (drag.Source() == TDragSource::EditorImageList) {
        if (const std::unique_ptr<TIconImage> image = drag.Image()) {
            // Named by the editor document's file name without folder and extension.
            const TDocumentWindow* editor = drag.From();
            const QString name = editor ? QFileInfo(editor->FileName).completeBaseName() : QString();
            auto item = std::make_unique<TIcon>();
            item->Images().Add(image->CreateCopy());
            Items().AddIcon(name, std::move(item));
            grid_->SelectOnly(Items().Count() - 1);
            SetModified(true);
            grid_->Relayout();
            grid_->SetCurrentIndex(Items().Count() - 1);
            UpdateStatus();
        }
        AlignSourceLists(Sources, Items().Count());
        return;
    }
    auto* from = dynamic_cast<TLibraryWindow*>(drag.From());
    // The dragging window meets a change of its files instead of handing lost items over.
    if (!from || !from->SourcesAsRead())
        return;
    BeginWait();
    struct Done {
        ~Done() { EndWait(); }
    } done;
    if (AddSelectedCopies(Items(), Sources, from->Items()) > 0) {
        SetModified(true);
        grid_->Relayout();
        grid_->SetCurrentIndex(Items().Count() - 1);
        grid_->InvalidateGrid();
    }
    UpdateStatus();
}

} // namespace glint
