/*
 * Composes the printable picture of an image and works out the sizes it needs. RenderPrintImage
 * measures the texts, gets a whole enlargement factor from PrintScale, sizes the target, and then
 * paints in layers: pixels, texts, grids, perspective guides and last the frame. The grids, guides
 * and frame all end in PatternLine, which sets black pixels directly in 24-bit rows.
 * PrintSizeFromPage derives a size from the printer page, and MakePrintThumbnail makes a small
 * preview independently of the rest.
 */
#include "dialogs/model/printoptions_dialog_model.h"

#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace glint {

namespace {

int Nearest(double x) { return int(std::nearbyint(x)); }

// A cosmetic pen's pattern: how many pixels on, then off (0 off: solid).
struct TDash {
    int On, Off;
};
constexpr TDash kSolid{1, 0}, kDotted{3, 3}, kDashed{18, 6};

void PutBlack(TBitmap& b, int x, int y)
{
    // Grid lines and their thick doubles may run past the bitmap; such pixels are dropped here, so
    // callers need not clip.
    if (x < 0 || y < 0 || x >= b.Width() || y >= b.Height())
        return;
    // The bitmap must be 24-bit: the offset counts three bytes to a pixel.
    uint8_t* p = b.ScanLine(y) + x * 3;
    p[0] = p[1] = p[2] = 0;
}

// From (x0, y0) up to, not including, (x1, y1), the pattern restarting with each line.
void PatternLine(TBitmap& b, int x0, int y0, int x1, int y1, TDash dash)
{
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's line in integers: err holds the deviation from the ideal line, and one step may
    // move along both axes. For the dotted pattern, steps 0 to 2 are drawn and 3 to 5 skipped,
    // then it repeats.
    int err = dx + dy, step = 0;
    const int period = dash.On + dash.Off;
    while (x0 != x1 || y0 != y1) {
        if (dash.Off == 0 || step % period < dash.On)
            PutBlack(b, x0, y0);
        ++step;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void GridLine(TBitmap& b, int x0, int y0, int x1, int y1, TDash dash, bool thick, bool vertical)
{
    PatternLine(b, x0, y0, x1, y1, dash);
    if (thick) {
        if (vertical)
            PatternLine(b, x0 + 1, y0, x1 + 1, y1, dash);
        else
            PatternLine(b, x0, y0 + 1, x1, y1 + 1, dash);
    }
}

// The division is whole: 19 x 4 gives 4 and is drawn, 20 x 4 gives 5 and is not. The zero tests
// also guard the division.
bool PerspectiveDrawn(int W, int H) { return W != 0 && H != 0 && W / H <= 4; }

void DrawPerspective(TBitmap& b, int W, int H, int k, int g, bool thick)
{
    const double A = Nearest(4.4 * H), B = Nearest(-0.066 * H);
    const double t0 = std::atan(-0.015), t1 = std::atan(0.3135294117647059);
    // Fewer guides on a small picture: an enlarged height of 16 gives 4 of them, 32 and above
    // gives 8.
    const int n = k * H < 32 ? Nearest(k * H / 4.0) : 8;
    const int bottom = g + H * k, right = g + W * k;
    if (n > 0) {
        const double d = (t1 - t0) / n;
        // The guides are spaced evenly by angle, not by distance. Each lies on y = (A - x) * q + B
        // in source pixels, evaluated at x = 0 for the left end and x = W for the right end.
        for (int i = 1; i <= n; ++i) {
            const double q = std::tan(t0 + i * d);
            int lx = g;
            int ly = Nearest((A * q + B) * k) + g;
            const int ry = Nearest(((A - W) * q + B) * k) + g;
            // A guide that would start below the picture starts on its bottom edge instead, where
            // solving the same equation for y = H gives x. That x grows with q, so once it passes
            // the right edge the remaining guides would too, and the loop can stop.
            if (ly > bottom) {
                ly = bottom;
                lx = Nearest((A - (H - B) / q) * k) + g;
                if (lx > right)
                    break;
            }
            GridLine(b, lx, ly, right, ry, kDashed, thick, false);
        }
    }
    // Only inner verticals are drawn, as the loop below runs from 1 to m - 1: an enlarged width of
    // 16 gives m = 2 and one line at 8.
    const int m = k * W <= 32 ? Nearest(k * W / 8.0) : 8;
    for (int v = 1; v < m; ++v) {
        const int x = Nearest(double(v) * (k * W) / m) + g;
        GridLine(b, x, g, x, bottom, kDashed, thick, true);
    }
}

} // namespace

QString PrintInfoText(const TPrintOptions& o, const TPrintTexts& texts)
{
    if (o.Size && o.BPP)
        return texts.Size + QStringLiteral(", ") + texts.BPP;
    if (o.BPP)
        return texts.BPP;
    if (o.Size)
        return texts.Size;
    return {};
}

int PrintScale(int W, int H, int T)
{
    if (W > T || H > T)
        return 1;
    // A 32 x 48 image with target 2048 gives 2048 / 48 = 42. The inner max guards the division for
    // an empty image, the outer keeps the factor at 1 or more.
    return std::max(1, T / std::max(1, std::max(W, H)));
}

void RenderPrintImage(const TPrintOptions& o, bool thick, const TPrintTexts& texts, const TBitmap& source,
                      TBitmap& target, int T, int s)
{
    const int W = source.Width(), H = source.Height();
    // The texts are measured on the target's canvas with the print font.
    target.SetPixelFormat(pf24bit);
    // The final height depends on the text heights, so a one-pixel bitmap lends its canvas for
    // measuring first.
    target.SetSize(1, 1);
    TCanvas& measure = target.Canvas();
    measure.Font.Size = 2 * s;
    const QString fileText = o.FileName ? texts.FileName : QString();
    const QString info = PrintInfoText(o, texts);
    const int fileH = fileText.isEmpty() ? 0 : measure.TextHeight(fileText);
    const int infoH = info.isEmpty() ? 0 : measure.TextHeight(info);
    int h = 0;
    if (!fileText.isEmpty() && !info.isEmpty())
        h = fileH + infoH + s;
    else
        h = fileH + infoH;

    const bool pixelGrid = o.Grid && W + H <= 128;
    const bool perspective = o.GridP && PerspectiveDrawn(W, H);
    const int k = PrintScale(W, H, T);
    // a is where the image starts, g where the grid starts and e the extra size. Frame and grid
    // together give a = 2, g = 1, e = 3, so a 32-pixel image at factor 10 is 323 wide, with grid
    // lines at 1, 11, 21 and so on.
    int a = 0, g = 0, e = 0;
    if (o.Frame) {
        e = 2;
        a = 1;
        g = 1;
    }
    if (pixelGrid || o.GridL || perspective) {
        ++e;
        ++a;
    }
    const int width = W * k + e;
    int height = H * k + e;
    if (h > 0) {
        // One more spacing separates the image from the texts. From here on h - s is the height of
        // the text block alone, which places the first line below.
        h += s;
        height += h;
    }
    SetupBitmapFilled(target, width, height, pf24bit, clWhite);
    TCanvas& canvas = target.Canvas();
    // Set again on the resized target so that the texts are drawn at the size they were measured
    // with.
    canvas.Font.Size = 2 * s;
    if (W > 0 && H > 0) {
        TBitmap image;
        image.Assign(source);
        image.SetPixelFormat(pf24bit);
        for (int y = 0; y < H * k; ++y) {
            // Each source pixel becomes a k x k block: at k = 10, target columns 0 to 9 all read
            // source column 0.
            const uint8_t* src = image.ScanLine(y / k);
            uint8_t* dst = target.ScanLine(a + y) + a * 3;
            for (int x = 0; x < W * k; ++x)
                std::copy_n(src + (x / k) * 3, 3, dst + x * 3);
        }
    }
    int y = height - (h - s);
    canvas.Brush.Style = bsClear;
    if (!fileText.isEmpty()) {
        canvas.TextOut(std::max(0, width / 2 - canvas.TextWidth(fileText) / 2), y, fileText);
        y += fileH + s;
    }
    if (!info.isEmpty())
        canvas.TextOut(std::max(0, width / 2 - canvas.TextWidth(info) / 2), y, info);

    if (pixelGrid) {
        for (int i = 0; i <= W; ++i)
            GridLine(target, g + k * i, 0, g + k * i, k * H, kDotted, thick, true);
        for (int j = 0; j <= H; ++j)
            GridLine(target, 0, g + k * j, k * W, g + k * j, kDotted, thick, false);
    }
    if (o.GridL) {
        for (int i = 0; i <= W / 8; ++i)
            GridLine(target, g + 8 * k * i, 0, g + 8 * k * i, k * H, kDashed, thick, true);
        for (int j = 0; j <= H / 8; ++j)
            GridLine(target, 0, g + 8 * k * j, k * W, g + 8 * k * j, kDashed, thick, false);
    }
    if (perspective)
        DrawPerspective(target, W, H, k, g, thick);
    if (o.Frame) {
        // The frame encloses the image only and leaves the text strip outside. PatternLine omits
        // its end point, so the four lines run head to tail and each corner is set by the line
        // that starts there.
        const int bottom = height - std::max(h, 0);
        PatternLine(target, 0, 0, width - 1, 0, kSolid);
        PatternLine(target, width - 1, 0, width - 1, bottom - 1, kSolid);
        PatternLine(target, width - 1, bottom - 1, 0, bottom - 1, kSolid);
        PatternLine(target, 0, bottom - 1, 0, 0, kSolid);
    }
}

int PrintSizeFromPage(bool hasPrinter, int pageWidth, int dpi)
{
    if (!hasPrinter)
        return 2048;
    // A page 9920 wide at 1200 dpi gives (9920 - 2400) / 2 = 3760, which is kept; 4960 at 600 dpi
    // gives 1880, which falls back to 2048.
    const int size = dpi > 0 ? (pageWidth - 2 * dpi) / 2 : (pageWidth - 480) / 2;
    return size < 2000 || size > 6000 ? 2048 : size;
}

void MakePrintThumbnail(const TBitmap& source, TBitmap& thumbnail)
{
    int w = 32, h = 32;
    if (source.Width() != source.Height() && source.Width() > 0 && source.Height() > 0) {
        const TRect r = FitAspectRect({0, 0, 32, 32}, source.Width(), source.Height());
        // A very long, thin image could round to a side of 0; at least one pixel is kept.
        w = std::max(1, r.Right - r.Left);
        h = std::max(1, r.Bottom - r.Top);
    }
    // Filled before the size test, so an empty source still yields a white 32 x 32 thumbnail.
    SetupBitmapFilled(thumbnail, w, h, pf24bit, clWhite);
    if (source.Width() <= 0 || source.Height() <= 0)
        return;
    TBitmap image;
    image.Assign(source);
    image.SetPixelFormat(pf24bit);
    StretchBitmap24Filtered(image, thumbnail, source.Width() == 16 ? 0 : 5);
}

} // namespace glint
