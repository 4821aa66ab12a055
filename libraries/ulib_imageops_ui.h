#pragma once
// The image commands of a library window over its selected items: rotations, flips, rolls, the
// effects, Convert and Canvas Size. Each asks its question with a sample picture, then runs one
// operation over the selected items; the Library and Effects menus' entries call them.
namespace glint {

class TBitmap;
class TfmLibBase;

class TLibraryImageCommands {
public:
    explicit TLibraryImageCommands(TfmLibBase& window) : window_(window) {}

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
    void ConvertItems();
    void ChangeCanvasSize();
    // The effect dialogs' sample picture.
    void GetEffectSample(TBitmap& picture, TBitmap& mask, bool prefer32) const;

private:
    TfmLibBase& window_;
};

} // namespace glint
