/*
 * Runs the palette dialog through ExecutePalette and checks which palette it shows, what it
 * reports and which name it hands back. The name is passed by reference: it selects the palette on
 * entry and receives the choice on OK. A callback plays the user, showing the dialog, working its
 * controls and returning its result, while further runners inside the dialog stand in for the
 * popup menu, the colour chooser and the file box. The dialog gets its palette panel through the
 * fixture's module, which in turn refers to the canvas parts where SetUp registers it.
 */
#include "canvas/palettepanel.h"
#include "foundation/systeminfo.h"
#include "iconformats/palettesources.h"
#include "platform/colors.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "dialogs/shareddialogs.h"
#include "dialogs/palette_dialog.h"
#include "canvas/palettefiledialogs.h"
#include "support/Oracle.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"
#include "support/TypedKeys.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The members are declared in the order they depend on each other: module refers to dialogs and
// canvas, so it comes after them and is destroyed before them.
struct PaletteWindow : ::testing::Test {
    // The panel is registered in canvas after module was constructed. That is in time, because
    // module holds the address of canvas and the dialogs open later.
    void SetUp() override
    {
        test::EnsureGuiApp();
        ResetConfigFileName();
        RegisterPalettePanel(canvas, test::AppSettings().Images);
        // Both kinds of message go to one list, so an empty list means that neither an error nor a
        // notice came up. The handlers capture this fixture and are replaced in TearDown for that
        // reason.
        SetExceptionHandler([this](const QString& m) { messages << m; });
        SetMessageHandler([this](const QString& m) { messages << m; });
    }
    void TearDown() override
    {
        SetExceptionHandler({});
        SetMessageHandler({});
        ResetConfigFileName();
    }
    test::TempHome home;
    QStringList messages;
    // The main window's data module, handing the window the canvas's palette panel.
    TCanvasParts canvas;
    std::unique_ptr<TSharedDialogs> dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module{nullptr, *dialogs, test::AppSettings(), &canvas};
};

// TColor has red in the low byte, while the text is in the usual red-green-blue order: 0x123456
// gives R 0x56 = 86, G 0x34 = 52, B 0x12 = 18, so #563412. A name needs an exact match; 0x000001,
// one step from black, gets none.
TEST(PaletteColorInfo, NamesOnlyTheStandardColours)
{
    const std::pair<TColor, const char*> cases[] = {
        {0x0000FF, "Red, #FF0000, R:255 G:0 B:0"},
        {0x808000, "Teal, #008080, R:0 G:128 B:128"},
        {0x123456, "#563412, R:86 G:52 B:18"},
        {0xC0C0C0, "Silver, #C0C0C0, R:192 G:192 B:192"},
        {0x000001, "#010000, R:1 G:0 B:0"},
    };
    for (const auto& [c, text] : cases)
        EXPECT_EQ(ColorInfoText(c), QString::fromLatin1(text));
}

// For a new image an empty name means Default, and the name handed back says so. The next test has
// the other case, where an empty name for an existing image means Adaptive.
TEST_F(PaletteWindow, NewImageWithoutANameShowsTheDefaultPalette)
{
    QString name;
    int entries = 0;
    QString colors, caption, selected;
    ASSERT_TRUE(ExecutePalette(true, QStringLiteral("New Image"), name, [&](QDialog& d) {
        auto& f = static_cast<TPaletteDialog&>(d);
        // The callback has to show the dialog itself, since mouse clicks are meant for visible
        // widgets. The click on OK then sets the result that is returned.
        d.show();
        entries = f.cbPal->count();
        selected = f.cbPal->currentText();
        colors = f.lbColors->text();
        caption = f.windowTitle();
        EXPECT_EQ(f.cbPal->itemText(0), QStringLiteral("Custom"));
        QTest::mouseClick(f.btOk, Qt::LeftButton);
        return d.result();
    }, &module));
    EXPECT_EQ(entries, 12);
    EXPECT_EQ(selected, QStringLiteral("Default"));
    EXPECT_EQ(colors, QStringLiteral("256 colors"));
    EXPECT_EQ(caption, QStringLiteral("New Image - Palette"));
    EXPECT_EQ(name, QStringLiteral("Default"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PaletteWindow, NamedChoicesAndAdaptive)
{
    struct Case {
        bool newImage;
        const char* in;
        const char* selected;
        bool panelShown;
        const char* colors;
        const char* out;
    };
    // The names are matched without regard to case or surrounding blanks and come back in their
    // proper spelling: "  web " returns "Web". Adaptive has no fixed colours, so its panel is
    // hidden and a null says not to check the count.
    const Case cases[] = {
        {false, "", "Adaptive", false, nullptr, "Adaptive"},
        {false, "  web ", "Web", true, "216 colors", "Web"},
        {true, "GRAYSCALE", "Grayscale", true, "256 colors", "Grayscale"},
        {true, "Windows XP", "Windows XP", true, "47 colors", "Windows XP"},
        {true, "Mac OS (16 colors)", "Mac OS (16 colors)", true, "16 colors", "Mac OS (16 colors)"},
    };
    for (const Case& c : cases) {
        QString name = QString::fromLatin1(c.in);
        QString selected, colors;
        bool shown = false;
        ASSERT_TRUE(ExecutePalette(c.newImage, QString(), name, [&](QDialog& d) {
            auto& f = static_cast<TPaletteDialog&>(d);
            d.show();
            selected = f.cbPal->currentText();
            colors = f.lbColors->text();
            shown = f.Panel->Widget()->isVisible();
            // An empty caption gives the bare title, without the dash that joins "New Image" and
            // "Palette" in the test before.
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Palette"));
            QTest::mouseClick(f.btOk, Qt::LeftButton);
            return d.result();
        }, &module)) << c.in;
        EXPECT_EQ(selected, QString::fromLatin1(c.selected)) << c.in;
        EXPECT_EQ(shown, c.panelShown) << c.in;
        if (c.colors)
            EXPECT_EQ(colors, QString::fromLatin1(c.colors)) << c.in;
        EXPECT_EQ(name, QString::fromLatin1(c.out)) << c.in;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PaletteWindow, FilesRelativeToTheProgramAndMissingOnes)
{
    // A palette file in the program's folder, named relatively.
    const QString rel = QStringLiteral("palwin_test_%1.pal").arg(QCoreApplication::applicationPid());
    // The process id in the name keeps test runs that go on at the same time from sharing the
    // file.
    const QString full = GetAppDir() + rel;
    {
        // The inner block closes the file, so its content is written out before the dialog reads
        // it.
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A JASC palette has a signature, a version, the number of colours and then one line of
        // red, green and blue for each; this one has 3.
        f.write("JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 255 0\r\n0 0 255\r\n");
    }
    struct Case {
        QString in;
        const char* selected;
        QString file;
        QString out;
        const char* message;
    };
    // A relative name is looked up in the program's folder and comes back as the full path. A
    // missing file is reported, and the dialog falls back to Default instead of failing, so OK
    // still works.
    const Case cases[] = {
        {rel, "Custom", full, full, nullptr},
        {QStringLiteral("/no/such/file.pal"), "Default", QString(), QStringLiteral("Default"),
         "File not found: /no/such/file.pal"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that the comparison sees the message of that case alone.
        messages.clear();
        QString name = c.in;
        QString selected, file, colors;
        ASSERT_TRUE(ExecutePalette(true, QString(), name, [&](QDialog& d) {
            auto& f = static_cast<TPaletteDialog&>(d);
            d.show();
            selected = f.cbPal->currentText();
            file = f.edFile->text();
            colors = f.lbColors->text();
            QTest::mouseClick(f.btOk, Qt::LeftButton);
            return d.result();
        }, &module));
        EXPECT_EQ(selected, QString::fromLatin1(c.selected)) << c.in.toStdString();
        EXPECT_EQ(file, c.file) << c.in.toStdString();
        EXPECT_EQ(name, c.out) << c.in.toStdString();
        if (c.message)
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        else
            EXPECT_EQ(colors, QStringLiteral("3 colors"));
    }
    // The file is in the program's folder, outside the temporary home, so the test has to remove
    // it itself.
    QFile::remove(full);
}

TEST_F(PaletteWindow, DeletingAColourWritesTheCustomPaletteIntoTheSettingsFolder)
{
    QString name = QStringLiteral("Web");
    QString file;
    ASSERT_TRUE(ExecutePalette(true, QString(), name, [&](QDialog& d) {
        auto& f = static_cast<TPaletteDialog&>(d);
        d.show();
        bool popped = false;
        // Takes the place of opening the menu, which would otherwise wait for a choice.
        f.PopupRunner = [&](QMenu&) { popped = true; };
        // Right click on the second cell selects it and opens the menu. Hit tests use the cells
        // of the last paint.
        f.Panel->Widget()->grab();
        // Searches the panel row by row for the first pixel of cell 1, so the test need not know
        // the cell size. The inner break leaves one loop; the condition on x ends the outer one.
        int x = -1, y = -1;
        for (int py = 0; py < 194 && x < 0; ++py)
            for (int px = 0; px < 258; ++px)
                if (f.Panel->HitTest(px, py) == 1) {
                    x = px, y = py;
                    break;
                }
        EXPECT_GE(x, 0);
        QTest::mouseClick(f.Panel->Widget(), Qt::RightButton, {}, QPoint(x, y));
        EXPECT_TRUE(popped);
        EXPECT_EQ(f.Panel->SelectedIndex(), 1);
        EXPECT_EQ(f.edColorInfo->text(), ColorInfoText(TColor(f.Panel->Colors().GetItem(1))));
        // Works on the cell the right click selected. Web has 216 colours, so 215 stay, and as the
        // result is no longer Web the choice changes to Custom.
        f.pmDelColorClick();
        EXPECT_EQ(f.cbPal->currentText(), QStringLiteral("Custom"));
        EXPECT_EQ(f.lbColors->text(), QStringLiteral("215 colors"));
        file = f.edFile->text();
        QTest::mouseClick(f.btOk, Qt::LeftButton);
        return d.result();
    }, &module));
    EXPECT_EQ(file, GetSettingsFolder() + QStringLiteral("Glintmark_Custom.pal"));
    EXPECT_TRUE(file.startsWith(home.Path()));
    // A custom palette has no name of its own, so the path of its file is handed back as the name.
    EXPECT_EQ(name, file);
    TListLongint list;
    ASSERT_TRUE(LoadPaletteFile(file, list));
    EXPECT_EQ(list.Count(), 215);
}

// At 256 colours adding is refused, but replacing one is allowed. After a deletion there is room
// for one more, and the new colour goes to the end, at index 255.
TEST_F(PaletteWindow, AddingRefusedAtTheFullPaletteAndModifyWrites)
{
    QString name = QStringLiteral("Default");
    ASSERT_TRUE(ExecutePalette(true, QString(), name, [&](QDialog& d) {
        auto& f = static_cast<TPaletteDialog&>(d);
        d.show();
        // Counts the calls of the chooser, which shows that the refusal comes before the user is
        // asked for a colour: the count is still 0 after the first attempt.
        int asked = 0;
        f.ColorChooser = [&](TColor& c) {
            ++asked;
            c = 0x123456;
            return true;
        };
        f.pm->findChild<QAction*>(QStringLiteral("pmAddColor"))->trigger();
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(messages, QStringList{QStringLiteral(
                                "Palette contains 256 colors. You can remove any color to add a new color")});
        f.Panel->SetSelectedIndex(0);
        f.pmModifyColorClick();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(f.Panel->Colors().GetItem(0), 0x123456);
        EXPECT_EQ(f.edColorInfo->text(), QStringLiteral("#563412, R:86 G:52 B:18"));
        f.pmDelColorClick();
        f.pm->findChild<QAction*>(QStringLiteral("pmAddColor"))->trigger();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(f.Panel->Colors().Count(), 256);
        EXPECT_EQ(f.Panel->Colors().GetItem(255), 0x123456);
        QTest::mouseClick(f.btCancel, Qt::LeftButton);
        return d.result();
    }, &module) == false);
    // The edits were written to the custom palette file as they were made, so the file is there
    // with 256 colours although the dialog was cancelled. Cancel just keeps the caller's name
    // unchanged.
    TListLongint list;
    ASSERT_TRUE(LoadPaletteFile(CustomPaletteFileName(), list));
    EXPECT_EQ(list.Count(), 256);
    EXPECT_EQ(name, QStringLiteral("Default")); // cancelled
}

TEST_F(PaletteWindow, OkWithAnEmptyPaletteIsRefused)
{
    QString name = QStringLiteral("Default");
    bool stayed = false;
    ASSERT_FALSE(ExecutePalette(true, QString(), name, [&](QDialog& d) {
        auto& f = static_cast<TPaletteDialog&>(d);
        d.show();
        // Custom with an empty file field leaves the dialog without a palette. cbPalChange is
        // called by hand so that the dialog evaluates the choice again after the field was
        // cleared.
        f.cbPal->setCurrentText(QStringLiteral("Custom"));
        f.edFile->clear();
        f.cbPalChange();
        QTest::mouseClick(f.btOk, Qt::LeftButton);
        // Read between the two clicks: OK must leave the dialog up, and the Cancel after it is
        // what ends the dialog and makes ExecutePalette return false.
        stayed = f.isVisible();
        QTest::mouseClick(f.btCancel, Qt::LeftButton);
        return d.result();
    }, &module));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please select a palette from list or load it from file")});
}

// Load... proposes the file the palette comes from: the dialog takes the keys typed the moment it
// comes up before it reads that picture's preview (read first, a large picture kept the dialog off
// the screen and the keys were lost), and the path typed is the palette loaded.
TEST_F(PaletteWindow, APathTypedAsTheLoadDialogComesUpIsLoaded)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("picture.png"));
    // The picture is made by an outside program, ImageMagick, so this test depends on it being
    // installed.
    ASSERT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"), {"-size", "48x48", "xc:red", "PNG24:" + picture},
                                "imagemagick-6.q16"));
    const QString typed = dir.filePath(QStringLiteral("typed.pal"));
    {
        QFile f(typed);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 255 0\r\n");
    }
    // As the program registers the palette dialogs at start.
    RegisterPaletteDialogs(canvas, test::AppSettings().View);
    QString name = picture, proposed, labelWhenUp, loaded, colors;
    bool closed = false;
    ASSERT_TRUE(ExecutePalette(false, QString(), name, [&](QDialog& d) {
        auto& f = static_cast<TPaletteDialog&>(d);
        d.show();
        f.FileRunner = [&](QDialog& box) {
            auto& fd = static_cast<TOpenPalDialog&>(box);
            fd.show();
            QApplication::setActiveWindow(&fd);
            // fileNameEdit is the object name of the name field in Qt's own file dialog. If it is
            // not found, proposed stays empty and the check on it fails instead of the test
            // crashing.
            auto* edit = fd.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = edit ? edit->text() : QString();
            // Has to be read before the keys are typed. The plain "Picture" shows that no preview
            // has been read at this point.
            labelWhenUp = fd.PictureLabel->text();
            test::TypeKeys(fd, typed);
            closed = test::ReturnCloses(fd);
            return fd.result();
        };
        QTest::mouseClick(f.btLoad, Qt::LeftButton);
        // Taken after the click has returned, when the file box has closed and its path has been
        // passed to the palette dialog.
        loaded = f.edFile->text();
        colors = f.lbColors->text();
        QTest::mouseClick(f.btOk, Qt::LeftButton);
        return d.result();
    }, &module));
    // The box proposes the bare file name, although the palette name passed in was a full path.
    EXPECT_EQ(proposed.toStdString(), "picture.png");
    EXPECT_EQ(labelWhenUp.toStdString(), "Picture") << "the dialog read the picture's preview before it took the keys";
    EXPECT_TRUE(closed) << "Return left the dialog up";
    EXPECT_EQ(loaded.toStdString(), typed.toStdString());
    EXPECT_EQ(colors.toStdString(), "2 colors");
}

} // namespace
} // namespace glint
