#pragma once
// Unaligned little- and big-endian loads and stores on raw bytes. Callers check bounds first;
// TByteReader (streams.h) is the checked form for parsing outside data.
#include <cstdint>
#include <cstring>

namespace glint {

inline uint16_t GetU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32LE(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64LE(const uint8_t* p) { return uint64_t(GetU32LE(p)) | (uint64_t(GetU32LE(p + 4)) << 32); }
inline int16_t GetI16LE(const uint8_t* p) { return int16_t(GetU16LE(p)); }
inline int32_t GetI32LE(const uint8_t* p) { return int32_t(GetU32LE(p)); }
inline uint16_t GetU16BE(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t GetU32BE(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline int16_t GetI16BE(const uint8_t* p) { return int16_t(GetU16BE(p)); }
inline int32_t GetI32BE(const uint8_t* p) { return int32_t(GetU32BE(p)); }

inline void PutU16LE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutU32LE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void PutU16BE(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutU32BE(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}

// Native-order 32-bit values, as the pixels of 32-bit rows are held.
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The bytes of a byte array (QByteArray and the like) as unsigned bytes.
template <typename Bytes>
inline const uint8_t* BytesOf(const Bytes& bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}
template <typename Bytes>
inline uint8_t* MutableBytesOf(Bytes& bytes) {
    return reinterpret_cast<uint8_t*>(bytes.data());
}

} // namespace glint
