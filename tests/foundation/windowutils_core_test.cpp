/*
 * Checks window placement, image fitting, file-dialog filter strings and child processes against
 * worked values. Most tests run a small table through one function and compare each result with
 * the row, streaming the input so that a failure shows its row. The geometry and filter tests work
 * on values alone, while the process tests start real Unix programs such as sleep, test and sh, so
 * these must be on the search path. The tests share no changing state and can run in any order.
 */
#include "foundation/windowutils_core.h"
#include "support/QtPrint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

struct PlacementCase {
    const char* name;
    TCursorPlacement placement;
    QPoint mouse;
    QSize size;
    QPoint expected;
};

class CursorPlacement : public ::testing::TestWithParam<PlacementCase> {};

// The allowed area ends 30 pixels inside each screen edge. With a 1024 x 768 screen and a 100 x 60
// window, the furthest position is 1024 - 30 - 100 = 894 across and 768 - 30 - 60 = 678 down.
// RightOf and LeftOf also centre the window vertically on the mouse: 400 - 60 / 2 = 370.
TEST_P(CursorPlacement, KeepsThirtyPixelsInside)
{
    const PlacementCase c = GetParam();
    EXPECT_EQ(CursorPlacementPos(c.placement, c.mouse, c.size, QRect(0, 0, 1024, 768)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorPlacement,
    ::testing::Values(
        PlacementCase{"CenteredNearCorner", TCursorPlacement::CenteredAt, {10, 10}, {200, 100}, {30, 30}},
        PlacementCase{"CenteredFree", TCursorPlacement::CenteredAt, {500, 400}, {201, 101}, {400, 350}},
        PlacementCase{"RightOfFree", TCursorPlacement::RightOf, {500, 400}, {100, 60}, {500, 370}},
        PlacementCase{"RightOfAtRightEdge", TCursorPlacement::RightOf, {1000, 400}, {100, 60}, {894, 370}},
        PlacementCase{"LeftOfFree", TCursorPlacement::LeftOf, {500, 400}, {100, 60}, {400, 370}},
        PlacementCase{"LeftOfAtLeftEdge", TCursorPlacement::LeftOf, {50, 400}, {100, 60}, {30, 370}},
        PlacementCase{"AtBottomRight", TCursorPlacement::At, {1020, 760}, {100, 60}, {894, 678}},
        // A window larger than the screen: the right and bottom rule wins.
        PlacementCase{"TooLarge", TCursorPlacement::At, {10, 10}, {2000, 1000}, {-1006, -262}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CursorPlacementOnScreen, ScreenOffsetCounts)
{
    // The margin counts from the screen's own left edge, 1024 + 30 = 1054, as on a second monitor.
    // A version that assumed a zero origin would give another x.
    EXPECT_EQ(CursorPlacementPos(TCursorPlacement::At, {1030, 10}, {50, 50}, QRect(1024, 0, 800, 600)),
              QPoint(1054, 30));
}

TEST(FitImage, SmallCentredLargeStretched)
{
    const TRect client{0, 0, 100, 100};
    struct Case {
        int w, h;
        TRect rect;
        bool stretch;
    };
    // A margin of 4 leaves 92 of the 100 pixels, so 92 x 92 still keeps its size and a width of 93
    // is scaled. 200 x 100 becomes 92 x 46, with its top at (100 - 46) / 2 = 27. For 10 x 200 the
    // width shrinks to 4.6, and the edges 47.7 and 52.3 become 48 and 52.
    for (const Case& c : {Case{32, 32, {34, 34, 66, 66}, false}, Case{200, 100, {4, 27, 96, 73}, true},
                          Case{92, 92, {4, 4, 96, 96}, false}, Case{93, 10, {4, 45, 96, 55}, true},
                          Case{10, 200, {48, 4, 52, 96}, true}}) {
        const TImageFit fit = FitImageRect(client, c.w, c.h, 4);
        EXPECT_EQ(fit.Rect, c.rect) << c.w << 'x' << c.h;
        EXPECT_EQ(fit.Stretch, c.stretch) << c.w << 'x' << c.h;
    }
}

const QString IconFilter = QStringLiteral("Icons|*.ico|Cursors|*.cur|Both|*.ico;*.cur");

struct FilterExtCase {
    int n;
    const char* ext;
};

TEST(DialogFilters, ExtensionAndCaptionOfEntry)
{
    // Entries count from 1, and an index outside 1 to 3 gives an empty text. Only the leading "*."
    // is cut off, which is why the third entry keeps the second "*." inside "ico;*.cur".
    for (const FilterExtCase& c : {FilterExtCase{1, "ico"}, FilterExtCase{2, "cur"}, FilterExtCase{3, "ico;*.cur"},
                                   FilterExtCase{4, ""}, FilterExtCase{0, ""}, FilterExtCase{-1, ""}})
        EXPECT_EQ(GetFilterExtAt(IconFilter, c.n), QString::fromLatin1(c.ext)) << c.n;
    EXPECT_EQ(GetFilterCaptionAt(IconFilter, 2), QStringLiteral("Cursors"));
    EXPECT_EQ(GetFilterCaptionAt(IconFilter, 4), QString());
    // A mask without "*." has no extension to offer. QString() equals any empty string here, so
    // null and empty are not told apart.
    EXPECT_EQ(GetFilterExtAt(QStringLiteral("All|*"), 1), QString());
}

TEST(DialogFilters, FindFilterIndex)
{
    const QString filter = QStringLiteral("Icons|*.ico|Cursors|*.cur");
    struct Case {
        const char* ext;
        int index;
    };
    // The wanted extension may be in any case, and 0 means no entry, since valid indexes start at
    // 1.
    for (const Case& c : {Case{"CUR", 2}, Case{"ico", 1}, Case{"bmp", 0}, Case{"", 0}})
        EXPECT_EQ(FindFilterIndex(filter, QString::fromLatin1(c.ext)), c.index) << c.ext;
    // The masks are compared as written, so an upper-case mask is never found.
    EXPECT_EQ(FindFilterIndex(QStringLiteral("Icons|*.ICO"), QStringLiteral("ico")), 0);
}

TEST(DialogFilters, ApplyFilterExt)
{
    // The folder name holds a dot too, so only a dot in the last path part may start the
    // extension. The next case has no such dot and gets ".ico" appended instead of losing "b/pic".
    EXPECT_EQ(ApplyFilterExt(QStringLiteral("/tmp/a.b/pic.png"), IconFilter, 2), QStringLiteral("/tmp/a.b/pic.cur"));
    EXPECT_EQ(ApplyFilterExt(QStringLiteral("/tmp/a.b/pic"), IconFilter, 1), QStringLiteral("/tmp/a.b/pic.ico"));
    EXPECT_EQ(ApplyFilterExt(QStringLiteral("pic.png"), IconFilter, 9), QStringLiteral("pic.png"));
}

TEST(RunAndWait, TimeOutKillsAndSaysSo)
{
    // The child outlasts any test run: only the time-out brings the call back, as "timed out".
    const TRunResult r = RunAndWait(QStringLiteral("sleep"), {QStringLiteral("600")}, QString(), 1000);
    EXPECT_EQ(r.Status, TRunStatus::TimedOut);
    EXPECT_FALSE(r.Ok());
}

TEST(RunAndWait, ExitCodesFolderAndStartFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The name holds a space and shell characters, so the "test -f" rows can find the file only if
    // the argument arrives unsplit.
    QFile marker(dir.filePath(QStringLiteral("marker; rm -rf x")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    struct Case {
        QString program;
        QStringList args;
        QString folder;
        TRunStatus status;
        int exitCode;
    };
    const Case cases[] = {
        {QStringLiteral("true"), {}, {}, TRunStatus::Finished, 0},
        {QStringLiteral("false"), {}, {}, TRunStatus::Finished, 1},
        // The argument reaches the program as one word: no shell splits or interprets it.
        {QStringLiteral("test"), {QStringLiteral("-f"), QStringLiteral("marker; rm -rf x")}, dir.path(),
         TRunStatus::Finished, 0},
        {QStringLiteral("test"), {QStringLiteral("-f"), QStringLiteral("marker; rm -rf x")}, QString(),
         TRunStatus::Finished, 1},
        {QStringLiteral("/nonexistent/program"), {}, {}, TRunStatus::FailedToStart, -1},
        {QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}, {}, TRunStatus::Crashed, -1},
    };
    // Two minutes is far more than these programs need, so a slow machine does not turn a result
    // into TimedOut.
    for (const Case& c : cases) {
        const TRunResult r = RunAndWait(c.program, c.args, c.folder, 120000);
        EXPECT_EQ(r.Status, c.status) << c.program.toStdString() << ' ' << c.args.join(' ').toStdString();
        // An exit code means something only after a normal end; the -1 in the other rows is never
        // compared.
        if (c.status == TRunStatus::Finished) {
            EXPECT_EQ(r.ExitCode, c.exitCode) << c.program.toStdString();
        }
    }
}

} // namespace
} // namespace glint
