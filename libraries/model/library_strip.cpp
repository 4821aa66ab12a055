/*
 * Computes the cell grid of an image list, draws one image per item into a strip or a 1-bit mask
 * sheet, and cuts a strip back into items. DrawImageStrip and DrawMaskSheet both take the grid
 * from ImageListGrid and the cell from CellRect, so a strip and a sheet made from the same record
 * line up cell for cell. An item without a usable image still takes its cell, which keeps cell
 * positions equal to item indexes. For reading, LoadLibraryStrip settles the pixel format that
 * SplitStripIntoItems then uses for its cells. No state is kept between calls.
 */
#include "libraries/model/library_strip.h"

#include "editors/model/iconeditor_import.h"
#include "foundation/valuelists.h"
#include "foundation/rectangles.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_replace.h"
#include "iconformats/fileformats.h"
#include "graphics/resampling.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/palettesources.h"
#include "iconformats/pngimage.h"
#include "iconformats/tgaimageen.h"
#include "platform/paintcanvas.h"
#include "appbase/model/settings.h"

#include <QFileInfo>
#include <QFile>

#include <cmath>

namespace glint {

namespace {

// Scaled images: proportions not kept, alpha threshold 80, adaptive palette.
constexpr int kThreshold = 80;
constexpr int kPaletteMode = 1;

// The division truncates, so a remainder adds one: 10 items in 4 rows need 3 columns, 8 items need
// 2. d must not be zero.
int CeilDiv(int n, int d)
{
    int q = n / d;
    if (q * d < n)
        ++q;
    return q;
}

// Cells are numbered along a row first, and Right and Bottom are exclusive. With 4 columns of
// 16x16 cells, index 5 gives x = 16, y = 16 and the rectangle 16, 16, 32, 32. columns must be at
// least 1, which ImageListGrid ensures.
TRect CellRect(int index, int columns, const TImageListInfo& info)
{
    const int x = index % columns * info.Width, y = index / columns * info.Height;
    return TRect{x, y, x + info.Width, y + info.Height};
}

// The image of an item drawn into its cell, or none for an item without a usable image.
const TIconImage* CellImage(const TIconList& items, int index, int width, int height, int depth)
{
    const TIconImage* image = items.GetIcon(index)->GetBestImage(width, height, depth);
    return image && image->HasData() ? image : nullptr;
}

// Fills a 32-bit strip with the colour's RGB and alpha 0: empty cells stay transparent.
void FillTransparent(TBitmap& strip, TColor color)
{
    const TColor rgb = ColorToRGB(color) & 0xFFFFFF;
    // TColor keeps red in its low byte while the strip's pixel has red in bits 16 to 23, so red
    // and blue change places: 0x0000FF becomes 0xFF0000. The top byte stays 0, which is the alpha.
    const uint32_t pixel = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    for (int y = 0; y < strip.Height(); ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(strip.ScanLine(y)), strip.Width(), pixel);
}

// Takes one of three ways: a 32-bit image of the cell's size is copied as it is, an image that
// fits is centred without enlarging, and one too large in either direction is scaled to the whole
// cell. A 48x16 image in a 32x32 cell is therefore narrowed and stretched in height at once.
void DrawCell32(const TIconImage& image, const TRect& cell, int filter, TBitmap& strip)
{
    const int cw = RectWidth(cell), ch = RectHeight(cell);
    const int w = image.GetWidth(), h = image.GetHeight();
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    if (colour.PixelFormat() == pf32bit && w == cw && h == ch) {
        CopyRect32(colour, strip, TRect{0, 0, w, h}, cell.Left, cell.Top);
        return;
    }
    if (w <= cw && h <= ch) {
        // An untouched image whose PNG bytes hold alpha its depth drops (a palette's partial
        // alpha) keeps that alpha.
        if (colour.PixelFormat() != pf32bit && !image.StoredPicture32(colour)) {
            // With no stored alpha to use, the transparency exists only in the mask. It has to be
            // moved into the alpha channel here, because the copy below transfers 32-bit pixels
            // and takes no mask.
            colour.SetPixelFormat(pf32bit);
            SetAlpha32(colour, &mask, 255);
        }
        const TRect at = CenterSizeInRect(cell, w, h);
        CopyRect32(colour, strip, TRect{0, 0, w, h}, at.Left, at.Top);
        return;
    }
    // No scaled mask is requested, since the 32-bit result carries its transparency in the alpha.
    TBitmap scaled;
    ConvertImage(colour, &mask, scaled, nullptr, pf32bit, cw, ch, kPaletteMode, kThreshold, false, filter, nullptr,
                 false);
    CopyRect32(scaled, strip, TRect{0, 0, cw, ch}, cell.Left, cell.Top);
}

// Draws over the background already in the strip, so the cell must have been filled before. Images
// that fit are centred at their own size, larger ones are scaled to the whole cell as in
// DrawCell32.
void DrawCellMasked(const TIconImage& image, const TRect& cell, int filter, TBitmap& strip)
{
    const int cw = RectWidth(cell), ch = RectHeight(cell);
    const int w = image.GetWidth(), h = image.GetHeight();
    TCanvas& canvas = strip.Canvas();
    if (w <= cw && h <= ch) {
        const TRect at = CenterSizeInRect(cell, w, h);
        DrawIconImage(canvas, at.Left, at.Top, ColorNone, image);
        return;
    }
    TBitmap colour, mask, scaled, scaledMask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    ConvertImage(colour, &mask, scaled, &scaledMask, pf24bit, cw, ch, kPaletteMode, kThreshold, false, filter, nullptr,
                 false);
    // The order matters: AND with the mask first blackens the opaque pixels and leaves the
    // background under white ones, then XOR puts the colours in. A background byte C0 under a
    // black mask becomes 00 and then takes the image's 55; under a white mask it stays C0 as long
    // as the image is black there. The canvas belongs to the strip, so its old mode is put back
    // for the next cell.
    const TCopyMode mode = canvas.CopyMode;
    canvas.CopyMode = cmSrcAnd;
    canvas.CopyRect(cell, scaledMask, TRect{0, 0, cw, ch});
    canvas.CopyMode = cmSrcInvert;
    canvas.CopyRect(cell, scaled, TRect{0, 0, cw, ch});
    canvas.CopyMode = mode;
}

// The 24-bit drawing of an 8-bit list in 8 bits.
std::unique_ptr<TBitmap> ReduceTo8(const TBitmap& strip, const TListLongint* palette)
{
    auto reduced = std::make_unique<TBitmap>();
    // A null palette and an empty one are treated alike: both go on to the adaptive reduction
    // below.
    if (palette && palette->Count() > 0) {
        std::vector<TColor> colors;
        for (int i = 0; i < std::min(palette->Count(), 256); ++i)
            colors.push_back(TColor(palette->GetItem(i)) & 0xFFFFFF);
        // The palette must be in place before the drawing, because the draw is the step that maps
        // the 24-bit pixels to its colours.
        reduced->SetPixelFormat(pf8bit);
        reduced->SetPaletteColors(colors);
        reduced->SetSize(strip.Width(), strip.Height());
        reduced->Canvas().Draw(0, 0, strip);
        return reduced;
    }
    ResampleBitmapToFormat(strip, *reduced, pf8bit, nullptr, false, false, kThreshold, kPaletteMode, strip.Height(),
                           strip.Width());
    return reduced;
}

// Without this check an empty list would pass unnoticed, since ImageListGrid counts 0 items as 1
// and would lay out a single blank cell.
void CheckNotEmpty(const TIconList& items)
{
    // The reference image is the first image of the first item.
    if (items.Count() == 0)
        throw EListError(QStringLiteral("List index out of bounds (0)"));
}

} // namespace

void ImageListGrid(int count, int cellWidth, int cellHeight, QChar arrange, int& columns, int& rows)
{
    const int n = std::max(count, 1);
    if (arrange == QLatin1Char('H')) {
        rows = 1;
        columns = n;
        return;
    }
    if (arrange == QLatin1Char('V')) {
        columns = 1;
        rows = n;
        return;
    }
    // The first guess for the rectangle grows with the cells' width to height ratio. Ten 16x16
    // cells give sqrt(10) * 1.3 = 4.11, so 4 rows and 3 columns.
    const double ratio = double(n) * std::max(cellWidth, 1) / std::max(cellHeight, 1);
    // Tall cells and few items can round to no row at all: one row then.
    rows = std::max(1, int(std::nearbyint(std::sqrt(ratio) * 1.3)));
    columns = CeilDiv(n, rows);
    if (columns > 1 && rows > 1) {
        // Tries every row count from one below the smaller side to one above the larger and keeps
        // the first with the fewest unused cells. For the 4 by 3 guess with 10 items, g runs from
        // 2 to 5 with wastes 0, 2, 2, 0, so 2 rows of 5 win. Both sides are at least 2 here, so g
        // never reaches 0.
        const int m = std::min(columns, rows), M = std::max(columns, rows);
        int best = m - 1, bestWaste = -1;
        for (int g = m - 1; g < m - 1 + M - m + 3; ++g) {
            const int waste = g * CeilDiv(n, g) - n;
            if (bestWaste < 0 || waste < bestWaste) {
                best = g;
                bestWaste = waste;
            }
        }
        rows = best;
        columns = CeilDiv(n, rows);
    }
    // Swapping keeps the number of cells, so every item still has a place: 2 rows of 5 become 5
    // rows of 2.
    if (rows < columns)
        std::swap(rows, columns);
}

// Visits all images even after a difference is found, because the record's depth must end at the
// largest one met. Starting from 8, images of 4, 32 and 24 bits leave 8, then 32, then 32. Images
// without data are left out of the comparison.
bool ImageListMismatch(const TIconList& items, TImageListInfo& info, bool compareDepth)
{
    bool mismatch = false;
    for (int i = 0; i < items.Count(); ++i)
        for (const auto& image : items.GetIcon(i)->Images()) {
            if (!image->HasData())
                continue;
            const int depth = image->GetBitsPerPixel();
            if (compareDepth && depth != info.BPP) {
                info.BPP = uint8_t(std::max<int>(info.BPP, depth));
                mismatch = true;
            } else if (image->GetWidth() != info.Width || image->GetHeight() != info.Height) {
                mismatch = true;
            }
        }
    return mismatch;
}

TColor StripBackground(const TColorSettings& colors, int depth)
{
    return ColorToRGB(colors.BackOfDepth(depth)) & 0xFFFFFF;
}

std::unique_ptr<TBitmap> DrawImageStrip(const TIconList& items, const TImageListInfo& info,
                                        const TListLongint* palette, int filter, const TColorSettings& colors)
{
    CheckNotEmpty(items);
    int columns = 0, rows = 0;
    ImageListGrid(items.Count(), info.Width, info.Height, info.Arrange, columns, rows);
    // Only the drawing depth changes from 8 to 24. CellImage below still gets info.BPP, so an
    // 8-bit list chooses its images by depth 8.
    const int depth = info.BPP == 8 ? 24 : info.BPP;
    const TColor back = StripBackground(colors, depth);
    const TPixelFormat format = depth == 32 ? pf32bit : BitsToPixelFormat(depth);
    // A depth without a pixel format of its own falls back to 24 bits. The background is given
    // here for masked drawing, which lets it show around the images; a 32-bit strip gets ColorNone
    // because FillTransparent sets every pixel next.
    std::unique_ptr<TBitmap> strip =
        NewBitmap(format == pfDevice ? pf24bit : format, columns * info.Width, rows * info.Height,
                  format == pf32bit ? ColorNone : back);
    if (format == pf32bit)
        FillTransparent(*strip, back);
    for (int i = 0; i < items.Count(); ++i) {
        const TIconImage* image = CellImage(items, i, info.Width, info.Height, info.BPP);
        if (!image)
            continue;
        const TRect cell = CellRect(i, columns, info);
        if (format == pf32bit)
            DrawCell32(*image, cell, filter, *strip);
        else
            DrawCellMasked(*image, cell, filter, *strip);
    }
    if (info.BPP == 8)
        return ReduceTo8(*strip, palette);
    return strip;
}

bool ReadStripPalette(const QString& path, TListLongint& list)
{
    list.Clear();
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return false;
    // The second reader is tried only when the first one fails. Its result is not looked at, since
    // the number of colours in the list decides the return value.
    if (!LoadPaletteFile(path, list))
        LoadPaletteFromFile(path, list);
    if (list.Count() > 256)
        list.SetCount(256);
    return list.Count() > 0;
}

std::unique_ptr<TBitmap> DrawMaskSheet(const TIconList& items, const TImageListInfo& info, TColor maskColor,
                                       int filter)
{
    CheckNotEmpty(items);
    int columns = 0, rows = 0;
    ImageListGrid(items.Count(), info.Width, info.Height, info.Arrange, columns, rows);
    // White means transparent, so skipped items and the margins around small images are
    // transparent from the start.
    std::unique_ptr<TBitmap> sheet = NewBitmap(pf1bit, columns * info.Width, rows * info.Height, clWhite);
    // The transparent code asks for transparency alone; it is no colour of any pixel.
    const bool addColor = maskColor != ColorTransparent && maskColor != ColorNone;
    for (int i = 0; i < items.Count(); ++i) {
        // Images are chosen for 24 bits whatever the record's depth is.
        const TIconImage* image = CellImage(items, i, info.Width, info.Height, 24);
        if (!image)
            continue;
        const TRect cell = CellRect(i, columns, info);
        TBitmap colour, mask;
        image->Render(nullptr, &colour, ColorNone, &mask);
        const int w = colour.Width(), h = colour.Height();
        if (w <= info.Width && h <= info.Height) {
            if (colour.PixelFormat() == pf32bit)
                MakeMaskFromAlpha(colour, mask, kThreshold);
            // This has to follow the mask made from the alpha, which would otherwise replace the
            // pixels added for the colour.
            if (addColor)
                AddColorToMask(maskColor, colour, mask);
            const TRect at = CenterSizeInRect(cell, w, h);
            sheet->Canvas().Draw(at.Left, at.Top, mask);
            continue;
        }
        TBitmap scaled, scaledMask;
        ConvertImage(colour, &mask, scaled, &scaledMask, pf24bit, info.Width, info.Height, kPaletteMode, kThreshold,
                     false, filter, nullptr, false);
        // After scaling, the colour is looked for in the scaled pixels, as the mask being changed
        // has their size.
        if (addColor)
            AddColorToMask(maskColor, scaled, scaledMask);
        sheet->Canvas().Draw(cell.Left, cell.Top, scaledMask);
    }
    return sheet;
}

void SaveStripPicture(const TBitmap& picture, const QString& fileName, bool allowTga)
{
    // Each writer replaces the file only once it is complete, so a failed write keeps the old one.
    // Where TGA is not allowed a TGA name gets PNG content, as any name no strip format has.
    const TFileFormat* format = FileFormatOfExtension(QFileInfo(fileName).suffix());
    if (format && format->WriteStrip && (allowTga || format->Kind != fkTga))
        format->WriteStrip(picture, fileName);
    else
        SavePngFile(picture, fileName);
}

// ---- reading a strip ----

bool LoadLibraryStrip(const QString& fileName, TBitmap& strip)
{
    if (!LoadImageStrip(fileName, strip))
        return false;
    const TPixelFormat f = strip.PixelFormat();
    // SplitStripIntoItems creates its cell bitmap in the strip's own format, so formats not wanted
    // in an item are converted here.
    if (f == pfDevice || f == pf15bit || f == pf16bit || f == pfCustom)
        strip.SetPixelFormat(pf24bit);
    return true;
}

// The height is tested before the width, and a match makes the other side equal. A 160x16 strip
// gives 16x16 and a 16x160 strip also 16x16, while 16x24 gives 24x24 because its height decides
// first. When neither side is 16 or 24, as in 100x32, the output sizes are left untouched.
bool AutoStripCellSize(int stripWidth, int stripHeight, int& cellWidth, int& cellHeight)
{
    int w = stripWidth, h = stripHeight;
    if (h == 16)
        w = 16;
    if (h == 24)
        w = 24;
    if (w == 16)
        h = 16;
    if (w == 24)
        h = 24;
    if (h != 16 && h != 24)
        return false;
    cellWidth = w;
    cellHeight = h;
    return true;
}

int SplitStripIntoItems(const TBitmap& strip, int cellWidth, int cellHeight, TIconList& items)
{
    if (cellWidth <= 0 || cellHeight <= 0)
        return 0;
    // Whole cells only: a strip 100 pixels wide with 16-pixel cells has 6 columns, and the last 4
    // pixels are ignored.
    const int columns = strip.Width() / cellWidth, rows = strip.Height() / cellHeight;
    TBitmap cell;
    if (strip.PixelFormat() == pf1bit) {
        cell.Assign(*NewMonoBitmap());
    } else {
        cell.SetPixelFormat(strip.PixelFormat());
        // The cell shares the strip's colour table, so that the same index means the same colour
        // in both.
        if (IsPaletteFormat(strip.PixelFormat()))
            cell.SetColorTable(strip.ColorTable());
    }
    cell.SetSize(cellWidth, cellHeight);
    FillBitmap(cell, clBlack);
    const bool raw32 = strip.PixelFormat() == pf32bit;
    int added = 0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const TRect from{col * cellWidth, row * cellHeight, (col + 1) * cellWidth, (row + 1) * cellHeight};
            // One work bitmap serves all cells. Each copy covers it completely, so nothing of the
            // previous cell remains, and the 32-bit copy brings the alpha along.
            if (raw32)
                CopyRect32(strip, cell, from, 0, 0);
            else
                cell.Canvas().CopyRect(TRect{0, 0, cellWidth, cellHeight}, strip, from);
            auto icon = std::make_unique<TIcon>();
            icon->Images().AddBitmap(cell, nullptr);
            // The name is the count before the item is added, so splitting into a library that
            // already holds 5 items starts at "5".
            items.AddIcon(QString::number(items.Count()), std::move(icon));
            ++added;
        }
    return added;
}

// The width is tested first, so a strip of exactly one cell counts as 'V'.
QChar StripArrangement(int stripWidth, int stripHeight, int cellWidth, int cellHeight)
{
    if (stripWidth == cellWidth)
        return QLatin1Char('V');
    if (stripHeight == cellHeight)
        return QLatin1Char('H');
    return QLatin1Char('R');
}

} // namespace glint
