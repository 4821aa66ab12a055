// The editor's files: open and import, save and save as through the data module's dialogs,
// library items, the close question and the recent files.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/fileformats.h"
#include "editors/iconeditor_files.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/model/iconeditor_save.h"

#include "canvas/pixelcanvas_widget.h"
#include "widgets/reopenmenu.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "foundation/filesystem.h"
#include "appbase/mainhost.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/newimage_dialogs.h"
#include "appbase/model/texts.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace glint {

namespace {

// Only the last extension goes: "C:/icons/app.v2.ico" gives "app.v2".
QString WithoutFolderAndExt(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// The extensions of a dialog's type list ("desc|*.png|desc|*.ico" -> png, ico).
QStringList FilterExts(const QString& filter)
{
    // Descriptions sit at even positions and patterns at odd ones, so the loop starts at 1 and
    // steps by 2. One extension is added per entry, which keeps the list in step with the dialog's
    // entries: entry n is found at position n - 1.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList exts;
    for (int i = 1; i < parts.size(); i += 2)
        exts << FilterEntryExt(parts[i]);
    return exts;
}

} // namespace

int TEditorImageCommands::ImportFile(const QString& caption, const QString& fileName, int index)
{
    const TImportOutcome outcome = glint::ImportFile(document_.CompletedProject(), info_.Kind, caption, fileName, index,
                                                     environment_.Questions());
    // The outcome carries three separate answers: whether the document changed, whether a run of
    // imports should end, and the result code. The first two are dealt with here and only the code
    // goes back to the caller.
    if (outcome.Modified)
        document_.MarkModified();
    if (outcome.Stop)
        window_.StopRequested = true;
    return outcome.Result;
}

int TEditorLayers::ImportFileAsLayers(const QString& caption, const QString& fileName, int index)
{
    TIconProject& project = document_.CompletedProject();
    // The layers come on top: one step, so that the steps before it still find their layers.
    const auto adding = [&](const std::function<void()>& add) {
        // The importer calls this with the function that adds the layers. Showing layer 0 belongs
        // to the same step, so the canvas already has a layer of the new stack when the step ends.
        document_.Edit(TStepKind::NewLayer, [&] {
            add();
            document_.ShowLayer(0);
        }, false);
    };
    // The layers go to the image the canvas edits, wherever its row is now.
    int row = document_.CurrentIndex();
    // Found by identity, not by position. If no image matches the canvas's, the document's current
    // row stands.
    for (int i = 0; i < document_.Icon().Images().Count(); ++i)
        if (document_.Icon().Images().Get(i) == box_.IconImage())
            row = i;
    const TImportOutcome outcome = glint::ImportFileAsLayers(project, info_.Kind, row, caption, fileName,
                                                             index, environment_.Questions(), adding);
    return outcome.Result;
}

void TIconEditorWindow::Open(const QString& fileName, int kind, int& result, int subKind)
{
    result = ImportNothing; // stays when a reader raises
    // If the reader raises, the lines below are not reached: caption, file name and current image
    // stay those of the document before.
    result = OpenEditorFile(Project(), Kind(), fileName, kind, subKind, Environment().Questions());
    SetCaption(QFileInfo(fileName).fileName());
    FileName = fileName;
    // No row is current until the first image is shown. A file without images leaves it at -1.
    document_->SetCurrentIndex(-1);
    if (Icon().Images().Count() > 0) {
        document_->ImagesReplaced();
        ShowIconImage(0);
    }
    // Comes after the image is shown, so that nothing done while loading leaves the document
    // marked as changed.
    SetModified(false);
    if (TMainHost* main = Environment().Main())
        main->RequestStatusRefresh();
}

// The editor works on a copy of the library's item and keeps a pointer to the original, which
// SaveLibraryItem later writes back to.
void TEditorFiles::OpenFromLibrary(TEditorLibraryLink* link, int index)
{
    link->ItemTakenByEditor();
    document_.LibraryLink = link;
    // The pointer, not the index, identifies the item from now on: items may move in the library
    // while the editor is open, and saving searches for this pointer.
    document_.LibraryItem = link->LibraryItems().GetIcon(index);
    // The canvas lets go of its image before Assign replaces the images of the project.
    document_.ShowNoImage();
    document_.SetCurrentIndex(-1);
    document_.Project().Assign(*document_.LibraryItem);
    // The editor keeps copies of its own: a later change of the library's file leaves them as
    // they were read. The library looks at its file after this copy.
    TIconImageList& images = document_.Project().Icon().Images();
    for (int k = 0; k < images.Count(); ++k)
        images[k]->OwnFileBytes();
    // Needs LibraryLink, set above; without it the call would return at once and leave the old
    // caption.
    UpdateLibraryCaption(index);
    window_.ReturnWindow = link->LibraryWindow();
    document_.ImagesReplaced();
    view_.ShowIconImage(0);
    // Last, because taking over the copy and showing it is no edit by the user.
    document_.ClearModified();
}

void TEditorFiles::UpdateLibraryCaption(int index)
{
    if (!document_.LibraryLink)
        return;
    // Kept in the document as well, because PrintTitle uses the name later without knowing the
    // index.
    document_.LibraryItemName = document_.LibraryLink->LibraryItems().Name(index);
    const QString file = document_.LibraryLink->LibraryFileName();
    // An item Home in tools.icl reads "Home, library tools.icl". A library that has no file yet is
    // named by its caption instead.
    window_.SetCaption(document_.LibraryItemName + QStringLiteral(", ") +
                       (file.isEmpty() ? document_.LibraryLink->LibraryCaption()
                                       : QStringLiteral("library ") + QFileInfo(file).fileName()));
}

// The library comes first here, the reverse of the window's caption: "tools.icl - Home". A
// document that is not a library item returns an empty title.
QString TIconEditorWindow::PrintTitle() const
{
    if (!document_->LibraryLink)
        return {};
    const QString library = document_->LibraryLink->LibraryFileName();
    return (library.isEmpty() ? document_->LibraryLink->LibraryCaption() : QFileInfo(library).fileName()) +
           QStringLiteral(" - ") + document_->LibraryItemName;
}

// Picks the writer by format and document kind. The order of the tests matters: a format that
// stores the whole project comes first for every kind, then each kind's own format, then the
// conversions. The conversions receive name and may clear it, which is how a cancelled question
// becomes false here; the other branches leave it as it was.
bool TEditorFiles::WriteFile(const QString& path, const QString& ext)
{
    QString name = path;
    const QString native = QString::fromLatin1(info_.Extension);
    const TFileFormat* format = FileFormatWriting(ext);
    if (format && format->SavesProject) {
        document_.Project().SaveToFile(path);
    } else if (info_.Kind == TDocumentKind::Animation) {
        if (ext == native)
            document_.AniProject()->SaveToAniFile(path);
        else
            SaveAnimationAsFormat(*document_.AniProject(), ext, name, settings_.Colors);
    } else if (info_.Kind == TDocumentKind::Icon && ext == native) {
        // This sorts the document's own images, so the editor shows the new order too; the cursor
        // branch below sorts a copy.
        if (settings_.Images.SortSubIcons)
            imageCommands_.SortImages(5);
        document_.Icon().SaveToFile(path);
    } else if (info_.Kind == TDocumentKind::Cursor &&
               ext == QLatin1String(EditorKindInfo(TDocumentKind::Icon).Extension)) {
        // Written in the order the icon window gives the file when it is opened and saved, so a
        // second save writes the same; the cursor keeps its own order.
        const std::vector<int> order =
            settings_.Images.SortSubIcons ? SavedIconOrder(document_.Icon()) : std::vector<int>();
        // No order to apply, because sorting is off or none was given: the icon is written
        // directly, without a copy.
        if (order.empty()) {
            document_.Icon().SaveToFile(path);
        } else {
            const std::unique_ptr<TIcon> sorted = document_.Icon().CreateNew();
            sorted->Assign(&document_.Icon());
            std::vector<std::unique_ptr<TIconImage>> images;
            // Always taking the first image keeps the old numbering: images[k] is what stood at
            // position k.
            while (sorted->Images().Count() > 0)
                images.push_back(sorted->Images().DeleteAt(0, false));
            // The order lists old positions in their new sequence: 2, 0, 1 writes the third image
            // first, then the first and the second. Each position may appear only once, since its
            // image is moved out and a second use would add a null.
            for (const int old : order)
                sorted->Images().Add(std::move(images[size_t(old)]));
            sorted->SaveToFile(path);
        }
    } else if (info_.Kind == TDocumentKind::Cursor) {
        SaveCursorAsFormat(&document_.Icon(), box_.IconImage(), ext, WithoutFolderAndExt(path), name, settings_.Colors,
                           settings_.Images.xpmchartype);
    } else {
        // The whole icon and the image on the canvas are both passed, so that a format for a
        // single picture has one to write.
        SaveIconAsFormat(&document_.Icon(), box_.IconImage(), ext, WithoutFolderAndExt(path), true, name, settings_.Colors,
                         settings_.Images.xpmchartype);
    }
    // The routines clear the name when a hot-spot question was cancelled.
    return !name.isEmpty();
}

// The three references carry the proposal in and the choice out. On Cancel, or without a data
// module, the method returns before changing them.
bool TEditorFiles::RunSaveDialog(int& entry, QString& fileName, QString& ext)
{
    TCommonDialogs* module = environment_.DataModule();
    if (!module)
        return false;
    TFileDialogBase& dialog = info_.Kind == TDocumentKind::Animation
                                  ? static_cast<TFileDialogBase&>(*module->SaveAnimationDialog)
                                  : static_cast<TFileDialogBase&>(*module->SaveIconDialog);
    // Dialog entries count from 1, so an entry of 0 or less opens the dialog on its first type.
    dialog.FilterIndex = std::max(1, entry);
    dialog.FileName = fileName;
    if (!dialog.Execute())
        return false;
    entry = dialog.FilterIndex;
    // For the list "desc|*.png|desc|*.ico" entry 2 gives ico. An entry outside the list gives an
    // empty string, which the last line turns into false.
    ext = FilterExts(dialog.Filter).value(entry - 1);
    fileName = dialog.FileName;
    return !fileName.isEmpty() && !ext.isEmpty();
}

// Gathers the state of document, window and dialogs, lets ProposeSave decide on name, type and
// whether to ask, then writes. The window's name, caption and modified state change only after a
// successful write, so a false leaves the document as unsaved as it was.
bool TEditorFiles::SaveFile(bool saveAs)
{
    // The icon as it is written, the pending edit in, whether or not the dialogs go on.
    const TIcon& icon = document_.CompletedIcon();
    const bool animation = info_.Kind == TDocumentKind::Animation;
    const QStringList entries = FilterExts(animation ? AnimationSaveFilter() : IconSaveFilter());
    TSaveSituation s;
    s.SaveAs = saveAs;
    s.LibraryItem = document_.LibraryLink != nullptr;
    s.Imported = document_.Imported;
    s.NameProposed = window_.FileNameProposed;
    s.FileName = window_.FileName;
    s.Entries = entries;
    s.NativeExt = QString::fromLatin1(info_.Extension);
    s.Animation = animation;
    // Points at the data module's entry for this kind, so that the choice can be stored through it
    // further down. It stays null for animations and without a data module, and the native
    // format's entry is used instead.
    int* remembered = nullptr;
    TCommonDialogs* module = environment_.DataModule();
    if (module && !animation)
        remembered = info_.Kind == TDocumentKind::Icon ? &module->IcoFilterIndex : &module->CurFilterIndex;
    s.Remembered = remembered ? *remembered : EntryOfExt(entries, s.NativeExt);
    s.DialogEntry = !module     ? EntryOfExt(entries, s.NativeExt)
                    : animation ? module->SaveAnimationDialog->FilterIndex
                                : module->SaveIconDialog->FilterIndex;
    s.StoreSaveFileExt = settings_.Images.StoreSaveFileExt;
    s.ImageCount = icon.Images().Count();
    TSaveProposal p = ProposeSave(s);

    QString name = p.FileName;
    int entry = p.Entry;
    // Entries count from 1 and the list from 0. An entry outside the list leaves the extension
    // empty instead of failing.
    QString ext = entries.value(entry - 1);
    if (p.ShowDialog && !RunSaveDialog(entry, name, ext))
        return false;
    // The type is remembered as soon as it is chosen, before it is known whether the file gets
    // written.
    if (remembered && settings_.Images.StoreSaveFileExt)
        *remembered = entry;
    name = EnsureExt(name, ext);
    // A name chosen in the save dialog, which asks itself about a file that is there: only
    // another window's save over it is told.
    if (p.ShowDialog)
        window_.FileRead(QString(), QByteArray());
    // The permission is asked first, and a refusal skips the writing altogether.
    if (!window_.MayWriteFile(name, environment_.DialogRunner()) || !WriteFile(name, ext))
        return false;
    if (document_.LibraryLink) {
        // A copy written by Save As: the item stays linked and keeps its state.
        if (RecentFiles)
            RecentFiles->AddFile(name);
        window_.FileWritten(name);
        return true;
    }
    // AddToRecent reads the window's current name and the import flag, so it has to run before
    // both are replaced below. Saving a.ico as b.ico lists a.ico here; b.ico is added when the
    // window is asked to close.
    if (name != window_.FileName)
        AddToRecent();
    window_.FileName = name;
    window_.SetCaption(QFileInfo(name).fileName());
    document_.ClearModified();
    document_.Imported = false;
    window_.FileNameProposed = false;
    window_.FileWritten(name);
    return true;
}

// Copies the edited icon back into the library's item. True means there is nothing left to save,
// which includes a document without changes; false keeps the edits marked as unsaved.
bool TEditorFiles::SaveLibraryItem()
{
    TIcon& icon = document_.CompletedIcon();
    if (!window_.GetModified())
        return true;
    document_.LibraryLink->CheckItemsFree();
    TIconList& items = document_.LibraryLink->LibraryItems();
    bool present = false;
    // Only the addresses are compared. The item may have been removed and its icon deleted, so the
    // pointer must not be followed until it is found in the list.
    for (int i = 0; i < items.Count() && !present; ++i)
        present = items.GetIcon(i) == document_.LibraryItem;
    if (!present) {
        QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                        info_.Kind == TDocumentKind::Cursor ? QStringLiteral("Cursor was removed from library")
                                                            : QStringLiteral("Icon was removed from library"),
                        QMessageBox::Ok, &window_);
        box.setObjectName(QStringLiteral("ItemRemovedMessage"));
        ExecDialog(box, environment_.DialogRunner());
        // Nothing was written: the edits must not count as saved.
        return false;
    }
    // Sorted before the copy is made, so that the library's item receives the images in the new
    // order.
    if (info_.Kind == TDocumentKind::Icon && settings_.Images.SortSubIcons)
        imageCommands_.SortImages(5);
    // Assign fills the icon the library already holds, so the item's address stays the same and
    // the next save finds it again.
    document_.LibraryItem->Assign(&icon);
    document_.ClearModified();
    document_.LibraryLink->ItemWrittenBack();
    return true;
}

// The result matters to CloseQuery: false, from a cancelled dialog or a removed item, keeps the
// window open.
bool TIconEditorWindow::Save()
{
    if (document_->LibraryLink)
        return Files().SaveLibraryItem();
    return Files().SaveFile(false);
}

// Goes to SaveFile even for a library item, which writes a copy to a file and leaves the link in
// place.
void TIconEditorWindow::SaveAs()
{
    Files().SaveFile(true);
}

void TEditorFiles::AddToRecent()
{
    // A name the document was only given (made from pictures, never saved) is no file to reopen,
    // even where a file of that name exists.
    if (document_.LibraryLink || window_.FileName.isEmpty() || window_.FileNameProposed || !RecentFiles ||
        !QFileInfo(window_.FileName).isFile())
        return;
    // The suffix is added only for the list entry; the check above for an existing file uses the
    // plain name.
    RecentFiles->AddFile(document_.Imported ? window_.FileName + QString::fromLatin1(info_.ImportSuffix)
                                            : window_.FileName);
}

int TIconEditorWindow::AskSaveChanges()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QString::fromLatin1(info_.SaveQuestion).arg(Caption()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveQuestion"));
    return ExecDialog(box, DialogRunner);
}

// Up to two questions decide: first the unsaved changes, then the loss of layers. The second is
// asked only if the first did not already stop the closing.
bool TIconEditorWindow::CloseQuery()
{
    bool accepted = true;
    if (GetModified()) {
        const int answer = AskSaveChanges();
        // Yes lets the window go only if the save succeeds. No goes on without saving, and every
        // other answer counts as Cancel.
        if (answer == QMessageBox::Yes)
            accepted = Save();
        else
            accepted = answer == QMessageBox::No;
    }
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(FileName).suffix());
    // Asked only if the name's extension is not one of a format that stores the project, the
    // project has layers and the user has not switched the question off.
    if (accepted && !(format && format->SavesProject) && Project().HasLayers() &&
        settings_.Confirm.ConfirmLostLayerInfo) {
        bool askAgain = true;
        accepted = AskConfirmation(QStringLiteral("Layer information will be lost if you close the window. Use "
                                                  ".icpr format to store layer data. Continue?"),
                                   askAgain, DialogRunner);
        // Stored whatever the answer was, so switching the question off holds even when the
        // closing is declined.
        settings_.Confirm.ConfirmLostLayerInfo = askAgain;
    }
    // The layers shown go back into their image before the window goes.
    if (accepted)
        Layers().ShowLayers(false);
    // The decision is kept in the window as well as returned.
    CloseAllowed = accepted;
    if (!document_->LibraryLink)
        Files().AddToRecent();
    return accepted;
}

} // namespace glint
