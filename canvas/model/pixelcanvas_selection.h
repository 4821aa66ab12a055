#pragma once
// The canvas's floating selection: the pixels lifted from the image (or pasted), where they came
// from and where they float now, and the frame that shows them. The canvas owns one; committing
// writes into the canvas's image as one of its edit steps.
#include "canvas/model/pendingedit.h"
#include "platform/bitmap.h"
#include "platform/types.h"

#include <memory>

namespace glint {

class TPixelCanvas;

// Floating while the frame is active; moved while DestRect differs from SourceRect. New content
// (pasted, or changed in place) has no source in the image: its SourceRect lies right of the
// image and NewContent is set, so a commit vacates nothing.
class TFloatingSelection : public TPendingEdit {
public:
    explicit TFloatingSelection(TPixelCanvas& box);
    TFloatingSelection(const TFloatingSelection&) = delete;
    TFloatingSelection& operator=(const TFloatingSelection&) = delete;

    bool ImageTransparency = false;
    bool BlendImages = false;
    uint8_t SelectionFilter = 0;
    bool CopyOnMove = false;
    bool NewContent = false;
    TBitmap SelectionImage;
    TBitmap SelectionMask;
    TRect SourceRect{0, 0, 0, 0};
    TRect DestRect{0, 0, 0, 0};
    bool FrameActive = false;
    bool FrameVisible = false;
    std::unique_ptr<TBitmap> InkMask;

    // Writes a moved selection into the image as one step ("Area"); the frame is hidden and
    // deactivated in every case.
    void CommitSelection();
    void CommitPending() override { CommitSelection(); }
    // SelectionImage and SelectionMask become copies of SourceRect's area.
    void LiftSelection();
    // What the host put into SelectionImage / SelectionMask becomes a floating selection shown at
    // width x height, adapted to the image's depth.
    void PasteImage(int width, int height);
    void SelectAll();
    // The arrow keys: the floating selection moves by whole pixels; without one the image rolls.
    void MoveSelection(int dx, int dy);
    // After the selection buffers changed in place: new content, the frame over DestRect.
    void FitSelectionFrame();
    // The selection at its shown size.
    void GetSelectionBitmaps(TBitmap& image, TBitmap& mask) const;
    // The floating selection whole (its buffers, rectangles and new-content mark); empty while
    // none floats. PutState takes such a state back and shows the frame.
    QByteArray SaveState() const;
    void PutState(const QByteArray& state);
    void SetImageTransparency(bool value);
    void SetBlendImages(bool value);
    void SetResampleFilter(int filter);
    // The frame is hidden and inactive.
    void HideFrame();
    void ShowFrame();
    // The image (and below 32 bits its mask) as a commit of the moved selection would leave them,
    // stretched plainly when large, and the image area that changes; false when nothing is moved.
    bool PreviewCommit(TBitmap& image, TBitmap& mask, TRect& area) const;

private:
    // The commit's pixel work on a target (the image, or a copy of it for the overlay): source
    // vacated, the selection scaled into dest with filter, the see-through rules. The masked one
    // is true when it rebuilt an 8-bit palette (a preview makes the same pixels but says false).
    void CommitToImage32(TBitmap& image, TBitmap* mask, const TRect& source, const TRect& dest, int filter) const;
    bool CommitToMaskedImage(TBitmap& image, TBitmap& mask, const TRect& source, const TRect& dest, int filter,
                             bool preview) const;
    // (0, 0, w, h) moved right by the image's width: the source of new content.
    TRect NewContentRect(int width, int height) const;

    TPixelCanvas& box_;
};

} // namespace glint
