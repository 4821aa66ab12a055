// Linked into the test programs whose layer holds the settings.
#include "support/ProgramSettings.h"

#include "appbase/model/settings.h"

#include <gtest/gtest.h>

namespace glint::test {

TGeneralSettings& AppSettings()
{
    static TGeneralSettings settings;
    return settings;
}

namespace {

// Each test starts from the program's default settings, as it does in a process of its own: what
// an earlier test or its windows set (a confirmation turned off, a new image's depth, a pane's
// height) does not carry over when a whole test program runs in one process.
class FreshSettings : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { AppSettings() = TGeneralSettings{}; }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    return true;
}();

} // namespace
} // namespace glint::test
