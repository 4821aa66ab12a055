#pragma once
// The finished icon of the icon adjusting tool: colour effects, a drop shadow, colorize and
// background, and a style (shape masks and overlays from the styles library) applied per image
// size to the engine's base icon; every image delivered as a 32-bit image and an 8-bit copy.
// Also the styles library and its thumbnail strip. No window.
#include "platform/colors.h"

#include <QString>

namespace glint {

class TIcon;
class TBitmap;
class TIconLibrary;

// The choices of the window that the result depends on; the per-size switches follow the order
// 16, 24, 32, 48, 128, 256.
struct TAdjustEffects {
    int Hue = 0;        // -180..180
    int Saturation = 0; // -100..100
    int Lightness = 0;
    int Opacity = 0;
    int Sharpness = 0;  // 0..48
    bool Colorize = false;
    TColor ColorizeColor = 0xECC235;
    bool MergeBG = false;
    TColor MergeBGColor = clWhite;
    bool Style[6] = {true, true, true, true, true, true};
    bool Effects[6] = {true, true, true, true, true, true};
    bool Shadow[6] = {false, false, false, false, false, false};
    // Entry of the style list: 0 no style, k the library's entry k - 1.
    int StyleIndex = 0;
};

// The icons one update makes: rich (32-bit results), plain (after the update the finished icon)
// and thumb (the rich icon before the style).
struct TAdjustIcons {
    TIcon* Rich;
    TIcon* Plain;
    TIcon* Thumb;
};
void UpdateResult(const TIcon& base, const TAdjustEffects& effects, const TIconLibrary* styles,
                  const TAdjustIcons& out);

// The style elements an entry holds for size s: index of the shape mask for 32-bit results
// (-1 none), then whether the overlay, the 256-colour mask and its overlay count.
struct TStyleElements {
    int Mask = -1;
    bool Overlay = false;
    bool PlainMask = false;
    bool PlainOverlay = false;
};
TStyleElements FindStyleElements(const TIcon& entry, int size);

// Reads the styles file: a module is read as an icon library, anything else as a collection held
// in a zip. A file that is missing or cannot be read leaves the library empty.
void LoadStylesLibrary(const QString& path, TIconLibrary& library);
// "<program folder>/data/styles.zip".
QString StylesFileName();

// A 24-bit strip 48 wide and 48 x (styles + 1) high: slot 0 the thumbnail base, slot k the base
// with style k - 1, each flattened over background.
void MakeStyleThumbnails(const TIcon& thumb, const TIconLibrary* styles, TColor background, TBitmap& strip);

} // namespace glint
