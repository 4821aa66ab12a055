// Loads arbitrary bytes as a JPEG 2000 picture (JP2 file or bare codestream); whatever loads is
// written and must load again at the same size.
#include "iconformats/jpeg2000bitmap.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TJpeg2000Bitmap jp2;
    try {
        TSpanStream in(data, int64_t(size));
        jp2.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    if (jp2.Empty() || int64_t(jp2.Width()) * jp2.Height() > 65536) return 0;
    TMemoryStream out;
    jp2.Lossless = true;
    jp2.SaveToStream(out);
    out.SetPosition(0);
    TJpeg2000Bitmap again;
    again.LoadFromStream(out);  // our own output must always load
    if (again.Width() != jp2.Width() || again.Height() != jp2.Height()) __builtin_trap();
    return 0;
}
