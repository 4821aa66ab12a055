// The 16-bit library reader: icons and names only, over any bytes.
#include "iconformats/iconlibrary.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    T16BitReader icons(QStringLiteral("/fuzz/lib.icl"), bytes);
    const bool read = icons.ReadIcons();
    T16BitReader names(QStringLiteral("/fuzz/lib.icl"), bytes);
    // Both passes read the same table: the same names.
    if (names.ReadNamesOnly() != read) __builtin_trap();
    if (read && names.Names.Count() != icons.Names.Count()) __builtin_trap();
    return 0;
}
