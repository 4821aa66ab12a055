// The snapshot undo list.
#include "iconformats/aundo.h"

namespace glint {

// Keeps whole-state snapshots, each pushed before a change, and steps back and forth through them.
// When position_ equals the count, the present state is not in the list; after an undo it is the
// index of the snapshot being shown. The first undo stores the present state as an extra snapshot
// so that redo can return to it, and a new push discards everything from position_ on.
void TUndoList::Clear() {
    position_ = top_ = changes_ = 0;
    snapshots_.clear();
}

bool TUndoList::CanUndo() const { return position_ > 0 && Count() >= position_; }

// Redo needs a later snapshot to go to, and top_ marks how far it may go.
bool TUndoList::CanRedo() const { return position_ >= 0 && position_ < top_ && position_ + 1 < Count(); }

void TUndoList::Push(const QString& caption, int value1, int value2) {
    // A change after an undo ends the old redo path: with 3 snapshots and position 1, the last two
    // go and the new one takes index 1.
    if (position_ >= 0 && position_ < Count()) snapshots_.erase(snapshots_.begin() + position_, snapshots_.end());
    // At capacity the oldest snapshot makes room, so the furthest undo is lost first.
    if (Count() >= capacity_ && Count() > 0) snapshots_.erase(snapshots_.begin());
    auto stream = std::make_unique<TMemoryStream>();
    SaveState(*stream, value1, value2);
    snapshots_.push_back({caption, std::move(stream)});
    position_ = top_ = Count();
    ++changes_;
}

void TUndoList::DropNewest() {
    // Works only while nothing has been undone since the last push; otherwise the newest snapshot
    // is still needed for redo.
    if (snapshots_.empty() || position_ != Count()) return;
    snapshots_.pop_back();
    position_ = top_ = Count();
    --changes_;
}

// The index must name a snapshot; Undo and Redo make sure of it first. The flag is up only while
// RestoreState runs and is lowered on an exception too.
void TUndoList::Restore(int index, bool& flag) {
    TMemoryStream& stream = *snapshots_[size_t(index)].stream;
    // Writing the snapshot or an earlier restore leaves the position elsewhere.
    stream.SetPosition(0);
    flag = true;
    try {
        RestoreState(stream);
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
        Push(QStringLiteral("*"), 0, 0);
        // Takes back what Push counted, as the extra snapshot is no change. After two pushes the
        // counters go from 2 to 3 and back to 2; position_ then drops to 1 and the second snapshot
        // is restored.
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

void TUndoList::SaveToStream(TStream& stream) const {
    stream.SetSize(0);
    stream.SetPosition(0);
    if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
        // Six header values, then a size in front of each snapshot: snapshots of 10 and 20 bytes
        // need 24 + 14 + 24 = 62. Captions are not stored.
        int64_t total = 6 * 4;
        for (const TSnapshot& s : snapshots_) total += 4 + s.stream->Size();
        memory->Reserve(total);
    }
    for (int v : {position_, position_, top_, position_, changes_, Count()}) stream.WriteI32LE(v);
    for (const TSnapshot& s : snapshots_) {
        stream.WriteI32LE(int32_t(s.stream->Size()));
        stream.WriteBytes(s.stream->Bytes());
    }
}

void TUndoList::MoveTo(TUndoHistory& history) {
    history.snapshots_ = std::move(snapshots_);
    history.position_ = position_;
    history.top_ = top_;
    history.changes_ = changes_;
    // Resets the counters too, so that they do not point into the list just moved away.
    Clear();
}

void TUndoList::TakeFrom(TUndoHistory& history) {
    snapshots_ = std::move(history.snapshots_);
    position_ = history.position_;
    top_ = history.top_;
    changes_ = history.changes_;
    history = TUndoHistory();
}

void TUndoList::LoadFromStream(TStream* stream) {
    snapshots_.clear();
    if (!stream || stream->Size() == 0) return;
    stream->SetPosition(0);
    position_ = stream->ReadI32LE();
    position_ = stream->ReadI32LE();
    top_ = stream->ReadI32LE();
    // The position is stored three times, and this last one counts. The reads must keep the order
    // in which SaveToStream writes.
    position_ = stream->ReadI32LE();
    changes_ = stream->ReadI32LE();
    const int32_t n = stream->ReadI32LE();
    // Checked before any snapshot is read. A position equal to the count is valid: nothing has
    // been undone.
    if (n < 0 || position_ < 0 || position_ > n || top_ < 0 || top_ > n)
        throw EReadError(QStringLiteral("Invalid stream format"));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = stream->ReadI32LE();
        if (size < 0) throw EReadError(QStringLiteral("Invalid stream format"));
        snapshots_.push_back({QString(), std::make_unique<TMemoryStream>(stream->ReadBytes(size))});
    }
}

} // namespace glint
