// The item commands of the library windows: new, edit, properties, rename, name correction,
// duplicate, split, combine, sort and saving one item; the view commands of the Display menu;
// and the link that editors of the items use.
#include "libraries/librarywindow_commands.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_export_ui.h"

#include "foundation/filesystem.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/model/iconeditor_images_model.h"
#include "editors/iconeditor_files.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/palettesources.h"
#include "libraries/librarygrid.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/model/iconorder.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/iconproperties_dialog.h"
#include "dialogs/value_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace glint {

namespace {


} // namespace

// ---- new and edit ----

void TLibraryItemCommands::NewItem()
{
    // The blank image is made as File > New makes it: black under a full mask, so every pixel
    // starts transparent (white under the mask would show inverted).
    TBitmap bitmap;
    // An image list's new item takes the list's own size, depth and palette without asking, even
    // when the setting below asks for a format.
    if (window_.IsImageList && info_.Kind == TDocumentKind::IconLibrary) {
        MakeBlankImage(bitmap, window_.ImageListInfo.Width, window_.ImageListInfo.Height, window_.ImageListInfo.BPP,
                       window_.ImageListInfo.PalFile, false);
    } else if (TAppWindows* windows = window_.KeptWindows(); settings_.Images.ChooseInitalImageFormat && windows) {
        TNewImageDialog& dialog = NewImageForm(*windows);
        dialog.Module = window_.DataModule();
        dialog.setWindowTitle(QString::fromLatin1(info_.NewItemCaption));
        dialog.SourceIcon = nullptr;
        dialog.SourceImage = nullptr;
        dialog.ConvertMode = false;
        dialog.cbFuture->setVisible(true);
        // This branch runs only while the setting is on, so the box starts cleared. Ticking it
        // turns the setting off, and the next new item takes the stored size and depth in the last
        // branch.
        dialog.cbFuture->setChecked(!settings_.Images.ChooseInitalImageFormat);
        if (ExecDialog(dialog, window_.DialogRunner) != QDialog::Accepted)
            return;
        // Reached only on OK: a cancelled dialog leaves the setting as it was, whatever the box
        // says.
        settings_.Images.ChooseInitalImageFormat = !dialog.cbFuture->isChecked();
        // The icon library takes named palettes as the icon editor does; the cursor library
        // palette files only.
        MakeBlankImage(bitmap, dialog.ChosenWidth, dialog.ChosenHeight, dialog.ChosenDepth, dialog.GetPaletteName(),
                       info_.Kind == TDocumentKind::IconLibrary);
    } else {
        // A stored 0 stands for the defaults.
        const TImageSettings& images = settings_.Images;
        // Each value falls back on its own: a stored width of 48 with height 0 and depth 0 gives
        // 48 x 32 at 24 bits.
        MakeBlankImage(bitmap, images.NewIconW > 0 ? images.NewIconW : 32, images.NewIconH > 0 ? images.NewIconH : 32,
                       images.NewIconBPP > 0 ? images.NewIconBPP : 24, images.NewIconPal, false);
    }
    auto item = std::make_unique<TIcon>();
    item->Images().AddBitmap(bitmap, nullptr, 255);
    // Names may repeat after deletions; Correct Names makes them unique.
    items_.AddIcon(QString::fromLatin1(info_.ItemPrefix) + QString::number(items_.Count() + 1), std::move(item));
    window_.ItemsChanged();
    // The new item was appended, so it is the last one. It has to be selected before EditItem
    // below, which takes no argument and opens the grid's current item.
    window_.SelectLastItem();
    window_.update();
    QCoreApplication::processEvents();
    if (settings_.Program.EditIconAfterCreateInLibrary)
        window_.EditItem();
}

// Opens the current item in an editor, or brings forward the one that already holds it. The source
// files are checked before the editor takes its copy and the item's bytes again after it; the
// editor is shown only when both checks pass.
void TLibraryWindow::EditItem()
{
    const int index = grid_->GetCurrentIndex();
    if (index < 0)
        return;
    TIcon* item = Items().GetIcon(index);
    if (item->Images().Count() == 0)
        return;
    // An editor never takes an item of a file changed under it.
    if (!SourcesAsRead())
        return;
    // The item is recognised by its address, not its index or name, so an editor is still found
    // after a sort or a rename. Without this a second editor could write back over the first one's
    // changes.
    for (TDocumentWindow* document : LinkedEditors())
        if (static_cast<TIconEditorWindow*>(document)->Document().LibraryItem == item) {
            document->ShowAndActivate();
            return;
        }
    TIconEditorWindow* editor = info_.EditorKind == TDocumentKind::Cursor ? static_cast<TIconEditorWindow*>(new TCursorWindow(settings_))
                                                                     : static_cast<TIconEditorWindow*>(new TIconWindow(settings_));
    editor->Files().OpenFromLibrary(this, index);
    // Copy, then look: a copy made after the file changed is another file's picture.
    for (int k = 0; k < item->ImagesAsRead().Count(); ++k)
        if (!item->ImagesAsRead()[k]->FileBytesIntact()) {
            // The unshown editor is cut from the library and marked unmodified before it closes,
            // so that nothing of its copy counts as work to keep or goes back into the item.
            // SourcesAsRead then lets this window meet the change.
            editor->Document().LibraryLink = nullptr;
            editor->SetModified(false);
            editor->CloseDocument();
            SourcesAsRead();
            return;
        }
    editor->ShowAndActivate();
}

// ---- the editors' link ----

int TLibraryWindow::IndexOfItem(const TIcon* item) const
{
    // A linear search by address. The pointer is only compared, not followed, so an item no longer
    // in the library gives -1, as null does.
    for (int i = 0; item && i < Items().Count(); ++i)
        if (Items().GetIcon(i) == item)
            return i;
    return -1;
}

// For an editor that has changed an item in place. The cached cell pictures go before the repaint,
// which could otherwise draw the old one again.
void TLibraryWindow::ItemWrittenBack()
{
    grid_->DropImageCache();
    grid_->InvalidateGrid();
    SetModified(true);
}

// Looks up each linked editor's item afresh, since its index may have moved. The caption update
// must accept -1, the answer for an item the library no longer holds.
void TLibraryWindow::RefreshEditorCaptions()
{
    for (TDocumentWindow* document : LinkedEditors()) {
        auto* editor = static_cast<TIconEditorWindow*>(document);
        editor->Files().UpdateLibraryCaption(IndexOfItem(editor->Document().LibraryItem));
    }
}

// ---- properties and names ----

void TLibraryWindow::GetItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) const
{
    // The library's own file and the item's index are the answer unless a recorded source replaces
    // them below. An index out of range gives -1 and an empty name, but still the library's file
    // name.
    sourceName = FileName;
    indexInSource = index;
    if (index < 0 || index >= Items().Count()) {
        itemName.clear();
        indexInSource = -1;
        return;
    }
    itemName = Items().Name(index);
    // The source lists may be shorter than the item list; an item past their end counts as the
    // library's own.
    if (index >= Sources.Count())
        return;
    // With three source files, item 7 recorded as source 2, index 4 gives SourceFiles[2] and 4.
    // Source -1, or 3, which is past the list, gives the library's file and 7: an index within a
    // source is used only together with that source's name.
    const int source = Sources.SourceOf(index);
    indexInSource = Sources.IndexOf(index);
    if (source < 0)
        indexInSource = index;
    else if (source < Sources.SourceFiles.size())
        sourceName = Sources.SourceFiles[source];
    else
        indexInSource = index;
}

void TLibraryItemCommands::ShowItemProperties()
{
    const int index = grid_.GetCurrentIndex();
    if (index < 0)
        return;
    int indexInSource = 0;
    QString source, name;
    window_.GetItemSourceInfo(index, indexInSource, source, name);
    const QString old = name;
    // The dialog edits name in place, so the comparison with old must stay after the call. An
    // accepted dialog with the name unchanged does not mark the library modified.
    if (ShowIconProperties(*items_.GetIcon(index), source, indexInSource,
                           window_.Kind() == TDocumentKind::CursorLibrary, true, name, window_.DialogRunner,
                           window_.DataModule()) &&
        name != old) {
        items_.SetName(index, name);
        window_.SetModified(true);
        grid_.InvalidateGrid();
        window_.ShowCurrentItemStatus();
    }
}

// Gives all selected items names made from one typed text. The current item's name is proposed
// even if that item is not selected; without a current item, the first selected one's is.
void TLibraryItemCommands::RenameItems()
{
    QString proposal;
    if (const int current = grid_.GetCurrentIndex(); current >= 0)
        proposal = items_.Name(current);
    else
        for (int i = 0; i < items_.Count(); ++i)
            if (items_.GetIcon(i)->Selected) {
                proposal = items_.Name(i);
                break;
            }
    QInputDialog dialog(&window_);
    dialog.setObjectName(QStringLiteral("RenameQuery"));
    dialog.setWindowTitle(QString::fromLatin1(info_.RenameCaption));
    dialog.setLabelText(QStringLiteral("New name"));
    dialog.setTextValue(proposal);
    if (ExecDialog(dialog, window_.DialogRunner) != QDialog::Accepted)
        return;
    const QString text = dialog.textValue().trimmed();
    window_.SetModified(true);
    // old and selected are filled in step, so names[k] belongs to item selected[k]: with items 2
    // and 5 selected, names[0] goes to item 2 and names[1] to item 5. RenamedNames has to return
    // one name for each it is given, in the same order.
    QStringList old;
    std::vector<int> selected;
    for (int i = 0; i < items_.Count(); ++i)
        if (items_.GetIcon(i)->Selected) {
            selected.push_back(i);
            old << items_.Name(i);
        }
    const QStringList names = RenamedNames(old, text);
    for (size_t k = 0; k < selected.size(); ++k)
        items_.SetName(selected[k], names[qsizetype(k)]);
    window_.RefreshEditorCaptions();
    grid_.InvalidateGrid();
    // Panel 0 names the current item.
    window_.ShowCurrentItemStatus();
}

// Runs the name check as a long operation that Stop can end. With ask false the Ask hook stays
// unset, so this method puts no question to the user.
void TLibraryItemCommands::CorrectNames(bool ask)
{
    TLibraryWindow::TLongOperation operation(window_, false);
    TCorrectNamesHooks hooks;
    if (ask)
        hooks.Ask = [this](int a, int b) {
            // Items are counted from 0 here and from 1 for the user: a clash of items 0 and 4 is
            // told as 1 and 5.
            return window_.Ask(QStringLiteral("Names must be different for items %1 and %2. Rename all automatically?")
                           .arg(a + 1)
                           .arg(b + 1),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Information) == QMessageBox::Yes;
        };
    hooks.Progress = [this](int position) {
        window_.ShowStatus(0, QStringLiteral("Checking: %1").arg(position));
        // Lets a waiting click on Stop be handled before the flag is read on the next line; false
        // tells the check to end.
        QCoreApplication::processEvents();
        return !window_.StopRequested;
    };
    if (CorrectItemNames(items_, hooks))
        window_.SetModified(true);
    grid_.InvalidateGrid();
}

// ---- duplicate, split, combine, sort ----

void TLibraryItemCommands::DuplicateItem()
{
    operations_.CheckNotBusy();
    if (!grid_.GetCurrentSelectedItem())
        return;
    const int index = grid_.GetCurrentIndex();
    // The qualified name is needed: inside this method the plain one would find the member itself,
    // not the free function that copies the item. It returns the index of the copy, which becomes
    // the current item.
    const int copy = glint::DuplicateItem(items_, window_.Sources, index);
    window_.ItemsChanged();
    grid_.SetCurrentIndex(copy);
    // Repaints from the original to the last item, as an inserted copy moves those behind it.
    grid_.InvalidateItems(index, items_.Count() - 1);
}

void TLibraryItemCommands::SplitItems()
{
    operations_.CheckNotBusy();
    SplitSelectedItems(items_, window_.Sources);
    window_.ItemsChanged();
    window_.UpdateStatus();
}

void TLibraryItemCommands::CombineItems()
{
    operations_.CheckNotBusy();
    // The images are put in order by depth through the function passed in, which keeps the model
    // routine free of the sort's code. A negative target means nothing was combined, and the
    // window is left as it is.
    const int target = CombineSelectedItems(items_, window_.Sources, settings_.Images.SortSubIcons,
                                            [](TIcon& icon) { SortIconImagesByDepth(icon); });
    if (target < 0)
        return;
    window_.ItemsChanged();
    grid_.SetCurrentIndex(target);
}

void TLibraryItemCommands::SortItems(int kind)
{
    operations_.CheckNotBusy();
    // With fewer than two items there is nothing to order, and the library must not be marked
    // modified.
    if (items_.Count() < 2)
        return;
    BeginWait();
    // Ends the wait on every way out, also when the sort throws.
    struct Wait {
        ~Wait() { EndWait(); }
    } wait;
    glint::SortItems(items_, window_.Sources, kind);
    window_.SetModified(true);
    grid_.InvalidateGrid();
}

// ---- one item to a file ----

void TLibraryExports::SaveItemAs()
{
    TLibraryGrid& grid = grid_;
    TIconList& items = items_;
    TIcon* item = grid.GetCurrentSelectedItem();
    TCommonDialogs* module = window_.DataModule();
    if (!item || item->Images().Count() == 0 || !module || !module->SaveIconDialog)
        return;
    const int index = grid.GetCurrentIndex();
    TFileDialogBase& dialog = *module->SaveIconDialog;
    if (!settings_.Images.StoreSaveFileExt)
        dialog.FilterIndex = 1;
    // The folder comes from the name the previous save left in the shared dialog, so saves go on
    // in the same folder. With "/icons/a.ico" there, the proposal starts with "/icons/".
    const QString folder = dialog.FileName.isEmpty() ? QString() : QFileInfo(dialog.FileName).path() + QLatin1Char('/');
    // The name proposed as the export names files: a name may hold '/' or ".." that would lead
    // out of the folder, or characters a file name cannot hold.
    dialog.FileName = folder + MakeSafeFileName(items.Name(index).left(255));
    // The sources are checked after the dialog closes, because a file may change while it is open;
    // a cancelled dialog skips the check.
    if (!dialog.Execute() || !window_.SourcesAsRead())
        return;
    TIconImage* image = item->GetBestImage(grid.Geometry.ImageWidth, grid.Geometry.ImageHeight,
                                         grid.View.ViewBitDepth);
    QString fileName = dialog.FileName;
    // Has to be made before the save and live through it. Nothing reads the variable: its lifetime
    // is what matters, so it must not become a temporary.
    const TCommitOnlyIf intact = window_.ItemsStayRead();
    if (window_.Kind() == TDocumentKind::CursorLibrary)
        SaveCursorAsFormat(item, image, dialog.SelectedExt(), items.Name(index), fileName, settings_.Colors,
                           settings_.Images.xpmchartype);
    else
        SaveIconAsFormat(item, image, dialog.SelectedExt(), items.Name(index), true, fileName, settings_.Colors,
                         settings_.Images.xpmchartype);
    // An empty name after the save means no file was written, so neither the dialog's name nor the
    // window is told of one.
    if (fileName.isEmpty())
        return;
    // Kept without its extension: "/icons/a.ico" is stored as "/icons/a".
    dialog.FileName = QFileInfo(fileName).path() + QLatin1Char('/') + QFileInfo(fileName).completeBaseName();
    window_.FileWritten(fileName);
}

// Returns a copy of the view settings, so later changes to the grid do not reach a look already
// taken.
TLibraryView::TGridLook TLibraryWindow::GridLook() const
{
    const TGridViewSettings& v = grid_->View;
    TGridLook look;
    look.ViewSize = v.ViewSize;
    look.ViewDepth = v.ViewBitDepth;
    look.Captions = v.ShowCaptions;
    look.Formats = v.ShowFormats;
    look.Exact = v.ExactFormats;
    look.Proportions = v.StoreProportions;
    look.Enlarge = v.EnlargeSmall;
    return look;
}

} // namespace glint
