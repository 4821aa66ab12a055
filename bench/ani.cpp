// ANI load and save per frame at 50 and 400 frames of 32 x 32 (goal: the time per frame at 400
// within 1.2x of that at 50), beside reading the same frames as separate cursor streams with
// LoadCursorFromStream in the same run (goal: within 1.3x). Before timing, both readings give
// back the frames' pictures.
#include "bench/compare.h"
#include "bench/ten_icon.h"
#include "iconformats/animatedcursor.h"
#include "platform/bitmap.h"
#include "platform/streams.h"
#include <benchmark/benchmark.h>

using namespace glint;

namespace {

// The picture depends on k alone, so DiffersFromMade can rebuild it for comparison. The colour
// bytes repeat every 256 frames and the alpha every 3, so no two of the 400 frames are alike and a
// swapped frame shows up.
std::unique_ptr<TIcon> Frame(int k) {
    TBitmap colour(32, 32, pf32bit);
    for (int y = 0; y < 32; ++y) {
        uint8_t* row = colour.ScanLine(y);
        for (int x = 0; x < 32; ++x) {
            // The cast wraps at 256: x = 31 with k = 399 gives 647, stored as 135.
            row[4 * x] = uint8_t(x * 8 + k);
            row[4 * x + 1] = uint8_t(y * 8);
            row[4 * x + 2] = uint8_t(k * 3);
            // Every third diagonal is fully transparent, the rest opaque: x = 1, y = 2, k = 0 sums
            // to 3 and gives 0.
            row[4 * x + 3] = uint8_t((x + y + k) % 3 ? 255 : 0);
        }
    }
    auto frame = std::make_unique<TAdvancedCursor>();
    frame->Images().AddBitmap(colour, nullptr, 0);
    frame->Images()[0]->HotSpotX = 3;
    return frame;
}

// The input comes from the program's own SaveToStream, held in memory, so no disk access enters
// the timings.
QByteArray AniOf(int frames) {
    TAnimatedCursor cursor;
    for (int k = 0; k < frames; ++k) cursor.AddFrame(Frame(k), QString());
    TMemoryStream s;
    cursor.SaveToStream(s);
    return s.Bytes();
}

// The rate is iterations times frames / 1e6 per second, that is, frames per microsecond; kInvert
// turns it into microseconds per frame. For 50 frames in 100 us the rate is 0.5 and the counter
// shows 2.
void PerFrame(benchmark::State& state, int frames) {
    state.counters["us/frame"] = benchmark::Counter(double(frames) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Empty when the frame holds the picture Frame(k) made; else what differs.
QString DiffersFromMade(const TIcon& frame, int k) {
    const bench::TPixelsList got = bench::DecodeImages(frame), made = bench::DecodeImages(*Frame(k));
    // Exactly one image is required on both sides before element 0 of each list is read.
    if (got.size() != 1 || made.size() != 1) return QStringLiteral("frame %1 holds %2 images").arg(k).arg(got.size());
    const QString differs = bench::DiffPictures(bench::ToQImage(*got[0]), bench::ToQImage(*made[0]));
    return differs.isEmpty() ? differs : QStringLiteral("frame %1: %2").arg(k).arg(differs);
}

void BM_AniLoad(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QByteArray file = AniOf(frames);
    {
        TAnimatedCursor cursor;
        TSpanStream s(file);
        cursor.LoadFromStream(s);
        // Checked first, so that the GetFrame calls below stay within the count.
        if (cursor.GetFrameCount() != frames) return state.SkipWithError("frames lost");
        for (int k = 0; k < frames; ++k) {
            const QString differs = DiffersFromMade(*cursor.GetFrame(k), k);
            if (!differs.isEmpty()) return state.SkipWithError(qPrintable(differs));
        }
    }
    // Cursor and stream are new in each pass, so making and freeing the frames is part of the
    // time.
    for (auto _ : state) {
        TAnimatedCursor cursor;
        TSpanStream s(file);
        cursor.LoadFromStream(s);
        benchmark::DoNotOptimize(cursor.GetFrameCount());
    }
    PerFrame(state, frames);
}

// Loading happens once, before the loop; the timed part saves that same cursor again and again,
// each time into an empty stream.
void BM_AniSave(benchmark::State& state) {
    const int frames = int(state.range(0));
    const QByteArray file = AniOf(frames);
    TAnimatedCursor cursor;
    TSpanStream in(file);
    cursor.LoadFromStream(in);
    for (auto _ : state) {
        TMemoryStream s;
        cursor.SaveToStream(s);
        benchmark::DoNotOptimize(s.Size());
    }
    PerFrame(state, frames);
}

// The reference for BM_AniLoad: the same frames, each in a cursor stream of its own, without the
// animated file around them.
void BM_SeparateCursorStreams(benchmark::State& state) {
    const int frames = int(state.range(0));
    std::vector<QByteArray> streams;
    for (int k = 0; k < frames; ++k) {
        TMemoryStream s;
        Frame(k)->SaveCursorToStream(s);
        streams.push_back(s.Bytes());
    }
    // The check runs outside the timed loop and uses cursors of its own, so the loop below starts
    // from the bytes again.
    for (int k = 0; k < frames; ++k) {
        TAdvancedCursor frame;
        TSpanStream s(streams[size_t(k)]);
        frame.LoadCursorFromStream(s);
        const QString differs = DiffersFromMade(frame, k);
        if (!differs.isEmpty()) return state.SkipWithError(qPrintable(differs));
    }
    for (auto _ : state) {
        // Kept, as the animated cursor keeps its frames.
        std::vector<std::unique_ptr<TAdvancedCursor>> loaded;
        for (const QByteArray& bytes : streams) {
            auto frame = std::make_unique<TAdvancedCursor>();
            TSpanStream s(bytes);
            frame->LoadCursorFromStream(s);
            loaded.push_back(std::move(frame));
        }
        benchmark::DoNotOptimize(loaded.data());
    }
    PerFrame(state, frames);
}

} // namespace

// The same two counts for all three, so the time per frame can be compared between 50 and 400 and,
// at each count, between the animated file and the separate streams.
BENCHMARK(BM_AniLoad)->Arg(50)->Arg(400);
BENCHMARK(BM_AniSave)->Arg(50)->Arg(400);
BENCHMARK(BM_SeparateCursorStreams)->Arg(50)->Arg(400);
