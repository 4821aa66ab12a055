// Marks, shortened text, the dot pattern brush, nearest colours, the screen and the clipboard
// readers.
#include "foundation/clipboard.h"
#include "graphics/bitmapops_small.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include "support/GuiApp.h"
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <utility>

using namespace glint;

namespace {

// The background is clGray, which is none of the mark colours red, black and white, so PixelsOf
// can pick out a mark without catching background. The caller owns the bitmap.
std::unique_ptr<TBitmap> Grey(int w, int h) {
    auto b = std::make_unique<TBitmap>(w, h, pf8bit);
    b->Canvas().Brush.Color = clGray;
    b->Canvas().FillRect({0, 0, w, h});
    return b;
}

// Reads every pixel back and returns the positions that hold exactly this colour. Comparing the
// whole set with an expected one catches stray pixels as well as missing ones, whatever the order
// of drawing.
std::set<std::pair<int, int>> PixelsOf(const TBitmap& b, TColor c) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (ReadColor(b, x, y) == c) s.insert({x, y});
    return s;
}

} // namespace

TEST(SmallRoutines, Marks) {
    auto b = Grey(20, 20);
    DrawMarkerTriangleColor(b->Canvas(), 10, 5, clRed);
    std::set<std::pair<int, int>> tri;
    // The tip lies one row below the y passed in: row 6 holds x = 10 alone, and row 9 holds x = 7
    // to 13, which makes 1 + 3 + 5 + 7 = 16 pixels.
    for (int i = 0; i <= 3; ++i)
        for (int x = 10 - i; x <= 10 + i; ++x) tri.insert({x, 6 + i});
    EXPECT_EQ(PixelsOf(*b, clRed), tri);
    // Painted over the red triangle on the same bitmap, so black must land on exactly the same
    // pixels.
    DrawMarkerTriangle(b->Canvas(), 10, 5);
    EXPECT_EQ(PixelsOf(*b, clBlack), tri);

    auto c = Grey(20, 20);
    DrawCornerMark(c->Canvas(), 15, 15);
    // Black: rows y - 3 - i from x + i - 6 up to x - 3.
    std::set<std::pair<int, int>> black;
    // Row 12 runs from x = 9 to 12, and each row above starts one pixel further right, down to x =
    // 12 alone in row 9.
    for (int i = 0; i <= 3; ++i)
        for (int x = 15 + i - 6; x < 13; ++x) black.insert({x, 12 - i});
    EXPECT_EQ(PixelsOf(*c, clBlack), black);
    // White: the outline of (7, 13), (13, 13), (13, 7), under the black lines where they cross.
    const auto white = PixelsOf(*c, clWhite);
    // (10, 10) is the middle of the slanted side. The black part of row 10 starts at x = 11, so
    // this pixel stays white.
    EXPECT_TRUE(white.count({7, 13}) && white.count({13, 13}) && white.count({13, 7}) && white.count({10, 10}));
    for (const auto& p : white) EXPECT_TRUE(p.first >= 7 && p.first <= 13 && p.second >= 7 && p.second <= 13);
}

TEST(SmallRoutines, DotPatternBrush) {
    std::unique_ptr<TBitmap> pattern;
    TBrush brush = NewDotPatternBrush(clRed, clBlue, pattern);
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->Width(), 8);
    EXPECT_EQ(ReadColor(*pattern, 0, 0), clRed);
    EXPECT_EQ(ReadColor(*pattern, 1, 0), clBlue);
    EXPECT_EQ(ReadColor(*pattern, 1, 1), clRed);
    TBitmap b(12, 3, pf24bit);
    b.Canvas().Brush = brush;
    // The fill starts at x = 3, yet the expected colour depends on the bitmap's own x + y. The
    // pattern is therefore anchored at the bitmap's origin: (3, 0), the first pixel filled, is
    // blue.
    b.Canvas().FillRect({3, 0, 12, 3});
    for (int y = 0; y < 3; ++y)
        for (int x = 3; x < 12; ++x) EXPECT_EQ(ReadColor(b, x, y), (x + y) % 2 ? clBlue : clRed);
}

TEST(SmallRoutines, NearestColorIndex) {
    TListLongint list;
    // An empty list has no nearest entry, and -1 says so.
    EXPECT_EQ(NearestColorIndex(list, clRed), -1);
    // The entry 0x0000F0 stands twice, at 1 and 2. Both are equally near to clRed, and the lower
    // index must win.
    for (int32_t v : {0x000000, 0x0000F0, 0x0000F0, 0xFFFFFF}) list.Add(v);
    EXPECT_EQ(NearestColorIndex(list, clRed), 1);
    EXPECT_EQ(NearestColorIndex(list, 0xE0E0E0), 3);
    EXPECT_EQ(NearestColorIndex(list, 0x101010), 0);
}

TEST(SmallRoutines, TextOutEllipsis) {
    glint::test::EnsureGuiApp();
    TBitmap b(200, 30, pf24bit);
    TCanvas& c = b.Canvas();
    // A text this short comes back whole even when the width cannot hold it.
    EXPECT_EQ(EllipsisText(c, "abcde", 1), "abcde");
    EXPECT_EQ(EllipsisText(c, "A long layer name", 1000), "A long layer name");
    const QString text = "Background layer with a long name";
    // Measured from the text itself, so the test holds for whatever font is in use.
    const int avail = c.TextWidth(text) / 2;
    const QString shortened = EllipsisText(c, text, avail);
    ASSERT_TRUE(shortened.contains("..."));
    const QString head = shortened.left(shortened.indexOf("..."));
    const QString tail = shortened.mid(shortened.indexOf("...") + 3);
    EXPECT_TRUE(text.startsWith(head));
    EXPECT_TRUE(text.endsWith(tail));
    EXPECT_FALSE(head.isEmpty());
    EXPECT_FALSE(tail.isEmpty());
    EXPECT_LT(shortened.size(), text.size());
    // About half of the width goes to the head, and the result is close to the width asked for.
    EXPECT_LE(c.TextWidth(head + "..."), avail / 2 + c.TextWidth("W"));
    EXPECT_LE(c.TextWidth(shortened), avail + 2 * c.TextWidth("W"));

    // With a clear brush the text background is not painted, so pixels that differ from black
    // belong to glyphs.
    c.Brush.Style = bsClear;
    TextOutEllipsis(c, text, {4, 2, 4 + avail, 20});
    int left = 1000, right = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (ReadColor(b, x, y) != clBlack) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GE(left, 4);
    EXPECT_LE(right, 4 + c.TextWidth(shortened) + 1); // a glyph may overhang by a pixel
}

TEST(SmallRoutines, Screen) {
    glint::test::EnsureGuiApp();
    EXPECT_GT(GetScreenBitsPerPixel(), 0);
    EXPECT_EQ(GetScreenPixel({-1000000, -1000000}), ClrInvalid);
}

TEST(SmallRoutines, ClipboardReaders) {
    glint::test::EnsureGuiApp();
    const QString mime = RegisterClipboardFormat("Glint Small Test");
    const QByteArray data("0123456789", 10);
    RusClipboard().SetFormat(mime, data);
    QStringList formats;
    EXPECT_TRUE(GetClipboardFormats(formats));
    EXPECT_TRUE(formats.contains(mime));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Asks for 4 of the 10 bytes. The '#' left at index 4 shows that no terminator or further byte
    // is written.
    EXPECT_TRUE(ReadClipboardBytes(mime, buffer, 4));
    EXPECT_EQ(std::string(buffer, 5), "0123#");
    std::memset(buffer, '#', sizeof buffer);
    // One byte more than the clipboard holds is a failure, and the buffer must stay as it was.
    EXPECT_FALSE(ReadClipboardBytes(mime, buffer, 11));
    EXPECT_EQ(buffer[0], '#');
    EXPECT_FALSE(ReadClipboardBytes(RegisterClipboardFormat("Glint Absent"), buffer, 1));
    TMemoryStream stream;
    EXPECT_TRUE(ReadClipboardToStream(mime, stream));
    EXPECT_EQ(stream.Size(), 10);
    EXPECT_FALSE(ReadClipboardToStream(RegisterClipboardFormat("Glint Absent"), stream));
    // Every reader has to close the clipboard again, also when it fails, or the count would stay
    // above zero.
    EXPECT_EQ(RusClipboard().OpenCount(), 0);
}
