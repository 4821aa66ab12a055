// The 16-bit cursor-library reader over any bytes: what it reads writes back in the 16-bit form
// and reads again to as many cursors.
#include "iconformats/cursorlibrary.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCursorLibrary library;
    if (!library.LoadFromBytes(QStringLiteral("/fuzz/cursors.icl"),
                               QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    for (int i = 0; i < library.GetCount(); ++i)
        if (library.GetCursor(i)->Images().Count() == 0) __builtin_trap();
    QByteArray again;
    try {
        again = library.Bytes16();
    } catch (const EICLReadError&) {
        return 0;
    }
    TCursorLibrary back;
    if (!back.LoadFromBytes(QStringLiteral("/fuzz/again.icl"), again) || back.GetCount() != library.GetCount())
        __builtin_trap();
    return 0;
}
