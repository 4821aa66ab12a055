// While an image is edited it holds its pixels unpacked and the canvas draws on them: an edit step
// encodes nothing, and whatever reads the image afterwards (a render, a copy, a save, another
// image bound) gets the edited pixels. An image whose data are replaced meanwhile keeps the new
// data; a canvas that goes first leaves the edits with the image, an image that goes first leaves
// the canvas nothing to write.
#include "canvas/model/pixelcanvas.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"

#include <QImage>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace glint {
namespace {

constexpr uint32_t Blue = 0xFF0000FFu, Green = 0xFF00FF00u, Stroke = 0xFF123456u;

struct TwoImages {
    TIcon icon;
    TwoImages()
    {
        for (uint32_t fill : {Blue, Green}) {
            TBitmap b;
            SetupBitmap32Filled(b, 16, 16, fill);
            icon.Images().AddBitmap(b, nullptr, 0);
        }
    }
    TIconImage& A() { return *icon.Images().Get(0); }
    TIconImage& B() { return *icon.Images().Get(1); }
};

void PaintPixel(TPixelCanvas& box, int x, uint32_t value)
{
    box.Road().Edit(QStringLiteral("Pen"), [&] { SetPixel32(*box.CurrentImage(), x, 0, value); });
}

// The first pixel of an image as its data decode.
uint32_t FirstPixel(const TIconImage& image)
{
    TBitmap colour;
    image.Render(nullptr, &colour, ColorNone, nullptr);
    return colour.Empty() ? 0 : GetPixel32(colour, 0, 0);
}

struct Reader {
    const char* name;
    std::function<uint32_t(TIcon&)> firstPixel;
};

class EditedImageReaders : public testing::TestWithParam<Reader> {};

TEST_P(EditedImageReaders, GetTheCanvasPixels)
{
    TwoImages two;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(&two.A());
    const QByteArray before = two.A().Data();
    PaintPixel(box, 0, Stroke);
    // The step left the image's pixels newer than its data: nothing was encoded yet.
    EXPECT_TRUE(two.A().PixelsNewer());
    EXPECT_EQ(GetParam().firstPixel(two.icon), Stroke);
    EXPECT_FALSE(two.A().PixelsNewer());
    EXPECT_NE(two.A().Data(), before);
}

INSTANTIATE_TEST_SUITE_P(
    All, EditedImageReaders,
    testing::Values(
        Reader{"Render", [](TIcon& icon) { return FirstPixel(*icon.Images().Get(0)); }},
        Reader{"Copy",
               [](TIcon& icon) {
                   const auto copy = icon.Images().Get(0)->CreateCopy();
                   return FirstPixel(*copy);
               }},
        Reader{"AssignTo",
               [](TIcon& icon) {
                   TIconImage copy;
                   icon.Images().Get(0)->AssignTo(copy);
                   return FirstPixel(copy);
               }},
        Reader{"Save",
               [](TIcon& icon) {
                   TMemoryStream s;
                   icon.SaveToStream(s);
                   s.SetPosition(0);
                   TIcon read;
                   read.LoadFromStream(s);
                   return FirstPixel(*read.Images().Get(0));
               }},
        Reader{"Record",
               [](TIcon& icon) {
                   TMemoryStream s;
                   icon.Images().Get(0)->WriteToStream(s);
                   s.SetPosition(0);
                   TIconImage read;
                   read.ReadFromStream(s);
                   read.CheckImage();
                   return FirstPixel(read);
               }}),
    [](const testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

TEST(EditedImage, LeavingItWritesItAndTheNextImageStartsClean)
{
    TwoImages two;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(&two.A());
    PaintPixel(box, 0, Stroke);
    box.SetIconImage(&two.B());
    EXPECT_FALSE(two.A().PixelsNewer());
    EXPECT_EQ(two.A().EditImage(), nullptr);
    EXPECT_EQ(FirstPixel(two.A()), Stroke);
    EXPECT_EQ(GetPixel32(*box.CurrentImage(), 0, 0), Green);
    // Back again: the canvas shows what was written, and the history came back with it.
    box.SetIconImage(&two.A());
    EXPECT_EQ(GetPixel32(*box.CurrentImage(), 0, 0), Stroke);
    history.Undo();
    EXPECT_EQ(GetPixel32(*box.CurrentImage(), 0, 0), Blue);
    EXPECT_EQ(FirstPixel(two.A()), Blue);
}

TEST(EditedImage, DataReplacedMeanwhileAreKept)
{
    TwoImages two;
    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(&two.A());
    PaintPixel(box, 0, Stroke);
    two.B().AssignTo(two.A());
    EXPECT_EQ(FirstPixel(two.A()), Green);
    // A later read of the canvas does not write the older pixels over them.
    box.IconImage()->PixelsChanged();
    box.IconImage()->Data();
    box.ReloadIconImage();
    EXPECT_EQ(GetPixel32(*box.CurrentImage(), 0, 0), Stroke);
    EXPECT_EQ(FirstPixel(two.A()), Stroke);

    PaintPixel(box, 1, Blue);
    two.A().SetData(two.B().Data());
    box.ReloadIconImage();
    EXPECT_EQ(GetPixel32(*box.CurrentImage(), 1, 0), Green);
}

TEST(EditedImage, CanvasGoingFirstLeavesTheEditsWithTheImage)
{
    TwoImages two;
    {
        TPixelCanvas box;
        TEditHistory history{box};
        box.SetIconImage(&two.A());
        PaintPixel(box, 0, Stroke);
    }
    EXPECT_TRUE(two.A().PixelsNewer());
    EXPECT_EQ(FirstPixel(two.A()), Stroke);
    EXPECT_FALSE(two.A().PixelsNewer());
}

TEST(EditedImage, ImageGoingFirstLeavesTheCanvasNothingToWrite)
{
    TwoImages two;
    auto box = std::make_unique<TPixelCanvas>();
    box->SetIconImage(&two.A());
    PaintPixel(*box, 0, Stroke);
    two.icon.Images().Delete(0);
    // Under the address sanitizer a write into the deleted image would stop the test here.
    box.reset();
    EXPECT_EQ(FirstPixel(two.A()), Green);
}

// A PNG-packed 256 x 256 image: edited in the canvas and saved, the file holds it as PNG with the
// stroke, as Qt's PNG reader sees it.
TEST(EditedImage, PackedImageIsSavedAsPngWithTheEdit)
{
    TIcon icon;
    TBitmap b;
    SetupBitmap32Filled(b, 256, 256, Blue);
    icon.Images().AddBitmap(b, nullptr, 0);
    icon.Images().Get(0)->Packed = true;
    TMemoryStream file;
    icon.SaveToStream(file);
    file.SetPosition(0);
    TIcon opened;
    ASSERT_TRUE(opened.LoadFromStream(file));
    TIconImage& image = *opened.Images().Get(0);
    ASSERT_TRUE(image.Packed);

    TPixelCanvas box;
    TEditHistory history{box};
    box.SetIconImage(&image);
    for (int x = 0; x < 200; ++x)
        PaintPixel(box, x, Stroke);
    TIconDirEntry entry;
    const QByteArray png = image.FileData(entry);
    ASSERT_TRUE(png.startsWith(QByteArray(reinterpret_cast<const char*>(PngSignature), 8)));
    const QImage read = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(read.size(), QSize(256, 256));
    EXPECT_EQ(read.pixel(0, 0), Stroke);
    EXPECT_EQ(read.pixel(199, 0), Stroke);
    EXPECT_EQ(read.pixel(200, 0), Blue);
    EXPECT_EQ(read.pixel(0, 1), Blue);
}

} // namespace
} // namespace glint
