/*
 * Keeps no list or index of its own: the direct child radio buttons are the items, and both are
 * worked out from them on each call.
 */
#include "appbase/radiogroup.h"

#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace glint {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

QList<QRadioButton*> TRadioGroup::Buttons() const
{
    // Radio buttons inside nested widgets are left out, so they cannot shift the indexes.
    return findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

QStringList TRadioGroup::Items() const
{
    QStringList items;
    for (const QRadioButton* b : Buttons())
        items << b->text();
    return items;
}

void TRadioGroup::AddItems(const QStringList& items)
{
    if (!layout())
        new QVBoxLayout(this);
    for (const QString& text : items)
        layout()->addWidget(new QRadioButton(text, this));
}

int TRadioGroup::ItemIndex() const
{
    const QList<QRadioButton*> buttons = Buttons();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    const QList<QRadioButton*> buttons = Buttons();
    if (buttons.isEmpty())
        return;
    if (index < 0) {
        // An exclusive button cannot be unchecked by itself.
        for (QRadioButton* b : buttons) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            // Exclusivity goes back on so that a later choice unchecks the others again.
            b->setAutoExclusive(true);
        }
        return;
    }
    // With three items, index 7 checks index 2; auto-exclusion unchecks the previous one.
    buttons[std::min<qsizetype>(index, buttons.size() - 1)]->setChecked(true);
}

} // namespace glint
