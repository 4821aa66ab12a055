#include "platform/sharedbytes.h"
#include <algorithm>

namespace glint {

QByteArray SharedBytes(const QByteArray& whole, int64_t from, int64_t count) {
    const int64_t size = whole.size();
    from = std::clamp<int64_t>(from, 0, size);
    count = std::clamp<int64_t>(count, 0, size - from);
    if (count == 0) return QByteArray();
    QByteArray slice = whole;
    QByteArray::DataPointer& d = slice.data_ptr();
    if (!d.d_ptr()) return QByteArray(whole.constData() + from, qsizetype(count));
    // The copy holds a reference to the block; narrowing its view is how Qt's own containers
    // drop bytes at the front, so every later write or growth detaches or stays inside it.
    d.ptr += from;
    d.size = qsizetype(count);
    return slice;
}

bool BytesInside(const void* data, int64_t size, const QByteArray& block) {
    if (size <= 0 || block.isEmpty()) return false;
    const auto begin = reinterpret_cast<uintptr_t>(block.constData());
    const auto at = reinterpret_cast<uintptr_t>(data);
    return at >= begin && at - begin < uintptr_t(block.size()) &&
           uint64_t(size) <= uint64_t(block.size()) - (at - begin);
}

} // namespace glint
