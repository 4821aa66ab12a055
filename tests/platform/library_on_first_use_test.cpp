/*
 * Looks up functions by name in shared libraries at run time, checking that a found zlib function
 * can be called and that failed lookups throw.
 */
#include "platform/exception.h"
#include "platform/libraryonfirstuse.h"

#include <gtest/gtest.h>
#include <string>
#include <zlib.h>

using namespace glint;

namespace {

TEST(LibraryOnFirstUse, FindsTheLibrarysOwnFunction) {
    using TVersion = const char* (*)();
    // The cast must match zlibVersion's real signature, since calling through a mismatched type is
    // undefined.
    const auto version = reinterpret_cast<TVersion>(LibraryFunction("libz.so.1", "zlibVersion"));
    ASSERT_NE(version, nullptr);
    // Comparing with the directly called zlibVersion avoids fixing a version number here.
    EXPECT_STREQ(version(), zlibVersion());
}

// A library that is missing or lacks the function is an error naming it, never a null call.
TEST(LibraryOnFirstUse, MissingLibraryOrFunctionRaises) {
    struct TCase {
        const char* soname;
        const char* function;
        const char* named;
    };
    const TCase cases[] = {
        {"libglint-not-there.so.9", "anything", "libglint-not-there.so.9"},
        {"libz.so.1", "glint_not_a_zlib_function", "glint_not_a_zlib_function"},
    };
    for (const TCase& c : cases) {
        try {
            LibraryFunction(c.soname, c.function);
            // Reached only when nothing was thrown; the failure is non-fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.soname << " " << c.function << " was found";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

} // namespace
