#pragma once
// What the effect dialogs share: a number box and a track bar kept equal.
class QSlider;
class QSpinBox;

namespace glint {

// The box moves the bar when they differ and the bar sets the box, whose change then runs the
// caller's handlers.
void BindValuePair(QSpinBox* edit, QSlider* bar);

} // namespace glint
