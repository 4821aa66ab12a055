#pragma once
// The image list's arithmetic, free of widgets: thumbnail column, row heights, the width of the
// panel right of the canvas, and the texts of a row.
#include <QString>

#include <vector>

namespace glint {

struct TImageSize {
    int Width = 0, Height = 0, BitCount = 0;
    bool Packed = false;
};

// The widest and tallest images start at 32 and 16, so small images keep a usable column.
struct TImageListMetrics {
    int Widest = 32;
    int Tallest = 16;
    int ThumbColumnWidth = 38;
};
TImageListMetrics MeasureImageList(const std::vector<TImageSize>& images);
// A row for an image (or layer) of height h.
int ImageRowHeight(int h, int thumbColumnWidth);
// The panel right of the canvas: sized to the list when every image is below 128 px, else fixed
// (282 in the icon window, 262 in the others).
int RightPanelWidth(const TImageListMetrics& m, int paletteWidth, int textWidth, int scrollBarWidth, bool iconWindow);

// "2", "16", "256", "65k", "16M" or "32bpp" for 1, 4, 8, 16, 24 and 32 bits.
QString DepthText(int bitCount);
// The row's two lines: "%dx%d" and the depth text, with ", packed" for PNG-compressed images.
QString ImageRowText(const TImageSize& image);

// The row after or before index, wrapping around; -1 for an empty list.
int NextRow(int index, int count);
int PrevRow(int index, int count);

} // namespace glint
