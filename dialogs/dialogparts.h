#pragma once
// Pieces the dialogs built in code share: named controls and the keys of their number boxes.
#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QDialog;
class QPushButton;
class QSpinBox;

namespace glint {

class TRadioGroup;

// Dialogs show no "?" button in their title bar.
void NoHelpButton(QDialog* dialog);
QSpinBox* NamedNumberBox(QWidget* parent, const char* name, int min, int max);
QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& text);
// Never the default button by focus alone.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& text);
TRadioGroup* NamedGroup(QWidget* parent, const char* name, const QString& title, const QStringList& items);
// The other box takes the value; the flag stops the echo back.
void CopySquare(QSpinBox* from, QSpinBox* to, bool& copying);
// The design hint up to its "(", the name shortened to 40 in the middle, ")"; the design hint
// itself for an empty name.
QString PaletteHint(const QString& designHint, const QString& name);

} // namespace glint
