// The flood fill: its regions against Pillow's flood fill (4-connected, all four channels
// compared, no tolerance) on the 32-bit fixture and on random blob images; the mask bit keeping
// masked regions apart; the gradient's rectangle with and without Shift; its undo step.
#include "ToolCanvas.h"

#include "graphics/bitmapops.h"

#include <gtest/gtest.h>

#include <random>

namespace glint {
namespace {

// Pillow's ImageDraw.floodfill of the image (straight RGBA bytes, red first) from (x, y) with an
// opaque colour.
QByteArray PillowFlood(const TBitmap& image, TPoint seed, uint32_t rgba)
{
    QByteArray raw;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = GetPixel32(image, x, y);
            raw.append(char(p >> 16)).append(char(p >> 8)).append(char(p)).append(char(p >> 24));
        }
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image, ImageDraw\nw, h, x, y, r, g, b = map(int, sys.argv[1:])\n"
        "im = Image.frombytes('RGBA', (w, h), sys.stdin.buffer.read())\n"
        "ImageDraw.floodfill(im, (x, y), (r, g, b, 255), thresh=0)\nsys.stdout.buffer.write(im.tobytes())\n");
    QStringList args{QStringLiteral("-c"), script};
    for (int v : {image.Width(), image.Height(), seed.X, seed.Y, int(rgba & 0xFF), int(rgba >> 8 & 0xFF),
                  int(rgba >> 16 & 0xFF)})
        args << QString::number(v);
    QByteArray out;
    test::RunOracle(QStringLiteral("/usr/bin/python3"), args, "python3-pil", &out, raw);
    return out;
}

QByteArray Rgba(const TBitmap& image)
{
    QByteArray raw;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint32_t p = GetPixel32(image, x, y);
            raw.append(char(p >> 16)).append(char(p >> 8)).append(char(p)).append(char(p >> 24));
        }
    return raw;
}

// Discs of a few colours, two of which differ only in alpha, over a background.
std::unique_ptr<TBitmap> Blobs(unsigned seed)
{
    std::mt19937 random(seed);
    const uint32_t colours[] = {0xFF204060u, 0x80204060u, 0xFFC0A000u, 0x00000000u};
    auto owned = std::make_unique<TBitmap>();
    TBitmap& image = *owned;
    SetupBitmap32Filled(image, 256, 256, 0xFF204060u);
    for (int disc = 0; disc < 120; ++disc) {
        const int cx = int(random() % 256), cy = int(random() % 256), r = 4 + int(random() % 28);
        const uint32_t c = colours[random() % 4];
        for (int y = std::max(0, cy - r); y < std::min(256, cy + r + 1); ++y)
            for (int x = std::max(0, cx - r); x < std::min(256, cx + r + 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    SetPixel32(image, x, y, c);
    }
    return owned;
}

TEST(FloodFill, RegionsEqualPillowsFloodFill)
{
    struct Case {
        const char* name;
        std::unique_ptr<TBitmap> image;
        std::vector<TPoint> seeds;
    };
    std::vector<Case> cases;
    {
        ToolCanvas fixture("folder-32-32bit.ico");
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(fixture.Image());
        cases.push_back({"fixture", std::move(copy), {{0, 0}, {16, 16}, {5, 20}, {28, 8}}});
    }
    for (unsigned seed : {1u, 2u, 3u}) {
        cases.push_back({"blobs", Blobs(seed), {{0, 0}, {128, 128}, {200, 40}}});
    }
    const uint32_t ink = 0xFF01FE03u; // pixel order; in no image
    for (const Case& c : cases)
        for (TPoint seed : c.seeds) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(seed.X) + "," + std::to_string(seed.Y));
            ToolCanvas canvas(*c.image);
            canvas.box.SetColorA(0x03FE01); // red 1, green 254, blue 3
            canvas.Play(QStringLiteral("mode 6\ndown %1 %2\n").arg(seed.X).arg(seed.Y).toLatin1().constData());
            EXPECT_EQ(canvas.NewestStep(), QStringLiteral("Flood"));
            EXPECT_EQ(GetPixel32(canvas.Image(), seed.X, seed.Y), ink);
            const QByteArray ours = Rgba(canvas.Image());
            const QByteArray theirs = PillowFlood(*c.image, seed, 0x03FE01u);
            ASSERT_EQ(theirs.size(), ours.size());
            EXPECT_TRUE(ours == theirs);
            EXPECT_NE(ours, Rgba(*c.image));
        }
}

TEST(FloodFill, TheMaskBitKeepsRegionsApart)
{
    ToolCanvas canvas("folder-music-16-4bit.ico");
    const TColor black = 0, ink = canvas.Image().PaletteColor(canvas.Image().PaletteSize() - 1) & 0xFFFFFF;
    canvas.box.Road().Edit(QStringLiteral("Setup"), [&] {
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                WriteColor(canvas.Image(), x, y, black);
                WriteColor(*canvas.box.Mask(), x, y, x == 5 ? clWhite : clBlack); // black but transparent
            }
    });
    canvas.box.SetColorA(ink);
    canvas.Play("mode 6\ndown 0 0");
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(canvas.At(x, y), x < 5 ? uint64_t(ink) : x == 5 ? 1ull << 32 : 0u) << x << "," << y;
}

TEST(FloodFill, GradientSpansTheRegionOrWithShiftTheImage)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        TBitmap image;
        SetupBitmap32Filled(image, 16, 16, 0xFF000000u);
        for (int y = 0; y < 16; ++y)
            for (int x = 8; x < 16; ++x)
                SetPixel32(image, x, y, 0xFFFFFFFFu);
        ToolCanvas canvas(image);
        canvas.box.SetColorA(0x0000FF);
        canvas.box.SetColorB(0xFF0000);
        canvas.box.SetAlphaB(255);
        canvas.Play(shift ? "mode 6\ngradient linear\ndown 2 2 shift" : "mode 6\ngradient linear\ndown 2 2");
        // The linear gradient runs symmetrically out from its rectangle's centre line: the region's
        // two sides match when it spans the region, not when it spans the image.
        const uint32_t first = GetPixel32(canvas.Image(), 0, 5), last = GetPixel32(canvas.Image(), 7, 5);
        EXPECT_EQ(first == last, !shift) << std::hex << first << " " << last;
        EXPECT_NE(GetPixel32(canvas.Image(), 3, 5), first);
        EXPECT_EQ(GetPixel32(canvas.Image(), 8, 5), 0xFFFFFFFFu);
    }
}

TEST(FloodFill, OutsideTheImageDoesNothing)
{
    ToolCanvas canvas("folder-32-32bit.ico");
    const auto before = canvas.Pixels();
    canvas.Play("mode 6\ndown 32 3\ndown -1 0\ndown 3 40");
    EXPECT_EQ(canvas.history.ChangeCount(), 0);
    EXPECT_EQ(canvas.Pixels(), before);
}

} // namespace
} // namespace glint
