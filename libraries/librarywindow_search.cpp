// The searches of a library window: Find in Folder, Find on Entire Computer, Find Associated and
// the folders and files dropped on the window. The walks are widget-free (library_search_model);
// this side lends them the add routines, the status bar and the progress window.
#include "libraries/librarywindow_search.h"
#include "appbase/appwindows.h"
#include "libraries/librarywindow_add_window.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "widgets/errorlist_dialog.h"
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_add_ahead.h"
#include "libraries/model/library_delete_model.h"
#include "libraries/librarywindow_search_dialogs.h"
#include "libraries/model/library_search_model.h"
#include "libraries/librarygrid.h"
#include "libraries/scanprogress_window.h"
#include "platform/exception.h"
#include "platform/orderedwork.h"
#include "platform/registry.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/mainshared.h"
#include "appbase/model/settings.h"
#include "dialogs/model/iconfiledialogs_preview.h"
#include "dialogs/newimage_dialogs.h"
#include "dialogs/options_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QThread>

#include <optional>

namespace glint {

namespace {

// Lends a walk the window's add routines, status bar and progress window. RunScan makes one for
// each call, so the duplicate keys and the two bitmaps carry over from file to file and end with
// the scan. The progress setters do nothing while there is no progress window, so a walk need not
// ask first.
class TWindowScanHost : public TScanHost {
public:
    TWindowScanHost(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items, TLibraryFiles& files)
        : window_(window), grid_(grid), items_(items), files_(files), windows_(window.KeptWindows())
    {
    }

    int ItemCount() const override { return items_.Count(); }
    void AddFileToLibrary(const QString& file, bool silent, QStringList& errors) override
    {
        files_.AddFileToLibrary(file, QString(), &errors, silent, false, 0);
    }
    void AddItemWithoutDuplicates(const QString& file, QStringList& errors) override
    {
        files_.AddItemWithoutDuplicates(file, QString(), 0, bitmapA_, bitmapB_, hashes_, &errors);
    }
    // True in a fresh host, since hashes_ starts empty with it; keys of an earlier scan are not
    // carried into this one.
    bool DuplicateKeysEmpty() const override { return hashes_.empty(); }
    void BuildDuplicateKeys() override { files_.BuildDuplicateHashes(hashes_, bitmapA_, bitmapB_); }
    // Marks the library modified without looking at the item count, unlike FindAssociatedIconsIn,
    // which compares counts first.
    void FolderVisited() override { window_.SetModified(true); }
    void ShowAddedItems(int& lastCount) override { grid_.ShowAddedItems(lastCount); }
    void SetStatus(int panel, const QString& text) override { window_.ShowStatus(panel, text); }
    QString ProgressCaption() const override { return Progress() ? Progress()->windowTitle() : QString(); }
    void SetProgressCaption(const QString& text) override
    {
        if (Progress())
            Progress()->setWindowTitle(text);
    }
    void SetProgressPath(const QString& path) override
    {
        if (Progress())
            Progress()->lbPathValue->setText(path);
    }
    void SetProgressFile(const QString& file) override
    {
        if (Progress())
            Progress()->lbFileValue->setText(file);
    }
    void SetProgressCount(int count) override
    {
        if (Progress())
            Progress()->lbCountValue->setText(QString::number(count));
    }
    // Reads the progress window's own flag. StopFlag below is the library window's StopRequested,
    // handed out by reference so that the walk can set it as well as read it; nothing in this
    // class copies one into the other.
    bool ProgressStopped() const override { return Progress() && Progress()->StopFlag; }
    bool ProgressPaused() const override { return Progress() && Progress()->cbPause->isChecked(); }
    bool& StopFlag() override { return window_.StopRequested; }
    // Events (paints of the texts, Stop, Pause) are taken at most every 25 ms: repainting after
    // every file would cost more than adding it.
    void ProcessMessages() override
    {
        // The timer is invalid before the first call and after Sleep, so those calls take events
        // at once. Otherwise a call 10 ms after the last round returns here and one after 30 ms
        // goes on.
        if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 25)
            return;
        QCoreApplication::processEvents();
        // Started after the events are handled, so a slow repaint does not use up the 25 ms of
        // adding that should follow it.
        sinceEvents_.start();
    }
    void Sleep(int ms) override
    {
        QThread::msleep(ulong(ms));
        // The first ProcessMessages after a sleep must go through however short the sleep was;
        // else a 10 ms wait in a pause could leave a click on Pause or Stop waiting.
        sinceEvents_.invalidate();
    }

private:
    // The progress window while a scan runs, else null.
    TScanProgressWindow* Progress() const { return windows_ ? windows_->Progress : nullptr; }

    TLibraryWindow& window_;
    TLibraryGrid& grid_;
    TIconList& items_;
    TLibraryFiles& files_;
    // The main window's; none for a library outside one.
    TAppWindows* windows_;
    QElapsedTimer sinceEvents_;
    std::vector<uint32_t> hashes_;
    TBitmap bitmapA_, bitmapB_;
};

// One more running scan of the kind for the life of the object, with folders of its own.
class TScanRunning {
public:
    // A count rather than a flag, so scans of one kind can overlap: with two running it is 2, and
    // the end of one leaves 1.
    explicit TScanRunning(int kind) : kind_(kind) { ++ScanRunning[kind_]; }
    ~TScanRunning() { --ScanRunning[kind_]; }
    // A copy's destructor would lower the count once more than it was raised.
    TScanRunning(const TScanRunning&) = delete;
    TScanRunning& operator=(const TScanRunning&) = delete;

private:
    int kind_;
    TScanTempFolders folders_;
};

} // namespace

QString TLibrarySearch::SearchMasks() const
{
    return window_.Kind() == TDocumentKind::CursorLibrary ? settings_.Search.CurMask : settings_.Search.IconMask;
}

// Shared by the tree search and the drive search. ExcludeDups is read from the settings at the
// time of the call, so ScanDrivesOf has to store the dialog's answers before it comes here.
TScanRules TLibrarySearch::TreeScanRules() const
{
    TScanRules rules;
    // The icon library takes the stop on after a file and adds one more file after a paused Stop.
    rules.Late = window_.Kind() == TDocumentKind::IconLibrary;
    rules.ExcludeDups = settings_.Search.ExcludeDups;
    rules.Silent = true;
    rules.IconLibrary = window_.Kind() == TDocumentKind::IconLibrary;
    return rules;
}

// Opens the busy check, the scan bracket, the running count and the host in this order, then calls
// walk. The inner block closes them again before the messages are shown at a normal end. When
// nested, the outer operation is running already, so both the busy check and a second bracket are
// left out.
void TLibrarySearch::RunScan(const std::function<void(TScanHost&, QStringList&)>& walk, bool nested,
                         QStringList* outerErrors)
{
    QStringList errors;
    {
        // Optional, so that a bracket opened inside the if lasts to the end of the whole block.
        std::optional<TLibraryWindow::TScan> scan;
        if (!nested) {
            operations_.CheckNotBusy();
            scan.emplace(window_);
        }
        const TScanRunning running(info_.Index);
        TWindowScanHost host(window_, grid_, items_, files_);
        try {
            walk(host, errors);
        } catch (...) {
            // The files' messages so far still reach the user, after the error.
            if (outerErrors)
                *outerErrors << errors;
            else if (!errors.isEmpty())
                ShowErrorList(errors, window_.DialogRunner);
            // The caller still gets the error; the host, the count and the bracket are ended by
            // their destructors on the way out.
            throw;
        }
    }
    if (outerErrors)
        *outerErrors << errors;
    else if (!errors.isEmpty())
        ShowErrorList(errors, window_.DialogRunner);
}

void TLibrarySearch::ScanFolderTree(const QString& folder, const QString& masks, bool nested, QStringList* outerErrors)
{
    const QString all = FolderSearchMasks(masks, settings_.Search.SearchArchives);
    const TScanRules rules = TreeScanRules();
    // The lambda borrows the locals by reference, which holds because RunScan calls walk before it
    // returns and does not keep it. The glint:: prefix picks the free function; the bare name
    // would find this member instead.
    RunScan([&](TScanHost& host, QStringList& errors) { glint::ScanFolderTree(host, folder, all, rules, errors); },
            nested, outerErrors);
}

void TLibrarySearch::ScanOneFolder(const QString& folder, const QString& masks)
{
    const QString all = FolderSearchMasks(masks, settings_.Search.SearchArchives);
    // Filled by hand rather than by TreeScanRules: AfterSuccessOnly is on, Silent is off and Late
    // keeps its default.
    TScanRules rules;
    rules.AfterSuccessOnly = true;
    rules.ExcludeDups = settings_.Search.ExcludeDups;
    rules.Silent = false;
    rules.IconLibrary = window_.Kind() == TDocumentKind::IconLibrary;
    // Its caller refused a running operation already; it always begins and ends its own scan.
    RunScan([&](TScanHost& host, QStringList& errors) { glint::ScanOneFolder(host, folder, all, rules, errors); },
            false, nullptr);
}

void TLibrarySearch::ScanFolder()
{
    // Asked before the dialogs, so the user does not fill them in for a window that is busy.
    // RunScan asks again once they are closed.
    operations_.CheckNotBusy();
    // Cancel on the Options prompt ends the search.
    if (!CheckFolderDialogStyle(settings_, window_.DialogRunner))
        return;
    const bool cursors = window_.Kind() == TDocumentKind::CursorLibrary;
    // Both dialogs write their answers into settings_ on OK, and the lines below read the folder,
    // the masks and the subfolder choice from there.
    if (!(cursors ? AskFindCursors(settings_, window_.DialogRunner) : AskFindIcons(settings_, window_.DialogRunner)))
        return;
    if (settings_.Search.IncludeSubDirs)
        ScanFolderTree(settings_.Last.SearchIconsDir, SearchMasks(), false, nullptr);
    else
        ScanOneFolder(settings_.Last.SearchIconsDir, SearchMasks());
    // Not reached when the walk throws, since RunScan passes the exception on.
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->UpdateStatusBar();
}

void TLibrarySearch::ScanComputer()
{
    ScanDrivesOf(MountedDrives());
}

void TLibrarySearch::ScanDrivesOf(const std::vector<TMountEntry>& drives)
{
    // The dialog works on these two locals; the settings change only after OK.
    bool excludeDups = settings_.Search.ExcludeDups, archives = settings_.Search.SearchArchives;
    if (!AskFindOnAllDisks(window_.Kind() == TDocumentKind::CursorLibrary, excludeDups, archives, window_.DialogRunner))
        return;
    // Both must be stored before TreeScanRules runs, because it takes ExcludeDups from the
    // settings and not from the local.
    settings_.Search.ExcludeDups = excludeDups;
    settings_.Search.SearchArchives = archives;
    const QString masks = DiskSearchMasks(SearchMasks(), archives);
    const QStringList roots = FixedDriveRoots(drives);
    const TScanRules rules = TreeScanRules();
    RunScan([&](TScanHost& host, QStringList& errors) { ScanDrives(host, roots, masks, rules, errors); }, false,
            nullptr);
    if (TDocumentEnvironment* environment = window_.Environment())
        environment->UpdateStatusBar();
}

// ---- associated icons ----

void TLibrarySearch::FindAssociatedIcons()
{
    FindAssociatedIconsIn(TRegistry().StoreFile(), GetWindowsDir(), GetSystemDir());
}

// First collects the file, extension and index entries of the store, then locates each file and
// has AddAssociatedIcon add the one icon the entry points to, named by its extension. A window of
// another kind than an icon library returns without a message.
void TLibrarySearch::FindAssociatedIconsIn(const QString& storeFile, const QString& windowsDir, const QString& systemDir)
{
    if (window_.Kind() != TDocumentKind::IconLibrary)
        return;
    operations_.CheckNotBusy();
    const QString win = AddBackslash(windowsDir), system = AddBackslash(systemDir);
    const int before = items_.Count();
    const QString text = QStringLiteral("Extracting associated icons...");
    window_.ShowStatus(0, text);
    const std::vector<TAssociatedIcon> icons = ReadAssociatedIcons(storeFile, win);
    QStringList errors;
    {
        TLibraryWindow::TLongOperation operation(window_, true);
        // Count of the items the grid has taken in so far, passed by reference from one
        // ShowAddedItems call to the next.
        int shown = items_.Count();
        for (const TAssociatedIcon& icon : icons) {
            const QString file = LocateAssociatedFile(icon.File, system, win);
            if (!file.isEmpty()) {
                // A file that fails adds its message to the list, and the loop goes on with the
                // next entry.
                try {
                    AddAssociatedIcon(file, icon.Extension, icon.Index);
                } catch (const Exception& e) {
                    errors << e.Message();
                }
                window_.ShowStatus(0, text + icon.Extension);
                window_.ShowStatus(1, QStringLiteral("Icons %1").arg(items_.Count()));
                grid_.ShowAddedItems(shown);
            }
            // Events are taken for entries without a file too, so Stop also works during a long
            // run of them. The flag is read after the entry, so an icon just added stays.
            QCoreApplication::processEvents();
            if (window_.StopRequested)
                break;
        }
        // A search that added nothing leaves the modified state as it was. After a Stop this still
        // runs, because the loop is left by break.
        if (items_.Count() != before)
            window_.SetModified(true);
    }
    if (!errors.isEmpty())
        ShowErrorList(errors, window_.DialogRunner);
}

// Reads the file into a library of its own and moves just the icon that index selects into the
// window's items. The file is tried as an icon library first; if that gives nothing, as a plain
// icon when detection says so, and otherwise through the ANI reader.
void TLibrarySearch::AddAssociatedIcon(const QString& file, const QString& name, const QString& index)
{
    QCoreApplication::processEvents();
    TIconLibrary found;
    bool read = false;
    try {
        // A library that loads but holds no icons counts as not read, so the other readers still
        // get their turn.
        read = found.LoadFromFile(file) && found.Icons.Count() > 0;
    } catch (const Exception&) {
        // An error here only means that the file is not a readable library. Errors of the readers
        // below are not caught and reach the list of FindAssociatedIconsIn.
        read = false;
    }
    if (!read) {
        // Icons left by a load that failed halfway would shift the positions worked out below.
        found.Icons.Clear();
        TFileKind kind = fkUnknown;
        int subKind = 0;
        DetectFileKind(file, kind, subKind);
        if (kind == fkIcon) {
            auto icon = std::make_unique<TIcon>();
            if (icon->LoadFromFile(file))
                found.Icons.AddIcon(ExtractFileName(file), std::move(icon));
        } else {
            std::vector<std::unique_ptr<TIcon>> frames;
            TIcon reader;
            if (reader.LoadFromAniFile(file, 0, &frames)) {
                const QString base = QFileInfo(file).completeBaseName();
                // A single frame takes the bare file name, several are numbered from 0: wait.ani
                // with three frames gives wait0, wait1 and wait2.
                for (size_t i = 0; i < frames.size(); ++i)
                    found.Icons.AddIcon(frames.size() == 1 ? base : base + QString::number(i), std::move(frames[i]));
            }
        }
    }
    // Gathered in item order, so that a position in names is also a position in found.Icons.
    QStringList names;
    for (int i = 0; i < found.Icons.Count(); ++i)
        names << found.Icons.Name(i);
    const int position = AssociatedItemIndex(index, names);
    // With three icons the positions 0 to 2 pass; -1 or 3 adds nothing.
    if (position < 0 || position >= found.Icons.Count())
        return;
    // Has to run before the move, while Count() is still the old count, so that the source lists
    // match the old items before the new one is recorded.
    AlignSourceLists(window_.Sources, items_.Count());
    found.Icons.MoveIconTo(position, items_);
    // Relies on MoveIconTo appending: with 10 items before, Count() is now 11 and the new item is
    // 10.
    const int item = items_.Count() - 1;
    items_.SetName(item, name);
    window_.Sources.RecordNewItemSources(file, items_.Count());
    // RecordNewItemSources was given the file but not the place in it, so the same source is set
    // again together with the position.
    window_.Sources.SetItemSource(item, window_.Sources.SourceOf(item), position);
}

// ---- dropped files ----

void TLibraryWindow::AddFiles(const QStringList& paths, QStringList& errors)
{
    // Cleared before and after the drop, so that what is set while these files are added does not
    // reach a later one. The clearing here also covers an earlier call that an exception ended
    // before its last line.
    KeepNewImageSizeAnswer = false;
    {
        TLongOperation operation(*this, true);
        // The files (not the folders) are read ahead on the machine's cores; each is still added
        // here, in order.
        QStringList files;
        // The filter and the order must stay the same as in the loop below, which steps through
        // this list with next.
        for (const QString& path : paths)
            if (QFileInfo(path).isFile() && !IsIgnoredFileType(path))
                files << path;
        const TPrepareRules rules{false, false, CursorLibrary() != nullptr};
        TOrderedWork<TPreparedAdd> ahead(
            int(files.size()), [&](int i) { return PrepareAdd(files.at(i), rules); }, kAddReadAheadThreads);
        // The first entry of files whose read-ahead has not been taken yet.
        int next = 0;
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (info.isDir()) {
                // Nested, because the long operation above is already running; the folder's
                // messages join those of the drop.
                search_->ScanFolderTree(path, search_->SearchMasks(), true, &errors);
            } else if (info.isFile() && !IsIgnoredFileType(path)) {
                ShowStatus(0, path);
                std::optional<TPreparedAdd> prepared;
                // Built on *prepared and declared after it, so it is destroyed first; AddFile runs
                // while both exist.
                std::optional<TUsePreparedAdd> use;
                // Taken only when the next read-ahead belongs to this very path. For a folder,
                // a.ico and b.ico, the folder leaves next at 0, a.ico takes 0 and b.ico takes 1. A
                // file that was not in the list, such as one created since, is added without a
                // read-ahead and next stays.
                if (ahead.Threaded() && next < files.size() && files.at(next) == path) {
                    prepared.emplace(ahead.Take(next++));
                    use.emplace(*prepared);
                }
                files_->AddFile(path, &errors, 0, false);
            }
            QCoreApplication::processEvents();
            // A nested folder walk works on this same flag through the host's StopFlag.
            if (StopRequested)
                break;
        }
    }
    KeepNewImageSizeAnswer = false;
}

void TLibraryWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Goes by the presence of URLs alone; dropEvent sorts out those that are not local files.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TLibraryWindow::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // An exception must not leave a Qt event handler, so the work goes through Guard, whose result
    // is called at once. The messages are shown after AddFiles has ended its operation.
    Guard([this, paths] {
        QStringList errors;
        AddFiles(paths, errors);
        if (!errors.isEmpty())
            ShowErrorList(errors, DialogRunner);
    })();
}

} // namespace glint
