// Opening documents through the main window: the kind table over generated files, the
// already-open test, the command line, recent entries with import suffixes, drops and Esc,
// all against recording documents.
#include "MainWindowTest.h"
#include "appbase/appwindows.h"
#include "recording.h"

#include "widgets/errorlist_dialog.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/model/texts.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/grid_menu.h"
#include "platform/bitmap.h"
#include "support/CurrentFolder.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace glint {
namespace {

using test::TRecordingDocument;

const char* const kKindNames[] = {"icon", "cursor", "ani", "lib", "clib"};

// A document that records its open and answers it with a set result; libraries report their
// item count, imports succeed or fail as told.
class TOpeningDocument : public TRecordingDocument {
public:
    TOpeningDocument(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, kKindNames[int(kind)], log), log_(log)
    {
        library_.Label = images_.Label = objectName();
        library_.Log = images_.Log = log;
        library_.AddErrors = DropErrors;
    }
    void Open(const QString& fileName, int kind, int& result, int subKind) override
    {
        *log_ << QStringLiteral("%1:open %2 kind %3 sub %4").arg(objectName(), QFileInfo(fileName).fileName()).arg(kind).arg(subKind);
        if (Raises)
            throw Exception(QStringLiteral("loader says no"));
        FileName = fileName;
        result = Result;
    }
    TLibraryView* LibraryView() override { return IsLibraryKind(Kind()) && LendsViews ? &library_ : nullptr; }
    TEditorImages* EditorImages() override { return IsEditorKind(Kind()) && LendsViews ? &images_ : nullptr; }
    TDocumentDropTarget* DropTarget() override { return Takes ? &drops_ : nullptr; }

    // Set for every window the makers create next.
    static inline int Result = 0;
    static inline int Items = 0;
    static inline bool ImportOk = true;
    static inline bool Raises = false;
    static inline QStringList DropErrors;
    static inline QString Folder;
    // Off: the documents lend no library or editor view.
    static inline bool LendsViews = true;
    // Whether the document lends a drop target, and whether that accepts.
    bool Takes = true;
    bool Accepts = true;

private:
    class TLibrary : public test::TRecordingLibrary {
    public:
        int ItemCount() const override { return TOpeningDocument::Items; }
    };
    class TImages : public test::TRecordingImages {
    public:
        bool ImportImageList(const QString& fileName) override
        {
            *Log << Label + QStringLiteral(":import ") + QString(fileName).remove(TOpeningDocument::Folder);
            return TOpeningDocument::ImportOk;
        }
    };
    // Logs the drop as "<label>:drop <source> from <label of the source>".
    class TDrops : public TDocumentDropTarget {
    public:
        explicit TDrops(TOpeningDocument& owner) : owner_(owner) {}
        bool AcceptsDrop(const TDocumentDrag&) override { return owner_.Accepts; }
        void Drop(const TDocumentDrag& drag) override
        {
            *owner_.log_ << QStringLiteral("%1:drop %2 from %3")
                                .arg(owner_.objectName(), QString::fromLatin1(DocumentDragData(drag.Source())),
                                     drag.From() ? drag.From()->objectName() : QStringLiteral("none"));
        }

    private:
        TOpeningDocument& owner_;
    };
    QStringList* log_;
    TLibrary library_;
    TImages images_;
    TDrops drops_{*this};
};

// The generated corpus: made once per run with ImageMagick, icoutils and our animation writer.
class Corpus {
public:
    static const Corpus& Get()
    {
        static Corpus c;
        return c;
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

private:
    Corpus()
    {
        auto convert = [](const QStringList& args) { test::RunOracle(QStringLiteral("convert-im6.q16"), args, "imagemagick"); };
        convert({"-size", "16x16", "xc:red", "PNG32:" + Path("a.png")});
        convert({"-size", "16x16", "xc:blue", Path("b.bmp")});
        convert({"-size", "16x16", "xc:blue", Path("c.pcx")});
        convert({"-size", "16x16", "xc:green", Path("one.gif")});
        convert({"-delay", "10", "-size", "16x16", "xc:red", "xc:blue", Path("two.gif")});
        test::RunOracle(QStringLiteral("icotool"), {"-c", "-o", Path("a.ico"), Path("a.png")}, "icoutils");
        test::RunOracle(QStringLiteral("icotool"), {"-c", "--cursor", "-o", Path("c.cur"), Path("a.png")}, "icoutils");
        test::WriteWholeFile(Path("junk.bin"), QByteArray(64, 'x'));
        QFile::copy(Path("a.ico"), Path("other.ico"));
        QFile::copy(Path("a.ico"), Path("Other.ico"));
        QFile::copy(Path("a.ico"), Path("d.ico"));
        // Two relative names joined by a blank: a file of that name exists too.
        QFile::copy(Path("a.ico"), Path("a.ico b.bmp"));
        QDir().mkpath(Path("folder"));
    }
    QTemporaryDir dir_;
};

class Opening : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        TOpeningDocument::Result = 0;
        TOpeningDocument::Items = 0;
        TOpeningDocument::ImportOk = true;
        TOpeningDocument::Raises = false;
        TOpeningDocument::DropErrors.clear();
        TOpeningDocument::LendsViews = true;
        TOpeningDocument::Folder = QFileInfo(P("a.ico")).path() + QLatin1Char('/');
        test::RegisterCommandTexts(services);
        for (int k = 0; k < kDocumentKindCount; ++k)
            services.Makers.Window[size_t(k)] = [this, k] { return new TOpeningDocument(TDocumentKind(k), &log); };
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main->DialogRunner = [this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                shown << box->windowTitle() + QStringLiteral("|") + box->text();
            else if (auto* list = dynamic_cast<TErrorListDialog*>(&d))
                shown << QStringLiteral("list|") + list->Lines().join(QLatin1Char('|'));
            else
                shown << d.objectName();
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        main.reset();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
    }
    static QString P(const QString& name) { return Corpus::Get().Path(name); }
    // The main window shown and active, File > Open's dialog starting in the corpus folder.
    TOpenIcoDialog& ShownWithOpenDialogInCorpus()
    {
        main->resize(800, 600);
        main->show();
        QApplication::setActiveWindow(main.get());
        QCoreApplication::processEvents();
        test::MainModule()->OpenIconDialog.SetInitialDir(QFileInfo(P("a.ico")).path());
        return *test::MainModule()->OpenIconDialog;
    }
    QString Opened(const QString& path)
    {
        log.clear();
        try {
            TDocumentWindow* w = main->Opening().OpenDocument(path);
            return w ? w->objectName() : QStringLiteral("none");
        } catch (const Exception& e) {
            return QStringLiteral("error: ") + e.Message();
        }
    }

    std::unique_ptr<test::TempHome> home_;
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList log, errors, shown;
};

TEST_F(Opening, KindTableOverGeneratedFiles)
{
    struct Row {
        const char* file;
        const char* window; // or the error
        int kind, sub;
    } rows[] = {
        {"a.ico", "icon", 1, 1},
        {"c.cur", "cursor", 1, 2},
        {"a.png", "icon", 8, 0},
        {"b.bmp", "icon", 6, 0},
        {"one.gif", "icon", 7, 0},
        {"two.gif", "ani", 24, 0},
        {"junk.bin", "icon", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        EXPECT_EQ(Opened(P(row.file)), QLatin1String(row.window));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].endsWith(QStringLiteral("kind %1 sub %2").arg(row.kind).arg(row.sub))) << log[0].toStdString();
    }
    EXPECT_EQ(Opened(P("c.pcx")), QStringLiteral("error: Unknown file format: ") + P("c.pcx"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(Opened(P("missing.ico")), QStringLiteral("error: File not found: ") + P("missing.ico"));
    EXPECT_EQ(main->GetDocumentCount(), 7);
    // The save dialogs start from the first file of their kind.
    EXPECT_EQ(test::MainModule()->SaveIconDialog->FileName, P("a.ico"));
    EXPECT_EQ(test::MainModule()->SaveAnimationDialog->FileName, P("two.gif"));
}

TEST_F(Opening, ResultsOfTheOpen)
{
    // Cancelled inside the open: the window goes without a word.
    TOpeningDocument::Result = 1;
    EXPECT_EQ(Opened(P("a.ico")), QStringLiteral("none"));
    EXPECT_EQ(main->GetDocumentCount(), 0);
    // Nothing read: icon and animation editors go with "Unknown file format"; a cursor editor stays.
    TOpeningDocument::Result = 2;
    EXPECT_EQ(Opened(P("a.ico")), QStringLiteral("error: Unknown file format: ") + P("a.ico"));
    EXPECT_EQ(Opened(P("two.gif")), QStringLiteral("error: Unknown file format: ") + P("two.gif"));
    EXPECT_EQ(main->GetDocumentCount(), 0);
    EXPECT_EQ(Opened(P("c.cur")), QStringLiteral("cursor"));
    EXPECT_EQ(main->GetDocumentCount(), 1);
    // A loader's exception closes the window and passes its message on, naming the file.
    TOpeningDocument::Result = 0;
    TOpeningDocument::Raises = true;
    EXPECT_EQ(Opened(P("b.bmp")), QStringLiteral("error: loader says no: ") + P("b.bmp"));
    EXPECT_EQ(main->GetDocumentCount(), 1);
}

TEST_F(Opening, AlreadyOpenComparesCleanAbsolutePaths)
{
    EXPECT_EQ(Opened(P("a.ico")), QStringLiteral("icon"));
    EXPECT_EQ(Opened(P("b.bmp")), QStringLiteral("icon"));
    const test::KeepCurrentFolder keep;
    QDir::setCurrent(QFileInfo(P("a.ico")).path());
    // The same file through a relative path only switches tabs; nothing is read.
    EXPECT_EQ(Opened(QStringLiteral("./a.ico")), QStringLiteral("icon"));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(main->ActiveChild->FileName, P("a.ico"));
    EXPECT_EQ(main->GetDocumentCount(), 2);
    // Letter case differs: another file on this file system.
    EXPECT_EQ(Opened(P("Other.ico")), QStringLiteral("icon"));
    EXPECT_EQ(Opened(P("other.ico")), QStringLiteral("icon"));
    EXPECT_EQ(main->GetDocumentCount(), 4);
}

TEST_F(Opening, CommandLine)
{
    struct Row {
        QStringList args;
        int opened;
        QStringList listed; // the error-list window, if shown
    };
    // "with blank.ico" passed unquoted arrives in two pieces.
    QFile::copy(P("a.ico"), P("with blank.ico"));
    const QString blank = P("with blank.ico");
    const int cut = int(blank.lastIndexOf(QLatin1Char(' ')));
    // Names that are not UTF-8 (a file, and a file inside such a folder) arrive as the program
    // decodes its arguments, each bad byte shown as U+FFFD.
    QTemporaryDir odd;
    const QByteArray oddFile = QFile::encodeName(odd.path()) + "/\xFF\xFE.ico";
    const QByteArray oddFolder = QFile::encodeName(odd.path()) + "/\xFE\xFF";
    QFile icon(P("a.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    const QByteArray iconBytes = icon.readAll();
    ASSERT_EQ(::mkdir(oddFolder.constData(), 0700), 0);
    // Qt lists no such name, so the temporary folder cannot remove them itself.
    struct RemoveRaw {
        QByteArray file, folder;
        ~RemoveRaw() { ::unlink(file.constData()), ::unlink((folder + "/a.ico").constData()), ::rmdir(folder.constData()); }
    } removeOdd{oddFile, oddFolder};
    for (const QByteArray& raw : {oddFile, oddFolder + "/a.ico"})
        ASSERT_TRUE(std::ofstream(raw.constData(), std::ios::binary).write(iconBytes.constData(), iconBytes.size()));
    const QString undecodable = QStringLiteral("list|The file name is not valid UTF-8, so the file cannot be opened; rename it: ");
    const Row rows[] = {
        {{P("missing.ico")}, 0, {QStringLiteral("list|File not found: ") + P("missing.ico")}},
        {{QFile::decodeName(oddFile)}, 0, {undecodable + QFile::decodeName(oddFile)}},
        {{QFile::decodeName(oddFolder + "/a.ico")}, 0, {undecodable + QFile::decodeName(oddFolder + "/a.ico")}},
        // Shown alike but absent: nothing stands behind the name.
        {{QFile::decodeName(oddFolder + "/b.ico")}, 0, {QStringLiteral("list|File not found: ") + QFile::decodeName(oddFolder + "/b.ico")}},
        {{blank.left(cut), blank.mid(cut + 1)}, 1, {}},
        // Both pieces name files: both open, the file named like the joined line does not.
        {{QStringLiteral("a.ico"), QStringLiteral("b.bmp")}, 2, {}},
        {{P("a.ico"), P("missing.ico")}, 1, {QStringLiteral("list|File not found: ") + P("missing.ico")}},
    };
    const test::KeepCurrentFolder keep;
    QDir::setCurrent(QFileInfo(P("a.ico")).path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(QLatin1Char('+')).toStdString());
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        shown.clear();
        log.clear();
        main->CommandLine = row.args;
        EXPECT_EQ(main->Opening().OpenCommandLine(), row.opened);
        EXPECT_EQ(main->GetDocumentCount(), row.opened);
        EXPECT_EQ(shown, row.listed);
        EXPECT_TRUE(log.filter(QStringLiteral("a.ico b.bmp")).isEmpty());
    }
    // The open dialog starts from the last file.
    EXPECT_EQ(test::MainModule()->OpenIconDialog->FileName, P("missing.ico"));

    // A relative path through a folder opens under its clean absolute name, which the document
    // keeps (and the recent files after it).
    ASSERT_TRUE(QDir().mkpath(P("sub")));
    ASSERT_TRUE(QFile::copy(P("a.ico"), P("sub/c.ico")));
    for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
        delete main->GetDocument(i);
    main->CommandLine = {QStringLiteral("sub/../sub/c.ico")};
    EXPECT_EQ(main->Opening().OpenCommandLine(), 1);
    ASSERT_NE(main->ActiveChild, nullptr);
    EXPECT_EQ(main->ActiveChild->FileName, P("sub/c.ico"));
}

// Started with a relative path (glintmark FOLDER/a.ico), Ctrl+O opens the dialog in that folder
// with the file chosen and previewed, and again after Esc; at exit the settings keep the file's
// whole path, so the next start opens there from wherever the program was started.
TEST_F(Opening, RelativeCommandLineFileLeadsTheOpenDialog)
{
    const QFileInfo icon(P("a.ico"));
    const test::KeepCurrentFolder keep;
    QDir::setCurrent(icon.dir().absolutePath() + QStringLiteral("/.."));
    main->CommandLine = {icon.dir().dirName() + QStringLiteral("/a.ico")};
    main->resize(800, 600);
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return main->GetDocumentCount() == 1; }, 60000));

    struct Seen {
        QString folder, name, label;
        bool open = false;
    };
    QList<Seen> seen;
    TOpenIcoDialog& dialog = *test::MainModule()->OpenIconDialog;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QCoreApplication::processEvents();
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = fd.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        EXPECT_TRUE(name && buttons);
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        seen << Seen{fd.directory().absolutePath(), name ? name->text() : QString(), fd.PictureLabel->text(),
                     open && open->isEnabled()};
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &fd, Qt::Key_Escape);
        return fd.result();
    };
    for (int run = 0; run < 2; ++run) {
        // The main window is active again once the dialog has gone.
        QApplication::setActiveWindow(main.get());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_O,
                        Qt::ControlModifier);
    }
    ASSERT_EQ(seen.size(), 2);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.folder, icon.absolutePath());
        EXPECT_EQ(s.name, QStringLiteral("a.ico"));
        EXPECT_TRUE(s.open);
    }
    // The preview shows the file the dialog opened with.
    EXPECT_NE(seen[0].label, MsgText(108));
    EXPECT_TRUE(seen[0].label.startsWith(QStringLiteral("ICO"))) << seen[0].label.toStdString();

    main->close();
    QByteArray last;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("crudini"),
                                {QStringLiteral("--get"), GetConfigFileName(), QStringLiteral("Last"), QStringLiteral("Open")},
                                "crudini", &last));
    EXPECT_EQ(QString::fromUtf8(last.trimmed()), icon.absoluteFilePath());
}

// A name typed into File > Open and taken with Enter: the name box's completion list goes with
// the dialog, so the next key reaches the main window (Ctrl+O opens the dialog again).
TEST_F(Opening, TypedNameLeavesNoCompletionListBehind)
{
    TOpenIcoDialog& dialog = ShownWithOpenDialogInCorpus();
    int runs = 0;
    bool listShown = false;
    dialog.Runner = [&](QDialog& d) {
        ++runs;
        if (runs > 1)
            return int(QDialog::Rejected);
        d.show();
        QApplication::setActiveWindow(&d);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d, 60000));
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_TRUE(name && name->hasFocus());
        // Typed once the folder's files are listed, as a user sees them: the completion list
        // offers what the list holds, and a name typed while the folder loads may be offered
        // nothing on a busy machine.
        auto* files = d.findChild<QFileSystemModel*>();
        EXPECT_TRUE(files && QTest::qWaitFor([files] { return files->rowCount(files->index(files->rootPath())) > 0; }, 60000));
        // Typed as the system delivers keys: to the window on top, the completion list while
        // it is up.
        auto target = [&d] {
            QWidget* popup = QApplication::activePopupWidget();
            return popup ? popup->windowHandle() : d.windowHandle();
        };
        for (char c : std::string("a.ic"))
            QTest::keyClick(target(), c);
        listShown = QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 60000);
        QTest::keyClick(target(), 'o');
        QTest::keyClick(target(), Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.isVisible(); }, 60000));
        return d.result();
    };
    QTest::keyClick(main->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(runs, 1);
    EXPECT_TRUE(listShown) << "the name box offered no completion";
    EXPECT_EQ(main->GetDocumentCount(), 1);
    // Whatever the file model still reports comes in before the next key.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QApplication::setActiveWindow(main.get());
    QTest::keyClick(main->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(runs, 2);
}

// A whole path typed into File > Open while another window has the keyboard for a moment: Qt
// keeps the folders it selected on the way, and Return must still open the typed file, not go
// into its folder.
TEST_F(Opening, TypedPathIsOpenedOverTheFoldersSelectedOnTheWay)
{
    QTemporaryDir elsewhere;
    const QString typed = elsewhere.filePath(QStringLiteral("typed.ico"));
    ASSERT_TRUE(QFile::copy(P("a.ico"), typed));
    TOpenIcoDialog& dialog = ShownWithOpenDialogInCorpus();
    QString folderAfterReturn;
    bool stillShown = false;
    dialog.Runner = [&](QDialog& d) {
        auto& fd = static_cast<TOpenIcoDialog&>(d);
        fd.show();
        QApplication::setActiveWindow(&fd);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&fd, 60000));
        auto* name = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return int(QDialog::Rejected);
        EXPECT_TRUE(name->hasFocus());
        QApplication::setActiveWindow(nullptr);
        EXPECT_FALSE(name->hasFocus());
        QTest::keyClicks(name, typed);
        QApplication::setActiveWindow(&fd);
        QTest::keyClick(name, Qt::Key_Return);
        stillShown = fd.isVisible();
        folderAfterReturn = fd.directory().absolutePath();
        if (stillShown)
            fd.reject();
        return fd.result();
    };
    QTest::keyClick(main->windowHandle(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_FALSE(stillShown) << "Return went into " << folderAfterReturn.toStdString();
    EXPECT_EQ(dialog.Files.join(QLatin1Char('|')).toStdString(), typed.toStdString());
    ASSERT_EQ(main->GetDocumentCount(), 1);
    EXPECT_TRUE(log.join(QLatin1Char('|')).contains(QStringLiteral("open typed.ico"))) << log.join(QLatin1Char('|')).toStdString();
}

TEST_F(Opening, RecentEntriesWithImportSuffixes)
{
    struct Row {
        QString entry;
        QString expected;
    } rows[] = {
        {P("b.bmp") + " /Import as imagelist", "lib:imagelist b.bmp"},
        {P("b.bmp") + " /Import as library", "lib:imagelist b.bmp"},
        // Not a picture strip: an ordinary open of the file without its suffix.
        {P("a.ico") + " /Import as library", "icon:open a.ico kind 1 sub 1"},
        {P("b.bmp") + " /Import as icon", "icon:import b.bmp /Import as icon"},
        {P("b.bmp") + " /Import as cursor", "cursor:import b.bmp /Import as cursor"},
        {P("b.bmp") + " /Import as ani", "ani:import b.bmp /Import as ani"},
        // The suffix inside a folder name is no suffix: the whole entry is a path.
        {P("folder") + " /Import as icon/x.ico", "error File not found: " + P("folder") + " /Import as icon/x.ico"},
    };
    TOpeningDocument::Items = 3;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry.toStdString());
        log.clear();
        try {
            main->Opening().OpenRecentEntry(row.entry);
        } catch (const Exception& e) {
            log << QStringLiteral("error ") + e.Message();
        }
        EXPECT_EQ(log.join(QLatin1Char(';')), row.expected);
    }
}

TEST_F(Opening, FailedImportGivesTheTabBack)
{
    auto* before = main->Opening().OpenDocument(P("a.ico"));
    TOpeningDocument::ImportOk = false;
    main->Opening().OpenRecentEntry(P("b.bmp") + " /Import as icon");
    EXPECT_EQ(main->GetDocumentCount(), 1);
    EXPECT_EQ(main->ActiveChild, before);
    // An image list that ends empty is no document either.
    TOpeningDocument::Items = 0;
    main->Opening().OpenRecentEntry(P("b.bmp") + " /Import as imagelist");
    EXPECT_EQ(main->GetDocumentCount(), 1);
}

TEST_F(Opening, DropsOpenUpToThreeFilesElseFillANewLibrary)
{
    auto urls = [](const QStringList& names) {
        QList<QUrl> list;
        for (const QString& n : names)
            list << (n.startsWith(QLatin1String("http")) ? QUrl(n) : QUrl::fromLocalFile(P(n)));
        return list;
    };
    main->Opening().DropUrls(urls({"a.ico", "b.bmp", "one.gif"}));
    EXPECT_EQ(main->GetDocumentCount(), 3);
    EXPECT_EQ(log.filter(QStringLiteral(":open")).size(), 3);

    log.clear();
    main->Opening().DropUrls(urls({"a.ico", "b.bmp", "one.gif", "d.ico"}));
    EXPECT_EQ(log, QStringList{QStringLiteral("lib:dropped 4")});
    EXPECT_EQ(main->ActiveChild->Caption(), QStringLiteral("New Icon Library 1"));

    log.clear();
    TOpeningDocument::DropErrors = {QStringLiteral("bad one")};
    main->Opening().DropUrls(urls({"folder"}));
    EXPECT_EQ(log, QStringList{QStringLiteral("lib:dropped 1")});
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error|bad one")});

    // Only local files count: the web address is dropped from the list.
    log.clear();
    main->Opening().DropUrls(urls({"http://127.0.0.1/x.ico", "c.cur"}));
    EXPECT_EQ(log.size(), 1);
    EXPECT_TRUE(log.value(0).startsWith(QStringLiteral("cursor:open c.cur")));

    // A failing file is told; the files after it open all the same.
    log.clear();
    shown.clear();
    const int before = main->GetDocumentCount();
    main->Opening().DropFiles({P("c.pcx"), P("other.ico")});
    EXPECT_EQ(main->GetDocumentCount(), before + 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error|Unknown file format: ") + P("c.pcx")});
    EXPECT_EQ(errors, QStringList());
}

// A document that cannot take what it was made for says so instead of doing nothing.
TEST_F(Opening, DocumentsWithoutTheirViewSayWhy)
{
    TOpeningDocument::LendsViews = false;
    EXPECT_THROW(main->Opening().DropFiles({P("a.ico"), P("b.bmp"), P("one.gif"), P("d.ico")}), Exception);
    EXPECT_THROW(main->Opening().OpenImageListAs(TDocumentKind::IconLibrary, P("b.bmp")), Exception);
    EXPECT_THROW(main->Opening().OpenImageListAs(TDocumentKind::Icon, P("b.bmp")), Exception);
    EXPECT_TRUE(log.filter(QStringLiteral("import")).isEmpty());
    EXPECT_TRUE(log.filter(QStringLiteral("imagelist")).isEmpty());
}

TEST_F(Opening, TabDropsGoToTheTabsDocumentWithTheDragsData)
{
    for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
        delete main->GetDocument(i);
    std::array<TOpeningDocument*, 5> docs{};
    for (int k = 0; k < kDocumentKindCount; ++k) {
        docs[size_t(k)] = new TOpeningDocument(TDocumentKind(k), &log);
        docs[size_t(k)]->ShowAndActivate();
    }
    docs[1]->Accepts = false;
    docs[2]->Takes = false;
    TDocumentDrag fromImages(TDragSource::EditorImageList, docs[0]);
    TDocumentDrag fromGrid(TDragSource::IconLibraryGrid, docs[3]);
    TDocumentDrag fromNothing(TDragSource::None, docs[3]);
    // The format alone, as a drag from another program could carry it.
    QMimeData foreign;
    foreign.setData(DocumentDragMimeType(), DocumentDragData(TDragSource::EditorImageList));
    struct Row {
        int tab;
        const QMimeData* data;
        bool accepted;
        const char* logged;
    } rows[] = {
        {3, &fromImages, true, "lib:drop editor-image-list from icon"},
        {4, &fromGrid, true, "clib:drop icon-library-grid from lib"},
        {0, &fromGrid, true, "icon:drop icon-library-grid from lib"},
        {1, &fromImages, false, ""}, // the document refuses
        {2, &fromImages, false, ""}, // the document takes no drops
        {0, &fromNothing, false, ""},
        {0, &foreign, false, ""},
        {7, &fromImages, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.logged);
        log.clear();
        EXPECT_EQ(main->Opening().TabAcceptsDrop(row.tab, *row.data), row.accepted);
        main->Opening().TabDrop(row.tab, *row.data);
        EXPECT_EQ(log.join(QLatin1Char(';')), QLatin1String(row.logged));
    }
    // A closed source leaves no dangling window in the drag.
    delete docs[3];
    EXPECT_EQ(fromGrid.From(), nullptr);
    log.clear();
    main->Opening().TabDrop(3, fromGrid);
    EXPECT_EQ(log.join(QLatin1Char(';')), QStringLiteral("clib:drop icon-library-grid from none"));
}

TEST_F(Opening, EscStopsTheActiveDocumentAndErrorsEndScans)
{
    auto* a = main->Opening().OpenDocument(P("a.ico"));
    TOpeningDocument::Items = 1;
    main->Opening().OpenRecentEntry(P("b.bmp") + " /Import as imagelist");
    main->mnHiddenTerminateClick();
    EXPECT_TRUE(main->ActiveChild->StopRequested);
    EXPECT_FALSE(a->StopRequested);
    log.clear();
    try {
        throw Exception(QStringLiteral("boom"));
    } catch (...) {
        HandleCurrentException();
    }
    EXPECT_EQ(log, QStringList{QStringLiteral("lib:finishscan")});
    EXPECT_EQ(errors.value(0), QStringLiteral("boom"));

    // Esc with the image-grid picker open closes it with Cancel.
    TAppWindows& windows = main->KeptWindows();
    if (!windows.GridMenu)
        CreateGridMenu(windows);
    windows.GridMenu->show();
    windows.GridMenu->setResult(QDialog::Accepted);
    main->mnHiddenTerminateClick();
    EXPECT_FALSE(windows.GridMenu->isVisible());
    EXPECT_EQ(windows.GridMenu->result(), int(QDialog::Rejected));
}

// Cursor saves ask the hot spot in the hot-spot dialog of the data module.
TEST_F(Opening, CursorSaveAsksTheHotSpotDialog)
{
    TIcon icon;
    TBitmap b(16, 16, pf24bit);
    icon.Images().AddBitmapKeepDepth(b, nullptr);
    int asked = 0;
    test::MainModule()->HotSpotRunner = [&](QDialog&) {
        ++asked;
        return int(QDialog::Rejected);
    };
    QString name = P("asked");
    SaveIconAsFormat(&icon, nullptr, QStringLiteral("cur"), {}, true, name, test::AppSettings().Colors,
                     test::AppSettings().Images.xpmchartype);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(name.isEmpty());
}

TEST_F(Opening, FileOpenCollectsMessages)
{
    test::MainModule()->OpenIconDialog->Runner = [](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        dialog.setDirectory(QFileInfo(P("a.ico")).path());
        dialog.selectFile(QStringLiteral("\"a.ico\" \"c.pcx\""));
        return int(QDialog::Accepted);
    };
    KeepNewImageSizeAnswer = true;
    main->Opening().aFileOpenExecute();
    EXPECT_FALSE(KeepNewImageSizeAnswer);
    EXPECT_EQ(main->GetDocumentCount(), 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error|Unknown file format: ") + P("c.pcx")});
    EXPECT_EQ(test::MainModule()->OpenIconDialog->Filter.count(QLatin1Char('|')), 39);
}

} // namespace
} // namespace glint
