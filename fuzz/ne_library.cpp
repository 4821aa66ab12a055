// The 16-bit library reader: icons and names only, over any bytes, and through the module pieces
// over the same bytes (as a mapped file is read), which must read the same.
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    T16BitReader icons(QStringLiteral("/fuzz/lib.icl"), bytes);
    const bool read = icons.ReadIcons();
    T16BitReader names(QStringLiteral("/fuzz/lib.icl"), bytes);
    // Both passes read the same table: the same names.
    if (names.ReadNamesOnly() != read) __builtin_trap();
    if (read && names.Names.Count() != icons.Names.Count()) __builtin_trap();
    TModulePieces pieces(bytes);
    T16BitReader inPieces(QStringLiteral("/fuzz/lib.icl"), pieces.Bytes());
    if (inPieces.ReadIcons() != read || inPieces.Names.Count() != icons.Names.Count()) __builtin_trap();
    for (int i = 0; i < icons.Names.Count(); ++i)
        if (inPieces.Names.GetIcon(i)->Images().Count() != icons.Names.GetIcon(i)->Images().Count()) __builtin_trap();
    return 0;
}
