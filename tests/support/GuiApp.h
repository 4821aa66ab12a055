#pragma once
// One application object for every GUI and clipboard test of a program, made on first use and
// kept until the process ends (gtest_main owns main, so no test can make it there). Programs that
// link the widget library get a QApplication, the others a QGuiApplication.
class QGuiApplication;

namespace glint::test {

QGuiApplication& EnsureGuiApp();

} // namespace glint::test
