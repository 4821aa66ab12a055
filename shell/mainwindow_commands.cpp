// The one place an action meets its command: the main window's own record, or the active
// document's entry of its name with the mark the user's pick left (the idle pass disables what
// the active document does not carry, mainwindow_edit.cpp).
#include "shell/mainwindow.h"

#include "appbase/appexception.h"

#include <QAction>
#include <QHash>
#include <QSet>

namespace glint {

namespace {

TDocumentWindow* LiveDocument(TDocumentWindow* child)
{
    return child && !child->IsDying() ? child : nullptr;
}

} // namespace

void TMainWindow::BindCommands()
{
    // Each action is connected once: to the main window's own record when it has a body, else to
    // the active document's entry of its name (a document registers no name the main window runs).
    QHash<QString, std::function<void(TMainWindow&, bool)>> own;
    for (const TMainCommand& command : Commands())
        if (command.Run)
            own.insert(QLatin1String(command.Text.Name), command.Run);
    QSet<QString> bound;
    for (const TActionDef& def : CommandTexts()) {
        const QString name = QLatin1String(def.Name);
        QAction* action = def.Flags & afSeparator ? nullptr : Action(name);
        if (!action || bound.contains(name))
            continue;
        bound.insert(name);
        if (auto run = own.value(name))
            connect(action, &QAction::triggered, this,
                    [this, run](bool checked) { Guard([&] { run(*this, checked); })(); });
        else
            connect(action, &QAction::triggered, this,
                    [this, name](bool checked) { Guard([&] { RunDocumentCommand(name, checked); })(); });
    }
}

void TMainWindow::RunDocumentCommand(const QString& name, bool checked)
{
    TDocumentWindow* child = LiveDocument(ActiveChild);
    if (!child)
        return;
    const TDocumentCommand* command = services_.Commands.For(*child, name);
    if (!command || !command->Run || (command->Enabled && !command->Enabled(*child)))
        return;
    // What the command changed may show in the status bar.
    RequestStatusRefresh();
    command->Run(*child, checked);
}

} // namespace glint
