// The editor's files: open and import, save and save as through the data module's dialogs,
// library items, the close question and the recent files.
#include "editors/uIcon.h"
#include "iconformats/fileformats.h"
#include "editors/uIcon_files.h"
#include "editors/uIcon_imagecmds.h"
#include "editors/model/uIcon_save.h"

#include "canvas/icobox_widget.h"
#include "widgets/amenureop.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/IconLibrary.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/subIcon.h"
#include "platform/Exception.h"
#include "appbase/mainhost.h"
#include "appbase/appstate.h"
#include "appbase/model/Settings.h"
#include "dialogs/confirm.h"
#include "appbase/dmu.h"
#include "dialogs/icodlg.h"
#include "appbase/model/dmu_save.h"
#include "dialogs/newimage.h"
#include "appbase/model/sinter.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace glint {

namespace {

// Moves a document between its editor window and a file or a library item. Opening fills the
// project, shows the first image and then clears the modified mark. Save takes one of two paths: a
// document linked to a library is assigned back to its item, and the others go through SaveFile,
// which gathers the situation, gets a proposed name and type, may run the dialog and lets
// WriteFile pick the writer. The saving paths settle the canvas first, so that pending canvas work
// is part of what is stored. CloseQuery relies on their bool result: false keeps the window open.
QString WithoutFolderAndExt(const QString& path)
{
    return QFileInfo(path).completeBaseName();
}

// The extensions of a dialog's type list ("desc|*.png|desc|*.ico" -> png, ico).
QStringList FilterExts(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList exts;
    // Descriptions sit at the even places and patterns at the odd ones. One extension is added per
    // pair, so dialog entry n, counted from 1, is item n - 1 of this list; RunSaveDialog and
    // SaveFile both index it that way.
    for (int i = 1; i < parts.size(); i += 2)
        exts << FilterEntryExt(parts[i]);
    return exts;
}

} // namespace

int TEditorImageCommands::ImportFile(const QString& caption, const QString& fileName, int index)
{
    const TImportOutcome outcome = glint::ImportFile(editor_.Project(), editor_.Kind(), caption, fileName, index,
                                                     editor_.Environment().Questions());
    // Both flags are only raised here. An import that changed nothing must not wipe the mark left
    // by earlier edits.
    if (outcome.Modified)
        editor_.Modified = true;
    if (outcome.Stop)
        editor_.StopRequested = true;
    return outcome.Result;
}

int TEditorLayers::ImportFileAsLayers(const QString& caption, const QString& fileName, int index)
{
    // Pending canvas work goes into the image before the import adds layers to it.
    editor_.SettleCanvas();
    TibDrawBox& box = editor_.Canvas().Box();
    // The layers come on top: one step, so that the steps before it still find their layers.
    const auto adding = [&](const std::function<void()>& add) {
        // The importer gets this wrapper as a callback and hands it the code that adds the layers.
        // Selecting layer 0 belongs to the same step, so the canvas already stands on the top
        // layer when the step ends.
        editor_.Document().Edit(TStepKind::NewLayer, [&] {
            add();
            box.SetCurrentLayer(0);
        }, false);
    };
    // The layers go to the image the canvas edits, wherever its row is now.
    int row = editor_.CurrentIndex();
    // The image is found by its address, because sorting can move it while the canvas keeps
    // editing it. Without a match the current index stays in use.
    for (int i = 0; i < editor_.Icon().Images().Count(); ++i)
        if (editor_.Icon().Images().Get(i) == box.SubIcon())
            row = i;
    const TImportOutcome outcome = glint::ImportFileAsLayers(editor_.Project(), editor_.Kind(), row, caption, fileName,
                                                             index, editor_.Environment().Questions(), adding);
    return outcome.Result;
}

void TfmIconOrAni::Open(const QString& fileName, int kind, int& result, int subKind)
{
    // The result goes out by reference and is set before the call, so a caller that catches the
    // exception still reads a defined value.
    result = ImportNothing; // stays when a reader raises
    result = OpenEditorFile(Project(), Kind(), fileName, kind, subKind, environment_.Questions());
    // Reached only when the reader returned normally: after an exception the window keeps its
    // former caption and file name.
    SetCaption(QFileInfo(fileName).fileName());
    FileName = fileName;
    // The old index belongs to the images just replaced. It stays at -1 for an empty document;
    // otherwise ShowSubIcon picks the first image below.
    document_->SetCurrentIndex(-1);
    if (Icon().Images().Count() > 0) {
        document_->ImagesReplaced();
        ShowSubIcon(0);
    }
    // Comes after the display steps, so that nothing they do leaves a freshly opened file marked
    // as changed.
    SetModified(false);
    if (TMainHost* main = environment_.Main())
        main->RequestStatusRefresh();
}

void TEditorFiles::OpenFromLibrary(TEditorLibraryLink* link, int index)
{
    editor_.Document().LibraryLink = link;
    // The pointer also serves as the item's identity: SaveLibraryItem looks for this same address
    // in the library, not for an index, which can shift.
    editor_.Document().LibraryItem = link->LibraryItems().GetIcon(index);
    // The canvas points at one of the project's images, so it lets go of it before Assign puts
    // other images in their place.
    editor_.Canvas().Box().SetSubIcon(nullptr);
    editor_.Document().SetCurrentIndex(-1);
    // Editing happens in the window's own project. The library item changes when SaveLibraryItem
    // assigns the icon back to it.
    editor_.Project().Assign(*editor_.Document().LibraryItem);
    UpdateLibraryCaption(index);
    editor_.ReturnWindow = link->LibraryWindow();
    editor_.Document().ImagesReplaced();
    editor_.ShowSubIcon(0);
    editor_.SetModified(false);
}

void TEditorFiles::UpdateLibraryCaption(int index)
{
    if (!editor_.Document().LibraryLink)
        return;
    // The name is kept in the document because PrintTitle needs it later without knowing the
    // index.
    editor_.Document().LibraryItemName = editor_.Document().LibraryLink->LibraryItems().Name(index);
    const QString file = editor_.Document().LibraryLink->LibraryFileName();
    // For an item "Arrow" the caption is "Arrow, library tools.icl" when the library has the file
    // tools.icl, and "Arrow, " followed by the library's own caption when it has no file name yet.
    editor_.SetCaption(editor_.Document().LibraryItemName + QStringLiteral(", ") +
               (file.isEmpty() ? editor_.Document().LibraryLink->LibraryCaption()
                               : QStringLiteral("library ") + QFileInfo(file).fileName()));
}

TEditorFiles& TfmIconOrAni::Files()
{
    // Made at the first call and owned by the window, so the reference stays good for as long as
    // the window lives.
    if (!files_)
        files_ = std::make_unique<TEditorFiles>(*this);
    return *files_;
}

QString TfmIconOrAni::PrintTitle() const
{
    // Only library items get a title here; for other documents the empty string tells the caller
    // that there is none.
    if (!document_->LibraryLink)
        return {};
    const QString library = document_->LibraryLink->LibraryFileName();
    return (library.isEmpty() ? document_->LibraryLink->LibraryCaption() : QFileInfo(library).fileName()) +
           QStringLiteral(" - ") + document_->LibraryItemName;
}

// Picks the writer from the document kind and the extension, and returns false when a format
// routine gave up. The order of the tests matters: a project format is tried first, for whatever
// kind, then each kind's native format, then conversions.
bool TEditorFiles::WriteFile(const QString& path, const QString& ext)
{
    // A copy, because the format routines take the name by reference and may clear it. The direct
    // writers leave it alone, so for them a non-empty path gives true.
    QString name = path;
    const QString native = QString::fromLatin1(editor_.Info().Extension);
    const TFileFormat* format = FileFormatWriting(ext);
    if (format && format->SavesProject) {
        editor_.Project().SaveToFile(path);
    } else if (editor_.Info().Kind == TDocumentKind::Animation) {
        if (ext == native)
            editor_.AniProject()->SaveToAniFile(path);
        else
            SaveAnimationAsFormat(*editor_.AniProject(), ext, name);
    } else if (editor_.Info().Kind == TDocumentKind::Icon && ext == native) {
        // This sorts the images in the window itself, not just in the file, so the rows shown
        // afterwards match what was written.
        if (Settings.Images.SortSubIcons)
            editor_.ImageCommands().SortImages(5);
        editor_.Icon().SaveToFile(path);
    } else if (editor_.Info().Kind == TDocumentKind::Cursor &&
               ext == QLatin1String(EditorKindInfo(TDocumentKind::Icon).Extension)) {
        // Written in the order the icon window gives the file when it is opened and saved, so a
        // second save writes the same; the cursor keeps its own order.
        const std::vector<int> order =
            Settings.Images.SortSubIcons ? SavedIconOrder(editor_.Icon()) : std::vector<int>();
        // Empty means that sorting is switched off or that the images already stand in the right
        // order, so no sorted copy is needed.
        if (order.empty()) {
            editor_.Icon().SaveToFile(path);
        } else {
            const std::unique_ptr<TAdvancedIcon> sorted = editor_.Icon().CreateNew();
            sorted->Assign(&editor_.Icon());
            std::vector<std::unique_ptr<TSubIcon>> images;
            // Taking out the first image again and again fills the vector in list order, so
            // images[i] is the image that had index i.
            while (sorted->Images().Count() > 0)
                images.push_back(sorted->Images().DeleteAt(0, false));
            // Each entry names the old index of the image that comes next: order 2, 0, 1 writes
            // the third image first, then the first and the second. An index may appear only once,
            // as the move leaves its slot null.
            for (const int old : order)
                sorted->Images().Add(std::move(images[size_t(old)]));
            sorted->SaveToFile(path);
        }
    } else if (editor_.Info().Kind == TDocumentKind::Cursor) {
        SaveCursorAsFormat(&editor_.Icon(), editor_.Canvas().Box().SubIcon(), ext, WithoutFolderAndExt(path), name);
    } else {
        SaveIconAsFormat(&editor_.Icon(), editor_.Canvas().Box().SubIcon(), ext, WithoutFolderAndExt(path), true, name);
    }
    // The routines clear the name when a hot-spot question was cancelled.
    return !name.isEmpty();
}

// The entry and the file name carry the proposal in and the user's choice out, while the extension
// is only an output. False means that nothing may be written: no data module, a cancelled dialog,
// or no usable name or type.
bool TEditorFiles::RunSaveDialog(int& entry, QString& fileName, QString& ext)
{
    Tdm* module = editor_.DataModule();
    if (!module)
        return false;
    TFileDialogBase& dialog = editor_.Info().Kind == TDocumentKind::Animation
                                  ? static_cast<TFileDialogBase&>(*module->SaveAnimationDialog)
                                  : static_cast<TFileDialogBase&>(*module->SaveIconDialog);
    // Dialog entries count from 1, so a proposal below that opens on the first type.
    dialog.FilterIndex = std::max(1, entry);
    dialog.FileName = fileName;
    if (!dialog.Execute())
        return false;
    entry = dialog.FilterIndex;
    // Read from the dialog's own filter. An entry outside the list gives an empty extension
    // through value(), which the last line turns into false.
    ext = FilterExts(dialog.Filter).value(entry - 1);
    fileName = dialog.FileName;
    return !fileName.isEmpty() && !ext.isEmpty();
}

bool TEditorFiles::SaveFile(bool saveAs)
{
    editor_.SettleCanvas();
    const bool animation = editor_.Info().Kind == TDocumentKind::Animation;
    const QStringList entries = FilterExts(animation ? AnimationSaveFilter() : IconSaveFilter());
    TSaveSituation s;
    s.SaveAs = saveAs;
    s.LibraryItem = editor_.Document().LibraryLink != nullptr;
    s.Imported = editor_.Document().Imported;
    s.NameProposed = editor_.FileNameProposed;
    s.FileName = editor_.FileName;
    s.Entries = entries;
    s.NativeExt = QString::fromLatin1(editor_.Info().Extension);
    s.Animation = animation;
    // Points at the data module's own field, so the assignment further down updates the remembered
    // type. It stays null for animations and without a module, and the native extension's entry is
    // used instead.
    int* remembered = nullptr;
    Tdm* module = editor_.DataModule();
    if (module && !animation)
        remembered = editor_.Info().Kind == TDocumentKind::Icon ? &module->IcoFilterIndex : &module->CurFilterIndex;
    s.Remembered = remembered ? *remembered : EntryOfExt(entries, s.NativeExt);
    s.DialogEntry = !module     ? EntryOfExt(entries, s.NativeExt)
                    : animation ? module->SaveAnimationDialog->FilterIndex
                                : module->SaveIconDialog->FilterIndex;
    s.StoreSaveFileExt = Settings.Images.StoreSaveFileExt;
    s.ImageCount = editor_.Icon().Images().Count();
    TSaveProposal p = ProposeSave(s);

    QString name = p.FileName;
    int entry = p.Entry;
    QString ext = entries.value(entry - 1);
    // Cancelling ends here, before the remembered type, the file name or the modified mark has
    // been touched.
    if (p.ShowDialog && !RunSaveDialog(entry, name, ext))
        return false;
    // Stored before the write, so the chosen type is remembered even when writing is refused
    // afterwards.
    if (remembered && Settings.Images.StoreSaveFileExt)
        *remembered = entry;
    // Runs before MayWriteFile, so that the permission is checked for the very name that WriteFile
    // gets.
    name = EnsureExt(name, ext);
    if (!editor_.MayWriteFile(name, editor_.DialogRunner) || !WriteFile(name, ext))
        return false;
    if (editor_.Document().LibraryLink) {
        // A copy written by Save As: the item stays linked and keeps its state.
        if (RecentFiles)
            RecentFiles->AddFile(name);
        editor_.FileWritten(name);
        return true;
    }
    // FileName still holds the former file here, so after a save under another name it is the old
    // file that joins the recent list. The new one is added when its window closes.
    if (name != editor_.FileName)
        AddToRecent();
    editor_.FileName = name;
    editor_.SetCaption(QFileInfo(name).fileName());
    editor_.SetModified(false);
    // Cleared only after AddToRecent, which reads both flags to judge the former name.
    editor_.Document().Imported = false;
    editor_.FileNameProposed = false;
    editor_.FileWritten(name);
    return true;
}

bool TEditorFiles::SaveLibraryItem()
{
    editor_.SettleCanvas();
    // Nothing to write counts as success.
    if (!editor_.GetModified())
        return true;
    TIconList& items = editor_.Document().LibraryLink->LibraryItems();
    bool present = false;
    // Only addresses are compared, so an item that has left the library is not dereferenced here.
    for (int i = 0; i < items.Count() && !present; ++i)
        present = items.GetIcon(i) == editor_.Document().LibraryItem;
    if (!present) {
        QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                        editor_.Info().Kind == TDocumentKind::Cursor ? QStringLiteral("Cursor was removed from library")
                                                            : QStringLiteral("Icon was removed from library"),
                        QMessageBox::Ok, &editor_);
        box.setObjectName(QStringLiteral("ItemRemovedMessage"));
        ExecDialog(box, editor_.DialogRunner);
        // Nothing was written: the edits must not count as saved.
        return false;
    }
    // Sorted before the assignment, so the library item receives the sorted order too.
    if (editor_.Info().Kind == TDocumentKind::Icon && Settings.Images.SortSubIcons)
        editor_.ImageCommands().SortImages(5);
    editor_.Document().LibraryItem->Assign(&editor_.Icon());
    editor_.SetModified(false);
    editor_.Document().LibraryLink->ItemWrittenBack();
    return true;
}

bool TfmIconOrAni::Save()
{
    // A linked document goes back to its library item and asks for no file name; SaveAs goes to a
    // file in either case and leaves the link in place.
    if (document_->LibraryLink)
        return Files().SaveLibraryItem();
    return Files().SaveFile(false);
}

void TfmIconOrAni::SaveAs()
{
    Files().SaveFile(true);
}

void TEditorFiles::AddToRecent()
{
    // A name the document was only given (made from pictures, never saved) is no file to reopen,
    // even where a file of that name exists.
    if (editor_.Document().LibraryLink || editor_.FileName.isEmpty() || editor_.FileNameProposed || !RecentFiles ||
        !QFileInfo(editor_.FileName).isFile())
        return;
    // The file check above uses the plain name; the suffix is added only to the entry, which marks
    // the file as one to import again and not to open.
    RecentFiles->AddFile(editor_.Document().Imported ? editor_.FileName + QString::fromLatin1(editor_.Info().ImportSuffix)
                                          : editor_.FileName);
}

int TfmIconOrAni::AskSaveChanges()
{
    // The question names the document by its caption. Escape or closing the box counts as Cancel
    // in Qt, which CloseQuery takes as a refusal.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"),
                    QString::fromLatin1(info_.SaveQuestion).arg(Caption()),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("SaveQuestion"));
    return ExecDialog(box, DialogRunner);
}

bool TfmIconOrAni::CloseQuery()
{
    bool accepted = true;
    if (GetModified()) {
        const int answer = AskSaveChanges();
        // A save that was cancelled or failed returns false and so keeps the window open with its
        // edits.
        if (answer == QMessageBox::Yes)
            accepted = Save();
        else
            accepted = answer == QMessageBox::No;
    }
    // Looked up after the save above, which may have changed FileName: a document just saved in a
    // project format gets no warning about lost layers.
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(FileName).suffix());
    if (accepted && !(format && format->SavesProject) && Project().HasLayers() &&
        Settings.Confirm.ConfirmLostLayerInfo) {
        bool askAgain = true;
        accepted = AskConfirmation(QStringLiteral("Layer information will be lost if you close the window. Use "
                                                  ".icpr format to store layer data. Continue?"),
                                   askAgain, DialogRunner);
        // Stored whatever the answer was, so switching the question off also holds when the user
        // declines to close.
        Settings.Confirm.ConfirmLostLayerInfo = askAgain;
    }
    // The layers shown go back into their image before the window goes.
    if (accepted)
        layers_.ShowLayers(false);
    CloseAllowed = accepted;
    if (!document_->LibraryLink)
        Files().AddToRecent();
    return accepted;
}

} // namespace glint
