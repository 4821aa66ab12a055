// Animated cursor files: load, look at every step's frame and rate, save, and load the saved
// file again with the same counts.
#include "iconformats/animatedcursor.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <cstdint>
#include <cstdlib>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TAnimatedCursor cursor;
    try {
        TSpanStream in(data, int64_t(size));
        cursor.LoadFromStream(in);
    } catch (const Exception&) {
        return 0;
    }
    if (cursor.Sequence.Count() != cursor.Rates.Count()) abort();
    for (int i = 0; i < cursor.Sequence.Count(); ++i) {
        if (!cursor.GetStepFrame(i)) abort();
        (void)cursor.GetStepImage(i);
        (void)cursor.Rates.GetItem(i);
    }
    TMemoryStream saved;
    try {
        cursor.SaveToStream(saved);
    } catch (const Exception&) {
        return 0; // a frame whose images cannot be written
    }
    if (saved.Size() > int64_t(TAnimatedCursor::MaxRiffSize)) return 0;
    TAnimatedCursor again;
    saved.SetPosition(0);
    try {
        again.LoadFromStream(saved);
    } catch (const Exception&) {
        return 0;
    }
    // A frame without images is written as an empty chunk, which reads as no frame.
    int withImages = 0;
    for (int i = 0; i < cursor.GetFrameCount(); ++i) withImages += cursor.GetFrameImage(i) ? 1 : 0;
    if (again.GetFrameCount() != withImages) abort();
    if (withImages == cursor.GetFrameCount() && again.Sequence.Count() != cursor.Sequence.Count()) abort();
    return 0;
}
