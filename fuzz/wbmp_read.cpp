// Loads arbitrary bytes as a wireless bitmap; what loads is written and must load again alike.
#include "iconformats/wbmpimage.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TWapBitmap picture;
    try {
        TSpanStream in(data, int64_t(size));
        picture.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    const QByteArray bytes = EncodeWbmp(picture.Bitmap());
    TSpanStream in(bytes);
    TWapBitmap again;
    again.LoadFromStream(in);
    if (again.Width() != picture.Width() || again.Height() != picture.Height()) __builtin_trap();
    return 0;
}
