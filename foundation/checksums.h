#pragma once
// Fingerprints of icon images. The register starts at all ones and is returned without the
// final complement, so the value is the complement of the common CRC-32 ("abc" -> 0xCADBBE3D).
#include <QByteArray>
#include <cstdint>

namespace glint {

// 0xFFFFFFFF for a length of 0 or less.
uint32_t Crc32Calc(const void* block, int64_t length);
inline uint32_t Crc32Update(const void* block, int64_t length) { return Crc32Calc(block, length); }
inline uint32_t Crc32Calc(const QByteArray& bytes) { return Crc32Calc(bytes.constData(), bytes.size()); }

} // namespace glint
