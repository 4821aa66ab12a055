#pragma once
// The two drawing colours of a canvas, A for the left button and B for the right, each with its
// alpha (which counts on 32-bit images), and the forms the tools take them in. The canvas says
// whether its image is 32-bit, repaints when a colour shows and tells its watchers of a change.
#include "platform/colors.h"

#include <cstdint>

namespace glint {

// Mouse buttons and modifier keys saved at a press.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

struct TButtonColors {
    TColor Paint, Other;
};
struct TButtonAlphas {
    TColor Paint, Other;
    uint8_t PaintAlpha, OtherAlpha;
};
struct TButtonColors32 {
    TColor Paint, Other;
    uint32_t Paint32, Other32; // colour with alpha in the top byte; 0 for a special colour
};

// Set when a colour change of a drag over the palette postponed its repaint.
extern bool RepaintPending;

class TDrawColors {
public:
    TDrawColors() = default;
    virtual ~TDrawColors() = default;
    TDrawColors(const TDrawColors&) = delete;
    TDrawColors& operator=(const TDrawColors&) = delete;

    TColor ColorA() const { return colorA_; }
    TColor ColorB() const { return colorB_; }
    uint8_t AlphaA() const { return alphaA_; }
    uint8_t AlphaB() const { return alphaB_; }
    void SetColorA(TColor color) { SetColor(colorA_, alphaA_, color, true); }
    void SetColorB(TColor color) { SetColor(colorB_, alphaB_, color, false); }
    void SetAlphaA(uint8_t alpha) { SetAlpha(alphaA_, alpha, true); }
    void SetAlphaB(uint8_t alpha) { SetAlpha(alphaB_, alpha, false); }
    void SetColorAFromARGB(uint32_t value, bool repaintNow) { SetFromARGB(colorA_, alphaA_, value, repaintNow, true); }
    void SetColorBFromARGB(uint32_t value, bool repaintNow) { SetFromARGB(colorB_, alphaB_, value, repaintNow, false); }
    void FlushPendingRepaint();
    uint32_t GetColorA32() const { return Color32(colorA_, alphaA_); }
    uint32_t GetColorB32() const { return Color32(colorB_, alphaB_); }
    void GetColorAPixel(uint32_t& pixel, bool& inverted) const;
    void GetColorBPixel(uint32_t& pixel, bool& inverted) const;
    TButtonColors ButtonColors(TShiftState shift) const;
    TButtonAlphas ButtonColorsAlpha(TShiftState shift) const;
    TButtonColors32 ButtonColors32(TShiftState shift) const;

protected:
    // Whether the bound image is 32-bit (the alphas count).
    virtual bool ColorsDeep() const = 0;
    // Whether a colour change shows at once (a floating selection over colour B).
    virtual bool ColorsShown() const = 0;
    virtual void RepaintColors() = 0;
    // Colour A (a) or B, or its alpha, changed; told before the repaint.
    virtual void ColorChanged(bool a) = 0;

    TColor colorA_ = clBlack;
    TColor colorB_ = 0x20000001;
    uint8_t alphaA_ = 255;
    uint8_t alphaB_ = 0;

private:
    // a: the colour set is A, else B.
    void SetColor(TColor& stored, uint8_t& alpha, TColor color, bool a);
    void SetAlpha(uint8_t& stored, uint8_t alpha, bool a);
    void SetFromARGB(TColor& stored, uint8_t& alpha, uint32_t value, bool repaintNow, bool a);
    uint32_t Color32(TColor color, uint8_t alpha) const;
};

} // namespace glint
