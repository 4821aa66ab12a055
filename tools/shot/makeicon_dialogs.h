#pragma once
// The make-icon-from-image windows that glint-shot opens by name: the unite window over three
// pictures, the adjusting window on a picture and the resample filter list.
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace glint::shot {

void AddMakeIconDialogs(std::map<QString, std::function<void(QWidget*)>>& table);

} // namespace glint::shot
