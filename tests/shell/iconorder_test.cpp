/*
 * Checks the order in which an icon's images are sorted, and what a copied picture leaves on the
 * clipboard. The sorting tests build an icon from blank bitmaps, sort it in place and compare the
 * list of width, height and depth before and after, since pixels play no part in the order. The
 * clipboard test copies a flat bitmap, a 32-bit one and a mask in one call, then reads the result
 * back both as an icon and as a plain image to see which source each came from.
 */
#include "appbase/model/iconorder.h"

#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "support/ClipboardFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace glint {
namespace {

using TShape = std::tuple<int, int, int>;

std::vector<TShape> Shapes(const TIcon& icon)
{
    std::vector<TShape> out;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage* s = icon.Images()[i];
        out.emplace_back(s->GetWidth(), s->GetHeight(), s->GetBitsPerPixel());
    }
    return out;
}

// Images go by rising depth and, within one depth, by falling side: in the first case the 4-bit
// image leads, then 48 before 16 at 8 bits, then 32 bits. A second image of the same size and
// depth goes behind the sorted ones.
TEST(ImageOrder, SortByDepthCases)
{
    struct Case {
        const char* name;
        std::vector<TShape> in;
        std::vector<TShape> out;
        // The expected return value: false when the order stays as it was, whether it was already
        // right or the icon is one the sort leaves alone.
        bool changed;
    };
    const Case cases[] = {
        {"depths then sides", {{32, 32, 32}, {16, 16, 8}, {48, 48, 8}, {16, 16, 4}},
         {{16, 16, 4}, {48, 48, 8}, {16, 16, 8}, {32, 32, 32}}, true},
        {"a repeated size stays behind", {{32, 32, 32}, {32, 32, 32}, {16, 16, 32}},
         {{32, 32, 32}, {16, 16, 32}, {32, 32, 32}}, true},
        {"other depths only", {{24, 24, 24}, {16, 16, 1}}, {{24, 24, 24}, {16, 16, 1}}, false},
        {"first width matches no height", {{20, 16, 32}, {16, 16, 8}, {32, 32, 4}},
         {{20, 16, 32}, {16, 16, 8}, {32, 32, 4}}, false},
        {"first width matches another's height", {{20, 16, 32}, {16, 16, 8}, {20, 20, 4}},
         {{20, 20, 4}, {16, 16, 8}, {20, 16, 32}}, true},
        {"already in order", {{48, 48, 4}, {16, 16, 4}, {32, 32, 32}}, {{48, 48, 4}, {16, 16, 4}, {32, 32, 32}}, false},
        {"all alike", {{16, 16, 8}, {16, 16, 8}}, {{16, 16, 8}, {16, 16, 8}}, false},
        {"one image", {{16, 16, 8}}, {{16, 16, 8}}, false},
    };
    for (const Case& c : cases) {
        TIcon icon;
        for (const auto& [w, h, d] : c.in) {
            TBitmap b(w, h, BitsToPixelFormat(d));
            icon.Images().AddBitmapKeepDepth(b, nullptr);
        }
        ASSERT_EQ(Shapes(icon), c.in) << c.name; // the fixture holds what it says
        EXPECT_EQ(SortIconImagesByDepth(icon), c.changed) << c.name;
        EXPECT_EQ(Shapes(icon), c.out) << c.name;
    }
}

TEST(ImageOrder, SidesAboveTheLimitStayBehind)
{
    TIcon icon;
    // All three share one depth, so only the side decides. 256 is still sorted, ahead of 16, while
    // 300 goes last although it is the largest and came first.
    for (const int side : {300, 16, 256}) {
        TBitmap b(side, side, pf8bit);
        icon.Images().AddBitmapKeepDepth(b, nullptr);
    }
    ASSERT_EQ(icon.Images().Count(), 3);
    EXPECT_TRUE(SortIconImagesByDepth(icon));
    EXPECT_EQ(Shapes(icon), (std::vector<TShape>{{256, 256, 8}, {16, 16, 8}, {300, 300, 8}}));
}

class ImageClipboard : public test::ClipboardFixture {};

TEST_F(ImageClipboard, CopyAddsBitmapAndIconToWhatIsThere)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("kept text"));
    TBitmap colour(3, 2, pf32bit);
    // Red is 80 times the column and blue 90 times the row, so all six pixels differ and swapped
    // rows, columns or channels would be noticed.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<uint32_t*>(colour.ScanLine(y))[x] = 0xFF000000u | uint32_t(x * 80) << 16 | uint32_t(y * 90);
    TBitmap mask(3, 2, pf1bit);
    TBitmap flat(3, 2, pf24bit);
    // Deliberately unlike the 32-bit bitmap, which holds 0x50005A at 1, 1. Pure red there in the
    // plain image below proves that it was made from flat, while the icon must match colour.
    flat.Canvas().SetPixel(1, 1, clRed);
    CopyBitmapsToClipboard(flat, colour, &mask);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), QStringLiteral("kept text"));
    ASSERT_TRUE(data->hasFormat(IconClipboardFormat()));
    TIcon icon;
    LoadIconFromClipboardBlock(icon, data->data(IconClipboardFormat()));
    ASSERT_EQ(icon.Images().Count(), 1);
    TBitmap back;
    icon.Images()[0]->Render(nullptr, &back, 0, nullptr);
    // Both sides are brought to one format, so the comparison is about pixel values and alpha, not
    // about how each bitmap stores them.
    EXPECT_EQ(BitmapToQImage(back).convertToFormat(QImage::Format_ARGB32),
              BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32));
    const QImage plain = RusClipboard().GetImage();
    ASSERT_EQ(plain.size(), QSize(3, 2));
    // The top byte is masked off, as only the colour of the plain image matters here.
    EXPECT_EQ(plain.pixel(1, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(plain.pixel(0, 0) & 0xFFFFFF, 0u);
}

} // namespace
} // namespace glint
