// PNG data URIs: any text through the line, escape and pattern rules and the Base64 decoder.
#include "iconformats/pictureimport.h"
#include "platform/exception.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
        const QByteArray png = DecodeDataUri(text);
        // Base64 never grows what it decodes.
        if (png.size() > text.size()) __builtin_trap();
    } catch (const Exception&) {
    }
    return 0;
}
