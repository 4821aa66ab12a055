/*
 * Drives the image list properties dialog and checks the record it hands back. A TImageListInfo
 * goes in through EditImageListProperties, whose callback gets the dialog, works its controls and
 * returns its result code; the edited values come back in the same record. The last test builds
 * two dialogs directly, one after the other, to show that defaults written by the first are read
 * by the second. Settings object and settings file name are shared by the whole program, so the
 * fixture resets them before a test starts.
 */
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/imagelist_dialog.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

struct ImageListDialog : ::testing::Test {
    void SetUp() override
    {
        test::EnsureGuiApp();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        // Errors reported by the program land in messages, so a test can compare their text. The
        // handler captures this, so TearDown has to clear it before the fixture goes away.
        SetExceptionHandler([this](const QString& m) { messages << m; });
    }
    void TearDown() override
    {
        SetExceptionHandler({});
        ResetConfigFileName();
    }
    test::TempHome home;
    QStringList messages;
};

TEST(ImageListInfo, Normalize)
{
    struct Case {
        TImageListInfo in, out;
    };
    // In these rows a side of zero or less becomes 16, depth 0 becomes 24 and an unknown
    // arrangement becomes 'H'. The palette name survives at 8 bits, as in the second row, and is
    // cleared at 32 bits in the third.
    const Case cases[] = {
        {{0, -3, 0, "a.pal", QChar()}, {16, 16, 24, "", 'H'}},
        {{20, 30, 8, "a.pal", 'V'}, {20, 30, 8, "a.pal", 'V'}},
        {{20, 30, 32, "a.pal", 'R'}, {20, 30, 32, "", 'R'}},
        {{1, 1, 4, "", 'h'}, {1, 1, 4, "", 'H'}}, // letter case matters
    };
    for (const Case& c : cases) {
        TImageListInfo info = c.in;
        NormalizeImageListInfo(info);
        EXPECT_EQ(info.Width, c.out.Width);
        EXPECT_EQ(info.Height, c.out.Height);
        EXPECT_EQ(info.BPP, c.out.BPP);
        EXPECT_EQ(info.PalFile, c.out.PalFile);
        EXPECT_EQ(info.Arrange, c.out.Arrange);
    }
}

TEST_F(ImageListDialog, RecordToControlsAndBack)
{
    struct Case {
        const char* name;
        TImageListInfo in;
        int size;
        bool square;
        int colors, arrange;
        TImageListInfo out;
    };
    // Depths 1, 4, 24 and 32 select colour entries 0, 1, 3 and 4; 'H', 'V' and 'R' select 0, 1 and
    // 2. A size without a preset falls to entry 5, the custom one: 40 x 40 lands there too, yet
    // keeps Square checked.
    const Case cases[] = {
        {"unequal sides", {16, 24, 32, "", 'H'}, 5, false, 4, 0, {16, 24, 32, "", 'H'}},
        {"a preset square", {20, 20, 4, "", 'R'}, 1, true, 1, 2, {20, 20, 4, "", 'R'}},
        {"an odd square", {40, 40, 1, "", 'V'}, 5, true, 0, 1, {40, 40, 1, "", 'V'}},
        {"depth 16 shows 24", {32, 32, 16, "", 'V'}, 3, true, 3, 1, {32, 32, 24, "", 'V'}},
    };
    for (const Case& c : cases) {
        TImageListInfo info = c.in;
        bool sizeEnabled = false;
        ASSERT_TRUE(EditImageListProperties(info, test::AppSettings().Images, [&](QDialog& d) {
            auto& f = static_cast<TImageListDialog&>(d);
            d.show();
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Image List Properties"));
            // Defaults can't be set while a given record is edited; the last test clicks this
            // button on a dialog built directly.
            EXPECT_FALSE(f.btSetDef->isEnabled());
            EXPECT_EQ(f.rgSize->ItemIndex(), c.size) << c.name;
            EXPECT_EQ(f.cbSquare->isChecked(), c.square) << c.name;
            EXPECT_EQ(f.rgColors->ItemIndex(), c.colors) << c.name;
            EXPECT_EQ(f.rgArrange->ItemIndex(), c.arrange) << c.name;
            EXPECT_EQ(f.edWidth->value(), c.in.Width) << c.name;
            EXPECT_EQ(f.edHeight->value(), c.in.Height) << c.name;
            // Read before the click on OK closes the dialog. The width box takes input for the
            // custom entry 5 and is disabled for the presets.
            sizeEnabled = f.edWidth->isEnabled();
            QTest::mouseClick(f.btOk, Qt::LeftButton);
            return d.result();
        })) << c.name;
        EXPECT_EQ(sizeEnabled, c.size == 5) << c.name;
        EXPECT_EQ(info.Width, c.out.Width) << c.name;
        EXPECT_EQ(info.Height, c.out.Height) << c.name;
        EXPECT_EQ(info.BPP, c.out.BPP) << c.name;
        EXPECT_EQ(info.Arrange, c.out.Arrange) << c.name;
    }
}

TEST_F(ImageListDialog, PaletteFilesAndTheirKeeping)
{
    const QString two = home.Path() + QStringLiteral("/two.pal");
    const QString one = home.Path() + QStringLiteral("/one.pal");
    // Both files share the same header and differ in their colours, 2 against 1, so a refusal of
    // the second comes from its count. Each QFile closes at the end of its pass, which flushes the
    // text before a dialog reads it.
    for (const auto& [path, text] : {std::pair{two, "JASC-PAL\r\n0100\r\n2\r\n0 0 0\r\n255 255 255\r\n"},
                                     std::pair{one, "JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    test::AppSettings().Images.NewIconPal = QStringLiteral("Web");

    // An existing 8-bit list keeps its own palette on an untouched OK.
    TImageListInfo info{24, 24, 8, two, 'H'};
    ASSERT_TRUE(EditImageListProperties(info, test::AppSettings().Images, [](QDialog& d) {
        d.show();
        d.accept();
        return d.result();
    }));
    EXPECT_EQ(info.PalFile, two);
    EXPECT_EQ(test::AppSettings().Images.NewIconPal, QStringLiteral("Web"));

    // A new list starts from the program's palette; a one-colour file is refused.
    info = TImageListInfo{24, 24, 8, QString(), 'H'};
    ASSERT_TRUE(EditImageListProperties(info, test::AppSettings().Images, [&](QDialog& d) {
        auto& f = static_cast<TImageListDialog&>(d);
        d.show();
        EXPECT_TRUE(f.btPal->isVisible());
        EXPECT_EQ(f.btPal->toolTip(), QStringLiteral("Open a palette (Web)"));
        // Takes the place of the file picker and returns true, as if the user had confirmed
        // one.pal. The refusal shows as one message and an unchanged tooltip.
        f.PaletteChooser = [&](QString& p) {
            p = one;
            return true;
        };
        QTest::mouseClick(f.btPal, Qt::LeftButton);
        EXPECT_EQ(messages, QStringList{QStringLiteral("Unknown file format")});
        EXPECT_EQ(f.btPal->toolTip(), QStringLiteral("Open a palette (Web)"));
        d.accept();
        return d.result();
    }));
    EXPECT_EQ(info.PalFile, QStringLiteral("Web"));

    // A palette chosen while 8-bit was selected is dropped from a 24-bit result.
    info = TImageListInfo{24, 24, 8, QString(), 'H'};
    ASSERT_TRUE(EditImageListProperties(info, test::AppSettings().Images, [&](QDialog& d) {
        auto& f = static_cast<TImageListDialog&>(d);
        d.show();
        f.PaletteChooser = [&](QString& p) {
            p = two;
            return true;
        };
        QTest::mouseClick(f.btPal, Qt::LeftButton);
        f.rgColors->SetItemIndex(3);
        EXPECT_FALSE(f.btPal->isVisible());
        d.accept();
        return d.result();
    }));
    EXPECT_EQ(info.BPP, 24);
    EXPECT_TRUE(info.PalFile.isEmpty());
}

TEST_F(ImageListDialog, DefaultsAreReadAtCreationAndWrittenBySetAsDefault)
{
    {
        TImageListDialog f(nullptr, test::AppSettings().Images);
        EXPECT_EQ(f.rgSize->ItemIndex(), 0);
        EXPECT_EQ(f.rgColors->ItemIndex(), 3);
        EXPECT_EQ(f.rgArrange->ItemIndex(), 0);
        f.show();
        f.rgSize->SetItemIndex(5);
        f.cbSquare->setChecked(false);
        f.edWidth->setValue(12);
        f.edHeight->setValue(18);
        f.rgColors->SetItemIndex(2);
        f.rgArrange->SetItemIndex(2);
        // Setting the defaults fills Info as well, without the dialog being accepted. This dialog
        // ends with the scope, so the next one can get 12 x 18 from the settings alone.
        QTest::mouseClick(f.btSetDef, Qt::LeftButton);
        EXPECT_EQ(f.Info.Width, 12);
        EXPECT_EQ(f.Info.Arrange, QLatin1Char('R'));
    }
    TImageListDialog f(nullptr, test::AppSettings().Images);
    EXPECT_EQ(f.rgSize->ItemIndex(), 5);
    EXPECT_FALSE(f.cbSquare->isChecked());
    EXPECT_EQ(f.edWidth->value(), 12);
    EXPECT_EQ(f.edHeight->value(), 18);
    EXPECT_EQ(f.rgColors->ItemIndex(), 2);
    EXPECT_EQ(f.rgArrange->ItemIndex(), 2);
    // The fallback "?" would come back if the key were absent, so this also requires the key to
    // have been written.
    EXPECT_EQ(TIniFile(GetConfigFileName()).ReadString("NewIL", "PalFile", "?"), QString());

    // Enter in a number box confirms with the typed size.
    f.show();
    // The line edit inside the spin box takes the keys. Selecting its text first makes the typed
    // 30 replace the stored 12 rather than add to it.
    QLineEdit* edit = f.edWidth->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "30");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Info.Width, 30);
    // Square came back unchecked, so the typed width isn't carried over to the height.
    EXPECT_EQ(f.Info.Height, 18);
}

} // namespace
} // namespace glint
