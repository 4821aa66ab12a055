#pragma once
// What the main window reads of an editor's canvas: the drawing colours handed between editors,
// the status bar's zoom and size, and the switches its menus check. Owned by the editor window.
#include "appbase/documentwindow.h"

namespace glint {

class TPixelCanvas;
class TPixelCanvasWidget;

class TEditorCanvasView : public TCanvasView {
public:
    explicit TEditorCanvasView(TPixelCanvasWidget& canvas) : canvas_(canvas) {}

    TColor ColorA() const override;
    TColor ColorB() const override;
    uint8_t AlphaA() const override;
    uint8_t AlphaB() const override;
    void SetColors(TColor a, TColor b, uint8_t alphaA, uint8_t alphaB) override;
    bool CurrentImageIs32Bit() const override;
    int ImageBits() const override;
    int ZoomFactor() const override;
    QString GetSizeText() const override;
    QString ToolCommand() const override;
    bool ImageTransparency() const override;
    bool BlendImages() const override;
    bool PaintOver() const override;
    int ResampleFilter() const override;
    bool AntiAlias() const override;
    bool LockRGB() const override;
    bool LockAlpha() const override;
    bool GradientFill() const override;
    int PixelPattern() const override;
    bool AutoScale() const override;
    bool LargeGrid() const override;

private:
    TPixelCanvas& Box() const;
    TPixelCanvasWidget& canvas_;
};

} // namespace glint
