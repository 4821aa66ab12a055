/*
 * Turns animated cursors into GIF images by four routes (the direct conversion, the picture
 * registered for "ani", the project preview and the still picture) and checks frame count, timing,
 * transparency and pixels. Three tests share the fixture's cursor, drawn and wrapped by
 * ImageMagick and icotool, then saved and loaded again; the still picture test builds its own from
 * two plain bitmaps of different sizes. Saved GIFs are judged by gifsicle and ImageMagick, so a
 * fault shared by the GIF reader and writer cannot hide; the other results are inspected in
 * memory.
 */
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/aniimage.h"
#include "iconformats/aniproject.h"
#include "iconformats/giftestutil.h"
#include "iconformats/imagebridge.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/graphic.h"
#include "platform/paintcanvas.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

class AniAsGif : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Two 16 x 16 cursors made by icotool from ImageMagick pictures with transparent corners (the
    // first in the few bits icotool picks, the second 32-bit), wrapped into an animated cursor
    // whose steps show frame 0 three times, then frame 1.
    QString MakeAni(const QString& title, const QString& artist) {
        // The names also become file names in the fixture's directory, and a test may read a.cur
        // or b.cur after this call.
        const QString names[] = {"a", "b"};
        const char* fills[] = {"red", "#2040C0"};
        TAnimatedCursor cursor;
        for (int i = 0; i < 2; ++i) {
            const QString png = Path(names[i] + ".png"), cur = Path(names[i] + ".cur");
            // The rectangle stops short of every edge, so the corners stay transparent; the yellow
            // point gives each picture a second opaque colour. Failures here are EXPECTs because
            // gtest's fatal assertions cannot be used in a function that returns a value.
            EXPECT_TRUE(ImageMagick({"-size", "16x16", "xc:none", "-fill", fills[i], "-draw", "rectangle 3,2 12,13",
                                     "-fill", "yellow", "-draw", "point 5,5", "PNG32:" + png}));
            QStringList args{"-c", "--cursor", "-X", "1", "-Y", "2", "-o", cur, png};
            if (i == 1) args.prepend("--bit-depth=32");
            EXPECT_TRUE(RunOracle("icotool", args, "icoutils"));
            auto icon = std::make_unique<TAdvancedCursor>();
            EXPECT_TRUE(icon->LoadFromCursorFile(cur));
            cursor.AddFrame(std::move(icon), names[i]);
        }
        // Both lists are emptied first so that the cursor holds exactly the four steps below,
        // whatever adding the frames put there.
        cursor.Sequence.Clear();
        cursor.Rates.Clear();
        // Sequence and Rates run in parallel, one entry each per step; the repeated 0 makes steps
        // outnumber frames, so a conversion that walks frames instead of steps gives two images,
        // not four.
        for (int step : {0, 0, 0, 1}) {
            cursor.Sequence.Add(step);
            cursor.Rates.Add(10);
        }
        cursor.Title = title;
        cursor.Artist = artist;
        const QString ani = Path("c.ani");
        cursor.SaveToFile(ani);
        return ani;
    }
};

// The frames of a GIF file as ImageMagick reads them, each at its own size.
std::vector<QByteArray> FramesOf(const QString& path, int width, int height) {
    // ImageMagick writes the frames one after another as bare RGBA bytes with no header, so the
    // caller has to know the size: 16 x 16 takes 1024 bytes, and four frames 4096. Both sides must
    // be above zero or the loop would not advance. A short tail is dropped, and a failed run gives
    // an empty list, which the callers' size checks catch.
    QByteArray raw;
    if (!ImageMagick({path, "-depth", "8", "rgba:-"}, &raw)) return {};
    std::vector<QByteArray> frames;
    const qsizetype size = qsizetype(width) * height * 4;
    for (qsizetype at = 0; at + size <= raw.size(); at += size) frames.push_back(raw.mid(at, size));
    return frames;
}

TEST_F(AniAsGif, CursorStepsBecomeTransparentLoopingFrames) {
    TAnimatedCursor cursor;
    cursor.LoadFromFile(MakeAni(QString(), QStringLiteral("Me")));
    TGIFImage gif;
    // ColorNone asks for no background, so the masked pixels must come out transparent.
    AnimatedCursorToGif(cursor, gif, ColorNone);
    const QString out = Path("c.gif");
    gif.SaveToFile(out);

    const QString info = GifsicleInfo(out);
    EXPECT_TRUE(info.contains("4 images")) << info.toStdString();
    EXPECT_TRUE(info.contains("loop forever"));
    // A rate of 10 jiffies is 10/60 s, or 16.67 hundredths, rounded to 17. The three equal steps
    // must stay separate images.
    EXPECT_EQ(info.count("disposal background delay 0.17s"), 4) << info.toStdString();
    EXPECT_EQ(info.count(QRegularExpression("image #\\d 16x16 transparent \\d+")), 4) << info.toStdString();
    EXPECT_TRUE(info.contains("comment Artist: Me"));
    EXPECT_FALSE(info.contains("Title:"));

    const std::vector<QByteArray> frames = FramesOf(out, 16, 16);
    ASSERT_EQ(frames.size(), 4u);
    for (int f = 0; f < 4; ++f) {
        // Looked up by step, not by frame: steps 0 to 2 give the first cursor and step 3 the
        // second.
        const TIconImage& image = *cursor.GetStepImage(f);
        TBitmap colour, mask;
        image.Render(nullptr, &colour, 0, &mask);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Four bytes a pixel, row by row: pixel (5,5) starts at 4 * (16 * 5 + 5) = 340.
                const auto* p = reinterpret_cast<const uint8_t*>(frames[size_t(f)].constData()) + 4 * (16 * y + x);
                const bool masked = (ReadColor(mask, x, y) & 0xFFFFFF) != 0;
                EXPECT_EQ(p[3], masked ? 0 : 255) << f << ": " << x << "," << y;
                // Colour is compared only where the picture is opaque, as a transparent pixel's
                // colour carries no meaning. TColor keeps red in its lowest byte.
                if (!masked)
                    EXPECT_EQ(TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16, ReadColor(colour, x, y))
                        << f << ": " << x << "," << y;
            }
    }
}

// The registered ANI picture reads a cursor over the button face and saves a GIF.
TEST_F(AniAsGif, AniPictureSavesGif) {
    const QString ani = MakeAni(QStringLiteral("Spin"), QStringLiteral("Me"));
    std::unique_ptr<TGraphic> picture = TPicture::CreateGraphic("ani");
    ASSERT_TRUE(picture);
    picture->LoadFromFile(ani);
    auto* image = dynamic_cast<TAniCursorImage*>(picture.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->FrameCount, 2);
    QByteArray listing;
    // MakeAni left a.cur behind, and the picture must report the depth icotool chose for that
    // first frame. The space ending the pattern keeps a depth of 3 from matching 32.
    ASSERT_TRUE(RunOracle("icotool", {"-l", Path("a.cur")}, "icoutils", &listing));
    EXPECT_TRUE(listing.contains(QStringLiteral("--bit-depth=%1 ").arg(image->BitDepth).toLatin1())) << listing.data();
    // Two stored frames, but one image for each of the four steps.
    EXPECT_EQ(image->ImageCount(), 4);
    const QString out = Path("saved.gif");
    picture->SaveToFile(out);
    TFileKind kind;
    int sub = 0;
    DetectFileKind(out, kind, sub);
    EXPECT_EQ(kind, fkGif);
    const QString info = GifsicleInfo(out);
    EXPECT_TRUE(info.contains("comment Title: Spin")) << info.toStdString();
    EXPECT_FALSE(info.contains("transparent"));
    const std::vector<QByteArray> frames = FramesOf(out, 16, 16);
    ASSERT_EQ(frames.size(), 4u);
    // Pixel (0,0) lies outside the drawn rectangle, so it shows the background; ColorToRGB turns
    // the system colour into the plain RGB a GIF can hold.
    const auto* corner = reinterpret_cast<const uint8_t*>(frames[0].constData());
    EXPECT_EQ(TColor(corner[0]) | TColor(corner[1]) << 8 | TColor(corner[2]) << 16, ColorToRGB(clBtnFace));
}

TEST_F(AniAsGif, PreviewDelaysFollowTheRateUnit) {
    TAnimatedCursor cursor;
    cursor.LoadFromFile(MakeAni(QString(), QString()));
    // Delays are hundredths of a second: 3 jiffies are 3 * 100 / 60 = 5, 100000 would be 166667
    // and is held at 65535, and a rate already in hundredths passes unchanged.
    const struct {
        int32_t unit;
        int32_t rate;
        int delay;
    } cases[] = {{TAniProject::Jiffies, 10, 17},
                 {TAniProject::Jiffies, 3, 5},
                 {TAniProject::Jiffies, 100000, 65535},  // a GIF delay has 16 bits
                 {TAniProject::Hundredths, 25, 25}};
    for (const auto& c : cases) {
        // A fresh project for each case, since appending again to the same one would add to its
        // steps.
        TAniProject project;
        project.AppendProject(cursor);
        project.RateUnit = c.unit;
        for (int i = 0; i < project.Rates.Count(); ++i) project.Rates.SetItem(i, c.rate);
        TGIFImage gif;
        BuildAniPreviewGif(project, gif, ColorNone);
        ASSERT_EQ(gif.ImageCount(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(FindGraphicControlExtension(gif.Images(i))->Delay, c.delay) << c.rate;
        EXPECT_EQ(gif.Images(0).Extension(0).Kind(), TGIFExtensionKind::Loop);
    }
}

// A still picture of an animated cursor (every import by the picture registry) makes the first
// frame alone, on the screen every step's image sizes: the same picture as the first of all the
// frames, without making the others.
TEST_F(AniAsGif, StillPictureMakesTheFirstFrameAlone) {
    TAnimatedCursor cursor;
    // The first step shows the smaller frame, so a screen of 40 x 24 can only come from looking at
    // the sizes of later steps as well.
    const struct {
        int w, h;
        TColor colour;
    } frames[] = {{16, 16, clRed}, {40, 24, clBlue}};
    for (const auto& f : frames) {
        TBitmap picture(f.w, f.h, pf24bit);
        picture.Canvas().Brush.Color = f.colour;
        picture.Canvas().FillRect({0, 0, f.w, f.h});
        auto icon = std::make_unique<TAdvancedCursor>();
        icon->Images().AddBitmap(picture, nullptr);
        cursor.AddFrame(std::move(icon), QString());
    }
    cursor.Sequence.Clear();
    cursor.Rates.Clear();
    for (int step : {0, 1, 1, 0}) {
        cursor.Sequence.Add(step);
        cursor.Rates.Add(10);
    }
    const QString ani = Path("still.ani");
    cursor.SaveToFile(ani);

    std::unique_ptr<TGraphic> all = TPicture::CreateGraphic("ani"), still = CreateStillGraphic("ani");
    ASSERT_TRUE(all && still);
    all->LoadFromFile(ani);
    still->LoadFromFile(ani);
    // A cast to a reference throws on the wrong type, so the test fails here rather than reading
    // through a null pointer.
    const auto& a = dynamic_cast<const TAniCursorImage&>(*all);
    const auto& s = dynamic_cast<const TAniCursorImage&>(*still);
    EXPECT_EQ(a.ImageCount(), 4);
    // One image is made, while FrameCount still tells of both frames in the file.
    EXPECT_EQ(s.ImageCount(), 1);
    EXPECT_EQ(s.FrameCount, 2);
    EXPECT_EQ(s.Width(), 40);
    EXPECT_EQ(s.Height(), 24);
    EXPECT_EQ(a.Width(), s.Width());
    EXPECT_EQ(a.Height(), s.Height());
    TBitmap first, alone;
    ASSERT_TRUE(GraphicToBitmap(*all, first));
    ASSERT_TRUE(GraphicToBitmap(*still, alone));
    ASSERT_EQ(alone.Width(), 40);
    ASSERT_EQ(alone.Height(), 24);
    ASSERT_EQ(alone.PixelFormat(), first.PixelFormat());
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(ReadColor(alone, x, y), ReadColor(first, x, y)) << x << "," << y;
    // Comparing the two pictures would also pass if both were wrong alike; this pins a pixel
    // inside the 16 x 16 frame to its own red.
    EXPECT_EQ(ReadColor(alone, 3, 3), clRed);
}

} // namespace
