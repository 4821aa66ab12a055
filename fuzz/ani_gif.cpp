// Animated cursors read as ANI pictures: every step becomes a GIF frame, which is then written.
#include "iconformats/aniimage.h"
#include "platform/exception.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSpanStream stream(data, int64_t(size));
    TAniCursorImage picture;
    try {
        picture.LoadFromStream(stream);
        TMemoryStream out;
        picture.SaveToStream(out);
    } catch (const Exception&) {
    }
    return 0;
}
