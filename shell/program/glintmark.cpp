// The program: start-up alone.
#include "canvas/actrl.h"
#include "canvas/apalopd.h"
#include "editors/uIcon.h"
#include "libraries/ulib.h"
#include "canvas/palview.h"
#include "libraries/iconcollection.h"
#include "platform/Heap.h"
#include "shell/AppException.h"
#include "shell/Main.h"
#include "shell/Main_state.h"
#include "shell/gridmenu.h"
#include "wincustom/ucicons.h"

#include <QStringList>

int main(int argc, char** argv)
{
    // Built from argv by hand because the application object does not exist yet; index 0, the
    // program itself, is skipped.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before anything else: no window, no settings.
    if (glint::HandleUninstallSwitch(arguments))
        return 0;
    glint::SettleHeap();
    glint::TGlintApplication app(argc, argv);
    // Qt's own options (-platform, ...) are gone from the arguments now.
    arguments = app.arguments().mid(1);
    // These registrations all run before the main window is constructed.
    glint::RegisterPaletteDialogs();
    glint::RegisterEditors();
    glint::RegisterLibraries();
    glint::RegisterPalettePanel();
    glint::RegisterImportSpot();
    glint::RegisterCustomizeWindowsIcons();
    glint::RegisterStyleCollectionReader();
    // On the heap because WA_DeleteOnClose has Qt delete the window when it closes; a stack object
    // would be destroyed twice.
    auto* main = new glint::TfmMain;
    main->setAttribute(Qt::WA_DeleteOnClose);
    // Assigned after construction, so the constructor cannot read it, yet before the window is
    // shown.
    main->CommandLine = arguments;
    glint::CreateGridMenu();
    main->show();
    return app.exec();
}
