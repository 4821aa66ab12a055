/*
 * Pins down small rules of the shell as plain calls with expected results, without opening a
 * window: shortcut codes, captions, tab order, colour hand-over, window placement and which cursor
 * libraries may be written. Most tests feed literal values straight to the function. The placement
 * tests parse ini text in memory and compare the geometry that comes out, and the library test
 * builds small files in a temporary folder. No state passes from one test to another.
 */
#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/hotkeys.h"
#include "appbase/model/iconapputils.h"

#include "platform/inifile.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// A stored code is a key in the low byte plus modifier bits: 0x4000 is Ctrl, 0x2000 Shift and
// 0x8000 Alt. So 0x4000 | 0x73 is Ctrl+F4. Each row runs in both directions, so two codes that
// fell together on one sequence would fail on the way back.
TEST(Hotkeys, StoredCodesMapToQtKeysAndBack)
{
    struct Case {
        uint16_t code;
        QKeySequence sequence;
    };
    const Case cases[] = {
        {0x4000 | 'N', QKeySequence(Qt::CTRL | Qt::Key_N)},
        {0x4000 | 0x2000 | 0x09, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
        {0x8000 | 0x08, QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {0x2000 | 0x2D, QKeySequence(Qt::SHIFT | Qt::Key_Insert)},
        {0x72, QKeySequence(Qt::Key_F3)},
        {0x4000 | 0x73, QKeySequence(Qt::CTRL | Qt::Key_F4)},
        {0x1B, QKeySequence(Qt::Key_Escape)},
        {0x2E, QKeySequence(Qt::Key_Delete)},
        {0x4000 | 0x27, QKeySequence(Qt::CTRL | Qt::Key_Right)},
        // Keypad keys differ from their twins of the main block.
        {0x6B, QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_Plus))},
        {0x4000 | 0x6D, QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus))},
        {0x6F, QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_Slash))},
        {0xBD, QKeySequence(Qt::Key_Minus)},
        {0x60 + 7, QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_7))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeySequenceToShortCut(c.sequence), c.code) << c.sequence.toString().toStdString();
        EXPECT_EQ(ShortCutToKeySequence(c.code), c.sequence) << std::hex << c.code;
    }
    // Zero and the empty sequence stand for each other. A modifier with a key that has no mapping,
    // here Ctrl with 0xFF, also gives an empty sequence and not a bare Ctrl.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_TRUE(ShortCutToKeySequence(0x4000 | 0xFF).isEmpty());
}

TEST(Captions, LongCaptionsAreShortenedInTheMiddle)
{
    const QString forty(40, QLatin1Char('a'));
    EXPECT_EQ(ShortenCaption(forty), forty);
    // The literal has 48 characters, cut here to 41, the first length that is shortened.
    // Characters 19 and 20 ("X-") drop out and three dots go in, so 19 + 3 + 20 gives 42, one more
    // than the input.
    const QString fortyOne = QStringLiteral("0123456789012345678X-middle-Y9876543210987654321").left(41);
    const QString shortened = ShortenCaption(fortyOne);
    EXPECT_EQ(shortened.size(), 42);
    EXPECT_EQ(shortened, fortyOne.left(19) + QStringLiteral("...") + fortyOne.right(20));
    // Qt reads a single ampersand in a tab text as a mnemonic mark, so each one has to be doubled
    // to show.
    EXPECT_EQ(TabCaptionText(QStringLiteral("R&D & more")), QStringLiteral("R&&D && more"));
    EXPECT_EQ(MainCaptionText(QStringLiteral("a.ico"), true), QStringLiteral("Glintmark - a.ico"));
    EXPECT_EQ(MainCaptionText(QString(), false), QStringLiteral("Glintmark"));
}

TEST(Captions, UniqueCaptionTakesTheFirstFreeNumber)
{
    const QString name = QStringLiteral("New Icon");
    EXPECT_EQ(UniqueCaption(name, {}), QStringLiteral("New Icon 1"));
    EXPECT_EQ(UniqueCaption(name, {QStringLiteral("New Icon 1"), QStringLiteral("New Icon 2")}),
              QStringLiteral("New Icon 3"));
    // A gap is filled before the numbering goes on: with only 2 taken, the answer is 1.
    EXPECT_EQ(UniqueCaption(name, {QStringLiteral("New Icon 2")}), QStringLiteral("New Icon 1"));
    // A caption beginning with the candidate takes it: "New Icon 10" blocks "New Icon 1".
    EXPECT_EQ(UniqueCaption(name, {QStringLiteral("New Icon 10")}), QStringLiteral("New Icon 2"));
}

TEST(Captions, WindowMenuListsNineAndOffersAllAboveEight)
{
    struct Case {
        int documents, lastItem;
        bool all;
    };
    // The last item is a zero-based index capped at 8, and -1 means there is nothing to list. With
    // nine documents all nine are listed and the extra entry already appears.
    const Case cases[] = {{0, -1, false}, {1, 0, false}, {8, 7, false}, {9, 8, true}, {10, 8, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(WindowMenuLastItem(c.documents), c.lastItem) << c.documents;
        EXPECT_EQ(WindowMenuShowsAll(c.documents), c.all) << c.documents;
    }
    // The shown number is the index plus one, and the ampersand makes that digit the access key.
    EXPECT_EQ(WindowMenuCaption(8, QStringLiteral("x.ico")), QStringLiteral("&9. x.ico"));
}

TEST(Captions, TabsCycleWithWrapAndNeedTwo)
{
    // The arguments are the current index, the tab count and the direction, with true for
    // forwards. A result of -1 means there is no other tab to go to.
    EXPECT_EQ(CycleTab(2, 3, true), 0);
    EXPECT_EQ(CycleTab(0, 3, false), 2);
    EXPECT_EQ(CycleTab(1, 3, true), 2);
    EXPECT_EQ(CycleTab(0, 1, true), -1);
    EXPECT_EQ(CycleTab(0, 1, false), -1);
}

TEST(Captions, ColourHandOver)
{
    // The alphas start from values that differ from those handed over, so an unwanted overwrite
    // shows.
    TKeptColors kept;
    kept.AlphaA = 10;
    kept.AlphaB = 20;
    // From a 24-bit image only A and B travel.
    HandOverColors({true, 0x112233, 0x445566, 100, 200, false}, kept);
    EXPECT_EQ(kept.A, 0x112233u);
    EXPECT_EQ(kept.B, 0x445566u);
    EXPECT_EQ(kept.AlphaA, 10);
    EXPECT_EQ(kept.AlphaB, 20);
    // The last member is now true, and the two alphas travel along with the colours.
    HandOverColors({true, 0x112233, 0x445566, 100, 200, true}, kept);
    EXPECT_EQ(kept.AlphaA, 100);
    EXPECT_EQ(kept.AlphaB, 200);
    // Leaving a library (or nothing) makes A white and keeps the rest.
    HandOverColors({}, kept);
    EXPECT_EQ(kept.A, 0xFFFFFFu);
    EXPECT_EQ(kept.B, 0x445566u);
    EXPECT_EQ(kept.AlphaA, 100);
}

// Reads a placement from ini text for a 1280 x 1024 screen. The current rectangle supplies
// whatever the text leaves out or gets refused.
TWindowPlacement Place(const QByteArray& text, QRect current = QRect(10, 20, 1000, 600))
{
    TMemIniFile ini(QStringLiteral("unused.ini"));
    ini.LoadFromBytes(text);
    return ReadWindowPlacement(ini, QStringLiteral("Cfg"), true, current, QSize(1280, 1024));
}

TEST(Placement, StoredValuesAreClampedToTheScreen)
{
    TWindowPlacement p = Place("[Cfg]\nWinLeft=-5000\nWinTop=-50\n");
    // At least 250 pixels of the width stay on screen: 250 - 1000 = -750 on the left, 1280 - 250 =
    // 1030 on the right. The top may go no higher than -5 and no lower than 1024 - 150 = 874.
    EXPECT_EQ(p.Geometry.left(), -750);
    EXPECT_EQ(p.Geometry.top(), -5);
    EXPECT_TRUE(p.Positioned);
    p = Place("[Cfg]\nWinLeft=5000\nWinTop=5000\n");
    EXPECT_EQ(p.Geometry.left(), 1280 - 250);
    EXPECT_EQ(p.Geometry.top(), 1024 - 150);
    p = Place("[Cfg]\nWinHeight=50\nWinWidth=3000\n");
    EXPECT_EQ(p.Geometry.height(), 600); // 99 and less leave the size alone
    EXPECT_EQ(p.Geometry.width(), 1280);
    EXPECT_FALSE(p.Positioned);
    // Values this far out are not clamped like -5000 above but count as no stored position.
    p = Place("[Cfg]\nWinLeft=-100000\nWinTop=-100000\n");
    EXPECT_EQ(p.Geometry, QRect(10, 20, 1000, 600));
    EXPECT_FALSE(p.Positioned);
    // A stored height of -1 is the mark for a maximised window. With SaveWinSize=0 the mark and
    // the stored left edge are both ignored.
    EXPECT_TRUE(Place("[Cfg]\nWinHeight=-1\nWinLeft=5\n").Maximized);
    p = Place("[Cfg]\nSaveWinSize=0\nWinHeight=-1\nWinLeft=5\n");
    EXPECT_FALSE(p.SaveWinSize);
    EXPECT_FALSE(p.Maximized);
    EXPECT_EQ(p.Geometry.left(), 10);
}

TEST(Placement, WrittenOnlyWhileSaving)
{
    TMemIniFile ini(QStringLiteral("unused.ini"));
    WriteWindowPlacement(ini, QStringLiteral("Cfg"), true, false, QRect(-3, 4, 500, 400));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("WinLeft"), 0), -3);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("WinHeight"), 0), 400);
    // Maximised, only the mark goes into the height. The width stays 500 from the write before, so
    // the normal size is not replaced by that of the maximised window.
    WriteWindowPlacement(ini, QStringLiteral("Cfg"), true, true, QRect(1, 1, 200, 200));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("WinHeight"), 0), -1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Cfg"), QStringLiteral("WinWidth"), 0), 500);
    TMemIniFile off(QStringLiteral("unused2.ini"));
    WriteWindowPlacement(off, QStringLiteral("Cfg"), false, false, QRect(1, 1, 200, 200));
    EXPECT_FALSE(off.ValueExists(QStringLiteral("Cfg"), QStringLiteral("WinHeight")));
    // The default asked for is true, so false can only come from a stored value: the switch itself
    // is written even when the placement is not.
    EXPECT_FALSE(off.ReadBool(QStringLiteral("Cfg"), QStringLiteral("SaveWinSize"), true));
}

} // namespace
} // namespace glint

#include "iconformats/module_builder.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

namespace glint {
namespace {

TEST(CursorLibraries, WritableUnlessAModuleWithIcons)
{
    QTemporaryDir dir;
    // Writes the bytes and hands back the path, so the table below can create its files while it
    // is being filled. The folder must outlive the table's use.
    auto file = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        test::WriteWholeFile(path, bytes);
        return path;
    };
    struct Case {
        QString path;
        bool writable;
    };
    // A path with no file yet, a four-byte stub and a 16-bit module without icons may all be
    // written. A PE module is refused even when its list is empty. The stub passes its length
    // because its zero bytes would otherwise end the string.
    const Case cases[] = {
        {dir.filePath(QStringLiteral("new.cl")), true},
        {file("tiny.cl", QByteArray("MZ\0\0", 4)), true},
        {file("cursors16.cl", test::MakeNeModule(0, -1)), true},
        {file("icons16.cl", test::MakeNeModule(2, 2)), false},
        {file("any32.dll", test::MakePeModule(false, {})), false},
        {file("icons32.dll", test::MakePeModule(false, {1})), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWritableCursorLibrary(c.path), c.writable) << c.path.toStdString();
}

} // namespace
} // namespace glint
