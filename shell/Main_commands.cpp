// The commands the document layers register: every action runs the active document's entry of
// its name, and the idle pass disables what the active document does not register.
#include "shell/Main.h"

#include "shell/AppException.h"

#include <QAction>

#include <set>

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
    for (const TActionDef& def : MainActionTable()) {
        if (def.Flags & afSeparator)
            continue;
        const QString name = QLatin1String(def.Name);
        if (QAction* action = Action(name))
            connect(action, &QAction::triggered, this, Guard([this, name] { RunDocumentCommand(name); }));
    }
}

void TfmMain::RunDocumentCommand(const QString& name)
{
    TfmChildAbstract* child = LiveDocument(ActiveChild);
    if (!child)
        return;
    const TDocumentCommand* command = DocumentMakers.Commands.Find(child->Kind(), name);
    if (!command || !command->Run || (command->Enabled && !command->Enabled(*child)))
        return;
    command->Run(*child);
}

void TfmMain::ApplyDocumentCommandStates(const std::vector<TCommandState>& ruled)
{
    // Commands whose enabled state the main window's rules decide in this pass: the entry may
    // only take it away. The others follow the entry alone.
    std::set<QString> decided;
    for (const TCommandState& state : ruled)
        if (state.SetsEnabled)
            decided.insert(state.Name);
    TfmChildAbstract* child = LiveDocument(ActiveChild);
    for (const QString& name : DocumentMakers.Commands.Names()) {
        QAction* action = CommandAction(name);
        if (!action)
            continue;
        const TDocumentCommand* command = child ? DocumentMakers.Commands.Find(child->Kind(), name) : nullptr;
        const bool allowed = command && (!command->Enabled || command->Enabled(*child));
        if (!allowed && action->isEnabled())
            action->setEnabled(false);
        else if (allowed && !decided.count(name) && !action->isEnabled())
            action->setEnabled(true);
        if (command && command->Checked) {
            const bool on = command->Checked(*child);
            if (action->isChecked() != on)
                action->setChecked(on);
        }
    }
}

} // namespace glint
