// Every command of the main window as the user meets it: caption, shortcuts, hint, and the
// enabled, checked and visible states the idle pass gives, with no document, in each editor
// and in each library. The expected table is written once on request (GLINT_UPDATE_GOLDEN=1)
// and looked at before it is committed; the test then holds the program to it.
#include "editors/MainHarness.h"

#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "support/Golden.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTextStream>

#include <gtest/gtest.h>

#include <map>

namespace glint {
namespace {

const QString kTable = QStringLiteral(GLINT_SOURCE_DIR "/tests/data/commands/states.txt");

QString Flag(bool on, char letter) { return on ? QString(QLatin1Char(letter)) : QStringLiteral("-"); }

// One line per named action, by name: caption, shortcuts, hint, then enabled, checkable,
// checked and visible as letters.
QStringList Rows(const TMainWindow& main)
{
    std::map<QString, const QAction*> actions;
    for (const QAction* action : main.findChildren<QAction*>())
        if (!action->objectName().isEmpty() && !action->isSeparator())
            actions[action->objectName()] = action;
    for (const QMenu* menu : main.findChildren<QMenu*>())
        if (!menu->objectName().isEmpty())
            actions[menu->objectName()] = menu->menuAction();
    QStringList rows;
    for (const auto& [name, action] : actions) {
        QStringList keys;
        for (const QKeySequence& key : action->shortcuts())
            keys << key.toString(QKeySequence::PortableText);
        rows << QStringList{name, action->text(), keys.join(QLatin1Char(',')),
                            action->toolTip() + QLatin1Char('|') + action->statusTip(),
                            Flag(action->isEnabled(), 'e') + Flag(action->isCheckable(), 'c') +
                                Flag(action->isChecked(), 'x') + Flag(action->isVisible(), 'v')}
                    .join(QLatin1Char('\t'));
    }
    return rows;
}

TEST(CommandTable, EveryCommandAsTheUserSeesItInEachDocument)
{
    test::MainWithEditors host;
    QGuiApplication::clipboard()->clear();
    QStringList got;
    auto take = [&](const char* state) {
        host.Settle();
        got << QStringLiteral("[%1]").arg(QLatin1String(state));
        got << Rows(*host.main);
    };
    take("no document");
    ASSERT_TRUE(host.New("aFileNewIcon"));
    take("icon");
    host.Trigger("aViewLayers");
    take("icon in layer view");
    ASSERT_TRUE(host.New("aFileNewCursor"));
    take("cursor");
    ASSERT_TRUE(host.New("aFileNewAni"));
    take("animation");
    host.Trigger("aFileNewIconLib");
    ASSERT_TRUE(host.main->ActiveChild && host.main->ActiveChild->Kind() == TDocumentKind::IconLibrary);
    take("icon library");
    host.Trigger("aFileNewCursorLib");
    ASSERT_TRUE(host.main->ActiveChild && host.main->ActiveChild->Kind() == TDocumentKind::CursorLibrary);
    take("cursor library");
    // Back in the icon editor: the commands' wording follows the document again.
    host.main->GetDocument(0)->ShowActive();
    take("icon again");
    // Check items picked as the user picks them: the grid off, smooth resampling and the alpha
    // lock on.
    for (const char* name : {"aDisplayGrid", "aDrawSmooth", "aLockAlpha"})
        host.Trigger(name);
    take("icon with switches turned");

    if (test::UpdatingGoldens()) {
        QDir().mkpath(QFileInfo(kTable).path());
        QFile out(kTable);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << kTable.toStdString();
        QTextStream(&out) << got.join(QLatin1Char('\n')) << '\n';
        return;
    }
    QFile in(kTable);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "missing " << kTable.toStdString()
                                             << " (write it with GLINT_UPDATE_GOLDEN=1)";
    const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Line by line, naming the document state, so a difference reads as what the user would see.
    QString state;
    for (qsizetype i = 0; i < std::max(expected.size(), got.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QString();
        const QString have = i < got.size() ? got[i] : QString();
        if (want.startsWith(QLatin1Char('[')))
            state = want;
        EXPECT_EQ(have.toStdString(), want.toStdString()) << state.toStdString();
    }
}

// The idle pass decides each command once: a second pass over a program that did nothing in
// between changes no action, so nothing wakes the event loop again and the program sleeps.
TEST(CommandTable, ASecondIdlePassChangesNoCommand)
{
    // Before the window: its actions change as it goes.
    QStringList changed;
    test::MainWithEditors host;
    for (QAction* action : host.main->findChildren<QAction*>())
        QObject::connect(action, &QAction::changed, host.main.get(), [&changed, action] {
            changed << action->objectName();
        });
    auto check = [&](const char* state) {
        host.Settle();
        changed.clear();
        host.main->UpdateUIOnIdle();
        EXPECT_TRUE(changed.isEmpty()) << state << ": " << changed.join(QLatin1Char(',')).toStdString();
    };
    check("no document");
    ASSERT_TRUE(host.New("aFileNewIcon"));
    check("icon");
    host.Trigger("aViewLayers");
    check("icon in layer view");
    ASSERT_TRUE(host.New("aFileNewAni"));
    check("animation");
    host.Trigger("aFileNewIconLib");
    check("icon library");
    host.Trigger("aFileNewCursorLib");
    check("cursor library");
    host.main->GetDocument(0)->ShowActive();
    check("icon again");
    // Closed, and freed only later from the event loop: no longer a document to act on.
    host.Trigger("aFileClose");
    check("icon closing");
}

} // namespace
} // namespace glint
