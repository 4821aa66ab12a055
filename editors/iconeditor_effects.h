#pragma once
// The Effects menu of an editor: a dialog where the effect has one, then one undo step on the
// floating selection, else on the image; the palette panel and the image list follow.
#include "editors/iconeditor_part.h"

#include <functional>

class QString;

namespace glint {

class TBitmap;
class TEditorImageList;
class TEditorPalette;
class TEditorPanes;

class TEditorEffects : private TEditorPartBase {
public:
    TEditorEffects(const TEditorPartBase& base, TEditorImageList& list, TEditorPalette& palette, TEditorPanes& panes);
    // By 90, 180 or 270 degrees counter-clockwise; RotateCanvas asks for any angle.
    void Rotate(int angle);
    void RotateCanvas();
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
    TEditorImageList& list_;
    TEditorPalette& palette_;
    TEditorPanes& panes_;
    // The radius last confirmed, offered again; 0 until then: the dialog proposes one.
    int roundRadius_ = 0;
};

} // namespace glint
