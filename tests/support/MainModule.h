#pragma once
// The data module and the windows made once of the main window a test made, reached through the
// main window's host as the windows below it reach the main window; no module while no main
// window exists.
#include "appbase/appwindows.h"
#include "appbase/commondialogs.h"
#include "appbase/mainhost.h"

namespace glint::test {

inline TCommonDialogs* MainModule()
{
    TMainHost* host = MainHost();
    return host ? host->DataModule() : nullptr;
}

// Only while a main window exists.
inline TAppWindows& MainWindows()
{
    return MainHost()->KeptWindows();
}

} // namespace glint::test
