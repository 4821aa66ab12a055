// Colour texts typed or pasted by the user: a colour or a clean refusal.
#include "graphics/bitmapops.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include <QString>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)StrToColorEx(text);
    } catch (const EConvertError&) {
    }
    uint32_t color = 0;
    bool inverted = false;
    if (TextToColor(text, color, inverted) && inverted && color != 0) __builtin_trap();
    return 0;
}
