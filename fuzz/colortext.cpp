// Colour texts typed or pasted by the user: a colour or a clean conversion error.
#include "graphics/agrutil.h"
#include "platform/Exception.h"
#include <QString>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) return 0;
    try {
        (void)StrToColorEx(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EConvertError&) {
    }
    return 0;
}
