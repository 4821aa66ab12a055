// Each test finds its settings file in the home it runs in: the settings path cached by an
// earlier test (whose temporary home may be gone) is forgotten before and after every test.
// Linked into the test programs whose layer holds the settings.
#include "appbase/model/settings.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

class FreshConfigPath : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetConfigFileName(); }
    void OnTestEnd(const testing::TestInfo&) override { ResetConfigFileName(); }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshConfigPath);
    return true;
}();

} // namespace
} // namespace glint
