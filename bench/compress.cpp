// Speed of the container's coders, and our -lh5- expansion against libarchive's on the same
// stream (wrapped in a one-entry LHA archive for libarchive).
#include "bench/smoke.h"
#include "foundation/compression.h"
#include "tests/support/LhaArchive.h"
#include <QFile>
#include <QRandomGenerator>
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <stdexcept>

using namespace glint;

namespace {

// Mixed data like the program meets: text, a program binary, and runs.
const QByteArray& Sample() {
    static const QByteArray data = [] {
        QByteArray b;
        QFile f(QStringLiteral("/usr/bin/cmake"));
        // When the binary cannot be opened or is shorter than asked, the words below make up the
        // difference, so the sample still reaches its size. Its contents, and so the rates, then
        // differ between machines.
        if (f.open(QIODevice::ReadOnly)) b = f.read(bench::Scale(2 << 20, 128 << 10));
        static const char* const words[] = {"icon ", "cursor ", "palette ", "http://", "www.", ".com/", "\n",
                                            "mask ", "glint ", "frame ", "pixel ", "256 ", "32x32 "};
        // The fixed seed repeats the same word sequence in every run. The loop tests the size
        // before it appends, so the text can pass the limit by a few bytes.
        QRandomGenerator gen(42);
        while (b.size() < bench::Scale(4 << 20, 256 << 10)) b += words[gen.bounded(int(std::size(words)))];
        b += QByteArray(bench::Scale(256 << 10, 16 << 10), '\0');
        return b;
    }();
    return data;
}

// The result starts with the container's header, which Expand needs and LhaArchive cuts off.
QByteArray Compressed(TCompressMethod method) {
    TMCompress c;
    TMemoryStream src(Sample());
    TMemoryStream dst;
    c.CompressStream(dst, src, method);
    return dst.TakeBytes();
}

void Expand(const QByteArray& packed, TMemoryStream& out) {
    TMCompress c;
    TSpanStream src(packed);
    // Callers pass the same stream every round; emptied here, it holds just the latest expansion,
    // which they compare with the sample.
    out.Clear();
    c.ExpandStream(out, src);
}

void BM_Compress(benchmark::State& state) {
    const auto method = TCompressMethod(state.range(0));
    state.SetLabel(CompressMethodIdentifier(method).toStdString());
    for (auto _ : state) benchmark::DoNotOptimize(Compressed(method));
    // The rate counts uncompressed bytes, as the expansion rows do, so the rates of different
    // methods and directions can be compared.
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}

void BM_Expand(benchmark::State& state) {
    const auto method = TCompressMethod(state.range(0));
    state.SetLabel(CompressMethodIdentifier(method).toStdString());
    // Packed once before the loop, so that only expansion is timed.
    const QByteArray packed = Compressed(method);
    TMemoryStream out;
    for (auto _ : state) Expand(packed, out);
    if (out.Bytes() != Sample()) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}

// Our stream (the container minus its header) in a level-0 LHA archive.
const QByteArray& LhaArchive() {
    // Kept for the whole run because libarchive reads straight from this memory and does not copy
    // it.
    static const QByteArray archive = test::LhaArchive(
        "data.bin", Compressed(TCompressMethod::IDD).mid(kCompressHeaderSize), Sample());
    return archive;
}

int64_t LibarchiveExtract(QByteArray& out) {
    const QByteArray& a = LhaArchive();
    // A read handle goes through its archive once, so each call opens a new one, and that setup
    // counts in libarchive's time.
    archive* ar = archive_read_new();
    archive_read_support_format_lha(ar);
    if (archive_read_open_memory(ar, a.constData(), size_t(a.size())) != ARCHIVE_OK)
        throw std::runtime_error("libarchive cannot open the archive");
    archive_entry* entry = nullptr;
    if (archive_read_next_header(ar, &entry) != ARCHIVE_OK) throw std::runtime_error("no entry");
    // The expanded size is known beforehand; a buffer reused by the next call already has it and
    // is not reallocated.
    out.resize(Sample().size());
    int64_t total = 0;
    for (;;) {
        // One call may return less than asked. With 1000 bytes to fill and 600 returned, the next
        // call asks for 400 at offset 600; once the buffer is full it asks for 0, gets 0 and the
        // loop ends.
        la_ssize_t n = archive_read_data(ar, out.data() + total, size_t(out.size() - total));
        if (n < 0) throw std::runtime_error(archive_error_string(ar));
        if (n == 0) break;
        total += n;
    }
    // This frees the entry too, which belongs to the handle.
    archive_read_free(ar);
    return total;
}

void BM_Lh5ExpandOurs(benchmark::State& state) {
    const QByteArray packed = Compressed(TCompressMethod::IDD);
    TMemoryStream out;
    for (auto _ : state) Expand(packed, out);
    if (out.Bytes() != Sample()) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}

void BM_Lh5ExpandLibarchive(benchmark::State& state) {
    QByteArray out;
    for (auto _ : state) LibarchiveExtract(out);
    if (out != Sample()) state.SkipWithError("libarchive extracted different bytes");
    state.SetBytesProcessed(int64_t(state.iterations()) * Sample().size());
}

// Both in turn in one loop, after both gave back the original bytes; the counter is our time over
// libarchive's (goal: at most 1.5).
void BM_Lh5ExpandRatio(benchmark::State& state) {
    const QByteArray packed = Compressed(TCompressMethod::IDD);
    TMemoryStream ours;
    QByteArray theirs;
    // This untimed pass also builds the static sample and archive, so the first timed round does
    // not pay for them.
    Expand(packed, ours);
    LibarchiveExtract(theirs);
    if (ours.Bytes() != Sample() || theirs != Sample())
        return state.SkipWithError("an expansion differs from the original bytes");
    double oursSec = 0, theirsSec = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Expand(packed, ours);
        // One reading ends our span and starts libarchive's.
        auto t1 = Clock::now();
        LibarchiveExtract(theirs);
        auto t2 = Clock::now();
        oursSec += std::chrono::duration<double>(t1 - t0).count();
        theirsSec += std::chrono::duration<double>(t2 - t1).count();
    }
    // A ratio of summed times, not a mean of each round's ratios: 30 ms against 20 ms gives 1.5.
    state.counters["ours_over_libarchive"] = theirsSec > 0 ? oursSec / theirsSec : 0;
}

} // namespace

// The method travels as an integer argument and is cast back through state.range(0).
BENCHMARK(BM_Compress)->Arg(int(TCompressMethod::RLE))->Arg(int(TCompressMethod::LZHUF))->Arg(int(TCompressMethod::IDD))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expand)->Arg(int(TCompressMethod::RLE))->Arg(int(TCompressMethod::LZHUF))->Arg(int(TCompressMethod::IDD))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5ExpandOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5ExpandLibarchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lh5ExpandRatio)->Unit(benchmark::kMillisecond);
