#pragma once
// The Effects menu of an editor: a dialog where the effect has one, then one undo step on the
// floating selection, else on the image; the palette panel and the image list follow.
#include <functional>

class QString;

namespace glint {

class TBitmap;
class TEditorEnvironment;
class TEditorImageList;
class TEditorImageView;
struct TEditorKindInfo;
class TEditorPalette;
class TEditorPanes;
class TibDrawBox;

class TEditorEffects {
public:
    TEditorEffects(TibDrawBox& box, TEditorEnvironment& environment, TEditorImageView& view,
                   const TEditorKindInfo& info, TEditorImageList& list, TEditorPalette& palette, TEditorPanes& panes);
    // By 90, 180 or 270 degrees counter-clockwise; RotateCanvas asks for any angle.
    void Rotate(int angle);
    void RotateCanvas();
    void Smooth();
    void SmoothSharp();
    void DropShadow();
    void Negative();
    void Opacity();
    void RoundCorners();
    void InvertOpacity();
    void Grayscale();
    void DisabledImage();
    void Stroke();
    void Colorize();
    void Monochrome();
    void HueSaturation();
    void BrightnessContrast();
    void MergeWithBackgroundColor();
    void CircleShape();
    void Hot();
    void Aqua();
    void ClearMask();
    void ReplaceColor();

    // After an effect, flip or roll: the palette panel and the image list follow the image.
    void AfterEffect();

private:
    // The routine on the selection or image, then the palette and the list.
    void RunEffect(const QString& name, const std::function<void(TBitmap& image, TBitmap* mask)>& work);
    TibDrawBox& box_;
    TEditorEnvironment& environment_;
    TEditorImageView& view_;
    const TEditorKindInfo& info_;
    TEditorImageList& list_;
    TEditorPalette& palette_;
    TEditorPanes& panes_;
};

} // namespace glint
