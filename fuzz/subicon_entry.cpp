// Icon images made from directory entries and their data, then rendered, compared and packed:
// damaged data gives an error or an image without data, never a crash.
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

using namespace glint;

namespace {
void Exercise(TIconImage& image) {
    TBitmap flat, colour, mask;
    image.Render(&flat, &colour, 0x00FF00, &mask);
    (void)image.GetDescription();
    // Comparing and packing large images is real work on what already rendered, not a reader.
    if (int64_t(image.GetWidth()) * image.GetHeight() > 128 * 128) return;
    (void)image.IsSameImage(image);
    TIconImage packed;
    image.PackPNG(packed);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An icon directory: 6-byte header, entries, data at their offsets.
    try {
        TSpanStream stream(data, int64_t(size));
        if (size >= 6) {
            stream.SetPosition(6);
            auto image = IconImageFromEntry(stream);
            Exercise(*image);
        }
    } catch (const Exception&) {
    }
    // A 12-byte entry followed by its data.
    try {
        if (size >= 12) {
            TSpanStream stream(data, int64_t(size));
            const TIconDirEntry entry = TIconDirEntry::Decode(data);
            stream.SetPosition(12);
            auto image = IconImageFromEntryData(stream, entry);
            Exercise(*image);
        }
    } catch (const Exception&) {
    }
    // The bytes as the data of one image.
    try {
        TSpanStream stream(data, int64_t(size));
        auto image = IconImageFromStream(stream);
        Exercise(*image);
    } catch (const Exception&) {
    }
    // The bytes as an image record and as bitmap streams.
    try {
        TSpanStream stream(data, int64_t(size));
        TIconImage image;
        image.ReadFromStream(stream);
        Exercise(image);
    } catch (const Exception&) {
    }
    try {
        TSpanStream stream(data, int64_t(size));
        TIcon icon;
        icon.Images().AddBitmapStreams(stream, nullptr, 0, int64_t(size));
        Exercise(*icon.Images().Get(0));
    } catch (const Exception&) {
    }
    return 0;
}
