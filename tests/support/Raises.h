#pragma once
// The message of the exception a piece of code raises, for tests that compare error texts.
#include <QString>
#include <gtest/gtest.h>
#include <exception>
#include <functional>

namespace glint::test {

// The message of the exception of type E that f raises; fails the test when f raises nothing or
// another kind, and then returns an empty string.
template <typename E>
QString MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other exception: " << e.what();
        return {};
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

} // namespace glint::test
