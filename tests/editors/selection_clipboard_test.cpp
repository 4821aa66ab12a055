// The floating selection and the clipboard as the user meets them through the main window's
// Edit commands: a pasted picture's faint pixels are transparent on every road into an image
// without alpha.
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "platform/ColorMatch.h"
#include "platform/TBitmap.h"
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

} // namespace
} // namespace glint
