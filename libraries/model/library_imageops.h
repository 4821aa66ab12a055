#pragma once
// The image operations of the library windows without a widget: one pixel routine run over every
// image of every selected item (last item first), the sample picture of the effect dialogs,
// palettes, Convert and Canvas Size. The windows ask the questions and call these.
#include "platform/colors.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace glint {

class TBitmap;
class TIconList;
class TListLongint;

// Which images an operation takes, by bits per pixel.
enum class TOpDepths { All, Above1Bit, Only32Bit };

struct TImageOp {
    TOpDepths Depths = TOpDepths::All;
    // Replace: each result goes into its image's place (hot spot and packed flag kept).
    // Rebuild (Geometry set): the item's images are made anew from the results, not packed; the
    // hot spot moves with the pixels. The item changes only when all its images succeeded.
    std::function<void(TBitmap& picture, TBitmap& mask)> Apply;
    // Rotations, flips and rolls: the same change of places for picture and mask.
    std::function<void(TBitmap& bitmap)> Geometry;
    // Where a point goes for a change of places Geometry cannot show (the free rotation).
    std::function<void(int& x, int& y, int width, int height)> MovePoint;
    // A failed item is left whole and its message collected; otherwise the failure passes on.
    bool CollectItemErrors = false;
};

struct TImageOpRun {
    int Images = 0;  // images changed
    int Items = 0;   // selected items visited
    QStringList Errors;
};

// The operation over the selected items; stop (when given) is asked after each item.
TImageOpRun ApplyToSelectedItems(TIconList& items, const TImageOp& op, const std::function<bool()>& stop = {});

// ---- the operations ----
// 270 right, 180, 90 left.
TImageOp RotateOp(int angle);
TImageOp RotateArbitraryOp(double angle, bool smooth);
// 'H' or 'V'.
TImageOp FlipOp(int direction);
TImageOp RollOp(int dx, int dy);
TImageOp DropShadowOp(int size, int dx, int dy, int opacity, TColor color);
TImageOp SmoothSharpenOp(int smooth, int sharp);
TImageOp HueSaturationOp(int hue, int saturation, int lightness);
TImageOp BrightnessContrastOp(int brightness, int contrast);
TImageOp AquaOp(int highlightIntensity, int highlightSize, int reflectionIntensity, int darknessIntensity,
                TColor light);
TImageOp OpacityOp(int amount, bool preserve);
TImageOp InvertOpacityOp();
TImageOp ColorizeOp(TColor color);
TImageOp MonochromeOp(TColor color);
TImageOp GrayscaleOp();
TImageOp NegativeOp(bool red, bool green, bool blue);
TImageOp ReplaceColorOp(TColor from, TColor to, bool exchange);
// color: a plain RGB colour, drawn opaque.
TImageOp StrokeOp(TColor color);
TImageOp RoundCornersOp(int radius);
TImageOp HotOp();
TImageOp DisabledOp();
TImageOp CircleShapeOp();
TImageOp MergeBackgroundOp(TColor color);

// ---- samples ----
// The 64 x 64 picture: an opaque black 32 x 32 square in the middle, white with alpha 0 around.
void MakePlaceholderSample(TBitmap& picture, TBitmap& mask);
// The dialogs' sample: the current item's 48 x 48 32-bit image when it is selected, else the first
// selected item's, else the best of all selected images (with prefer32 the best 32-bit one), else
// the placeholder.
void GetEffectSample(const TIconList& items, int currentIndex, bool prefer32, TBitmap& picture, TBitmap& mask);

// ---- palettes ----
// The 8-bit images of the selected items take the colours (each pixel its nearest); returns the
// selected items visited.
int ApplyPaletteToSelectedItems(TIconList& items, const TListLongint& colors);

// ---- Convert ----
struct TConvertChoice {
    int Width = 32, Height = 32, Depth = 32;
    int PaletteMode = 1;
    bool StoreBest = false;
    const TListLongint* Palette = nullptr;
    // The resampling filter for a source size.
    std::function<int(int sourceWidth, int sourceHeight)> FilterFor;
};
// Every selected item with an image gains the converted best image; returns the items changed.
int ConvertSelectedItems(TIconList& items, const TConvertChoice& choice);

// ---- Canvas Size ----
// The reference image's size: the current item when selected, else the first item; an item
// without images gives way to the first selected item with one. False when no selected item has
// an image.
bool CanvasSizeReference(const TIconList& items, int currentIndex, int& width, int& height);
struct TCanvasChoice {
    int Width = 0, Height = 0;
    char Horizontal = 'C', Vertical = 'C';
    int ShiftX = 0, ShiftY = 0;
    int Mode = 0; // 0 exact size (one image per item), 1 square, 2 around the object (every image)
};
// Returns the items changed; items without images are skipped.
int ResizeSelectedItems(TIconList& items, const TCanvasChoice& choice);

} // namespace glint
