// The list and preview drawings show what the canvas holds while it edits an image, before the
// edit is stored back into the image.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "appbase/model/iconapputils.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(CanvasLiveImage, DrawingsShowTheUnstoredPixels)
{
    const uint8_t filter = ResampleFilter;
    ResampleFilter = 0;
    for (const char* file : {"folder-32-8bit.ico", "folder-32-32bit.ico"}) {
        TIcon icon;
        ASSERT_TRUE(icon.LoadFromFile(QStringLiteral(GLINT_TEST_DATA "/canvas/") + QLatin1String(file)));
        TIconImage& image = *icon.Images().Get(0);
        TPixelCanvas box;
        box.SetIconImage(&image);
        // A lime pixel painted into the live image (opaque in its mask), not yet stored.
        TBitmap& live = *box.CurrentImage();
        if (live.PixelFormat() == pf32bit) {
            SetPixel32(live, 0, 0, 0xFF00FF00u);
        } else {
            WriteColor(live, 0, 0, clLime);
            WriteColor(*box.Mask(), 0, 0, clBlack);
        }
        const TColor painted = ReadColor(live, 0, 0) & 0xFFFFFF; // the palette's nearest to lime
        ASSERT_NE(painted, uint32_t(clWhite));
        const TLiveImage view = LiveImageOf(box);
        for (const TLiveImage* lent : {&view, static_cast<const TLiveImage*>(nullptr)}) {
            TBitmap target(32, 32, pf24bit);
            FillBitmap(target, clWhite);
            DrawIconImageStretched(lent, target, 0, 0, 32, 32, image, 0, clWhite, clWhite, SharedScratchBitmap());
            const bool shown = (ReadColor(target, 0, 0) & 0xFFFFFF) == painted;
            EXPECT_EQ(shown, lent != nullptr) << file;
        }
    }
    ResampleFilter = filter;
}

TEST(CanvasLiveImage, LayerViewLendsTheCurrentLayer)
{
    TIcon icon;
    ASSERT_TRUE(icon.LoadFromFile(QStringLiteral(GLINT_TEST_DATA "/canvas/folder-32-32bit.ico")));
    TIconLayersList layers;
    layers.Assign(*icon.Images().Get(0));
    layers.AddLayerFrom(*icon.Images().Get(0));
    TPixelCanvas box;
    box.SetLayers(&layers, icon.Images().Get(0));
    box.SetCurrentLayer(1);
    const TLiveImage view = LiveImageOf(box);
    EXPECT_EQ(view.Layers, &layers);
    EXPECT_EQ(view.Image, &layers.GetLayer(1)->Bitmap());
    EXPECT_EQ(view.Mask, nullptr);
}

} // namespace
} // namespace glint
