#pragma once
// The image commands of a library window over its selected items: rotations, flips, rolls, the
// effects, Convert and Canvas Size. Each asks its question with a sample picture, then runs one
// operation over the selected items; the Library, Effects and Palette menus' entries call them.
#include "libraries/librarywindow_part.h"
#include <QString>

namespace glint {

class TBitmap;
class TLibraryWindow;
struct TRGB;

class TLibraryImageCommands : public TLibraryPartBase {
public:
    explicit TLibraryImageCommands(const TLibraryPartContext& context) : TLibraryPartBase(context) {}

    // angle: counter-clockwise degrees (90, 180, 270).
    void RotateItems(int angle);
    void RotateItemsArbitrary();
    // direction: 'H' or 'V'.
    void FlipItems(int direction);
    void RollItems(int dx, int dy);
    void ApplyDropShadow();
    void ApplySmoothSharpen();
    void ApplyHueSaturation();
    void ApplyBrightnessContrast();
    void ApplyAqua();
    void ApplyOpacity();
    void ApplyInvertOpacity();
    void ApplyColorize();
    void ApplyMonochrome();
    void ApplyGrayscale();
    void ApplyNegative();
    void ApplyReplaceColor();
    void ApplyStroke();
    void ApplyRoundCorners();
    void ApplyHotEffect();
    void ApplyDisabledEffect();
    void ApplyCircleShape();
    void MergeWithBackgroundColor();
    // Palettes for the selected items' 8-bit images: "Def", "Sys" or "Gray"; a stored table up
    // to its last index (counted from 0); a palette file.
    void ApplyNamedPalette(const QString& name);
    void ApplyStandardPalette(const TRGB* table, int last);
    void ApplyPaletteFile(const QString& fileName);
    void ConvertItems();
    void ChangeCanvasSize();
    // The effect dialogs' sample picture.
    void GetEffectSample(TBitmap& picture, TBitmap& mask, bool prefer32) const;

private:
    // The radius last confirmed, offered again; 0 until then: the dialog proposes one.
    int roundRadius_ = 0;
};

} // namespace glint
