#pragma once
// Image strips (image lists) and mask sheets of a library, free of widgets: the arrangement of the
// cells, one image of every item drawn into a strip, the items' masks drawn into a 1-bit sheet,
// and a strip read back into items, one per whole cell.
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "dialogs/model/imagelist_dialog_model.h"

#include <QString>

#include <memory>

namespace glint {

struct TColorSettings;

class TIconList;
class TListLongint;

// Columns and rows for count items: 'H' one row, 'V' one column, anything else the rectangle
// searched for the least waste, never more columns than rows. Both are at least 1.
void ImageListGrid(int count, int cellWidth, int cellHeight, QChar arrange, int& columns, int& rows);

// Compares every image of every item with the record. An image of another depth (when depths
// count) raises the record's depth to the larger of the two; another width or height changes
// nothing. True when any image differed.
bool ImageListMismatch(const TIconList& items, TImageListInfo& info, bool compareDepth);

// The background of a strip of the depth: the colours' Back1bpp, Back4bpp, else Back8bpp; system
// colours resolved.
TColor StripBackground(const TColorSettings& colors, int depth);

// The strip of the items laid out by the (normalised) record: 32-bit strips keep each image's
// alpha, and their empty cells are the background colour with alpha 0; other depths draw the
// images masked over the background. An 8-bit list is drawn at 24 bits, then mapped to the
// palette (when given with colours) or reduced to an adaptive palette. colors: the backgrounds.
std::unique_ptr<TBitmap> DrawImageStrip(const TIconList& items, const TImageListInfo& info,
                                        const TListLongint* palette, int filter, const TColorSettings& colors);

// The palette of an 8-bit list's palette file: a palette file, else any picture or icon whose
// colours can be read; at most 256 entries. False (list empty) when the file is missing.
bool ReadStripPalette(const QString& path, TListLongint& list);

// The 1-bit sheet of the items' masks (white transparent) laid out as the strip. maskColor, unless
// ColorTransparent or ColorNone, counts as transparent too.
std::unique_ptr<TBitmap> DrawMaskSheet(const TIconList& items, const TImageListInfo& info, TColor maskColor,
                                       int filter);

// Writes a strip or sheet by the lower-case extension: "bmp" BMP, "tga" TGA (when allowed),
// anything else PNG. The old file is replaced only by a complete one.
void SaveStripPicture(const TBitmap& picture, const QString& fileName, bool allowTga);

// ---- reading a strip ----
// A BMP, PNG or TGA strip with its alpha; 15/16-bit, device and custom formats become 24-bit.
// False (nothing read) for any other kind of file.
bool LoadLibraryStrip(const QString& fileName, TBitmap& strip);
// The cell size the strip's own size decides: a side of 16 or 24 makes square cells of it. False
// when the size decides nothing.
bool AutoStripCellSize(int stripWidth, int stripHeight, int& cellWidth, int& cellHeight);
// One item per whole cell, rows from the top and columns from the left, named "0", "1", ... by
// the item count before each. 32-bit cells keep their alpha (alpha 0 transparent); 1-bit cells
// use the black and white palette. Returns the number of items added.
int SplitStripIntoItems(const TBitmap& strip, int cellWidth, int cellHeight, TIconList& items);
// 'V' for a strip one cell wide, 'H' one cell high, else 'R'.
QChar StripArrangement(int stripWidth, int stripHeight, int cellWidth, int cellHeight);

} // namespace glint
