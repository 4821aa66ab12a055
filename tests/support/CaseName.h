#pragma once
// Names of parameterised cases that say the case: ctest and --gtest_filter list them instead of
// the parameter's bytes.
#include <initializer_list>
#include <string>
#include <string_view>

namespace glint::test {

// The words joined by '_', each character a test name may not hold (all but letters, digits and
// '_') made '_'.
inline std::string CaseName(std::initializer_list<std::string_view> words)
{
    std::string name;
    for (const std::string_view word : words) {
        if (!name.empty())
            name += '_';
        for (const char c : word)
            name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return name;
}

} // namespace glint::test
