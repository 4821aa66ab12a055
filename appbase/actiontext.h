#pragma once
// A command's record put on the action that carries it. Every window with commands of its own
// (the main window, the icon-adjusting window, an editor's pop-up) takes caption, keys and hint
// from its records through here, so that no key is set anywhere by hand.
#include "appbase/command.h"

class QAction;

namespace glint {

// The caption, the shortcut, the "Short|Long" hint as tip and status text, and the kind of item
// (checkable, checked at first, kept out of the menus). An empty shortcut or hint leaves the
// action's own.
void ApplyActionText(QAction& action, const TActionDef& def);
// The record's keypad key in place of the action's keys; nothing for a record without one.
void ApplyKeypadKey(QAction& action, const TActionDef& def);

} // namespace glint
