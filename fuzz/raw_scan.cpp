// The raw scan for icon images and group directories in any file: over the bytes held whole and
// streamed through them in pieces, which must find the same; and its first pass a picture at a
// time, which must find every image the scan holds, each image made from the bytes it keeps.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/modulepieces.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIconLibrary library;
    ScanRawFile(library, bytes);
    for (int i = 0; i < library.GetCount(); ++i)
        if (!library.GetIcon(i) || library.GetIcon(i)->Images().Count() == 0) __builtin_trap();
    TModulePieces pieces(bytes);
    TIconLibrary streamed;
    ScanRawFile(streamed, pieces);
    if (streamed.GetCount() != library.GetCount()) __builtin_trap();
    for (int i = 0; i < library.GetCount(); ++i)
        if (streamed.GetIcon(i)->Images().Count() != library.GetIcon(i)->Images().Count()) __builtin_trap();
    int images = 0;
    for (int i = 0; i < library.GetCount(); ++i) images += library.GetIcon(i)->Images().Count();
    TRawScanPictures pass(pieces);
    int pictures = 0;
    while (const std::unique_ptr<TIcon> icon = pass.Next()) {
        ++pictures;
        for (const auto& image : icon->Images()) (void)image->Data();
    }
    if (pictures != images) __builtin_trap();
    return 0;
}
