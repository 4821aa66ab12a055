// Linked into the test programs whose layer holds the settings.
#include "support/ProgramSettings.h"

namespace glint::test {
#include "appbase/model/Settings.h"

TGeneralSettings& AppSettings()
{
    static TGeneralSettings settings;
    return settings;
}

} // namespace glint::test
