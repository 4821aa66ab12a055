#pragma once
// Small helpers the icon image renderer and the PNG unpacker share.
#include "platform/dib.h"
#include "platform/bitmap.h"

namespace glint::iconimage {

// Sides an icon image may have.
inline bool SaneSize(int w, int h) {
    return w > 0 && h > 0 && w <= TBitmap::MaxSide && h <= TBitmap::MaxSide && int64_t(w) * h <= MaxDibPixels;
}

// An empty black-and-white bitmap.
inline void MakeMono(TBitmap& b) {
    b.Clear();
    b.SetPixelFormat(pf1bit);
    b.SetColorTable(DefaultColorTable(pf1bit));
}

} // namespace glint::iconimage
