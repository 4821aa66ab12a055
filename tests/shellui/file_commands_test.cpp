// The File menu's commands through the main window with recording documents: the save wording,
// picture strips opened as new documents, cursor libraries in a batch, the portfolio picture and
// printing to a PDF file read back by poppler; the portfolio pictures of a real icon editor and
// icon library.
#include "MainWindowTest.h"
#include "recording.h"
#include "librariesui/LibraryWindowTest.h"

#include "widgets/errorlist_dialog.h"
#include "foundation/registryvalues.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/portfolio.h"
#include "dialogs/printoptions_dialog.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TRecordingDocument;

// The editor's image operations: only the current image matters here.
class TImagesStub : public test::TRecordingImages {
public:
    // Starts without images, so the count is 0 and CurrentImage answers null until a test adds a
    // bitmap. The printing test uses both states.
    TIcon Icon;
    int ImageListCount() const override { return Icon.Images().Count(); }
    TIconImage* CurrentImage() override { return Icon.Images().Count() ? Icon.Images()[0] : nullptr; }
};

// Indexed by int(kind), so the order has to follow TDocumentKind. The names become object names
// and log prefixes, which is why an import into an animation reads "ani:import".
const char* const kNames[] = {"icon", "cursor", "ani", "lib", "clib"};

// One recording document that stands in for each of the kinds; EditorImages and LibraryView hand
// out a part or null depending on the kind. Its behaviour is steered by static flags because a
// command creates the document and imports into it within one trigger, before a test could reach
// the object.
class TFileDoc : public TRecordingDocument {
public:
    TFileDoc(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, QLatin1String(kNames[int(kind)]), log)
    {
        // Both parts carry the document's name and write to the same list, so one log shows which
        // document did what, in order.
        images_.Label = library_.Label = objectName();
        images_.Log = library_.Log = log;
    }
    void Open(const QString& fileName, int, int& result, int) override
    {
        // A name starting with "bad" fails before FileName and result are touched. The message
        // leaves out the directory, so the expected texts do not depend on the temporary path.
        if (QFileInfo(fileName).fileName().startsWith(u"bad"))
            throw Exception(QStringLiteral("cannot read ") + QFileInfo(fileName).fileName());
        FileName = fileName;
        result = 0;
    }
    TEditorImages* EditorImages() override { return IsEditorKind(Kind()) ? &images_ : nullptr; }
    TLibraryView* LibraryView() override { return IsLibraryKind(Kind()) ? &library_ : nullptr; }
    // The strip imports log and answer as the flags below say.
    class TImages : public TImagesStub {
    public:
        // The call is logged before the outcome is chosen, so a failed import still leaves its
        // entry. ImportRaises wins over ImportOk: with both set the exception is thrown and no
        // answer is returned.
        bool ImportImageList(const QString&) override
        {
            *Log << Label + QStringLiteral(":import");
            if (TFileDoc::ImportRaises)
                throw Exception(QStringLiteral("strip refused"));
            return TFileDoc::ImportOk;
        }
    };
    class TLibrary : public test::TRecordingLibrary {
    public:
        // The count comes from the flag and not from any opened file, so a test decides whether a
        // library counts as empty.
        int ItemCount() const override { return TFileDoc::Items; }
    };
    TImages images_;
    TLibrary library_;

    // Shared by all documents and kept from one test to the next, so SetUp puts these three back
    // to success, no exception and no items.
    static inline bool ImportOk = true;
    static inline bool ImportRaises = false;
    static inline int Items = 0;
};

// Runs a real main window over recording documents. Dialogs never wait for a user: message boxes
// and error lists are turned into strings in shown, exceptions into strings in errors, and the
// remaining dialogs go to answer.
class FileCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before any widget. The temporary home comes before
        // the configuration name is reset, so that settings are looked up there and not in the
        // user's own home.
        test::EnsureGuiApp();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        TFileDoc::ImportOk = true;
        TFileDoc::ImportRaises = false;
        TFileDoc::Items = 0;
        test::RegisterCommandTexts(services);
        // Each maker copies k, because it runs long after the loop has ended. The documents it
        // makes write to this fixture's log.
        for (int k = 0; k < kDocumentKindCount; ++k)
            services.Makers.Window[size_t(k)] = [this, k] { return new TFileDoc(TDocumentKind(k), &log); };
        // The portfolio entry as a document layer registers it, with a red 80 x 20 picture.
        services.Commands.Add(
            QStringLiteral("mnExportPortfolioImage"),
            {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation, TDocumentKind::IconLibrary,
             TDocumentKind::CursorLibrary},
            TCommandRegistry::On<TFileDoc>([](TFileDoc& document) {
                ExportPortfolioPicture(document.DataModule(),
                                       [](TBitmap& picture) { SetupBitmapFilled(picture, 80, 20, pf24bit, clRed); });
            }));
        // The handler refers to this fixture, so TearDown has to take it out again.
        SetExceptionHandler([this](const QString& m) { errors << m; });
        main = std::make_unique<TMainWindow>(services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        // The kind of dialog decides the path: a message box is kept as "title|text", an error
        // list as "list|line|line", and both are accepted without asking answer. Other dialogs get
        // answer's result, or are accepted when a test has set none.
        main->DialogRunner = [this](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d))
                shown << box->windowTitle() + QStringLiteral("|") + box->text();
            else if (auto* list = dynamic_cast<TErrorListDialog*>(&d))
                shown << QStringLiteral("list|") + list->Lines().join(QLatin1Char('|'));
            else if (answer)
                return answer(d);
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        // The window goes first, while the services and the lists its callbacks write to are
        // alive. Left to member destruction, log, errors and shown would go before main, since
        // they are declared after it.
        main.reset();
        SetExceptionHandler({});
        ResetConfigFileName();
        home_.reset();
    }
    // Makes the document directly, without a maker or a file, so FileName stays as the base class
    // leaves it. Activating it makes it the one that the next command works on.
    TFileDoc* Open(TDocumentKind kind)
    {
        auto* d = new TFileDoc(kind, &log);
        d->ShowAndActivate();
        return d;
    }
    void Trigger(const char* name)
    {
        // Action states are refreshed on idle, and no idle time passes in a test, so they are
        // brought up to date with the active document before the trigger.
        main->UpdateUIOnIdle();
        main->Action(QLatin1String(name))->trigger();
    }
    std::unique_ptr<test::TempHome> home_;
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    QStringList log, errors, shown;
    std::function<int(QDialog&)> answer;
};

// The save action's text follows LibraryItem and its enabled state follows Modified; the status
// tip is the same in both wordings. The rest of the test follows the visibility of menu entries as
// the active kind changes.
TEST_F(FileCommands, SaveWordingAndMenuStates)
{
    QAction* save = main->Action(QStringLiteral("aFileSave"));
    TFileDoc* icon = Open(TDocumentKind::Icon);
    // An icon that belongs to a library item is written back into it, hence Update in place of
    // Save.
    icon->images_.LibraryItem = true;
    icon->Modified = true;
    main->UpdateUIOnIdle();
    EXPECT_EQ(save->text(), QStringLiteral("&Update"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Update"));
    EXPECT_EQ(save->statusTip(), QStringLiteral("Saves/Updates the current file"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnImportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    icon->images_.LibraryItem = false;
    icon->Modified = false;
    main->UpdateUIOnIdle();
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save"));
    EXPECT_EQ(save->statusTip(), QStringLiteral("Saves/Updates the current file"));
    EXPECT_FALSE(save->isEnabled());

    // Opening a document activates it, so the menu now follows the cursor library: the single
    // image entries go and the export of icons shows. The mask export appears only with the icon
    // library opened next.
    Open(TDocumentKind::CursorLibrary);
    main->UpdateUIOnIdle();
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnImportImage"))->isVisible());
    EXPECT_FALSE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportIcons"))->isVisible());
    Open(TDocumentKind::IconLibrary);
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("mnExportMaskImage"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("mnExport16bitdll"))->isVisible());
    for (const char* hidden : {"mnIconReplacer", "aHelpHomePage", "mnFeedback", "mnCustomizeWin"})
        EXPECT_FALSE(main->Action(QLatin1String(hidden))->isVisible()) << hidden;
    // Set after the window was built, and still seen at the next idle update: the window looks at
    // the services anew each time, and the entry stays hidden as long as no tool is set.
    services.WindowsIconTool = [](QWidget*, TCommonDialogs*) {};
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("mnCustomizeWin"))->isVisible());
}

// A strip import opens a new document first and fills it afterwards, so a failure has to remove
// that document and return to the tab that was active before.
TEST_F(FileCommands, FailedStripImportGivesTheOldTabBack)
{
    TFileDoc* first = Open(TDocumentKind::Icon);
    TFileDoc* second = Open(TDocumentKind::CursorLibrary);
    // The older tab is made active again on purpose. Falling back to the last opened tab would
    // give second, and the checks below would notice.
    first->ShowAndActivate();
    TFileDoc::ImportOk = false;
    Trigger("mnImportILasAni");
    EXPECT_EQ(log, QStringList{QStringLiteral("ani:import")});
    EXPECT_EQ(main->GetDocumentCount(), 2);
    EXPECT_EQ(main->ActiveChild.data(), first);

    // Now the import throws in place of answering false. The message has to reach the exception
    // handler and the half-made document still has to go, leaving the count at 2.
    TFileDoc::ImportRaises = true;
    Trigger("mnImportILasIco");
    EXPECT_EQ(errors, QStringList{QStringLiteral("strip refused")});
    EXPECT_EQ(main->GetDocumentCount(), 2);
    EXPECT_EQ(main->ActiveChild.data(), first);

    // A library that holds no item afterwards goes too; one that does stays.
    Trigger("mnFileOpenIL");
    EXPECT_EQ(main->GetDocumentCount(), 2);
    // With two items the same command keeps its document. ImportRaises is still set here but does
    // not matter, since only the editor images look at it.
    TFileDoc::Items = 2;
    Trigger("mnFileOpenIL");
    EXPECT_EQ(main->GetDocumentCount(), 3);
    EXPECT_EQ(main->ActiveChild->objectName(), QStringLiteral("lib"));
    TFileDoc::ImportRaises = false;
    TFileDoc::ImportOk = true;
    Trigger("mnImportILasIco");
    // Two documents from the start, the kept library and this import make four. The new icon
    // counts as unmodified although its content was just imported.
    ASSERT_EQ(main->GetDocumentCount(), 4);
    EXPECT_FALSE(main->ActiveChild->GetModified());
    (void)second;
}

TEST_F(FileCommands, CursorLibrariesCollectTheirFailures)
{
    QTemporaryDir dir;
    // The content is never read, because TFileDoc::Open judges a file by its name alone.
    for (const char* name : {"good.cl", "bad1.cl", "bad2.cl", "bad3.cl"})
        test::WriteWholeFile(dir.filePath(QLatin1String(name)), "x");
    // Installs a runner that fills in the file dialog and accepts it. The names are copied because
    // the runner is called only later, when the command shows the dialog.
    auto choose = [&](const QString& files) {
        test::MainModule()->OpenCursorLibDialog->Runner = [&, files](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            // Quoted names separated by spaces are the form in which the dialog's name field takes
            // several files at once.
            fd.selectFile(files);
            return int(QDialog::Accepted);
        };
    };
    choose(QStringLiteral("\"good.cl\" \"bad1.cl\""));
    Trigger("mnFileOpenClib");
    // A single failure is told in a plain message box, and the good file of the same batch still
    // opens. Three failures, as below, come together in one list, in the order of the files.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Error|cannot read bad1.cl")});
    EXPECT_EQ(main->GetDocumentCount(), 1);
    EXPECT_EQ(test::MainModule()->OpenCursorLibDialog->Filter.count(u'|'), 7);
    shown.clear();
    choose(QStringLiteral("\"bad1.cl\" \"bad2.cl\" \"bad3.cl\""));
    Trigger("mnFileOpenClib");
    EXPECT_EQ(shown, QStringList{QStringLiteral("list|cannot read bad1.cl|cannot read bad2.cl|cannot read bad3.cl")});
}

// Asks ImageMagick for the format and the width, such as "PNG 80", so that the written file is
// judged by a reader independent of this program. The exit state is not looked at here; a failed
// run shows up as an unexpected text.
QString Identify(const QString& path)
{
    QByteArray out;
    test::RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%m %w"), path},
                    "imagemagick", &out);
    return QString::fromLatin1(out);
}

TEST_F(FileCommands, PortfolioPictureAsBitmapOrPng)
{
    QTemporaryDir dir;
    Open(TDocumentKind::IconLibrary);
    for (const auto& [index, name, label] : {std::tuple{1, "port", "(c) Me"}, std::tuple{0, "port", "(c) Us"}}) {
        // The values are captured by initializers because C++17 lambdas cannot capture structured
        // bindings directly.
        test::MainModule()->SaveIconDialog->Runner = [&, index = index, name = name](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectNameFilter(fd.nameFilters().value(index));
            fd.selectFile(QLatin1String(name));
            return int(QDialog::Accepted);
        };
        answer = [label = label](QDialog& d) {
            auto& ask = static_cast<QInputDialog&>(d);
            EXPECT_EQ(ask.windowTitle(), QStringLiteral("Copyright Text"));
            ask.setTextValue(QLatin1String(label));
            return int(QDialog::Accepted);
        };
        const QString before = test::MainModule()->SaveIconDialog->Filter;
        Trigger("mnExportPortfolioImage");
        EXPECT_EQ(test::MainModule()->SaveIconDialog->Filter, before); // the kept type list is back
        EXPECT_EQ(ReadExeIniString(QStringLiteral("Cfg"), QStringLiteral("Copyright"), QString()), QLatin1String(label));
    }
    EXPECT_EQ(Identify(dir.filePath(QStringLiteral("port.bmp"))), QStringLiteral("BMP3 80"));
    EXPECT_EQ(Identify(dir.filePath(QStringLiteral("port.png"))), QStringLiteral("PNG 80"));
    const QImage labelled(dir.filePath(QStringLiteral("port.png")));
    // The document's picture is 20 rows high, so any extra height belongs to the label.
    EXPECT_GT(labelled.height(), 20);
    // The document's picture is kept above the label.
    EXPECT_EQ(labelled.pixel(0, 0), qRgb(255, 0, 0));
    // The last pixel of the 80 x 20 picture. With the first one checked above, it shows that the
    // picture was neither moved nor scaled.
    EXPECT_EQ(labelled.pixel(79, 19), qRgb(255, 0, 0));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// The portfolio picture of real documents: an icon editor and an icon library window, opened as
// File > Open opens them.
class PortfolioPictures : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        LibraryWindowTest::SetUp();
        // Set after the base class has built the window. The label is read when the question is
        // shown, so a test can change it between two exports.
        main->DialogRunner = [this](QDialog& d) {
            if (auto* ask = qobject_cast<QInputDialog*>(&d))
                ask->setTextValue(label);
            return int(QDialog::Accepted);
        };
    }
    void TearDown() override
    {
        // The runner refers to this fixture and its directory, so it is taken out before they are
        // gone.
        test::MainModule()->SaveIconDialog->Runner = {};
        LibraryWindowTest::TearDown();
    }
    // An opaque picture of its own for each side and seed.
    static QImage Picture(int side, int seed)
    {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, qRgb((x * 37 + seed * 50) % 256, (y * 53 + seed * 20) % 256, ((x + y) * 29 + seed * 90) % 256));
        return image;
    }
    // A 32-bit icon file made by icotool from the pictures of the sides.
    QString IconFile(const QString& name, const std::vector<int>& sides, int seed)
    {
        QStringList args{QStringLiteral("-c"), QStringLiteral("-b"), QStringLiteral("32"), QStringLiteral("-o"),
                         dir.filePath(name)};
        for (int side : sides) {
            // Seed and side are both in the name, as in 1-16.png, so icons built in the same
            // directory do not overwrite each other's pictures.
            const QString png = dir.filePath(QStringLiteral("%1-%2.png").arg(seed).arg(side));
            Picture(side, seed).convertToFormat(QImage::Format_ARGB32).save(png);
            args << png;
        }
        // A fatal assertion cannot be used in a function that returns a value, so the path is
        // returned even after a failure.
        EXPECT_TRUE(test::RunOracle(QStringLiteral("icotool"), args, "icoutils"));
        return dir.filePath(name);
    }
    // File > Export > Portfolio Image... answered with the name; the picture written.
    QImage Export(const QString& name)
    {
        test::MainModule()->SaveIconDialog->Runner = [this, name](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir.path());
            fd.selectNameFilter(fd.nameFilters().value(0)); // PNG
            fd.selectFile(name);
            return int(QDialog::Accepted);
        };
        main->UpdateUIOnIdle();
        main->Action(QStringLiteral("mnExportPortfolioImage"))->trigger();
        QCoreApplication::processEvents();
        // A missing file gives a null image, which the callers check for. The fixed format sets
        // alpha to opaque, so whole pixel values can be compared with those of Picture.
        return QImage(dir.filePath(name + QStringLiteral(".png"))).convertToFormat(QImage::Format_RGB32);
    }
    // The sheet of one item at the top: its pictures side by side from x 10 with 10 pixels between
    // them, standing on a line 10 pixels above the sheet's bottom; every other pixel white. The
    // sheet's height.
    static int ExpectSheet(const QImage& picture, int top, const std::vector<int>& sides, int seed)
    {
        int height = 10;
        // The tallest picture sets the height, with 10 pixels above and below it. Sides 16, 32 and
        // 48 give 68, and the smallest picture then starts at row 68 - 10 - 16 = 42.
        for (int side : sides)
            height = std::max(height, side + 20);
        int x = 10;
        int wrong = 0, white = 0;
        for (int side : sides) {
            const QImage expected = Picture(side, seed);
            const int y = top + height - 10 - side;
            for (int py = 0; py < side; ++py)
                for (int px = 0; px < side; ++px)
                    wrong += picture.pixel(x + px, y + py) != expected.pixel(px, py);
            // The gap left of the picture and the margin above it.
            for (int py = top; py < y; ++py)
                white += picture.pixel(x, py) == qRgb(255, 255, 255);
            // One sample in the margin or gap just left of the picture's top row. The count after
            // it covers the column over the picture's left edge, from the sheet's top down to the
            // picture.
            EXPECT_EQ(picture.pixel(x - 1, y), qRgb(255, 255, 255));
            EXPECT_EQ(white, y - top) << "side " << side;
            white = 0;
            // For sides 16, 32 and 48 the pictures start at x 10, 36 and 78.
            x += side + 10;
        }
        // Differences are summed and checked once, so a misplaced picture gives one failure and
        // not thousands.
        EXPECT_EQ(wrong, 0) << "pixels unlike the source pictures, seed " << seed;
        return height;
    }
    // Columns of the rows below the sheets holding a pixel of the label's colour.
    static std::pair<int, int> LabelColumns(const QImage& picture, int sheets)
    {
        // Starts from an inverted range, so without any dark pixel the result is the picture's
        // width and -1. Grey below 128 counts as label, which leaves out the light fringes of
        // smoothed text.
        int first = picture.width(), last = -1;
        for (int y = sheets; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qGray(picture.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }

    QTemporaryDir dir;
    QString label = QStringLiteral("(c) Me");
};

TEST_F(PortfolioPictures, EditorsIconAndItsLabel)
{
    ASSERT_TRUE(main->Opening().OpenDocument(IconFile(QStringLiteral("three.ico"), {16, 32, 48}, 1)));
    const QImage picture = Export(QStringLiteral("editor"));
    ASSERT_FALSE(picture.isNull());
    // The left margin of 10, then each side with the 10 pixels after it: 136 in all.
    EXPECT_EQ(picture.width(), 10 + 26 + 42 + 58);
    const int sheet = ExpectSheet(picture, 0, {16, 32, 48}, 1);
    EXPECT_GT(picture.height(), sheet);
    const auto [first, last] = LabelColumns(picture, sheet);
    // In a picture 136 wide the text has to begin right of column 68 and end no later than column
    // 128.
    EXPECT_GT(first, picture.width() / 2) << "right-aligned";
    EXPECT_LE(last, picture.width() - 8);

    // A label wider than the picture widens it and is read whole.
    label = QStringLiteral("Copyright (c) 2026 The Very Long Name Of Somebody");
    // The same document is exported again, and the runner now answers with the longer label.
    const QImage wide = Export(QStringLiteral("wide"));
    ASSERT_FALSE(wide.isNull());
    EXPECT_GT(wide.width(), 136);
    ExpectSheet(wide, 0, {16, 32, 48}, 1);
    // The sheet height of the first export still holds, because the icon is the same and only the
    // width grew. The text has to keep clear of both edges, or a part of it was cut off.
    const auto [from, to] = LabelColumns(wide, sheet);
    EXPECT_GE(from, 8);
    EXPECT_LE(to, wide.width() - 8);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(PortfolioPictures, LibrarysCurrentItemOrSelectedItems)
{
    TIconLibrary library;
    for (const auto& [name, sides, seed] : {std::tuple{"FIRST", std::vector<int>{16, 32}, 2},
                                            std::tuple{"SECOND", std::vector<int>{24, 48}, 3}}) {
        // Each icon is built by an outside tool and loaded, then handed over to the library, which
        // is written to disk so that the window opens a real library file.
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromFile(IconFile(QLatin1String(name) + QStringLiteral(".ico"), sides, seed));
        library.Icons.AddIcon(QLatin1String(name), std::move(icon));
    }
    library.Write32BitFile(dir.filePath(QStringLiteral("two.icl")));
    ASSERT_TRUE(main->Opening().OpenDocument(dir.filePath(QStringLiteral("two.icl"))));
    QCoreApplication::processEvents();

    const QImage one = Export(QStringLiteral("one"));
    ASSERT_FALSE(one.isNull());
    // Nothing has been selected yet, so only the current item is exported, which is the first one:
    // 10 + 26 + 42 = 78 pixels.
    EXPECT_EQ(one.width(), 10 + 26 + 42);
    ExpectSheet(one, 0, {16, 32}, 2);

    main->UpdateUIOnIdle();
    main->Action(QStringLiteral("aEditSelectAll"))->trigger();
    const QImage both = Export(QStringLiteral("both"));
    ASSERT_FALSE(both.isNull());
    // The wider of the two sheets sets the width: SECOND needs 102 pixels and FIRST only 78.
    EXPECT_EQ(both.width(), 10 + 34 + 58);
    const int top = ExpectSheet(both, 0, {16, 32}, 2);
    // The sheets are stacked in library order. The first is 32 + 20 = 52 rows high, so the second
    // starts at row 52 and ends at row 120, where the label begins.
    const int bottom = ExpectSheet(both, top, {24, 48}, 3);
    EXPECT_GT(both.height(), top + bottom);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(FileCommands, PrintedThroughQtToPdf)
{
    QTemporaryDir dir;
    TFileDoc* icon = Open(TDocumentKind::Icon);
    // The path does not have to exist. It gives the page a file name to print, which the options
    // below turn on.
    icon->FileName = QStringLiteral("/somewhere/tall.ico");
    TBitmap tall;
    SetupBitmapFilled(tall, 16, 48, pf24bit, clRed);
    icon->images_.Icon.Images().AddBitmapKeepDepth(tall, nullptr);
    const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
    int thumbW = 0, thumbH = 0;
    QStringList seen;
    // Serves both dialogs of the command in turn. The thumbnail's size is copied here because the
    // options dialog may be gone when the command returns.
    answer = [&](QDialog& d) {
        seen << d.objectName();
        if (auto* options = dynamic_cast<TPrintOptionsDialog*>(&d)) {
            thumbW = options->Thumbnail.Width();
            thumbH = options->Thumbnail.Height();
            options->cbGrid->setChecked(false);
            options->cbFileName->setChecked(true);
            return int(QDialog::Accepted);
        }
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(&d)) {
            // The printer is turned to a PDF file before the preview prints, so no real device is
            // needed. Printing goes through the preview widget because the dialog offers no public
            // call for it.
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            preview->findChild<QPrintPreviewWidget*>()->print();
        }
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(DefaultPrinterPrintSize(), 2048); // no printer here
    Trigger("aFilePrint");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("fmImagePrintOptions"), QStringLiteral("PrintPreview")}));
    // The 16 x 48 image was turned for the options dialog.
    EXPECT_GT(thumbW, thumbH);
    QByteArray info;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("pdfinfo"), {pdf}, "poppler-utils", &info));
    // The line break after the number keeps 10 or 12 pages from matching.
    EXPECT_TRUE(QString::fromLatin1(info).contains(QRegularExpression(QStringLiteral("\\nPages: +1\\n")))) << info.constData();
    // A low resolution is enough to measure the red area and keeps the pixel scan short. With
    // -singlefile the picture is named page.png, without a page number.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                 pdf, dir.filePath(QStringLiteral("page"))},
                                "poppler-utils"));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // The red image stands upright on the page again: taller than wide.
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            // The bounds are loose so that smoothed pixels still count, while white paper fails on
            // green and blue and black text fails on red.
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // The bounds start inverted, so this fails if the page holds no red at all.
    ASSERT_GE(right, left);
    // The image is three times as high as wide, and asking for more than twice leaves room for
    // rounding at the edges. Left turned, it would be wider than high.
    EXPECT_GT(bottom - top, 2 * (right - left));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();

    // Nothing to print: no dialog at all.
    seen.clear();
    // CurrentImage answers null from here on, and the command has to stop before its first dialog.
    icon->images_.Icon.Images().Clear();
    Trigger("aFilePrint");
    EXPECT_TRUE(seen.isEmpty());
}

} // namespace
} // namespace glint
