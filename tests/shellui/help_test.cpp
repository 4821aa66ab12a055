// The help: every road to it opens the one HTML file beside the program through the desktop,
// and that file lists each menu command of the main window with its key and hint.
#include "MainWindowTest.h"

#include "widgets/windowutils.h"
#include "iconformats/icon.h"
#include "dialogs/folderbrowser.h"
#include "appbase/model/commandstate.h"
#include "appbase/appwindows.h"
#include "dialogs/iconadjusting.h"
#include "dialogs/welcome_dialog.h"
#include "support/Oracle.h"
#include "support/X11Run.h"
#include "widgets/desktopopen.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace glint {
namespace {

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class Help : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        MainWindowTest::TearDown();
    }
    UrlCatcher catcher;
};

QString HelpText()
{
    QFile f(HelpFileName());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "no help beside the program: " << HelpFileName().toStdString();
    return QString::fromUtf8(f.readAll());
}

TEST_F(Help, EveryRoadOpensTheHelpFileBesideTheProgram)
{
    ASSERT_TRUE(QFileInfo(HelpFileName()).isFile());
    const QUrl expected = QUrl::fromLocalFile(QFileInfo(HelpFileName()).absoluteFilePath());
    int messages = 0;
    main->DialogRunner = [&](QDialog&) {
        ++messages;
        return int(QDialog::Rejected);
    };
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("p.png"));
    QImage(40, 40, QImage::Format_ARGB32).save(picture);

    const std::pair<const char*, std::function<void()>> roads[] = {
        {"Help > Contents", [&] { main->Action(QStringLiteral("aHelpContents"))->trigger(); }},
        {"the welcome window's Show help file",
         [&] {
             test::AppSettings().Program.Welcome = true;
             main->WelcomeRunner = [](QDialog& d) {
                 d.findChild<QToolButton*>(QStringLiteral("btClose"))->click();
                 return d.result();
             };
             main->FormActivate();
         }},
        {"the folder browser's Help",
         [&] {
             QString folder = dir.path();
             BrowseForFolder(folder, QStringLiteral("Folder"), 1, [](QDialog& d) {
                 auto* buttons = d.findChild<QDialogButtonBox*>();
                 EXPECT_TRUE(buttons && buttons->button(QDialogButtonBox::Help));
                 if (buttons && buttons->button(QDialogButtonBox::Help))
                     buttons->button(QDialogButtonBox::Help)->click();
                 return int(QDialog::Rejected);
             });
         }},
        {"the adjusting window's Help",
         [&] {
             TIcon icon;
             ExecuteIconAdjusting(main->KeptWindows(), picture, icon, [](QDialog& d) {
                 static_cast<TIconAdjustingWindow&>(d).Action("aHelpContents")->trigger();
                 return int(QDialog::Rejected);
             });
             // The window is kept between uses: the next test starts with a fresh one.
             delete main->KeptWindows().IconAdjusting.data();
         }},
    };
    for (const auto& [road, take] : roads) {
        SCOPED_TRACE(road);
        catcher.urls.clear();
        take();
        EXPECT_EQ(catcher.urls, QList<QUrl>{expected});
    }
    EXPECT_EQ(messages, 0) << "a message instead of the help";
    EXPECT_EQ(main->Action(QStringLiteral("aHelpContents"))->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// Environment variables set for the life of the object, the old values put back.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values) {
            old_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        for (const Old& o : old_)
            o.set ? qputenv(o.name, o.value) : qunsetenv(o.name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    struct Old {
        const char* name;
        QByteArray value;
        bool set;
    };
    std::vector<Old> old_;
};

// F1 with the system's own opener (xdg-open) on a system without a desktop, where its last resort
// is the browser that BROWSER names: without a browser the user is told, with one the browser
// gets the help file and nothing is said.
class HelpThroughTheSystem : public test::MainWindowTest {};

TEST_F(HelpThroughTheSystem, WithoutABrowserTheUserIsTold)
{
    ASSERT_TRUE(test::HaveProgram("xdg-open", "xdg-utils"));
    QTemporaryDir dir;
    const QString noMailcaps = dir.filePath(QStringLiteral("mailcap"));
    test::WriteWholeFile(noMailcaps, "");
    const QString seen = dir.filePath(QStringLiteral("seen"));
    const QString browser = dir.filePath(QStringLiteral("browser"));
    test::WriteWholeFile(browser, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(seen).toUtf8());
    QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList messages;
    main->DialogRunner = [&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            messages << box->text();
        return int(QDialog::Accepted);
    };
    main->resize(800, 600);
    main->show();
    QApplication::setActiveWindow(main.get());
    main->FormActivate();
    auto* opener = main->findChild<TDesktopFileOpener*>();
    ASSERT_NE(opener, nullptr);
    const QString missing = dir.filePath(QStringLiteral("no-such-browser"));
    const struct {
        const char* road;
        QString browser;
        bool told;
    } rows[] = {{"no browser", missing, true}, {"a browser", browser, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.road);
        messages.clear();
        const QByteArray browserName = row.browser.toUtf8();
        const QByteArray mailcaps = noMailcaps.toUtf8();
        const ScopedEnv env{{"BROWSER", browserName.constData()}, {"MAILCAPS", mailcaps.constData()},
                            {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"XDG_CURRENT_DESKTOP", nullptr},
                            {"DESKTOP_SESSION", nullptr}, {"KDE_FULL_SESSION", nullptr},
                            {"GNOME_DESKTOP_SESSION_ID", nullptr}, {"MATE_DESKTOP_SESSION_ID", nullptr}};
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_F1);
        // The opener has answered once its process is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return opener->findChildren<QProcess*>().isEmpty(); }, 60000));
        QCoreApplication::processEvents();
        if (row.told) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(HelpFileName())) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QStringLiteral("web browser"))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
            QFile file(seen);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), QFileInfo(HelpFileName()).absoluteFilePath());
        }
    }
}

TEST_F(Help, TheHelpListsEveryMenuCommandWithItsKeyAndHint)
{
    const QString help = HelpText();
    ASSERT_TRUE(help.contains(QStringLiteral("<h1>Glintmark Help</h1>")));
    int listed = 0;
    for (const TActionDef& def : main->CommandTexts()) {
        const QString name = QString::fromLatin1(def.Name);
        QAction* action = main->Action(name);
        if (!action || action->isSeparator())
            continue;
        // Commands of the menus the user sees; the hidden menu's keys are listed apart.
        bool inMenu = false;
        for (QObject* o : action->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o); menu && menu->objectName() != QLatin1String("mnHidden"))
                inMenu = true;
        if (!inMenu)
            continue;
        SCOPED_TRACE(def.Name);
        if (CommandNotHere(name) || (def.Flags & afHidden)) {
            // Never shown here (or kept out of the menus, as Clear Mask), so the help must not
            // send the user looking for it.
            main->UpdateUIOnIdle();
            EXPECT_FALSE(action->isVisible());
            EXPECT_FALSE(help.contains(QStringLiteral("id=\"%1\"").arg(name)));
            QString caption = QString::fromUtf16(def.Caption).remove(QLatin1Char('&'));
            caption.remove(QLatin1String("..."));
            EXPECT_FALSE(help.contains(caption.toHtmlEscaped())) << caption.toStdString();
            continue;
        }
        const qsizetype row = help.indexOf(QStringLiteral("<tr id=\"%1\">").arg(name));
        ASSERT_GE(row, 0) << "not in the help";
        const QString line = help.mid(row, help.indexOf(QStringLiteral("</tr>"), row) - row);
        QString caption = QString::fromUtf16(def.Caption);
        caption.remove(QLatin1Char('&'));
        EXPECT_TRUE(line.contains(caption.toHtmlEscaped())) << line.toStdString();
        if (*def.Shortcut)
            EXPECT_TRUE(line.contains(QStringLiteral("<kbd>%1</kbd>").arg(QLatin1String(def.Shortcut))))
                << line.toStdString();
        const QString hint = QString::fromUtf16(def.Hint);
        EXPECT_TRUE(line.contains(hint.mid(hint.indexOf(QLatin1Char('|')) + 1).toHtmlEscaped())) << line.toStdString();
        ++listed;
    }
    EXPECT_GT(listed, 0);
    // The keys of the hidden menu, the file formats and the settings file.
    EXPECT_TRUE(help.contains(QStringLiteral("<kbd>Ctrl+F6</kbd>")));
    for (const char* part : {"id=\"formats\"", "ICPR", "id=\"settings\"", "config.ini", "[Cfg]"})
        EXPECT_TRUE(help.contains(QLatin1String(part))) << part;
}


// The menu paths the help names ("View > Options", the headings of the command tables) are each
// a menu of the real main window holding the next step: a path the menus do not have sends the
// user looking in vain. A path stands alone in its element (<b>, a heading), so that every
// "&gt;" in the text is one of them.
TEST_F(Help, EveryMenuPathTheHelpNamesIsInTheMainWindowsMenus)
{
    const QString help = HelpText();
    // What the menus show: no accelerator marks, no closing dots.
    const auto shown = [](QString caption) {
        caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
        caption.remove(QLatin1Char('&'));
        caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        if (caption.endsWith(QLatin1String("...")))
            caption.chop(3);
        return caption.trimmed();
    };
    const auto step = [&](const QList<QAction*>& items, const QString& name) -> QAction* {
        for (QAction* item : items)
            if (!item->isSeparator() && shown(item->text()) == name)
                return item;
        return nullptr;
    };
    // Commands the menus never show here are not there for the user either.
    QStringList neverShown;
    for (const TActionDef& def : main->CommandTexts())
        if (CommandNotHere(QLatin1String(def.Name)) || (def.Flags & afHidden))
            neverShown << QLatin1String(def.Name);
    static const QRegularExpression element(QStringLiteral(">([^<>]*&gt;[^<>]*)<"));
    QStringList paths, missing;
    for (auto it = element.globalMatch(help); it.hasNext();) {
        const QString path = it.next().captured(1).simplified();
        paths << path;
        QList<QAction*> items = main->menuBar()->actions();
        const QStringList steps = path.split(QStringLiteral(" &gt; "));
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QString name = steps[i];
            name.replace(QLatin1String("&amp;"), QLatin1String("&"));
            QAction* found = step(items, name);
            const bool last = i + 1 == steps.size();
            if (found && neverShown.contains(found->objectName()))
                found = nullptr;
            if (!found || (!last && !found->menu())) {
                missing << QStringLiteral("%1 (no \"%2\")").arg(path, name);
                break;
            }
            if (!last)
                items = found->menu()->actions();
        }
    }
    EXPECT_TRUE(paths.contains(QStringLiteral("File &gt; Export"))) << paths.join(u'\n').toStdString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

} // namespace
} // namespace glint

#include "help_test.moc"
#include "support/ProgramSettings.h"
