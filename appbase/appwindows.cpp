/*
 * Deletes the kept windows; a QPointer already cleared yields null, which delete ignores.
 */
#include "appbase/appwindows.h"

namespace glint {

TAppWindows::~TAppWindows()
{
    for (QPointer<QObject>& window : owned_)
        delete window.data();
}

} // namespace glint
