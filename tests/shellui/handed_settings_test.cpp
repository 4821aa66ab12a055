// The main window reads and writes the settings it is made with, and hands that same set to the
// dialogs it opens: a main window made with a set of its own leaves the process's set alone.
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/options_dialog.h"
#include "platform/inifile.h"
#include "shell/mainwindow.h"
#include "support/GuiApp.h"
#include "support/ProgramSettings.h"
#include "support/TempHome.h"

#include "MainWindowTest.h"
#include "ui_fmConfiguration.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace glint {
namespace {

// The main window of the common fixture, made again with a set of its own for each case.
class HandedSettings : public test::MainWindowTest {
protected:
    void Fresh()
    {
        main.reset();
        home_ = std::make_unique<test::TempHome>();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        own = TGeneralSettings();
        errors.clear();
        main = std::make_unique<TMainWindow>(services, own);
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    }
    TGeneralSettings own;
};

TEST_F(HandedSettings, TheMainWindowAndItsDialogsChangeTheSetItWasMadeWith)
{
    struct Row {
        const char* what;
        std::function<void(TMainWindow&, TGeneralSettings& own)> run;
        // The value the row changes, read from a set.
        std::function<int(const TGeneralSettings&)> value;
        int expected;
    };
    const Row rows[] = {
        {"Options, OK",
         [](TMainWindow& m, TGeneralSettings&) {
             m.DialogRunner = [](QDialog& d) {
                 static_cast<TOptionsDialog&>(d).ui->cbShowMMI->setChecked(false);
                 return int(QDialog::Accepted);
             };
             m.Action(QStringLiteral("mnOptions"))->trigger();
         },
         [](const TGeneralSettings& s) { return int(s.View.ShowMMI); }, 0},
        {"the status bar's colour format",
         [](TMainWindow& m, TGeneralSettings&) {
             m.findChild<QAction*>(QStringLiteral("pmColorFormatHexARGB"))->trigger();
         },
         [](const TGeneralSettings& s) { return s.Images.ColorFormatType; }, 3},
        {"the welcome window's next-time switch",
         [](TMainWindow& m, TGeneralSettings&) {
             m.WelcomeRunner = [](QDialog& d) {
                 d.findChild<QAbstractButton*>(QStringLiteral("btNextTime"))->click();
                 return int(QDialog::Rejected);
             };
             m.FormActivate();
         },
         [](const TGeneralSettings& s) { return int(s.Program.Welcome); }, 0},
        {"the settings file written at close",
         [](TMainWindow& m, TGeneralSettings& own) {
             m.FormActivate();
             own.Colors.Back8bpp = 0x123456;
             m.close();
             // What the file holds now.
             ReadGeneralSettings(TIniFile(GetConfigFileName()), own);
         },
         [](const TGeneralSettings& s) { return int(s.Colors.Back8bpp); }, 0x123456},
    };
    const TGeneralSettings defaults;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fresh();
        row.run(*main, own);
        EXPECT_EQ(row.value(own), row.expected);
        EXPECT_EQ(row.value(test::AppSettings()), row.value(defaults)) << "the process's set changed";
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace glint
