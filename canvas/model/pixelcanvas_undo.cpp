// The canvas's side of its edit history: what follows a step, an undo or a redo.
#include "canvas/model/pixelcanvas.h"

#include <algorithm>
#include <utility>

namespace glint {

void TPixelCanvas::BeforeRestore()
{
    selection_.CommitSelection();
}

bool TPixelCanvas::RereadsImage() const
{
    const TEditedImage edited = Edited();
    return edited.Image && !edited.Layers && !SizeShown();
}

bool TPixelCanvas::SizeShown() const
{
    const TBitmap* current = CurrentImage();
    return current && current->Width() == ViewBuffer.Width() && current->Height() == ViewBuffer.Height();
}

void TPixelCanvas::Restored()
{
    if (SizeShown()) {
        ImageChanged();
    } else {
        // A new view drops the frame and the selection's pixels: a selection the restore put
        // back floats over it again.
        const QByteArray floating = floatingRestored_ ? selection_.SaveState() : QByteArray();
        const TEditedImage edited = Edited();
        if (edited.Layers) {
            RebuildView();
        } else {
            // The reload reads the image: the pixels put back are encoded first.
            edited.PixelsChanged();
            ReloadIconImage();
        }
        if (!floating.isEmpty())
            selection_.PutState(floating);
    }
    const TBitmap* current = CurrentImage();
    if (current) {
        if (selection_.SelectionImage.PixelFormat() != current->PixelFormat())
            selection_.SelectionImage.SetPixelFormat(current->PixelFormat());
        if (current->PixelFormat() == pf8bit) {
            const auto a = current->ColorTable(), b = selection_.SelectionImage.ColorTable();
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end()))
                selection_.SelectionImage.SetColorTable(a);
        }
    }
}

void TPixelCanvas::AfterRestore()
{
    if (!std::exchange(floatingRestored_, false))
        selection_.HideFrame();
    Repaint();
}

void TPixelCanvas::PutFloatingState(const QByteArray& state)
{
    selection_.PutState(state);
    floatingRestored_ = true;
}

bool TPixelCanvas::ChangePending() const
{
    return selection_.FrameActive && !(selection_.SourceRect == selection_.DestRect);
}

void TPixelCanvas::PendingSaved()
{
    selection_.FrameActive = false;
}

} // namespace glint
