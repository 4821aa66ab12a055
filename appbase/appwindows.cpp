#include "appbase/appwindows.h"

namespace glint {

namespace {

TAppWindows* current = nullptr;

} // namespace

TAppWindows::~TAppWindows()
{
    if (current == this)
        current = nullptr;
    for (QPointer<QObject>& window : owned_)
        delete window.data();
}

TAppWindows& AppWindows()
{
    if (current)
        return *current;
    // Never deleted: tests and tools end with the application gone, when no window may be freed.
    static auto* kept = new TAppWindows;
    return *kept;
}

void SetAppWindows(TAppWindows* owner)
{
    current = owner;
}

} // namespace glint
