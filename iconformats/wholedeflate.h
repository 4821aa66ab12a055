#pragma once
// Deflate and inflate of whole buffers in the zlib format (libdeflate): faster than zlib's
// streaming coder when the whole input is at hand, as it is for an icon image.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace glint::wholedeflate {

// The zlib stream of size bytes at level (0 stored, 1 fastest to 12 smallest; -1 as 6) into out,
// which is resized to what was written.
void Compress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out);

// Inflates a zlib stream into exactly outSize bytes. False when the data are damaged or hold
// fewer or more bytes than outSize.
bool Decompress(const uint8_t* data, size_t size, uint8_t* out, size_t outSize);

// The CRC-32 of the bytes continued from crc (0 to start), as zlib's crc32 gives it, faster.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

} // namespace glint::wholedeflate
