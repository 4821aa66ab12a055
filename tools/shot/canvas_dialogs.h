#pragma once
// The canvas's windows that glint-shot opens by name: the palette dialogs (a palette file of
// their own selected), the palette panels of every depth, and the effect questions.
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace glint::shot {

void AddCanvasDialogs(std::map<QString, std::function<void(QWidget*)>>& table);

} // namespace glint::shot
