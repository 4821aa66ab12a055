// Image bytes that another program put on the clipboard.
#include "foundation/clipboard.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage image = glint::DecodeClipboardImage(bytes);
    (void)image.isNull();
    return 0;
}
