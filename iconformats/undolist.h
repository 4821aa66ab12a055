#pragma once
// The undo and redo history: a bounded list of whole-state snapshots. What a snapshot holds is
// up to a subclass (SaveState / RestoreState).
#include "platform/streams.h"
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace glint {

// A snapshot's bytes. When they are dropped their memory is kept for later snapshots
// (TUndoList::ReserveSnapshot).
class TSnapshotBytes {
public:
    TSnapshotBytes() = default;
    explicit TSnapshotBytes(QByteArray bytes) : bytes_(std::move(bytes)) {}
    TSnapshotBytes(TSnapshotBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}
    TSnapshotBytes& operator=(TSnapshotBytes&& other) noexcept;
    ~TSnapshotBytes();
    const QByteArray& Bytes() const { return bytes_; }
    QByteArray& Bytes() { return bytes_; }

private:
    QByteArray bytes_;
};

struct TUndoSnapshot {
    QString caption;
    TSnapshotBytes bytes;
    // What the editor keeps beside the state at this snapshot (SaveSide); mostly empty.
    QByteArray side;
};

// A history: its snapshots and where it stands among them. A TUndoList is a history with the
// operations on it; one kept aside while its list serves another image changes hands whole
// (Swap), never copied.
class TUndoHistory {
public:
    void Clear() { *this = TUndoHistory(); }
    // Whether the state this history stands at differs from the one last saved.
    bool Modified() const { return savedAt_ != position_ || savedAside_ != 0; }
    // The state the history stands at is the saved one.
    void MarkSaved()
    {
        savedAt_ = position_;
        savedAside_ = 0;
    }
    void Swap(TUndoHistory& other) noexcept
    {
        slots_.swap(other.slots_);
        std::swap(first_, other.first_);
        std::swap(count_, other.count_);
        std::swap(position_, other.position_);
        std::swap(top_, other.top_);
        std::swap(changes_, other.changes_);
        std::swap(savedAt_, other.savedAt_);
        std::swap(savedAside_, other.savedAside_);
    }

protected:
    // The snapshots, oldest first, in a ring: snapshot i is in slot (first_ + i) modulo the slots.
    // A history at capacity drops its oldest by moving first_, not by moving every snapshot.
    TUndoSnapshot& At(int i)
    {
        size_t j = size_t(first_) + size_t(i);
        if (j >= slots_.size())
            j -= slots_.size();
        return slots_[j];
    }
    const TUndoSnapshot& At(int i) const { return const_cast<TUndoHistory*>(this)->At(i); }

    std::vector<TUndoSnapshot> slots_;
    int first_ = 0;
    int count_ = 0;
    int position_ = 0;
    int top_ = 0;
    int changes_ = 0;
    // The saved state is the one at position savedAt_, or, when savedAside_ is not 0, that many
    // steps beyond savedAt_ on a branch of the history no longer kept.
    int savedAt_ = 0;
    int savedAside_ = 0;
};

class TUndoList : private TUndoHistory {
public:
    static constexpr int DefaultCapacity = 32;

    TUndoList() = default;
    virtual ~TUndoList() = default;
    TUndoList(const TUndoList&) = delete;
    TUndoList& operator=(const TUndoList&) = delete;

    // Forgets every snapshot. The state kept stays as far from the saved one as it was: a state
    // that was not saved cannot become the saved one by forgetting how it was reached.
    void Clear();
    bool CanUndo() const;
    bool CanRedo() const;
    // Records the present state; drops the redo tail and, at capacity, the oldest snapshot.
    void Push(const QString& caption, int value1 = 0, int value2 = 0);
    void Undo();
    void Redo();
    // A change made outside the snapshots: the steps undone before it can no longer be redone.
    void DropRedo();

    // The history: position, position, top, position, change counter, count, then each
    // snapshot's size and bytes (little-endian 32-bit values). Captions are not kept.
    void SaveToStream(TStream& stream) const;
    // Without data (null or empty stream) only the snapshots are dropped.
    void LoadFromStream(TStream* stream);
    // Hands the whole history over; the list is left cleared.
    void MoveTo(TUndoHistory& history);
    // Takes back a history handed over by MoveTo, replacing the present one.
    void TakeFrom(TUndoHistory& history);

    int Position() const { return position_; }
    int Top() const { return top_; }
    int Capacity() const { return capacity_; }
    int ChangeCounter() const { return changes_; }
    // The steps between the present state and the one last saved: negative while that lies ahead
    // (undone past it, a redo away), never 0 once it left the history (a step made after undos
    // dropped it, or it was forgotten).
    int StepsFromSaved() const;
    // The present state is the saved one.
    void MarkSaved();
    int Count() const { return count_; }
    const QString& Caption(int i) const { return At(i).caption; }
    const QByteArray& Snapshot(int i) const { return At(i).bytes.Bytes(); }
    bool Undoing() const { return undoing_; }
    bool Redoing() const { return redoing_; }

    // The memory of dropped snapshots kept for new ones: a run of edit steps then reuses pages
    // it already has instead of asking the system for fresh ones each step. The blocks are
    // bounded in number and bytes; the oldest go first.
    static constexpr int KeptBlocksMax = 2 * DefaultCapacity;
    static constexpr int64_t KeptBytesMax = int64_t(32) << 20;
    static int64_t KeptSnapshotBytes();

protected:
    // Room for a state of the given size in the empty stream SaveState was given, from the
    // memory of a dropped snapshot when one fits: first the one this push drops, then the kept.
    void ReserveSnapshot(TMemoryStream& stream, int64_t bytes);
    // The same for a subclass writing its state straight into the snapshot (WriteState): bytes
    // end empty, with room for the size, in their own memory when it fits, else in kept memory.
    static void ReserveSnapshot(QByteArray& bytes, int64_t size);
    // Writes the present state into bytes, the new snapshot: empty, or the memory of the snapshot
    // this push drops (null when none). By default through a stream given to SaveState.
    virtual void WriteState(QByteArray& bytes, int value1, int value2);
    // Writes the present state into the empty stream.
    virtual void SaveState(TMemoryStream& stream, int value1, int value2) = 0;
    // Reads a state back; the stream stands at its start.
    virtual void RestoreState(TMemoryStream& stream) = 0;
    // What a subclass keeps beside the state of each snapshot, read as Push writes the state and
    // given back after RestoreState. presentKept: the push keeps the present state for a redo
    // (the first undo from the newest state).
    virtual QByteArray SaveSide(bool presentKept);
    virtual void RestoreSide(const QByteArray& side);
    const QByteArray& Side(int i) const { return At(i).side; }
    // Forgets the snapshot just pushed, as if Push had not run (a step that failed half-way).
    void DropNewest();
    // A snapshot's bytes for a subclass that completes or rewrites what it stored.
    QByteArray& SnapshotBytes(int i) { return At(i).bytes.Bytes(); }

private:
    void Restore(int index, bool& flag);

    int capacity_ = DefaultCapacity;
    bool undoing_ = false;
    bool redoing_ = false;
    bool keepingPresent_ = false;
    // The memory of the oldest snapshot while the push that dropped it saves the new one: a
    // history at capacity passes it on directly instead of through the kept blocks.
    QByteArray dropped_;
    // The snapshots from the position on are about to go.
    void DroppingFromPosition();
    // Forgets the snapshots from index on; their memory is kept for later snapshots.
    void DropFrom(int index);
};

} // namespace glint
