#pragma once
// The gradient chooser: presets as thumbnails, the curve, the two colours (and, for 32-bit
// images, their opacities), buttons that move the centre and turn the angle, and a preview on
// which a drag sets the angle and a click the centre.
#include "widgets/windowutils.h"
#include "iconformats/gradients.h"
#include "platform/bitmap.h"
#include "appbase/model/glyphlist.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class fmSelGradient;
}

namespace glint {

class TCommonDialogs;

class TImageButton;

struct TGradientPreset {
    QString Name;
    int Kind;
    int Angle; // degrees
    int CenterX, CenterY;
    int Curve;
};
// The 29 presets in their order ("x 3" rows counted up by IncrementName).
std::vector<TGradientPreset> GradientPresets();

class TGradientDialog : public QDialog {
    Q_OBJECT
public:
    explicit TGradientDialog(QWidget* parent = nullptr);
    ~TGradientDialog() override;
    std::unique_ptr<Ui::fmSelGradient> ui;

    TGradient Work;
    TBitmap Result; // 24-bit, the preview's size less 6 each way
    bool WithOpacity = false;
    // One gradient per list item.
    std::vector<std::unique_ptr<TGradient>> Presets;
    // Picks the colours of the colour buttons; empty uses the data module's colour dialog, or
    // without a module the platform's.
    std::function<bool(TColor&)> ColorChooser;
    TCommonDialogs* Module = nullptr;
    // Answers the opacity question (tests).
    TDialogRunner OpacityRunner;

    void PresetClick();
    void Redraw();
    void SetCurve(int curve);
    void PickColor(int stop);
    void PickOpacity(int stop);
    void FlipColors();
    void RefreshOpacityHints();
    // The preview's mouse, in paint-box pixels.
    void PreviewDown(QPoint p);
    void PreviewMove(QPoint p);
    void PreviewUp(QPoint p);
    TColor ButtonColor(int stop) const;
    int Opacity(int stop) const;
    void SetOpacity(int stop, int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeStopsFromButtons();
    TGlyphList glyphs_;
    QPoint start_, last_;
    bool dragging_ = false;
};

// True on OK: gradient (when given) becomes a copy of the chosen one.
bool AskGradient(TGradient* gradient, bool withOpacity, const TDialogRunner& runner = {}, TCommonDialogs* module = nullptr);

} // namespace glint
