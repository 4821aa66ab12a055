#pragma once
// Files into an editor's document, free of widgets: the open of each editor kind and the import
// table that turns every readable file kind into images. The questions come from the window.
#include "appbase/model/documentkind.h"

#include <QString>

#include <functional>

namespace glint {

class TIcon;
class TBitmap;
class TIconProject;

// Results of an open or import.
constexpr int ImportOk = 0;
constexpr int ImportCancelled = 1; // a size question was cancelled
constexpr int ImportNothing = 2;   // nothing usable in the file

struct TImportQuestions {
    // Asked for a picture too large to add as it is: width and height start at the picture's
    // size and receive the target; false on Cancel.
    std::function<bool(const QString& caption, int& width, int& height, bool& keepAspect, int& filter)> AskSize;
    // "Icon contains wrong transparency data. Fix it?"; true repairs.
    std::function<bool()> AskRepair;
};

struct TImportOutcome {
    int Result = ImportOk;
    bool Modified = false; // a picture was added as a new image
    bool Stop = false;     // a size question was cancelled: loops over files end
};

// Adds the images of a file to the project (the animation editor's project is a TAniProject);
// index picks the icon of a module (negative: the first). Loader errors pass to the caller.
TImportOutcome ImportFile(TIconProject& project, TDocumentKind type, const QString& caption, const QString& fileName,
                          int index, const TImportQuestions& questions);
// The same images as new layers on top of stack layers of the project's image imageIndex. The
// layers are added inside adding (an edit step of the caller's), only when there are some.
TImportOutcome ImportFileAsLayers(TIconProject& project, TDocumentKind type, int imageIndex, const QString& caption,
                                  const QString& fileName, int index, const TImportQuestions& questions,
                                  const std::function<void(const std::function<void()>& add)>& adding = {});
// Opens a file into an empty project: kind 0 detects kind and sub-kind, any other kind is taken
// as the file's (it is not detected again). Project files load as projects; the animation editor
// reads cursors, animated GIFs and animated cursors (taking the cursor's title and artist) itself;
// everything else is read as ImportFile reads that kind.
int OpenEditorFile(TIconProject& project, TDocumentKind type, const QString& fileName, int kind, int subKind,
                   const TImportQuestions& questions);

// ---- Image strips ----
// A BMP, PNG or TGA strip with its alpha; false (nothing read) for any other kind.
bool LoadImageStrip(const QString& fileName, TBitmap& strip);
// The project emptied, then one image per whole cell of w x h (partial cells left out), column by
// column and top to bottom within a column. Cells keep the strip's format and palette; 32-bit
// cells are masked where their alpha is 0, others are opaque. Returns the number of cells.
int SplitImageStrip(TIconProject& project, const TBitmap& strip, int w, int h);
// A recent-files entry without the window's import suffix.
QString WithoutImportSuffix(QString path, const QString& suffix);

// The largest side a picture may have to be added without the size question.
int DirectImportLimit(TDocumentKind type);
// A picture file of the detected kind into target's images: bitmaps (JPEG, BMP, PNG, TGA, TIFF)
// up to limit on each side as they are, larger ones through the size question; GIF and PSD
// pictures above 256 and pictures of other kinds through the size question too. A file under
// 4 bytes of no picture kind raises "Can't found image in file: %s".
void ImportPictureFile(TIcon& target, int limit, int kind, const QString& caption, const QString& fileName,
                       const TImportQuestions& questions, TImportOutcome& outcome);

} // namespace glint
