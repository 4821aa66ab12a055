#include "iconformats/gifframes.h"
#include "iconformats/giftestutil.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "support/AllocWatch.h"
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <utility>

using namespace glint;
using namespace glint::test;

namespace {

class GifFramer : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Small source frames made by ImageMagick.
    void MakeSources() {
        ASSERT_TRUE(ImageMagick({"-size", "12x10", "gradient:lime-navy", "-colors", "8", Path("big.gif")}));
        ASSERT_TRUE(ImageMagick({"-size", "4x3", "xc:red", Path("a.gif")}));
        ASSERT_TRUE(ImageMagick({"-size", "3x3", "xc:blue", "-fill", "yellow", "-draw", "point 1,1", Path("b.gif")}));
        ASSERT_TRUE(ImageMagick({"-size", "5x2", "xc:white", Path("c.gif")}));
        // Green with a magenta cross that gifsicle makes transparent.
        ASSERT_TRUE(ImageMagick({"-size", "5x5", "xc:green", "-fill", "magenta", "-draw", "line 2,0 2,4", "-draw",
                                 "line 0,2 4,2", Path("t.gif")}));
        // A frame with transparent corners, drawn by ImageMagick.
        ASSERT_TRUE(ImageMagick({"-size", "5x5", "xc:none", "-fill", "orange", "-draw", "rectangle 1,1 3,3",
                                 Path("o.gif")}));
    }
};

// ImageMagick's coalesced frames against ours: equal on every pixel it shows opaque; where it
// shows transparency ours is masked, or (in a GIF without a transparent index) holds the
// background colour.
// drawn: the part of the screen the frames cover, which the composed frames hold (the whole
// screen when null).
void ExpectComposedLikeImageMagick(const QString& path, int expectedFrames, int expectedBits, QRect drawn = {}) {
    SCOPED_TRACE(path.toStdString());
    TGIFImage gif;
    gif.LoadFromFile(path);
    TFrameList frames;
    ASSERT_TRUE(ComposeGifFrames(&gif, &frames));
    ASSERT_EQ(int(frames.size()), expectedFrames);
    bool hasTransparentIndex = false;
    for (int i = 0; i < gif.ImageCount(); ++i)
        if (const auto* gce = gif.Images(i).GraphicControl()) hasTransparentIndex |= gce->Transparent;
    const TColor background = size_t(gif.BackgroundColorIndex) < gif.GlobalColorMap.size()
                                  ? gif.GlobalColorMap[size_t(gif.BackgroundColorIndex)]
                                  : clBlack;
    const std::vector<QByteArray> theirs = CoalescedFrames(path, gif.Width(), gif.Height());
    ASSERT_EQ(theirs.size(), frames.size());
    if (drawn.isNull()) drawn = QRect(0, 0, gif.Width(), gif.Height());
    for (size_t f = 0; f < frames.size(); ++f) {
        const TBitmap& bitmap = *frames[f]->Bitmap;
        const TBitmap& mask = *frames[f]->Mask;
        EXPECT_EQ(bitmap.BitsPerPixel(), expectedBits);
        ASSERT_EQ(QSize(bitmap.Width(), bitmap.Height()), drawn.size());
        ASSERT_EQ(QSize(mask.Width(), mask.Height()), drawn.size());
        int wrong = 0;
        for (int y = drawn.top(); y <= drawn.bottom(); ++y)
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(theirs[f].constData()) + 4 * (y * gif.Width() + x);
                const TColor ours = ReadColor(bitmap, x - drawn.left(), y - drawn.top());
                const bool masked = mask.ScanLine(y - drawn.top())[x - drawn.left()] == 255;
                const bool ok = p[3] == 255 ? !masked && ours == (TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16)
                                            : masked || (!hasTransparentIndex && ours == background);
                if (!ok && wrong++ == 0)
                    ADD_FAILURE() << "frame " << f << " pixel " << x << "," << y << ": ours " << std::hex << ours
                                  << (masked ? " masked" : "") << ", ImageMagick " << int(p[0]) << " " << int(p[1])
                                  << " " << int(p[2]) << " alpha " << int(p[3]);
            }
        EXPECT_EQ(wrong, 0) << "frame " << f;
    }
}

TEST_F(GifFramer, ComposesLikeImageMagick) {
    MakeSources();
    const QString b = Path("big.gif"), a = Path("a.gif"), bb = Path("b.gif"), c = Path("c.gif"), t = Path("t.gif"),
                  o = Path("o.gif");
    struct Case {
        const char* name;
        std::function<bool(const QString& out)> make;
        int frames;
        int bits;
    };
    const Case cases[] = {
        // One global map: small frames restoring their own rectangle, one restoring the previous state.
        {"gifsicle disposals", [&](const QString& out) {
             return Gifsicle({"--loopcount=forever", "--delay", "20", "-D", "none", b, "-D", "background", "-p", "2,2", a,
                              "-D", "previous", "--delay", "7", "-p", "6,5", bb, "-D", "none", "-p", "1,7", c, "-o", out});
         }, 4, 8},
        // A transparent colour that the frames below show through, then cleared to transparency.
        {"gifsicle transparency", [&](const QString& out) {
             // (Every frame gets a graphic control extension: ImageMagick would carry the disposal of
             // the frame before into one without.)
             return Gifsicle({"--delay", "3", "-D", "none", b, "-t", "#FF00FF", "-D", "background", "-p", "3,3", t,
                              "--no-transparent", "-D", "none", "-p", "0,0", a, "-p", "7,1", c, "-o", out});
         }, 4, 8},
        // ImageMagick gives frames their own colour maps.
        {"ImageMagick local maps", [&](const QString& out) {
             return ImageMagick({"-dispose", "background", "-delay", "10", b, "-page", "+2+2", a, "-page", "+6+5", bb,
                                 "-page", "+1+7", c, out});
         }, 4, 24},
        {"ImageMagick local maps, transparency, interlaced rows", [&](const QString& out) {
             return ImageMagick({"-interlace", "GIF", "-dispose", "none", b, "-dispose", "previous", "-page", "+3+3", o, "-dispose",
                                 "background", "-page", "+6+4", o, "-page", "+0+0", a, out});
         }, 4, 24},
        // No global map, no graphic control extensions, a comment between the two images.
        {"gifbuild without global map", [&](const QString& out) {
             return Gifbuild("screen width 8\nscreen height 6\nscreen colors 2\n"
                             "image\nimage left 0\nimage top 0\nimage map\n\trgb 255 0 0 is r\n\trgb 0 0 255 is b\nend\n"
                             "image bits 8 by 6\nrrrrbbbb\nrrrrbbbb\nrrbbbbbb\nbbbbrrrr\nbbbbrrrr\nbbbbrrrr\n"
                             "comment\nhello\nend\n"
                             "image\nimage left 2\nimage top 1\nimage map\n\trgb 0 255 0 is g\n\trgb 255 255 0 is y\nend\n"
                             "image bits 3 by 2\ngyg\nygy\n",
                             out);
         }, 2, 24},
        // Blocks where few writers put them: after each image a comment, an application block and
        // two graphic control blocks (the later one counts); after the last image a comment and a
        // graphic control block that no image follows.
        {"gifbuild blocks after the images", [&](const QString& out) {
             return Gifbuild("screen width 6\nscreen height 4\nscreen colors 4\nscreen background 0\n"
                             "screen map\n\trgb 255 0 0 is r\n\trgb 0 0 255 is b\n\trgb 0 255 0 is g\n"
                             "\trgb 255 255 0 is y\nend\n"
                             "image\nimage left 0\nimage top 0\nimage bits 6 by 4\nrrrbbb\nrrrbbb\ngggyyy\ngggyyy\n"
                             "graphics control\n\tdisposal mode 1\n\tdelay 3\n\ttransparent index 3\nend\n"
                             "comment\nbetween\nend\nextension ff\nAPPTEST1AUT\nxyz\nend\n"
                             "graphics control\n\tdisposal mode 1\n\tdelay 7\n\ttransparent index 1\nend\n"
                             "image\nimage left 2\nimage top 1\nimage bits 3 by 2\nbby\nybb\n"
                             "comment\ntrailing\nend\ngraphics control\n\tdelay 9\nend\n",
                             out);
         }, 2, 8},
        // A half-transparent first frame that restores the screen before it: the transparent
        // screen, not its background.
        {"gifbuild restore previous after the first frame", [&](const QString& out) {
             return Gifbuild("screen width 6\nscreen height 2\nscreen colors 4\nscreen background 1\n"
                             "screen map\n\trgb 0 0 0 is a\n\trgb 255 0 0 is r\n\trgb 0 255 0 is g\n"
                             "\trgb 0 0 255 is t\nend\n"
                             "graphics control\n\tdisposal mode 3\n\tdelay 3\n\ttransparent index 3\nend\n"
                             "image\nimage bits 6 by 2\nrrrttt\nrrrttt\n"
                             "graphics control\n\tdisposal mode 1\n\tdelay 3\n\ttransparent index 3\nend\n"
                             "image\nimage left 1\nimage bits 4 by 2\nttgg\ntgtg\n",
                             out);
         }, 2, 8},
        // Transparent frames reaching past the right and bottom edges of the screen.
        {"ImageMagick frames past the screen", [&](const QString& out) {
             return ImageMagick({"-dispose", "none", b, "-page", "12x10+9+7", o, "-dispose", "background", "-page",
                                 "12x10+10+2", o, "-page", "12x10+0+8", o, out});
         }, 4, 24},
    };
    for (const Case& test : cases) {
        const QString out = Path(QString::fromLatin1(test.name).replace(' ', '_') + ".gif");
        ASSERT_TRUE(test.make(out)) << test.name;
        ExpectComposedLikeImageMagick(out, test.frames, test.bits);
    }
}

// A frame without a graphic control extension keeps the transparency of the frame before it and
// waits 30 hundredths; pixels drawn opaque stay opaque when a later frame calls their index
// transparent.
TEST_F(GifFramer, CarriesTransparencyToFramesWithoutExtension) {
    const QString path = Path("carry.gif");
    ASSERT_TRUE(Gifbuild("screen width 4\nscreen height 1\nscreen background 3\n"
                         "screen map\n\trgb 0 0 0 is a\n\trgb 255 0 0 is b\n\trgb 0 255 0 is c\n\trgb 0 0 255 is d\nend\n"
                         "image\nimage bits 4 by 1\nabcd\n"
                         "graphics control\n\tdisposal mode 1\n\tdelay 5\n\ttransparent index 1\nend\n"
                         "image\nimage bits 4 by 1\nbbbb\n"
                         "image\nimage bits 4 by 1\nbcbc\n",
                         path));
    TGIFImage gif;
    gif.LoadFromFile(path);
    TFrameList frames;
    ASSERT_TRUE(ComposeGifFrames(&gif, &frames));
    ASSERT_EQ(frames.size(), 3u);
    const int delays[] = {30, 5, 30};
    const uint8_t indices[][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 2, 2, 2}};
    for (size_t f = 0; f < 3; ++f) {
        EXPECT_EQ(frames[f]->Delay, delays[f]) << f;
        EXPECT_EQ(frames[f]->Bitmap->BitsPerPixel(), 8);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(frames[f]->Bitmap->ScanLine(0)[x], indices[f][x]) << f << "," << x;
            EXPECT_EQ(frames[f]->Mask->ScanLine(0)[x], 0) << f << "," << x;
        }
    }
}

// Frames far smaller than their screen: the composed frames hold the whole screen, unless that
// many frames of the screen would pass the cap on composed pixels; then they hold only the part
// of the screen the frames draw on, so a huge screen costs what its frames cost.
TEST_F(GifFramer, ComposesTheWholeScreenUnlessPastTheCap) {
    const QString map = "screen map\n\trgb 0 0 0 is a\n\trgb 255 0 0 is b\n\trgb 0 255 0 is c\n\trgb 0 0 255 is d\nend\n";
    const QString frames = "image\nimage left 100\nimage top 5\nimage bits 6 by 4\nbbbccc\nbbbccc\ndddbbb\ndddbbb\n"
                           "graphics control\n\tdisposal mode 2\n\tdelay 4\nend\n"
                           "image\nimage left 103\nimage top 7\nimage bits 5 by 3\nddccd\ncdddc\nbbbbb\n"
                           "graphics control\n\tdisposal mode 1\n\tdelay 4\nend\n"
                           "image\nimage left 300\nimage top 20\nimage bits 5 by 3\nabcda\nbcdab\ncdabc\n";
    const QString path = Path("wide.gif");
    ASSERT_TRUE(Gifbuild("screen width 600\nscreen height 40\nscreen background 1\n" + map + frames, path));
    ExpectComposedLikeImageMagick(path, 3, 8);

    // A screen of 65292 x 255 with four small frames: no block of the screen's size is made.
    const QString huge = Path("huge-screen.gif");
    ASSERT_TRUE(Gifbuild("screen width 65292\nscreen height 255\n" + map + frames +
                             "image\nimage left 0\nimage top 0\nimage bits 2 by 2\nab\ncd\n",
                         huge));
    TGIFImage gif;
    gif.LoadFromFile(huge);
    TFrameList composed;
    {
        AllocWatch watch;
        ASSERT_TRUE(ComposeGifFrames(&gif, &composed));
        EXPECT_LT(watch.Largest(), size_t(64 * 1024));
    }
    ASSERT_EQ(composed.size(), 4u);
    for (const auto& frame : composed) {
        EXPECT_EQ(frame->Bitmap->Width(), 305);
        EXPECT_EQ(frame->Bitmap->Height(), 23);
    }

    // Asked for the first frame alone, the same first frame, and no other made.
    for (const QString& file : {path, huge}) {
        SCOPED_TRACE(file.toStdString());
        TGIFImage again;
        again.LoadFromFile(file);
        TFrameList all, first;
        ASSERT_TRUE(ComposeGifFrames(&again, &all));
        ASSERT_TRUE(ComposeGifFrames(&again, &first, nullptr, 1));
        ASSERT_EQ(first.size(), 1u);
        for (const auto& [ours, theirs] : {std::pair{first[0]->Bitmap.get(), all[0]->Bitmap.get()},
                                           std::pair{first[0]->Mask.get(), all[0]->Mask.get()}}) {
            ASSERT_EQ(ours->Width(), theirs->Width());
            ASSERT_EQ(ours->Height(), theirs->Height());
            ASSERT_EQ(ours->PixelFormat(), theirs->PixelFormat());
            for (int y = 0; y < ours->Height(); ++y)
                EXPECT_EQ(std::memcmp(ours->ScanLine(y), theirs->ScanLine(y), size_t(ours->Width() * ours->BitsPerPixel() / 8)), 0)
                    << "row " << y;
        }
        EXPECT_EQ(first[0]->Delay, all[0]->Delay);
    }
}

// Frames whose drawn area, composed once per frame, would pass the cap are refused before any
// frame is made.
TEST_F(GifFramer, RefusesTooManyComposedPixelsBeforeComposing) {
    TGIFImage gif;
    gif.SetWidth(4000);
    gif.SetHeight(4000);
    gif.GlobalColorMap = {clBlack, clWhite};
    // Two one-pixel frames at opposite corners make the whole screen the drawn area.
    const int frames = 3;  // 48 million composed pixels
    for (int i = 0; i < frames; ++i) {
        auto frame = std::make_unique<TGIFSubImage>();
        frame->SetSize(1, 1);
        frame->Left = i % 2 ? 3999 : 0;
        frame->Top = i % 2 ? 3999 : 0;
        gif.Add(std::move(frame));
    }
    TFrameList composed;
    AllocWatch watch(1024 * 1024);
    QString reason;
    EXPECT_FALSE(ComposeGifFrames(&gif, &composed, &reason));
    EXPECT_TRUE(composed.empty());
    EXPECT_EQ(watch.Count(), 0u);
    EXPECT_EQ(reason, QStringLiteral("GIF image: too many composed pixels (3 frames of 4000 x 4000 exceed the maximum "
                                     "of 33554432 pixels)"));
    // The first frame alone is refused alike: the cap counts every frame.
    QString firstReason;
    EXPECT_FALSE(ComposeGifFrames(&gif, &composed, &firstReason, 1));
    EXPECT_TRUE(composed.empty());
    EXPECT_EQ(firstReason, reason);
}

TEST_F(GifFramer, RefusesWhatCannotBeComposed) {
    TFrameList frames;
    TGIFImage empty;
    EXPECT_FALSE(ComposeGifFrames(nullptr, &frames));
    EXPECT_FALSE(ComposeGifFrames(&empty, nullptr));
    EXPECT_FALSE(ComposeGifFrames(&empty, &frames));
    EXPECT_TRUE(frames.empty());
}

TEST_F(GifFramer, TellsAnimatedGifs) {
    MakeSources();
    ASSERT_TRUE(Gifsicle({"--delay", "5", Path("a.gif"), "-o", Path("still-gce.gif")}));
    ASSERT_TRUE(Gifsicle({Path("a.gif"), Path("c.gif"), "-o", Path("two.gif")}));
    ASSERT_TRUE(Gifbuild("screen width 2\nscreen height 1\nscreen map\n\trgb 0 0 0 is a\n\trgb 9 9 9 is b\nend\n"
                         "image\nimage bits 2 by 1\nab\ncomment\nlater\nend\n",
                         Path("comment-after.gif")));
    // A still picture cut before its trailer, and one with stray zero bytes before the trailer.
    const QByteArray still = ReadWholeFile(Path("a.gif"));
    WriteWholeFile(Path("no-trailer.gif"), still.left(still.size() - 1));
    WriteWholeFile(Path("zeros.gif"), still.left(still.size() - 1) + QByteArray(3, '\0') + ';');
    const struct {
        const char* file;
        bool animated;
    } cases[] = {{"a.gif", false},          {"still-gce.gif", false}, {"two.gif", true},
                 {"comment-after.gif", true}, {"no-trailer.gif", false}, {"zeros.gif", false}};
    for (const auto& c : cases) EXPECT_EQ(IsAnimatedGif(Path(c.file)), c.animated) << c.file;

    WriteWholeFile(Path("not.gif"), "PNG and more");
    EXPECT_THROW(IsAnimatedGif(Path("not.gif")), EGIFError);
    EXPECT_THROW(IsAnimatedGif(Path("missing.gif")), EFOpenError);
}

} // namespace
