// The floating selection and the clipboard as the user meets them through the main window's
// Edit commands: a pasted picture's faint pixels are transparent on every road into an image
// without alpha, and the copy of a resized selection holds what the image gets.
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "support/ClipboardFixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

namespace glint {
namespace {

class SelectionClipboard : public test::ClipboardFixture {
protected:
    void SetUp() override
    {
        test::ClipboardFixture::SetUp();
        window.emplace(QSize(1000, 760));
    }
    void TearDown() override
    {
        window.reset();
        test::AppSettings() = TGeneralSettings();
        test::ClipboardFixture::TearDown();
    }
    TIconEditorWindow* New(int bits)
    {
        test::AppSettings().Images.NewIconBPP = bits;
        TIconEditorWindow* editor = window->New("aFileNewIcon");
        if (editor)
            editor->CanvasView()->SetColors(clBlack, clWhite, 255, 255);
        return editor;
    }
    std::optional<test::MainWithEditors> window;
};

bool MaskWhite(const TBitmap& mask, int x, int y) { return (ReadColor(mask, x, y) & 0xFFFFFF) == 0xFFFFFF; }

// A picture with alpha 255 down to 0 along each row, red in the top row and white in the
// bottom one, on the clipboard as another editor leaves a 32-bit image whose mask marks only
// its alpha-0 pixels (the private icon format first, then a plain bitmap).
constexpr int kAlphas[] = {255, 200, 80, 79, 40, 1, 0, 128};
constexpr int kColumns = int(std::size(kAlphas));

void PutFaintPicture()
{
    TBitmap picture(kColumns, 2, pf32bit), mask, display(kColumns, 2, pf24bit);
    MakeMonoBitmap(&mask);
    mask.SetSize(kColumns, 2);
    for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < 2; ++y) {
            const uint32_t rgb = y == 0 ? 0xFF0000u : 0xFFFFFFu;
            SetPixel32(picture, x, y, (uint32_t(kAlphas[x]) << 24) | rgb);
            WriteColor(mask, x, y, kAlphas[x] == 0 ? clWhite : clBlack);
            WriteColor(display, x, y, clWhite);
        }
    CopyBitmapToClipboardAsIcon(display, picture, &mask);
}

// Edit > Paste of the faint picture into a new image of each depth without alpha, with Lock RGB
// off and on, written by Apply Selection: pixels under alpha 80 are transparent (a set mask bit
// over black), the others opaque.
TEST_F(SelectionClipboard, FaintPixelsOfAPastedPictureAreTransparentOnEveryRoad)
{
    struct Road {
        int bits;
        bool lockRGB;
    };
    for (const Road road : {Road{24, false}, Road{8, false}, Road{8, true}, Road{4, false}}) {
        SCOPED_TRACE(testing::Message() << road.bits << "-bit, Lock RGB " << road.lockRGB);
        TIconEditorWindow* editor = New(road.bits);
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_EQ(PixelFormatBits(box.Image()->PixelFormat()), road.bits);
        if (box.ToolSettings().LockRGB != road.lockRGB)
            window->Trigger("aLockRGB");
        ASSERT_EQ(box.ToolSettings().LockRGB, road.lockRGB);
        PutFaintPicture();
        window->TriggerEnabled("aEditPaste");
        ASSERT_TRUE(box.Selection().FrameActive);
        const TPoint at{box.Selection().DestRect.Left, box.Selection().DestRect.Top};
        window->TriggerEnabled("mnApplyselection");
        ASSERT_FALSE(box.Selection().FrameActive);
        const TBitmap& image = *box.Image();
        const TBitmap& mask = *box.Mask();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < kColumns; ++x) {
                SCOPED_TRACE(testing::Message() << "alpha " << kAlphas[x] << " row " << y);
                const bool transparent = kAlphas[x] < 80;
                EXPECT_EQ(MaskWhite(mask, at.X + x, at.Y + y), transparent);
                // White with alpha 0 is the screen-inverting pixel, kept as such.
                const bool inverted = y == 1 && kAlphas[x] == 0;
                if (transparent)
                    EXPECT_EQ(ReadColor(image, at.X + x, at.Y + y) & 0xFFFFFF, inverted ? 0xFFFFFFu : 0u);
            }
    }
}

// Each pixel of its own colour, opaque.
uint32_t Distinct(int x, int y) { return 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 7) << 8 | 0x40u; }

// A selection made smaller by its frame's corner grip and copied with Edit > Copy: the clipboard
// holds the pixels that Apply Selection then writes into the image.
TEST_F(SelectionClipboard, TheCopyOfAResizedSelectionIsWhatTheImageGets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("distinct.ico"));
    {
        TBitmap picture(32, 32, pf32bit);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                SetPixel32(picture, x, y, Distinct(x, y));
        TIcon icon;
        icon.Images().AddBitmap(picture, nullptr);
        icon.SaveToFile(path);
    }
    TIconEditorWindow* editor = window->Open(path, 8);
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.Selection().SelectionFilter, 0);
    window->TriggerEnabled("aEditSelectAll");
    ASSERT_TRUE(box.Selection().FrameActive);
    // The bottom-right grip dragged up and left by 11 and 6 cells.
    TibInternalHotSpot& frame = editor->Canvas().Frame();
    const QPoint grip(frame.Spot().Width - 2, frame.Spot().Height - 2);
    const QPoint to = grip - QPoint(11 * 8, 6 * 8);
    QTest::mousePress(&frame, Qt::LeftButton, {}, grip);
    QTest::mouseEvent(QTest::MouseMove, &frame, Qt::NoButton, {}, to);
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, to);
    window->Settle();
    const TRect dest = box.Selection().DestRect;
    ASSERT_EQ(dest, (TRect{0, 0, 21, 26}));
    window->TriggerEnabled("aEditCopy");
    TBitmap copied, copiedMask;
    ASSERT_TRUE(PasteImageAndMask(nullptr, &copied, &copiedMask, ColorNone));
    ASSERT_EQ(copied.Width(), 21);
    ASSERT_EQ(copied.Height(), 26);
    ASSERT_EQ(copied.PixelFormat(), pf32bit);
    window->TriggerEnabled("mnApplyselection");
    const TBitmap& image = *box.CurrentImage();
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 21; ++x)
            ASSERT_EQ(GetPixel32(copied, x, y), GetPixel32(image, x, y)) << x << "," << y;
}

} // namespace
} // namespace glint
