/*
 * Turns image sizes into the measures and texts of the image list, using plain numbers only.
 * MeasureImageList comes first: its column width caps the row heights and enters the panel width.
 */
#include "editors/model/iconeditor_layout.h"

#include <algorithm>

namespace glint {

TImageListMetrics MeasureImageList(const std::vector<TImageSize>& images)
{
    TImageListMetrics m;
    for (const TImageSize& image : images) {
        m.Widest = std::max(m.Widest, image.Width);
        m.Tallest = std::max(m.Tallest, image.Height);
    }
    // An image 256 wide gives 96 + 6 = 102; an empty list gives 32 + 6 = 38.
    m.ThumbColumnWidth = std::min(96, m.Widest) + 6;
    return m;
}

int ImageRowHeight(int h, int thumbColumnWidth)
{
    // Height 16 gives 36; height 256 gives 260, cut to the column width, for example 102.
    return std::min(std::max(h + 4, 36), thumbColumnWidth);
}

int RightPanelWidth(const TImageListMetrics& m, int paletteWidth, int textWidth, int scrollBarWidth, bool iconWindow)
{
    if (std::max(m.Widest, m.Tallest) < 128)
        return paletteWidth + m.ThumbColumnWidth + textWidth + 4 + scrollBarWidth + 4;
    return iconWindow ? 282 : 262;
}

QString DepthText(int bitCount)
{
    switch (bitCount) {
    case 1: return QStringLiteral("2");
    case 4: return QStringLiteral("16");
    case 8: return QStringLiteral("256");
    case 15:
    case 16: return QStringLiteral("65k");
    case 24: return QStringLiteral("16M");
    default: return QStringLiteral("%1bpp").arg(bitCount);
    }
}

QString ImageRowText(const TImageSize& image)
{
    QString text = QStringLiteral("%1x%2\n%3").arg(image.Width).arg(image.Height).arg(DepthText(image.BitCount));
    if (image.Packed)
        text += QStringLiteral(", packed");
    return text;
}

int NextRow(int index, int count)
{
    if (count <= 0)
        return -1;
    // An index outside the list, such as -1 for no selection, leads to the first row; PrevRow
    // leads to the last.
    return index + 1 >= count || index < 0 ? 0 : index + 1;
}

int PrevRow(int index, int count)
{
    if (count <= 0)
        return -1;
    return index <= 0 || index >= count ? count - 1 : index - 1;
}

} // namespace glint
