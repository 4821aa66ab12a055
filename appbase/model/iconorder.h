#pragma once
// The fixed image order of an icon, and one image put on the clipboard for other programs (a
// plain bitmap) and for ourselves (a one-image icon in the private format).
#include "platform/colors.h"

namespace glint {

class TIcon;
class TBitmap;
class TIconImage;

// Square images of depth 4, then 8, then 32, each depth from the largest side (up to 256) down,
// one image per side; everything else after them in its order. Sorted only when some image is
// as high as the first image is wide. True when any position's size or depth changed.
bool SortIconImagesByDepth(TIcon& icon);

// Adds the flattened bitmap and a one-image icon of colour and mask to what the clipboard holds,
// in one transaction.
void CopyBitmapsToClipboard(const TBitmap& flattened, const TBitmap& colour, const TBitmap* mask);
// The image rendered flat over the background, its colour and its mask, as above.
void CopyImageToClipboard(const TIconImage& image, TColor background);

} // namespace glint
