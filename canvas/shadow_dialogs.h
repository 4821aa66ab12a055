#pragma once
// The aqua and drop shadow questions: both keep their values in the settings ("Aqua",
// "DropShadow") and pick a colour through the shared colour chooser.
#include "canvas/effect_dialogs.h"

namespace Ui {
class fmAqua;
class fmDropShadow;
} // namespace Ui

namespace glint {

class TAquaDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TAquaDialog(QWidget* parent = nullptr);
    ~TAquaDialog() override;
    std::unique_ptr<Ui::fmAqua> ui;
    TColor LightColor = 0xFFFFFF;

    // 90, 63, 70, 20 and white.
    void Defaults();
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
    void StoreSettings() const;
};

class TDropShadowDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TDropShadowDialog(QWidget* parent = nullptr);
    ~TDropShadowDialog() override;
    std::unique_ptr<Ui::fmDropShadow> ui;
    TColor ShadowColor = 0;

    // 75 %, distance 2, size 2, angle 135, black.
    void Defaults();
    TPoint Shift() const;
    // 0..255 from the percentage.
    int Opacity() const;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
    void StoreSettings() const;

private:
    void AngleChanged();
};

bool ExecuteAqua(const TBitmap* source, const TBitmap* mask, int& highlightIntensity, int& highlightSize,
                 int& reflectionIntensity, int& darknessIntensity, TColor& lightColor,
                 const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);
bool ExecuteDropShadow(const TBitmap* source, const TBitmap* mask, int& size, int& shiftX, int& shiftY, int& opacity,
                       TColor& color, const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);

} // namespace glint
