// Whole-buffer deflate and inflate of icon images: zlib (as our PNG codec used it: level 7, the
// default strategy, one state reset between images) beside libdeflate (iconformats/wholedeflate)
// on the same buffers, in the same iterations. The buffers are the filtered rows of every image of
// icons like real ones (bench/export_mix.h: bitmaps of every depth, PNG images of every colour
// type), filtered as our encoder filters them: Sub on every row (argument 0, as icon images are
// packed) or the filter of least sum per row (argument 1, as exported PNG files are written).
// Before timing: libdeflate's streams inflate (by zlib) to the same bytes, and both inflaters give
// the same bytes from zlib's streams. Counters: the time of each side, the bytes each deflate
// writes, and the ratios libdeflate / zlib (use libdeflate where time < 1 and bytes <= 1).
#include "bench/export_mix.h"
#include "bench/smoke.h"
#include "iconformats/icon.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/wholedeflate.h"
#include "platform/streams.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace glint;

namespace {

using TBuffer = std::vector<uint8_t>;

struct TImages {
    std::vector<TBuffer> filtered[2];  // by argument
    QString error;
};

// The IDAT data of a PNG stream inflated: the filtered rows.
bool FilteredRows(const QByteArray& png, TBuffer& rows) {
    QByteArray idat;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = bench::exportmix::GetBE32(png, at);
        if (png.mid(at + 4, 4) == "IDAT") idat += png.mid(at + 8, length);
        at += 12 + qsizetype(length);
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    static TBuffer scratch(size_t(64) << 20);
    z.next_in = reinterpret_cast<Bytef*>(idat.data());
    z.avail_in = uInt(idat.size());
    z.next_out = scratch.data();
    z.avail_out = uInt(scratch.size());
    const int rc = inflate(&z, Z_FINISH);
    rows.assign(scratch.data(), scratch.data() + z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

const TImages& Images() {
    static const TImages images = [] {
        TImages t;
        QTemporaryDir folder;
        const bench::TExportMix mix = bench::MakeExportMix(folder.path(), bench::Scale(60, 4));
        if (!mix.error.isEmpty()) {
            t.error = mix.error;
            return t;
        }
        try {
            for (const QString& file : mix.files) {
                TIcon icon;
                icon.LoadFromFile(file);
                for (int i = 0; i < icon.Images().Count(); ++i) {
                    TPNGImage png;
                    icon.Images()[i]->AssignToPNG(png);
                    for (int arg = 0; arg < 2; ++arg) {
                        png.Filters = arg ? TFilters(pfNone | pfSub | pfUp | pfAverage | pfPaeth) : TFilters(pfSub);
                        TMemoryStream stream;
                        png.SaveToStream(stream);
                        TBuffer rows;
                        if (!FilteredRows(stream.Bytes(), rows)) throw Exception(QStringLiteral("the rows did not inflate"));
                        t.filtered[arg].push_back(std::move(rows));
                    }
                }
            }
        } catch (const std::exception& e) {
            t.error = QString::fromUtf8(e.what());
        }
        return t;
    }();
    return images;
}

constexpr int kLevel = 7;

// zlib's deflate as the codec used it: one state, reset between images.
void ZlibDeflate(z_stream& z, const TBuffer& in, TBuffer& out) {
    deflateReset(&z);
    out.resize(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
}

bool ZlibInflate(z_stream& z, const TBuffer& in, TBuffer& out) {
    inflateReset(&z);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    return inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == out.size();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct TStreams {
    z_stream deflater{}, inflater{};
    TStreams() {
        deflateInit2(&deflater, kLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        inflateInit(&inflater);
    }
    ~TStreams() {
        deflateEnd(&deflater);
        inflateEnd(&inflater);
    }
};

void BM_DeflateIconImagesLibdeflateVsZlib(benchmark::State& state) {
    const TImages& images = Images();
    if (!images.error.isEmpty()) return state.SkipWithError(qPrintable(images.error));
    const std::vector<TBuffer>& in = images.filtered[state.range(0)];
    TStreams z;
    TBuffer a, b, back;
    double zlibBytes = 0, ourBytes = 0;
    for (const TBuffer& rows : in) {
        ZlibDeflate(z.deflater, rows, a);
        wholedeflate::Compress(rows.data(), rows.size(), kLevel, b);
        back.resize(rows.size());
        if (!ZlibInflate(z.inflater, b, back) || back != rows) return state.SkipWithError("libdeflate's stream does not inflate to the rows");
        zlibBytes += double(a.size());
        ourBytes += double(b.size());
    }
    double zlibTime = 0, ourTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const TBuffer& rows : in) ZlibDeflate(z.deflater, rows, a);
        zlibTime += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const TBuffer& rows : in) wholedeflate::Compress(rows.data(), rows.size(), kLevel, b);
        ourTime += Seconds(start);
        benchmark::DoNotOptimize(b.data());
    }
    const double n = double(state.iterations());
    state.counters["images"] = double(in.size());
    state.counters["zlib_ms"] = zlibTime / n * 1e3;
    state.counters["libdeflate_ms"] = ourTime / n * 1e3;
    state.counters["zlib_bytes"] = zlibBytes;
    state.counters["libdeflate_bytes"] = ourBytes;
    state.counters["time libdeflate/zlib"] = zlibTime > 0 ? ourTime / zlibTime : 0;
    state.counters["bytes libdeflate/zlib"] = zlibBytes > 0 ? ourBytes / zlibBytes : 0;
}

void BM_InflateIconImagesLibdeflateVsZlib(benchmark::State& state) {
    const TImages& images = Images();
    if (!images.error.isEmpty()) return state.SkipWithError(qPrintable(images.error));
    const std::vector<TBuffer>& rows = images.filtered[state.range(0)];
    TStreams z;
    // zlib's streams, as the files hold them.
    std::vector<TBuffer> in(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) ZlibDeflate(z.deflater, rows[i], in[i]);
    std::vector<TBuffer> out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        out[i].resize(rows[i].size());
        if (!ZlibInflate(z.inflater, in[i], out[i]) || out[i] != rows[i]) return state.SkipWithError("zlib did not inflate the rows");
        std::fill(out[i].begin(), out[i].end(), 0);
        if (!wholedeflate::Decompress(in[i].data(), in[i].size(), out[i].data(), out[i].size()) || out[i] != rows[i])
            return state.SkipWithError("libdeflate did not inflate the rows");
    }
    double zlibTime = 0, ourTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < in.size(); ++i) ZlibInflate(z.inflater, in[i], out[i]);
        zlibTime += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (size_t i = 0; i < in.size(); ++i) wholedeflate::Decompress(in[i].data(), in[i].size(), out[i].data(), out[i].size());
        ourTime += Seconds(start);
        benchmark::DoNotOptimize(out.data());
    }
    const double n = double(state.iterations());
    state.counters["images"] = double(in.size());
    state.counters["zlib_ms"] = zlibTime / n * 1e3;
    state.counters["libdeflate_ms"] = ourTime / n * 1e3;
    state.counters["time libdeflate/zlib"] = zlibTime > 0 ? ourTime / zlibTime : 0;
}

} // namespace

// Argument 0: Sub on every row; 1: the filter of least sum per row.
BENCHMARK(BM_DeflateIconImagesLibdeflateVsZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(10));
BENCHMARK(BM_InflateIconImagesLibdeflateVsZlib)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(10));
