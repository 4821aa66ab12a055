// The raw scan for icon images and group directories in any file.
#include "iconformats/iconlibrary.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIconLibrary library;
    ScanRawFile(library, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int i = 0; i < library.GetCount(); ++i)
        if (!library.GetIcon(i) || library.GetIcon(i)->Images().Count() == 0) __builtin_trap();
    return 0;
}
