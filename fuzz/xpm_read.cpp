// Loads arbitrary bytes as an X pixmap (and as an X bitmap text); what loads as a pixmap is
// written and must load again at the same size.
#include "iconformats/xpmimage.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TBitmap bitmap;
        int x, y;
        ReadXbmText(bytes, bitmap, x, y);
    } catch (const Exception&) {
    }
    TXPMImage xpm;
    try {
        TSpanStream in(bytes);
        xpm.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    // Large pictures are legal but only make the runs slow to write back.
    if (int64_t(xpm.Width()) * xpm.Height() > (1 << 16)) return 0;
    TMemoryStream out;
    xpm.SaveToStream(out);
    out.SetPosition(0);
    TXPMImage again;
    again.LoadFromStream(out);
    if (again.Width() != xpm.Width() || again.Height() != xpm.Height()) __builtin_trap();
    return 0;
}
