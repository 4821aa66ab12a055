/*
 * Builds controls for dialogs laid out in code, giving each an object name and a parent that owns
 * it, plus small helpers for title bars, paired number boxes and palette hints.
 */
#include "dialogs/dialogparts.h"

#include "foundation/strings.h"
#include "appbase/numberbox.h"
#include "appbase/radiogroup.h"

#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace glint {

void NoHelpButton(QDialog* dialog) { dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint); }

QSpinBox* NamedNumberBox(QWidget* parent, const char* name, int min, int max)
{
    auto* box = new TNumberBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    return box;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A QPushButton inside a QDialog is auto-default, so Enter would press whichever one has the
    // focus; callers pick the default with setDefault.
    b->setAutoDefault(false);
    return b;
}

TRadioGroup* NamedGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items)
{
    auto* g = new TRadioGroup(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setTitle(title);
    g->AddItems(items);
    return g;
}

void CopySquare(QSpinBox* from, QSpinBox* to, bool& copying)
{
    if (copying)
        return;
    // setValue emits valueChanged before it returns, so a handler that copies back re-enters here
    // and must find the flag set.
    copying = true;
    to->setValue(from->value());
    copying = false;
}

QString PaletteHint(const QString& designHint, const QString& name)
{
    if (name.isEmpty())
        return designHint;
    // With the hint "Palette (none)" and the name "web" the bracket is at 8, left(9) keeps
    // "Palette (" and the result is "Palette (web)".
    return designHint.left(designHint.indexOf(QLatin1Char('(')) + 1) + ShortenMiddle(name, 40) + QLatin1Char(')');
}

} // namespace glint
