// The private icon clipboard block as another program (or a damaged copy) may leave it: read
// as a paste reads it, then the first image rendered into the three bitmaps a paste fills.
#include "iconformats/icon.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include <cstdint>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    TIcon icon;
    try {
        LoadIconFromClipboardBlock(icon, block);
    } catch (const Exception&) {
        return 0;
    }
    if (icon.Images().Count() == 0) return 0;
    const TIconImage& image = *icon.Images()[0];
    TBitmap flattened, colour, mask;
    try {
        image.Render(&flattened, &colour, clWhite, &mask);
    } catch (const Exception&) {
    }
    return 0;
}
