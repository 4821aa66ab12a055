// Each action of the main window reaches its command through one connection: a second handler
// on an action would run its command twice, or two different ways.
#include "shellui/MainWindowTest.h"
#include "recording.h"

#include "appbase/documentwindow.h"
#include "shell/mainwindow.h"

#include <QAction>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The receivers of an object's signal: QObject keeps the count to itself and its subclasses.
struct TSignalReceivers : QObject {
    static int Of(const QObject& sender, const char* signal)
    {
        return (sender.*(&TSignalReceivers::receivers))(signal);
    }
};

// How many connections the action's trigger has to the main window.
int ConnectionsToMain(QAction& action, TMainWindow& main)
{
    const int all = TSignalReceivers::Of(action, SIGNAL(triggered(bool)));
    QObject::disconnect(&action, &QAction::triggered, &main, nullptr);
    return all - TSignalReceivers::Of(action, SIGNAL(triggered(bool)));
}

using CommandWiring = test::MainWindowTest;

TEST_F(CommandWiring, EveryActionIsConnectedToTheMainWindowOnce)
{
    int actions = 0;
    for (const TActionDef& def : main->CommandTexts()) {
        QAction* action = def.Flags & afSeparator ? nullptr : main->Action(QLatin1String(def.Name));
        if (!action)
            continue;
        ++actions;
        // A name both the main window and a document layer give is still one action.
        if (action->property("wiringChecked").toBool())
            continue;
        action->setProperty("wiringChecked", true);
        EXPECT_EQ(ConnectionsToMain(*action, *main), 1) << def.Name;
    }
    EXPECT_GT(actions, 100);
}

TEST_F(CommandWiring, ACommandOfTheMainWindowRunsOncePerTrigger)
{
    auto* document = new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("icon"), &log);
    document->ShowAndActivate();
    log.clear();
    main->Action(QStringLiteral("aFileSave"))->trigger();
    EXPECT_EQ(log, QStringList{QStringLiteral("icon:Save")});
}

TEST_F(CommandWiring, ADocumentsEntryRunsOncePerTrigger)
{
    int runs = 0;
    TDocumentCommand rotate;
    rotate.Run = [&runs](TDocumentWindow&, bool) { ++runs; };
    services.Commands.Add(QStringLiteral("aRotate90"), {TDocumentKind::Icon}, rotate);
    auto* document = new test::TRecordingDocument(TDocumentKind::Icon, QStringLiteral("icon"), &log);
    document->ShowAndActivate();
    main->Action(QStringLiteral("aRotate90"))->trigger();
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace glint
