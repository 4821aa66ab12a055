// The "ICONS" property of an icon-list holder: library items on the clipboard, written by any
// process. What was read must write back and read again to the same list.
#include "iconformats/iconlibrary.h"
#include "platform/propertystream.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSpanStream stream(data, int64_t(size));
    TIconListHolder holder;
    try {
        TReader(stream).ReadProperties(holder);
    } catch (const Exception&) {
        return 0;
    }
    TMemoryStream copy;
    TWriter(copy).WriteProperties(holder);
    copy.SetPosition(0);
    TIconListHolder again;
    TReader(copy).ReadProperties(again);
    if (again.IconList.Count() != holder.IconList.Count()) __builtin_trap();
    return 0;
}
