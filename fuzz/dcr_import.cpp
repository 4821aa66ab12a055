// The import of resource files over any bytes: the resource reader, the raw walk and the 16-bit
// layout into an icon library, and the cursor import, which never raises.
#include "iconformats/componentresources.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "platform/streams.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIconLibrary library;
    TSpanStream in(data, int64_t(size));
    try {
        LoadDcrStreamToIconLibrary(in, library);
    } catch (const Exception&) {
    }
    for (int i = 0; i < library.GetCount(); ++i)
        if (library.GetIcon(i)->Images().Count() == 0) __builtin_trap();
    TCursorLibrary cursors;
    TSpanStream again(data, int64_t(size));
    LoadDcrStreamToCursorLibrary(again, cursors);
    return 0;
}
