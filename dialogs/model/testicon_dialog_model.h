#pragma once
// The picture of the test window without the window: one image on black, on a light chessboard,
// on a chosen middle colour and on white, and the saving of that picture.
#include "platform/colors.h"

#include <QSize>
#include <QString>

#include <cstdint>

namespace glint {

class TBitmap;
class TIconImage;

// d = clamp(max(W, H), 160, 1000), the cell c = d + 12 and the picture's side e = 2d + 24.
struct TTestPictureLayout {
    int d = 0, cell = 0, side = 0;
};
TTestPictureLayout TestPictureLayout(int width, int height);
// The client area the window opens with: four cells of up to 300 pixels, the right panel beside.
QSize TestClientSize(int width, int height, int panelWidth);
// The middle and light colours: a chosen colour counts when its top byte is not 0; the light one
// is the channel mean of the middle one and white. Nothing chosen: grey and silver.
void TestPictureColors(uint32_t chosen, TColor& middle, TColor& light);
// The picture (24-bit, e x e): the image at its own size centred in each cell, flattened onto
// black, the middle colour and white, and with its transparency over the chessboard of light
// and white. Images larger than a cell are cut by it.
void ComposeTestPicture(TIconImage& image, uint32_t chosen, TBitmap& picture);

// Writes the picture as base name + "." + ext (ext "png", "bmp", "jpg" or "gif"), an existing
// target first copied to base name + ".bak". Returns the file written.
QString SaveTestPicture(const TBitmap& picture, const QString& fileName, const QString& ext);

} // namespace glint
