// The canvas's snapshot history, its change count and the edit step.
#include "canvas/icobox.h"

#include "iconformats/iconproject.h"
#include "platform/Dib.h"
#include "platform/Endian.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

int64_t WholeRoom(const TBitmap* image, const TBitmap* mask)
{
    int64_t room = 8;
    for (const TBitmap* b : {image, mask})
        if (b)
            room += BitmapFileHeaderSize + 124 + 12 + 256 * 4 + int64_t(b->BitsSize());
    return room;
}

// Image and mask as bitmap files behind their lengths; a length of 0 stands for none.
void WriteWhole(TMemoryStream& stream, const TBitmap* image, const TBitmap* mask)
{
    for (const TBitmap* b : {image, mask}) {
        if (b)
            WriteSized(stream, *b);
        else
            stream.WriteI32LE(0);
    }
}

// Reads what WriteWhole wrote from the stream's position; a bitmap stored as none leaves its
// pointer as it is.
void ReadWhole(TMemoryStream& stream, std::unique_ptr<TBitmap>& image, std::unique_ptr<TBitmap>& mask)
{
    for (std::unique_ptr<TBitmap>* target : {&image, &mask}) {
        const int32_t length = stream.ReadI32LE();
        const int64_t start = stream.Position();
        if (length < 0 || length > stream.Size() - start)
            throw EReadError(QStringLiteral("Invalid stream format"));
        if (length > 0) {
            auto b = std::make_unique<TBitmap>();
            b->LoadFromStream(stream);
            *target = std::move(b);
        }
        stream.SetPosition(start + length);
    }
}

// The bytes a whole snapshot's own state takes; a snapshot longer than that also holds the state
// the step left, the same way, behind it.
int64_t WholeLength(const QByteArray& bytes)
{
    int64_t at = 0;
    for (int i = 0; i < 2; ++i) {
        if (at + 4 > bytes.size())
            throw EReadError(QStringLiteral("Invalid stream format"));
        const int32_t length = int32_t(GetU32LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + at));
        if (length < 0 || length > bytes.size() - at - 4)
            throw EReadError(QStringLiteral("Invalid stream format"));
        at += 4 + length;
    }
    return at;
}

// A band: this tag, then the values of TBand, then the palette and the rows of image and mask
// before the step and, once it is closed, the same again as the step left them.
constexpr int32_t RowsTag = -1;

struct TBand {
    int32_t top, rows, width, height, format, rowBytes, maskWidth, maskHeight, maskRowBytes, colors, closed;
    static constexpr int Values = 11;
    static constexpr int64_t Head = 4 * (1 + Values);

    int64_t PartBytes() const { return int64_t(colors) * 4 + int64_t(rows) * (rowBytes + maskRowBytes); }

    static TBand Of(const TBitmap& image, const TBitmap& mask, int top, int rows)
    {
        return {top,          rows,           image.Width(),     image.Height(),
                int32_t(image.PixelFormat()), image.RowBytes(), mask.Width(), mask.Height(),
                mask.RowBytes(), int32_t(image.ColorTable().size()), 0};
    }

    static bool Is(const QByteArray& bytes)
    {
        return bytes.size() >= 4 && int32_t(GetU32LE(reinterpret_cast<const uint8_t*>(bytes.constData()))) == RowsTag;
    }

    static TBand Read(const QByteArray& bytes)
    {
        if (bytes.size() < Head)
            throw EReadError(QStringLiteral("Invalid stream format"));
        TBand b{};
        std::memcpy(&b, bytes.constData() + 4, sizeof b);
        if (b.top < 0 || b.rows <= 0 || b.rowBytes < 0 || b.maskRowBytes < 0 || b.colors < 0 || b.colors > 256 ||
            b.PartBytes() > bytes.size() - Head || Head + b.PartBytes() * (b.closed ? 2 : 1) != bytes.size())
            throw EReadError(QStringLiteral("Invalid stream format"));
        return b;
    }

    bool Fits(const TBitmap* image, const TBitmap* mask) const
    {
        return image && mask && image->Width() == width && image->Height() == height &&
               int32_t(image->PixelFormat()) == format && image->RowBytes() == rowBytes &&
               mask->Width() == maskWidth && mask->Height() == maskHeight && mask->RowBytes() == maskRowBytes &&
               int64_t(image->ColorTable().size()) == colors && top + int64_t(rows) <= height && rows <= maskHeight &&
               top + int64_t(rows) <= maskHeight;
    }
};
// The values stay in this process's memory only, so they are kept in its own byte order.
static_assert(sizeof(TBand) == 4 * TBand::Values);

// The band's rows lie one after the other in memory: the bitmaps are stored bottom-up.
uint8_t* BandStart(TBitmap& b, const TBand& band) { return b.ScanLine(band.top + band.rows - 1); }

void WriteBand(TMemoryStream& stream, const TBitmap& image, const TBitmap& mask, const TBand& band)
{
    const auto colors = image.ColorTable();
    if (!colors.empty())
        stream.WriteBuffer(colors.data(), int64_t(colors.size()) * 4);
    auto& i = const_cast<TBitmap&>(image);
    auto& m = const_cast<TBitmap&>(mask);
    stream.WriteBuffer(BandStart(i, band), int64_t(band.rows) * band.rowBytes);
    stream.WriteBuffer(BandStart(m, band), int64_t(band.rows) * band.maskRowBytes);
}

// Puts the band's rows (those before the step, or with after those it left) into the bitmaps.
void ApplyBand(const QByteArray& bytes, bool after, TBitmap* image, TBitmap* mask)
{
    const TBand band = TBand::Read(bytes);
    if (!band.Fits(image, mask) || (after && !band.closed))
        throw EReadError(QStringLiteral("Invalid stream format"));
    const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.constData()) + TBand::Head + (after ? band.PartBytes() : 0);
    if (band.colors > 0) {
        std::vector<uint32_t> colors(size_t(band.colors));
        std::memcpy(colors.data(), at, colors.size() * 4);
        const auto present = image->ColorTable();
        if (!std::equal(present.begin(), present.end(), colors.begin(), colors.end()))
            image->SetColorTable(colors);
        at += colors.size() * 4;
    }
    std::memcpy(BandStart(*image, band), at, size_t(band.rows) * size_t(band.rowBytes));
    at += size_t(band.rows) * size_t(band.rowBytes);
    std::memcpy(BandStart(*mask, band), at, size_t(band.rows) * size_t(band.maskRowBytes));
}

} // namespace

void TIconUndoList::LimitNextTo(int top, int bottom)
{
    limited_ = true;
    rowsTop_ = top;
    rowsBottom_ = bottom;
}

bool TIconUndoList::RowsFit(int& top, int& rows) const
{
    const TBitmap* image = box_.image_.get();
    const TBitmap* mask = box_.mask_.get();
    if (box_.layers_ || !image || !mask || image->Empty() || mask->Width() != image->Width() ||
        mask->Height() != image->Height())
        return false;
    top = std::max(rowsTop_, 0);
    const int bottom = std::min(rowsBottom_, image->Height() - 1);
    rows = bottom - top + 1;
    return rows > 0;
}

bool TIconUndoList::PreviousTakesRows()
{
    if (Count() == 0)
        return true;
    QByteArray& previous = SnapshotBytes(Count() - 1);
    if (TBand::Is(previous))
        return TBand::Read(previous).closed;
    // A redo to the band needs the whole state the step before left: that is the present one.
    if (WholeLength(previous) == previous.size()) {
        TMemoryStream after;
        after.Reserve(WholeRoom(box_.image_.get(), box_.mask_.get()));
        WriteWhole(after, box_.image_.get(), box_.mask_.get());
        previous.append(after.Bytes());
    }
    return true;
}

void TIconUndoList::CloseRows()
{
    if (Count() == 0 || box_.layers_)
        return;
    QByteArray& newest = SnapshotBytes(Count() - 1);
    if (!TBand::Is(newest))
        return;
    TBand band = TBand::Read(newest);
    // A band that no longer fits its bitmaps stays open: a redo to it then fails instead of
    // writing rows of another shape.
    if (band.closed || !band.Fits(box_.image_.get(), box_.mask_.get()))
        return;
    TMemoryStream stream;
    stream.Reserve(band.PartBytes());
    WriteBand(stream, *box_.image_, *box_.mask_, band);
    newest.append(stream.Bytes());
    band.closed = 1;
    std::memcpy(newest.data() + 4, &band, sizeof band);
}

bool TIconUndoList::HoldsRows() const
{
    for (int i = 0; i < Count(); ++i)
        if (TBand::Is(Snapshot(i)))
            return true;
    return false;
}

void TIconUndoList::MakeWhole()
{
    if (box_.layers_ || !HoldsRows())
        return;
    const int count = Count(), present = std::min(Position(), count);
    std::vector<QByteArray> stored(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        stored[size_t(i)] = Snapshot(i);
    const auto copy = [](const TBitmap* b) {
        std::unique_ptr<TBitmap> c;
        if (b) {
            c = std::make_unique<TBitmap>();
            c->Assign(*b);
        }
        return c;
    };
    const auto whole = [](const std::unique_ptr<TBitmap>& image, const std::unique_ptr<TBitmap>& mask) {
        TMemoryStream stream;
        stream.Reserve(WholeRoom(image.get(), mask.get()));
        WriteWhole(stream, image.get(), mask.get());
        return stream.TakeBytes();
    };
    const auto readWhole = [](const QByteArray& bytes, int64_t at, std::unique_ptr<TBitmap>& image,
                              std::unique_ptr<TBitmap>& mask) {
        TMemoryStream stream(bytes);
        stream.SetPosition(at);
        ReadWhole(stream, image, mask);
    };
    std::vector<QByteArray> made(static_cast<size_t>(count));
    // Downwards: the state before step i is the one after it with the band's earlier rows.
    {
        std::unique_ptr<TBitmap> image = copy(box_.image_.get()), mask = copy(box_.mask_.get());
        if (present < count && TBand::Is(stored[size_t(present)]))
            made[size_t(present)] = whole(image, mask);
        for (int i = present - 1; i >= 0; --i) {
            if (TBand::Is(stored[size_t(i)])) {
                ApplyBand(stored[size_t(i)], false, image.get(), mask.get());
                made[size_t(i)] = whole(image, mask);
            } else {
                readWhole(stored[size_t(i)], 0, image, mask);
            }
        }
    }
    // Upwards: the state before step i is the one step i - 1 left.
    {
        std::unique_ptr<TBitmap> image = copy(box_.image_.get()), mask = copy(box_.mask_.get());
        for (int i = present + 1; i < count; ++i) {
            const QByteArray& previous = stored[size_t(i - 1)];
            if (!TBand::Is(stored[size_t(i)])) {
                readWhole(stored[size_t(i)], 0, image, mask);
                continue;
            }
            if (TBand::Is(previous))
                ApplyBand(previous, true, image.get(), mask.get());
            else
                readWhole(previous, WholeLength(previous), image, mask);
            made[size_t(i)] = whole(image, mask);
        }
    }
    for (int i = 0; i < count; ++i)
        if (!made[size_t(i)].isNull())
            SnapshotBytes(i) = std::move(made[size_t(i)]);
}

void TIconUndoList::SaveState(TMemoryStream& stream, int, int)
{
    const bool limited = std::exchange(limited_, false);
    if (box_.layers_) {
        stream.WriteI32LE(0);
        box_.layers_->SaveToStream(stream);
        stream.WriteI32LE(box_.currentLayer_);
        return;
    }
    // A step taken inside another one ends that one's band here.
    CloseRows();
    int top = 0, rows = 0;
    if (limited && RowsFit(top, rows) && PreviousTakesRows()) {
        const TBand band = TBand::Of(*box_.image_, *box_.mask_, top, rows);
        ReserveSnapshot(stream, TBand::Head + 2 * band.PartBytes());
        stream.WriteI32LE(RowsTag);
        stream.WriteBuffer(&band, sizeof band);
        WriteBand(stream, *box_.image_, *box_.mask_, band);
        return;
    }
    // Both bitmaps with their headers and tables, so the stream grows once.
    ReserveSnapshot(stream, WholeRoom(box_.image_.get(), box_.mask_.get()));
    WriteWhole(stream, box_.image_.get(), box_.mask_.get());
}

void TIconUndoList::RestoreState(TMemoryStream& stream)
{
    if (box_.layers_) {
        stream.ReadI32LE();
        box_.layers_->LoadFromStream(stream);
        box_.currentLayer_ = stream.ReadI32LE();
        return;
    }
    if (TBand::Is(stream.Bytes())) {
        if (!Redoing()) {
            ApplyBand(stream.Bytes(), false, box_.image_.get(), box_.mask_.get());
            return;
        }
        // A redo to a band comes to the state the step before it left.
        const QByteArray& previous = Snapshot(Position() - 1);
        if (TBand::Is(previous)) {
            ApplyBand(previous, true, box_.image_.get(), box_.mask_.get());
        } else {
            TMemoryStream whole(previous);
            whole.SetPosition(WholeLength(previous));
            ReadWhole(whole, box_.image_, box_.mask_);
        }
        return;
    }
    ReadWhole(stream, box_.image_, box_.mask_);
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
        if (SelectionImage.PixelFormat() != current->PixelFormat())
            SelectionImage.SetPixelFormat(current->PixelFormat());
        if (current->PixelFormat() == pf8bit) {
            const auto a = current->ColorTable(), b = SelectionImage.ColorTable();
            if (!std::equal(a.begin(), a.end(), b.begin(), b.end()))
                SelectionImage.SetColorTable(a);
        }
    }
}

void TibDrawBox::Undo()
{
    if (undo_.CanUndo()) {
        CommitSelection();
        undo_.Undo();
        RefreshAfterRestore();
        --ChangeCount;
    }
    HideFrame();
    Repaint();
}

void TibDrawBox::Redo()
{
    if (undo_.CanRedo()) {
        CommitSelection();
        undo_.Redo();
        RefreshAfterRestore();
        ++ChangeCount;
    }
    HideFrame();
    Repaint();
}

bool TibDrawBox::GetModified() const
{
    return ChangeCount != 0 || (FrameActive && !(SourceRect == DestRect));
}

void TibDrawBox::ClearModified()
{
    ChangeCount = 0;
    FrameActive = false;
}

#ifndef NDEBUG
namespace {

// Debug builds check that a step given an area wrote nothing outside its rows: a band would not
// undo such a write.
struct TAreaCheck {
    TBitmap image, mask;
    int top = 0, bottom = 0;
    bool on = false;

    TAreaCheck(const TBitmap* i, const TBitmap* m, const TRect* area, bool layers)
    {
        if (!area || layers || !i || !m)
            return;
        image.Assign(*i);
        mask.Assign(*m);
        top = area->Top;
        bottom = area->Bottom;
        on = true;
    }

    void Verify(const TBitmap* i, const TBitmap* m) const
    {
        if (!on)
            return;
        bool same = i && m && i->Width() == image.Width() && i->Height() == image.Height() &&
                    i->PixelFormat() == image.PixelFormat() && m->Width() == mask.Width() &&
                    m->Height() == mask.Height();
        if (same) {
            const auto a = i->ColorTable(), b = image.ColorTable();
            same = std::equal(a.begin(), a.end(), b.begin(), b.end());
        }
        for (int y = 0; same && y < image.Height(); ++y)
            if (y < top || y > bottom)
                same = std::memcmp(i->ScanLine(y), image.ScanLine(y), size_t(image.RowBytes())) == 0 &&
                       (y >= mask.Height() || std::memcmp(m->ScanLine(y), mask.ScanLine(y), size_t(mask.RowBytes())) == 0);
        if (!same)
            qFatal("An edit step wrote outside the rows of its area");
    }
};

} // namespace
#endif

void TibDrawBox::Edit(const QString& name, const std::function<void()>& change, bool imageChanged, const TRect* area)
{
    const int before = ChangeCount;
#ifndef NDEBUG
    const TAreaCheck check(image_.get(), mask_.get(), area, layers_ != nullptr);
#endif
    if (area)
        undo_.LimitNextTo(area->Top, area->Bottom);
    try {
        PushUndo(name);
    } catch (...) {
        undo_.LimitNextTo(0, -1);
        throw;
    }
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
#ifndef NDEBUG
    // Steps the change took itself ended the band where they began.
    if (ChangeCount == before + 1)
        check.Verify(image_.get(), mask_.get());
#endif
    undo_.CloseRows();
    if (imageChanged)
        ImageChanged();
}

} // namespace glint
