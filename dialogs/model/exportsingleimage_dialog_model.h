#pragma once
// The single-image sheet of a library export: the icons laid out in a grid of equal cells with
// margins and gaps, written as one picture or, past the allowed rows, several numbered ones.
#include "platform/colors.h"
#include "platform/types.h"

#include <QString>
#include <vector>

namespace glint {

class TIcon;
class TBitmap;

struct TSheetValues {
    int ML = 0, MT = 0, MR = 0, MB = 0; // margins
    int GH = 0, GV = 0;                 // gaps between columns and between rows
    int CW = 32, CH = 32;               // cell size
    int CC = 20, CR = 15;               // columns, allowed rows per picture
    bool StretchToFit = false;
    bool Backup = true;
    TColor Background = clWhite;
    int ColorFormat = 24;
};

struct TSheetLayout {
    int Columns = 0, Rows = 0, RowsNeeded = 0;
    int PerPicture = 0;
    int Width = 0, Height = 0;
    bool Numbered = false; // more rows needed than allowed: "01", "02", ...
};

// The layout of N items. Raises with a message when the picture is larger than the writer of
// the extension (or the picture in memory) can hold; nothing has been allocated then.
TSheetLayout MeasureSheet(const TSheetValues& values, int count, const QString& ext);

// Where an image of w x h goes in the cell: its own size centred, or (too large, or stretched)
// the largest rectangle of its proportions centred and clipped to the cell.
TRect SheetTargetRect(const TRect& cell, int w, int h, bool stretch);

struct TSheetResult {
    int Pictures = 0;
    QString LastPath;
};

// Writes the pictures: base name (no extension) + "." + ext, numbered when the rows run out.
// ext is "bmp", "jpg", "gif" or "png". A writer's exception ends the export; pictures already
// written stay.
TSheetResult ExportSheets(const std::vector<const TIcon*>& items, const TSheetValues& values,
                          const QString& baseName, const QString& ext);

// One picture of the sheet drawn into target (exposed for the tests): the items from first,
// at most layout.PerPicture of them.
void DrawSheet(const std::vector<const TIcon*>& items, size_t first, const TSheetValues& values,
               const TSheetLayout& layout, TBitmap& target);

// The portfolio picture's label: the bitmap grows by the text's height and the text goes 8 pixels
// from the right and 2 from the bottom.
void LabelPortfolioImage(TBitmap& bitmap, const QString& label);

} // namespace glint
