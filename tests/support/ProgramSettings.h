#pragma once
// The settings of this test program: one set per process, as the program owns one, handed to the
// windows, dialogs and routines the tests make the way the program hands its own.
#include "appbase/model/settings.h"

namespace glint::test {

TGeneralSettings& AppSettings();

} // namespace glint::test
