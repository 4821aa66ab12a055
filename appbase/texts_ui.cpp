/*
 * Puts the texts of a language file onto live Qt windows. A file's lines are parsed into the
 * section named after the window, and each entry is matched by object name to a component, which
 * gets its caption, items and hint. Windows being made go through ApplyLanguageToForm, while
 * SetLanguage changes the shared Language, reloads the messages and then walks the open top-level
 * windows. Language stays empty for English, so new windows then keep their built-in texts.
 */
#include "appbase/texts_ui.h"

#include "appbase/model/texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QWidget>

namespace glint {

namespace {

void SetHint(QObject* object, const QString& hint)
{
    // An entry without a hint keeps the tooltip and status tip the object already has.
    if (hint.isEmpty())
        return;
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setStatusTip(hint);
        action->setToolTip(hint);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        widget->setToolTip(hint);
        widget->setStatusTip(hint);
    }
}

// A group box of radio buttons is a radio group: its items are the buttons' captions.
QList<QRadioButton*> RadioItems(QGroupBox* box)
{
    // Direct children only, so the buttons of a nested group box are not taken for this group's
    // items.
    return box->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Tries the specific types first, since every page is also a plain widget: a group box used as a
// tab page gets its title set, not its tab. False means that nothing here carries a caption.
bool SetCaptionOf(QObject* object, const QString& caption)
{
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(caption);
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(caption);
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(caption);
        return true;
    }
    if (auto* box = qobject_cast<QGroupBox*>(object)) {
        box->setTitle(caption);
        return true;
    }
    // A page of a tab widget carries its caption on the tab.
    if (auto* page = qobject_cast<QWidget*>(object)) {
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
        // grandparent.
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr)) {
            const int index = tabs->indexOf(page);
            if (index >= 0) {
                tabs->setTabText(index, caption);
                return true;
            }
        }
    }
    return false;
}

// A value is read as items plus caption and hint for radio groups and combo boxes; if it does not
// split that way, or for other objects, it is a plain caption and hint.
void ApplyValue(QObject* object, const QString& value)
{
    QStringList items;
    QString rest;
    auto* box = qobject_cast<QGroupBox*>(object);
    if (box && !RadioItems(box).isEmpty() && SplitItemsValue(value, items, rest)) {
        const QList<QRadioButton*> buttons = RadioItems(box);
        // Items go to buttons by position. With three buttons and two items the third button keeps
        // its text; surplus items are dropped.
        for (qsizetype i = 0; i < buttons.size() && i < items.size(); ++i)
            buttons[i]->setText(items[i]);
        QString caption, hint;
        SplitCaptionHint(rest, caption, hint);
        if (!caption.isEmpty())
            box->setTitle(caption);
        SetHint(box, hint);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        if (SplitItemsValue(value, items, rest)) {
            // Read before clear(), which resets the index to -1.
            const int current = combo->currentIndex();
            combo->clear();
            combo->addItems(items);
            // Keeps the selection by position, cut to the new list: index 4 with three items
            // becomes 2, and -1 stays -1.
            combo->setCurrentIndex(std::min(current, combo->count() - 1));
            QString ignored, hint;
            SplitCaptionHint(rest, ignored, hint);
            SetHint(combo, hint);
            return;
        }
    }
    QString caption, hint;
    SplitCaptionHint(value, caption, hint);
    if (!caption.isEmpty())
        SetCaptionOf(object, caption);
    SetHint(object, hint);
}

QList<QObject*> Components(QWidget* form)
{
    QList<QObject*> list;
    for (QObject* child : form->findChildren<QObject*>())
        if (!child->objectName().isEmpty())
            list << child;
    return list;
}

} // namespace

void TranslateFormLines(const QStringList& lines, QWidget* form)
{
    const TFormSection section = ParseFormSection(lines, form->objectName());
    if (!section.Found)
        return;
    if (section.HasCaption)
        form->setWindowTitle(section.Caption);
    static const std::pair<const char*, int> kStandard[] = {
        {"btok", msgOK}, {"btcancel", msgCancel}, {"bthelp", msgHelp}, {"btapply", msgApply}};
    for (QObject* component : Components(form)) {
        const QString name = component->objectName().toLower();
        bool found = false;
        // The search goes on after a match, so of several entries for one name the later ones are
        // applied over the earlier.
        for (const auto& [entryName, value] : section.Entries)
            if (entryName == name) {
                ApplyValue(component, value);
                found = true;
            }
        if (found)
            continue;
        // Standard buttons without an entry of their own take the common message texts, but only
        // in a window whose section was found.
        if (auto* button = qobject_cast<QAbstractButton*>(component))
            for (const auto& [standard, message] : kStandard)
                if (name == QLatin1String(standard))
                    button->setText(MsgText(message));
    }
}

void TranslateForm(const QString& fileName, QWidget* form)
{
    QStringList lines;
    if (form && ReadLanguageFile(fileName, lines))
        TranslateFormLines(lines, form);
}

void ApplyLanguageToForm(QWidget* form)
{
    if (Language.isEmpty())
        return;
    const QString file = LanguageFileName(Language);
    if (QFile::exists(file))
        TranslateForm(file, form);
}

void SetLanguage(const QString& name)
{
    const QString language = name.isEmpty() ? QStringLiteral("english") : name;
    const QString file = LanguageFileName(language);
    if (!QFile::exists(file))
        return;
    // English is stored as empty, yet its file is still applied below, to bring open windows back
    // from another language.
    Language = language == QLatin1String("english") ? QString() : language;
    // Must come before the windows are translated, because their standard buttons read MsgText.
    LoadMessages(file);
    for (QWidget* window : QApplication::topLevelWidgets())
        TranslateForm(file, window);
}

} // namespace glint
