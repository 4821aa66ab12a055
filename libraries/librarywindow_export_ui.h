#pragma once
// The File menu's exports of a library window: items to a folder, for development tools, the
// selection as one picture, the masks as one picture, a 16-bit module, the portfolio picture and
// the current item saved as a file. Each is an entry the main window runs on the active library.
#include "libraries/librarywindow_part.h"

namespace glint {

class TLibrarySaving;
class TBitmap;
class TCommandRegistry;
class TLibraryWindow;

class TLibraryExports : public TLibraryPartBase {
public:
    TLibraryExports(const TLibraryPartContext& context, TLibrarySaving& saving)
        : TLibraryPartBase(context), saving_(saving)
    {
    }

    void ExportIcons();
    // allItems: every item, else the selected ones.
    void ExportForDevelopmentTools(bool allItems);
    void ExportSingleImage();
    void ExportMaskImage();
    void ExportAs16BitLibrary();
    // The picture the main window labels and writes.
    void ExportPortfolioImage(TBitmap& bitmap);
    void SaveItemAs();

private:
    TLibrarySaving& saving_;
};

// The File menu's export entries of the two library windows.
void RegisterLibraryExportCommands(TCommandRegistry& commands);

} // namespace glint
