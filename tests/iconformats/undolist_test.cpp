// The snapshot undo list: its state machine and its history stream.
#include "iconformats/undolist.h"
#include "platform/endian.h"
#include <gtest/gtest.h>
#include <string>

namespace glint {
namespace {

// The edited state is one number; each snapshot holds it as 4 bytes.
class TNumberUndo : public TUndoList {
public:
    int value = 0;
    std::vector<char> restoredBy; // 'u' or 'r' per restore

    // An edit as the editors make it: snapshot first, then the change.
    void Edit(int to) {
        Push(QStringLiteral("edit %1").arg(to));
        value = to;
    }

protected:
    void SaveState(TMemoryStream& stream, int, int) override { stream.WriteI32LE(value); }
    void RestoreState(TMemoryStream& stream) override {
        value = stream.ReadI32LE();
        restoredBy.push_back(Undoing() ? 'u' : Redoing() ? 'r' : '?');
    }
};

// Runs a script: a digit edits to that value, 'u' undoes, 'r' redoes.
void RunScript(TNumberUndo& list, const char* script) {
    for (const char* p = script; *p; ++p) {
        if (*p == 'u') list.Undo();
        else if (*p == 'r') list.Redo();
        else list.Edit(*p - '0');
    }
}

TEST(UndoList, Sequences) {
    struct Case {
        const char* script;
        int value, count, position, top, counter;
        bool canUndo, canRedo;
    };
    const Case cases[] = {
        {"", 0, 0, 0, 0, 0, false, false},
        {"u", 0, 0, 0, 0, 0, false, false},
        {"12", 2, 2, 2, 2, 2, true, false},
        // The present state is kept as "*" so that redo can come back.
        {"12u", 1, 3, 1, 2, 1, true, true},
        {"12ur", 2, 3, 2, 2, 2, true, false},
        {"12urr", 2, 3, 2, 2, 2, true, false},
        {"12uu", 0, 3, 0, 2, 0, false, true},
        {"12uur", 1, 3, 1, 2, 1, true, true},
        // A push after undos drops everything from the position on.
        {"12uu5", 5, 1, 1, 1, 1, true, false},
        {"12u5", 5, 2, 2, 2, 2, true, false},
        {"123uu", 1, 4, 1, 3, 1, true, true},
        {"123uurr", 3, 4, 3, 3, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TNumberUndo list;
        RunScript(list, c.script);
        EXPECT_EQ(list.value, c.value);
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.Position(), c.position);
        EXPECT_EQ(list.Top(), c.top);
        EXPECT_EQ(list.ChangeCounter(), c.counter);
        EXPECT_EQ(list.CanUndo(), c.canUndo);
        EXPECT_EQ(list.CanRedo(), c.canRedo);
    }
}

// The saved state: 's' saves the present state, 'c' clears the history; the steps from the
// saved state, and whether the present value is the saved one.
TEST(UndoList, StepsFromTheSavedState) {
    struct Case {
        const char* script;
        int steps;
    };
    const Case cases[] = {
        {"", 0},
        {"1", 1},
        {"1s", 0},
        {"12su", -1},
        {"12sur", 0},
        {"12suu", -2},
        {"12uus", 0},
        {"12uusr", 1},
        // A step after undoing past the save drops the way back to it.
        {"1su2", 2},
        {"1su2u", 1},
        {"12suu3", 3},
        {"12suu3u", 2},
        // A step after undos that keep the saved state in reach.
        {"12usu", -1},
        {"123uus4", 1},
        {"123uus4u", 0},
        // Forgetting the steps keeps a changed state changed, a saved one saved.
        {"1c", 1},
        {"12uc", 1},
        {"1sc", 0},
        {"1su2c", 2},
        {"1cs", 0},
        {"1c2u", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TNumberUndo list;
        int saved = 0;
        for (const char* p = c.script; *p; ++p) {
            if (*p == 's') {
                list.MarkSaved();
                saved = list.value;
            } else if (*p == 'c') {
                list.Clear();
            } else {
                RunScript(list, std::string(1, *p).c_str());
            }
        }
        EXPECT_EQ(list.StepsFromSaved(), c.steps);
        EXPECT_EQ(list.StepsFromSaved() == 0, list.value == saved);
    }
}

TEST(UndoList, TheSavedStateTravelsWithTheHistoryAndFallsOutAtCapacity) {
    TNumberUndo list;
    RunScript(list, "12");
    list.MarkSaved();
    list.Undo();
    TUndoHistory kept;
    list.MoveTo(kept);
    EXPECT_TRUE(kept.Modified());
    EXPECT_EQ(list.StepsFromSaved(), 0) << "the list starts afresh";
    TNumberUndo other;
    other.TakeFrom(kept);
    EXPECT_EQ(other.StepsFromSaved(), -1);
    other.Redo();
    EXPECT_EQ(other.StepsFromSaved(), 0);
    other.MoveTo(kept);
    EXPECT_FALSE(kept.Modified());

    // Saved before the first of 33 steps: that state is dropped, no undo comes back to it.
    TNumberUndo full;
    full.MarkSaved();
    for (int i = 1; i <= 33; ++i) full.Edit(i);
    while (full.CanUndo()) full.Undo();
    EXPECT_EQ(full.value, 2);
    EXPECT_GT(full.StepsFromSaved(), 0);
}

TEST(UndoList, StarSnapshotAndRestoreFlags) {
    TNumberUndo list;
    RunScript(list, "12ur");
    EXPECT_EQ(list.Caption(0), QStringLiteral("edit 1"));
    EXPECT_EQ(list.Caption(2), QStringLiteral("*"));
    EXPECT_EQ(list.restoredBy, (std::vector<char>{'u', 'r'}));
    EXPECT_FALSE(list.Undoing());
    EXPECT_FALSE(list.Redoing());
}

TEST(UndoList, CapacityDropsTheOldest) {
    TNumberUndo list;
    for (int i = 1; i <= 33; ++i) list.Edit(i);
    EXPECT_EQ(list.Count(), 32);
    EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(list.Snapshot(0).constData())), 1u); // the 0 state is gone
    // Undo at capacity still comes back to the state before the last edit, and redo to the last.
    list.Undo();
    EXPECT_EQ(list.value, 32);
    EXPECT_EQ(list.Count(), 32);
    list.Redo();
    EXPECT_EQ(list.value, 33);
    while (list.CanUndo()) list.Undo();
    EXPECT_EQ(list.value, 2);
}

// The states the snapshots hold, oldest first.
std::vector<int> States(const TUndoList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(int(GetU32LE(reinterpret_cast<const uint8_t*>(list.Snapshot(i).constData()))));
    return out;
}

std::vector<int> States(int from, int to) {
    std::vector<int> out;
    for (int v = from; v <= to; ++v) out.push_back(v);
    return out;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Past capacity the oldest go while the history turns; the rest keep their order through undos,
// a new step that drops the redo steps, more steps, a move aside and back, and the history stream.
TEST(UndoList, AHistoryPastCapacityKeepsItsOrder) {
    TNumberUndo list;
    for (int i = 1; i <= 40; ++i) list.Edit(i);
    EXPECT_EQ(States(list), States(8, 39));
    EXPECT_EQ(list.Caption(0), QStringLiteral("edit 9"));
    EXPECT_EQ(list.Caption(31), QStringLiteral("edit 40"));
    for (int i = 0; i < 11; ++i) list.Undo();
    EXPECT_EQ(list.value, 29);
    EXPECT_EQ(States(list), States(9, 40));
    list.Edit(50);
    EXPECT_EQ(States(list), States(9, 29));
    for (int i = 51; i <= 63; ++i) list.Edit(i);
    EXPECT_EQ(States(list), States(11, 29) + States(50, 62));
    EXPECT_EQ(list.Caption(18), QStringLiteral("edit 50"));
    EXPECT_EQ(list.Caption(31), QStringLiteral("edit 63"));

    TUndoHistory kept;
    list.MoveTo(kept);
    TNumberUndo other;
    other.value = 63;
    other.TakeFrom(kept);
    EXPECT_EQ(States(other), States(11, 29) + States(50, 62));
    TMemoryStream stream;
    other.SaveToStream(stream);
    TNumberUndo loaded;
    loaded.value = 63;
    loaded.LoadFromStream(&stream);
    for (TNumberUndo* l : {&other, &loaded}) {
        std::vector<int> undone;
        while (l->CanUndo()) {
            l->Undo();
            undone.push_back(l->value);
        }
        const std::vector<int> back = States(12, 29) + States(50, 62);
        EXPECT_EQ(undone, std::vector<int>(back.rbegin(), back.rend()));
        std::vector<int> redone;
        while (l->CanRedo()) {
            l->Redo();
            redone.push_back(l->value);
        }
        EXPECT_EQ(redone, States(13, 29) + States(50, 63));
        l->Undo();
        l->Undo();
        l->Edit(70);
        EXPECT_EQ(States(*l), States(12, 29) + States(50, 61));
    }
}

TEST(UndoList, AHistoryMovedAsideComesBackWhole) {
    TNumberUndo list;
    RunScript(list, "123u");
    const std::vector<QByteArray> before{list.Snapshot(0), list.Snapshot(1), list.Snapshot(2), list.Snapshot(3)};
    TUndoHistory kept;
    list.MoveTo(kept);
    // The list serves another state meanwhile, starting empty.
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Position(), 0);
    EXPECT_EQ(list.Top(), 0);
    EXPECT_EQ(list.ChangeCounter(), 0);
    EXPECT_FALSE(list.CanUndo());
    RunScript(list, "9");

    TNumberUndo other;
    other.value = 2;
    other.TakeFrom(kept);
    EXPECT_EQ(other.Position(), 2);
    EXPECT_EQ(other.Top(), 3);
    EXPECT_EQ(other.ChangeCounter(), 2);
    ASSERT_EQ(other.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(other.Snapshot(i), before[size_t(i)]);
    other.Redo();
    EXPECT_EQ(other.value, 3);
    other.Undo();
    other.Undo();
    other.Undo();
    EXPECT_EQ(other.value, 0);
    EXPECT_FALSE(other.CanUndo());
    // Taken once: a second take finds nothing left.
    other.TakeFrom(kept);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Position(), 0);
    EXPECT_EQ(other.ChangeCounter(), 0);
}

TEST(UndoList, HistoryStream) {
    TNumberUndo list;
    RunScript(list, "12u");
    TMemoryStream stream;
    stream.WriteBytes("old content");
    list.SaveToStream(stream);
    const uint8_t expected[] = {
        1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, // position, position, top, position
        1, 0, 0, 0, 3, 0, 0, 0,                         // counter, count
        4, 0, 0, 0, 0, 0, 0, 0,                         // the state before edit 1
        4, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0,
    };
    EXPECT_EQ(stream.Bytes(), QByteArray(reinterpret_cast<const char*>(expected), sizeof expected));

    TNumberUndo other;
    RunScript(other, "9");
    other.LoadFromStream(&stream);
    EXPECT_EQ(other.Position(), 1);
    EXPECT_EQ(other.Top(), 2);
    EXPECT_EQ(other.ChangeCounter(), 1);
    ASSERT_EQ(other.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other.Snapshot(i), list.Snapshot(i));
        EXPECT_TRUE(other.Caption(i).isEmpty());
    }
    other.Redo();
    EXPECT_EQ(other.value, 2);

    // No data: the snapshots go, the counters stay.
    TMemoryStream empty;
    other.LoadFromStream(&empty);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.Position(), 2);
    EXPECT_EQ(other.ChangeCounter(), 2);
    other.LoadFromStream(nullptr);
    EXPECT_EQ(other.Position(), 2);

    // A damaged history is refused, not indexed past its snapshots.
    TMemoryStream bad(QByteArray("\x05\0\0\0\x05\0\0\0\x05\0\0\0\x05\0\0\0\0\0\0\0\x01\0\0\0", 24));
    EXPECT_THROW(other.LoadFromStream(&bad), EReadError);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

// The state is a run of bytes of any length; snapshots take their room as the canvas's do.
class TBytesUndo : public TUndoList {
public:
    QByteArray state;

protected:
    void SaveState(TMemoryStream& stream, int, int) override {
        ReserveSnapshot(stream, state.size());
        stream.WriteBytes(state);
    }
    void RestoreState(TMemoryStream& stream) override { state = stream.ReadBytes(stream.Size()); }
};

} // namespace

TEST(UndoList, ADroppedSnapshotsMemoryHoldsTheNextSnapshotExactly) {
    TBytesUndo list;
    list.state = QByteArray(100000, 'a');
    list.Push(QStringLiteral("big"));
    const char* dropped = list.Snapshot(0).constData();
    list.Clear();
    // A smaller state in the same memory: no byte of the older one shows through.
    list.state = QByteArray(60000, 'b');
    list.Push(QStringLiteral("smaller"));
    EXPECT_EQ(list.Snapshot(0).constData(), dropped);
    EXPECT_EQ(list.Snapshot(0), QByteArray(60000, 'b'));
    list.state = "changed";
    list.Undo();
    EXPECT_EQ(list.state, QByteArray(60000, 'b'));
    list.Redo();
    EXPECT_EQ(list.state, QByteArray("changed"));
}

TEST(UndoList, AHistoryAtCapacityWritesTheNewSnapshotIntoTheOldestsMemory) {
    TBytesUndo list;
    for (int i = 0; i < list.Capacity(); ++i) {
        list.state = QByteArray(1000, char('a' + i % 20));
        list.Push(QStringLiteral("step"));
    }
    // Kept blocks of another size up to their bound: the push must neither add to them nor drop one.
    TBytesUndo fillers[2];
    for (TBytesUndo& filler : fillers) {
        filler.state = QByteArray(50000, 'f');
        for (int i = 0; i < filler.Capacity(); ++i) filler.Push(QStringLiteral("fill"));
    }
    for (TBytesUndo& filler : fillers) filler.Clear();
    const int64_t kept = TUndoList::KeptSnapshotBytes();
    const char* oldest = list.Snapshot(0).constData();
    list.state = QByteArray(900, 'z');
    list.Push(QStringLiteral("at capacity"));
    EXPECT_EQ(TUndoList::KeptSnapshotBytes(), kept);
    ASSERT_EQ(list.Count(), list.Capacity());
    EXPECT_EQ(list.Snapshot(list.Count() - 1).constData(), oldest);
    EXPECT_EQ(list.Snapshot(list.Count() - 1), QByteArray(900, 'z'));
    EXPECT_EQ(list.Snapshot(0), QByteArray(1000, 'b'));
    list.state = "after";
    list.Undo();
    EXPECT_EQ(list.state, QByteArray(900, 'z'));
    list.Undo();
    EXPECT_EQ(list.state, QByteArray(1000, char('a' + (list.Capacity() - 1) % 20)));
}

namespace {

// The state is written straight into the snapshot, as the canvas writes its bands.
class TDirectUndo : public TUndoList {
public:
    QByteArray state;

protected:
    void WriteState(QByteArray& bytes, int, int) override {
        ReserveSnapshot(bytes, state.size());
        bytes.append(state);
    }
    void SaveState(TMemoryStream&, int, int) override {}
    void RestoreState(TMemoryStream& stream) override { state = stream.ReadBytes(stream.Size()); }
};

} // namespace

// Small snapshots a few bytes apart (a stroke's band over one or two mask bytes) each take the
// memory of the oldest they drop.
TEST(UndoList, SmallSnapshotsAFewBytesApartTakeTheOldestsMemory) {
    TDirectUndo list;
    for (int i = 0; i < list.Capacity(); ++i) {
        list.state = QByteArray(102, 'a');
        list.Push(QStringLiteral("step"));
    }
    for (int i = 0; i < 2 * list.Capacity(); ++i) {
        const char* oldest = list.Snapshot(0).constData();
        list.state = QByteArray(i % 3 == 0 ? 102 : 104, char('b' + i % 20));
        list.Push(QStringLiteral("step"));
        ASSERT_EQ(list.Count(), list.Capacity());
        EXPECT_EQ(list.Snapshot(list.Count() - 1).constData(), oldest) << i;
        EXPECT_EQ(list.Snapshot(list.Count() - 1), list.state) << i;
    }
    const QByteArray newest = list.state;
    list.state = "after";
    list.Undo();
    EXPECT_EQ(list.state, newest);
}

TEST(UndoList, KeptSnapshotMemoryStaysBounded) {
    TBytesUndo list;
    list.state = QByteArray(1 << 20, 'x');
    for (int i = 0; i < TUndoList::KeptBlocksMax + 8; ++i) {
        list.Push(QStringLiteral("step"));
        list.Clear();
    }
    EXPECT_LE(TUndoList::KeptSnapshotBytes(), TUndoList::KeptBytesMax);
    EXPECT_GT(TUndoList::KeptSnapshotBytes(), 0);
    // A block larger than the whole bound is given back at once.
    const int64_t before = TUndoList::KeptSnapshotBytes();
    list.state = QByteArray(int(TUndoList::KeptBytesMax + 1), 'y');
    list.Push(QStringLiteral("huge"));
    list.Clear();
    EXPECT_LE(TUndoList::KeptSnapshotBytes(), before);
}

} // namespace glint
