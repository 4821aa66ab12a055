// The layered icon project: images with their stacks, the ICPR stream and the picture registry.
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "tests/iconformats/icontestutil.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

std::unique_ptr<TIconImage> Image(int w, int h, int bits, uint32_t value) { return test::SolidImage(w, h, bits, value); }

QByteArray Saved(TIconProject& project) {
    TMemoryStream s;
    project.SaveToStream(s);
    return s.Bytes();
}

// Replaces whatever the project held: tests load several streams into one project and expect just
// the last one's images and stacks.
void Load(TIconProject& project, const QByteArray& bytes) {
    TMemoryStream s(bytes);
    project.LoadFromStream(s);
}

TEST(IconProject, FlagFollowsHotSpots) {
    struct Case {
        int16_t x, y;
        int flag;
    };
    // Each coordinate is tried alone, since either one being nonzero must set the flag.
    // IcnsImageMark in HotSpotX counts like any other nonzero value and has to come back
    // unchanged.
    const Case cases[] = {{0, 0, 0}, {3, 0, 1}, {0, 7, 1}, {IcnsImageMark, 0, 1}};
    for (const Case& c : cases) {
        TIconProject project;
        project.AddImage(Image(4, 4, 24, 0x102030));
        project.AddImage(Image(2, 2, 8, 5));
        // The hot spot goes on the second image while the first stays at 0, 0, so a flag taken
        // from the first image alone would fail here.
        project.Icon().Images()[1]->HotSpotX = c.x;
        project.Icon().Images()[1]->HotSpotY = c.y;
        const QByteArray bytes = Saved(project);
        ASSERT_EQ(bytes.left(4), QByteArray("\xB7" "ICP", 4));
        EXPECT_EQ(int(bytes[4]), c.flag);
        // The explicit length of 8 matters: without it QByteArray would stop at the first zero
        // byte and hold just the 4.
        if (c.flag == 1) EXPECT_EQ(bytes.right(8), QByteArray("\x04\0\0\0\0\0\0\0", 8));

        TIconProject back;
        Load(back, bytes);
        ASSERT_EQ(back.Icon().Images().Count(), 2);
        EXPECT_EQ(back.Icon().Images()[1]->HotSpotX, c.x);
        EXPECT_EQ(back.Icon().Images()[1]->HotSpotY, c.y);
        EXPECT_TRUE(SameIconImages(*back.Icon().Images()[0], *project.Icon().Images()[0]));
        ASSERT_EQ(back.StackCount(), 2);
        EXPECT_EQ(back.Stack(0).Count(), 1);
        EXPECT_EQ(Saved(back), bytes); // write, read, write: the same bytes
    }
}

TEST(IconProject, PlainIconAndCursorStreams) {
    TIcon icon;
    icon.Images().Add(Image(4, 4, 24, 1));
    icon.Images().Add(Image(8, 8, 4, 2));
    icon.Images()[1]->HotSpotX = 5;
    icon.Images()[1]->HotSpotY = 6;
    // One icon is saved in both forms, so the hot spot 5, 6 can be seen to vanish in the icon
    // stream and survive in the cursor stream.
    TMemoryStream ico, cur;
    icon.SaveToStream(ico);
    icon.SaveCursorToStream(cur);

    TIconProject project;
    Load(project, ico.Bytes());
    ASSERT_EQ(project.Icon().Images().Count(), 2);
    EXPECT_EQ(project.StackCount(), 2);
    // A plain icon carries no layers, so each image gets an empty stack, unlike AddImage, which
    // starts a stack with one layer.
    EXPECT_EQ(project.Stack(0).Count(), 0);
    EXPECT_EQ(project.Icon().Images()[1]->HotSpotX, 0);

    Load(project, cur.Bytes());
    ASSERT_EQ(project.Icon().Images().Count(), 2);
    EXPECT_EQ(project.Icon().Images()[1]->HotSpotX, 5);
    EXPECT_EQ(project.Icon().Images()[1]->HotSpotY, 6);
    EXPECT_EQ(project.StackCount(), 2);

    // Unrecognised bytes raise no exception; they leave the project without images, and those of
    // the cursor loaded before are gone.
    Load(project, QByteArray("not an icon at all"));
    EXPECT_EQ(project.Icon().Images().Count(), 0);
}

TEST(IconProject, StacksFollowTheirImages) {
    TIconProject project;
    EXPECT_TRUE(project.Empty());
    project.AddImage(Image(32, 32, 24, 3));
    EXPECT_FALSE(project.Empty());
    project.AddImage(Image(16, 16, 24, 1));
    // The order is now 32, 48, 16. InsertImage leaves the new stack empty, so a layer has to be
    // inserted before it can be named. Each layer's name records its image's width, which lets the
    // checks below tell whether a stack still belongs to its image.
    project.InsertImage(1, Image(48, 48, 24, 2));
    ASSERT_EQ(project.StackCount(), 3);
    EXPECT_EQ(project.Stack(1).Count(), 0);
    project.Stack(1).Insert(0, std::make_unique<TIconLayer>());
    project.Stack(1).GetLayer(0)->Name = QStringLiteral("of 48");
    project.Stack(0).GetLayer(0)->Name = QStringLiteral("of 32");
    project.Stack(2).GetLayer(0)->Name = QStringLiteral("of 16");

    // SortBySize works on the icon's own list and knows nothing of the stacks. The order must be
    // saved before the sort and applied after it, or the stacks would keep their old indexes.
    project.SaveImageOrder();
    project.Icon().Images().SortBySize();
    project.ApplyImageOrder();
    for (int i = 0; i < 3; ++i) {
        const int w = project.Icon().Images()[i]->GetWidth();
        EXPECT_EQ(project.Stack(i).GetLayer(0)->Name, QStringLiteral("of %1").arg(w));
    }
    project.MoveImage(0, 2);
    EXPECT_EQ(project.Stack(2).GetLayer(0)->Name,
              QStringLiteral("of %1").arg(project.Icon().Images()[2]->GetWidth()));
    project.DeleteImage(0);
    EXPECT_EQ(project.StackCount(), 2);
    EXPECT_EQ(project.Icon().Images().Count(), 2);

    // A different count of stacks and images: the stacks start over empty.
    project.SaveImageOrder();
    // This image is added and removed again at index 2. The next one goes straight into the icon's
    // list, past the project, so there are three images for two stacks and the saved order no
    // longer fits.
    project.AddBitmap(*NewBitmap(pf24bit, 2, 2, clRed), nullptr, 0);
    project.DeleteImage(2);
    project.Icon().Images().Add(Image(1, 1, 24, 0));
    project.ApplyImageOrder();
    EXPECT_EQ(project.StackCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(project.Stack(i).Count(), 0);
}

TEST(IconProject, HasLayers) {
    TIconProject project;
    EXPECT_FALSE(project.HasLayers());
    project.AddImage(Image(4, 4, 24, 0));
    project.AddBitmap(*NewBitmap(pf24bit, 2, 2, clRed), nullptr, 0);
    EXPECT_FALSE(project.HasLayers()); // an empty stack and a single plain layer
    // One property is changed at a time and put back to 0 before the next, so each has to count as
    // a layer effect by itself.
    project.Stack(0).GetLayer(0)->Transparency = 1;
    EXPECT_TRUE(project.HasLayers());
    project.Stack(0).GetLayer(0)->Transparency = 0;
    project.Stack(0).GetLayer(0)->ShadowSize = 2;
    EXPECT_TRUE(project.HasLayers());
    project.Stack(0).GetLayer(0)->ShadowSize = 0;
    // Both layers are plain here; having two of them is enough.
    project.Stack(0).AddLayerFrom(*project.Icon().Images()[0]);
    EXPECT_TRUE(project.HasLayers());
}

TEST(IconProject, FlatteningAndPictureLayer) {
    TIconProject project;
    project.AddImage(Image(4, 4, 24, 0x0000FF));
    project.AddImage(Image(4, 4, 24, 0x00FF00));
    // Only stacks with a changed layer are flattened unless all are asked for.
    for (int i = 0; i < 2; ++i) FillBitmap32(project.Stack(i).GetLayer(0)->Bitmap(), 0xFF808080);
    // Filling a layer's bitmap directly does not set Changed, so it is set by hand, on stack 1
    // alone. Stack 0 differs from its image too, yet must be left as it is.
    project.Stack(1).GetLayer(0)->Changed = true;
    project.FlattenLayers(false);
    EXPECT_FALSE(project.LayersMatchImage(0, *project.Icon().Images()[0]));
    EXPECT_TRUE(project.LayersMatchImage(1, *project.Icon().Images()[1]));
    // The image was added as 24-bit; flattening replaces it with a 32-bit one.
    EXPECT_EQ(project.Icon().Images()[1]->GetBitsPerPixel(), 32);
    project.FlattenLayers(true);
    EXPECT_TRUE(project.LayersMatchImage(0, *project.Icon().Images()[0]));

    auto picture = Image(4, 4, 24, 0x123456);
    // With the duplicate, stack 0 has two layers. The picture goes in above them at index 0,
    // making three, and both older layers are hidden.
    project.Stack(0).DuplicateLayer(0);
    project.SetPictureLayer(0, *picture, QStringLiteral("Picture"));
    TIconLayersList& stack = project.Stack(0);
    ASSERT_EQ(stack.Count(), 3);
    EXPECT_TRUE(stack.GetLayer(0)->PictureLayer);
    EXPECT_FALSE(stack.GetLayer(0)->Hidden);
    EXPECT_EQ(stack.GetLayer(0)->Name, QStringLiteral("Picture"));
    EXPECT_TRUE(stack.GetLayer(1)->Hidden);
    EXPECT_TRUE(stack.GetLayer(2)->Hidden);
    // The 24-bit source has no alpha, so 0x123456 arrives fully opaque as 0xFF123456.
    EXPECT_EQ(GetPixel32(stack.GetLayer(0)->Bitmap(), 0, 0), 0xFF123456u);
    // The second time the same layer takes the picture.
    project.SetPictureLayer(0, *Image(4, 4, 24, 0x654321), QString());
    ASSERT_EQ(stack.Count(), 3);
    EXPECT_EQ(GetPixel32(stack.GetLayer(0)->Bitmap(), 0, 0), 0xFF654321u);
    // The null name passed the second time leaves the earlier name in place.
    EXPECT_EQ(stack.GetLayer(0)->Name, QStringLiteral("Picture"));
}

TEST(IconProject, AssignmentAndAppend) {
    TIconProject project;
    project.AddImage(Image(4, 4, 24, 0x0000FF));
    project.AddImage(Image(8, 8, 8, 3));
    FillBitmap32(project.Stack(0).GetLayer(0)->Bitmap(), 0xFF00FF00);
    project.Stack(0).GetLayer(0)->Changed = true;

    TIconProject copy;
    // The cast picks the overload taking any graphic; the layers must still be copied through it,
    // which the comparison of saved bytes shows.
    copy.Assign(static_cast<const TGraphic&>(project));
    EXPECT_EQ(Saved(copy), Saved(project));

    TIcon icon;
    project.AssignTo(icon); // flattens the changed stack first
    ASSERT_EQ(icon.Images().Count(), 2);
    EXPECT_TRUE(project.LayersMatchImage(0, *icon.Images()[0]));

    TIconProject fromIcon;
    fromIcon.Assign(icon);
    EXPECT_EQ(fromIcon.StackCount(), 2);
    EXPECT_EQ(fromIcon.Stack(0).Count(), 0);

    fromIcon.AppendProject(project);
    EXPECT_EQ(fromIcon.Icon().Images().Count(), 4);
    EXPECT_EQ(fromIcon.StackCount(), 4);
    // The appended stacks follow the two empty ones, so index 2 is the project's first stack, with
    // its single layer.
    EXPECT_EQ(fromIcon.Stack(2).Count(), 1);

    const TPictureFormat* format = TPicture::FindFileFormat(QStringLiteral(".icpr"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->description, QStringLiteral("Icon Project"));
    EXPECT_EQ(format->factory()->ClassName(), QStringLiteral("TIconProject"));
}

TEST(IconProject, CountsFromFilesAreChecked) {
    TIconProject project;
    project.AddImage(Image(4, 4, 24, 1));
    project.AddImage(Image(2, 2, 24, 2));
    const QByteArray good = Saved(project);
    // Magic, flag, count, then per image: 12, the entry and the data.
    const int stacksAt = 9 + 2 * 13 + int(project.Icon().Images()[0]->Data().size()) +
                         int(project.Icon().Images()[1]->Data().size());
    // 4 magic bytes, 1 flag byte and a 4-byte count make 9, and each image has 13 bytes ahead of
    // its data. The edits below rely on this offset, so the test stops if it does not land on the
    // stack count of 2.
    ASSERT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(good.constData()) + stacksAt), 2u);

    // Fewer stacks than images: empty ones are added; more: the surplus goes.
    QByteArray one = good.left(stacksAt) + QByteArray("\x01\0\0\0\0\0\0\0", 8);
    TIconProject read;
    Load(read, one);
    EXPECT_EQ(read.Icon().Images().Count(), 2);
    EXPECT_EQ(read.StackCount(), 2);
    QByteArray three = good;
    // Changes the low byte of the little-endian count from 2 to 3; the four zero bytes appended
    // next are the third stack, with a layer count of 0.
    three[stacksAt] = 3;
    three += QByteArray("\0\0\0\0", 4);
    Load(read, three);
    EXPECT_EQ(read.StackCount(), 2);

    QByteArray manyImages = good;
    // Offset 5 is the image count, just after magic and flag; it becomes 0x7FFFFFFF, about two
    // thousand million images.
    manyImages.replace(5, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    QByteArray manyStacks = good;
    manyStacks.replace(stacksAt, 4, QByteArray("\xFF\xFF\xFF\x0F", 4));
    for (const QByteArray& bytes : {manyImages, manyStacks}) {
        // Created anew for each stream, so Largest covers that load alone. A huge count has to end
        // in a read error when the data runs out, without a single allocation of 1 MiB or more
        // being made on the strength of it.
        const test::AllocWatch watch;
        EXPECT_THROW(Load(read, bytes), EReadError);
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
}

} // namespace
} // namespace glint
