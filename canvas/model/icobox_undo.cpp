// The canvas's side of its edit history: what follows a step, an undo or a redo.
#include "canvas/model/icobox.h"

#include <algorithm>
#include <utility>

namespace glint {

void TibDrawBox::BeforeRestore()
{
    // A selection still floating is written into the image first, so that the restore starts from
    // an image with nothing pending.
    selection_.CommitSelection();
}

// True for a single image, without layers, whose size no longer matches the view: the same case in
// which Restored reloads through ReloadSubIcon.
bool TibDrawBox::RereadsImage() const
{
    const TEditedImage edited = Edited();
    return edited.Image && !edited.Layers && !SizeShown();
}

bool TibDrawBox::SizeShown() const
{
    const TBitmap* current = CurrentImage();
    return current && current->Width() == ViewBuffer.Width() && current->Height() == ViewBuffer.Height();
}

void TibDrawBox::Restored()
{
    if (SizeShown()) {
        ImageChanged();
    } else {
        const TEditedImage edited = Edited();
        if (edited.Layers) {
            RebuildView();
        } else {
            // The reload reads the image: the pixels put back are encoded first.
            edited.PixelsChanged();
            ReloadSubIcon();
        }
    }
    const TBitmap* current = CurrentImage();
    if (current) {
        if (selection_.SelectionImage.PixelFormat() != current->PixelFormat())
            selection_.SelectionImage.SetPixelFormat(current->PixelFormat());
        // An 8-bit selection image needs the same colour table as the image, or its indexes would
        // stand for other colours.
        if (current->PixelFormat() == pf8bit) {
            const auto a = current->ColorTable(), b = selection_.SelectionImage.ColorTable();
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end()))
                selection_.SelectionImage.SetColorTable(a);
        }
    }
}

void TibDrawBox::AfterRestore()
{
    // The exchange also clears the flag, so a frame put back by PutFloatingState survives this
    // restore only; the next one hides it unless a state is put again.
    if (!std::exchange(floatingRestored_, false))
        selection_.HideFrame();
    Repaint();
}

void TibDrawBox::PutFloatingState(const QByteArray& state)
{
    selection_.PutState(state);
    floatingRestored_ = true;
}

bool TibDrawBox::ChangePending() const
{
    // A frame still lying on its source rectangle has moved nothing, so it does not count as a
    // change.
    return selection_.FrameActive && !(selection_.SourceRect == selection_.DestRect);
}

void TibDrawBox::PendingSaved()
{
    selection_.FrameActive = false;
}

} // namespace glint
