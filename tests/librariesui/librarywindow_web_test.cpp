// The internet search from the icon library window: "Download..." of a typed file address and of
// a page through the real downloader against a server on 127.0.0.1, the items and their sources,
// and the window left free after a refusal or an error.
#include "libraries/librarywindow.h"
#include "appbase/appwindows.h"
#include "libraries/librarywindow_operations.h"

#include "foundation/internet.h"
#include "foundation/internet_urllist.h"
#include "widgets/errorlist_dialog.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_add.h"
#include "libraries/librarywindow_webask.h"
#include "libraries/model/library_websearch.h"
#include "libraries/model/library_webload.h"
#include "libraries/scanprogress_window.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/LoopbackHttpServer.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"

#include "ui_fmAskUrl.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Tests here set up replies on a loopback server, install a DialogRunner that answers the dialogs
// in place of a user, and trigger an action of the main window. Results are read back from the
// library's items and their sources, the collected errors and messages, and the server's request
// counts. The online check, the loader setup and the list position are shared by the whole
// process, so BeforeMainWindow gives them known values for each test. ExpectFinished then checks
// that the scan has released the window, whether the search succeeded or failed.
class WebLibrary : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        // The base goes first because the next line already uses main.
        LibraryWindowTest::SetUp();
        main->Action(QStringLiteral("aFileNewIconLib"))->trigger();
        QCoreApplication::processEvents();
        lib = dynamic_cast<TLibraryWindow*>(main->ActiveOf(TDocumentKind::IconLibrary));
        // A null window stops SetUp here, and googletest then skips the test body, so the tests
        // can use lib unchecked.
        ASSERT_TRUE(lib);
        icon_ = test::ReadWholeFile(GLINT_TEST_DATA "/canvas/view-24bit.ico");
        ASSERT_FALSE(icon_.isEmpty());
    }
    void BeforeMainWindow() override
    {
        // The loopback server needs no network, so the check is answered with true and the tests
        // also run on a machine that is offline.
        InternetOnlineCheck() = [] { return true; };
        // Resetting the whole setup before choosing the program drops whatever an earlier test
        // left in it, such as the path of a missing loader.
        LoaderSetup() = TLoaderSetup();
        LoaderSetup().Program = GLINT_LOADER;
        InternetSearchPosition() = 0;
    }
    void TearDown() override
    {
        // The globals are put back after the base has finished, so whatever it runs while closing
        // still sees the test's loader and online check.
        LibraryWindowTest::TearDown();
        InternetOnlineCheck() = [] { return IsOnline(); };
        LoaderSetup() = TLoaderSetup();
    }
    QString Url(const std::string& path) const { return QString::fromStdString(server_.Url(path)); }
    void Serve(const std::string& path, const QByteArray& body)
    {
        test::THttpReply reply;
        // toStdString keeps zero bytes, which the icon and zip bodies need.
        reply.body = body.toStdString();
        server_.Route(path, reply);
    }
    // "Download..." with text typed in the dialog.
    void Download(const QString& typed, bool links = false)
    {
        // Captured by value, since the runner stays installed in lib after Download has returned.
        lib->DialogRunner = [typed, links](QDialog& d) {
            // The cast is unchecked, so this helper fits cases where the address dialog is the
            // only one to reach the runner. A case that also gets the error list must tell the two
            // apart, as the last test does.
            auto& form = static_cast<TScanAddressDialog&>(d);
            form.ui->edOpen->setText(typed);
            form.ui->cbLinks->setChecked(links);
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("alibDownload"))->trigger();
        QCoreApplication::processEvents();
    }
    // The window is free again and nothing of the search is left.
    void ExpectFinished()
    {
        // These are EXPECT checks, so one run reports every part of the scan state that was left
        // behind and not just the first.
        EXPECT_FALSE(lib->Operations().Busy());
        EXPECT_FALSE(main->KeptWindows().Progress);
        EXPECT_FALSE(ScanRunning[0]);
        EXPECT_TRUE(lib->pnBar->isEnabled());
        EXPECT_FALSE(QFileInfo::exists(GetLoaderTempDir()));
    }
    QStringList Sources() const
    {
        QStringList list;
        // Collected in item order, so comparing the list checks the number and order of the items
        // as well as their sources.
        for (int i = 0; i < lib->Items().Count(); ++i)
            list << lib->Sources.SourceName(i);
        return list;
    }

    QTemporaryDir dir_;
    test::LoopbackHttpServer server_;
    TLibraryWindow* lib = nullptr;
    QByteArray icon_;
};

TEST_F(WebLibrary, TypedFileAddressIsDownloadedAndAddedUnderItsAddress)
{
    Serve("/x.ico", icon_);
    Download(QString("127.0.0.1:%1/x.ico").arg(server_.Port()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    ASSERT_EQ(lib->Items().Count(), 1);
    EXPECT_EQ(lib->Items().Name(0), "x");
    EXPECT_EQ(Sources(), QStringList({Url("/x.ico")}));
    EXPECT_EQ(test::AppSettings().Search.LastOpenUrl, Url("/x.ico"));
    EXPECT_TRUE(lib->GetModified());
    EXPECT_EQ(server_.RequestCount("/favicon.ico"), 0);  // a file is not scanned
    ExpectFinished();
}

// The download window with a download's texts (5 of 600 bytes received): each caption is shown
// whole and ends left of its value.
TEST_F(WebLibrary, DownloadCaptionsStandClearOfTheirValues)
{
    // Opens the progress window without any download; the texts are filled in by hand below, and
    // EndScan closes the bracket.
    lib->Operations().StartScan();
    ASSERT_TRUE(main->KeptWindows().Progress);
    TScanProgressWindow& p = *main->KeptWindows().Progress;
    TLoaderStatus status;
    status.State = 'D';
    status.Total = 600;
    status.Received = 5;
    const TLoaderStateTexts texts = LoaderStateTexts(status);
    const std::pair<const char*, QString> shown[] = {{"lbPath", texts.Path}, {"lbFile", texts.File}};
    for (const auto& [name, text] : shown)
        p.findChild<QLabel*>(QLatin1String(name))->setText(text);
    p.lbPathValue->setText(Url("/x.ico"));
    p.lbFileValue->setText(texts.FileValue);
    // Lets pending layout and resize events run before the geometry is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.findChild<QLabel*>(QStringLiteral("lbFile"))->text(), "Received (bytes):");
    for (const auto& [name, value] : {std::pair{"lbPath", p.lbPathValue}, std::pair{"lbFile", p.lbFileValue}}) {
        const auto* caption = p.findChild<QLabel*>(QLatin1String(name));
        EXPECT_GE(caption->width(), caption->sizeHint().width()) << name;
        // right() is the last pixel inside the caption: at x 10 and 90 wide it is 99, so a value
        // at 100 passes and one at 99 overlaps.
        EXPECT_LT(caption->geometry().right(), value->x()) << name;
    }
    lib->Operations().EndScan();
}

TEST_F(WebLibrary, TypedPageAddressIsScannedForIconsAndArchives)
{
    test::WriteWholeFile(dir_.filePath("in1.ico"), icon_);
    test::WriteWholeFile(dir_.filePath("in2.ico"), icon_);
    const QString zip = dir_.filePath("b.zip");
    // With -j the entries are stored without their directory, which is why the sources below end
    // in plain /in1.ico and /in2.ico.
    ASSERT_TRUE(test::RunOracle("zip", {"-q", "-j", zip, dir_.filePath("in1.ico"), dir_.filePath("in2.ico")}, "zip"));
    // Relative links, resolved against the page's own directory: a.ico is fetched from /p/a.ico.
    Serve("/p/index.html", "<a href=\"a.ico\">a</a> <a href=\"b.zip\">b</a>");
    Serve("/p/a.ico", icon_);
    Serve("/p/b.zip", test::ReadWholeFile(zip));
    // The favicon could be fetched, so the request count of 0 below comes from the setting
    // switched off on the next line and not from a missing file.
    Serve("/favicon.ico", icon_);
    test::AppSettings().Search.SearchWebForFavicon = false;
    Download(QString("127.0.0.1:%1/p/index.html").arg(server_.Port()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    // The page's links come in reverse order.
    EXPECT_EQ(Sources(), QStringList({Url("/p/b.zip") + "/in1.ico", Url("/p/b.zip") + "/in2.ico", Url("/p/a.ico")}));
    EXPECT_EQ(server_.RequestCount("/favicon.ico"), 0);
    EXPECT_EQ(test::AppSettings().Search.LastOpenUrl, Url("/p/index.html"));
    ExpectFinished();
}

TEST_F(WebLibrary, NoConnectionIsRefusedBeforeTheDialog)
{
    InternetOnlineCheck() = [] { return false; };
    bool asked = false;
    // Reached only if a dialog is opened after all; it notes that and cancels.
    lib->DialogRunner = [&](QDialog&) {
        asked = true;
        return int(QDialog::Rejected);
    };
    // Both actions are tried, so the same refusal is expected twice in errors.
    main->Action(QStringLiteral("alibDownload"))->trigger();
    main->Action(QStringLiteral("aLibFindInet"))->trigger();
    EXPECT_FALSE(asked);
    EXPECT_EQ(errors, QStringList({"Internet connection not found. Please connect to the Internet",
                                   "Internet connection not found. Please connect to the Internet"}));
}

TEST_F(WebLibrary, MissingDownloaderEndsTheSearchCleanly)
{
    // A path in the fresh temporary directory where no file is ever created.
    LoaderSetup().Program = dir_.filePath("no-loader");
    Download(QString("127.0.0.1:%1/x.ico").arg(server_.Port()));
    EXPECT_EQ(errors, QStringList({"File not found: " + dir_.filePath("no-loader")}));
    EXPECT_EQ(lib->Items().Count(), 0);
    ExpectFinished();
}

TEST_F(WebLibrary, ListStartFromTheDialog)
{
    Serve("/x.ico", icon_);
    // The directory of the list may not exist yet, and the list file is written into it directly.
    QDir().mkpath(QFileInfo(GetInetListCacheFileName()).path());
    ASSERT_EQ(SaveUrlListFile({Url("/x.ico")}, nullptr, GetInetListCacheFileName()), 0);
    auto start = [this](int index) {
        lib->DialogRunner = [index](QDialog& d) {
            auto& form = static_cast<TScanAddressDialog&>(d);
            form.ui->cbScanList->setCurrentIndex(index);
            // Called by hand because setCurrentIndex does not emit the combo box's activated
            // signal. It ticks the list choice, so the accepted dialog starts the list instead of
            // an address.
            form.cbScanListClick();
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("alibDownload"))->trigger();
        QCoreApplication::processEvents();
    };
    // "Auto" goes on through the user's copy.
    start(0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(Sources(), QStringList({Url("/x.ico")}));
    EXPECT_TRUE(QFileInfo::exists(GetInetListCacheFileName()));
    ExpectFinished();
    // A chosen entry drops the user's copy and starts in the program's list (none here).
    start(1);
    EXPECT_FALSE(QFileInfo::exists(GetInetListCacheFileName()));
    // Still the one request of the first start: with the copy gone there was no entry left to
    // fetch.
    EXPECT_EQ(server_.RequestCount("/x.ico"), 1);
    EXPECT_EQ(InternetSearchPosition(), 0);
    ExpectFinished();
}

TEST_F(WebLibrary, ListSearchWithAnEmptyListAndNoSiteSaysHowToGiveOne)
{
    main->Action(QStringLiteral("aLibFindInet"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty());
    // Fatal on a mismatch, because messages[0] is read next.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], NoAddressListText());
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"Download...\"")));
    EXPECT_TRUE(messages[0].contains(QLatin1String("InetListSite")));
    // Nothing at all was requested, so the message comes from the empty list and not from a failed
    // fetch.
    EXPECT_EQ(server_.RequestCount(), 0);
    EXPECT_EQ(lib->Items().Count(), 0);
    ExpectFinished();
}

TEST_F(WebLibrary, ATypedAddressThatCannotBeFetchedSaysWhyItsLinksDoNot)
{
    // No route is set for gone.ico, so the page itself loads and only its link fails.
    Serve("/p/index.html", "<a href=\"gone.ico\">a</a>");
    // An icon that never announces its size and runs past the limit is no archive.
    test::THttpReply endless;
    // 2 << 20 is 2097152 bytes. With no length sent, the excess can only be noticed while the data
    // arrives.
    endless.body = std::string(2 << 20, 'b');
    endless.sendLength = false;
    server_.Route("/big.ico", endless);
    struct Case {
        QString typed;
        QStringList listed;
    };
    const QString refused = QStringLiteral("http://127.0.0.1:1/x.ico");
    const QString missing = Url("/missing.ico");
    const Case cases[] = {
        {QStringLiteral("127.0.0.1:1/x.ico"),
         {QStringLiteral("Cannot download %1: The server could not be reached or the transfer failed").arg(refused)}},
        {missing.mid(7), {QStringLiteral("Cannot download %1: The server did not send the file").arg(missing)}},
        {Url("/big.ico").mid(7), {QStringLiteral("Cannot download %1: The file is too large").arg(Url("/big.ico"))}},
        // The page's link to a missing file is passed over as the list search passes entries.
        {Url("/p/index.html").mid(7), {}},
    };
    // All cases share one library window, so each also shows that the failure before it left the
    // window usable.
    for (const Case& c : cases) {
        QStringList listed;
        lib->DialogRunner = [&](QDialog& d) {
            // Two kinds of dialog pass through this runner: the address form is filled in, and the
            // lines of an error list are collected for the comparison.
            if (auto* ask = dynamic_cast<TScanAddressDialog*>(&d)) {
                ask->ui->edOpen->setText(c.typed);
                ask->ui->cbLinks->setChecked(false);
            } else if (auto* list = dynamic_cast<TErrorListDialog*>(&d)) {
                listed << list->Lines();
            }
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("alibDownload"))->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(listed, c.listed) << c.typed.toStdString();
        // The reasons belong in the list dialog; none may arrive through the exception handler.
        EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
        EXPECT_EQ(lib->Items().Count(), 0);
        ExpectFinished();
    }
}

} // namespace
} // namespace glint
