#include "iconformats/scratch.h"

#include "platform/bitmap.h"

namespace glint {

TBitmap& SharedScratchBitmap()
{
    static TBitmap bitmap;
    // A routine may have left another format behind.
    if (bitmap.PixelFormat() != pf24bit)
        bitmap.SetPixelFormat(pf24bit);
    return bitmap;
}

} // namespace glint
