#pragma once
// The dialogs glint-shot can open by routine name.
#include <QString>
#include <QStringList>

class QWidget;

namespace glint::shot {

QStringList DialogNames();
// False for an unknown name.
bool RunDialog(const QString& name, QWidget* main);
// Closes a picker that shows without blocking.
void CloseOpenPickers();

} // namespace glint::shot
