#pragma once
// The folders a test program and each of its tests run in (support/ProcessHome.cpp).

namespace glint::test {

// Points HOME, the XDG folders and TMPDIR at a fresh private folder for the test about to run.
void EnterTestHome();
// Points them back at the program's own folders and removes the test's.
void LeaveTestHome();

} // namespace glint::test
