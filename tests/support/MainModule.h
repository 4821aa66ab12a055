#pragma once
// The data module of the main window a test made, reached through the main window's host as the
// windows below it reach the main window; none while no main window exists.
#include "appbase/dmu.h"
#include "appbase/mainhost.h"

namespace glint::test {

inline Tdm* MainModule()
{
    TMainHost* host = MainHost();
    return host ? host->DataModule() : nullptr;
}

} // namespace glint::test
