#pragma once
// The Display menu's commands on a library window's grid: view size and depth, captions and
// formats, proportions, enlarging, the default look, the background colour and a custom size.
// Each is an entry the main window runs on the active library.
#include "libraries/librarywindow_part.h"
#include "platform/colors.h"

namespace glint {

class TCommandRegistry;
class TLibraryWindow;

class TLibraryGridLook : public TLibraryPartBase {
public:
    explicit TLibraryGridLook(const TLibraryPartContext& context) : TLibraryPartBase(context) {}

    // Asks for a custom cell size (the last one stored is offered) and sets it.
    void ChooseCustomViewSize();
    // The background colour command: any colour, not stored.
    void ChooseBackgroundColor();
    void SetBackgroundColor(TColor color);
    // The default look; captions and formats are stored on, as their own items store them.
    void SetDefaultLook();

private:
};

// The Display menu's entries of the two library windows.
void RegisterLibraryViewCommands(TCommandRegistry& commands);

} // namespace glint
