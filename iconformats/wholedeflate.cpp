/*
 * Compresses and inflates whole buffers with libdeflate coders kept per thread, so threads share
 * no coder and need no lock. A coder is allocated at its first use and kept for later calls until
 * the thread ends. A failed allocation throws, so false from Decompress speaks of the data alone.
 */
#include "iconformats/wholedeflate.h"
#include "platform/exception.h"
#include <libdeflate.h>
#include <array>
#include <memory>

namespace glint::wholedeflate {

namespace {

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
struct FreeDecompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// A coder's state is a few hundred kilobytes: one per level and thread, made on first use.
thread_local std::array<std::unique_ptr<libdeflate_compressor, FreeCompressor>, 13> t_compressors;
thread_local std::unique_ptr<libdeflate_decompressor, FreeDecompressor> t_decompressor;

[[noreturn]] void OutOfMemory() { throw EOutOfResources(QStringLiteral("Out of memory")); }

} // namespace

void Compress(const uint8_t* data, size_t size, int level, std::vector<uint8_t>& out) {
    // zlib's scale: -1 is its default, 6.
    level = level < 0 ? 6 : level > 12 ? 12 : level;
    // The clamp leaves 0 to 12, which are the 13 slots of the array.
    auto& c = t_compressors[size_t(level)];
    if (!c) {
        c.reset(libdeflate_alloc_compressor(level));
        if (!c) OutOfMemory();
    }
    // Sized for the worst case, then cut to the bytes written; data must not point into out, as
    // resizing may move it.
    out.resize(libdeflate_zlib_compress_bound(c.get(), size));
    const size_t written = libdeflate_zlib_compress(c.get(), data, size, out.data(), out.size());
    // The bound always suffices.
    if (written == 0) OutOfMemory();
    out.resize(written);
}

bool Decompress(const uint8_t* data, size_t size, uint8_t* out, size_t outSize) {
    if (!t_decompressor) {
        t_decompressor.reset(libdeflate_alloc_decompressor());
        if (!t_decompressor) OutOfMemory();
    }
    // With no place given for the actual size, libdeflate reports output shorter than outSize as
    // an error too.
    return libdeflate_zlib_decompress(t_decompressor.get(), data, size, out, outSize, nullptr) == LIBDEFLATE_SUCCESS;
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size) { return libdeflate_crc32(crc, data, size); }

} // namespace glint::wholedeflate
