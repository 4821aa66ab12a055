/*
 * Turns a zlib status code into the text that ends the decompression message; a code outside -6 to
 * 2 yields an empty string, never null.
 */
#include "iconformats/pnglang.h"

namespace glint::pnglang {

const char* ZLibStatusText(int status) {
    switch (status) {
    case 0: return "(0)";
    case 1: return "stream end (1)";
    case 2: return "need dictionary (2)";
    case -1: return "file error (-1)";
    case -2: return "stream error (-2)";
    case -3: return "data error (-3)";
    case -4: return "insufficient memory (-4)";
    case -5: return "buffer error (-5)";
    case -6: return "incompatible version (-6)";
    default: return "";
    }
}

} // namespace glint::pnglang
