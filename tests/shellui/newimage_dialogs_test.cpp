/*
 * Exercises the dialog that creates or converts an icon image and the smaller one that asks for
 * the size of an added picture. NewImageForm gives the shared dialog belonging to windows; a test
 * sets any source and mode, shows the dialog, which loads the stored settings, works the controls
 * and reads the Chosen fields after accepting. Callbacks replace the questions and file pickers,
 * so no test waits for a user. The dialog, the settings and the answer remembered for all pictures
 * outlive a single call, so they are freed or reset between tests.
 */
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/inifile.h"
#include "platform/bitmap.h"
#include "appbase/radiogroup.h"
#include "appbase/appwindows.h"
#include "appbase/model/settings.h"
#include "dialogs/newimage_dialogs.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// A fresh settings file and a fresh shared dialog for each test.
struct NewImageFixture : ::testing::Test {
    void SetUp() override
    {
        test::EnsureGuiApp();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        FreeNewImageForm(windows);
    }
    void TearDown() override
    {
        // Freed while windows still exists, since members are destroyed after TearDown. Callbacks
        // that refer to locals of the finished test go with the dialog.
        FreeNewImageForm(windows);
        ResetConfigFileName();
    }
    test::TempHome home;
    // The owner of the shared dialog, handed to it as the main window hands its own.
    TAppWindows windows{test::AppSettings()};
};

TEST(NewImageFilter, AutoShrinksWithLanczosAndEnlargesWithMitchell)
{
    struct Case {
        int index, cw, ch, nw, nh, filter;
    };
    // Index 9 chooses by size and compares widths first: 64 to 32 counts as shrinking although the
    // height grows from 64 to 128. With equal widths the height decides, so 16 to 32 enlarges. An
    // unchanged size gets Lanczos.
    const Case cases[] = {
        {9, 32, 32, 48, 48, rfMitchell}, {9, 48, 48, 32, 32, rfLanczos3}, {9, 32, 32, 32, 32, rfLanczos3},
        {9, 32, 16, 32, 32, rfMitchell}, // same width, taller: enlarges
        {9, 64, 64, 32, 128, rfLanczos3}, // narrower wins over taller
        {2, 16, 16, 48, 48, 2},           // a named filter stays as chosen
        {0, 48, 48, 16, 16, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResampleFilterFor(c.index, 10, c.cw, c.ch, c.nw, c.nh), c.filter)
            << c.index << " " << c.cw << "x" << c.ch << "->" << c.nw << "x" << c.nh;
}

TEST_F(NewImageFixture, FirstUseGives48By48TrueColourWithAlpha)
{
    TNewImageDialog& f = NewImageForm(windows);
    f.show();
    EXPECT_EQ(f.rgSize->ItemIndex(), 3);
    EXPECT_EQ(f.rgColors->ItemIndex(), 4); // the stored 5 lies past the end
    EXPECT_EQ(f.cbResample->currentText(), QStringLiteral("Auto"));
    EXPECT_FALSE(f.cbPack->isChecked());
    EXPECT_FALSE(f.cbUseCurrent->isVisibleTo(&f));
    EXPECT_FALSE(f.btPal->isVisibleTo(&f)); // palette only for 8 bits
    EXPECT_EQ(f.GetPaletteColors(), nullptr);
    QTest::mouseClick(f.btOk, Qt::LeftButton);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ChosenWidth, 48);
    EXPECT_EQ(f.ChosenHeight, 48);
    EXPECT_EQ(f.ChosenDepth, 32);
    EXPECT_EQ(f.ConversionMethod, 1);
    EXPECT_FALSE(f.IOSPage);
}

TEST_F(NewImageFixture, StoredSettingsAreReadAtEveryShowAndWrittenOnlyBySetAsDefault)
{
    {
        // The scope ends the writer before the dialog is shown and reads the file. Size 7 is the
        // custom entry, and Square off lets width and height differ.
        TIniFile ini(GetConfigFileName());
        ini.WriteInteger("NewImage", "Size", 7);
        ini.WriteBool("NewImage", "Square", false);
        ini.WriteInteger("NewImage", "Width", 40);
        ini.WriteInteger("NewImage", "Height", 1); // 1 or less shows as 32
        // The file holds the index in the colour list, not the depth: 2 stands for 8 bits, hence
        // the visible palette button below.
        ini.WriteInteger("NewImage", "BPP", 2);
        ini.WriteInteger("NewImage", "Conv", 1);
    }
    TNewImageDialog& f = NewImageForm(windows);
    f.show();
    EXPECT_EQ(f.edWidth->value(), 40);
    EXPECT_EQ(f.edHeight->value(), 32);
    EXPECT_TRUE(f.edHeight->isEnabled());
    EXPECT_TRUE(f.btPal->isVisibleTo(&f));
    f.rgColors->SetItemIndex(0);
    f.accept();
    EXPECT_EQ(f.ChosenWidth, 40);
    EXPECT_EQ(f.ChosenHeight, 32);
    EXPECT_EQ(f.ChosenDepth, 1);
    EXPECT_EQ(f.ConversionMethod, 2); // dither
    f.show(); // the change above is not kept
    EXPECT_EQ(f.rgColors->ItemIndex(), 2);

    f.rgSize->SetItemIndex(1);
    f.NewImagePalette = "Web";
    // Writes the choice in two forms: list indexes under NewImage, size 1 and colours 2, and real
    // values under Cfg, 24 pixels and 8 bits. The settings object in memory follows, so NewIconH
    // is 24 as well.
    f.SetDefault();
    f.hide();
    const TIniFile ini(GetConfigFileName());
    EXPECT_EQ(ini.ReadInteger("NewImage", "Size", -1), 1);
    EXPECT_EQ(ini.ReadInteger("NewImage", "BPP", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Cfg", "NewIconW", -1), 24);
    EXPECT_EQ(ini.ReadInteger("Cfg", "NewIconBPP", -1), 8);
    EXPECT_EQ(ini.ReadString("Cfg", "NewIconPal", ""), QStringLiteral("Web"));
    EXPECT_EQ(test::AppSettings().Images.NewIconH, 24);
}

TEST_F(NewImageFixture, ConvertingAWideImageTakesItsShape)
{
    TIcon icon;
    TBitmap b(64, 32, pf8bit);
    icon.Images().AddBitmapKeepDepth(b, nullptr);
    TNewImageDialog& f = NewImageForm(windows);
    // Source and mode are set before show, which takes size and depth from the image: 64 x 32 fits
    // no square preset, so the custom entry 7 is selected with Square off, and 8 bits gives colour
    // index 2.
    f.SourceIcon = &icon;
    f.SourceImage = icon.Images()[0];
    f.ConvertMode = true;
    f.show();
    EXPECT_EQ(f.rgSize->ItemIndex(), 7);
    EXPECT_FALSE(f.cbSquare->isChecked());
    EXPECT_EQ(f.edWidth->value(), 64);
    EXPECT_EQ(f.edHeight->value(), 32);
    EXPECT_EQ(f.rgColors->ItemIndex(), 2);
    EXPECT_FALSE(f.cbResample->isEnabled()); // same size: nothing to resample
    EXPECT_TRUE(f.rgConvMode->isEnabled());   // 8 to 8
    f.edHeight->setValue(40);
    EXPECT_TRUE(f.cbResample->isEnabled());
    f.ConvertPalette = QString(); // converted and no palette: the image's own colours
    EXPECT_EQ(f.GetPaletteColors(), nullptr);
    f.ConvertPalette = QStringLiteral("Web");
    ASSERT_NE(f.GetPaletteColors(), nullptr);
    // The Web palette has six levels each of red, green and blue: 6 x 6 x 6 = 216.
    EXPECT_EQ(f.GetPaletteColors()->Count(), 216);
    f.accept();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.ChosenWidth, 64);
    EXPECT_EQ(f.ChosenHeight, 40);
    EXPECT_FALSE(f.ConvertMode); // reset on close
}

TEST_F(NewImageFixture, SquareBoxCopiesEitherSide)
{
    TNewImageDialog& f = NewImageForm(windows);
    f.show();
    f.rgSize->SetItemIndex(7);
    // With Square off the sides are independent: setting the height to 30 leaves the width at 20.
    f.cbSquare->setChecked(false);
    f.edWidth->setValue(20);
    f.edHeight->setValue(30);
    EXPECT_EQ(f.edWidth->value(), 20);
    // Checking the box copies the width over the height, 20 replacing 30, and locks the height
    // box. Later width changes are carried over, as 70 shows.
    f.cbSquare->setChecked(true);
    EXPECT_EQ(f.edHeight->value(), 20);
    EXPECT_FALSE(f.edHeight->isEnabled());
    f.edWidth->setValue(70);
    EXPECT_EQ(f.edHeight->value(), 70);
    f.hide();
}

TEST_F(NewImageFixture, PackedSmallImagesAskAndARefusalKeepsTheDialogOpen)
{
    struct Case {
        int sizeIndex;
        bool answer;
        bool asked, accepted;
    };
    // Size index 6 is accepted without a question. Index 3, 48 x 48, asks, and the answer decides
    // whether accept goes through.
    const Case cases[] = {{6, false, false, true}, {3, false, true, false}, {3, true, true, true}};
    for (const Case& c : cases) {
        // Each row gets a new dialog, so neither the earlier result nor the earlier callback,
        // which refers to the previous row's asked, carries over.
        FreeNewImageForm(windows);
        test::AppSettings().Confirm.ConfirmPackedIcons = true;
        TNewImageDialog& f = NewImageForm(windows);
        bool asked = false;
        f.ConfirmRunner = [&](QDialog&) {
            asked = true;
            return int(c.answer ? QDialog::Accepted : QDialog::Rejected);
        };
        f.show();
        f.rgSize->SetItemIndex(c.sizeIndex);
        f.cbPack->setChecked(true);
        f.accept();
        EXPECT_EQ(asked, c.asked) << c.sizeIndex;
        EXPECT_EQ(f.isVisible(), !c.accepted) << c.sizeIndex;
        EXPECT_EQ(f.result() == QDialog::Accepted, c.accepted) << c.sizeIndex;
        f.hide();
    }
}

TEST_F(NewImageFixture, AnExistingFormatIsQuestioned)
{
    TIcon icon;
    // The same size and depth as the dialog's first-use choice, 48 x 48 at 32 bits, so accepting
    // it untouched meets a duplicate.
    TBitmap b(48, 48, pf32bit);
    icon.Images().AddBitmapKeepDepth(b, nullptr);
    for (const bool yes : {false, true}) {
        TNewImageDialog& f = NewImageForm(windows);
        f.SourceIcon = &icon;
        QStringList questions;
        f.AskYes = [&](const QString& q) {
            questions << q;
            return yes;
        };
        f.show();
        f.accept();
        EXPECT_EQ(questions, QStringList{QStringLiteral("This format already exists. Continue?")});
        EXPECT_EQ(f.isVisible(), !yes);
        f.hide();
        // Another depth is no question.
        questions.clear();
        f.show();
        f.rgColors->SetItemIndex(3);
        f.accept();
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_FALSE(f.isVisible());
        // The callback refers to questions, which ends with this pass, so the dialog goes first.
        // The other answer then starts with a fresh one.
        FreeNewImageForm(windows);
    }
}

TEST_F(NewImageFixture, EnterInANumberBoxConfirmsAndEscCancels)
{
    // Return comes first and the dialog isn't freed between the passes, so Escape has to leave
    // Rejected where the first pass left Accepted.
    for (const auto key : {Qt::Key_Return, Qt::Key_Escape}) {
        TNewImageDialog& f = NewImageForm(windows);
        f.show();
        f.rgSize->SetItemIndex(7);
        QLineEdit* edit = f.edWidth->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, "77");
        QTest::keyClick(edit, key);
        EXPECT_FALSE(f.isVisible());
        if (key == Qt::Key_Return) {
            EXPECT_EQ(f.result(), QDialog::Accepted);
            EXPECT_EQ(f.ChosenWidth, 77);
            // Only the width was typed; the height follows because Square is on at first use.
            EXPECT_EQ(f.ChosenHeight, 77);
        } else {
            EXPECT_EQ(f.result(), QDialog::Rejected);
        }
    }
}

TEST_F(NewImageFixture, PaletteHintShowsTheShortenedName)
{
    TNewImageDialog& f = NewImageForm(windows);
    const QString longName = QStringLiteral("/home/user/palettes/") + QString(40, 'x') + QStringLiteral(".pal");
    f.PaletteChooser = [&](bool isNew, const QString&, QString& name) {
        EXPECT_TRUE(isNew);
        name = longName;
        return true;
    };
    f.show();
    f.rgColors->SetItemIndex(2);
    EXPECT_EQ(f.btPal->toolTip(), QStringLiteral("Open a palette (Default)"));
    QTest::mouseClick(f.btPal, Qt::LeftButton);
    EXPECT_EQ(f.NewImagePalette, longName);
    // The tooltip keeps the first 19 and last 20 characters with three dots between, 42 in place
    // of 64, while NewImagePalette holds the full name.
    EXPECT_EQ(f.btPal->toolTip(),
              QStringLiteral("Open a palette (/home/user/palettes...") + QString(16, 'x') + QStringLiteral(".pal)"));
    f.PaletteChooser = [&](bool, const QString&, QString& name) {
        name.clear();
        return true;
    };
    QTest::mouseClick(f.btPal, Qt::LeftButton);
    EXPECT_EQ(f.btPal->toolTip(), QStringLiteral("Open a palette (Default)"));
    f.hide();
}

TEST_F(NewImageFixture, AllOnAsSourceAnswersLaterPicturesWithoutAWindow)
{
    // The answer for all pictures is remembered outside the dialog. Without this reset, and the
    // one at the end, it could answer for another test.
    ResetNewImageSizeAnswer();
    int w = 100, h = 50, filter = -1;
    bool proportions = false, all = false;
    ASSERT_TRUE(AskNewImageSize(QString(), w, h, proportions, all, filter, [](QDialog& d) {
        auto& f = static_cast<TNewImageSizeDialog&>(d);
        d.show();
        EXPECT_EQ(f.lbsourcesize->text(), QStringLiteral("100x50"));
        EXPECT_EQ(f.rgSize->ItemIndex(), 2); // first use: 24 x 24
        f.rgSize->SetItemIndex(0);
        QTest::mouseClick(f.rgSize->Buttons()[0], Qt::LeftButton);
        EXPECT_FALSE(f.edWidth->isEnabled());
        QTest::mouseClick(f.btAll, Qt::LeftButton);
        return d.result();
    }));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50);
    EXPECT_TRUE(all);
    EXPECT_TRUE(proportions);
    w = 6000, h = 300, proportions = false, filter = -1;
    bool shown = false;
    // This callback would reject, so the call can succeed only through the remembered answer. The
    // source size is kept up to 5000 a side: the width is cut from 6000 and the height stays 300,
    // without scaling.
    ASSERT_TRUE(AskNewImageSize(QString(), w, h, proportions, all, filter, [&](QDialog&) {
        shown = true;
        return int(QDialog::Rejected);
    }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(w, 5000);
    EXPECT_EQ(h, 300);
    EXPECT_TRUE(proportions);
    ResetNewImageSizeAnswer();
}

TEST_F(NewImageFixture, AddImageSizeChoicesAndSettings)
{
    struct Case {
        const char* name;
        int index; // chosen in the dialog
        int w, h;  // typed for Custom
        bool ok;
        int outW, outH, filter;
    };
    // Index 0 is the source's own size in this dialog, which puts 16 x 16 at 1 and Custom at 8.
    // Starting from 100 x 80, widths 16 and 90 shrink and give Lanczos, while 256 enlarges and
    // gives Mitchell. Cancel leaves the size and the -1 filter as they were passed in.
    const Case cases[] = {
        {"preset shrinks", 1, 0, 0, true, 16, 16, rfLanczos3},
        {"preset enlarges", 7, 0, 0, true, 256, 256, rfMitchell},
        {"custom", 8, 90, 60, true, 90, 60, rfLanczos3},
        {"cancel", 3, 0, 0, false, 100, 80, -1},
    };
    for (const Case& c : cases) {
        ResetNewImageSizeAnswer();
        int w = 100, h = 80, filter = -1;
        bool proportions = true, all = false;
        const bool ok = AskNewImageSize(QStringLiteral("Import"), w, h, proportions, all, filter, [&](QDialog& d) {
            auto& f = static_cast<TNewImageSizeDialog&>(d);
            d.show();
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Import"));
            QTest::mouseClick(f.rgSize->Buttons()[c.index], Qt::LeftButton);
            if (c.index == 8) {
                EXPECT_EQ(f.edWidth->value(), 100) << c.name; // Custom starts at the source size
                f.edWidth->setValue(c.w);
                f.edHeight->setValue(c.h);
            }
            QTest::mouseClick(c.ok ? f.btOk : f.btCancel, Qt::LeftButton);
            return d.result();
        });
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(w, c.outW) << c.name;
        EXPECT_EQ(h, c.outH) << c.name;
        EXPECT_EQ(filter, c.filter) << c.name;
        EXPECT_FALSE(all) << c.name;
        // An accepted choice is written to the settings file as its list index.
        if (c.ok)
            EXPECT_EQ(TIniFile(GetConfigFileName()).ReadInteger("NewImageResize", "Size", -1), c.index) << c.name;
    }
}

} // namespace
} // namespace glint
