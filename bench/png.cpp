// Our PNG decoder and encoder beside libpng on the same images, the same zlib level (7) and the
// same filter (Sub on every row). Each benchmark times both in the same iterations and reports
// the ratio ours / libpng (goal: decoding <= 1.2, encoding <= 1.5). Decode: ours into the rows it
// holds (BGR rows and an alpha plane), libpng into RGBA rows; DecodeTo32: both into 32-bit BGRA
// pixels (ours a bitmap). Both sides decode into fresh pictures and reuse their codec's state
// (libpng through a pool of its own allocations). Before timing, the decoded pixels of both sides
// are compared, and the encoders' files decode to the same pixels.
#include "iconformats/pngimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace glint;

namespace {

struct Image {
    int width, height;
    std::vector<uint8_t> rgba;  // straight RGBA rows, top first
};

// Icon-like content: soft gradients, a few hard-edged shapes, antialiased alpha, a little noise.
Image MakeImage(int w, int h, unsigned seed) {
    Image img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    std::mt19937 rng(seed);
    const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.45;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            const double d = std::hypot(x - cx, y - cy);
            const int noise = int(rng() % 7) - 3;
            p[0] = uint8_t(std::clamp(int(255.0 * x / w) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(255.0 * y / h) + noise, 0, 255));
            p[2] = uint8_t(((x / 8 + y / 8) & 1) ? 200 : 60);
            p[3] = uint8_t(std::clamp(int((r - d) * 64), 0, 255));
        }
    return img;
}

// libpng's own allocations (its structs, zlib's state and window, its row buffers) served from
// blocks kept from earlier images of this thread: our codec keeps its state per thread, so both
// sides reuse what they can. The pictures each side decodes into are fresh on both sides.
class TBlockPool {
public:
    ~TBlockPool()
    {
        for (auto& [size, block] : free_)
            std::free(block);
    }
    void* Take(size_t n)
    {
        const auto it = free_.find(n);
        if (it != free_.end()) {
            void* block = it->second;
            free_.erase(it);
            return block;
        }
        void* block = std::malloc(n);
        if (block)
            sizes_[block] = n;
        return block;
    }
    void Give(void* block)
    {
        if (block)
            free_.emplace(sizes_[block], block);
    }

private:
    std::multimap<size_t, void*> free_;
    std::map<void*, size_t> sizes_;
};

TBlockPool& Pool()
{
    static thread_local TBlockPool pool;
    return pool;
}

png_voidp PoolMalloc(png_structp, png_alloc_size_t n) { return Pool().Take(n); }
void PoolFree(png_structp, png_voidp block) { Pool().Give(block); }

struct MemSource {
    const uint8_t* data;
    size_t size, pos;
};

QByteArray LibpngEncode(const Image& img) {
    QByteArray out;
    png_structp p = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr, PoolMalloc, PoolFree);
    png_infop info = png_create_info_struct(p);
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_write_struct(&p, &info);
        return {};
    }
    png_set_write_fn(
        p, &out,
        [](png_structp pp, png_bytep data, png_size_t n) {
            static_cast<QByteArray*>(png_get_io_ptr(pp))->append(reinterpret_cast<const char*>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(p, info, png_uint_32(img.width), png_uint_32(img.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(p, 7);
    png_set_compression_strategy(p, Z_DEFAULT_STRATEGY);
    png_set_filter(p, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(p, info);
    for (int y = 0; y < img.height; ++y)
        png_write_row(p, const_cast<png_bytep>(&img.rgba[size_t(y) * size_t(img.width) * 4]));
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return out;
}

// RGBA rows, or BGRA with bgr.
void LibpngDecode(const QByteArray& file, std::vector<uint8_t>& pixels, bool bgr = false) {
    png_structp p = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, nullptr, PoolMalloc, PoolFree);
    png_infop info = png_create_info_struct(p);
    MemSource src{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size()), 0};
    if (setjmp(png_jmpbuf(p))) {
        png_destroy_read_struct(&p, &info, nullptr);
        return;
    }
    png_set_read_fn(p, &src, [](png_structp pp, png_bytep buf, png_size_t n) {
        auto* s = static_cast<MemSource*>(png_get_io_ptr(pp));
        if (s->pos + n > s->size) png_error(pp, "short");
        std::memcpy(buf, s->data + s->pos, n);
        s->pos += n;
    });
    png_read_info(p, info);
    if (bgr) png_set_bgr(p);
    png_read_update_info(p, info);
    const size_t rowBytes = png_get_rowbytes(p, info);
    const png_uint_32 h = png_get_image_height(p, info);
    pixels.resize(rowBytes * h);
    for (png_uint_32 y = 0; y < h; ++y) png_read_row(p, &pixels[y * rowBytes], nullptr);
    png_read_end(p, nullptr);
    png_destroy_read_struct(&p, &info, nullptr);
}

struct Sample {
    Image image;
    QByteArray file;  // written by libpng at level 7 with Sub
};

const Sample& GetSample(int side) {
    static std::map<int, Sample> samples;
    auto it = samples.find(side);
    if (it == samples.end()) {
        Sample s{MakeImage(side, side, unsigned(side)), {}};
        s.file = LibpngEncode(s.image);
        it = samples.emplace(side, std::move(s)).first;
    }
    return it->second;
}

// Empty when our decoding holds the RGBA pixels; else where it differs first.
std::string DiffersFrom(TPNGImage& png, const std::vector<uint8_t>& rgba, int w, int h) {
    if (png.Width() != w || png.Height() != h || rgba.size() != size_t(w) * size_t(h) * 4) return "sizes differ";
    for (int y = 0; y < h; ++y) {
        const uint8_t* c = png.Scanline(y);
        const uint8_t* a = png.AlphaScanline(y);
        const uint8_t* e = &rgba[size_t(y) * size_t(w) * 4];
        if (!c || !a) return "no rows";
        for (int x = 0; x < w; ++x)
            if (c[3 * x + 2] != e[4 * x] || c[3 * x + 1] != e[4 * x + 1] || c[3 * x] != e[4 * x + 2] || a[x] != e[4 * x + 3])
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " differs";
    }
    return {};
}

std::string DiffersFrom(const TBitmap& b, const std::vector<uint8_t>& bgra, int w, int h) {
    if (b.Width() != w || b.Height() != h || b.PixelFormat() != pf32bit || bgra.size() != size_t(w) * size_t(h) * 4)
        return "sizes or formats differ";
    for (int y = 0; y < h; ++y)
        if (std::memcmp(b.ScanLine(y), &bgra[size_t(y) * size_t(w) * 4], size_t(w) * 4) != 0)
            return "row " + std::to_string(y) + " differs";
    return {};
}

using Clock = std::chrono::steady_clock;

void Report(benchmark::State& state, double ours, double ref, size_t pixels) {
    const double n = double(state.iterations());
    state.counters["ours_us"] = ours * 1e6 / n;
    state.counters["libpng_us"] = ref * 1e6 / n;
    state.counters["ratio"] = ours / ref;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(pixels));
}

void BM_Decode(benchmark::State& state) {
    const Sample& s = GetSample(int(state.range(0)));
    std::vector<uint8_t> pixels;
    {
        TPNGImage png;
        TSpanStream in(s.file);
        png.LoadFromStream(in);
        LibpngDecode(s.file, pixels);
        const std::string differs = DiffersFrom(png, pixels, s.image.width, s.image.height);
        if (!differs.empty() || pixels != s.image.rgba)
            return state.SkipWithError(("the decoders disagree: " + differs).c_str());
    }
    double ours = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            TPNGImage png;
            TSpanStream in(s.file);
            png.LoadFromStream(in);
            benchmark::DoNotOptimize(png.Scanline(0));
        }
        auto t1 = Clock::now();
        {
            std::vector<uint8_t> fresh;
            LibpngDecode(s.file, fresh);
            benchmark::DoNotOptimize(fresh.data());
        }
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        ref += std::chrono::duration<double>(t2 - t1).count();
    }
    Report(state, ours, ref, s.image.rgba.size() / 4);
}

void BM_DecodeTo32(benchmark::State& state) {
    const Sample& s = GetSample(int(state.range(0)));
    std::vector<uint8_t> pixels;
    {
        TPNGImage png;
        TSpanStream in(s.file);
        png.LoadFromStream(in);
        TBitmap bitmap;
        png.AssignTo(bitmap);
        LibpngDecode(s.file, pixels, true);
        const std::string differs = DiffersFrom(bitmap, pixels, s.image.width, s.image.height);
        if (!differs.empty()) return state.SkipWithError(("the decoders disagree: " + differs).c_str());
    }
    double ours = 0, ref = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            TPNGImage png;
            TSpanStream in(s.file);
            png.LoadFromStream(in);
            TBitmap bitmap;
            png.AssignTo(bitmap);
            benchmark::DoNotOptimize(bitmap.Bits());
        }
        auto t1 = Clock::now();
        {
            std::vector<uint8_t> fresh;
            LibpngDecode(s.file, fresh, true);
            benchmark::DoNotOptimize(fresh.data());
        }
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        ref += std::chrono::duration<double>(t2 - t1).count();
    }
    Report(state, ours, ref, s.image.rgba.size() / 4);
}

void BM_Encode(benchmark::State& state) {
    const Sample& s = GetSample(int(state.range(0)));
    TPNGImage png;  // holds the same pixels as the libpng input
    TSpanStream in(s.file);
    png.LoadFromStream(in);
    {
        TMemoryStream out;
        png.SaveToStream(out);
        std::vector<uint8_t> pixels;
        LibpngDecode(out.Bytes(), pixels);
        if (pixels != s.image.rgba) return state.SkipWithError("our file does not decode to the picture");
    }
    double ours = 0, ref = 0;
    size_t oursSize = 0, refSize = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        TMemoryStream out;
        png.SaveToStream(out);
        auto t1 = Clock::now();
        QByteArray theirs = LibpngEncode(s.image);
        auto t2 = Clock::now();
        oursSize = size_t(out.Size());
        refSize = size_t(theirs.size());
        ours += std::chrono::duration<double>(t1 - t0).count();
        ref += std::chrono::duration<double>(t2 - t1).count();
    }
    Report(state, ours, ref, s.image.rgba.size() / 4);
    state.counters["size_ratio"] = double(oursSize) / double(refSize);
}

} // namespace

BENCHMARK(BM_Decode)->Arg(16)->Arg(32)->Arg(48)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeTo32)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode)->Arg(16)->Arg(32)->Arg(48)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);
