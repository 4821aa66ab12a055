// Each editor test finds its settings file in its own temporary home: the cached settings path of
// an earlier test's home (removed since) is forgotten before every test.
#include "shell/Settings.h"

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
