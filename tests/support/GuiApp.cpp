#include "support/GuiApp.h"

#ifdef GLINT_TEST_WIDGETS
#include <QApplication>
using TestApp = QApplication;
#else
#include <QGuiApplication>
using TestApp = QGuiApplication;
#endif

namespace glint::test {

QGuiApplication& EnsureGuiApp()
{
    static QGuiApplication* app = [] {
        // Tests never need a real display; ctest sets this too.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "glint-tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt down among other static destructors is not worth the risk.
        return new TestApp(argc, argv);
    }();
    return *app;
}

} // namespace glint::test
