// Mac icon files (ICNS containers, resource forks, AppleDouble files) read into an icon; what was
// read is written as ICNS and must read again.
#include "iconformats/icon.h"
#include "iconformats/macwinicon.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIcon icon;
    try {
        ImportIcnsData(bytes, icon);
    } catch (const Exception&) {
        return 0;
    }
    // An icon none of whose images a Mac icon holds (a PNG element of another size) is not written.
    if (icon.Images().Count() == 0 || IcnsLeftOut(icon).size() == icon.Images().Count()) return 0;
    TIcon again;
    ImportIcnsData(ExportIcnsData(icon), again);  // our own output must always read
    return 0;
}
