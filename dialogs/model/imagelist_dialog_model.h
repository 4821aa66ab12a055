#pragma once
// The layout record of an image list (one strip of equal-sized images), free of widgets so that
// the strip writers and readers of the library windows use it without a dialog.
#include <QChar>
#include <QString>

#include <cstdint>

namespace glint {

struct TImageListInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    uint8_t BPP = 0;
    QString PalFile; // only for 8-bit lists
    QChar Arrange;   // 'H' a horizontal line, 'V' a vertical line, 'R' a rectangle
};

// Sides below 1 become 16, depth 0 becomes 24, the palette file goes unless 8-bit, an unknown
// arrangement becomes 'H'.
void NormalizeImageListInfo(TImageListInfo& info);

} // namespace glint
