#include "iconformats/gifimage.h"
#include "iconformats/gifframes.h"
#include "iconformats/giftestutil.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/AllocWatch.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// An 8-bit bitmap whose pixel (x, y) has index f(x, y), over the given palette.
TBitmap* Indexed(TBitmap& b, int w, int h, const std::vector<TColor>& palette, const std::function<int(int, int)>& f) {
    b.SetPixelFormat(pf8bit);
    b.SetSize(w, h);
    b.SetPaletteColors(palette);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.ScanLine(y)[x] = uint8_t(f(x, y));
    return &b;
}

std::vector<TColor> Greys() {
    std::vector<TColor> colours;
    for (int i = 0; i < 256; ++i) colours.push_back(TColor(i) * 0x010101u);
    return colours;
}

void LoadBytes(TGIFImage& gif, const QByteArray& bytes) {
    TSpanStream stream(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    gif.LoadFromStream(stream);
}

// Header of a GIF with a 2-colour global map, then an image descriptor without data.
QByteArray HeaderAndFrame(int screenW, int screenH, int frameW, int frameH) {
    QByteArray b("GIF89a");
    auto word = [&b](int v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
    word(screenW), word(screenH);
    b += char(0x80), b += char(0), b += char(0);
    b += QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6);
    b += char(0x2C), word(0), word(0), word(frameW), word(frameH), b += char(0);
    b += char(2);
    return b;
}

// Frames written by us, as gifsicle and ImageMagick read them.
TEST(GifImage, WritesFramesAndExtensionsOthersRead) {
    QTemporaryDir dir;
    TGIFImage gif;
    TBitmap first, second;
    auto f0 = std::make_unique<TGIFSubImage>();
    f0->Assign(*Indexed(first, 5, 4, {clRed, clLime, clBlue}, [](int x, int y) { return (x + y) % 3; }));
    f0->InsertExtension(0, std::make_unique<TGIFAppExtNSLoop>());
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    gce->Delay = 17;
    gce->Disposal = 2;
    f0->AddExtension(std::move(gce));
    for (const char* line : {"Title: Spinner", "Artist: Me"}) {
        auto comment = std::make_unique<TGIFCommentExtension>();
        comment->Text = QStringList{QString::fromLatin1(line)};
        f0->AddExtension(std::move(comment));
    }
    gif.Add(std::move(f0));
    auto f1 = std::make_unique<TGIFSubImage>();
    second.SetPixelFormat(pf4bit);
    second.SetSize(3, 2);
    TBitmap mask(3, 2, pf1bit);
    mask.ScanLine(0)[0] = 0x80;  // pixel 0,0 transparent
    f1->AssignWithMask(second, mask);
    f1->Left = 2;
    f1->Top = 1;
    f1->GraphicControl()->Delay = 5;
    gif.Add(std::move(f1));
    // Back to the global map after a frame with its own.
    auto f2 = std::make_unique<TGIFSubImage>();
    f2->Assign(first);
    gif.Add(std::move(f2));
    const QString path = dir.filePath("ours.gif");
    gif.SaveToFile(path);

    const QString info = GifsicleInfo(path);
    for (const char* expected : {"3 images", "logical screen 5x4", "loop forever", "disposal background delay 0.17s",
                                 "comment Title: Spinner", "comment Artist: Me", "#1 3x2 at 2,1 transparent 16",
                                 "delay 0.05s"})
        EXPECT_TRUE(info.contains(QLatin1String(expected))) << expected << "\n" << info.toStdString();

    QByteArray rgba;
    ASSERT_TRUE(ImageMagick({path + "[0]", "-depth", "8", "rgba:-"}, &rgba));
    ASSERT_EQ(rgba.size(), 5 * 4 * 4);
    const TColor colours[] = {clRed, clLime, clBlue};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * 5 + x);
            EXPECT_EQ(TColor(p[0]) | TColor(p[1]) << 8 | TColor(p[2]) << 16, colours[(x + y) % 3]) << x << "," << y;
        }

    TGIFImage back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.ImageCount(), 3);
    EXPECT_TRUE(back.Images(2).ColorMap.empty());
    EXPECT_EQ(back.Images(0).ExtensionCount(), 4);
    EXPECT_EQ(back.Images(0).Extension(0).Kind(), TGIFExtensionKind::Loop);
    EXPECT_EQ(static_cast<TGIFCommentExtension&>(back.Images(0).Extension(3)).Text, QStringList{"Artist: Me"});
    EXPECT_EQ(back.Images(0).GraphicControl()->Delay, 17);
    EXPECT_EQ(back.Images(0).Row(1)[3], 1);
    const TGIFGraphicControlExtension* t = back.Images(1).GraphicControl();
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->Transparent);
    EXPECT_EQ(back.Images(1).Row(0)[0], t->TransparentColorIndex);
    EXPECT_NE(back.Images(1).Row(0)[1], t->TransparentColorIndex);
}

// The transparent index never takes an opaque pixel, and transparency is never dropped, also
// when the opaque pixels use every palette entry.
TEST(GifImage, MaskPicksATransparentIndex) {
    QTemporaryDir dir;
    const std::vector<TColor> greys = Greys();
    // 32 x 17: the first row transparent, below it every index twice.
    auto base = [](int x, int y) { return y == 0 ? 0 : (x + 32 * (y - 1)) % 256; };
    struct Case {
        const char* name;
        std::function<int(int, int)> index;
        int expectedTransparent;
        int freed;  // index whose opaque pixels move to their nearest colour, or -1
    };
    const Case cases[] = {
        // Index 7 is only under transparent pixels: it is free.
        {"free entry", [&](int x, int y) { return y == 0 ? 7 : base(x, y) == 7 ? 8 : base(x, y); }, 7, -1},
        // Every index shows; 200 only once, so it is freed and its pixel takes grey 199.
        {"all used", [&](int x, int y) { return y == 15 && base(x, y) == 200 ? 201 : base(x, y); }, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap, mask(32, 17, pf1bit);
        Indexed(bitmap, 32, 17, greys, c.index);
        std::memset(mask.ScanLine(0), 0xFF, 4);
        TGIFImage gif;
        auto frame = std::make_unique<TGIFSubImage>();
        frame->AssignWithMask(bitmap, mask);
        gif.Add(std::move(frame));
        const QString path = dir.filePath("mask.gif");
        gif.SaveToFile(path);
        EXPECT_TRUE(GifsicleInfo(path).contains(QStringLiteral("transparent %1").arg(c.expectedTransparent)));
        QByteArray rgba;
        ASSERT_TRUE(ImageMagick({path, "-depth", "8", "rgba:-"}, &rgba));
        ASSERT_EQ(rgba.size(), 32 * 17 * 4);
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 32; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * 32 + x);
                if (y == 0) {
                    EXPECT_EQ(p[3], 0) << x;
                    continue;
                }
                const int index = c.index(x, y);
                EXPECT_EQ(p[3], 255);
                EXPECT_EQ(p[0], index == c.freed ? index - 1 : index) << x << "," << y;
            }
    }
}

TEST(GifImage, RefusesOversizedFramesBeforeReadingThem) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"screen", HeaderAndFrame(60000, 60000, 1, 1)},
        {"frame", HeaderAndFrame(10, 10, 60000, 60000)},
    };
    for (const auto& c : cases) {
        AllocWatch watch;
        TGIFImage gif;
        EXPECT_THROW(LoadBytes(gif, c.bytes), EGIFError) << c.name;
        EXPECT_LT(watch.Largest(), size_t(1) << 20) << c.name;
    }
}

// A frame that breaks off ends the picture; the frames before it stay.
TEST(GifImage, KeepsTheFramesBeforeDamage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("two.gif");
    ASSERT_TRUE(ImageMagick({"-size", "40x30", "gradient:red-blue", "-size", "40x30", "gradient:lime-black", path}));
    const QByteArray whole = ReadWholeFile(path);
    TGIFImage gif;
    LoadBytes(gif, whole);
    ASSERT_EQ(gif.ImageCount(), 2);
    const int secondFrame = int(whole.lastIndexOf(QByteArray("\x2C\x00\x00\x00\x00\x28\x00\x1E\x00", 9)));
    ASSERT_GT(secondFrame, 0);

    LoadBytes(gif, whole.left(secondFrame + 40));
    EXPECT_EQ(gif.ImageCount(), 1);
    // Stray zero bytes between blocks are passed over.
    LoadBytes(gif, whole.left(secondFrame) + QByteArray(4, '\0') + whole.mid(secondFrame));
    EXPECT_EQ(gif.ImageCount(), 2);
    EXPECT_THROW(LoadBytes(gif, whole.left(secondFrame - 20)), EGIFError);
    EXPECT_THROW(LoadBytes(gif, QByteArray("GIF89a")), EGIFError);
    EXPECT_THROW(LoadBytes(gif, QByteArray("\x89PNG\r\n\x1A\n0000000000")), EGIFError);
}

// Images whose codes start wider than 9 bits are read by our own decoder: two of them make two
// frames, a second one that breaks off leaves the first, a first one that breaks off is an error.
TEST(GifImage, WideCodeImagesKeepTheFramesBeforeDamage) {
    const QByteArray wide = ReadWholeFile(QStringLiteral(GLINT_TEST_DATA "/pictures/lzw9.gif"));
    const int image = 13 + 256 * 3;  // after the screen and its global map
    ASSERT_EQ(wide[image], char(0x2C));
    ASSERT_TRUE(wide.endsWith(';'));
    TGIFImage gif;
    LoadBytes(gif, wide.left(wide.size() - 1) + wide.mid(image));
    EXPECT_EQ(gif.ImageCount(), 2);
    LoadBytes(gif, wide.left(wide.size() - 1) + wide.mid(image, 40));
    EXPECT_EQ(gif.ImageCount(), 1);
    EXPECT_THROW(LoadBytes(gif, wide.left(image + 40)), EGIFError);
}

// Two GIF files one after the other, the first without its trailer: a header is no GIF block,
// so the picture ends after the first image, as the animation test that walks the blocks
// decides too. No guess is made at where a frame might resume in the bytes that follow.
TEST(GifImage, ASecondHeaderAfterAnImageEndsThePicture) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.gif"), b = dir.filePath("b.gif");
    ASSERT_TRUE(ImageMagick({"-size", "40x30", "gradient:red-blue", a}));
    ASSERT_TRUE(ImageMagick({"-size", "40x30", "gradient:lime-black", b}));
    const QByteArray first = ReadWholeFile(a);
    ASSERT_TRUE(first.endsWith(';'));
    const QByteArray joined = first.left(first.size() - 1) + ReadWholeFile(b);
    TGIFImage gif;
    LoadBytes(gif, joined);
    EXPECT_EQ(gif.ImageCount(), 1);
    EXPECT_EQ(gif.Width(), 40);
    const QString path = dir.filePath("joined.gif");
    WriteWholeFile(path, joined);
    EXPECT_FALSE(IsAnimatedGif(path));
}

} // namespace
