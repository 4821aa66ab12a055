// What the user chooses reaches what it governs on the road the user takes: the XPM char type of
// View > Options in the file File > Save As writes, also after a restart; the recent files of the
// File menu told apart as the file system keeps names.
#include "editors/iconeditor.h"
#include "editors/MainWindowTest.h"

#include "appbase/appexception.h"
#include "appbase/appstate.h"
#include "appbase/commondialogs.h"
#include "appbase/model/settings.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/options_dialog.h"
#include "iconformats/iconimage.h"
#include "platform/inifile.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "widgets/reopenmenu.h"

#include "ui_fmConfiguration.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

class SettingsRoads : public test::MainWindowTest {
protected:
    // Ends the program (its settings written as on exit) and starts it again with the settings
    // it reads from config.ini; config, when given, is changed in between.
    void Restart(const std::function<void(TIniFile&)>& config = {})
    {
        ASSERT_TRUE(window->main->close());
        window->main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (config) {
            TIniFile ini(GetConfigFileName());
            config(ini);
        }
        test::AppSettings() = TGeneralSettings();
        window->main = std::make_unique<TMainWindow>(window->home.services, test::AppSettings());
        window->main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        window->main->resize(1000, 760);
        window->main->show();
        QApplication::setActiveWindow(window->main.get());
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->main->FirstActivationDone());
    }
    // An icon file of one 16-pixel image of the colour.
    QString IconFile(const char* name, uint32_t argb)
    {
        const QString path = dir.filePath(QLatin1String(name));
        test::SolidIcon({16}, argb)->SaveToFile(path);
        return path;
    }
    // View > Options with the char type chosen on the Export page, then OK.
    void ChooseCharType(const QString& type)
    {
        window->main->DialogRunner = [type](QDialog& d) {
            auto* f = dynamic_cast<TOptionsDialog*>(&d);
            if (!f)
                return int(QDialog::Rejected);
            f->ui->PageControl->setCurrentWidget(f->ui->tsExport);
            const int index = f->ui->cbXPMCharType->findText(type);
            EXPECT_GE(index, 0) << type.toStdString();
            f->ui->cbXPMCharType->setCurrentIndex(index);
            f->ui->btOk->click();
            return d.result();
        };
        window->Trigger("mnOptions");
        window->main->DialogRunner = {};
    }
    // File > Save As of the active icon with the XPM entry of the type list; the file's text.
    QByteArray SaveAsXpm(const QString& name)
    {
        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            for (const QString& filter : fd.nameFilters())
                if (filter.contains(QLatin1String("(*.xpm)")))
                    fd.selectNameFilter(filter);
            fd.selectFile(dir.filePath(name));
            return int(QDialog::Accepted);
        };
        window->TriggerEnabled("aFileSaveAs");
        test::MainModule()->SaveIconDialog->Runner = {};
        return test::ReadWholeFile(dir.filePath(name + QStringLiteral(".xpm")));
    }
    void CloseActive()
    {
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The recent-file slots of the File menu that show, in menu order.
    QList<QAction*> RecentSlots() const
    {
        QList<QAction*> shown;
        const auto* file = window->main->findChild<QMenu*>(QStringLiteral("mnFile"));
        EXPECT_TRUE(file);
        for (QAction* action : file ? file->actions() : QList<QAction*>())
            if (action->property("tag").toInt() == 1 && action->isVisible())
                shown << action;
        return shown;
    }
    static QStringList Texts(const QList<QAction*>& actions)
    {
        QStringList texts;
        for (const QAction* a : actions)
            texts << a->text();
        return texts;
    }
    // The file and the colour of the document a recent-file slot opened.
    std::pair<QString, uint32_t> Reopened(QAction* slot)
    {
        slot->trigger();
        window->Settle();
        TIconEditorWindow* editor = window->Active();
        if (!editor)
            return {};
        const TIconImage& image = *editor->Icon().Images()[0];
        TBitmap colours;
        image.Render(nullptr, &colours, 0, nullptr);
        return {editor->FileName, reinterpret_cast<const uint32_t*>(colours.ScanLine(0))[0]};
    }

};

TEST_F(SettingsRoads, XpmCharTypeChosenInOptionsIsWhatSaveAsWrites)
{
    const QString ico = IconFile("pic.ico", 0xFF3366CC);
    ASSERT_TRUE(window->Open(ico));
    EXPECT_TRUE(SaveAsXpm(QStringLiteral("default")).startsWith("/* XPM */ \nstatic const unsigned char * default_xpm[] = {\n"));
    struct Row {
        const char* type;
        const char* head;
    } const rows[] = {
        {"static", "/* XPM */ \nstatic char * "},
        {"static unsigned", "/* XPM */ \nstatic unsigned char * "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        ChooseCharType(QLatin1String(row.type));
        EXPECT_EQ(TIniFile(GetConfigFileName()).ReadString(QStringLiteral("Cfg"), QStringLiteral("xpmchartype"), {}),
                  QLatin1String(row.type));
        const QByteArray text = SaveAsXpm(QStringLiteral("chosen"));
        EXPECT_TRUE(text.startsWith(QByteArray(row.head) + "chosen_xpm[] = {\n")) << text.left(60).toStdString();

        // Started again: the type comes from config.ini.
        CloseActive();
        Restart();
        EXPECT_EQ(test::AppSettings().Images.xpmchartype, QLatin1String(row.type));
        ASSERT_TRUE(window->Open(ico));
        const QByteArray again = SaveAsXpm(QStringLiteral("restarted"));
        EXPECT_TRUE(again.startsWith(QByteArray(row.head) + "restarted_xpm[] = {\n")) << again.left(60).toStdString();
    }
    // netpbm takes the declaration "static" only: the file is a picture of the icon's colour.
    ChooseCharType(QStringLiteral("static"));
    SaveAsXpm(QStringLiteral("netpbm"));
    QByteArray ppm;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("xpmtoppm"), {dir.filePath(QStringLiteral("netpbm.xpm"))}, "netpbm",
                                &ppm));
    EXPECT_TRUE(ppm.startsWith("P6\n16 16\n255\n")) << ppm.left(20).toStdString();
    EXPECT_EQ(ppm.right(3), QByteArray("\x33\x66\xCC", 3));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// Case.ico and case.ico are two files here: the File menu lists both once they were opened and
// closed, and each entry opens its own file; both kept in config.ini come back after a restart.
TEST_F(SettingsRoads, RecentFilesTellNamesDifferingInCaseApart)
{
    const QString upper = IconFile("Case.ico", 0xFF0000FF), lower = IconFile("case.ico", 0xFF00FF00);
    for (const QString& path : {upper, lower}) {
        ASSERT_TRUE(window->Open(path));
        CloseActive();
    }
    // Each entry opens its own file; closing them all leaves the second listed first.
    const auto check = [&](const QString& first, const QString& second) {
        const QList<QAction*> slots = RecentSlots();
        ASSERT_EQ(slots.size(), 2) << Texts(slots).join(u',').toStdString();
        EXPECT_EQ(Texts(slots), QStringList({QStringLiteral("&1. ") + QFileInfo(first).fileName(),
                                              QStringLiteral("&2. ") + QFileInfo(second).fileName()}));
        const auto colourOf = [&](const QString& path) { return path == upper ? 0xFF0000FFu : 0xFF00FF00u; };
        EXPECT_EQ(Reopened(slots[1]), std::make_pair(second, colourOf(second)));
        EXPECT_EQ(Reopened(slots[0]), std::make_pair(first, colourOf(first)));
        EXPECT_EQ(window->main->GetDocumentCount(), 2);
        while (window->main->GetDocumentCount() > 0)
            CloseActive();
    };
    check(lower, upper);
    EXPECT_EQ(RecentFiles->Paths(), QStringList({upper, lower})) << "each close puts its file first";

    // Stored upper case after lower case: both come back.
    Restart([&](TIniFile& ini) {
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen1"), lower);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen2"), upper);
    });
    check(lower, upper);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
