// Animated cursors: frame and step operations, and the ANI layout we write and read.
#include "iconformats/animatedcursor.h"
#include "iconformats/aniproject.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "tests/iconformats/icontestutil.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Builds small cursors in memory from solid square images, changes or saves them, and compares the
// outcome with literal lists. A frame is recognised by its width and a step by its rate, so
// frames, Sequence and Rates can each be followed through a change. Sequence and Rates run in
// parallel, one entry per step, while the frames form a list of their own that steps refer to by
// index. The file tests save a cursor to bytes, look up chunks by tag, patch bytes at offsets from
// there and load the result. The last two tests convert between a cursor and a project, which has
// no step list but one rate per image.
std::unique_ptr<TIconImage> Image(int w, uint32_t value = 0) { return test::SolidImage(w, w, 24, value); }

// Makes a cursor frame with a single w x w image. The colour follows from the width, so frames of
// different widths also differ in their pixels: width 2 gives 0x020406. The hot spot is stored on
// the image, not on the frame, which is why it is set through Images()[0].
std::unique_ptr<TIcon> Frame(int w, int16_t hx = 0, int16_t hy = 0) {
    auto frame = std::make_unique<TAdvancedCursor>();
    frame->Images().Add(Image(w, uint32_t(w * 0x010203)));
    frame->Images()[0]->HotSpotX = hx;
    frame->Images()[0]->HotSpotY = hy;
    return frame;
}

// Frames of widths 1..n, plain steps, rates 8.
std::unique_ptr<TAnimatedCursor> Cursor(int n) {
    // The display rate goes in before the frames; tests that leave the rates alone expect 8 for
    // each step. Names count from 1 and indices from 0, so frame 0 is "f1" and has width 1.
    auto c = std::make_unique<TAnimatedCursor>();
    c->Header.iDispRate = 8;
    for (int i = 1; i <= n; ++i) c->AddFrame(Frame(i), QStringLiteral("f%1").arg(i));
    return c;
}

// Copies the list into a vector, so that one EXPECT_EQ compares length and contents and prints
// both lists when they differ.
std::vector<int32_t> Items(const TListLongint& list) {
    std::vector<int32_t> v;
    for (int i = 0; i < list.Count(); ++i) v.push_back(list.GetItem(i));
    return v;
}

// Gives the widths in frame order, not in step order. A cursor whose steps are 3 1 2 3 still
// yields 1, 2, 3, 4 here.
std::vector<int> Widths(const TAnimatedCursor& c) {
    std::vector<int> v;
    for (int i = 0; i < c.GetFrameCount(); ++i) v.push_back(c.GetFrameImage(i)->GetWidth());
    return v;
}

// The whole file lands in memory, where tests can search it for tags and patch copies of it.
QByteArray Saved(TAnimatedCursor& c) {
    TMemoryStream s;
    c.SaveToStream(s);
    return s.Bytes();
}

// Top-level and list chunk tags of a RIFF file, in order (pads passed over).
QStringList Tags(const QByteArray& file) {
    // Walks the chunks and flattens the lists: the tags inside a LIST follow directly behind the
    // LIST and its type.
    QStringList tags;
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    // The first 12 bytes are "RIFF", the size and the form type; chunks start behind them.
    int64_t pos = 12;
    // A chunk needs 8 bytes for tag and size, so a shorter rest ends the walk before the size is
    // read.
    while (pos + 8 <= file.size()) {
        const QString tag = QString::fromLatin1(file.mid(pos, 4));
        const uint32_t size = GetU32LE(p + pos + 4);
        tags << tag;
        // For a list the walk steps over tag, size and list type (12 bytes) and not over the
        // contents, so the next round reads the first chunk inside it.
        if (tag == "LIST") {
            tags << QString::fromLatin1(file.mid(pos + 8, 4));
            pos += 12;
            continue;
        }
        // RIFF chunks start at even offsets, and the pad byte is not counted in the size. An INAM
        // of size 5 moves the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return tags;
}

// Each case starts from four frames of widths 1 to 4 and names the frames, steps and rates it
// expects afterwards. In a plain sequence step i shows frame i, and the operations then work on
// the frames themselves; in another sequence they work on the steps.
TEST(AnimatedCursor, StepOperations) {
    struct Case {
        const char* what;
        std::function<void(TAnimatedCursor&)> change;
        std::vector<int> widths;
        std::vector<int32_t> steps, rates;
    };
    // In the first case frame 2 (width 3) loses its only step and is removed with it. The step
    // that showed frame 3 must then be renumbered to 2, or it would point past the three frames
    // left.
    const Case cases[] = {
        {"delete the only step of frame 2", [](TAnimatedCursor& c) { c.DeleteStep(2); }, {1, 2, 4}, {0, 1, 2},
         {10, 11, 13}},
        {"delete a step whose frame is shown elsewhere", [](TAnimatedCursor& c) {
             // The steps become 0 1 2 1. Deleting step 1 leaves frame 1 in use by the last step,
             // so all four frames stay and no index shifts; just the step and its rate 11 go.
             c.Sequence.SetItem(3, 1);
             c.DeleteStep(1);
         },
         {1, 2, 3, 4}, {0, 2, 1}, {10, 12, 13}},
        {"insert into a plain sequence", [](TAnimatedCursor& c) { c.InsertFrame(1, Frame(9), "n"); },
         {1, 9, 2, 3, 4}, {0, 1, 2, 3, 4}, {10, 11, 11, 12, 13}},
        {"insert into another sequence appends the frame", [](TAnimatedCursor& c) {
             // The steps become 3 1 2 3. The new frame goes to the end as index 4, so the indices
             // in the other steps stay valid, and the new step copies rate 11 from the step it
             // pushes back.
             c.Sequence.SetItem(0, 3);
             c.InsertFrame(1, Frame(9), "n");
         },
         {1, 2, 3, 4, 9}, {3, 4, 1, 2, 3}, {10, 11, 11, 12, 13}},
        {"move in a plain sequence moves the frame", [](TAnimatedCursor& c) { c.MoveStep(0, 2); },
         {2, 3, 1, 4}, {0, 1, 2, 3}, {11, 12, 10, 13}},
        {"move in another sequence moves the step", [](TAnimatedCursor& c) {
             // The steps become 0 1 2 0. Moving the last one to the front gives 0 0 1 2; the
             // frames keep their places, and rate 13 travels with its step.
             c.Sequence.SetItem(3, 0);
             c.MoveStep(3, 0);
         },
         {1, 2, 3, 4}, {0, 0, 1, 2}, {13, 10, 11, 12}},
        {"reverse a plain sequence reverses the frames", [](TAnimatedCursor& c) { c.ReverseSteps(); },
         {4, 3, 2, 1}, {0, 1, 2, 3}, {13, 12, 11, 10}},
        {"reverse another sequence", [](TAnimatedCursor& c) {
             // The steps become 1 1 2 3 and reverse to 3 2 1 1. Frame 0 is shown by no step here
             // and still stays in the frame list.
             c.Sequence.SetItem(0, 1);
             c.ReverseSteps();
         },
         {1, 2, 3, 4}, {3, 2, 1, 1}, {13, 12, 11, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cursor = Cursor(4);
        // Distinct rates tell which step an entry came from: 10 belongs to the original step 0 and
        // 13 to step 3.
        for (int i = 0; i < 4; ++i) cursor->Rates.SetItem(i, 10 + i);
        c.change(*cursor);
        EXPECT_EQ(Widths(*cursor), c.widths);
        EXPECT_EQ(Items(cursor->Sequence), c.steps);
        EXPECT_EQ(Items(cursor->Rates), c.rates);
    }
}

// Steps 1 0 1 of the second cursor show its frames of widths 2 and 1. They are added in the order
// of first showing, as frames 2 and 3, and the repeated step refers to frame 2 again. The frame of
// width 3 is shown by no step and is left behind.
TEST(AnimatedCursor, AppendTakesShownFramesInStepOrder) {
    auto cursor = Cursor(2);
    auto other = Cursor(3); // widths 1, 2, 3
    other->Sequence.Clear();
    for (int s : {1, 0, 1}) other->Sequence.Add(s);
    other->Rates.Clear();
    for (int r : {5, 6, 7}) other->Rates.Add(r);
    // The second cursor is handed over for good, so its lists are filled before this call and not
    // used after it.
    cursor->AppendCursor(std::move(other));
    EXPECT_EQ(Widths(*cursor), (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(Items(cursor->Sequence), (std::vector<int32_t>{0, 1, 2, 3, 2}));
    EXPECT_EQ(Items(cursor->Rates), (std::vector<int32_t>{8, 8, 5, 6, 7}));
    // A frame's name comes along with it: new frame 2 was frame 1 of the other cursor, named "f2".
    EXPECT_EQ(cursor->Frames.Name(2), QStringLiteral("f2"));
}

TEST(AnimatedCursor, WrittenLayout) {
    // Steps 0 1 2 1 with different rates: flags 3, "rate" and a 16-byte "seq ".
    auto cursor = Cursor(3);
    // The fourth step shows frame 1 again, which makes the sequence other than plain. Sequence and
    // Rates are extended together, as each step needs its rate.
    cursor->Sequence.Add(1);
    cursor->Rates.Add(9);
    cursor->Title = QStringLiteral("Spin");
    const QByteArray file = Saved(*cursor);
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    // The RIFF size counts what follows the tag and the size field, hence the file length less 8.
    EXPECT_EQ(GetU32LE(p + 4), uint32_t(file.size() - 8));
    EXPECT_EQ(Tags(file), (QStringList{"LIST", "INFO", "INAM", "IART", "anih", "rate", "seq ", "LIST", "fram", "icon",
                                       "icon", "icon"}));
    // INFO: "INAM" 5 "Spin" 0 pad, "IART" 1 0 pad.
    EXPECT_EQ(file.mid(24, 24), QByteArray("INAM\x05\0\0\0Spin\0\0IART\x01\0\0\0\0\0", 24));
    // Field offsets below are taken from the tag: 8 bytes of tag and size, then the field's place
    // in the header.
    const int anih = file.indexOf("anih");
    // The header has nine 32-bit fields, 36 bytes; the first holds the header's own size, so the
    // frame count follows at 4.
    EXPECT_EQ(GetU32LE(p + anih + 4), 36u);
    EXPECT_EQ(GetU32LE(p + anih + 8 + 4), 3u);  // frames
    // Steps are counted apart from frames: four steps share three stored frames.
    EXPECT_EQ(GetU32LE(p + anih + 8 + 8), 4u);  // steps
    // Bit 0 says that the frames are stored as icon or cursor data, bit 1 that the file has a
    // sequence of its own; together they give 3.
    EXPECT_EQ(GetU32LE(p + anih + 8 + 32), 3u); // flags
    const int seq = file.indexOf("seq ");
    // Four steps of 4 bytes each.
    EXPECT_EQ(GetU32LE(p + seq + 4), 16u);

    // All rates equal: no "rate" chunk, the display rate takes it; a plain sequence still has
    // its "seq " chunk, flags 1; no title or artist, no INFO list.
    auto same = Cursor(2);
    same->Rates.SetItem(0, 8);
    same->Rates.SetItem(1, 8);
    const QByteArray plain = Saved(*same);
    EXPECT_EQ(Tags(plain), (QStringList{"anih", "seq ", "LIST", "fram", "icon", "icon"}));
    const auto* q = reinterpret_cast<const uint8_t*>(plain.constData());
    const int anih2 = plain.indexOf("anih");
    // Offset 28 is the display rate, the one place in the file that holds the rate when there is
    // no "rate" chunk.
    EXPECT_EQ(GetU32LE(q + anih2 + 8 + 28), 8u);
    EXPECT_EQ(GetU32LE(q + anih2 + 8 + 32), 1u);
    EXPECT_EQ(same->Rates.Count(), 2); // the list in memory stays
}

// Both frames have the same size and the steps show them in swapped order, so a hot spot stored by
// step, or one shared by the whole file, would come back on the wrong frame.
TEST(AnimatedCursor, EachFrameKeepsItsOwnHotSpotInTheFile) {
    auto cursor = std::make_unique<TAnimatedCursor>();
    cursor->AddFrame(Frame(4, 1, 2), "a");
    cursor->AddFrame(Frame(4, 3, 3), "b");
    cursor->Sequence.SetItem(0, 1); // step 0 shows the second frame
    cursor->Sequence.SetItem(1, 0);
    const QByteArray file = Saved(*cursor);
    TAnimatedCursor back;
    TMemoryStream s(file);
    back.LoadFromStream(s);
    // An ASSERT, because the lines below index both frames.
    ASSERT_EQ(back.GetFrameCount(), 2);
    EXPECT_EQ(back.GetFrameImage(0)->HotSpotX, 1);
    EXPECT_EQ(back.GetFrameImage(0)->HotSpotY, 2);
    EXPECT_EQ(back.GetFrameImage(1)->HotSpotX, 3);
    EXPECT_EQ(back.GetFrameImage(1)->HotSpotY, 3);
    EXPECT_EQ(Items(back.Sequence), (std::vector<int32_t>{1, 0}));
}

// Patches one good file in several ways and loads each copy. The patches keep the length, so the
// offsets found in the good file hold for the copies too.
TEST(AnimatedCursor, ReadingCompletesAndChecksTheLists) {
    auto cursor = Cursor(3);
    cursor->Title = QStringLiteral("abc"); // odd INAM size 4: no pad
    cursor->Artist = QStringLiteral("Zo");
    const QByteArray good = Saved(*cursor);
    const auto* p = reinterpret_cast<const uint8_t*>(good.constData());
    const int anih = good.indexOf("anih");
    const int seq = good.indexOf("seq ");

    // Without "seq " (and "rate"), with a huge step count: plain steps, the display rate each.
    QByteArray noSeq = good;
    // The renamed chunk keeps its size, so the reader can pass over it as an unknown one. The step
    // count is also overwritten, so the three steps expected can come just from the frames.
    noSeq.replace(seq, 4, "junk");
    noSeq.replace(anih + 8 + 8, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    // A step naming frame 99 is dropped with its rate.
    QByteArray badStep = good;
    PutU32LE(reinterpret_cast<uint8_t*>(badStep.data()) + seq + 8 + 4, 99);
    // Upper-case tags read the same.
    QByteArray upper = good;
    // "LIST" is upper-case as written, and there is no "rate" chunk because the rates are equal,
    // so neither is listed here.
    for (const char* tag : {"anih", "seq ", "fram", "icon", "INFO"}) {
        // "icon" occurs once per frame, so the search goes on behind each hit until nothing is
        // found.
        for (int at = upper.indexOf(tag); at >= 0; at = upper.indexOf(tag, at + 4))
            upper.replace(at, 4, QByteArray(tag).toUpper());
    }
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<int32_t> steps, rates;
        const char* title;
    };
    // With step 1 pointing at frame 99, the steps 0 99 2 shrink to 0 2 and the rates to two
    // entries. Were just the step dropped, the later rates would belong to the wrong steps.
    const Case cases[] = {
        {"as written", good, {0, 1, 2}, {8, 8, 8}, "abc"},
        {"no sequence", noSeq, {0, 1, 2}, {8, 8, 8}, "abc"},
        {"step naming a missing frame", badStep, {0, 2}, {8, 8}, "abc"},
        {"upper-case tags", upper, {0, 1, 2}, {8, 8, 8}, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAnimatedCursor back;
        TMemoryStream s(c.file);
        back.LoadFromStream(s);
        EXPECT_EQ(back.GetFrameCount(), 3);
        EXPECT_EQ(Items(back.Sequence), c.steps);
        EXPECT_EQ(Items(back.Rates), c.rates);
        EXPECT_EQ(back.Title, QLatin1String(c.title));
        EXPECT_EQ(back.Artist, QStringLiteral("Zo"));
        // Each step left after loading must lead to an image; this is what dropping the bad step
        // ensures.
        for (int i = 0; i < back.Sequence.Count(); ++i) EXPECT_NE(back.GetStepImage(i), nullptr);
    }
    // The file has no "rate" chunk, so the rates of 8 expected above come from this header field.
    EXPECT_EQ(GetU32LE(p + anih + 8 + 28), 8u);
}

// The first group has to be refused with EReadError. The second may load or throw, but must
// neither allocate much nor leave the lists inconsistent.
TEST(AnimatedCursor, HostileFiles) {
    auto cursor = Cursor(2);
    const QByteArray good = Saved(*cursor);
    // Returns a copy with one 32-bit value overwritten at the given offset; the good file stays as
    // it is for the next case.
    auto patched = [&](int at, uint32_t v) {
        QByteArray b = good;
        PutU32LE(reinterpret_cast<uint8_t*>(b.data()) + at, v);
        return b;
    };
    const int seq = good.indexOf("seq ");
    // Refused outright.
    for (const QByteArray& bad : {patched(4, 43), patched(4, 2000001), good.left(11),
                                  QByteArray("RIFX") + good.mid(4), good.left(8) + "ACOX" + good.mid(12)}) {
        // Offset 4 is the RIFF size: 43 and 2000001 are both refused. The 11-byte file is too
        // short for the 12-byte header, and the other two carry a wrong tag or form type.
        TAnimatedCursor c;
        TMemoryStream s(bad);
        EXPECT_THROW(c.LoadFromStream(s), EReadError);
    }
    // Read soundly: sizes past the end, an INFO text of size 0, a huge "seq " chunk.
    QByteArray info = QByteArray("LIST\x0c\0\0\0INFOINAM\0\0\0\0", 20);
    QByteArray withInfo = good.left(12) + info + good.mid(12);
    // The size has to grow with the inserted 20 bytes, or the file would also differ in its
    // declared length and test two things at once.
    PutU32LE(reinterpret_cast<uint8_t*>(withInfo.data()) + 4, uint32_t(withInfo.size() - 8));
    for (const QByteArray& odd : {patched(seq + 4, 0x7FFFFFF0), patched(4, 1999999), withInfo, good.left(good.size() - 30)}) {
        TAnimatedCursor c;
        TMemoryStream s(odd);
        // Starts once the input has been copied into the stream, so the figure is about loading
        // and not about preparing the test.
        const test::AllocWatch watch;
        // Giving up is allowed here; the checks behind the catch apply to a failed load as well.
        try {
            c.LoadFromStream(s);
        } catch (const Exception&) {
        }
        // The limit is 1 MiB, while the patched "seq " chunk claims nearly 2 GiB. A buffer sized
        // by the claim and not by the data would exceed it.
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
        // Steps and rates must match in number even when loading stopped halfway, and each step
        // must name an existing frame.
        EXPECT_EQ(c.Sequence.Count(), c.Rates.Count());
        for (int i = 0; i < c.Sequence.Count(); ++i) EXPECT_NE(c.GetStepFrame(i), nullptr);
    }
}

TEST(AniProjectCursor, ConversionsBothWays) {
    TAniProject project;
    project.AddImage(Image(2));
    project.AddImage(Image(3));
    project.Rates.SetItem(0, 50);
    project.Rates.SetItem(1, 25);
    // Rates now count hundredths of a second, while a cursor counts sixtieths: 50 becomes 50 * 60
    // / 100 = 30 and 25 becomes 15.
    project.RateUnit = 100;
    project.Title = QStringLiteral("T");
    TAnimatedCursor cursor;
    project.AssignTo(cursor);
    EXPECT_EQ(Items(cursor.Rates), (std::vector<int32_t>{30, 15}));
    EXPECT_EQ(Items(cursor.Sequence), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(cursor.Title, QStringLiteral("T"));
    // The header's frame count is right directly after the assignment, without a save in between.
    EXPECT_EQ(cursor.Header.nFrames, 2u);

    // Steps 0 1 2 2 0 over three frames, with rates 8 8 8 4 5.
    auto five = Cursor(3);
    for (int s : {2, 0}) five->Sequence.Add(s);
    for (int r : {4, 5}) five->Rates.Add(r);
    TAniProject appended;
    appended.AppendProject(*five);
    // A project has no step list, so each step turns into an image of its own and a frame shown
    // twice is there twice. Image 3 comes from step 3, which shows frame 2, hence its width of 3.
    EXPECT_EQ(appended.Icon().Images().Count(), 5);
    EXPECT_EQ(Items(appended.Rates), (std::vector<int32_t>{8, 8, 8, 4, 5}));
    EXPECT_EQ(appended.Icon().Images()[3]->GetWidth(), 3);
    EXPECT_EQ(appended.StackCount(), 5);
}

TEST(AniProjectCursor, CopiesAndFiles) {
    auto cursor = Cursor(3);
    cursor->Title = QStringLiteral("T");
    // The steps become 0 1 0, so the frame named "f3" is shown nowhere. Assignment must copy it
    // all the same, unlike AppendCursor, which takes just the shown frames.
    cursor->Sequence.SetItem(2, 0);
    TAnimatedCursor copy;
    cursor->AssignTo(copy);
    ASSERT_EQ(copy.GetFrameCount(), 3);
    EXPECT_NE(copy.GetFrame(0), cursor->GetFrame(0)); // deep copies
    EXPECT_TRUE(SameIconImages(*copy.GetFrameImage(1), *cursor->GetFrameImage(1)));
    EXPECT_EQ(copy.Frames.Name(2), QStringLiteral("f3"));
    EXPECT_EQ(Items(copy.Sequence), Items(cursor->Sequence));
    EXPECT_EQ(Items(copy.Rates), Items(cursor->Rates));
    EXPECT_EQ(copy.Title, QStringLiteral("T"));
    TAniProject notACursor;
    // A cursor can't be turned into a plain icon this way; the attempt raises EConvertError.
    EXPECT_THROW(cursor->AssignTo(notACursor.Icon()), EConvertError);

    TAniProject project;
    project.AddImage(Image(2));
    project.AddImage(Image(3));
    // Image 0 keeps the default rate of 10, so the file has to carry two different rates.
    project.Rates.SetItem(1, 20);
    project.Artist = QStringLiteral("A");
    QTemporaryDir dir;
    project.SaveToAniFile(dir.filePath("p.ani"));
    TAnimatedCursor read;
    read.LoadFromFile(dir.filePath("p.ani"));
    EXPECT_EQ(read.GetFrameCount(), 2);
    EXPECT_EQ(Items(read.Rates), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(read.Artist, QStringLiteral("A"));

    TIconList frames;
    TListLongint steps;
    // A leftover entry shows that BuildFrames replaces the list: the result is 0 1, not 7 0 1.
    steps.Add(7);
    project.BuildFrames(frames, steps);
    EXPECT_EQ(frames.Count(), 2);
    EXPECT_EQ(Items(steps), (std::vector<int32_t>{0, 1}));
}

} // namespace
} // namespace glint
