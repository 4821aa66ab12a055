// The library window's roads to and from files that are no plain library open: Save and Save As
// with their target tables, the write-back into modules, the strip, mask-sheet and zip writers,
// image lists opened and made new, and the 16-bit and single-image exports.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_save.h"
#include "libraries/librarywindow_saving.h"
#include "libraries/librarywindow_add_window.h"
#include "libraries/librarywindow_commands.h"
#include "libraries/librarywindow_export_ui.h"

#include "canvas/maskcolor_dialog.h"
#include "widgets/errorlist_dialog.h"
#include "foundation/valuelists.h"
#include "graphics/bitmapops.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "iconformats/fileformats.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/model/library_save_model.h"
#include "libraries/model/library_savezip.h"
#include "libraries/librarywindow_savezipoptions.h"
#include "libraries/model/library_strip.h"
#include "libraries/librarygrid.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "appbase/appexception.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/settings.h"
#include "appbase/model/texts.h"
#include "dialogs/confirm_dialog.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/services.h"
#include "dialogs/exportsingleimage_dialog.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/importimagelist_dialog.h"
#include "dialogs/imagelist_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace glint {

TDialogRunner NewImageListRunner;

namespace {

const char* const kTooManyIcons = "Too many icons to save as .ICL file. You can save it as .ICC icon collection";
const char* const kTooManyCursors = "Too many cursors to save as .CL file. You can save it as .ICC icon collection";
const char* const kSaving = "Saving...";
constexpr int kMsgFileExists = 56;

QString LowerExt(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// "Saving..." and the hourglass while a writer runs; both go on every exit.
class TSavingScope {
public:
    explicit TSavingScope(const TLibraryWindow& window) : window_(window)
    {
        window_.ShowStatus(0, QString::fromLatin1(kSaving));
        BeginWait();
    }
    ~TSavingScope()
    {
        EndWait();
        window_.ShowStatus(0, QString());
    }
    TSavingScope(const TSavingScope&) = delete;
    TSavingScope& operator=(const TSavingScope&) = delete;

private:
    const TLibraryWindow& window_;
};

// The sync of a long save's file (the data made durable before the rename) runs on a thread of its
// own while the window takes its events every 10 ms, as during the rest of the save: on a slow
// disk the sync takes seconds. What the sync raised is raised here.
void SyncAnswering(const std::function<void()>& job)
{
    struct TState {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr failure;
    } state;
    std::thread worker([&state, &job] {
        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(state.lock);
        state.failure = failure;
        state.finished = true;
        state.done.notify_all();
    });
    std::unique_lock<std::mutex> hold(state.lock);
    while (!state.finished) {
        hold.unlock();
        QCoreApplication::processEvents();
        hold.lock();
        state.done.wait_for(hold, std::chrono::milliseconds(10), [&] { return state.finished; });
    }
    hold.unlock();
    worker.join();
    if (state.failure)
        std::rethrow_exception(state.failure);
}

// The library Save dialog's list is made from the save types: the type the saved name takes
// says the form.
bool IsSixteenBitEntry(const TFileDialogBase& dialog, const QString& target)
{
    const TFileFormat::TSaveType* type = SaveTypeAt(slLibrary, dialog.SaveEntry(target));
    return type && type->SixteenBit;
}

} // namespace

bool ExecuteWithFilter(TFileDialogBase& dialog, const QString& filter, bool multiSelect)
{
    const QString oldFilter = dialog.Filter;
    const int oldIndex = dialog.FilterIndex;
    const bool oldMulti = dialog.MultiSelect;
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.MultiSelect = multiSelect;
    const bool chosen = dialog.Execute();
    dialog.Filter = oldFilter;
    dialog.FilterIndex = oldIndex;
    dialog.MultiSelect = oldMulti;
    return chosen;
}

// ---- strips, mask sheets and the zip export ----

bool TLibrarySaving::PrepareImageListInfo(bool compareDepth)
{
    // The reference image is the first image of the first item: an empty library fails here.
    if (items_.Count() == 0)
        throw EListError(QStringLiteral("List index out of bounds (0)"));
    const TIconImageList& images = items_.GetIcon(0)->Images();
    if (images.Count() == 0)
        throw EListError(QStringLiteral("List index out of bounds (0)"));
    if (!window_.IsImageList) {
        const TIconImage& reference = *images[0];
        window_.ImageListInfo.Width = reference.GetWidth();
        window_.ImageListInfo.Height = reference.GetHeight();
        window_.ImageListInfo.BPP = uint8_t(reference.GetBitsPerPixel());
        return EditImageListProperties(window_.ImageListInfo, settings_.Images, window_.DialogRunner, window_.DataModule());
    }
    if (ImageListMismatch(items_, window_.ImageListInfo, compareDepth))
        return EditImageListProperties(window_.ImageListInfo, settings_.Images, window_.DialogRunner, window_.DataModule());
    return true;
}

bool TLibrarySaving::WriteImageStrip(const QString& fileName)
{
    if (!PrepareImageListInfo(true) || !window_.SourcesAsRead())
        return false;
    NormalizeImageListInfo(window_.ImageListInfo);
    TListLongint palette;
    if (window_.ImageListInfo.BPP == 8)
        ReadStripPalette(window_.ImageListInfo.PalFile, palette);
    const auto strip = DrawImageStrip(items_, window_.ImageListInfo, &palette, settings_.View.ResampleFilter,
                                      settings_.Colors);
    const TCommitOnlyIf intact = window_.ItemsStayRead();
    SaveStripPicture(*strip, fileName, true);
    return true;
}

bool TLibrarySaving::WriteMaskImage(const QString& fileName)
{
    if (!PrepareImageListInfo(false))
        return false;
    TColor maskColor = ColorTransparent;
    if (!ExecuteMaskColor(ColorNone, ColorNone, maskColor, window_.DialogRunner) || !window_.SourcesAsRead())
        return false;
    NormalizeImageListInfo(window_.ImageListInfo);
    const auto sheet = DrawMaskSheet(items_, window_.ImageListInfo, maskColor, settings_.View.ResampleFilter);
    const TCommitOnlyIf intact = window_.ItemsStayRead();
    SaveStripPicture(*sheet, fileName, false);
    return true;
}

bool TLibrarySaving::SaveAsZip(const QString& fileName)
{
    if (!window_.IconLibrary())
        return false;
    bool written = false;
    {
        TLibraryWindow::TLongOperation operation(window_, false);
        const TSyncWhileAnswering sync(SyncAnswering);
        bool includeReadme = false;
        QStringList lines;
        QString format;
        if (!AskZipOptions(includeReadme, lines, format, window_.DialogRunner))
            return false;
        if (!window_.SourcesAsRead())
            return false;
        const TCommitOnlyIf intact = window_.ItemsStayRead();
        const QString readme = includeReadme ? lines.join(QStringLiteral("\r\n")) : QString();
        // No format chosen: the items go as icons.
        if (format.isEmpty())
            format = QStringLiteral("ico");
        const TFileFormat* writer = FileFormatZipping(format);
        if (writer && writer->ZipLibrary) {
            // The library goes into its entry as the writer makes it.
            const QString name = QFileInfo(fileName).completeBaseName();
            written = WriteOneEntryZip(
                name + QLatin1Char('.') + format,
                [&](TStream& stream) { writer->ZipLibrary(*window_.IconLibrary(), name, stream); }, readme, fileName);
        } else {
            written = WriteItemsZip(items_, format, readme, fileName, [this](const QString& stage, int index) {
                window_.ShowStatus(0, stage + QStringLiteral(": ") + QString::number(index + 1));
                QCoreApplication::processEvents();
                return !window_.StopRequested;
            });
        }
    }
    if (window_.StopRequested)
        ShowMessage(QStringLiteral("Terminated"));
    return written;
}

// ---- saving ----

void TLibrarySaving::CheckModuleItemLimit() const
{
    if (items_.Count() > settings_.Search.ILHarvestLimit)
        throw Exception(QString::fromLatin1(window_.IconLibrary() ? kTooManyIcons : kTooManyCursors));
}

bool TLibrarySaving::CheckNamesForModule()
{
    if (!window_.IconLibrary() || settings_.Images.AllowNonUniqueIconNames)
        return true;
    QString message;
    try {
        message = window_.IconLibrary()->CheckUniqueNames(false);
    } catch (const Exception& e) {
        message = QString::fromUtf8(e.what());
    }
    if (message.isEmpty())
        return true;
    QMessageBox box(QMessageBox::Warning, kProductName, message, QMessageBox::Ok | QMessageBox::Cancel, &window_);
    box.setObjectName(QStringLiteral("DuplicateNames"));
    if (ExecDialog(box, window_.DialogRunner) != QMessageBox::Ok)
        return false;
    itemCommands_.CorrectNames(false);
    return true;
}

void TLibrarySaving::SavedAs(const QString& target)
{
    const QString old = window_.FileName;
    if (target != old)
        window_.AddToRecentFiles(old);
    window_.FileName = target;
    window_.SetCaption(QFileInfo(target).fileName());
    window_.SetModified(false);
    window_.FileWritten(target);
}

void TLibrarySaving::CheckItemsIntact() const
{
    // Images share the bytes of the file they were read from: where another program changed or
    // cut that file since, they are another file's bytes or zeros, which a save would write as
    // pictures.
    if (const int i = FirstItemWithBytesLost(items_); i >= 0)
        throw Exception(QStringLiteral("Cannot save: the file item \"%1\" was read from was changed by "
                                       "another program, and its images are lost with it")
                            .arg(items_.Name(i)));
}

bool TLibrarySaving::WriteLibrary(const TLibrarySaveTarget& target, const QString& path)
{
    if (!target.Format)
        throw Exception(QStringLiteral("No library format is written as %1").arg(path));
    // A file changed under the items since they were read is met first: read again as it is now
    // or its items dropped, told, and nothing written.
    if (!window_.SourcesAsRead())
        return false;
    CheckItemsIntact();
    if (target.Format->LibrarySaves & lsModule) {
        CheckModuleItemLimit();
        if (!CheckNamesForModule())
            return false;
    }
    // A module or an icon collection of many items takes a while: the save runs as a long
    // operation, so that the window answers meanwhile, its items stay as they are and Stop ends
    // it with the old file kept.
    const bool longSave = target.Format->LibrarySaves & lsProgress;
    bool written = false, abandoned = false;
    try {
        std::optional<TLibraryWindow::TLongOperation> operation;
        std::optional<TSyncWhileAnswering> sync;
        if (longSave) {
            operation.emplace(window_, false);
            sync.emplace(SyncAnswering);
        }
        TSavingScope saving(window_);
        const TCommitOnlyIf intact = window_.ItemsStayRead();
        const TLibrarySave save{.Ext = LowerExt(path),
                                .Items = &items_,
                                .Icons = window_.IconLibrary(),
                                .Cursors = window_.IconLibrary() ? nullptr : window_.CursorLibrary(),
                                .Sources = &window_.Sources,
                                .SixteenBit = target.SixteenBit,
                                .AllowNonUniqueNames = settings_.Images.AllowNonUniqueIconNames,
                                .WriteImageStrip = [this](const QString& file) { return WriteImageStrip(file); },
                                .WriteZip = [this](const QString& file) { return SaveAsZip(file); },
                                .Progress = SaveProgress()};
        written = target.Format->WriteLibrary(save, path);
    } catch (const ESaveAbandoned&) {
        abandoned = true;
    }
    // Changed while the save read the items: the old file stays, the window meets the change.
    if (abandoned) {
        window_.SourcesAsRead();
        return false;
    }
    if (!written && longSave && window_.StopRequested)
        ShowMessage(QStringLiteral("Terminated"));
    return written;
}

std::function<bool(int, int)> TLibrarySaving::SaveProgress() const
{
    // The status bar tells how far the save is, painted at once from the first item and then
    // about ten times a second; the events that came meanwhile are taken every few milliseconds,
    // often enough for the window to answer, seldom enough to cost the save nothing.
    struct TClocks {
        QElapsedTimer shown, taken;
    };
    auto clocks = std::make_shared<TClocks>();
    return [this, clocks](int done, int total) {
        if (!clocks->shown.isValid() || clocks->shown.elapsed() >= 100 || done >= total) {
            clocks->shown.start();
            const int percent = total > 0 ? int(int64_t(done) * 100 / total) : 100;
            window_.ShowStatusNow(0, QString::fromLatin1(kSaving) + QStringLiteral(" %1%").arg(percent));
        }
        if (!clocks->taken.isValid() || clocks->taken.elapsed() >= 15 || done >= total) {
            clocks->taken.start();
            QCoreApplication::processEvents();
        }
        return !window_.StopRequested;
    };
}

bool TLibrarySaving::RunSaveDialog(TFileDialogBase& dialog)
{
    if (PartOf.isEmpty())
        return dialog.Execute();
    // Return pressed through the dialogs must not write the part over the whole.
    if (SameFile(dialog.SaveTarget(dialog.FileName), PartOf))
        dialog.FileName.clear();
    const auto standard = dialog.CanClose;
    dialog.CanClose = [this, standard](TFileDialogBase& d) {
        const QString target = d.SaveTarget(d.selectedFiles().value(0));
        if (!SameFile(target, PartOf) || !QFileInfo::exists(target))
            return !standard || standard(d);
        QMessageBox box(QMessageBox::Warning, MsgText(msgWarning), FormatText(MsgText(kMsgFileExists), {target}),
                        QMessageBox::Yes | QMessageBox::No, &d);
        box.setObjectName(QStringLiteral("PartOfFileOverwrite"));
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    struct TRestore {
        TFileDialogBase& dialog;
        std::function<bool(TFileDialogBase&)> standard;
        ~TRestore() { dialog.CanClose = standard; }
    } restore{dialog, standard};
    return dialog.Execute();
}

bool TLibrarySaving::SaveIconLibrary()
{
    QString target = window_.FileName;
    bool sixteen = false;
    if (target.isEmpty()) {
        TFileDialogBase* dialog = window_.DataModule() ? window_.DataModule()->sdLib.get() : nullptr;
        if (!dialog)
            return false;
        if (window_.IsImageList) {
            const QStringList kept = ImageListSaveExts();
            if (!kept.contains(dialog->SelectedExt()))
                dialog->FilterIndex = FilterEntryOfExt(dialog->Filter, kept.value(0));
        }
        if (!RunSaveDialog(*dialog))
            return false;
        target = dialog->SaveTarget(dialog->FileName);
        dialog->FileName = target;
        // The entry decides here as in Save As: a 16-bit entry writes a 16-bit library.
        sixteen = IsSixteenBitEntry(*dialog, target);
    } else {
        // The file keeps the form it was read in: a 16-bit module is written 16-bit again.
        sixteen = SixteenBitFile;
    }
    if (!window_.MayWriteFile(target, window_.DialogRunner))
        return false;
    const QString old = window_.FileName;
    const TLibrarySaveTarget chosen =
        LibrarySaveTarget(LowerExt(target), false, true, !old.isEmpty() && QFileInfo::exists(old), sixteen);
    if (chosen.WriteBack) {
        bool yes = true;
        if (settings_.Confirm.ConfirmUPF)
            yes = AskConfirmation(QStringLiteral("It's strongly recommended to have backup copy for this file. The program "
                                                 "file will be modified. Continue?"),
                                  settings_.Confirm.ConfirmUPF, window_.DialogRunner);
        if (!yes || !window_.SourcesAsRead())
            return false;
        CheckItemsIntact();
        QString error;
        {
            TSavingScope saving(window_);
            error = chosen.Format->UpdateLibrary(old, *window_.IconLibrary());
        }
        if (!error.isEmpty()) {
            ShowMessage(QStringLiteral("Can not update source file. Library structure was modified. ") + error +
                        QStringLiteral(". Use Save As... command"));
            return false;
        }
        SavedAs(target);
        return true;
    }
    if (!WriteLibrary(chosen, target))
        return false;
    SixteenBitFile = chosen.SixteenBit;
    SavedAs(target);
    return true;
}

void TLibrarySaving::SaveIconLibraryAs()
{
    TFileDialogBase* dialog = window_.DataModule() ? window_.DataModule()->sdLib.get() : nullptr;
    if (!dialog)
        return;
    const QString proposal = ProposeSaveName(window_.FileName, dialog->Filter, LibrarySaveAsKeeps(),
                                             settings_.Images.StoreSaveFileExt, QStringLiteral("icl"), dialog->FilterIndex);
    dialog->FileName = proposal;
    if (!RunSaveDialog(*dialog))
        return;
    const QString target = dialog->SaveTarget(dialog->FileName);
    // A name chosen in the save dialog, which asks itself about a file that is there: only
    // another window's save over it is told.
    window_.FileRead(QString(), QByteArray());
    if (!window_.MayWriteFile(target, window_.DialogRunner))
        return;
    const QString ext = LowerExt(target);
    const TLibrarySaveTarget chosen = LibrarySaveTarget(ext, false, false, false, IsSixteenBitEntry(*dialog, target));
    if (!WriteLibrary(chosen, target))
        return;
    SixteenBitFile = chosen.SixteenBit;
    SavedAs(target);
}

bool TLibrarySaving::SaveCursorLibrary()
{
    if (!window_.FileName.isEmpty() && !IsWritableCursorLibrary(window_.FileName))
        throw Exception(QStringLiteral("Can not update source file. Use Save As... command"));
    QString target = window_.FileName;
    if (target.isEmpty()) {
        TFileDialogBase* dialog = window_.DataModule() ? window_.DataModule()->sdlibc.get() : nullptr;
        if (!dialog || !RunSaveDialog(*dialog))
            return false;
        target = dialog->SaveTarget(dialog->FileName);
    }
    if (!window_.MayWriteFile(target, window_.DialogRunner))
        return false;
    if (!WriteLibrary(LibrarySaveTarget(LowerExt(target), true, true, false, false), target))
        return false;
    SavedAs(target);
    window_.IsImageList = false;
    return true;
}

void TLibrarySaving::SaveCursorLibraryAs()
{
    TFileDialogBase* dialog = window_.DataModule() ? window_.DataModule()->sdlibc.get() : nullptr;
    if (!dialog)
        return;
    QString proposal = window_.IsImageList ? WithoutExtension(window_.FileName) : window_.FileName;
    const QString oldExt = LowerExt(proposal);
    if (!proposal.isEmpty() && !SaveTypeExts(slCursorLibrary).contains(oldExt)) {
        if (settings_.Images.StoreSaveFileExt) {
            proposal = WithoutExtension(proposal);
        } else {
            proposal = WithoutExtension(proposal) + QStringLiteral(".cl");
            dialog->FilterIndex = FilterEntryOfExt(dialog->Filter, QStringLiteral("cl"));
        }
    }
    dialog->FileName = proposal;
    if (!RunSaveDialog(*dialog))
        return;
    const QString target = dialog->SaveTarget(dialog->FileName);
    window_.FileRead(QString(), QByteArray()); // as in the icon library's Save As
    if (!window_.MayWriteFile(target, window_.DialogRunner))
        return;
    if (!WriteLibrary(LibrarySaveTarget(LowerExt(target), true, false, false, false), target))
        return;
    SavedAs(target);
    window_.IsImageList = false;
}

// ---- exports ----

void TLibraryExports::ExportAs16BitLibrary()
{
    TIconLibrary* iconLib = window_.IconLibrary();
    if (!iconLib)
        return;
    saving_.CheckModuleItemLimit();
    TFileDialogBase dialog(&window_, true);
    dialog.setObjectName(QStringLiteral("sd16BitDll"));
    dialog.Filter = SaveFilterText(slModule16);
    dialog.CanClose = ConfirmOverwrite;
    dialog.Runner = window_.Export16BitRunner;
    const QString proposal = ProposeSaveName(window_.FileName, dialog.Filter, SaveTypeExts(slModule16),
                                             settings_.Images.StoreSaveFileExt, QStringLiteral("icl"), dialog.FilterIndex);
    dialog.FileName = proposal;
    if (!dialog.Execute() || !window_.SourcesAsRead())
        return;
    const QString target = SaveTargetName(dialog.FileName, dialog.SelectedExt());
    bool written = false, abandoned = false;
    try {
        // As a save of the library: the window answers meanwhile and Stop keeps the old file.
        TLibraryWindow::TLongOperation operation(window_, false);
        const TSyncWhileAnswering sync(SyncAnswering);
        TSavingScope saving(window_);
        const TCommitOnlyIf intact = window_.ItemsStayRead();
        written = iconLib->SaveToFile16(target, settings_.Images.AllowNonUniqueIconNames, saving_.SaveProgress());
    } catch (const ESaveAbandoned&) {
        abandoned = true;
    }
    if (abandoned) {
        window_.SourcesAsRead();
        return;
    }
    if (!written) {
        if (window_.StopRequested)
            ShowMessage(QStringLiteral("Terminated"));
        return;
    }
    window_.FileWritten(target);
}

void TLibraryExports::ExportSingleImage()
{
    if (!window_.SourcesAsRead())
        return;
    const int side = grid_.GetCellImageSize();
    // The window is the main window's: a library outside one has none.
    const TCommitOnlyIf intact = window_.ItemsStayRead();
    if (TAppWindows* windows = window_.KeptWindows())
        ExecuteExportSingleImage(*windows, items_, side, side, grid_.View.ViewBitDepth,
                                 window_.DialogRunner, window_.DataModule());
}

// ---- image lists ----

void TLibraryWindow::OpenImageList(const QString& path)
{
    SetModified(false);
    TOpenIcoDialog* dialog = DataModule() ? DataModule()->OpenImageDialog.get() : nullptr;
    QString file = path;
    for (const char* suffix : {" /Import as library", " /Import as imagelist"})
        file.replace(QString::fromLatin1(suffix), QString());
    if (file.isEmpty()) {
        if (!dialog)
            return;
        if (!ExecuteWithFilter(*dialog,
                               OpenFilterText(olImageStrip),
                               false))
            return;
        file = dialog->FileName;
    } else if (dialog) {
        dialog->FileName = file;
    }
    TBitmap strip;
    if (!LoadLibraryStrip(file, strip)) {
        ShowMessage(QStringLiteral("Images not found"));
        return;
    }
    ImageListInfo.BPP = uint8_t(strip.BitsPerPixel());
    int w = 0, h = 0;
    if (!(settings_.Images.AutoImageListSizes && AutoStripCellSize(strip.Width(), strip.Height(), w, h)) &&
        !ExecuteImportImageList(QString(), strip.Width(), strip.Height(), strip.PixelFormat(), w, h, DialogRunner))
        return;
    TLongOperation operation(*this, false);
    // The strip is the source of every new item, the cell number its index, on every exit.
    struct TRecordSources {
        TLibraryWindow& window;
        QString file;
        ~TRecordSources() { window.Sources.RecordNewItemSources(file, window.Items().Count()); }
    } record{*this, file};
    Items().Clear();
    Sources.ClearSources();
    ImageListInfo.Width = w;
    ImageListInfo.Height = h;
    SplitStripIntoItems(strip, w, h, Items());
    FileName = file;
    SetCaption(QFileInfo(file).fileName());
    ImageListInfo.Arrange = StripArrangement(strip.Width(), strip.Height(), w, h);
    NormalizeImageListInfo(ImageListInfo);
    IsImageList = true;
}

TDocumentWindow* NewImageListWindow(const TCommonDialogs* module, TGeneralSettings& settings)
{
    TImageListDialog form(QApplication::activeWindow(), settings.Images, module ? &module->Canvas() : nullptr);
    form.setWindowTitle(QStringLiteral("New Image List"));
    if (ExecDialog(form, NewImageListRunner) != QDialog::Accepted)
        return nullptr;
    auto* window = new TIconLibraryWindow(settings);
    window->ImageListInfo = form.Info;
    window->IsImageList = true;
    window->MakeUniqueCaption();
    return window;
}

} // namespace glint
