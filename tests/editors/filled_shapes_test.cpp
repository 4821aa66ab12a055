// The filled shape tools on a 32-bit image as the user draws them: an icon opened as File > Open
// opens it, the tool, Smooth Lines and the line width chosen through their commands, the shape
// dragged with the mouse on the canvas. Smoothing softens the edge of a filled shape; its inside
// is covered whatever the width.
#include "editors/MainHarness.h"

#include "appbase/linewidth_menu.h"
#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "platform/bitmap.h"

#include "ui_fmLineWidthMenu.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace glint {
namespace {

constexpr int kWidth = 40, kHeight = 30;

// The alpha bytes of an image, row by row.
struct Alphas {
    std::vector<int> a = std::vector<int>(size_t(kWidth) * kHeight, -1);
    int at(int x, int y) const
    {
        return x < 0 || y < 0 || x >= kWidth || y >= kHeight ? 0 : a[size_t(y) * kWidth + size_t(x)];
    }
    // Opaque as the image's mask counts it: alpha 80 and above.
    int Opaque() const { return int(std::count_if(a.begin(), a.end(), [](int v) { return v >= 80; })); }
};

class FilledShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        window.emplace(QSize(1000, 760));
    }
    void TearDown() override
    {
        window.reset();
        test::AppSettings() = TGeneralSettings();
    }

    // A transparent 40 x 30 32-bit icon made by ImageMagick, opened as a new file each time.
    TIconEditorWindow* OpenBlank()
    {
        const QString path = dir.filePath(QStringLiteral("blank%1.ico").arg(++files));
        EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                    {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                                     QStringLiteral("xc:none"), QStringLiteral("ICO:") + path},
                                    "imagemagick-6.q16"));
        return window->Open(path, 8);
    }

    // The shape dragged from one pixel to another with the tool, Smooth Lines and the width set
    // through the commands; the image's alpha afterwards.
    Alphas Draw(const char* tool, bool smooth, int width, TPoint from, TPoint to)
    {
        TIconEditorWindow* editor = OpenBlank();
        if (!editor)
            return {};
        TPixelCanvas& box = editor->Canvas().Box();
        EXPECT_EQ(box.CurrentImage()->PixelFormat(), pf32bit);
        if (box.ToolSettings().AntiAlias != smooth)
            window->Trigger("aAntiAlias");
        EXPECT_EQ(box.ToolSettings().AntiAlias, smooth);
        window->main->DialogRunner = [width](QDialog& d) {
            auto& picker = static_cast<TLineWidthMenu&>(d);
            picker.ui->edWidth->setText(QString::number(width));
            picker.accept();
            return picker.result();
        };
        window->Trigger("aLineWidth");
        window->main->DialogRunner = nullptr;
        EXPECT_EQ(box.ToolSettings().LineWidth, width);
        window->TriggerEnabled(tool);
        QWidget* view = editor->Canvas().viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, from.X, from.Y));
        QTest::mouseMove(view, test::CellCentre(box, (from.X + to.X) / 2, (from.Y + to.Y) / 2));
        QTest::mouseMove(view, test::CellCentre(box, to.X, to.Y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, to.X, to.Y));
        window->Settle();
        Alphas result;
        const TBitmap& image = *box.CurrentImage();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                result.a[size_t(y) * kWidth + size_t(x)] = int(GetPixel32(image, x, y) >> 24);
        return result;
    }

    QTemporaryDir dir;
    int files = 0;
    std::optional<test::MainWithEditors> window;
};

// Whether every pixel around (x, y), itself included, is in the shape.
bool Inside(const Alphas& shape, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (shape.at(x + dx, y + dy) == 0)
                return false;
    return true;
}

// Whether some pixel around (x, y), itself included, is in the shape.
bool Near(const Alphas& shape, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (shape.at(x + dx, y + dy) != 0)
                return true;
    return false;
}

TEST_F(FilledShapes, EveryFilledToolCoversTheInsideWithAndWithoutSmoothing)
{
    const TPoint from{3, 3}, to{30, 20};
    for (const char* tool : {"aToolRectF", "aToolEllipseF", "aToolRoundRectF"}) {
        SCOPED_TRACE(tool);
        // The shape as drawn without smoothing, one pixel wide: opaque where it covers.
        const Alphas plain = Draw(tool, false, 1, from, to);
        ASSERT_TRUE(plain.at(16, 11) == 255) << "the plain shape is filled";
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_TRUE(plain.at(x, y) == 0 || plain.at(x, y) == 255) << x << "," << y;
        for (const bool smooth : {false, true})
            for (const int width : {1, 4}) {
                SCOPED_TRACE(testing::Message() << "smooth " << smooth << " width " << width);
                const Alphas shape = Draw(tool, smooth, width, from, to);
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        if (!smooth) {
                            // A filled shape without smoothing is the plain one, whatever the width.
                            ASSERT_EQ(shape.at(x, y), plain.at(x, y)) << x << "," << y;
                            continue;
                        }
                        // Smoothing touches only a band one pixel either side of the plain edge.
                        if (Inside(plain, x, y))
                            ASSERT_EQ(shape.at(x, y), 255) << x << "," << y;
                        if (!Near(plain, x, y))
                            ASSERT_EQ(shape.at(x, y), 0) << x << "," << y;
                    }
            }
    }
}

// The replay: a filled rounded rectangle from (3, 3) to (30, 20) with Smooth Lines on.
TEST_F(FilledShapes, TheSmoothFilledRoundedRectangleCoversItsWholeBox)
{
    for (const int width : {1, 4}) {
        const Alphas shape = Draw("aToolRoundRectF", true, width, {3, 3}, {30, 20});
        EXPECT_EQ(shape.Opaque(), 472) << "width " << width;
    }
}

// The outline of a rounded rectangle without smoothing stays an outline: its inside is left
// clear and its sides are drawn.
TEST_F(FilledShapes, TheHardRoundedRectangleOutlineIsNotFilled)
{
    const Alphas shape = Draw("aToolRoundRect", false, 1, {3, 3}, {30, 20});
    for (const TPoint side : {TPoint{16, 3}, TPoint{16, 20}, TPoint{3, 11}, TPoint{30, 11}})
        EXPECT_EQ(shape.at(side.X, side.Y), 255) << side.X << "," << side.Y;
    for (int y = 6; y <= 17; ++y)
        for (int x = 6; x <= 27; ++x)
            ASSERT_EQ(shape.at(x, y), 0) << x << "," << y;
}

} // namespace
} // namespace glint
