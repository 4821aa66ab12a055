// Linked into the test programs whose layer holds the settings.
#include "support/ProgramSettings.h"

namespace glint::test {

TGeneralSettings& AppSettings()
{
    static TGeneralSettings settings;
    return settings;
}

} // namespace glint::test
