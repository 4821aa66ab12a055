// The canvas's side of its edit history: the bitmaps it lends, the checks before a step and what
// follows a step put back.
#include "canvas/model/icobox.h"

#include "iconformats/iconproject.h"

#include <algorithm>
#include <utility>

namespace glint {

QString SLayerIsHidden = QStringLiteral("Layer is hidden. Make it visible to modify.");

TEditedBitmaps TibDrawBox::Edited() const
{
    return {Image(), Mask(), layers_, CurrentLayer(), CurrentImage()};
}

void TibDrawBox::PutBackLayer(int index)
{
    if (layers_)
        layers_->SetCurrent(index);
}

void TibDrawBox::PutBack(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask)
{
    if (subIcon_)
        subIcon_->PutPixels(std::move(image), std::move(mask));
}

void TibDrawBox::CheckEditable(TStepKind kind) const
{
    // Adding, copying or removing whole layers, or setting a layer's properties, writes no pixel
    // of the hidden one.
    if (kind == TStepKind::Change && LayerHidden())
        throw Exception(SLayerIsHidden);
}

void TibDrawBox::BeforeRestore()
{
    selection_.CommitSelection();
}

void TibDrawBox::Restored()
{
    const TBitmap* current = CurrentImage();
    if (current && current->Width() == ViewBuffer.Width() && current->Height() == ViewBuffer.Height()) {
        ImageChanged();
    } else {
        // The reload reads the image: the pixels put back are encoded first.
        if (!layers_ && subIcon_)
            subIcon_->PixelsChanged();
        if (layers_)
            RebuildView();
        else
            ReloadSubIcon();
    }
    current = CurrentImage();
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

void TibDrawBox::AfterRestore()
{
    selection_.HideFrame();
    Repaint();
}

bool TibDrawBox::ChangePending() const
{
    return selection_.FrameActive && !(selection_.SourceRect == selection_.DestRect);
}

void TibDrawBox::PendingSaved()
{
    selection_.FrameActive = false;
}

} // namespace glint
