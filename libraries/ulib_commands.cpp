// The item commands of the library windows: new, edit, properties, rename, name correction,
// duplicate, split, combine, sort and saving one item; the view commands of the Display menu;
// and the link that editors of the items use.
#include "libraries/ulib.h"

#include "foundation/afilesys.h"
#include "editors/uIcon.h"
#include "graphics/agrutil.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/CursorLibrary.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/apalfiles.h"
#include "libraries/ulocalgrid.h"
#include "platform/TBitmap.h"
#include "shell/Main.h"
#include "shell/Settings.h"
#include "shell/aselcolor16Ex.h"
#include "shell/dmu.h"
#include "shell/dmu_save.h"
#include "shell/iconorder.h"
#include "shell/icodlg.h"
#include "shell/newimage.h"
#include "shell/uiconprops.h"
#include "shell/uselTrack.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace glint {

namespace {

// Does nothing when the main window or its first panel is absent, so a command can report progress
// without testing for either.
void SetPanel0(const QString& text)
{
    if (fmMain && fmMain->StatusPanel(0))
        fmMain->StatusPanel(0)->setText(text);
}

} // namespace

// ---- new and edit ----

void TfmLibBase::NewItem()
{
    // The new item's picture takes its format from one of three places: the image list this
    // library stands for, the dialog, or the stored defaults.
    std::unique_ptr<TBitmap> bitmap;
    // An image list has one recorded depth, palette and size, so nothing is asked and the new
    // picture takes exactly these.
    if (IsImageList && info_.Kind == TDocumentKind::IconLibrary) {
        bitmap = NewBitmapWithPaletteFile(BitsToPixelFormat(ImageListInfo.BPP), ImageListInfo.PalFile,
                                          ImageListInfo.Width, ImageListInfo.Height, clWhite);
    } else if (Settings.ChooseInitalImageFormat) {
        // The dialog is reached through a reference and not built here, so the fields this command
        // relies on are set before it is shown.
        TfmNewImage& dialog = NewImageForm();
        dialog.setWindowTitle(QString::fromLatin1(info_.NewItemCaption));
        dialog.SourceIcon = nullptr;
        dialog.SourceImage = nullptr;
        dialog.ConvertMode = false;
        dialog.cbFuture->setVisible(true);
        // The box is the inverse of the setting. This branch runs only while the setting is true,
        // so the box starts clear; ticking it stores false below, and the next new item goes
        // straight to the stored defaults.
        dialog.cbFuture->setChecked(!Settings.ChooseInitalImageFormat);
        if (ExecDialog(dialog, DialogRunner) != QDialog::Accepted)
            return;
        // Reached only after the dialog was accepted, so cancelling changes neither the setting
        // nor the library.
        Settings.ChooseInitalImageFormat = !dialog.cbFuture->isChecked();
        bitmap = NewBitmapWithPaletteFile(BitsToPixelFormat(dialog.ChosenDepth), dialog.GetPaletteName(),
                                          dialog.ChosenWidth, dialog.ChosenHeight, clWhite);
    } else {
        bitmap = NewBitmapWithPaletteFile(BitsToPixelFormat(Settings.NewIconBPP), Settings.NewIconPal,
                                          Settings.NewIconW, Settings.NewIconH, clWhite);
    }
    // The item gets its picture before the collection takes ownership of it, because EditItem and
    // SaveItemAs refuse an item without images.
    auto item = std::make_unique<TAdvancedIcon>();
    item->Images().AddBitmap(*bitmap, nullptr, 255);
    // Names may repeat after deletions; Correct Names makes them unique.
    Items().AddIcon(QString::fromLatin1(info_.ItemPrefix) + QString::number(Items().Count() + 1), std::move(item));
    // The order matters: the window first learns of the added item, then selects it, and EditItem
    // below works on whatever the grid holds as current.
    ItemsChanged();
    SelectLastItem();
    update();
    // Pending events run now so that the library can repaint with the new item before an editor
    // may open.
    QCoreApplication::processEvents();
    if (Settings.EditIconAfterCreateInLibrary)
        EditItem();
}

// Keeps to one editor per item: an editor already linked to the current item is brought forward,
// and a new one is opened only when the search finds none.
void TfmLibBase::EditItem()
{
    const int index = grid_->GetCurrentIndex();
    if (index < 0)
        return;
    TAdvancedIcon* item = Items().GetIcon(index);
    if (item->Images().Count() == 0)
        return;
    // Editors are matched by the item's address, since names may repeat and an index changes when
    // the items are sorted.
    for (TfmChildAbstract* document : LinkedEditors())
        if (static_cast<TfmIconOrAni*>(document)->LibraryItem == item) {
            document->ShowAndActivate();
            return;
        }
    // The casts give both branches of the conditional the common base type, which the calls below
    // work through.
    TfmIconOrAni* editor = info_.EditorKind == TDocumentKind::Cursor ? static_cast<TfmIconOrAni*>(new TfmCursor)
                                                                     : static_cast<TfmIconOrAni*>(new TfmIcon);
    editor->OpenFromLibrary(this, index);
    editor->ShowAndActivate();
}

// ---- the editors' link ----

int TfmLibBase::IndexOfItem(const TAdvancedIcon* item) const
{
    // A null item fails the loop condition at once and so yields -1, the same answer as an item
    // that is not in this library.
    for (int i = 0; item && i < Items().Count(); ++i)
        if (Items().GetIcon(i) == item)
            return i;
    return -1;
}

// The cached pictures go before the repaint is asked for; otherwise the grid could draw the item
// as it was before the editor changed it.
void TfmLibBase::ItemWrittenBack()
{
    grid_->DropImageCache();
    grid_->InvalidateGrid();
    SetModified(true);
}

// Each editor's position is looked up afresh from its item pointer, so captions stay right after
// items move. An editor whose item is not found is given -1.
void TfmLibBase::RefreshEditorCaptions()
{
    for (TfmChildAbstract* document : LinkedEditors()) {
        auto* editor = static_cast<TfmIconOrAni*>(document);
        editor->UpdateLibraryCaption(IndexOfItem(editor->LibraryItem));
    }
}

// ---- properties and names ----

void TfmLibBase::GetItemSourceInfo(int index, int& indexInSource, QString& sourceName, QString& itemName) const
{
    // The library's own file and position are the answer unless the source records below give a
    // better one.
    sourceName = FileName;
    indexInSource = index;
    // An index out of range gives an empty name and -1, while the source name stays the library's
    // file.
    if (index < 0 || index >= Items().Count()) {
        itemName.clear();
        indexInSource = -1;
        return;
    }
    itemName = Items().Name(index);
    // The source records may be fewer than the items; an item past their end keeps the defaults.
    if (index >= Sources.Count())
        return;
    const int source = Sources.SourceOf(index);
    // With three source files, item 7 recorded as source 2, index 4 gives SourceFiles[2] and 4.
    // Recorded as source -1 or 3, it gives the library's file and 7, because an index from another
    // file would be wrong beside this library's name.
    indexInSource = Sources.IndexOf(index);
    if (source < 0)
        indexInSource = index;
    else if (source < Sources.SourceFiles.size())
        sourceName = Sources.SourceFiles[source];
    else
        indexInSource = index;
}

void TfmLibBase::ShowItemProperties()
{
    const int index = grid_->GetCurrentIndex();
    if (index < 0)
        return;
    int indexInSource = 0;
    QString source, name;
    GetItemSourceInfo(index, indexInSource, source, name);
    // The dialog edits the name in place, so the old one is kept to tell a real change from a
    // plain OK; only a change marks the library modified.
    const QString old = name;
    if (ShowIconProperties(*Items().GetIcon(index), source, indexInSource, Kind() == TDocumentKind::CursorLibrary, true,
                           name, DialogRunner) &&
        name != old) {
        Items().SetName(index, name);
        SetModified(true);
        grid_->InvalidateGrid();
    }
}

void TfmLibBase::RenameItems()
{
    QString proposal;
    // The current item only supplies the proposed text, with the first selected item as the
    // fallback. The renaming below goes by the selection.
    if (const int current = grid_->GetCurrentIndex(); current >= 0)
        proposal = Items().Name(current);
    else
        for (int i = 0; i < Items().Count(); ++i)
            if (Items().GetIcon(i)->Selected) {
                proposal = Items().Name(i);
                break;
            }
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RenameQuery"));
    dialog.setWindowTitle(QString::fromLatin1(info_.RenameCaption));
    dialog.setLabelText(QStringLiteral("New name"));
    dialog.setTextValue(proposal);
    if (ExecDialog(dialog, DialogRunner) != QDialog::Accepted)
        return;
    const QString text = dialog.textValue().trimmed();
    SetModified(true);
    QStringList old;
    // Positions and old names are gathered in step, so names[k] belongs to item selected[k].
    // Collecting them all before the first SetName lets RenamedNames work from the whole set of
    // unchanged names.
    std::vector<int> selected;
    for (int i = 0; i < Items().Count(); ++i)
        if (Items().GetIcon(i)->Selected) {
            selected.push_back(i);
            old << Items().Name(i);
        }
    const QStringList names = RenamedNames(old, text);
    for (size_t k = 0; k < selected.size(); ++k)
        Items().SetName(selected[k], names[qsizetype(k)]);
    // Open editors show a caption tied to their library item, so they are refreshed once the new
    // names are in place.
    RefreshEditorCaptions();
    grid_->InvalidateGrid();
}

void TfmLibBase::CorrectNames(bool ask)
{
    // Lives to the end of the method, so the check and the final repaint both run inside the long
    // operation.
    TLongOperation operation(*this, false);
    TCorrectNamesHooks hooks;
    // Without ask the hook stays empty and CorrectItemNames gets no question to put.
    if (ask)
        hooks.Ask = [this](int a, int b) {
            // Positions count from 0 inside and from 1 for the user: a clash of items 0 and 4 is
            // shown as 1 and 5.
            return Ask(QStringLiteral("Names must be different for items %1 and %2. Rename all automatically?")
                           .arg(a + 1)
                           .arg(b + 1),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::Information) == QMessageBox::Yes;
        };
    // Handling events here lets a stop request arrive while the loop is running; the flag is read
    // after that, and false asks the check to end.
    hooks.Progress = [this](int position) {
        SetPanel0(QStringLiteral("Checking: %1").arg(position));
        QCoreApplication::processEvents();
        return !StopRequested;
    };
    if (CorrectItemNames(Items(), hooks))
        SetModified(true);
    grid_->InvalidateGrid();
}

// ---- duplicate, split, combine, sort ----

void TfmLibBase::DuplicateItem()
{
    CheckNotBusy();
    if (!grid_->GetCurrentSelectedItem())
        return;
    const int index = grid_->GetCurrentIndex();
    // The glint:: prefix is required: inside this class the plain name finds the member, which
    // hides the free function of the same name.
    const int copy = glint::DuplicateItem(Items(), Sources, index);
    ItemsChanged();
    grid_->SetCurrentIndex(copy);
    // Everything from the original to the last item is redrawn, since inserting the copy can shift
    // the items that follow.
    grid_->InvalidateItems(index, Items().Count() - 1);
}

void TfmLibBase::SplitItems()
{
    CheckNotBusy();
    // The sources go along with the items so that GetItemSourceInfo still finds the right record
    // for each index afterwards.
    SplitSelectedItems(Items(), Sources);
    ItemsChanged();
    UpdateStatus();
}

void TfmLibBase::CombineItems()
{
    CheckNotBusy();
    const int target = CombineSelectedItems(Items(), Sources, Settings.SortSubIcons,
                                            [](TAdvancedIcon& icon) { SortSubIconsByDepth(icon); });
    // A negative target means there is no combined item to show, so the window is left as it was.
    if (target < 0)
        return;
    ItemsChanged();
    grid_->SetCurrentIndex(target);
}

void TfmLibBase::SortItems(int kind)
{
    CheckNotBusy();
    if (Items().Count() < 2)
        return;
    BeginWait();
    // The destructor ends the wait state on every way out, including an exception from the sort.
    // It needs the named variable, as a temporary would end the wait before sorting began.
    struct Wait {
        ~Wait() { EndWait(); }
    } wait;
    // Items and sources are reordered in one call because they are matched by index.
    glint::SortItems(Items(), Sources, kind);
    SetModified(true);
    grid_->InvalidateGrid();
}

// ---- one item to a file ----

void TfmLibBase::SaveItemAs()
{
    TAdvancedIcon* item = grid_->GetCurrentSelectedItem();
    if (!item || item->Images().Count() == 0 || !dm || !dm->SaveIconDialog)
        return;
    const int index = grid_->GetCurrentIndex();
    // The dialog belongs to dm and outlives this call, so its file name and filter carry over to
    // the next save. The filter goes back to the first entry unless StoreSaveFileExt is set.
    TFileDialogBase& dialog = *dm->SaveIconDialog;
    if (!Settings.StoreSaveFileExt)
        dialog.FilterIndex = 1;
    const QString folder = dialog.FileName.isEmpty() ? QString() : QFileInfo(dialog.FileName).path() + QLatin1Char('/');
    // The name proposed as the export names files: a name may hold '/' or ".." that would lead
    // out of the folder, or characters a file name cannot hold.
    dialog.FileName = folder + MakeSafeFileName(Items().Name(index).left(255));
    if (!dialog.Execute())
        return;
    // The picture handed on is the one that best fits the size and depth the grid is showing now.
    TSubIcon* image = item->GetBestImage(grid_->Geometry.ImageWidth, grid_->Geometry.ImageHeight,
                                         grid_->View.ViewBitDepth);
    QString fileName = dialog.FileName;
    if (Kind() == TDocumentKind::CursorLibrary)
        SaveCursorAsFormat(item, image, dialog.SelectedExt(), Items().Name(index), fileName);
    else
        SaveIconAsFormat(item, image, dialog.SelectedExt(), Items().Name(index), true, fileName);
    // Only the last extension is dropped: "a/b.c.ico" is kept as "a/b.c". The next save takes its
    // folder from this; an empty name leaves the dialog unchanged.
    if (!fileName.isEmpty())
        dialog.FileName = QFileInfo(fileName).path() + QLatin1Char('/') + QFileInfo(fileName).completeBaseName();
}

// ---- view ----

void TfmLibBase::ChooseCustomViewSize()
{
    // A stored width below 1 becomes 64, and a height below 1 follows the width: 0 and 0 give 64
    // by 64, 40 and 0 give 40 by 40.
    int width = Settings.grIconSizeW < 1 ? 64 : Settings.grIconSizeW;
    int height = Settings.grIconSizeH < 1 ? width : Settings.grIconSizeH;
    if (AskCustomSize(width, height, DialogRunner))
        grid_->SetCustomSize(width, height);
}

void TfmLibBase::ChooseBackgroundColor()
{
    // The system's window colour is the Default button; the choice is not stored.
    TColor color = grid_->GridColor;
    if (AskColor(color, TColor(0x80000005), DialogRunner))
        SetBackgroundColor(color);
}

void TfmLibBase::ViewCommand(TLibraryViewCommand command)
{
    TLocalGrid& g = *grid_;
    using C = TLibraryViewCommand;
    switch (command) {
    case C::Size16: g.SetViewSize(16); break;
    case C::Size32: g.SetViewSize(32); break;
    case C::Size48: g.SetViewSize(48); break;
    // Positive sizes are pixels, while -1 and -2 are codes for the custom and Windows sizes.
    // ViewCommandChecked compares with the same values, so the two must change together.
    case C::SizeCustom: g.SetViewSize(-1); break;
    case C::SizeWindows: g.SetViewSize(-2); break;
    case C::Depth1: g.SetViewBitDepth(1); break;
    case C::Depth4: g.SetViewBitDepth(4); break;
    case C::Depth16: g.SetViewBitDepth(16); break;
    case C::Depth32: g.SetViewBitDepth(32); break;
    case C::Captions: g.SetShowCaptions(!g.View.ShowCaptions); break;
    case C::Formats: g.SetShowFormats(!g.View.ShowFormats); break;
    case C::Exact: g.SetExactFormats(!g.View.ExactFormats); break;
    case C::Proportional: g.SetStoreProportions(!g.View.StoreProportions); break;
    case C::Enlarge: g.SetEnlargeSmall(!g.View.EnlargeSmall); break;
    case C::Default:
        // These two flags are written to the view and to the stored settings directly; the sizes,
        // depth and other switches go through the grid's setters.
        g.View.ShowCaptions = Settings.grCaption = true;
        g.View.ShowFormats = Settings.grFormats = true;
        g.SetExactFormats(false);
        g.SetEnlargeSmall(false);
        g.SetStoreProportions(true);
        g.SetViewBitDepth(32);
        g.GridColor = 0x333333;
        g.SetViewSize(48);
        break;
    case C::BackgroundColor: ChooseBackgroundColor(); break;
    case C::SetCustomSize: ChooseCustomViewSize(); break;
    case C::UsualView:
        // Library kinds without preview styles ignore this command, as SetPreviewStyle does.
        if (info_.HasPreviewStyle)
            g.SetPreviewStyle(0);
        break;
    case C::TabBarView:
        if (info_.HasPreviewStyle)
            g.SetPreviewStyle(1);
        break;
    }
}

// Returns a copy of the grid's settings, so a look taken earlier does not follow later view
// changes.
TLibraryView::TGridLook TfmLibBase::GridLook() const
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
    look.PreviewStyle = v.PreviewStyle;
    return look;
}

void TfmLibBase::SetViewSize(int size) { grid_->SetViewSize(size); }
void TfmLibBase::SetViewBitDepth(int depth) { grid_->SetViewBitDepth(depth); }
void TfmLibBase::SetCaptions(bool on) { grid_->SetShowCaptions(on); }
void TfmLibBase::SetFormats(bool on) { grid_->SetShowFormats(on); }
void TfmLibBase::SetExactFormats(bool on) { grid_->SetExactFormats(on); }
void TfmLibBase::SetStoreProportions(bool on) { grid_->SetStoreProportions(on); }
void TfmLibBase::SetEnlargeSmall(bool on) { grid_->SetEnlargeSmall(on); }

void TfmLibBase::SetPreviewStyle(int style)
{
    if (info_.HasPreviewStyle)
        grid_->SetPreviewStyle(style);
}

void TfmLibBase::SetBackgroundColor(TColor color)
{
    grid_->GridColor = color;
    // The cache is dropped so that no picture drawn over the old colour is used again.
    grid_->DropImageCache();
    grid_->InvalidateGrid();
}

// Reads the state that ViewCommand sets. Commands that only act, such as Default and the two that
// open a dialog, have no state and fall to false.
bool TfmLibBase::ViewCommandChecked(TLibraryViewCommand command) const
{
    const TGridViewSettings& v = grid_->View;
    using C = TLibraryViewCommand;
    switch (command) {
    case C::Size16: return v.ViewSize == 16;
    case C::Size32: return v.ViewSize == 32;
    case C::Size48: return v.ViewSize == 48;
    case C::SizeCustom: return v.ViewSize == -1;
    case C::SizeWindows: return v.ViewSize == -2;
    case C::Depth1: return v.ViewBitDepth == 1;
    case C::Depth4: return v.ViewBitDepth == 4;
    case C::Depth16: return v.ViewBitDepth == 16;
    case C::Depth32: return v.ViewBitDepth == 32;
    case C::Captions: return v.ShowCaptions;
    case C::Formats: return v.ShowFormats;
    case C::Exact: return v.ExactFormats;
    case C::Proportional: return v.StoreProportions;
    case C::Enlarge: return v.EnlargeSmall;
    case C::UsualView: return v.PreviewStyle == 0;
    case C::TabBarView: return v.PreviewStyle == 1;
    default: return false;
    }
}

} // namespace glint
