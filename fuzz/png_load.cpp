// Loads arbitrary bytes as a PNG; whatever loads is split into an image and mask as the picture
// import splits it, and written, and must load again.
#include "iconformats/pngimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPNGImage png;
    try {
        TSpanStream in(data, int64_t(size));
        png.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    if (png.Empty()) return 0;
    TBitmap image, mask;
    try {
        png.AssignToBitmapMask(&image, &mask, 80);
    } catch (const Exception&) {
    }
    if (image.Width() != png.Width() && !image.Empty()) __builtin_trap();
    TMemoryStream out;
    png.SaveToStream(out);
    out.SetPosition(0);
    TPNGImage again;
    again.LoadFromStream(out);  // our own output must always load
    if (again.Width() != png.Width() || again.Height() != png.Height()) __builtin_trap();
    return 0;
}
