#pragma once
// The area of the "Import Image" window without the window: the rectangle the mouse and the
// area boxes choose in picture pixels, and the outputs collected from it.
#include "platform/types.h"

namespace glint {

class TBitmap;

class TImportArea {
public:
    // The picture's size; the area boxes are bounded by it.
    void SetPicture(int width, int height);
    void SetDefaultSize(int width, int height);
    int PictureWidth() const { return pw_; }
    int PictureHeight() const { return ph_; }

    // Left, top, right, bottom in picture pixels, normalised.
    TRect Area{0, 0, 32, 32};

    // When a frame is shown: an area beyond the right edge takes left 0 and the picture's width,
    // beyond the bottom edge top 0 and the picture's height.
    void FitToPicture();

    // A left-button drag: started, moved (Shift: a square along the longer distance, mirrored
    // when the mouse is up or left of the start) and ended; a click takes the default size at
    // the click point.
    void BeginDrag(const TPoint& at);
    void DragTo(const TPoint& at, bool square);
    void EndDrag(const TPoint& at, bool square);
    bool Dragging() const { return dragging_; }

    // The area boxes: values outside the picture are brought inside it (left and top at most the
    // picture's size, width and height at most what remains), so no typed size asks for more
    // than the picture holds.
    void SetBoxes(int left, int top, int width, int height);
    void SelectAll() { Area = TRect{0, 0, pw_, ph_}; }

private:
    int pw_ = 0, ph_ = 0;
    int dw_ = 32, dh_ = 32;
    bool dragging_ = false;
    TPoint start_{0, 0};
};

// The area clipped to the picture (empty when they do not meet).
TRect ClampImportArea(const TRect& area, int pictureWidth, int pictureHeight);

// The outputs on OK: the area of the picture into output (a 1-bit output filled white first; an
// 8-bit one becomes 32-bit for a 32-bit picture, else 24-bit), the area of the mask into
// outMask when there is a mask, and on a 32-bit output the alpha from the picture, the mask or
// 255. The area is clipped to the picture first. Returns whether a mask was written.
bool CollectImportOutput(const TBitmap& picture, const TBitmap* mask, const TRect& area, TBitmap& output,
                         TBitmap& outMask);

} // namespace glint
