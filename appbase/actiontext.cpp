/*
 * Puts a command record onto a QAction. Texts, main shortcut and state flags go on together; the
 * keypad key is a separate step that replaces the action's shortcuts, so it must come after the
 * first.
 */
#include "appbase/actiontext.h"

#include "appbase/model/texts.h"

#include <QAction>
#include <QKeySequence>

namespace glint {

void ApplyActionText(QAction& action, const TActionDef& def)
{
    action.setText(QString::fromUtf16(def.Caption));
    // Reads the first character, so Shortcut may be empty but never null.
    if (*def.Shortcut)
        action.setShortcut(QKeySequence(QLatin1String(def.Shortcut), QKeySequence::PortableText));
    const QString hint = QString::fromUtf16(def.Hint);
    if (!hint.isEmpty()) {
        QString shortHint, longHint;
        SplitCaptionHint(hint, shortHint, longHint);
        // Without a short part, the tip shows the long one.
        action.setToolTip(shortHint.isEmpty() ? longHint : shortHint);
        action.setStatusTip(longHint);
    }
    if (def.Flags & (afCheckable | afRadio))
        action.setCheckable(true);
    // The mark shows only if afCheckable or afRadio is set too.
    if (def.Flags & afChecked)
        action.setChecked(true);
    if (def.Flags & afHidden)
        action.setVisible(false);
}

void ApplyKeypadKey(QAction& action, const TActionDef& def)
{
    if (*def.Keypad)
        action.setShortcut(QKeySequence(QLatin1String(def.Keypad), QKeySequence::PortableText));
}

} // namespace glint
