#pragma once
// The library exports without a widget: the selected items written into one folder in one of the
// thirteen formats, the developer image sets of one size and depth, and the portfolio picture.
// The windows ask the questions, show the progress and the summary.
#include "appbase/model/settings.h"
#include "iconformats/picturewriters.h"
#include "platform/colors.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace glint {

class TIcon;
class TBitmap;
class TIconList;
class TIconImage;

struct TExportSettings {
    QString Format; // "ico", "png", ...: also the extension
    QString Folder;
    bool Overwrite = false;
    int FilterMode = 0; // 0 all images, 1 the first, 2 by the resolution filter
    bool UseResolution = false, ApplyToOneImage = false, AppendDepth = false;
    // An icon's images sorted by depth before they are written (the setting SortSubIcons), and
    // the backgrounds images are drawn on where a format keeps no transparency.
    bool SortImages = true;
    TColorSettings Colors;
    // The declaration type of XPM arrays (the setting xpmchartype).
    QString XpmCharType = QLatin1String(kXpmDefaultCharType);
};

struct TExportHooks {
    // After each written file (status text, pending events).
    std::function<void(const QString& path)> Saved;
    // Asked after each image and each item.
    std::function<bool()> Stop;
    // How the user is told why an item's bytes were lost (its file cut short or changed).
    std::function<QString(int item)> LostCause;
};

struct TExportRun {
    int Processed = 0;
    int Saved = 0;
    // Files not written, or taken back, because their item's bytes were lost to a change of the
    // file they were read from, and the causes told (LostCause).
    int LostFiles = 0;
    QStringList LostCauses;
    QStringList Errors;
    // The cursor library's first error, which ended the run.
    QString Fatal;
};

// The summary every export ends with; lost files are told after the saved ones.
QString ExportSummary(const TExportRun& run);

// The selected items of an icon library (errors collected, each item and image on its own) or a
// cursor library (the first error ends the run). hotSpot: the icon library's export hot spot for
// "cur" and "xbm".
TExportRun ExportLibraryItems(const TIconList& items, bool cursorLibrary, const TExportSettings& settings,
                              uint32_t hotSpot, const TExportHooks& hooks);

// The cursor library's order for filtered exports: 48, 32, 16 at 4, then 8, then 32 bits first.
void OrderStandardFormats(TIcon& icon);

// Whether every image of the item still holds the bytes of the file it was read from (none of
// them lie in a mapped file cut short or changed under them since).
bool ItemBytesIntact(const TIcon& item);

// ---- developer image sets ----
// "WxH (found images: N)" per size among the selected (or all) items, by width then height.
QStringList ListExportSizes(const TIconList& items, bool all);
// The image written for an item at width x height and depth; null when the item has none.
const TIconImage* ChooseDevImage(const TIcon& item, int width, int height, int depth);

struct TDevExportSettings {
    QString Format; // "bmp", "png", "gif"
    QString Folder;
    int Width = 0, Height = 0, Depth = 32;
    bool Overwrite = false;
    bool UseBackground = false;
    TColor Background = 0;
};
TExportRun ExportForDevelopment(const TIconList& items, bool all, const TDevExportSettings& settings,
                                const TExportHooks& hooks);

// ---- portfolio ----
// The current item's sheet when it alone is selected, else the selected items' sheets stacked
// (the first item selected when none is); 24-bit at the end. Raises "Too large image" above 9000
// pixels. An empty library leaves the bitmap untouched.
void BuildPortfolioImage(TIconList& items, int currentIndex, TBitmap& target);

} // namespace glint
