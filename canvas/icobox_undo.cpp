// The canvas's snapshot history, its change count and the edit step.
#include "canvas/icobox.h"

#include "iconformats/iconproject.h"
#include "platform/Dib.h"
#include "platform/Endian.h"

namespace glint {

QString SLayerIsHidden = QStringLiteral("Layer is hidden. Make it visible to modify.");

namespace {

// A bitmap file behind its length.
void WriteSized(TMemoryStream& stream, const TBitmap& bitmap)
{
    uint8_t head[4 + BitmapFileHeadRoom];
    const size_t headBytes = PutBitmapFileHead(bitmap, head + 4);
    PutU32LE(head, uint32_t(headBytes + bitmap.BitsSize()));
    stream.WriteBuffer(head, int64_t(4 + headBytes));
    if (bitmap.BitsSize())
        stream.WriteBuffer(bitmap.Bits(), int64_t(bitmap.BitsSize()));
}

} // namespace

void TIconUndoList::SaveState(TMemoryStream& stream, int, int)
{
    if (box_.layers_) {
        stream.WriteI32LE(0);
        box_.layers_->SaveToStream(stream);
        stream.WriteI32LE(box_.currentLayer_);
        return;
    }
    // Both bitmaps with their headers and tables, so the stream grows once.
    int64_t room = 8;
    for (const TBitmap* b : {box_.image_.get(), box_.mask_.get()})
        if (b)
            room += BitmapFileHeaderSize + 124 + 12 + 256 * 4 + int64_t(b->BitsSize());
    ReserveSnapshot(stream, room);
    if (box_.image_) {
        WriteSized(stream, *box_.image_);
    } else {
        stream.WriteI32LE(0);
    }
    if (box_.mask_)
        WriteSized(stream, *box_.mask_);
    else
        stream.WriteI32LE(0);
}

void TIconUndoList::RestoreState(TMemoryStream& stream)
{
    const int32_t first = stream.ReadI32LE();
    if (box_.layers_) {
        box_.layers_->LoadFromStream(stream);
        box_.currentLayer_ = stream.ReadI32LE();
        return;
    }
    if (first > 0) {
        auto image = std::make_unique<TBitmap>();
        image->LoadFromStream(stream);
        box_.image_ = std::move(image);
    }
    if (stream.ReadI32LE() > 0) {
        auto mask = std::make_unique<TBitmap>();
        mask->LoadFromStream(stream);
        box_.mask_ = std::move(mask);
    }
}

void TIconUndoList::RevertLast()
{
    if (Count() == 0)
        return;
    TMemoryStream copy;
    copy.WriteBytes(Snapshot(Count() - 1));
    copy.SetPosition(0);
    RestoreState(copy);
    DropNewest();
}

void TibDrawBox::PushUndo(const QString& name)
{
    if (layerHidden_ && name != QLatin1String("New layer") && name != QLatin1String("Duplicate image") &&
        name != QLatin1String("Delete image"))
        throw Exception(SLayerIsHidden);
    undo_.Push(name);
    ++ChangeCount;
}

void TibDrawBox::RefreshAfterRestore()
{
    const TBitmap* current = CurrentImage();
    if (current && current->Width() == ViewBuffer.Width() && current->Height() == ViewBuffer.Height()) {
        ImageChanged();
    } else {
        StoreSubIcon();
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

void TibDrawBox::Undo()
{
    if (undo_.CanUndo()) {
        selection_.CommitSelection();
        undo_.Undo();
        RefreshAfterRestore();
        --ChangeCount;
    }
    selection_.HideFrame();
    Repaint();
}

void TibDrawBox::Redo()
{
    if (undo_.CanRedo()) {
        selection_.CommitSelection();
        undo_.Redo();
        RefreshAfterRestore();
        ++ChangeCount;
    }
    selection_.HideFrame();
    Repaint();
}

bool TibDrawBox::GetModified() const
{
    return ChangeCount != 0 || (selection_.FrameActive && !(selection_.SourceRect == selection_.DestRect));
}

void TibDrawBox::ClearModified()
{
    ChangeCount = 0;
    selection_.FrameActive = false;
}

void TibDrawBox::Edit(const QString& name, const std::function<void()>& change, bool imageChanged)
{
    const int before = ChangeCount;
    PushUndo(name);
    try {
        change();
    } catch (...) {
        // Steps the change took itself (a selection it wrote first) go back with it, newest first.
        while (ChangeCount > before && undo_.Count() > 0) {
            undo_.RevertLast();
            --ChangeCount;
        }
        RefreshAfterRestore();
        throw;
    }
    if (imageChanged)
        ImageChanged();
}

} // namespace glint
