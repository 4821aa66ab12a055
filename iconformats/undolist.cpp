// The snapshot undo list.
#include "iconformats/undolist.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace glint {

namespace {

// Whether a block of this capacity holds the bytes without wasting more than as much again.
bool BlockFits(int64_t capacity, int64_t bytes) { return capacity >= bytes && capacity - bytes <= bytes; }

// The room a new snapshot's memory is given: whole cache lines, so that the small snapshots of a
// run of steps, a few bytes apart, can each take the memory of another.
int64_t RoomFor(int64_t bytes) { return (bytes + 63) & ~int64_t(63); }

// Blocks of dropped snapshots, oldest first.
class TKeptBlocks {
public:
    void Keep(QByteArray block) noexcept {
        const int64_t bytes = block.capacity();
        if (bytes <= 0 || bytes > TUndoList::KeptBytesMax || !block.isDetached()) return;
        std::lock_guard lock(mutex_);
        try {
            if (blocks_.capacity() == 0) blocks_.reserve(size_t(TUndoList::KeptBlocksMax) + 1);
            blocks_.push_back(std::move(block));
        } catch (...) {
            return;
        }
        bytes_ += bytes;
        size_t dropped = 0;
        while (int(blocks_.size() - dropped) > TUndoList::KeptBlocksMax || bytes_ > TUndoList::KeptBytesMax)
            bytes_ -= blocks_[dropped++].capacity();
        blocks_.erase(blocks_.begin(), blocks_.begin() + std::ptrdiff_t(dropped));
    }

    // The smallest kept block that holds the bytes without wasting more than as much again;
    // the newest of that size, and one of the room a new block gets at once (steps on one image
    // ask for one size).
    QByteArray Take(int64_t bytes) {
        std::lock_guard lock(mutex_);
        auto best = blocks_.rend();
        for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
            const int64_t c = it->capacity();
            if (!BlockFits(c, bytes) || (best != blocks_.rend() && c >= best->capacity())) continue;
            best = it;
            if (c == bytes || c == RoomFor(bytes)) break;
        }
        if (best == blocks_.rend()) return {};
        QByteArray block = std::move(*best);
        blocks_.erase(std::next(best).base());
        bytes_ -= block.capacity();
        return block;
    }

    int64_t Bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    std::mutex mutex_;
    std::vector<QByteArray> blocks_;
    int64_t bytes_ = 0;
};

// Never destroyed: histories may outlive any static.
TKeptBlocks& KeptBlocks() {
    static auto* blocks = new TKeptBlocks;
    return *blocks;
}

} // namespace

TSnapshotBytes& TSnapshotBytes::operator=(TSnapshotBytes&& other) noexcept {
    if (this != &other) {
        if (!bytes_.isNull()) KeptBlocks().Keep(std::exchange(bytes_, QByteArray()));
        bytes_ = std::move(other.bytes_);
    }
    return *this;
}

TSnapshotBytes::~TSnapshotBytes() {
    if (!bytes_.isNull()) KeptBlocks().Keep(std::move(bytes_));
}

int64_t TUndoList::KeptSnapshotBytes() { return KeptBlocks().Bytes(); }

void TUndoList::ReserveSnapshot(TMemoryStream& stream, int64_t bytes) {
    if (stream.Size() == 0 && bytes > 0) {
        QByteArray block;
        if (!dropped_.isNull() && dropped_.isDetached() && BlockFits(dropped_.capacity(), bytes))
            block = std::exchange(dropped_, QByteArray());
        else
            block = KeptBlocks().Take(bytes);
        if (!block.isNull()) stream.UseBuffer(std::move(block));
    }
    stream.Reserve(bytes);
}

void TUndoList::ReserveSnapshot(QByteArray& bytes, int64_t size) {
    if (bytes.isNull() || !bytes.isDetached() || !BlockFits(bytes.capacity(), size)) {
        QByteArray block = size > 0 ? KeptBlocks().Take(size) : QByteArray();
        if (!bytes.isNull()) KeptBlocks().Keep(std::move(bytes));
        bytes = std::move(block);
    }
    if (!bytes.isNull()) bytes.resize(0);
    if (size > bytes.capacity()) bytes.reserve(qsizetype(RoomFor(size)));
}

void TUndoList::WriteState(QByteArray& bytes, int value1, int value2) {
    // The dropped memory goes to ReserveSnapshot; what SaveState did not take of it is kept for
    // later snapshots.
    dropped_ = std::exchange(bytes, QByteArray());
    const auto keepDropped = [this] {
        if (!dropped_.isNull()) KeptBlocks().Keep(std::exchange(dropped_, QByteArray()));
    };
    TMemoryStream stream;
    try {
        SaveState(stream, value1, value2);
    } catch (...) {
        keepDropped();
        throw;
    }
    keepDropped();
    bytes = stream.TakeBytes();
}

void TUndoList::DropFrom(int index) {
    for (int i = index; i < count_; ++i) {
        TUndoSnapshot& s = At(i);
        s.caption = QString();
        s.bytes = TSnapshotBytes();
        s.side = QByteArray();
    }
    count_ = std::max(index, 0);
}

void TUndoList::Clear() {
    const int away = std::abs(StepsFromSaved());
    position_ = top_ = changes_ = 0;
    slots_.clear();
    first_ = count_ = 0;
    savedAt_ = 0;
    savedAside_ = away;
}

int TUndoList::StepsFromSaved() const {
    return savedAside_ == 0 ? position_ - savedAt_ : std::abs(position_ - savedAt_) + savedAside_;
}

void TUndoList::MarkSaved() {
    savedAt_ = position_;
    savedAside_ = 0;
}

void TUndoList::DroppingFromPosition() {
    // The saved state lies ahead on the steps that go: from now on it is reached only by the
    // branch leaving at the position.
    if (savedAt_ > position_ && position_ < Count()) {
        savedAside_ += savedAt_ - position_;
        savedAt_ = position_;
    }
}

bool TUndoList::CanUndo() const { return position_ > 0 && Count() >= position_; }

bool TUndoList::CanRedo() const { return position_ >= 0 && position_ < top_ && position_ + 1 < Count(); }

void TUndoList::Push(const QString& caption, int value1, int value2) {
    if (position_ >= 0 && position_ < Count()) {
        DroppingFromPosition();
        DropFrom(position_);
    }
    // The new snapshot is written into the memory of the one it drops, when at capacity.
    QByteArray bytes;
    if (Count() >= capacity_ && Count() > 0) {
        TUndoSnapshot& oldest = At(0);
        bytes = std::exchange(oldest.bytes.Bytes(), QByteArray());
        oldest.caption = QString();
        oldest.side = QByteArray();
        first_ = first_ + 1 == int(slots_.size()) ? 0 : first_ + 1;
        --count_;
        --savedAt_; // the positions count from the oldest kept
    }
    try {
        WriteState(bytes, value1, value2);
    } catch (...) {
        if (!bytes.isNull()) KeptBlocks().Keep(std::move(bytes));
        throw;
    }
    if (count_ == int(slots_.size())) {
        // The ring grows only while it has not turned; one that has is put in order first.
        if (first_ != 0) {
            std::rotate(slots_.begin(), slots_.begin() + first_, slots_.end());
            first_ = 0;
        }
        slots_.emplace_back();
    }
    QByteArray side = SaveSide(keepingPresent_);
    TUndoSnapshot& slot = At(count_);
    slot.caption = caption;
    slot.bytes.Bytes() = std::move(bytes);
    slot.side = std::move(side);
    position_ = top_ = ++count_;
    ++changes_;
}

QByteArray TUndoList::SaveSide(bool) { return {}; }

void TUndoList::RestoreSide(const QByteArray&) {}

void TUndoList::DropNewest() {
    if (count_ == 0 || position_ != Count()) return;
    DropFrom(count_ - 1);
    position_ = top_ = Count();
    --changes_;
}

void TUndoList::Restore(int index, bool& flag) {
    TMemoryStream stream(At(index).bytes.Bytes());
    flag = true;
    try {
        RestoreState(stream);
        RestoreSide(At(index).side);
    } catch (...) {
        flag = false;
        throw;
    }
    flag = false;
}

void TUndoList::Undo() {
    if (!CanUndo()) return;
    if (Count() == position_) {
        // Keeps the present state so that a redo can come back to it.
        keepingPresent_ = true;
        try {
            Push(QStringLiteral("*"), 0, 0);
        } catch (...) {
            keepingPresent_ = false;
            throw;
        }
        keepingPresent_ = false;
        --position_;
        --top_;
        --changes_;
    }
    --position_;
    --changes_;
    Restore(position_, undoing_);
}

void TUndoList::Redo() {
    if (!CanRedo()) return;
    ++position_;
    Restore(position_, redoing_);
    ++changes_;
}

void TUndoList::DropRedo() {
    if (!CanRedo()) return;
    // The snapshot at the position is the present state; it and everything after it go.
    DroppingFromPosition();
    DropFrom(position_);
    position_ = top_ = Count();
}

void TUndoList::SaveToStream(TStream& stream) const {
    stream.SetSize(0);
    stream.SetPosition(0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        int64_t total = 6 * 4;
        for (int i = 0; i < Count(); ++i) total += 4 + Snapshot(i).size();
        memory->Reserve(total);
    }
    for (int v : {position_, position_, top_, position_, changes_, Count()}) stream.WriteI32LE(v);
    for (int i = 0; i < Count(); ++i) {
        stream.WriteI32LE(int32_t(Snapshot(i).size()));
        stream.WriteBytes(Snapshot(i));
    }
}

void TUndoList::MoveTo(TUndoHistory& history) {
    history.Clear();
    Swap(history);
}

void TUndoList::TakeFrom(TUndoHistory& history) {
    Swap(history);
    history.Clear();
}

void TUndoList::LoadFromStream(TStream* stream) {
    slots_.clear();
    first_ = count_ = 0;
    if (!stream || stream->Size() == 0) return;
    stream->SetPosition(0);
    position_ = stream->ReadI32LE();
    position_ = stream->ReadI32LE();
    top_ = stream->ReadI32LE();
    position_ = stream->ReadI32LE();
    changes_ = stream->ReadI32LE();
    const int32_t n = stream->ReadI32LE();
    if (n < 0 || position_ < 0 || position_ > n || top_ < 0 || top_ > n)
        throw EReadError(QStringLiteral("Invalid stream format"));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = stream->ReadI32LE();
        if (size < 0) throw EReadError(QStringLiteral("Invalid stream format"));
        slots_.push_back({QString(), TSnapshotBytes(stream->ReadBytes(size)), QByteArray()});
        count_ = int(slots_.size());
    }
    // The stream keeps no saved state: the counter says how far the last one lies back.
    savedAt_ = position_ - changes_;
    savedAside_ = 0;
}

} // namespace glint
