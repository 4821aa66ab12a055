#include "appbase/model/globalsettings.h"

namespace glint {

namespace {

// Until the program points at its own object (code run without a program: fuzz targets).
TGeneralSettings* Pointed()
{
    static TGeneralSettings unowned;
    return &unowned;
}

TGeneralSettings* gPointed = nullptr;

} // namespace

TGeneralSettings& UnhandedSettings()
{
    return gPointed ? *gPointed : *Pointed();
}

void PointUnhandedSettings(TGeneralSettings& settings)
{
    gPointed = &settings;
}

} // namespace glint
