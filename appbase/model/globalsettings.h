#pragma once
// Transitional: the units of libraries/, editors/ and canvas/ that still read the settings here
// instead of being handed them. Settings names the object the program (or a test program) owns
// and points this at before it makes a window; included by those .cpp files alone, and gone
// once they are handed their settings.
#include "appbase/model/Settings.h"

namespace glint {

TGeneralSettings& UnhandedSettings();
// The program's own object; it must outlive every window.
void PointUnhandedSettings(TGeneralSettings& settings);

} // namespace glint

#define Settings (::glint::UnhandedSettings())
