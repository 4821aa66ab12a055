// The edit history of an edited image: snapshots and bands of its bitmaps, undo and redo, and the
// edit step with its rollback.
#include "canvas/model/edithistory.h"

#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/dib.h"
#include "platform/endian.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace glint {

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
// (or of one layer) before the step and, once it is closed, the same again as the step left them.
constexpr int32_t RowsTag = -1;

// Behind a whole snapshot of the layers, the layers as the step left them end with the length
// of the snapshot's own part and this tag (a snapshot of the layers ends with a layer's Id or
// their count, never this).
constexpr int32_t LayersAfterTag = -0x41667465;

struct TBand {
    int32_t top, rows, width, height, format, rowBytes, maskWidth, maskHeight, maskRowBytes, colors, closed;
    // The layer the rows belong to (its Id, wherever it stands in the list); -1 for Image and Mask.
    int32_t layer;
    // The bytes of each row kept, from skip on: those that hold the columns of the area.
    int32_t skip, bytes, maskSkip, maskBytes;
    static constexpr int Values = 16;
    static constexpr int64_t Head = 4 * (1 + Values);

    int64_t PartBytes() const { return int64_t(colors) * 4 + int64_t(rows) * (int64_t(bytes) + maskBytes); }

    // The bytes of a row of rowBytes bytes, bits a pixel, that hold columns left..right.
    static void Span(int left, int right, int bits, int rowBytes, int32_t& skip, int32_t& bytes)
    {
        skip = int32_t(std::clamp<int64_t>(int64_t(left) * bits / 8, 0, rowBytes));
        const int64_t end = std::clamp<int64_t>((int64_t(right + 1) * bits + 7) / 8, 0, rowBytes);
        bytes = int32_t(std::max<int64_t>(end - skip, 0));
    }

    static TBand Of(const TBitmap& image, const TBitmap* mask, int top, int rows, int left, int right, int layer)
    {
        TBand b{top,
                rows,
                image.Width(),
                image.Height(),
                int32_t(image.PixelFormat()),
                image.RowBytes(),
                mask ? mask->Width() : 0,
                mask ? mask->Height() : 0,
                mask ? mask->RowBytes() : 0,
                int32_t(image.ColorTable().size()),
                0,
                layer,
                0,
                0,
                0,
                0};
        Span(left, right, image.BitsPerPixel(), b.rowBytes, b.skip, b.bytes);
        if (mask)
            Span(left, right, 1, b.maskRowBytes, b.maskSkip, b.maskBytes);
        return b;
    }

    static bool Is(const QByteArray& bytes)
    {
        return bytes.size() >= 4 && int32_t(GetU32LE(reinterpret_cast<const uint8_t*>(bytes.constData()))) == RowsTag;
    }

    // A band whose rows as the step left them are kept: the one value read, as each push asks it.
    static bool IsClosed(const QByteArray& bytes)
    {
        int32_t closed = 0;
        if (bytes.size() >= Head && Is(bytes))
            std::memcpy(&closed, bytes.constData() + 4 + offsetof(TBand, closed), sizeof closed);
        return closed != 0;
    }

    static TBand Read(const QByteArray& bytes)
    {
        if (bytes.size() < Head)
            throw EReadError(QStringLiteral("Invalid stream format"));
        TBand b{};
        std::memcpy(&b, bytes.constData() + 4, sizeof b);
        if (b.top < 0 || b.rows <= 0 || b.rowBytes < 0 || b.maskRowBytes < 0 || b.colors < 0 || b.colors > 256 ||
            b.skip < 0 || b.bytes < 0 || int64_t(b.skip) + b.bytes > b.rowBytes || b.maskSkip < 0 ||
            b.maskBytes < 0 || int64_t(b.maskSkip) + b.maskBytes > b.maskRowBytes ||
            b.PartBytes() > bytes.size() - Head || Head + b.PartBytes() * (b.closed ? 2 : 1) != bytes.size())
            throw EReadError(QStringLiteral("Invalid stream format"));
        return b;
    }

    bool Fits(const TBitmap* image, const TBitmap* mask) const
    {
        const bool maskFits = layer >= 0 ? maskRowBytes == 0
                                         : mask && mask->Width() == maskWidth && mask->Height() == maskHeight &&
                                               mask->RowBytes() == maskRowBytes && top + int64_t(rows) <= maskHeight;
        return image && maskFits && image->Width() == width && image->Height() == height &&
               int32_t(image->PixelFormat()) == format && image->RowBytes() == rowBytes &&
               int64_t(image->ColorTable().size()) == colors && top + int64_t(rows) <= height;
    }
};
// The values stay in this process's memory only, so they are kept in its own byte order.
static_assert(sizeof(TBand) == 4 * TBand::Values);

// Calls copy(row, place) for the band's bytes of each row of b, the place in the band moving on
// by them, and returns the place after them. The rows lie in the band as in memory (bottom-up),
// so whole rows go as one.
template <typename Place, typename Copy>
Place ForRows(TBitmap& b, int top, int rows, int rowBytes, int skip, int bytes, Place at, Copy copy)
{
    if (bytes <= 0)
        return at;
    if (bytes == rowBytes) {
        const size_t size = size_t(rows) * size_t(rowBytes);
        copy(b.ScanLine(top + rows - 1), at, size);
        return at + size;
    }
    for (int y = top + rows - 1; y >= top; --y, at += bytes)
        copy(b.ScanLine(y) + skip, at, size_t(bytes));
    return at;
}

// Writes the band's part (PartBytes) at the given place: its palette, its rows of image and mask.
void PutBand(char* at, TBitmap& image, TBitmap* mask, const TBand& band)
{
    const auto colors = image.ColorTable();
    if (!colors.empty()) {
        std::memcpy(at, colors.data(), colors.size() * 4);
        at += colors.size() * 4;
    }
    const auto save = [](const uint8_t* row, char* to, size_t size) { std::memcpy(to, row, size); };
    at = ForRows(image, band.top, band.rows, band.rowBytes, band.skip, band.bytes, at, save);
    if (band.maskBytes > 0)
        ForRows(*mask, band.top, band.rows, band.maskRowBytes, band.maskSkip, band.maskBytes, at, save);
}

// The bitmaps a band belongs to: Image and Mask, or its layer (none when that is gone).
void BandTargets(const TBand& band, TIconLayersList* layers, TBitmap* image, TBitmap* mask, TBitmap*& toImage,
                 TBitmap*& toMask)
{
    toImage = nullptr;
    toMask = nullptr;
    if (band.layer >= 0) {
        for (int i = 0; layers && i < layers->Count(); ++i)
            if (layers->GetLayer(i)->Id() == band.layer) {
                toImage = &layers->GetLayer(i)->Bitmap();
                break;
            }
    } else if (!layers) {
        toImage = image;
        toMask = mask;
    }
}

// The same for the image as it is edited now; a band of the image's own bitmaps finds them at once.
void BandTargets(const TBand& band, const TEditedImage& edited, TBitmap*& toImage, TBitmap*& toMask)
{
    if (band.layer < 0 && !edited.Layers && edited.Image) {
        toImage = edited.Image->EditImage();
        toMask = edited.Image->EditMask();
        return;
    }
    const TEditedBitmaps now = edited.Bitmaps();
    BandTargets(band, now.Layers, now.Image, now.Mask, toImage, toMask);
}

// Puts the band's rows (those before the step, or with after those it left) into the bitmaps.
void ApplyBand(const QByteArray& bytes, bool after, TIconLayersList* layers, TBitmap* wholeImage, TBitmap* wholeMask)
{
    const TBand band = TBand::Read(bytes);
    TBitmap *image, *mask;
    BandTargets(band, layers, wholeImage, wholeMask, image, mask);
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
    const auto load = [](uint8_t* row, const uint8_t* from, size_t size) { std::memcpy(row, from, size); };
    at = ForRows(*image, band.top, band.rows, band.rowBytes, band.skip, band.bytes, at, load);
    if (band.maskBytes > 0)
        ForRows(*mask, band.top, band.rows, band.maskRowBytes, band.maskSkip, band.maskBytes, at, load);
}

// A whole snapshot of the layers: 0, the layer list, the current layer, then the layers' Ids (a
// count and the numbers), so that the bands of later steps find their layers after a restore.
void WriteLayers(TMemoryStream& stream, const TIconLayersList& layers, int currentLayer)
{
    stream.WriteI32LE(0);
    layers.SaveToStream(stream);
    stream.WriteI32LE(currentLayer);
    stream.WriteI32LE(layers.Count());
    for (int i = 0; i < layers.Count(); ++i)
        stream.WriteI32LE(layers.GetLayer(i)->Id());
}

void PutBackLayers(TMemoryStream& stream, TIconLayersList& layers, const TEditedImage& edited)
{
    stream.ReadI32LE();
    layers.LoadFromStream(stream);
    edited.PutBackLayer(stream.ReadI32LE());
    if (stream.ReadI32LE() != layers.Count())
        throw EReadError(QStringLiteral("Invalid stream format"));
    for (int i = 0; i < layers.Count(); ++i)
        layers.GetLayer(i)->SetId(stream.ReadI32LE());
}

void PutBackWhole(TMemoryStream& stream, const TEditedImage& edited)
{
    std::unique_ptr<TBitmap> image, mask;
    ReadWhole(stream, image, mask);
    edited.PutBack(std::move(image), std::move(mask));
}

// Where the layers as the step left them begin in a whole snapshot of the layers; 0 without them.
int64_t LayersAfterAt(const QByteArray& bytes)
{
    if (bytes.size() < 8)
        return 0;
    const auto* end = reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size();
    if (int32_t(GetU32LE(end - 4)) != LayersAfterTag)
        return 0;
    const int32_t at = int32_t(GetU32LE(end - 8));
    if (at <= 0 || at > bytes.size() - 8)
        throw EReadError(QStringLiteral("Invalid stream format"));
    return at;
}

} // namespace

TEditStep::TEditStep(TStepKind kind) : Kind(kind)
{
    switch (kind) {
    case TStepKind::Change: break;
    case TStepKind::NewLayer: Caption = QStringLiteral("New layer"); break;
    case TStepKind::DuplicateLayer: Caption = QStringLiteral("Duplicate image"); break;
    case TStepKind::DeleteLayer: Caption = QStringLiteral("Delete image"); break;
    case TStepKind::LayerProperties: Caption = QStringLiteral("Layer properties"); break;
    }
}

void TIconUndoList::LimitNextTo(const TRect& area)
{
    limited_ = true;
    area_ = area;
}

bool TIconUndoList::RowsFit(const TEditedBitmaps& now, int& top, int& rows) const
{
    const TBitmap* image = now.Current;
    const TBitmap* mask = now.Mask;
    if (!image || image->Empty() ||
        (!now.Layers && (!mask || mask->Width() != image->Width() || mask->Height() != image->Height())))
        return false;
    top = std::max(area_.Top, 0);
    const int bottom = std::min(area_.Bottom, image->Height() - 1);
    rows = bottom - top + 1;
    return rows > 0 && area_.Left <= area_.Right && area_.Right >= 0 && area_.Left < image->Width();
}

bool TIconUndoList::PreviousTakesRows(const TEditedBitmaps& now)
{
    if (Count() == 0)
        return true;
    QByteArray& previous = SnapshotBytes(Count() - 1);
    if (TBand::IsClosed(previous))
        return true;
    if (TBand::Is(previous))
        return TBand::Read(previous).closed;
    // A redo to the band needs the whole state the step before left: that is the present one.
    if (now.Layers) {
        if (LayersAfterAt(previous) == 0) {
            TMemoryStream after;
            WriteLayers(after, *now.Layers, now.Layer);
            after.WriteI32LE(int32_t(previous.size()));
            after.WriteI32LE(LayersAfterTag);
            previous.append(after.Bytes());
        }
    } else if (WholeLength(previous) == previous.size()) {
        TMemoryStream after;
        after.Reserve(WholeRoom(now.Image, now.Mask));
        WriteWhole(after, now.Image, now.Mask);
        previous.append(after.Bytes());
    }
    return true;
}

void TIconUndoList::CloseRows()
{
    if (Count() == 0)
        return;
    QByteArray& newest = SnapshotBytes(Count() - 1);
    if (!TBand::Is(newest) || TBand::IsClosed(newest))
        return;
    TBand band = TBand::Read(newest);
    TBitmap *image, *mask;
    BandTargets(band, view_.Edited(), image, mask);
    // A band that no longer fits its bitmaps stays open: a redo to it then fails instead of
    // writing rows of another shape.
    if (!band.Fits(image, mask))
        return;
    // Written in place, into the room the snapshot was given for both parts.
    const qsizetype open = newest.size();
    newest.resize(open + qsizetype(band.PartBytes()));
    PutBand(newest.data() + open, *image, mask, band);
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
    const TEditedBitmaps now = view_.Edited().Bitmaps();
    if (now.Layers || !HoldsRows())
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
        std::unique_ptr<TBitmap> image = copy(now.Image), mask = copy(now.Mask);
        if (present < count && TBand::Is(stored[size_t(present)]))
            made[size_t(present)] = whole(image, mask);
        for (int i = present - 1; i >= 0; --i) {
            if (TBand::Is(stored[size_t(i)])) {
                ApplyBand(stored[size_t(i)], false, nullptr, image.get(), mask.get());
                made[size_t(i)] = whole(image, mask);
            } else {
                readWhole(stored[size_t(i)], 0, image, mask);
            }
        }
    }
    // Upwards: the state before step i is the one step i - 1 left.
    {
        std::unique_ptr<TBitmap> image = copy(now.Image), mask = copy(now.Mask);
        for (int i = present + 1; i < count; ++i) {
            const QByteArray& previous = stored[size_t(i - 1)];
            if (!TBand::Is(stored[size_t(i)])) {
                readWhole(stored[size_t(i)], 0, image, mask);
                continue;
            }
            if (TBand::Is(previous))
                ApplyBand(previous, true, nullptr, image.get(), mask.get());
            else
                readWhole(previous, WholeLength(previous), image, mask);
            made[size_t(i)] = whole(image, mask);
        }
    }
    for (int i = 0; i < count; ++i)
        if (!made[size_t(i)].isNull())
            SnapshotBytes(i) = std::move(made[size_t(i)]);
}

void TIconUndoList::WriteState(QByteArray& bytes, int value1, int value2)
{
    const bool limited = std::exchange(limited_, false);
    // A step taken inside another one ends that one's band here.
    CloseRows();
    const TEditedBitmaps now = view_.Edited().Bitmaps();
    int top = 0, rows = 0;
    if (limited && RowsFit(now, top, rows) && PreviousTakesRows(now)) {
        TBitmap& image = *now.Current;
        TBitmap* mask = now.Layers ? nullptr : now.Mask;
        const TBand band = TBand::Of(image, mask, top, rows, std::max(area_.Left, 0),
                                     std::min(area_.Right, image.Width() - 1),
                                     now.Layers ? now.Layers->GetLayer(now.Layer)->Id() : -1);
        // Straight into the snapshot, with room for the rows as the step leaves them (CloseRows).
        ReserveSnapshot(bytes, TBand::Head + 2 * band.PartBytes());
        bytes.resize(qsizetype(TBand::Head + band.PartBytes()));
        char* at = bytes.data();
        PutU32LE(reinterpret_cast<uint8_t*>(at), uint32_t(RowsTag));
        std::memcpy(at + 4, &band, sizeof band);
        PutBand(at + TBand::Head, image, mask, band);
        return;
    }
    TUndoList::WriteState(bytes, value1, value2);
}

void TIconUndoList::SaveState(TMemoryStream& stream, int, int)
{
    const TEditedBitmaps now = view_.Edited().Bitmaps();
    if (now.Layers) {
        WriteLayers(stream, *now.Layers, now.Layer);
        return;
    }
    // Both bitmaps with their headers and tables, so the stream grows once.
    ReserveSnapshot(stream, WholeRoom(now.Image, now.Mask));
    WriteWhole(stream, now.Image, now.Mask);
}

void TIconUndoList::RestoreState(TMemoryStream& stream)
{
    const TEditedImage edited = view_.Edited();
    const TEditedBitmaps now = edited.Bitmaps();
    if (TBand::Is(stream.Bytes())) {
        if (!Redoing()) {
            ApplyBand(stream.Bytes(), false, now.Layers, now.Image, now.Mask);
            return;
        }
        // A redo to a band comes to the state the step before it left.
        const QByteArray& previous = Snapshot(Position() - 1);
        if (TBand::Is(previous)) {
            ApplyBand(previous, true, now.Layers, now.Image, now.Mask);
        } else if (now.Layers) {
            const int64_t at = LayersAfterAt(previous);
            if (at == 0)
                throw EReadError(QStringLiteral("Invalid stream format"));
            TMemoryStream whole(previous);
            whole.SetPosition(at);
            PutBackLayers(whole, *now.Layers, edited);
        } else {
            TMemoryStream whole(previous);
            whole.SetPosition(WholeLength(previous));
            PutBackWhole(whole, edited);
        }
        return;
    }
    if (now.Layers) {
        PutBackLayers(stream, *now.Layers, edited);
        return;
    }
    PutBackWhole(stream, edited);
}

QByteArray TIconUndoList::SaveSide(bool presentKept)
{
    // Every state holds the selection afloat over it: the user saw it with the image. The present
    // kept for a redo floats only the selection it was recorded with; the undo wrote any other in.
    if (!presentKept && !floatingLeft_.isNull())
        floatingLeft_.clear();
    if (!floatingRestored_.isNull())
        floatingRestored_.clear();
    return writingIn_ ? writeInSide_ : view_.FloatingState();
}

void TIconUndoList::RestoreSide(const QByteArray& side)
{
    floatingRestored_.clear();
    if (side.isEmpty())
        return;
    view_.PutFloatingState(side);
    // As the canvas holds it now: its buffers need not read back byte for byte as stored.
    floatingRestored_ = view_.FloatingState();
}

void TIconUndoList::FloatingFollowed()
{
    if (!floatingRestored_.isEmpty())
        floatingRestored_ = view_.FloatingState();
}

bool TIconUndoList::FloatingRecorded() const
{
    const QByteArray now = view_.FloatingState();
    if (now.isEmpty())
        return false;
    if (Position() < Count())
        return Side(Position()) == now || floatingRestored_ == now;
    return floatingLeft_ == now;
}

void TIconUndoList::WriteInMoved(const std::function<void()>& writeIn)
{
    // An undo's write-in reaches the commit's own: the side is already chosen.
    if (writingIn_) {
        writeIn();
        return;
    }
    // The selection the present state was recorded with, before it moved; none when it was
    // lifted or pasted since.
    writeInSide_ = Position() < Count() ? floatingRestored_ : floatingLeft_;
    writingIn_ = true;
    const auto done = [this] {
        writingIn_ = false;
        writeInSide_.clear();
    };
    try {
        writeIn();
    } catch (...) {
        done();
        throw;
    }
    done();
}

void TIconUndoList::ForgetFloating()
{
    floatingLeft_.clear();
    floatingRestored_.clear();
}

void TIconUndoList::RevertLast()
{
    if (Count() == 0)
        return;
    TMemoryStream copy;
    copy.WriteBytes(Snapshot(Count() - 1));
    copy.SetPosition(0);
    RestoreState(copy);
    RestoreSide(Side(Count() - 1));
    DropNewest();
}

#ifndef NDEBUG
namespace {

// Debug builds check that a step given an area wrote nothing outside it (outside the bytes of its
// rows that hold its pixels): a band would not undo such a write.
struct TAreaCheck {
    TBitmap image, mask;
    TRect area{};
    bool on = false;

    TAreaCheck(const TBitmap* i, const TBitmap* m, const TRect* a)
    {
        if (!a || !i)
            return;
        image.Assign(*i);
        if (m)
            mask.Assign(*m);
        area = *a;
        on = true;
    }

    // Whether row y of two bitmaps, rowBytes bytes at bits a pixel, agrees outside the area.
    bool SameOutside(const uint8_t* a, const uint8_t* b, int y, int rowBytes, int bits) const
    {
        if (y < area.Top || y > area.Bottom || area.Left > area.Right)
            return std::memcmp(a, b, size_t(rowBytes)) == 0;
        int32_t skip = 0, bytes = 0;
        TBand::Span(std::max(area.Left, 0), area.Right, bits, rowBytes, skip, bytes);
        const size_t end = size_t(skip) + size_t(bytes);
        return std::memcmp(a, b, size_t(skip)) == 0 && std::memcmp(a + end, b + end, size_t(rowBytes) - end) == 0;
    }

    void Verify(const TBitmap* i, const TBitmap* m) const
    {
        if (!on)
            return;
        bool same = i && i->Width() == image.Width() && i->Height() == image.Height() &&
                    i->PixelFormat() == image.PixelFormat() &&
                    (m ? m->Width() == mask.Width() && m->Height() == mask.Height() : mask.Empty());
        if (same) {
            const auto a = i->ColorTable(), b = image.ColorTable();
            same = std::equal(a.begin(), a.end(), b.begin(), b.end());
        }
        for (int y = 0; same && y < image.Height(); ++y)
            same = SameOutside(i->ScanLine(y), image.ScanLine(y), y, image.RowBytes(), image.BitsPerPixel()) &&
                   (!m || y >= mask.Height() || SameOutside(m->ScanLine(y), mask.ScanLine(y), y, mask.RowBytes(), 1));
        if (!same)
            qFatal("An edit step wrote outside its area");
    }
};

} // namespace
#endif

QString SLayerIsHidden = QStringLiteral("Layer is hidden. Make it visible to modify.");

TEditedBitmaps TEditedImage::Bitmaps() const
{
    return {Image ? Image->EditImage() : nullptr, Image ? Image->EditMask() : nullptr, Layers, CurrentLayer(),
            Current()};
}

TBitmap* TEditedImage::Current() const
{
    if (Layers) {
        const int current = Layers->Current();
        if (current >= 0 && current < Layers->Count())
            return &Layers->GetLayer(current)->Bitmap();
        return nullptr;
    }
    return Image ? Image->EditImage() : nullptr;
}

int TEditedImage::CurrentLayer() const
{
    return Layers ? Layers->Current() : 0;
}

bool TEditedImage::LayerHidden() const
{
    if (!Layers)
        return false;
    const int current = Layers->Current();
    return current >= 0 && current < Layers->Count() && Layers->GetLayer(current)->Hidden;
}

void TEditedImage::CheckEditable(TStepKind kind) const
{
    // Adding, copying or removing whole layers, or setting a layer's properties, writes no pixel
    // of the hidden one.
    if (kind == TStepKind::Change && LayerHidden())
        throw Exception(SLayerIsHidden);
}

void TEditedImage::PutBack(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask) const
{
    if (Image)
        Image->PutPixels(std::move(image), std::move(mask));
}

void TEditedImage::PutBackLayer(int index) const
{
    if (Layers)
        Layers->SetCurrent(index);
}

void TEditedImage::PixelsChanged() const
{
    if (!Layers && Image)
        Image->PixelsChanged();
}

void TEditedHolder::Bind(const TEditedImage& edited)
{
    if (held_.Image && held_.Image != edited.Image)
        held_.Image->ReleasePixels();
    held_ = edited;
}

TEditHistory::TEditHistory(TEditView& view, THistoryKeeper* keeper)
    : view_(view), list_(view_), keeper_(keeper ? *keeper : own_)
{
    view_.AttachRoad(this);
}

void TEditHistory::SetAside(const TIconImage& image)
{
    list_.MakeWhole();
    list_.ForgetFloating();
    list_.MoveTo(keeper_.KeptHistory(image));
}

void TEditHistory::TakeUp(const TIconImage& image)
{
    list_.TakeFrom(keeper_.KeptHistory(image));
    list_.ForgetFloating();
    keeper_.ForgetHistory(image);
}

void TEditHistory::Rebind(const TIconImage* old, const TIconImage* image, const std::function<void()>& bind)
{
    if (image == old) {
        bind();
        list_.Clear();
        return;
    }
    if (old)
        SetAside(*old);
    bind();
    if (image)
        TakeUp(*image);
    else
        list_.Clear();
}

TUndoHistory& TEditHistory::TOwnKeeper::KeptHistory(const TIconImage& image)
{
    return Kept[image.Serial()];
}

void TEditHistory::TOwnKeeper::ForgetHistory(const TIconImage& image)
{
    Kept.erase(image.Serial());
}

TEditHistory::~TEditHistory()
{
    view_.AttachRoad(nullptr);
}

void TEditHistory::PushUndo(const TEditStep& step)
{
    view_.Edited().CheckEditable(step.Kind);
    list_.Push(step.Caption);
}

void TEditHistory::Undo()
{
    // A moved selection is written in first, a step of its own even when it would be the only
    // one: the undo then takes back the move, and a redo brings it back.
    if (!list_.FloatingRecorded())
        list_.WriteInMoved([this] { view_.BeforeRestore(); });
    if (list_.CanUndo()) {
        list_.Undo();
        // The bands are measured against the pixels the view is about to read afresh.
        if (view_.RereadsImage())
            list_.MakeWhole();
        view_.Restored();
        list_.FloatingFollowed();
    }
    view_.AfterRestore();
}

void TEditHistory::Redo()
{
    if (list_.CanRedo()) {
        if (!list_.FloatingRecorded())
            list_.WriteInMoved([this] { view_.BeforeRestore(); });
        list_.Redo();
        // The bands are measured against the pixels the view is about to read afresh.
        if (view_.RereadsImage())
            list_.MakeWhole();
        view_.Restored();
        list_.FloatingFollowed();
    }
    view_.AfterRestore();
}

bool TEditHistory::Modified() const
{
    return ChangeCount() != 0 || view_.ChangePending();
}

void TEditHistory::ClearModified()
{
    list_.MarkSaved();
    view_.PendingSaved();
}

void TPlainRoad::Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged, const TRect*)
{
    view_.Edited().CheckEditable(step.Kind);
    change();
    if (imageChanged)
        view_.StepDone();
}

void TEditHistory::Edit(const TEditStep& step, const std::function<void()>& change, bool imageChanged, const TRect* area)
{
    ++editing_;
    struct Done {
        int& editing;
        ~Done() { --editing; }
    } done{editing_};
    if (step.WritesInMoved && editing_ == 1 && !list_.FloatingRecorded())
        list_.WriteInMoved([&] { EditStep(step, change, imageChanged, area); });
    else
        EditStep(step, change, imageChanged, area);
}

void TEditHistory::EditStep(const TEditStep& step, const std::function<void()>& change, bool imageChanged,
                            const TRect* area)
{
    const int before = list_.ChangeCounter();
#ifndef NDEBUG
    const TEditedBitmaps now = view_.Edited().Bitmaps();
    const TAreaCheck check(now.Current, now.Layers ? nullptr : now.Mask, area);
#endif
    if (area)
        list_.LimitNextTo(*area);
    try {
        PushUndo(step);
    } catch (...) {
        list_.LimitNextTo({0, 0, -1, -1});
        throw;
    }
    try {
        change();
    } catch (...) {
        int steps = list_.ChangeCounter() - before;
        // Steps the change took itself (a selection it wrote first) go back with it, newest first.
        while (steps-- > 0 && list_.Count() > 0)
            list_.RevertLast();
        view_.Restored();
        // The selection floats as it did before the step, or none does.
        view_.AfterRestore();
        throw;
    }
#ifndef NDEBUG
    // Steps the change took itself ended the band where they began.
    if (list_.ChangeCounter() == before + 1) {
        const TEditedBitmaps after = view_.Edited().Bitmaps();
        check.Verify(after.Current, after.Layers ? nullptr : after.Mask);
    }
#endif
    list_.CloseRows();
    if (imageChanged)
        view_.StepDone();
    // As the views left it: the canvas gives an 8-bit selection the image's palette when it follows.
    // A write-in leaves none afloat, though its frame goes only once the step is done.
    list_.FloatingLeft(step.WritesInMoved ? QByteArray() : view_.FloatingState());
}

} // namespace glint
