// The flood fill: the region of exactly the clicked pixel's value, 4-connected, found by an
// iterative scanline fill on a byte plane (images reach thousands of pixels a side, so no
// recursion), then painted as a coverage bitmap.
#include "canvas/icotools.h"

#include "platform/ColorMatch.h"

#include <vector>

namespace glint {

namespace {

constexpr uint8_t Candidate = 128, Filled = 255;

// Marks every pixel equal to the seed pixel with Candidate.
void MarkMatches(const TBitmap& image, const TBitmap* mask, TPoint seed, TBitmap& plane)
{
    const int w = image.Width(), h = image.Height();
    if (image.PixelFormat() == pf32bit) {
        const uint32_t want = GetStored(image.ScanLine(seed.Y), seed.X, pf32bit);
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(image.ScanLine(y));
            uint8_t* out = plane.ScanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = row[x] == want ? Candidate : 0;
        }
        return;
    }
    // Below 32 bits: the colour (not the index: two entries may hold one colour) and the mask bit.
    std::vector<uint32_t> colours(static_cast<size_t>(w)), bits(static_cast<size_t>(w), 0);
    ReadRowBGRA(image, seed.Y, colours.data());
    const uint32_t wantColour = colours[size_t(seed.X)] & 0xFFFFFF;
    uint32_t wantBit = 0;
    const bool masked = mask && mask->Width() >= w && mask->Height() >= h;
    if (masked) {
        ReadRowBGRA(*mask, seed.Y, bits.data());
        wantBit = bits[size_t(seed.X)] & 0xFFFFFF;
    }
    for (int y = 0; y < h; ++y) {
        ReadRowBGRA(image, y, colours.data());
        if (masked)
            ReadRowBGRA(*mask, y, bits.data());
        uint8_t* out = plane.ScanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = (colours[size_t(x)] & 0xFFFFFF) == wantColour && (bits[size_t(x)] & 0xFFFFFF) == wantBit
                         ? Candidate : 0;
    }
}

} // namespace

TRect FloodRegion(const TBitmap& image, const TBitmap* mask, TPoint seed, TBitmap& coverage)
{
    const int w = image.Width(), h = image.Height();
    if (coverage.PixelFormat() != pf8bit)
        coverage.SetPixelFormat(pf8bit);
    coverage.SetSize(w, h);
    MarkMatches(image, mask, seed, coverage);
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = coverage.ScanLine(y);

    TRect box{seed.X, seed.Y, seed.X, seed.Y};
    // Each entry is a pixel of a run still to be filled; a run is filled whole when popped.
    std::vector<TPoint> stack{seed};
    const auto pushRuns = [&](int y, int left, int right) {
        const uint8_t* row = rows[size_t(y)];
        for (int x = left; x <= right; ++x)
            if (row[x] == Candidate && (x == left || row[x - 1] != Candidate))
                stack.push_back({x, y});
    };
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        uint8_t* row = rows[size_t(p.Y)];
        if (row[p.X] != Candidate)
            continue;
        int left = p.X, right = p.X;
        while (left > 0 && row[left - 1] == Candidate)
            --left;
        while (right + 1 < w && row[right + 1] == Candidate)
            ++right;
        std::fill(row + left, row + right + 1, Filled);
        box = {std::min(box.Left, left), std::min(box.Top, p.Y), std::max(box.Right, right), std::max(box.Bottom, p.Y)};
        if (p.Y > 0)
            pushRuns(p.Y - 1, left, right);
        if (p.Y + 1 < h)
            pushRuns(p.Y + 1, left, right);
    }
    for (int y = 0; y < h; ++y) {
        uint8_t* row = rows[size_t(y)];
        for (int x = 0; x < w; ++x)
            row[x] = row[x] == Filled ? Filled : 0;
    }
    return box;
}

void TCanvasTools::FloodFill(TPoint pixel, TShiftState shift)
{
    TBitmap* image = Box.CurrentImage();
    if (!image || pixel.X < 0 || pixel.Y < 0 || pixel.X >= image->Width() || pixel.Y >= image->Height())
        return;
    const TButtonAlphas c = Box.ButtonColorsAlpha(shift);
    Box.Edit(QStringLiteral("Flood"), [&] {
        auto work = NewGrayBitmap8();
        const TRect filled = FloodRegion(*image, Box.HasLayers() ? nullptr : Box.Mask(), pixel, *work);
        Box.PaintCoverageBitmap(*work, *image, TargetMask(), 0, 0, (shift & ssShift) ? WholeImage() : filled, c.Paint,
                                c.Other, c.PaintAlpha, c.OtherAlpha, 0, 0);
    });
}

} // namespace glint
