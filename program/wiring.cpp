/*
 * Calls the registration functions one after another and checks no result; editors and libraries
 * add to the same maker and command tables, the picture classes take no services at all, and the
 * settings go whole to some and by section to others.
 */
#include "program/wiring.h"

#include "appbase/model/settings.h"
#include "appbase/services.h"
#include "canvas/framecontrol.h"
#include "canvas/palettefiledialogs.h"
#include "canvas/palettepanel.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/pictureclasses.h"
#include "libraries/librarywindow.h"
#include "wincustom/customizeicons.h"

namespace glint {

void RegisterAll(TProgramServices& services, TGeneralSettings& settings) {
    RegisterPictureClasses();
    RegisterPaletteDialogs(services.Canvas, settings.View);
    RegisterEditors(services.Makers, services.Commands, settings);
    RegisterLibraries(services.Makers, services.Commands, settings);
    RegisterPalettePanel(services.Canvas, settings.Images);
    RegisterImportSpot(services.Canvas);
    RegisterCustomizeWindowsIcons(services.WindowsIconTool);
}

} // namespace glint
