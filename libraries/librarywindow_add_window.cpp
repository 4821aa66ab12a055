// The library window's side of the add routines: its status bar, stop flag, progress window and
// size question, and the batch loop of "Add File(s)..." and dropped files.
#include "libraries/librarywindow_add_window.h"

#include "appbase/model/settings.h"
#include "appbase/appwindows.h"

#include "libraries/librarywindow.h"

#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "foundation/filemappingstream.h"
#include "iconformats/modulepieces.h"
#include "iconformats/iconimage.h"
#include "widgets/errorlist_dialog.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_add_ahead.h"
#include "platform/heap.h"
#include "platform/orderedwork.h"
#include "libraries/librarywindow_save.h"
#include "libraries/model/library_save_model.h"
#include "libraries/librarygrid.h"
#include "libraries/scanprogress_window.h"
#include "appbase/appexception.h"
#include "appbase/mainshared.h"
#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/newimage_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace glint {

namespace {

// How often an open shows the items read so far.
constexpr qint64 kOpenShowEveryMs = 50;
// How often an open handles the window's events between its showings, and while it waits for
// its readers.
constexpr int kOpenAnswerEveryMs = 10;
// Groups a reader of an open takes at a time: a group is read in tens of microseconds, and
// handing each over alone costs a sleep and a wake of this thread and a reader.
constexpr int kOpenGroupsPerStep = 32;
// Steps a reader of an open may be ahead of the adding (each about 32 KB of objects).
constexpr int kOpenStepsAhead = 16;
// Heap opened at once on each reader of a module's groups (it keeps about 1 KB a group): grown a
// page at a time, each growth would stall the other readers' page faults.
constexpr size_t kOpenReaderHeap = 8 << 20;

// Runs job on a thread of its own while this one handles its events (paints, clicks) every
// 10 ms until the job is done, or until giveUp (asked after each round) says the user stopped
// it; what the job raised is raised here. A job given up on runs to its end aside, its thread
// handed over in left (joinable ones there are joined first): it must reach the caller's data
// only through what it holds itself. The waits are short and end with the job, and never block
// in the event loop itself, whose idle pass would take the window's state while it is still
// busy. False when given up on.
bool RunWhileAnswering(std::function<void()> job, const std::function<bool()>& giveUp, std::thread& left)
{
    struct TState {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr failure;
    };
    const auto state = std::make_shared<TState>();
    std::thread worker([state, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            state->failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(state->lock);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock<std::mutex> hold(state->lock);
    while (!state->finished) {
        hold.unlock();
        QCoreApplication::processEvents();
        if (giveUp()) {
            if (left.joinable())
                left.join();
            left = std::move(worker);
            return false;
        }
        hold.lock();
        state->done.wait_for(hold, std::chrono::milliseconds(10), [&] { return state->finished; });
    }
    hold.unlock();
    worker.join();
    if (state->failure)
        std::rethrow_exception(state->failure);
    return true;
}

class TWindowAddHost : public TLibraryAddHost {
public:
    TWindowAddHost(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items)
        : window_(window), grid_(grid), windows_(window.KeptWindows()), shown_(items.Count())
    {
    }

    void SetStatusText(int panel, const QString& text) override
    {
        window_.ShowStatus(panel, text);
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    bool StopRequested() const override { return window_.StopRequested; }
    void SetStopRequested(bool stop) override { window_.StopRequested = stop; }
    // The Stop button already shows during every long operation that adds files; showing it
    // outside one would leave the window busy for good.
    void ShowStopButton() override {}
    void ShowStartingCursor() override
    {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::BusyCursor);
    }
    void ArchiveEntry(const QString& displayName) override
    {
        if (!Progress())
            return;
        ArchiveStopRequested();
        Progress()->lbFileValue->setText(displayName);
    }
    bool ArchiveStopRequested() override
    {
        // Stop in either place ends the walk: Esc on the main window is not undone here.
        if (Progress())
            window_.StopRequested = window_.StopRequested || Progress()->StopFlag;
        return window_.StopRequested;
    }
    void ShowAddedItems() override
    {
        // The view stays where the user has it; the batch's own loop follows the new items.
        grid_.ShowAddedItems(shown_, false);
    }
    void ShowNotice(const QString& message) override { ShowMessage(message); }
    bool AskSize(int& width, int& height, bool& keepAspect, int& filter) override
    {
        return AskNewImageSize(QString(), width, height, keepAspect, KeepNewImageSizeAnswer, filter,
                               window_.DialogRunner);
    }
    void SetModified() override { window_.SetModified(true); }

private:
    // The progress window while a scan runs, else null.
    TScanProgressWindow* Progress() const { return windows_ ? windows_->Progress : nullptr; }

    TLibraryWindow& window_;
    TLibraryGrid& grid_;
    // The main window's; none for a library outside one.
    TAppWindows* windows_;
    // Items the grid shows.
    int shown_;
};

// The routines over the window's library, whichever kind it is.
template <typename Run>
auto WithAdder(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items, const TSearchSettings& search, Run run)
{
    TWindowAddHost host(window, grid, items);
    if (window.IconLibrary()) {
        TLibraryAdder adder(*window.IconLibrary(), window.Sources, host, search);
        return run(adder);
    }
    TLibraryAdder adder(*window.CursorLibrary(), window.Sources, host, search);
    return run(adder);
}

} // namespace

TLibraryFiles::TLibraryFiles(const TLibraryPartContext& context) : TLibraryPartBase(context) {}

TLibraryFiles::~TLibraryFiles()
{
    if (freeing_.joinable())
        freeing_.join();
    if (decoding_.joinable())
        decoding_.join();
}

void TLibraryFiles::FreeAside(std::unique_ptr<TModuleGroups> groups, int kept, std::shared_ptr<void> readers)
{
    if (freeing_.joinable())
        freeing_.join();
    // The readers end before the groups they read go.
    struct TAside {
        std::unique_ptr<TModuleGroups> groups;
        std::shared_ptr<void> readers;
        int kept = 0;
        ~TAside() { readers.reset(); }
    };
    auto aside = std::make_unique<TAside>();
    aside->groups = std::move(groups);
    aside->readers = std::move(readers);
    aside->kept = kept;
    try {
        freeing_ = std::thread([aside = std::move(aside)]() mutable {
            aside->readers.reset();
            aside->groups->KeepOnlyGroups(aside->kept);
            aside.reset();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the readers were ended and groups freed here as the lambda
        // holding them went, every page of its block kept.
    }
}

void TLibraryFiles::AddFileToLibrary(const QString& file, const QString& displayName, QStringList* errors, bool silent,
                                     bool allFiles, int depth)
{
    WithAdder(window_, grid_, items_, settings_.Search,
              [&](TLibraryAdder& a) { a.AddFileToLibrary(file, displayName, errors, silent, allFiles, depth); });
}

void TLibraryFiles::AddItemWithoutDuplicates(const QString& file, const QString& displayName, int depth,
                                             TBitmap& bitmapA, TBitmap& bitmapB, std::vector<uint32_t>& hashes,
                                             QStringList* errors)
{
    WithAdder(window_, grid_, items_, settings_.Search, [&](TLibraryAdder& a) {
        a.AddItemWithoutDuplicates(file, displayName, depth, bitmapA, bitmapB, hashes, errors);
    });
}

void TLibraryFiles::AddFile(const QString& file, QStringList* errors, int depth, bool allFiles)
{
    WithAdder(window_, grid_, items_, settings_.Search,
              [&](TLibraryAdder& a) { a.AddFile(file, errors, depth, allFiles); });
}

void TLibraryFiles::BuildDuplicateHashes(std::vector<uint32_t>& hashes, TBitmap& bitmapA, TBitmap& bitmapB)
{
    WithAdder(window_, grid_, items_, settings_.Search,
              [&](TLibraryAdder& a) { a.BuildDuplicateHashes(hashes, bitmapA, bitmapB); });
}

void TLibraryFiles::AddFilesList(const QStringList& files, QStringList& errors)
{
    KeepNewImageSizeAnswer = false;
    {
        TLibraryWindow::TLongOperation operation(window_, true);
        int shown = items_.Count();
        // The files are read ahead on the machine's cores; each is still added here, in order.
        const TPrepareRules rules{false, false, window_.CursorLibrary() != nullptr};
        TOrderedWork<TPreparedAdd> ahead(
            int(files.size()),
            [&](int i) { return QFileInfo(files.at(i)).isDir() ? TPreparedAdd{} : PrepareAdd(files.at(i), rules); },
            kAddReadAheadThreads);
        for (int i = 0; i < files.size(); ++i) {
            const QString& file = files.at(i);
            // A folder among the names typed into Add File(s) is told as File > Open tells it.
            if (QFileInfo(file).isDir()) {
                if (ahead.Threaded())
                    ahead.Take(i);
                errors << FolderNotFileMessage(file);
                continue;
            }
            window_.SetModified(true);
            window_.ShowStatus(0, file);
            QCoreApplication::processEvents();
            {
                std::optional<TPreparedAdd> prepared;
                std::optional<TUsePreparedAdd> use;
                if (ahead.Threaded()) {
                    prepared.emplace(ahead.Take(i));
                    use.emplace(*prepared);
                }
                AddFile(file, &errors, 0, false);
            }
            if (window_.StopRequested)
                break;
            grid_.ShowAddedItems(shown);
        }
    }
    KeepNewImageSizeAnswer = false;
}

bool TLibraryFiles::OpenModule(const QString& file, QString& damage)
{
    TIconLibrary* library = window_.IconLibrary();
    if (!library)
        return false;
    // The file's headers and resource directory are read and decoded on another thread while
    // the window shows and answers: a large module's take a tenth of a second. A file named on
    // the command line was read so since the program started.
    // Stop meanwhile leaves the library empty at once; the decode ends aside.
    struct TDecode {
        std::unique_ptr<TModuleGroups> groups;
    };
    const auto decode = std::make_shared<TDecode>();
    // The open the file's kind was read from, when one lives here: the file is not opened again.
    auto open = std::make_shared<std::optional<TFileMappingStream::TReadOnce::TOpen>>(
        TFileMappingStream::TReadOnce::ShareOpen(file));
    const bool decoded = RunWhileAnswering(
        [decode, file, open] {
            decode->groups = TakeModuleReadAhead(file);
            if (!decode->groups)
                decode->groups = ReadModuleGroups(file, {}, std::move(*open));
        },
        [&] { return window_.StopRequested; },
        decoding_);
    if (!decoded) {
        library->FileName = file;
        library->IsModule = library->Is32Bit = true;
        return true;
    }
    std::unique_ptr<TModuleGroups> read = std::move(decode->groups);
    const TModuleGroups& groups = *read;
    const int count = groups.Count();
    if (count == 0)
        return false;
    TModulePieces& pieces = groups.Pieces();
    library->FileName = file;
    library->IsModule = library->Is32Bit = true;
    library->IconCount = count;
    TIconList& items = items_;
    const int before = items.Count();
    bool scanned = false;
    int groupsRead = 0, withoutImages = 0;
    // Up to kOpenStepsAhead steps ahead per reader: on a busy machine a reader preempted in the
    // step this thread waits for held the others back at a shallower depth. A Stop starts no
    // further step, and the objects read ahead are small (the bytes stay in the block).
    using TStep = std::vector<std::unique_ptr<TIcon>>;
    // Set once the adding is over: a step still being read ends after its current group. The
    // readers end aside (FreeAside), so that the window's answer to a Stop does not wait for
    // readers the system has preempted on a busy machine. Only steps nobody takes any more are
    // cut short.
    const auto over = std::make_shared<std::atomic<bool>>(false);
    auto ahead = std::make_shared<TOrderedWork<TStep>>(
        (count + kOpenGroupsPerStep - 1) / kOpenGroupsPerStep,
        [source = read.get(), over](int step) {
            const TModuleGroups& groups = *source;
            thread_local bool opened = false;
            if (!std::exchange(opened, true))
                OpenThreadHeap(kOpenReaderHeap);
            TStep read;
            for (int i = step * kOpenGroupsPerStep;
                 i < std::min(groups.Count(), (step + 1) * kOpenGroupsPerStep) && !over->load(std::memory_order_relaxed); ++i)
                read.push_back(groups.Item(i));
            // Passed pages leave the process: the grid draws only the cells it shows.
            groups.DropGroupPages(step * kOpenGroupsPerStep, step * kOpenGroupsPerStep + int(read.size()));
            return read;
        },
        kAddReadAheadThreads, kOpenStepsAhead);
    {
        int shown = before;
        QElapsedTimer sinceShown, sinceAnswered;
        sinceAnswered.start();
        TStep step;
        for (int i = 0; i < count && !window_.StopRequested; ++i) {
            if (i % kOpenGroupsPerStep == 0) {
                // While the readers are behind, the window answers: its first frame (window,
                // Stop, empty grid) does not wait for their first groups, nor Stop for a step
                // or a wait.
                while (!window_.StopRequested &&
                       !ahead->WaitFor(i / kOpenGroupsPerStep, std::chrono::milliseconds(kOpenAnswerEveryMs))) {
                    QCoreApplication::processEvents();
                    sinceAnswered.start();
                }
                if (window_.StopRequested)
                    break;
                step = ahead->Take(i / kOpenGroupsPerStep);
            }
            std::unique_ptr<TIcon>& icon = step[size_t(i % kOpenGroupsPerStep)];
            if (icon && icon->ImagesAsRead().Count() > 0)
                items.AddIcon(groups.Name(i), std::move(icon));
            else
                ++withoutImages;
            groupsRead = i + 1;
            // The grid and the count a few times a second; between them the window answers every
            // few milliseconds (its first frame, Stop): with no event waiting that costs nothing.
            if (sinceShown.isValid() && sinceShown.elapsed() < kOpenShowEveryMs && i + 1 < count) {
                if (sinceAnswered.elapsed() >= kOpenAnswerEveryMs) {
                    QCoreApplication::processEvents();
                    sinceAnswered.start();
                }
                continue;
            }
            // Nothing read from bytes lost to a cut is shown.
            if (pieces.Shortened())
                break;
            window_.ShowStatus(0, QStringLiteral("Reading icons: %1 of %2").arg(i + 1).arg(count));
            // The view stays where the user has it, the top at first.
            grid_.ShowAddedItems(shown, false);
            QCoreApplication::processEvents();
            sinceShown.start();
            sinceAnswered.start();
        }
    }
    over->store(true, std::memory_order_relaxed);
    // Groups that gave nothing: the images found anywhere in the file, as a whole read does,
    // streamed through the file.
    if (items.Count() == before && !window_.StopRequested && !pieces.Shortened()) {
        scanned = true;
        ahead.reset();
        const TIconImage::TDeferUnpacking lazy;
        ScanRawFile(*library, pieces);
    }
    // Cut short while it was read: nothing read from its lost bytes (zeros now) stays, and the
    // caller reads the file as it is now, as a fresh open does.
    if (pieces.Shortened()) {
        while (items.Count() > before)
            items.Delete(items.Count() - 1);
        grid_.Relayout();
        FreeAside(std::move(read), 0, std::move(ahead));
        return false;
    }
    // The items keep sharing the mapping, whatever part of it they hold: its pages are the page
    // cache's; those of the headers and of groups not kept (a Stop) leave the process aside.
    // Items of the raw scan hold copies of their bytes.
    damage = WithGroupsWithoutImages(pieces.Damage(), withoutImages);
    const int kept = scanned ? count : groupsRead;
    if (items.Count() > before)
        window_.Sources.RecordNewItemSources(file, items.Count());
    FreeAside(std::move(read), kept, std::move(ahead));
    return true;
}

void TLibraryFiles::AddFiles()
{
    const bool icons = window_.IconLibrary() != nullptr;
    TCommonDialogs* module = window_.DataModule();
    TFileDialogBase* dialog = module ? (icons ? static_cast<TFileDialogBase*>(module->OpenIconDialog)
                                              : static_cast<TFileDialogBase*>(module->OpenCursorLibDialog))
                                     : nullptr;
    if (!dialog)
        return;
    if (!ExecuteWithFilter(*dialog, icons ? LibraryAddFilesFilter() : CursorLibraryAddFilesFilter(), true))
        return;
    QStringList errors;
    AddFilesList(dialog->Files, errors);
    if (!errors.isEmpty())
        ShowErrorList(errors, window_.DialogRunner);
}

} // namespace glint
