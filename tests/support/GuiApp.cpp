#include "support/GuiApp.h"

#include <QApplication>

namespace glint::test {

QApplication& EnsureGuiApp()
{
    static QApplication* app = [] {
        // Tests never need a real display; ctest sets this too.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "glint-tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: tearing Qt down among other static destructors is not worth the risk.
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace glint::test
