// The preview pane's arithmetic and pictures; the widgets that show them live in the editor.
#include "editors/model/iconeditor_preview.h"

#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/gifimage.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/aniimage.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace glint {

// With a right panel of 800, a new height of 476 leaves exactly 324 and is refused. A height of
// 477 leaves 323 and passes only if the pane was taller before, so a pane that is already too tall
// can still be made smaller.
bool PreviewHeightAccepted(int rightHeight, int oldHeight, int newHeight)
{
    const int above = rightHeight - newHeight;
    return above > PreviewRoomAbove || (above < PreviewRoomAbove && newHeight < oldHeight);
}

// The minimum is applied last and so wins over both upper limits. Side 48 gives 52, raised to 70;
// side 256 in a panel of 500 gives 260, cut to 173.
int FitPreviewHeight(int bestSide, int rightHeight)
{
    return std::max(PreviewPanelMinimum, std::min(std::min(bestSide + 4, 260), rightHeight - 327));
}

bool IsTabBarImage(int previewMode, int width, int height, int bits)
{
    return previewMode == 1 && width == height && bits == 32 &&
           (width == 20 || width == 30 || width == 40 || width == 60);
}

// The order of the tests decides: layer view beats the tab bar, and a small 32-bit image gets
// SmallIcon before its depth is looked at. Both sides must be within the limit, so 126 x 127 at 32
// bits gives Alpha.
TPreviewLook ChoosePreviewLook(bool layerView, bool tabBar, int width, int height, int bits)
{
    if (layerView)
        return TPreviewLook::Layers;
    if (tabBar)
        return TPreviewLook::TabBar;
    if (width <= PreviewSystemIconLimit && height <= PreviewSystemIconLimit)
        return TPreviewLook::SmallIcon;
    return bits == 32 ? TPreviewLook::Alpha : TPreviewLook::AndXor;
}

namespace {

// The classic icon drawing onto a 24-bit target at the top-left: the target AND the mask, then
// XOR the colour, so a masked black pixel keeps the target and a masked white one inverts it.
void DrawAndXor(const TBitmap& image, const TBitmap* mask, TBitmap& target)
{
    // Palette and 24-bit images are read directly; other depths through a 24-bit copy.
    std::unique_ptr<TBitmap> copy;
    // Points either at the caller's image or at the copy, which lives until the function returns.
    const TBitmap* colour = &image;
    const TPixelFormat f = image.PixelFormat();
    const bool paletted = f == pf1bit || f == pf4bit || f == pf8bit;
    if (!paletted && f != pf24bit) {
        copy = image.Clone();
        copy->SetPixelFormat(pf24bit);
        colour = copy.get();
    }
    // The colour table, black past its end (blue in the low byte).
    std::array<uint32_t, 256> table{};
    const std::span<const uint32_t> entries = image.ColorTable();
    std::copy_n(entries.begin(), std::min<size_t>(entries.size(), table.size()), table.begin());
    const int bits = image.BitsPerPixel();
    // A mask that is smaller than the image or not 1-bit is ignored and the image drawn opaque;
    // this also keeps the mask reads below inside its rows.
    const bool useMask = mask && mask->Width() >= image.Width() && mask->Height() >= image.Height() &&
                         mask->PixelFormat() == pf1bit;
    // Clipped to the smaller of the two bitmaps, so neither is read or written past its edge.
    const int w = std::min(image.Width(), target.Width()), h = std::min(image.Height(), target.Height());
    if (w <= 0 || h <= 0)
        return;
    // Each line is first decoded to blue-low colour values, so one loop can combine every depth
    // with the target.
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = colour->ScanLine(y);
        if (paletted && bits == 8) {
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = table[s[x]];
        } else if (paletted) {
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 10 reads byte 1 shifted by 5.
                const int shift = 8 - bits - (x * bits) % 8;
                row[size_t(x)] = table[(s[size_t(x) * size_t(bits) / 8] >> shift) & ((1u << bits) - 1)];
            }
        } else {
            // Pixels of 24 bits are stored blue first, so packing them this way matches the layout
            // of the table entries.
            for (int x = 0; x < w; ++x)
                row[size_t(x)] = uint32_t(s[3 * x]) | uint32_t(s[3 * x + 1]) << 8 | uint32_t(s[3 * x + 2]) << 16;
        }
        const uint8_t* m = useMask ? mask->ScanLine(y) : nullptr;
        uint8_t* out = target.ScanLine(y);
        for (int x = 0; x < w; ++x, out += 3) {
            const uint32_t bgr = row[size_t(x)];
            // A set mask bit keeps the target, so the colour is XORed into it. A clear bit would
            // zero the target first, and XOR with zero is the colour itself, hence the plain store
            // in the other branch.
            if (m && ((m[x >> 3] >> (7 - (x & 7))) & 1)) {
                out[0] ^= uint8_t(bgr);
                out[1] ^= uint8_t(bgr >> 8);
                out[2] ^= uint8_t(bgr >> 16);
            } else {
                out[0] = uint8_t(bgr);
                out[1] = uint8_t(bgr >> 8);
                out[2] = uint8_t(bgr >> 16);
            }
        }
    }
}

void DrawImage(const TBitmap& image, const TBitmap* mask, TBitmap& target)
{
    // At 32 bits the alpha channel decides what is transparent and the mask is not consulted.
    if (image.PixelFormat() == pf32bit)
        DrawBitmap32Over(image, target);
    else
        DrawAndXor(image, mask, target);
}

} // namespace

void FlattenForPreview(const TBitmap& image, const TBitmap* mask, TColor colour, TBitmap& target)
{
    // DrawAndXor writes three bytes per pixel, so the target must be 24-bit before anything is
    // drawn.
    target.SetPixelFormat(pf24bit);
    target.SetSize(image.Width(), image.Height());
    if (image.PixelFormat() == pf32bit) {
        DrawBitmap32OnColor(image, target, colour);
        return;
    }
    // Needed on this path only, since DrawBitmap32OnColor receives the colour itself. The fill
    // must come first because masked pixels are combined with what is already there.
    target.Canvas().Brush.Color = colour;
    target.Canvas().FillRect(TRect{0, 0, target.Width(), target.Height()});
    DrawAndXor(image, mask, target);
}

void RenderPreview(TBitmap& preview, const TPreviewSource& source, const TPreviewBackground& background,
                   int paneWidth, int paneHeight)
{
    // The composed layers replace the image entirely, so the size and depth used below are theirs
    // too.
    const TBitmap* image = source.Layers ? source.Layers : source.Image;
    if (!image || image->Empty()) {
        // A preview of size 0 x 0 is how the caller learns that there is nothing to show.
        preview.SetSize(0, 0);
        return;
    }
    const TPreviewLook look = ChoosePreviewLook(source.Layers != nullptr, source.TabBar, image->Width(),
                                                image->Height(), image->BitsPerPixel());
    // A 30 x 30 tab-bar icon gives a 32 x 32 preview.
    const int grow = look == TPreviewLook::TabBar ? 2 : 0;
    const int w = image->Width() + grow, h = image->Height() + grow;
    preview.SetPixelFormat(pf24bit);
    preview.SetSize(w, h);
    const TRect all{0, 0, w, h};
    // Without a fill colour, layer view falls through to the same pattern as the other looks.
    if (look == TPreviewLook::Layers && source.LayerFill != ColorNone) {
        preview.Canvas().Brush.Color = source.LayerFill;
        preview.Canvas().FillRect(all);
    } else {
        FillPatternRect(preview, all, background.Pattern, background.Color1, background.Color2, 0, 0);
    }
    switch (look) {
    case TPreviewLook::TabBar: {
        // The tile drawing gets its own 32-bit copy, so the source bitmap stays untouched.
        TBitmapFix32 tile;
        tile.Bitmap().Assign(*image);
        DrawGraphicTileStyle(tile, preview, 0, 0);
        break;
    }
    case TPreviewLook::Layers:
    case TPreviewLook::Alpha:
        DrawBitmap32Over(*image, preview);
        break;
    case TPreviewLook::SmallIcon:
    case TPreviewLook::AndXor:
        // Both draw as the system draws an icon: alpha for 32-bit, else AND and XOR.
        DrawImage(*image, source.Mask, preview);
        break;
    }
    // A picture 48 wide stays whole in a pane of 100 and is cut to 36 in a pane of 40. The lower
    // bound keeps a pane narrower than 4 from giving a negative size.
    const int cutW = std::clamp(paneWidth - 4, 0, w), cutH = std::clamp(paneHeight - 4, 0, h);
    if (cutW != w || cutH != h)
        preview.SetSize(cutW, cutH);
}

int SteppedFrameTime(int time, int step)
{
    // A step that would leave the range is dropped, not clamped: 995 plus 10 stays 995.
    const int next = time + step;
    return next >= MinFrameTime && next <= MaxFrameTime ? next : time;
}

QString TotalTimeText(std::span<const int> rates)
{
    // Summed in a wider type so that a long list of rates does not overflow an int.
    long long total = 0;
    for (int r : rates)
        total += r;
    // Rounded while still in hundredths: 100 jiffs give 166.67, then 167, then 1.67 seconds.
    const double seconds = std::nearbyint(double(total) * 100.0 / 60.0) / 100.0;
    // %g of the C library reads the locale; print by hand in the C locale's form.
    char text[64];
    std::snprintf(text, sizeof text, "%g", seconds);
    for (char* p = text; *p; ++p)
        if (*p == ',')
            *p = '.';
    return QStringLiteral("%1 jiffs = %2 seconds").arg(total).arg(QString::fromLatin1(text));
}

namespace {

// Starts from a fresh picture in the panel colour and draws this one frame, so nothing of earlier
// frames carries over.
QImage GifFramePicture(const TGIFImage& gif, const TGIFSubImage& frame, TColor panel)
{
    // At least 1 x 1, because a QImage with a zero side is null and has no rows to fill.
    const int w = std::max(gif.Width(), 1), h = std::max(gif.Height(), 1);
    QImage picture(w, h, QImage::Format_RGB32);
    const TColor rgb = ColorToRGB(panel);
    // TColor keeps red in its low byte while QRgb keeps blue there, so the channels are taken
    // apart and passed by name.
    picture.fill(qRgb(int(rgb & 0xFF), int(rgb >> 8 & 0xFF), int(rgb >> 16 & 0xFF)));
    // The frame's own colour table takes precedence; the global one serves frames without one.
    const TGIFColorMap& map = frame.ColorMap.empty() ? gif.GlobalColorMap : frame.ColorMap;
    const TGIFGraphicControlExtension* control = frame.GraphicControl();
    // No palette index equals -1, so without a transparent colour the comparison below never
    // matches.
    const int transparent = control && control->Transparent ? control->TransparentColorIndex : -1;
    for (int y = 0; y < frame.Height(); ++y) {
        const int ty = frame.Top + y;
        if (ty < 0 || ty >= h)
            continue;
        const uint8_t* row = frame.Row(y);
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(ty));
        for (int x = 0; x < frame.Width(); ++x) {
            const int tx = frame.Left + x;
            // Pixels outside the picture, transparent ones and indices past the colour table leave
            // the panel colour showing.
            if (tx < 0 || tx >= w || row[x] == transparent || row[x] >= map.size())
                continue;
            const TColor c = map[row[x]];
            out[tx] = qRgb(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
        }
    }
    return picture;
}

} // namespace

std::vector<TPreviewFrame> BuildPreviewFrames(const TAniProject& project, TColor panel)
{
    TGIFImage gif;
    BuildAniPreviewGif(project, gif, panel);
    std::vector<TPreviewFrame> frames;
    for (int i = 0; i < gif.ImageCount(); ++i) {
        const TGIFSubImage& frame = gif.Images(i);
        const TGIFGraphicControlExtension* control = frame.GraphicControl();
        // GIF delays count hundredths of a second, so 5 becomes 50 ms. A frame without a control
        // extension gets 0.
        frames.push_back({GifFramePicture(gif, frame, panel), control ? control->Delay * 10 : 0});
    }
    return frames;
}

QImage PreviewFramePicture(const TBitmap& image, const TBitmap* mask, TColor panel)
{
    // Blending directly saves the intermediate bitmap; an empty image takes the general path
    // below.
    if (image.PixelFormat() == pf32bit && !image.Empty()) {
        // Blended straight into the picture's rows: RGB32 is the pixel order with byte 3 at 0xFF.
        QImage picture(image.Width(), image.Height(), QImage::Format_RGB32);
        // QImage is null when its memory could not be allocated, and its rows must not be written
        // then.
        if (picture.isNull())
            return picture;
        // One row of panel colour serves as the background of every line. SwapRB moves red from
        // the low byte to where RGB32 has it: 0x0000FF becomes 0xFF0000.
        const std::vector<uint32_t> under(size_t(image.Width()), SwapRB(ColorToRGB(panel) & 0xFFFFFF));
        for (int y = 0; y < image.Height(); ++y)
            BlendRowRGBOver(reinterpret_cast<const uint32_t*>(image.ScanLine(y)), under.data(),
                            reinterpret_cast<uint32_t*>(picture.scanLine(y)), image.Width());
        return picture;
    }
    TBitmap flat;
    FlattenForPreview(image, mask, panel, flat);
    // Converted so that both paths return the same pixel format.
    return BitmapToQImage(flat).convertToFormat(QImage::Format_RGB32);
}

} // namespace glint
