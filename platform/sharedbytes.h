#pragma once
// Parts of a byte block shared instead of copied.
#include <QByteArray>
#include <cstdint>

namespace glint {

// Bytes from..from+count of whole (cut to whole) without copying them: the result shares whole's
// block, which its reference count keeps alive for as long as the result lives; a write to
// either side copies first. Bytes that no block owns (QByteArray::fromRawData) are copied. The
// result is not followed by a 0 byte: read it by its size only.
QByteArray SharedBytes(const QByteArray& whole, int64_t from, int64_t count);
// Whether the size bytes at data lie inside block's bytes.
bool BytesInside(const void* data, int64_t size, const QByteArray& block);

} // namespace glint
