#include "foundation/checksums.h"
#include <zlib.h>

namespace glint {

uint32_t Crc32Calc(const void* block, int64_t length) {
    if (length <= 0 || !block) return 0xFFFFFFFFu;
    // zlib complements before and after; ours keeps the register as it stands.
    return ~uint32_t(crc32_z(0, static_cast<const Bytef*>(block), size_t(length)));
}

} // namespace glint
