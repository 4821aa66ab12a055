// Animated cursors: frame and step operations, and the ANI reader and writer.
#include "iconformats/animatedcursor.h"

#include "foundation/filemappingstream.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace glint {

namespace {

// Reads, edits and writes an animated cursor as three lists that must stay in step: Sequence holds
// a frame number per step, Rates a delay per step, and Frames the icons those numbers index.
// Loading checks the RIFF head, walks the chunks into the lists, then repairs the lists before the
// header is derived from them. The editing methods change the frames themselves while the sequence
// is plain, and only the sequence otherwise. Saving refreshes the header first, then writes nested
// chunks whose sizes are filled in afterwards.
[[noreturn]] void InvalidStream() { throw EReadError(QStringLiteral("Invalid stream format")); }

// Looks at no more than four characters and ignores case, so the char[4] buffers used for tags
// need no terminator.
bool SameTag(const char* a, const char* b) { return qstrnicmp(a, b, 4) == 0; }

// A chunk head of a written file whose size is filled in once the chunk is complete.
class TChunkWriter {
public:
    // Writes the tag and a zero size, and remembers where the size stands. The stream must allow
    // seeking back, and End must be called explicitly, since no destructor fills the size in.
    TChunkWriter(TStream& stream, const char* tag) : stream_(stream) {
        stream_.WriteBuffer(tag, 4);
        sizeAt_ = stream_.Position();
        stream_.WriteU32LE(0);
    }
    // Fills in the size; odd chunks get their pad byte.
    void End(bool pad = false) {
        const int64_t end = stream_.Position();
        // The size counts neither the tag nor the size field. With the size at 16 the data starts
        // at 20; if writing stopped at 25, the size is 25 - 16 - 4 = 5.
        const uint32_t size = uint32_t(end - sizeAt_ - 4);
        stream_.SetPosition(sizeAt_);
        stream_.WriteU32LE(size);
        // Back to the end before anything else is written, or the next bytes would overwrite the
        // chunk's own data.
        stream_.SetPosition(end);
        // The pad byte is left out of this chunk's size, but an enclosing chunk counts it because
        // it measures stream positions.
        if (pad && (size & 1)) stream_.WriteU8(0);
    }

private:
    TStream& stream_;
    int64_t sizeAt_;
};

void WriteValues(TStream& stream, const char* tag, const TListLongint& list) {
    TChunkWriter chunk(stream, tag);
    for (int i = 0; i < list.Count(); ++i) stream.WriteI32LE(list.GetItem(i));
    chunk.End();
}

// An INFO text: n bytes and a 0, then a pad byte when n + 1 is odd.
void WriteInfoText(TStream& stream, const char* tag, const QString& text) {
    TChunkWriter chunk(stream, tag);
    stream.WriteBytes(ToFileText(text));
    stream.WriteU8(0);
    // The terminating 0 counts in the size and the pad does not: two bytes of text give size 3 and
    // one pad byte after it.
    chunk.End(true);
}

// Values of a "rate" or "seq " chunk: only what the chunk holds.
void ReadValues(TStream& stream, uint32_t size, TListLongint& list) {
    list.Clear();
    // The division drops a remainder of one to three bytes: a 14-byte chunk gives 3 values. As the
    // list was cleared first, a later chunk of the same kind replaces an earlier one.
    for (uint32_t i = 0; i < size / 4; ++i) list.Add(stream.ReadI32LE());
}

// After an odd-sized chunk a 0 pad byte is passed over; a tag never starts with 0, so files
// written without pads read the same.
int64_t AfterChunk(TStream& stream, int64_t dataStart, uint32_t size, int64_t end) {
    // Returns where the next chunk head starts. With data at 100 and size 5 the next head is at
    // 105, or at 106 when byte 105 is 0. The probe moves the stream, so callers seek to the result
    // before reading on.
    int64_t next = dataStart + size;
    if ((size & 1) && next < end) {
        stream.SetPosition(next);
        uint8_t pad = 1;
        if (stream.Read(&pad, 1) == 1 && pad == 0) ++next;
    }
    return next;
}

} // namespace

TAnimatedCursor::TAnimatedCursor() = default;
TAnimatedCursor::~TAnimatedCursor() = default;

void TAnimatedCursor::Clear() {
    Title.clear();
    Artist.clear();
    Sequence.Clear();
    Frames.Clear();
    Rates.Clear();
}

// The pointer is borrowed: Frames keeps the icon, and deleting the frame ends its use.
TIcon* TAnimatedCursor::GetFrame(int i) const { return i >= 0 && i < Frames.Count() ? Frames.GetIcon(i) : nullptr; }

TIconImage* TAnimatedCursor::GetFrameImage(int i) const {
    TIcon* frame = GetFrame(i);
    return frame && frame->Images().Count() > 0 ? frame->Images()[0] : nullptr;
}

// A step index goes through Sequence to become a frame index. GetFrame checks that second index,
// so a step naming a missing frame gives null.
TIcon* TAnimatedCursor::GetStepFrame(int i) const {
    return i >= 0 && i < Sequence.Count() ? GetFrame(Sequence.GetItem(i)) : nullptr;
}

TIconImage* TAnimatedCursor::GetStepImage(int i) const {
    return i >= 0 && i < Sequence.Count() ? GetFrameImage(Sequence.GetItem(i)) : nullptr;
}

void TAnimatedCursor::AssignTo(TPersistent& dest) const {
    auto* target = dynamic_cast<TAnimatedCursor*>(&dest);
    if (!target) {
        TPersistent::AssignTo(dest);
        return;
    }
    // Must come before the Clear below, which would otherwise empty the source as well.
    if (target == this) return;
    target->Clear();
    // Clear leaves the header alone, so it is copied on its own.
    target->Header = Header;
    for (int i = 0; i < Frames.Count(); ++i) {
        auto copy = std::make_unique<TIcon>();
        copy->Assign(Frames.GetIcon(i));
        target->Frames.InsertIcon(target->Frames.Count(), Frames.Name(i), std::move(copy));
    }
    target->Sequence = Sequence;
    target->Rates = Rates;
    target->Title = Title;
    target->Artist = Artist;
}

// ---- frames and steps ----------------------------------------------------------------------

bool TAnimatedCursor::IsPlainSequence() const {
    // With 3 frames, 0,1,2 is plain and 0,2,1 is not. No steps and no frames also count as plain.
    if (Sequence.Count() != Frames.Count()) return false;
    for (int i = 0; i < Sequence.Count(); ++i)
        if (Sequence.GetItem(i) != i) return false;
    return true;
}

// Derives the header from the lists, so it has to run after they change. Fields without a source
// keep their values: the size and depth when frame 0 has no image, nSteps when there are no steps,
// and iDispRate when there are no rates.
void TAnimatedCursor::UpdateHeader() {
    Header.cbSize = 36;
    Header.nFrames = uint32_t(Frames.Count());
    if (Sequence.Count() > 0) Header.nSteps = uint32_t(Sequence.Count());
    Header.bfAttributes = Sequence.Count() > 0 ? 3 : 1;
    // Only the first image of frame 0 describes the whole cursor; the other frames may differ.
    if (const TIconImage* image = GetFrameImage(0)) {
        Header.iWidth = uint32_t(image->GetWidth());
        Header.iHeight = uint32_t(image->GetHeight());
        Header.iBitCount = uint32_t(image->GetBitsPerPixel());
        Header.nPlanes = 1;
    }
    if (Rates.Count() > 0) Header.iDispRate = uint32_t(Rates.GetItem(0));
}

void TAnimatedCursor::CompleteLists() {
    // Goes backwards so that a deletion does not shift the steps still to be checked. The rate at
    // the same index goes too, which keeps the later rates with their steps.
    for (int i = Sequence.Count() - 1; i >= 0; --i) {
        const int32_t frame = Sequence.GetItem(i);
        if (frame >= 0 && frame < Frames.Count()) continue;
        Sequence.Delete(i);
        if (i < Rates.Count()) Rates.Delete(i);
    }
    // Also reached when the loop above has dropped every step, so a sequence of nothing but bad
    // numbers turns into the plain one.
    if (Sequence.Count() == 0) {
        for (int i = 0; i < Frames.Count(); ++i) Sequence.Add(i);
        Header.bfAttributes |= 2;
    }
    while (Rates.Count() > Sequence.Count()) Rates.Delete(Rates.Count() - 1);
    while (Rates.Count() < Sequence.Count()) Rates.Add(int32_t(Header.iDispRate));
}

// Takes ownership; a null frame changes nothing. The new step names the last frame, wherever the
// other steps point.
void TAnimatedCursor::AddFrame(std::unique_ptr<TIcon> frame, const QString& name) {
    if (!frame) return;
    Frames.AddIcon(name, std::move(frame));
    Sequence.Add(Frames.Count() - 1);
    Rates.Add(int32_t(Header.iDispRate));
}

// Wraps the image in a cursor frame of its own, without a name, and lets AddFrame extend the
// lists.
void TAnimatedCursor::AddFrameImage(std::unique_ptr<TIconImage> image) {
    auto frame = std::make_unique<TAdvancedCursor>();
    frame->Images().Add(std::move(image));
    AddFrame(std::move(frame), QString());
}

// Index is a place among the frames in a plain sequence and a place among the steps otherwise. At
// or past the frame count the frame is appended, and a negative index means 0.
void TAnimatedCursor::InsertFrame(int index, std::unique_ptr<TIcon> frame, const QString& name) {
    if (!frame) return;
    if (index >= Frames.Count()) {
        AddFrame(std::move(frame), name);
        return;
    }
    index = std::max(index, 0);
    if (IsPlainSequence()) {
        Frames.InsertIcon(index, name, std::move(frame));
        // Steps showing frames from index on now find them one place later. Inserting at 1 into
        // 0,1,2 first gives 0,2,3, then the new step makes it 0,1,2,3, so the sequence stays
        // plain.
        for (int i = index; i < Sequence.Count(); ++i) Sequence.SetItem(i, Sequence.GetItem(i) + 1);
        Sequence.Insert(index, index);
    } else {
        // The frame goes last so that the numbers in a custom sequence stay valid; only the new
        // step takes the requested place.
        Frames.AddIcon(name, std::move(frame));
        Sequence.Insert(std::min(index, Sequence.Count()), Frames.Count() - 1);
    }
    // The new step takes over the rate of the step it pushes back.
    if (index < Rates.Count()) Rates.Insert(index, Rates.GetItem(index));
    else Rates.Add(int32_t(Header.iDispRate));
}

void TAnimatedCursor::DeleteStep(int i) {
    if (i < 0 || i >= Sequence.Count()) return;
    const int32_t frame = Sequence.GetItem(i);
    Sequence.Delete(i);
    if (i < Rates.Count()) Rates.Delete(i);
    // The step is already out of the sequence here, so IndexOf finds only other steps showing the
    // frame. If there is one, the frame has to stay.
    if (Sequence.IndexOf(frame) >= 0 || frame < 0 || frame >= Frames.Count()) return;
    Frames.Delete(frame);
    // Closes the gap left by the deleted frame. Deleting step 0 of 0,1,1,2 removes frame 0 and
    // leaves 1,1,2, which becomes 0,0,1.
    for (int k = 0; k < Sequence.Count(); ++k)
        if (Sequence.GetItem(k) > frame) Sequence.SetItem(k, Sequence.GetItem(k) - 1);
}

// Both indexes must name existing steps, otherwise nothing happens. The target index is where the
// step stands after the move.
void TAnimatedCursor::MoveStep(int from, int to) {
    const int n = Sequence.Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    if (IsPlainSequence()) {
        // Moving the frame itself keeps the sequence plain, so its numbers need no change.
        Frames.MoveIcon(from, to);
    } else {
        const int32_t step = Sequence.GetItem(from);
        // Taking the step out first makes the target the final index: moving step 0 of 2,0,1 to 2
        // gives 0,1 and then 0,1,2.
        Sequence.Delete(from);
        Sequence.Insert(to, step);
    }
    // A rate moves only when both places have one; a short rate list is left as it is.
    if (from < Rates.Count() && to < Rates.Count()) {
        const int32_t rate = Rates.GetItem(from);
        Rates.Delete(from);
        Rates.Insert(to, rate);
    }
}

void TAnimatedCursor::ReverseSteps() {
    if (Frames.Count() < 2) return;
    if (IsPlainSequence()) {
        std::vector<int> order(size_t(Frames.Count()));
        // Three frames give the order 2,1,0. A full reversal is its own inverse, so it reads the
        // same as old-to-new or new-to-old places.
        for (size_t k = 0; k < order.size(); ++k) order[k] = int(order.size() - 1 - k);
        Frames.Reorder(order);
    } else {
        Sequence.Reverse();
    }
    Rates.Reverse();
}

void TAnimatedCursor::AppendCursor(std::unique_ptr<TAnimatedCursor> other) {
    if (!other || other.get() == this) return;
    const bool wasEmpty = Frames.Count() == 0;
    std::vector<QString> names;
    // The names are gathered before DetachIcons takes the icons out of the list.
    for (int i = 0; i < other->Frames.Count(); ++i) names.push_back(other->Frames.Name(i));
    std::vector<std::unique_ptr<TIcon>> icons = other->Frames.DetachIcons();
    // For each frame of the other cursor, its index here, or -1 while it has not been moved. This
    // lets a frame shown by several steps move once and be shared.
    std::vector<int> placed(icons.size(), -1);
    for (int s = 0; s < other->Sequence.Count(); ++s) {
        const int32_t f = other->Sequence.GetItem(s);
        if (f < 0 || size_t(f) >= icons.size()) continue;
        // With 3 frames here and the other's steps 2,0,2, its frame 2 becomes 3 and its frame 0
        // becomes 4, and the added steps are 3,4,3. Its frame 1 is shown by no step and is
        // dropped.
        if (placed[size_t(f)] < 0) {
            if (!icons[size_t(f)]) continue;
            Frames.InsertIcon(Frames.Count(), names[size_t(f)], std::move(icons[size_t(f)]));
            placed[size_t(f)] = Frames.Count() - 1;
        }
        Sequence.Add(placed[size_t(f)]);
        // Rates are looked up by the other's own step number, so skipped steps do not shift the
        // rates of those after them.
        Rates.Add(s < other->Rates.Count() ? other->Rates.GetItem(s) : int32_t(other->Header.iDispRate));
    }
    if (wasEmpty) UpdateHeader();
}

// ---- reading -------------------------------------------------------------------------------

void TAnimatedCursor::LoadFromStream(TStream& stream) {
    const int64_t start = stream.Position();
    char tag[4];
    if (stream.Read(tag, 4) != 4 || !SameTag(tag, "RIFF")) InvalidStream();
    const uint32_t riffSize = stream.ReadU32LE();
    // The checks up to the form tag come before Clear, so a stream refused here leaves the present
    // cursor as it was.
    if (riffSize < MinRiffSize || riffSize > MaxRiffSize) InvalidStream();
    if (stream.Read(tag, 4) != 4 || !SameTag(tag, "ACON")) InvalidStream();
    Clear();
    try {
        // The RIFF size leaves out the 8 bytes of tag and size, hence start + 8: a size of 100 at
        // position 0 ends at 108. A truncated stream ends at its real size.
        ReadChunks(stream, std::min<int64_t>(start + 8 + riffSize, stream.Size()));
    } catch (...) {
        // A frame the cursor reader refused: nothing half-read stays.
        Clear();
        throw;
    }
    // This order matters: the lists are filled using the display rate read from the file, and
    // UpdateHeader then replaces that rate with the first step's and counts the repaired steps.
    CompleteLists();
    UpdateHeader();
}

void TAnimatedCursor::ReadChunks(TStream& stream, int64_t end) {
    char tag[4];
    int64_t pos = stream.Position();
    // A head needs 8 bytes; fewer at the end are ignored. Each pass moves on by at least 4 bytes,
    // so even empty chunks cannot stall the loop.
    while (pos + 8 <= end) {
        stream.SetPosition(pos);
        stream.ReadBuffer(tag, 4);
        const int64_t dataStart = pos + 8;
        // A size past the RIFF end reads what is there.
        const uint32_t size = uint32_t(std::min<int64_t>(stream.ReadU32LE(), end - dataStart));
        if (SameTag(tag, "LIST")) {
            if (size < 4) {
                pos = AfterChunk(stream, dataStart, size, end);
                continue;
            }
            char type[4];
            stream.ReadBuffer(type, 4);
            if (!SameTag(type, "INFO")) {
                // The chunks inside (the frames of "fram") are read as if they stood at the top.
                pos = dataStart + 4;
                continue;
            }
            const int64_t listEnd = dataStart + size;
            int64_t sub = dataStart + 4;
            while (sub + 8 <= listEnd) {
                stream.SetPosition(sub);
                char subTag[4];
                stream.ReadBuffer(subTag, 4);
                const uint32_t subSize = uint32_t(std::min<int64_t>(stream.ReadU32LE(), listEnd - sub - 8));
                if (subSize > 0 && (SameTag(subTag, "INAM") || SameTag(subTag, "IART"))) {
                    // The last byte is taken to be the terminator and is not read. The text is
                    // then cut at the first 0 inside it, if there is one.
                    QByteArray text = stream.ReadBytes(subSize - 1);
                    if (const qsizetype zero = text.indexOf('\0'); zero >= 0) text.truncate(zero);
                    (SameTag(subTag, "INAM") ? Title : Artist) = FromFileText(text);
                }
                sub = AfterChunk(stream, sub + 8, subSize, listEnd);
            }
            pos = AfterChunk(stream, dataStart, size, end);
            continue;
        }
        if (SameTag(tag, "anih")) {
            // A shorter header is ignored and the present one kept. Bytes after the first 36 are
            // passed over.
            if (size >= 36) {
                uint32_t v[9];
                for (uint32_t& x : v) x = stream.ReadU32LE();
                Header = TAniHeader{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
            }
        } else if (SameTag(tag, "rate")) {
            ReadValues(stream, size, Rates);
        } else if (SameTag(tag, "seq ")) {
            ReadValues(stream, size, Sequence);
        } else if (SameTag(tag, "icon") && size > 44 && size < 500000) {
            const QByteArray data = stream.ReadBytes(size);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(data.constData());
            const uint16_t reserved = uint16_t(p[0] | p[1] << 8), type = uint16_t(p[2] | p[3] << 8),
                           count = uint16_t(p[4] | p[5] << 8);
            // Accepts an icon or cursor directory that has at least one entry; other data is
            // skipped without an error.
            if (reserved == 0 && (type == 1 || type == 2) && count != 0) {
                auto frame = std::make_unique<TAdvancedCursor>();
                TSpanStream chunk(data);
                frame->LoadCursorFromStream(chunk);
                Frames.InsertIcon(Frames.Count(), QString(), std::move(frame));
            }
        }
        pos = AfterChunk(stream, dataStart, size, end);
    }
    // Leaves the stream just after the RIFF data, whatever the last chunk read.
    stream.SetPosition(end);
}

void TAnimatedCursor::LoadFromFile(const QString& path) {
    // No animated cursor is longer than its largest RIFF: bytes beyond are never read.
    const int64_t longest = int64_t(MaxRiffSize) + 8;
    // When the file's bytes are already held they are read in place and the file is not opened.
    // The limit of 2,000,008 bytes applies on both ways.
    if (const QByteArray* held = TFileMappingStream::TReadOnce::Held(path)) {
        TSpanStream stream(held->constData(), std::min<int64_t>(held->size(), longest));
        LoadFromStream(stream);
        return;
    }
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    TMemoryStream stream(file.ReadBytes(std::min<int64_t>(file.Size(), longest)));
    LoadFromStream(stream);
}

// ---- writing -------------------------------------------------------------------------------

void TAnimatedCursor::SaveToStream(TStream& stream) {
    UpdateHeader();
    // A working copy, so that the sequence bit can be written as the file needs it while the
    // member keeps the value from UpdateHeader.
    TAniHeader header = Header;
    header.bfAttributes = IsPlainSequence() ? 1 : 3;
    // Also a copy: it may be emptied below to leave out the chunk, while the steps keep their
    // rates.
    TListLongint rates = Rates;
    const bool sameRates =
        rates.Count() > 0 && std::all_of(rates.Data(), rates.Data() + rates.Count(), [&](int32_t r) { return r == rates.GetItem(0); });
    // Equal rates fit in the header alone: 6,6,6 is written as display rate 6 without a "rate"
    // chunk, while 6,8 needs the chunk.
    if (sameRates) {
        header.iDispRate = uint32_t(rates.GetItem(0));
        rates.Clear();
    }
    Header.iDispRate = header.iDispRate;

    TChunkWriter riff(stream, "RIFF");
    stream.WriteBuffer("ACON", 4);
    // One text is enough for both to be written; the empty one is a lone 0 with its pad byte.
    if (!Title.isEmpty() || !Artist.isEmpty()) {
        TChunkWriter list(stream, "LIST");
        stream.WriteBuffer("INFO", 4);
        WriteInfoText(stream, "INAM", Title);
        WriteInfoText(stream, "IART", Artist);
        list.End();
    }
    {
        TChunkWriter anih(stream, "anih");
        for (uint32_t v : {header.cbSize, header.nFrames, header.nSteps, header.iWidth, header.iHeight,
                           header.iBitCount, header.nPlanes, header.iDispRate, header.bfAttributes})
            stream.WriteU32LE(v);
        anih.End();
    }
    if (rates.Count() > 0) WriteValues(stream, "rate", rates);
    if (Sequence.Count() > 0) WriteValues(stream, "seq ", Sequence);
    {
        // Each frame keeps its own hot spot in the file, as readers take it per frame.
        TChunkWriter list(stream, "LIST");
        stream.WriteBuffer("fram", 4);
        for (int i = 0; i < Frames.Count(); ++i) {
            TChunkWriter icon(stream, "icon");
            Frames.GetIcon(i)->SaveCursorToStream(stream);
            icon.End(true);
        }
        list.End();
    }
    // Closed last because its size spans everything above. The inner chunks are padded or of even
    // length by nature, so the whole needs no pad.
    riff.End();
    CompleteLists();
}

void TAnimatedCursor::SaveToFile(const QString& path) {
    TSaveFileStream file(path);
    SaveToStream(file);
    // Reached only when SaveToStream has not raised.
    file.Commit();
}

} // namespace glint
