// Shape files from outside: the reader must stay within the bytes and keep only square shapes.
#include "platform/bitmap.h"
#include "appbase/model/iconapputils.h"

#include <cstdint>
#include <cstdlib>

// Parses the input with ReadShapeFile and, if that succeeds, a second time with LoadBrushShapes.
// It aborts when the entry sizes add up to more than the input or when a shape's bytes do not form
// a full square.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    glint::TShapeFileInfo info;
    std::vector<glint::TBrushShape> shapes;
    if (!glint::ReadShapeFile(bytes, info, &shapes))
        return 0;
    // Kept in 64 bits, so that many large sizes cannot wrap round to a small total.
    uint64_t total = 0;
    for (const auto& e : info.Entries)
        total += e.Size;
    if (total > size)
        std::abort();
    for (const auto& shape : shapes) {
        const int side = glint::BrushShapeSide(shape);
        if (side <= 0 || qsizetype(side) * side != shape.size())
            std::abort();
        if (side <= 64) {
            glint::TBitmap target(9, 5, glint::pf32bit);
            glint::DrawBrushShape(target, shape);
        }
    }
    std::vector<glint::TBrushShape> list;
    glint::LoadBrushShapes(bytes, list);
    return 0;
}
