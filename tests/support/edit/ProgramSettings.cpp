// Linked into the test programs whose layer holds the settings. The windows whose units still
// read the settings without being handed them see this same set.
#include "support/ProgramSettings.h"

#include "appbase/model/globalsettings.h"

namespace glint::test {

namespace {

TGeneralSettings& Made()
{
    static TGeneralSettings settings;
    return settings;
}

const bool pointed = [] {
    PointUnhandedSettings(Made());
    return true;
}();

} // namespace

TGeneralSettings& AppSettings()
{
    return Made();
}

} // namespace glint::test
