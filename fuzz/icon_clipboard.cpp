// The private icon clipboard block as another program (or a damaged copy) may leave it: read
// as a paste reads it, then the first image rendered into the three bitmaps a paste fills.
#include "iconformats/AdvancedIcon.h"
#include "platform/TBitmap.h"
#include <cstdint>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    TAdvancedIcon icon;
    try {
        LoadIconFromClipboardBlock(icon, block);
    } catch (const std::exception&) {
        return 0;
    }
    if (icon.Images().Count() == 0) return 0;
    // Rendering cost grows with the area only; huge declared sizes would just slow the search.
    const TSubIcon& image = *icon.Images()[0];
    if (int64_t(image.GetWidth()) * image.GetHeight() > (int64_t(1) << 20)) return 0;
    TBitmap flattened, colour, mask;
    try {
        image.Render(&flattened, &colour, clWhite, &mask);
    } catch (const std::exception&) {
    }
    return 0;
}
