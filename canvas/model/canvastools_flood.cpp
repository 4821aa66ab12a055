// The flood fill: the region of exactly the clicked pixel's value, 4-connected, found by an
// iterative scanline fill on a byte plane (images reach thousands of pixels a side, so no
// recursion), then painted as a coverage bitmap.
#include "canvas/model/canvastools.h"

#include "platform/colormatch.h"

#include <vector>

namespace glint {

namespace {

constexpr uint8_t Candidate = 128, Filled = 255;

// Marks every pixel equal to the seed pixel with Candidate: the colour (not the index: two palette
// entries may hold one colour) and the mask bit.
void MarkMatches(const TBitmap& image, const TBitmap* mask, TPoint seed, TBitmap& plane)
{
    const int w = image.Width(), h = image.Height();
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

// Fills with Filled the 4-connected region of pixels that matches(x, y) accepts around the seed,
// run by run from a stack of seeds (no recursion); matches must refuse Filled pixels. Returns the
// region's box.
template <typename Matches>
TRect ScanlineFill(std::vector<uint8_t*>& rows, int w, int h, TPoint seed, const Matches& matches)
{
    TRect box{seed.X, seed.Y, seed.X, seed.Y};
    std::vector<TPoint> stack{seed};
    const auto pushRuns = [&](int y, int left, int right) {
        for (int x = left; x <= right; ++x)
            if (matches(x, y) && (x == left || !matches(x - 1, y)))
                stack.push_back({x, y});
    };
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        if (!matches(p.X, p.Y))
            continue;
        int left = p.X, right = p.X;
        while (left > 0 && matches(left - 1, p.Y))
            --left;
        while (right + 1 < w && matches(right + 1, p.Y))
            ++right;
        uint8_t* row = rows[size_t(p.Y)];
        std::fill(row + left, row + right + 1, Filled);
        box = {std::min(box.Left, left), std::min(box.Top, p.Y), std::max(box.Right, right), std::max(box.Bottom, p.Y)};
        if (p.Y > 0)
            pushRuns(p.Y - 1, left, right);
        if (p.Y + 1 < h)
            pushRuns(p.Y + 1, left, right);
    }
    return box;
}

} // namespace

TRect FloodRegion(const TBitmap& image, const TBitmap* mask, TPoint seed, TBitmap& coverage)
{
    const int w = image.Width(), h = image.Height();
    if (coverage.PixelFormat() != pf8bit)
        coverage.SetPixelFormat(pf8bit);
    coverage.SetSize(w, h);
    std::vector<uint8_t*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = coverage.ScanLine(y);

    if (image.PixelFormat() == pf32bit) {
        // The 32-bit value is compared where the fill reaches, so only the region and its border
        // are read.
        for (uint8_t* row : rows)
            std::fill_n(row, w, uint8_t(0));
        std::vector<const uint32_t*> pixels(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            pixels[size_t(y)] = reinterpret_cast<const uint32_t*>(image.ScanLine(y));
        const uint32_t want = pixels[size_t(seed.Y)][seed.X];
        return ScanlineFill(rows, w, h, seed, [&](int x, int y) {
            return rows[size_t(y)][x] == 0 && pixels[size_t(y)][x] == want;
        });
    }
    MarkMatches(image, mask, seed, coverage);
    const TRect box = ScanlineFill(rows, w, h, seed, [&](int x, int y) { return rows[size_t(y)][x] == Candidate; });
    for (uint8_t* row : rows)
        for (int x = 0; x < w; ++x)
            row[x] = row[x] == Filled ? Filled : 0;
    return box;
}

namespace {

class TFloodTool : public TCanvasTool {
public:
    using TCanvasTool::TCanvasTool;
    void Press(const TToolEvent& e) override
    {
        Fill(e.Pixel, host_.SavedShift);
        host_.RememberHover(e.Pixel);
    }
    void Move(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Hover(const TToolEvent& e) override { host_.HoverCell(e.Pixel); }
    void Release(const TToolEvent&) override {}

private:
    // The region of the pixel's value, painted in the button's colours; with Shift the gradient
    // spans the whole image instead of the region.
    void Fill(TPoint pixel, TShiftState shift)
    {
        TPixelCanvas& box = Box();
        TBitmap* image = box.CurrentImage();
        if (!image || pixel.X < 0 || pixel.Y < 0 || pixel.X >= image->Width() || pixel.Y >= image->Height())
            return;
        const TButtonAlphas c = box.ButtonColorsAlpha(shift);
        box.Road().Edit(QStringLiteral("Flood"), [&] {
            auto work = NewGrayBitmap8();
            const TRect filled = FloodRegion(*image, box.HasLayers() ? nullptr : box.Mask(), pixel, *work);
            PaintCoverageBitmap(box, *work, *image, host_.TargetMask(), 0, 0,
                                (shift & ssShift) ? host_.WholeImage() : filled, c.Paint, c.Other, c.PaintAlpha,
                                c.OtherAlpha, 0, 0);
        });
    }
};

} // namespace

std::unique_ptr<TCanvasTool> MakeFloodTool(TCanvasTools& host, TToolMode mode)
{
    return std::make_unique<TFloodTool>(host, mode);
}

} // namespace glint
