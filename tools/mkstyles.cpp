// Writes the styles file beside the program: a zip whose one entry is an icon collection of
// styles. Each style holds, for the sizes 16, 24, 32, 48, 128 and 256, a shape mask and an
// overlay for 32-bit results and the same pair for 256-colour results (hard-edged there).
//   mkstyles STYLES-ZIP [SIZE...]    (other sizes than the six make small files, as fuzz seeds)
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/memoryzip.h"
#include "iconformats/iconcollection.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <functional>

using namespace glint;

namespace {

std::vector<int> Sizes = {16, 24, 32, 48, 128, 256};
constexpr int Samples = 4;

// Coverage of a shape over each pixel, 4 x 4 samples; the shape is tested in pixel units.
using TInside = std::function<bool(double x, double y, int size)>;

void Coverage(TBitmap& b, int size, const TInside& inside, uint32_t colour, bool hard)
{
    SetupBitmap32Filled(b, size, size, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < Samples; ++sy)
                for (int sx = 0; sx < Samples; ++sx)
                    hits += inside(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples, size);
            int alpha = hits * 255 / (Samples * Samples);
            if (hard)
                alpha = alpha >= 128 ? 255 : 0;
            if (alpha > 0)
                SetPixel32(b, x, y, (colour & 0xFFFFFF) | uint32_t(alpha) << 24);
        }
}

bool InCircle(double x, double y, int size)
{
    const double c = size / 2.0;
    return (x - c) * (x - c) + (y - c) * (y - c) <= c * c;
}

bool InRoundedSquare(double x, double y, int size)
{
    const double r = std::max(2.0, size / 5.0);
    const double cx = std::clamp(x, r, size - r), cy = std::clamp(y, r, size - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A white shine fading from the top to the middle, inside a rounded square.
void Gloss(TBitmap& b, int size, bool hard)
{
    SetupBitmap32Filled(b, size, size, 0);
    if (hard)
        return;  // 256-colour results cannot hold a soft shine
    const int half = std::max(1, size / 2);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < size; ++x)
            if (InRoundedSquare(x + 0.5, y + 0.5, size)) {
                const int alpha = 110 * (half - y) / half;
                SetPixel32(b, x, y, 0x00FFFFFFu | uint32_t(alpha) << 24);
            }
}

std::unique_ptr<TIcon> Style(const TInside& shape, bool gloss)
{
    auto entry = std::make_unique<TIcon>();
    for (int size : Sizes)
        for (bool hard : {false, true}) {
            TBitmap mask, overlay;
            Coverage(mask, size, shape, 0xFFFFFF, hard);
            if (gloss)
                Gloss(overlay, size, hard);
            else
                SetupBitmap32Filled(overlay, size, size, 0);
            entry->Images().AddBitmap(mask, nullptr, 0);
            entry->Images().AddBitmap(overlay, nullptr, 0);
            if (size >= 128) {
                const int n = entry->Images().Count();
                entry->Images()[n - 1]->Packed = entry->Images()[n - 2]->Packed = true;
            }
        }
    return entry;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkstyles STYLES-ZIP [SIZE...]\n");
        return 2;
    }
    if (argc > 2) {
        Sizes.clear();
        for (int i = 2; i < argc; ++i)
            Sizes.push_back(std::clamp(std::atoi(argv[i]), 1, 256));
    }
    try {
        TIconList styles;
        styles.AddIcon(QStringLiteral("Circle"), Style(InCircle, false));
        styles.AddIcon(QStringLiteral("Rounded square"), Style(InRoundedSquare, false));
        styles.AddIcon(QStringLiteral("Glossy"), Style(InRoundedSquare, true));
        TMemoryStream collection;
        WriteIconCollectionStream(collection, styles, TLibrarySources());
        TZipMemoFile zip;
        zip.SetEntryData(zip.AddEntry(QStringLiteral("styles.icc")), collection.Bytes());
        zip.SaveToFile(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "mkstyles: %s\n", e.what());
        return 1;
    }
    return 0;
}
