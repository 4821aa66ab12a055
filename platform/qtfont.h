#pragma once
// The Qt font that draws a font (points at 96 pixels per inch), and the font of a Qt font.
#include "platform/paintcanvas.h"

#include <QFont>

namespace glint {

QFont MakeQFont(const TFont& font);
TFont FontFromQFont(const QFont& qfont, TColor color);

} // namespace glint
