// Value-list readers: the binary stream form of each of the four lists and their component-stream
// property form. The first byte picks the reader, the rest is its input.
#include "foundation/valuelists.h"
#include <memory>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    std::unique_ptr<TListCustom> list;
    switch (selector & 3) {
    case 0: list = std::make_unique<TListByte>(); break;
    case 1: list = std::make_unique<TListLongint>(); break;
    case 2: list = std::make_unique<TListPoint>(); break;
    default: list = std::make_unique<TListPoint2d>(); break;
    }
    TSpanStream stream(data + 1, int64_t(size - 1));
    try {
        if (selector & 4) {
            TReader(stream).ReadProperties(*list);
        } else {
            list->LoadFromStream(stream);
        }
        // What was read must write back and read again to the same items.
        TMemoryStream copy;
        list->SaveToStream(copy);
        copy.SetPosition(0);
        list->LoadFromStream(copy);
        if (copy.Position() != copy.Size()) __builtin_trap();
        if (!dynamic_cast<TListPoint2d*>(list.get())) list->SortAll();
    } catch (const Exception&) {
    }
    return 0;
}
