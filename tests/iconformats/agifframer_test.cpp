// Animated GIFs composed into frames, against ImageMagick's coalescing of GIFs built by gifsicle,
// ImageMagick and giflib's gifbuild.
#include "iconformats/aGifFramer.h"
#include "iconformats/gifimage.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"

#include "platform/ColorMatch.h"
#include "platform/TBitmap.h"

#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

const char* kIm = "imagemagick";

class GifFrames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    void Convert(QStringList args) {
        for (QString& a : args)
            if (a.startsWith('@')) a = Path(a.mid(1));
        RunOracle("convert-im6.q16", args, kIm);
    }
    void Gifsicle(QStringList args) {
        for (QString& a : args)
            if (a.startsWith('@')) a = Path(a.mid(1));
        RunOracle("gifsicle", args, "gifsicle");
    }
    // gifbuild 5.2.1 sets the global-map flag of a description without a screen map yet writes
    // no map: the flag is cleared, as the file means.
    void Gifbuild(const QString& text, const QString& target) {
        QByteArray out;
        ASSERT_TRUE(RunOracle("gifbuild", {}, "giflib-tools", &out, text.toLatin1()));
        ASSERT_GT(out.size(), 13);
        if (!text.contains("screen map")) out[10] = char(out[10] & 0x7F);
        WriteWholeFile(Path(target), out);
    }
    // Loads and composes; checks every frame against ImageMagick's coalesced frames: equal where
    // it is opaque; where it is transparent ours is masked or, where no transparent index was in
    // force, holds the background colour.
    void ComposeAndCompare(const QString& name, TPixelFormat format, std::vector<TFrameItem>* out = nullptr) {
        TGIFImage gif;
        gif.LoadFromBytes(ReadWholeFile(Path(name)));
        std::vector<TFrameItem> local;
        std::vector<TFrameItem>& items = out ? *out : local;
        EXPECT_TRUE(ComposeGifFrames(&gif, &items));
        QByteArray rgba;
        RunOracle("convert-im6.q16", {Path(name), "-coalesce", "-depth", "8", "rgba:-"}, kIm, &rgba);
        const int W = gif.ScreenWidth, H = gif.ScreenHeight;
        EXPECT_EQ(qsizetype(items.size()) * W * H * 4, rgba.size());
        TColor background = 0;
        if (gif.BackgroundIndex < gif.GlobalMap.Count()) background = gif.GlobalMap.Colors[size_t(gif.BackgroundIndex)];
        for (size_t f = 0; f < items.size() && qsizetype(f + 1) * W * H * 4 <= rgba.size(); ++f) {
            ASSERT_EQ(items[f].Bitmap->PixelFormat(), format);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + ((f * H + y) * W + x) * 4;
                    const TColor theirs = TColor(p[0] | p[1] << 8 | p[2] << 16);
                    const TColor ours = ReadColor(*items[f].Bitmap, x, y);
                    const bool masked = items[f].Mask->ScanLine(y)[x] == 255;
                    if (p[3] == 255) {
                        ASSERT_FALSE(masked) << "frame " << f << " at " << x << "," << y;
                        ASSERT_EQ(ours, theirs) << "frame " << f << " at " << x << "," << y;
                    } else if (!masked) {
                        ASSERT_EQ(ours, background) << "frame " << f << " at " << x << "," << y;
                    }
                }
        }
    }
    QTemporaryDir dir_;
};

// A global colour map only: 8-bit frames. Positions, disposal to background (the frame's own
// rectangle) and to the previous state, transparency carried to frames without their own
// extension, delays.
TEST_F(GifFrames, GifsicleAnimationsComposeAsImageMagickShowsThem) {
    Convert({"-size", "12x9", "xc:red", "-fill", "yellow", "-draw", "rectangle 2,2 5,5", "@big.gif"});
    Convert({"-size", "4x3", "xc:blue", "@blue.gif"});
    Convert({"-size", "3x3", "xc:lime", "-fill", "white", "-draw", "point 1,1", "@lime.gif"});
    Gifsicle({"--colors", "8", "-d", "7", "--loop", "@big.gif", "-D", "background", "-p", "2,1", "@blue.gif", "-p", "6,4",
              "@lime.gif", "-D", "previous", "-p", "1,5", "@blue.gif", "-D", "none", "-d", "12", "-p", "8,0", "@lime.gif",
              "-o", "@plain.gif"});
    std::vector<TFrameItem> plain;
    ComposeAndCompare("plain.gif", pf8bit, &plain);
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[0].Delay, 7);
    EXPECT_EQ(plain[4].Delay, 12);

    // White made transparent in every frame.
    Gifsicle({"--colors", "8", "-t", "white", "-D", "background", "@big.gif", "-p", "6,4", "@lime.gif", "-p", "0,0",
              "@lime.gif", "-D", "previous", "-p", "3,3", "@blue.gif", "-p", "7,2", "@lime.gif", "-o", "@clear.gif"});
    ComposeAndCompare("clear.gif", pf8bit);
}

// ImageMagick writes a local colour map per frame: composed in true colour, each frame through
// its own map, 24-bit frames.
TEST_F(GifFrames, LocalColourMapsComposeInTrueColour) {
    Convert({"-size", "10x8", "xc:navy", "@a.gif"});
    Convert({"-size", "5x4", "gradient:red-orange", "@b.gif"});
    Convert({"-size", "3x6", "xc:green", "-fill", "none", "-draw", "point 1,1", "@c.gif"});
    Convert({"-dispose", "background", "-delay", "10", "@a.gif", "-page", "+2+2", "@b.gif", "-dispose", "none", "-page",
             "+6+1", "@c.gif", "-page", "+1+3", "@b.gif", "@local.gif"});
    TGIFImage gif;
    gif.LoadFromBytes(ReadWholeFile(Path("local.gif")));
    bool anyLocal = false;
    for (int i = 0; i < gif.FrameCount(); ++i) anyLocal |= gif.Frame(i).LocalMap.Count() > 0;
    ASSERT_TRUE(anyLocal) << "ImageMagick no longer writes local maps";
    ComposeAndCompare("local.gif", pf24bit);
}

TEST_F(GifFrames, InterlacedRowsLandInPlace) {
    Convert({"-size", "9x13", "gradient:red-blue", "-interlace", "GIF", "@inter.gif"});
    TGIFImage gif;
    gif.LoadFromBytes(ReadWholeFile(Path("inter.gif")));
    ASSERT_EQ(gif.FrameCount(), 1);
    ASSERT_TRUE(gif.Frame(0).Interlaced) << "ImageMagick no longer interlaces";
    ComposeAndCompare("inter.gif", pf8bit);
}

// gifbuild: no global map, frames without a graphic control extension (delay 30, no
// transparency), a comment after one image.
TEST_F(GifFrames, GifbuildDescriptionsCompose) {
    Gifbuild(R"(screen width 6
screen height 4
image
image left 0
image top 0
image map
rgb 255 0 0 is R
rgb 0 0 255 is B
end
image bits 6 by 4
RRRRRR
RBBBBR
RBBBBR
RRRRRR
comment
a comment after the first image
end
image
image left 2
image top 1
image map
rgb 0 255 0 is G
rgb 255 255 0 is Y
end
image bits 3 by 2
GYG
YGY
)",
             "built.gif");
    std::vector<TFrameItem> items;
    ComposeAndCompare("built.gif", pf24bit, &items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Delay, 30);
    EXPECT_EQ(items[1].Delay, 30);
    EXPECT_TRUE(IsAnimatedGif(Path("built.gif")));
}

// Frames drawn over earlier ones keep their own colours when a later frame brings a local map
// (8-bit indices read through the wrong map would not), and a frame without its own extension
// keeps the transparency in force.
TEST_F(GifFrames, CarriedTransparencyAndTheDefaultDelay) {
    TGIFImage gif;
    gif.ScreenWidth = 4;
    gif.ScreenHeight = 2;
    gif.HasGlobalMap = true;
    gif.GlobalMap.Colors = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    auto frame = [&](int left, std::vector<uint8_t> pixels, bool gce) {
        TGifFrame& f = gif.Frame(gif.AddFrame());
        f.Left = left;
        f.Width = 2;
        f.Height = 2;
        f.Pixels = std::move(pixels);
        if (gce) {
            TGifExtension e;
            e.Transparent = true;
            e.TransparentIndex = 3;
            e.Delay = 5;
            f.Extensions.push_back(e);
        }
    };
    frame(0, {0, 3, 1, 3}, true);
    frame(2, {2, 2, 3, 3}, false);
    std::vector<TFrameItem> items;
    ASSERT_TRUE(ComposeGifFrames(&gif, &items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Delay, 5);
    EXPECT_EQ(items[1].Delay, 30);
    EXPECT_EQ(items[1].Bitmap->PixelFormat(), pf8bit);
    // The second frame has no extension: its index 3 is drawn, and masked as the carried index.
    EXPECT_EQ(items[1].Mask->ScanLine(1)[2], 255);
    EXPECT_EQ(items[1].Mask->ScanLine(0)[2], 0);
    EXPECT_EQ(items[1].Mask->ScanLine(0)[1], 255);
    EXPECT_EQ(items[1].Mask->ScanLine(0)[0], 0);

    // The same first frame and a second with a local map: the first frame's pixels keep their colours.
    gif.Frame(1).LocalMap.Colors = {0x808080, 0x404040, 0x00FFFF, 0x202020};
    items.clear();
    ASSERT_TRUE(ComposeGifFrames(&gif, &items));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Bitmap->PixelFormat(), pf24bit);
    EXPECT_EQ(ReadColor(*items[1].Bitmap, 0, 0), TColor(0x0000FF));
    EXPECT_EQ(ReadColor(*items[1].Bitmap, 0, 1), TColor(0x00FF00));
    EXPECT_EQ(ReadColor(*items[1].Bitmap, 2, 0), TColor(0x00FFFF));
    EXPECT_EQ(items[1].Mask->ScanLine(0)[1], 255);
}

TEST_F(GifFrames, NoFramesOrNoColoursGiveFalse) {
    std::vector<TFrameItem> items;
    TGIFImage empty;
    EXPECT_FALSE(ComposeGifFrames(&empty, &items));
    EXPECT_FALSE(ComposeGifFrames(nullptr, &items));
    TGIFImage noMap;
    noMap.ScreenWidth = noMap.ScreenHeight = 2;
    TGifFrame& f = noMap.Frame(noMap.AddFrame());
    f.Width = f.Height = 2;
    f.Pixels.assign(4, 0);
    EXPECT_FALSE(ComposeGifFrames(&noMap, &items));
    EXPECT_FALSE(ComposeGifFrames(&noMap, nullptr));
    EXPECT_TRUE(items.empty());
}

TEST_F(GifFrames, AnimatedOrStill) {
    Convert({"-size", "4x4", "xc:red", "@still.gif"});
    Gifsicle({"@still.gif", "-o", "@still_gce.gif", "-d", "20"});
    Gifsicle({"@still.gif", "@still.gif", "-o", "@two.gif"});
    Gifsicle({"--comment", "hello", "@still.gif", "-o", "@lead_comment.gif"});
    WriteWholeFile(Path("trailing_comment.gif"), [&] {
        QByteArray b = ReadWholeFile(Path("still.gif"));
        b.chop(1);  // the trailer
        return b + QByteArray("\x21\xFE\x02hi\x00\x3B", 7);
    }());
    WriteWholeFile(Path("cut.gif"), ReadWholeFile(Path("still.gif")).chopped(1));
    struct Case {
        const char* file;
        bool animated;
    } cases[] = {{"still.gif", false}, {"still_gce.gif", false}, {"two.gif", true},
                 {"lead_comment.gif", false}, {"trailing_comment.gif", true}, {"cut.gif", false}};
    for (const Case& c : cases) EXPECT_EQ(IsAnimatedGif(Path(c.file)), c.animated) << c.file;
    WriteWholeFile(Path("junk.gif"), "GIF89a but nothing else");
    EXPECT_THROW(IsAnimatedGif(Path("junk.gif")), EGifError);
    EXPECT_THROW(IsAnimatedGif(Path("missing.gif")), EFOpenError);
}

// Every index in use by opaque pixels: the least-used one is freed for transparency, its
// pixels taking the nearest other colour; no opaque pixel turns transparent.
TEST_F(GifFrames, AFullPaletteFreesItsLeastUsedIndexForTransparency) {
    TBitmap full(16, 17, pf8bit);
    std::vector<TColor> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = TColor(i * 0x010203 & 0xFFFFFF);
    full.SetPaletteColors(colours);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) full.ScanLine(y)[x] = uint8_t(y * 16 + x);
    std::memset(full.ScanLine(16), 7, 16);
    TBitmap mask(16, 17, pf1bit);
    mask.ScanLine(16)[0] = 0xC0;
    TGIFImage gif;
    gif.ScreenWidth = 16;
    gif.ScreenHeight = 17;
    gif.Frame(gif.AddFrame()).AssignWithMask(full, mask);
    WriteWholeFile(Path("full.gif"), gif.SaveToBytes());
    QByteArray rgba;
    ASSERT_TRUE(RunOracle("convert-im6.q16", {Path("full.gif"), "-depth", "8", "rgba:-"}, kIm, &rgba));
    ASSERT_EQ(rgba.size(), 16 * 17 * 4);
    const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData());
    for (int i = 0; i < 16 * 17; ++i) {
        const bool clear = i == 256 || i == 257;
        ASSERT_EQ(p[4 * i + 3], clear ? 0 : 255) << "pixel " << i;
        if (clear) continue;
        // Index 0 (black) is among the least used and goes; its pixel takes index 1's colour.
        const TColor want = colours[size_t(i < 256 ? (i == 0 ? 1 : i) : 7)];
        ASSERT_EQ(TColor(p[4 * i] | p[4 * i + 1] << 8 | p[4 * i + 2] << 16), want) << "pixel " << i;
    }
}

// A frame's declared size is refused before its lines are read.
TEST(GifPicture, OversizedFramesAreRefusedBeforeAllocating) {
    QByteArray gif("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13);
    gif += QByteArray(6, '\0');
    gif += QByteArray("\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x02\x02\x4C\x01\x00\x3B", 16);
    AllocWatch watch;
    TGIFImage picture;
    EXPECT_THROW(picture.LoadFromBytes(gif), EGifError);
    EXPECT_LT(watch.Largest(), size_t(16) << 20);
}

// Our writer: what it writes gifsicle reads with the loop, delays, disposal, transparency and
// comments; a bitmap using all 256 colours keeps its transparent pixels.
TEST_F(GifFrames, WrittenGifsReadInGifsicle) {
    TGIFImage gif;
    TBitmap full(16, 16, pf8bit);
    std::vector<TColor> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = TColor(i * 0x010203 & 0xFFFFFF);
    full.SetPaletteColors(colours);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) full.ScanLine(y)[x] = uint8_t(y * 16 + x);
    TBitmap mask(16, 16, pf1bit);
    mask.ScanLine(0)[0] = 0xC0;  // two transparent pixels
    TGifFrame& f = gif.Frame(gif.AddFrame());
    f.AssignWithMask(full, mask);
    TGifExtension loop;
    loop.Kind = TGifExtensionKind::Loop;
    f.Extensions.insert(f.Extensions.begin(), loop);
    f.GraphicControl()->Delay = 10;
    f.GraphicControl()->Disposal = 2;
    TGifExtension comment;
    comment.Kind = TGifExtensionKind::Comment;
    comment.Lines = {"Title: spin"};
    f.Extensions.push_back(comment);
    gif.ScreenWidth = gif.ScreenHeight = 16;
    WriteWholeFile(Path("ours.gif"), gif.SaveToBytes());

    QByteArray info;
    ASSERT_TRUE(RunOracle("gifsicle", {"--info", Path("ours.gif")}, "gifsicle", &info));
    for (const char* want : {"loop forever", "disposal background", "delay 0.10s", "transparent", "Title: spin"})
        EXPECT_TRUE(info.contains(want)) << want << "\n" << info.toStdString();
    QByteArray rgba;
    ASSERT_TRUE(RunOracle("convert-im6.q16", {Path("ours.gif"), "-depth", "8", "rgba:-"}, kIm, &rgba));
    ASSERT_EQ(rgba.size(), 16 * 16 * 4);
    int transparent = 0;
    for (int i = 0; i < 256; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * i;
        if (p[3] == 0) {
            ++transparent;
            continue;
        }
        if (i < 2) ADD_FAILURE() << "pixel " << i << " should be transparent";
        const TColor want = colours[size_t(i)];
        const TColor got = TColor(p[0] | p[1] << 8 | p[2] << 16);
        EXPECT_EQ(got, want) << "pixel " << i;
    }
    EXPECT_EQ(transparent, 2);

    TGIFImage back;
    back.LoadFromBytes(ReadWholeFile(Path("ours.gif")));
    ASSERT_EQ(back.FrameCount(), 1);
    ASSERT_NE(back.Frame(0).GraphicControl(), nullptr);
    EXPECT_TRUE(back.Frame(0).GraphicControl()->Transparent);
    EXPECT_EQ(back.Frame(0).Extensions.size(), 3u);
}

} // namespace
