// The commands the document layers register: every action runs the active document's entry of
// its name with the mark the user's pick left (the idle pass disables what the active document
// does not carry, Main_edit.cpp).
#include "shell/Main.h"

#include "appbase/AppException.h"

#include <QAction>

namespace glint {

namespace {

TfmChildAbstract* LiveDocument(TfmChildAbstract* child)
{
    return child && !child->IsDying() ? child : nullptr;
}

} // namespace

void TfmMain::BindDocumentCommands()
{
    // Every action: an action the main window handles itself is registered by no document.
    for (const TActionDef& def : CommandTexts()) {
        if (def.Flags & afSeparator)
            continue;
        const QString name = QLatin1String(def.Name);
        if (QAction* action = Action(name))
            connect(action, &QAction::triggered, this,
                    [this, name](bool checked) { Guard([&] { RunDocumentCommand(name, checked); })(); });
    }
}

void TfmMain::RunDocumentCommand(const QString& name, bool checked)
{
    TfmChildAbstract* child = LiveDocument(ActiveChild);
    if (!child)
        return;
    const TDocumentCommand* command = DocumentMakers.Commands.For(*child, name);
    if (!command || !command->Run || (command->Enabled && !command->Enabled(*child)))
        return;
    // What the command changed may show in the status bar.
    RequestStatusRefresh();
    command->Run(*child, checked);
}

} // namespace glint
