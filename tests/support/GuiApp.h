#pragma once
// One QApplication for every GUI and clipboard test of a program, made on first use and kept
// until the process ends (gtest_main owns main, so no test can make it there).
class QApplication;

namespace glint::test {

QApplication& EnsureGuiApp();

} // namespace glint::test
