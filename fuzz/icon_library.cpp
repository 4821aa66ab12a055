// Opening any bytes as an icon library: module probing, the 32- and 16-bit readers, the loader
// stand-in and the raw scan, as the library windows do for a file.
#include "iconformats/IconLibrary.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIconLibrary library;
    library.LoadFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    library.AppendFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    TIconLibrary names;
    names.LoadNamesOnlyFromBytes(QStringLiteral("/fuzz/library.dll"), bytes);
    return 0;
}
