// The pixel size an SVG document is drawn at: any bytes, with and without a requested size.
#include "iconformats/pictureimport.h"
#include "platform/exception.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto& [w, h] : {std::pair{0, 0}, std::pair{16, 0}, std::pair{0, 24}}) {
        const QSize s = SvgRenderSize(bytes, w, h);
        if (s.width() < 1 || s.height() < 1) __builtin_trap();
        if ((w && s.width() != w) || (h && s.height() != h)) __builtin_trap();
    }
    return 0;
}
