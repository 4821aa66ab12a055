// The internet icon search of the icon library window: "Find on the Internet..." over the address
// list and "Download..." of one address, run by the widget-free search with this window's library
// and the shared progress window.
#include "libraries/librarywindow_search.h"
#include "appbase/appwindows.h"
#include "libraries/librarywindow_add_window.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "widgets/errorlist_dialog.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/model/library_add.h"
#include "libraries/librarywindow_webask.h"
#include "libraries/model/library_websearch.h"
#include "libraries/librarygrid.h"
#include "libraries/scanprogress_window.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>

#include <utility>

namespace glint {

namespace {

// Connects the widget-free web search with the window's library and the progress window. Without a
// progress window its texts are dropped and skip and pause read as false, while Stop still works
// through the library window's flag.
class TLibraryWebHost final : public TWebSearchHost {
public:
    TLibraryWebHost(TLibraryWindow& window, TLibraryGrid& grid, TIconList& items, TLibraryFiles& files)
        : window_(window), grid_(grid), items_(items), files_(files), windows_(window.KeptWindows()),
          lastCount_(items.Count())
    {
    }

    void SetText(TProgressText field, const QString& text) override
    {
        if (!Progress())
            return;
        // The two captions are looked up by object name, the values are members. A label that is
        // not found leaves null here, and its text is dropped without an error.
        QLabel* label = nullptr;
        switch (field) {
        case TProgressText::Path: label = Progress()->findChild<QLabel*>(QStringLiteral("lbPath")); break;
        case TProgressText::File: label = Progress()->findChild<QLabel*>(QStringLiteral("lbFile")); break;
        case TProgressText::PathValue: label = Progress()->lbPathValue; break;
        case TProgressText::FileValue: label = Progress()->lbFileValue; break;
        case TProgressText::CountValue: label = Progress()->lbCountValue; break;
        }
        if (label)
            label->setText(text);
    }
    // The window's Stop (and Esc) count as much as the progress window's.
    bool StopRequested() override
    {
        // Copied into the library window's flag, so the stop holds: later calls return true even
        // if the progress window is gone by then.
        if (Progress() && Progress()->StopFlag)
            window_.StopRequested = true;
        return window_.StopRequested;
    }
    // Reading uses the request up: exchange returns the flag and clears it, so one press counts
    // once. Without a progress window the test ends before it.
    bool TakeSkip() override { return Progress() && std::exchange(Progress()->SkipFlag, false); }
    bool TakeDoubleSkip() override { return Progress() && std::exchange(Progress()->DoubleSkip, false); }
    bool Paused() override { return Progress() && Progress()->cbPause->isChecked(); }
    void ShowSkip() override
    {
        if (Progress())
            Progress()->ShowSkip();
    }
    // Handles events on each call, without the 25 ms limit of the folder scan's host.
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void AddDownloadedFile(const QString& file, const QString& address, QStringList& errors) override
    {
        // The address goes where the folder scan's host passes an empty text, and silent is off.
        files_.AddFileToLibrary(file, address, &errors, false, false, 0);
    }
    int ItemCount() override { return items_.Count(); }
    void ShowAddedItems() override { grid_.ShowAddedItems(lastCount_); }
    void SetStatusPanel(int panel, const QString& text) override
    {
        window_.ShowStatus(panel, text);
    }
    void SetCaption(const QString& text) override
    {
        if (Progress())
            Progress()->setWindowTitle(text);
    }
    void MarkModified() override { window_.SetModified(true); }

private:
    // The progress window while a scan runs, else null.
    TScanProgressWindow* Progress() const { return windows_ ? windows_->Progress : nullptr; }

    TLibraryWindow& window_;
    TLibraryGrid& grid_;
    TIconList& items_;
    TLibraryFiles& files_;
    // The main window's; none for a library outside one.
    TAppWindows* windows_;
    // Starts at the count when the search begins, so items from before are not taken for new ones;
    // ShowAddedItems gets it by reference on each call.
    int lastCount_;
};

// One more running scan of the window's kind while the search runs, also when it ends by an
// error, with its own downloader and archive folders.
class TScanRunningFlag {
public:
    explicit TScanRunningFlag(int kind) : kind_(kind) { ++ScanRunning[kind_]; }
    ~TScanRunningFlag() { --ScanRunning[kind_]; }
    // A copy would lower the count without having raised it.
    TScanRunningFlag(const TScanRunningFlag&) = delete;
    TScanRunningFlag& operator=(const TScanRunningFlag&) = delete;

private:
    int kind_;
    TScanTempFolders folders_;
};

} // namespace

// search carries data both ways: the caller sets what to look for, and Errors and ClosingMessage
// are read here after run. The inner block ends the host, the scan bracket and the count first, so
// the error list, the status bar update and the closing message come when the scan is over.
void TLibrarySearch::RunWebSearch(TWebSearch& search, void (*run)(TWebSearchHost&, TWebSearch&))
{
    TLibraryWindow& window = window_;
    {
        // Declared first and so destroyed last: the count falls only after the scan bracket has
        // closed.
        TScanRunningFlag running(info_.Index);
        TLibraryWindow::TScan scan(window);
        TLibraryWebHost host(window, grid_, items_, files_);
        // Emptied first, so that a text from before does not stand beside those of the search.
        host.SetStatusPanel(2, QString());
        run(host, search);
    }
    if (!search.Errors.isEmpty())
        ShowErrorList(search.Errors, window.DialogRunner);
    if (TDocumentEnvironment* environment = window.Environment())
        environment->UpdateStatusBar();
    if (!search.ClosingMessage.isEmpty())
        ShowMessage(search.ClosingMessage);
}

void TLibrarySearch::FindOnInternet()
{
    operations_.CheckNotBusy();
    RequireInternetConnection();
    // ListSearch keeps its default here; ScanInternetAddress turns it off for a single address.
    TWebSearch search;
    search.ListSite = settings_.Search.InetListSite;
    RunWebSearch(search, &RunListSearch);
}

void TLibrarySearch::ScanInternetAddress()
{
    operations_.CheckNotBusy();
    RequireInternetConnection();
    const QStringList list = AddressListForDisplay(ReadAddressListForDialog());
    bool fromList = false;
    // Stays -1 when the user picks "Auto" or no entry at all.
    int start = -1;
    // The address and both options are written straight into the settings on OK, also when the
    // user chose the list instead of an address.
    if (!AskScanUrl(settings_.Search.LastOpenUrl, settings_.Search.SearchWebForGif,
                    settings_.Search.SearchWebForFavicon, list, fromList, start, window_.DialogRunner))
        return;
    if (fromList) {
        // A chosen entry drops the cached list and moves the stored position before the list
        // search begins. The second address gives start 1; with -1 both the cache and the position
        // stay as they are.
        if (start >= 0) {
            QFile::remove(GetInetListCacheFileName());
            InternetSearchPosition() = start;
        }
        FindOnInternet();
        return;
    }
    TWebSearch search;
    search.ListSearch = false;
    search.Favicon = settings_.Search.SearchWebForFavicon;
    search.Gif = settings_.Search.SearchWebForGif;
    // The queue holds just the typed address. It is not empty, since the dialog refuses that
    // unless the list is chosen, and the "**" of the links option is still part of the text.
    search.Queue = {TypedAddressEntry(settings_.Search.LastOpenUrl)};
    // The dialog handled events while it was open, so another operation may have begun since the
    // first check.
    operations_.CheckNotBusy();
    RunWebSearch(search, &RunAddressSearch);
}

} // namespace glint
