#pragma once
// Routines the editors, library windows and shell share on icons: the check and repair of
// transparent pixels holding colours the system would show wrongly, the duplicate fingerprint,
// the reordering by a depth table and a blank bitmap for a directory entry.
#include <cstdint>
#include <memory>

namespace glint {

class TIcon;
class TBitmap;
class TIconImage;
struct TIconDirEntry;

// False when some image (PNG images aside) holds wrong colours under its transparent pixels.
bool HasValidTransparency(const TIcon& icon);
// Repairs every such image; a replaced image keeps its index.
void FixTransparency(TIcon& icon);
// A wrapping sum over the images, never 0; equal icons give equal values in one run.
uint32_t IconDuplicateHash(TBitmap& work, TBitmap& work24, const TIcon& icon);
// Square images by depth 4, 8, 32, each from the largest down; true when the order changed.
bool SortIconImagesByDepthTable(TIcon& icon);
std::unique_ptr<TBitmap> CreateBitmapForIconEntry(const TIconDirEntry& entry);
// The image's stored 32-bit pixels drawn onto the colour in work, then into dc at (x, y) as
// width x height: a plain stretch for filter 0 or the image's own size, else resampled.
void DrawIconImage32OnColor(TBitmap& dc, int x, int y, int filter, TBitmap& work, uint32_t color, const TIconImage& image,
                          int height, int width);

} // namespace glint
