/*
 * Arranges icons in a grid of cells and writes the grid as one or more picture files. ExportSheets
 * measures the layout once, then draws and saves sheet after sheet into the same bitmap until the
 * items run out. The colour format chooses the way: 32 copies pixels with their alpha onto an
 * empty sheet, other values draw masked or blended on a 24-bit background, and below 8 the result
 * is reduced to 4 bits when saved. LabelPortfolioImage stands apart and adds a caption line to a
 * finished picture.
 */
#include "dialogs/model/exportsingleimage_dialog_model.h"

#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/fileformats.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconimage.h"
#include "platform/dib.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace glint {

TSheetLayout MeasureSheet(const TSheetValues& v, int count, const QString& ext)
{
    TSheetLayout L;
    const int columns = std::max(1, v.CC);
    L.Columns = std::max(1, std::min(count, columns));
    // Rows are counted for all items, then limited to what one picture may hold. 10 items with CC
    // 4 and CR 2 need 3 rows but get 2, so the output is numbered, with 8 items in the first
    // picture and 2 in the second. The lower bounds of 1 keep PerPicture above 0, which the loop
    // in ExportSheets needs to move on.
    L.RowsNeeded = count / columns + (count % columns != 0 ? 1 : 0);
    L.Rows = std::max(1, std::min(L.RowsNeeded, std::max(1, v.CR)));
    L.Numbered = L.Rows < L.RowsNeeded;
    L.PerPicture = L.Rows * L.Columns;
    // Gaps lie between cells, so there is one fewer than columns: margins of 10, 4 cells of 32 and
    // gaps of 5 give 20 + 15 + 128 = 163. The 64-bit sum keeps large values from wrapping before
    // the size check.
    const int64_t width = int64_t(v.ML) + v.MR + int64_t(L.Columns - 1) * v.GH + int64_t(L.Columns) * v.CW;
    const int64_t height = int64_t(v.MT) + v.MB + int64_t(L.Rows - 1) * v.GV + int64_t(L.Rows) * v.CH;
    // The picture lives in memory as a DIB whatever it is written as; a format may cap it lower.
    const TFileFormat* format = FileFormatOfExtension(ext);
    const int64_t cap = format && format->MaxPixels > 0 ? std::min(format->MaxPixels, MaxDibPixels) : MaxDibPixels;
    if (width <= 0 || height <= 0 || width * height > cap)
        throw Exception(QStringLiteral("The picture would be %1 x %2 pixels, more than can be written. "
                                       "Use fewer columns or rows, or smaller cells.")
                            .arg(width)
                            .arg(height));
    L.Width = int(width);
    L.Height = int(height);
    return L;
}

TRect SheetTargetRect(const TRect& cell, int w, int h, bool stretch)
{
    const int cw = cell.Right - cell.Left, ch = cell.Bottom - cell.Top;
    // An image that fits keeps its size and is centred: 16 x 16 in a 32 x 32 cell at 0 runs from 8
    // to 24. A larger one is scaled down below even when stretch is off.
    if (!stretch && w <= cw && h <= ch) {
        const int left = (cell.Left + cell.Right - w) / 2, top = (cell.Top + cell.Bottom - h) / 2;
        return {left, top, left + w, top + h};
    }
    if (cw <= 0 || ch <= 0 || w <= 0 || h <= 0)
        return cell;
    double rw, rh;
    // Compares the two shapes by cross-multiplying. A 64 x 32 image in a 32 x 32 cell gives 1024
    // against 2048, so the width fills the cell and the height becomes 16, from 8 to 24.
    if (int64_t(cw) * h >= int64_t(w) * ch) {
        rh = ch;
        rw = double(w) * ch / h;
    } else {
        rw = cw;
        rh = double(h) * cw / w;
    }
    TRect r{int(std::nearbyint((cell.Left + cell.Right - rw) / 2)), int(std::nearbyint((cell.Top + cell.Bottom - rh) / 2)),
            int(std::nearbyint((cell.Left + cell.Right + rw) / 2)), int(std::nearbyint((cell.Top + cell.Bottom + rh) / 2))};
    // Holds the rounded edges inside the cell, so an image cannot spill into its neighbours.
    r.Left = std::max(r.Left, cell.Left);
    r.Top = std::max(r.Top, cell.Top);
    r.Right = std::min(r.Right, cell.Right);
    r.Bottom = std::min(r.Bottom, cell.Bottom);
    return r;
}

namespace {

uint32_t* Row32(TBitmap& b, int y) { return reinterpret_cast<uint32_t*>(b.ScanLine(y)); }

// The image as 32-bit pixels with alpha: a 32-bit image as stored, any other opaque where its
// mask is, 0 where it is transparent.
void ImageTo32(const TIconImage& image, TBitmap& out)
{
    if (image.GetBitsPerPixel() == 32) {
        image.Render(nullptr, &out, clBlack, nullptr);
        out.SetPixelFormat(pf32bit);
        return;
    }
    TBitmap colour, mask;
    image.Render(nullptr, &colour, clBlack, &mask);
    colour.SetPixelFormat(pf32bit);
    // Gives each mask pixel three bytes, which the x * 3 below relies on.
    mask.SetPixelFormat(pf24bit);
    out.SetPixelFormat(pf32bit);
    out.SetSize(colour.Width(), colour.Height());
    for (int y = 0; y < colour.Height(); ++y) {
        const uint32_t* c = reinterpret_cast<const uint32_t*>(colour.ScanLine(y));
        const uint8_t* m = mask.Height() > y ? mask.ScanLine(y) : nullptr;
        uint32_t* o = Row32(out, y);
        for (int x = 0; x < colour.Width(); ++x) {
            const bool transparent = m && m[x * 3] != 0;
            // A set mask pixel becomes 0, alpha included; others get full alpha, so 0x00112233
            // becomes 0xFF112233.
            o[x] = transparent ? 0u : (c[x] | 0xFF000000u);
        }
    }
}

// Nearest-pixel stretch of a 32-bit source onto the target rectangle, the values copied raw.
template <class Put>
void StretchEach(int sw, int sh, const TRect& r, Put put)
{
    const int tw = r.Right - r.Left, th = r.Bottom - r.Top;
    if (tw <= 0 || th <= 0 || sw <= 0 || sh <= 0)
        return;
    for (int y = 0; y < th; ++y) {
        // Rounds down, so the last target row still maps inside the source: from 16 rows to 32,
        // row 5 reads row 2 and row 31 reads row 15.
        const int sy = int(int64_t(y) * sh / th);
        for (int x = 0; x < tw; ++x)
            put(r.Left + x, r.Top + y, int(int64_t(x) * sw / tw), sy);
    }
}

void DrawRaw32(const TIconImage& image, TBitmap& target, const TRect& r)
{
    TBitmap src;
    ImageTo32(image, src);
    // Pixels replace what is there, alpha included, with no blending. Those outside the target are
    // skipped, as margins or gaps may put a cell partly off the sheet.
    StretchEach(src.Width(), src.Height(), r, [&](int x, int y, int sx, int sy) {
        if (x >= 0 && y >= 0 && x < target.Width() && y < target.Height())
            Row32(target, y)[x] = reinterpret_cast<const uint32_t*>(src.ScanLine(sy))[sx];
    });
}

// Masked drawing on a 24-bit picture: the mask ANDed, then the colour XORed; a 32-bit image is
// blended by its alpha as the system's icon drawing does.
void DrawMasked(const TIconImage& image, TBitmap& target, const TRect& r)
{
    const bool alpha = image.GetBitsPerPixel() == 32;
    TBitmap colour, mask;
    image.Render(nullptr, &colour, clBlack, alpha ? nullptr : &mask);
    colour.SetPixelFormat(pf32bit);
    if (!alpha)
        mask.SetPixelFormat(pf24bit);
    StretchEach(colour.Width(), colour.Height(), r, [&](int x, int y, int sx, int sy) {
        if (x < 0 || y < 0 || x >= target.Width() || y >= target.Height())
            return;
        // Three bytes a pixel here and four in the colour below: the target must be 24-bit, as
        // DrawSheet sets it up.
        uint8_t* d = target.ScanLine(y) + x * 3;
        const uint8_t* c = colour.ScanLine(sy) + sx * 4;
        if (alpha) {
            const int a = c[3];
            for (int k = 0; k < 3; ++k)
                d[k] = uint8_t((c[k] * a + d[k] * (255 - a) + 127) / 255);
            return;
        }
        const bool keep = mask.Height() > sy && mask.ScanLine(sy)[sx * 3] != 0;
        // Where the mask is set, black leaves the background alone and other colours flip its
        // bits; elsewhere the colour replaces it.
        for (int k = 0; k < 3; ++k)
            d[k] = uint8_t((keep ? d[k] : 0) ^ c[k]);
    });
}

void WritePicture(const TBitmap& picture, const QString& path, const QString& ext)
{
    if (!WritePictureOfExtension(picture, ext, path))
        picture.SaveToFile(path);
}

void SavePicture(const TBitmap& picture, const TSheetValues& v, const QString& path, const QString& base, const QString& ext)
{
    if (v.Backup && QFile::exists(path)) {
        // QFile::copy does not overwrite, so the old backup has to go first.
        QFile::remove(base + QStringLiteral(".bak"));
        QFile::copy(path, base + QStringLiteral(".bak"));
    }
    if (v.ColorFormat >= 8) {
        WritePicture(picture, path, ext);
        return;
    }
    // The reduction works on a copy, leaving the caller's picture in its drawn format.
    TBitmap four;
    four.Assign(picture);
    four.SetPixelFormat(pf4bit);
    WritePicture(four, path, ext);
}

} // namespace

void DrawSheet(const std::vector<const TIcon*>& items, size_t first, const TSheetValues& v,
               const TSheetLayout& L, TBitmap& target)
{
    const bool raw = v.ColorFormat == 32;
    if (raw)
        SetupBitmap32Filled(target, L.Width, L.Height, 0);
    else
        SetupBitmapFilled(target, L.Width, L.Height, pf24bit, ColorToRGB(v.Background));
    for (int d = 0; d < L.PerPicture && first + size_t(d) < items.size(); ++d) {
        // Cells fill row by row: with 4 columns, item 6 goes to column 2 of row 1. With ML 10, CW
        // 32 and GH 5 its x is 10 + 2 * 37 = 84.
        const int col = d % L.Columns, row = d / L.Columns;
        const int x = v.ML + col * (v.CW + v.GH), y = v.MT + row * (v.CH + v.GV);
        const TIcon* icon = items[first + size_t(d)];
        const TIconImage* image = icon ? icon->GetBestImage(v.CW, v.CH, v.ColorFormat) : nullptr;
        // An item without a usable image leaves its cell empty but still takes up the place.
        if (!image || !image->HasData())
            continue;
        const TRect r = SheetTargetRect({x, y, x + v.CW, y + v.CH}, image->GetWidth(), image->GetHeight(), v.StretchToFit);
        if (raw)
            DrawRaw32(*image, target, r);
        else
            DrawMasked(*image, target, r);
    }
}

TSheetResult ExportSheets(const std::vector<const TIcon*>& items, const TSheetValues& v, const QString& baseName,
                          const QString& ext)
{
    TSheetResult result;
    if (items.empty())
        return result;
    // Measured before anything is drawn or saved, so a layout that is too large throws with no
    // file touched.
    const TSheetLayout L = MeasureSheet(v, int(items.size()), ext);
    QString base = L.Numbered ? baseName + QStringLiteral("01") : baseName;
    TBitmap picture;
    for (size_t first = 0; first < items.size(); first += size_t(L.PerPicture)) {
        if (first > 0)
            base = IncrementName(base);
        DrawSheet(items, first, v, L, picture);
        const QString path = base + u'.' + ext;
        SavePicture(picture, v, path, base, ext);
        ++result.Pictures;
        result.LastPath = path;
    }
    return result;
}

void LabelPortfolioImage(TBitmap& bitmap, const QString& label)
{
    TCanvas& measure = bitmap.Canvas();
    // Measured first, because the new size depends on it.
    const TSize text = measure.TextExtent(label);
    // The picture keeps its pixels; the added line, and the room a label wider than the picture
    // needs to be read whole, are white.
    const int oldWidth = bitmap.Width(), oldHeight = bitmap.Height();
    const int width = std::max(oldWidth, text.cx + 16);
    const int height = oldHeight + text.cy;
    bitmap.SetSize(width, height);
    FillBitmapRect(bitmap, clWhite, TRect{oldWidth, 0, width, oldHeight});
    FillBitmapRect(bitmap, clWhite, TRect{0, oldHeight, width, height});
    TCanvas& canvas = bitmap.Canvas();
    canvas.Brush.Style = bsClear;
    // The label ends 8 pixels from the right edge. The 16 added to its width above thus leave 8 on
    // the left too when the label set the width: 120 wide makes 136.
    canvas.TextOut(bitmap.Width() - text.cx - 8, height - text.cy - 2, label);
}

} // namespace glint
