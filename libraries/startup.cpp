/*
 * Calls the registration function of each part in turn, picture classes first, and keeps no state
 * itself; a new part joins by adding its call here.
 */
#include "libraries/startup.h"

#include "canvas/actrl.h"
#include "canvas/apalopd.h"
#include "canvas/palview.h"
#include "editors/uIcon.h"
#include "editors/uIcon_parts.h"
#include "editors/model/uIcon_document.h"
#include "iconformats/pictureclasses.h"
#include "libraries/ulib.h"
#include "wincustom/ucicons.h"

namespace glint {

void RegisterAll() {
    RegisterPictureClasses();
    RegisterPaletteDialogs();
    RegisterEditors();
    RegisterLibraries();
    RegisterPalettePanel();
    RegisterImportSpot();
    RegisterCustomizeWindowsIcons();
}

} // namespace glint
