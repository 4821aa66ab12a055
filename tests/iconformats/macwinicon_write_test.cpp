// The Mac icon writer: element types and order, marks, run-length coding, and what the reader
// gets back.
#include "iconformats/macwinicon.h"
#include "support/Oracle.h"

#include "graphics/bitmapops_palette.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace glint;
using namespace glint::test;

namespace {

// One element of the file without its 8-byte header: the four-character code and the payload that
// follows it.
struct TElement {
    QByteArray type;
    QByteArray data;
};

// The elements of a written file; the lengths must add up.
std::vector<TElement> Elements(const QByteArray& file) {
    // Walks the file from header to end by adding up element lengths. The checks are EXPECTs,
    // which record a failure and go on, so a damaged file still returns the elements found before
    // the damage.
    std::vector<TElement> out;
    EXPECT_TRUE(file.startsWith("icns"));
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData());
    // The length field at offset 4 is big-endian and counts the whole file, its own 8-byte header
    // included.
    EXPECT_EQ(GetU32BE(p + 4), uint32_t(file.size()));
    int pos = 8;
    while (pos + 8 <= file.size()) {
        // An element's length includes its 8 header bytes: a 1024-byte alpha plane is stored with
        // length 1032, and the next element starts 1032 bytes further on.
        const int length = int(GetU32BE(p + pos + 4));
        EXPECT_GE(length, 8);
        EXPECT_LE(pos + length, file.size());
        // EXPECT does not stop the walk, so this must: a length of 0 would loop forever at one
        // position, and a length past the end would carry on from outside the file.
        if (length < 8 || pos + length > file.size()) break;
        out.push_back({file.mid(pos, 4), file.mid(pos + 8, length - 8)});
        pos += length;
    }
    // One to seven stray bytes after the last element end the loop early and show up here.
    EXPECT_EQ(pos, file.size());
    return out;
}

// Keeps the codes in file order, so comparing the list checks the order and the absence of extra
// elements as well as the types.
QStringList Types(const QByteArray& file) {
    QStringList t;
    for (const TElement& e : Elements(file)) t << QString::fromLatin1(e.type);
    return t;
}

// A 32-bit picture whose pixels and alpha vary; alpha 0 pixels are 0.
TBitmap& Fill32(TBitmap& b, int seed) {
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            uint8_t* p = b.ScanLine(y) + 4 * x;
            // Alpha is 0 on every fifth diagonal and also where the product wraps: with seed 0, x
            // = 1, y = 0 gives 40, while x = 32, y = 0 gives 1280 % 256 = 0.
            const int a = (x + y + seed) % 5 == 0 ? 0 : (x * 40 + seed) % 256;
            p[0] = uint8_t(x * 3 + seed), p[1] = uint8_t(y * 5), p[2] = uint8_t(x ^ y), p[3] = uint8_t(a);
            // Tests the computed alpha, not the diagonal, so pixels whose alpha became 0 through
            // the modulo are cleared too.
            if (a == 0) std::memset(p, 0, 4);
        }
    return b;
}

// Adds the picture without a mask, as the alpha channel carries the transparency. The marks go on
// the image at the last index, so this relies on AddBitmap appending. Different seeds keep
// pictures of one size distinguishable.
void Add32(TIcon& icon, int w, int h, int seed = 0, bool mac = false, bool twice = false) {
    TBitmap b(w, h, pf32bit);
    icon.Images().AddBitmap(Fill32(b, seed), nullptr, 0);
    TIconImage& image = *icon.Images()[icon.Images().Count() - 1];
    if (mac) image.SetIcnsFlag(true);
    if (twice) image.SetIcns2xFlag(true);
}

// A paletted image with the format's standard palette, the pixels from f, the left column masked.
void AddIndexed(TIcon& icon, int w, int h, TPixelFormat format, const std::function<int(int, int)>& f) {
    TBitmap b(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* row = b.ScanLine(y);
            // Pixels are written into packed rows without disturbing their neighbours. In 4-bit
            // rows an even x takes the high half of the byte, so x = 3 is the low half of byte 1.
            // In 1-bit rows the leftmost pixel is the top bit, so x = 10 is bit 0x20 of byte 1.
            const int v = f(x, y);
            if (format == pf8bit) row[x] = uint8_t(v);
            else if (format == pf4bit) row[x / 2] = uint8_t(x % 2 ? (row[x / 2] & 0xF0) | v : (row[x / 2] & 0x0F) | v << 4);
            else row[x / 8] = uint8_t(v ? row[x / 8] | (0x80 >> (x % 8)) : row[x / 8] & ~(0x80 >> (x % 8)));
        }
    TBitmap mask(w, h, pf1bit);
    // A set mask bit means transparent; 0x80 in the first byte marks x = 0 alone.
    for (int y = 0; y < h; ++y) mask.ScanLine(y)[0] = 0x80;
    icon.Images().AddBitmap(b, &mask, 0);
}

TEST(MacIconWrite, ElementOrderByDepthThenOneBitElements) {
    TIcon icon;
    // The images go in size by size with mixed depths, so the grouping by depth in the expected
    // list has to come from the writer.
    for (int size : {16, 32, 48}) {
        AddIndexed(icon, size, size, pf1bit, [](int x, int) { return x % 2; });
        // Keeps the value within the 16 colours; a larger one would spill into the neighbouring
        // half byte.
        AddIndexed(icon, size, size, pf4bit, [](int x, int) { return x % 16; });
        AddIndexed(icon, size, size, pf8bit, [](int x, int y) { return x + y; });
        Add32(icon, size, size);
    }
    // A 32-bit image takes two elements, colours and then alpha, so twelve images give fifteen
    // elements.
    EXPECT_EQ(Types(ExportIcnsData(icon)),
              QStringList({"ics4", "icl4", "ich4", "ics8", "icl8", "ich8", "is32", "s8mk", "il32", "l8mk", "ih32", "h8mk",
                           "ics#", "ICN#", "ich#"}));
}

TEST(MacIconWrite, TypesFollowSizesAndMarks) {
    // Each case builds its own icon and lists the codes in file order. The marks decide between
    // codes of one size: a lone unmarked 32 px image becomes the "il32" and "l8mk" pair, a marked
    // one "icp5", a double resolution one "ic11". With three unmarked images the first two take
    // "icp5" and "ic11" instead.
    struct Case {
        const char* what;
        std::function<void(TIcon&)> build;
        QStringList types;
    } cases[] = {
        {"32 marked", [](TIcon& i) { Add32(i, 32, 32, 0, true); }, {"icp5"}},
        {"32 unmarked", [](TIcon& i) { Add32(i, 32, 32); }, {"il32", "l8mk"}},
        {"32 double", [](TIcon& i) { Add32(i, 32, 32, 0, true, true); }, {"ic11"}},
        {"64 and 64 double", [](TIcon& i) { Add32(i, 64, 64); Add32(i, 64, 64, 1, true, true); }, {"icp6", "ic12"}},
        {"two 256 unmarked", [](TIcon& i) { Add32(i, 256, 256); Add32(i, 256, 256, 1); }, {"ic08", "ic13"}},
        {"128", [](TIcon& i) { Add32(i, 128, 128); }, {"it32", "t8mk"}},
        // One element per kind and size: a third 32 px image and a second 128 px one are left out.
        {"three 32", [](TIcon& i) { Add32(i, 32, 32); Add32(i, 32, 32, 1); Add32(i, 32, 32, 2); }, {"icp5", "ic11"}},
        {"two 128", [](TIcon& i) { Add32(i, 128, 128); Add32(i, 128, 128, 1); }, {"it32", "t8mk"}},
        {"two 4-bit 16", [](TIcon& i) {
             // The two images differ in colour but compete for the same "ics4". The "ics#" appears
             // although no 1-bit image was added.
             AddIndexed(i, 16, 16, pf4bit, [](int, int) { return 3; });
             AddIndexed(i, 16, 16, pf4bit, [](int, int) { return 5; });
         }, {"ics4", "ics#"}},
        {"24-bit only", [](TIcon& i) {
             // A 24-bit image has no alpha of its own, yet it is written as the 32-bit pair, with
             // the second element made from the mask.
             TBitmap b(32, 32, pf24bit);
             TBitmap mask(32, 32, pf1bit);
             for (int y = 0; y < 16; ++y) std::memset(mask.ScanLine(y), 0xFF, 4);
             i.Images().AddBitmap(b, &mask, 0);
         }, {"il32", "l8mk"}},
        {"16 x 12 and odd sizes", [](TIcon& i) {
             // Of these five images this one alone has a matching element; the others are dropped
             // without an exception.
             AddIndexed(i, 16, 12, pf4bit, [](int, int) { return 3; });
             AddIndexed(i, 16, 32, pf4bit, [](int, int) { return 3; });
             AddIndexed(i, 24, 24, pf8bit, [](int, int) { return 3; });
             Add32(i, 32, 16);
             Add32(i, 20, 20);
         }, {"icm4", "icm#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new icon for each case, because exporting may set marks on the images it is given.
        TIcon icon;
        c.build(icon);
        EXPECT_EQ(Types(ExportIcnsData(icon)), c.types);
    }
}

TEST(MacIconWrite, ElementContents) {
    // The later of two 256 images of one mark becomes double resolution, on the icon too.
    TIcon pair;
    Add32(pair, 256, 256);
    Add32(pair, 256, 256, 1);
    // The marks checked below are set by this export, so it has to run first.
    const std::vector<TElement> big = Elements(ExportIcnsData(pair));
    // A 256 px element holds a whole PNG file, recognised by the first four bytes of its
    // signature.
    EXPECT_TRUE(big.at(0).data.startsWith(QByteArray("\x89PNG", 4)));
    EXPECT_TRUE(pair.Images()[0]->GetIcnsFlag());
    EXPECT_FALSE(pair.Images()[0]->GetIcns2xFlag());
    EXPECT_TRUE(pair.Images()[1]->GetIcns2xFlag());

    TIcon large;
    Add32(large, 128, 128);
    // The "it32" payload opens with four zero bytes ahead of the coded channels, which "il32" does
    // not have.
    EXPECT_TRUE(Elements(ExportIcnsData(large)).at(0).data.startsWith(QByteArray(4, '\0')));

    // Only a 24-bit image: its colours in "il32", its mask as the "l8mk" alpha (top half
    // transparent).
    TIcon deep;
    TBitmap b(32, 32, pf24bit);
    // 96 bytes are 32 pixels of three bytes. The channels of a row are equal, so it does not
    // matter which one is coded first.
    for (int y = 0; y < 32; ++y) std::memset(b.ScanLine(y), 0x40 + y, 96);
    TBitmap mask(32, 32, pf1bit);
    for (int y = 0; y < 16; ++y) std::memset(mask.ScanLine(y), 0xFF, 4);
    deep.Images().AddBitmap(b, &mask, 0);
    const std::vector<TElement> written = Elements(ExportIcnsData(deep));
    // Stops here on a wrong count, since the code below indexes both elements unchecked.
    ASSERT_EQ(written.size(), 2u);
    QByteArray blue(1024, '\0');
    // Decodes the first channel alone, starting at offset 0: 1024 samples are one 32 x 32 plane.
    IcnsUnpackChannel(reinterpret_cast<const uint8_t*>(written[0].data.constData()), size_t(written[0].data.size()), 0,
                      reinterpret_cast<uint8_t*>(blue.data()), 1024, 1);
    // Row 20 lies in the opaque lower half and holds 0x54. The colours under the masked rows are
    // not checked.
    EXPECT_EQ(blue.mid(32 * 20, 32), QByteArray(32, char(0x40 + 20)));
    // Sixteen masked rows of 32 pixels make 512 alpha bytes of 0, the other sixteen rows 512 of
    // 255.
    EXPECT_EQ(written[1].data, QByteArray(512, '\0') + QByteArray(512, '\xFF'));
}

// Images no element holds are left out and named with the reason; those without an element of
// their own depth become 32-bit elements.
TEST(MacIconWrite, ImagesLeftOutAreNamed) {
    TIcon icon;
    AddIndexed(icon, 16, 12, pf4bit, [](int, int) { return 3; });
    AddIndexed(icon, 16, 32, pf4bit, [](int, int) { return 3; });
    AddIndexed(icon, 24, 24, pf8bit, [](int, int) { return 3; });
    // No element holds 256 colours at 256 px, nor 2 colours at 64 px for the next image, so these
    // two are written as "ic08" and "icp6" and must not be named below.
    AddIndexed(icon, 256, 256, pf8bit, [](int x, int) { return x; });
    AddIndexed(icon, 64, 64, pf1bit, [](int x, int) { return x % 2; });
    Add32(icon, 32, 16);
    Add32(icon, 20, 20);
    Add32(icon, 16, 12);
    // The messages follow the order in which the images were added. The last image shows that 16 x
    // 12 is accepted by depth as well as size: the 4-bit one is kept, the 32-bit one is not.
    EXPECT_EQ(IcnsLeftOut(icon), QStringList({"16x32, 16 colors: Mac icon images are square",
                                              "24x24, 256 colors: a Mac icon has no image of this size",
                                              "32x16, 32 bpp: Mac icon images are square",
                                              "20x20, 32 bpp: a Mac icon has no image of this size",
                                              "16x12, 32 bpp: a Mac icon holds 16x12 images of 2, 16 or 256 colors only"}));
    EXPECT_EQ(Types(ExportIcnsData(icon)), QStringList({"icm4", "ic08", "icp6", "icm#"}));
}

TEST(MacIconWrite, RunLengthCoding) {
    // A count byte from 0x80 up repeats the next sample count - 125 times: 0xBD is 189 - 125 = 64,
    // 0xFB is 126 and 0x87 is 10, together 200. A smaller count byte is followed by count + 1
    // literal samples. The shortest run is therefore 3, and a pair stays literal.
    struct Case {
        QByteArray samples;
        QByteArray coded;
    } cases[] = {
        {QByteArray(200, '\x07'), QByteArray("\xBD\x07\xFB\x07\x87\x07", 6)},  // runs of 64, 126 and 10
        {QByteArray("\x01\x02\x03", 3), QByteArray("\x02\x01\x02\x03", 4)},
        {QByteArray("\x05\x05", 2), QByteArray("\x01\x05\x05", 3)},
        {QByteArray("\x01\x02\x02\x03\x03\x03", 6), QByteArray("\x02\x01\x02\x02\x80\x03", 6)},
    };
    for (const Case& c : cases) {
        const QByteArray coded = IcnsPackChannel(reinterpret_cast<const uint8_t*>(c.samples.constData()), int(c.samples.size()));
        // The exact bytes are compared, so another split of the runs would fail even if it decoded
        // to the same samples. Hex keeps a mismatch readable.
        EXPECT_EQ(coded.toHex(), c.coded.toHex());
    }
    // Any channel decodes back; literals hold at most 128 samples.
    QByteArray noise(5000, '\0');
    // Alternates 60 varying samples with 37 that change value at most once, so the coder has to
    // switch between literals and runs again and again.
    for (int i = 0; i < noise.size(); ++i) noise[i] = char(i % 97 < 60 ? (i * 7919) % 251 : i / 40);
    const QByteArray coded = IcnsPackChannel(reinterpret_cast<const uint8_t*>(noise.constData()), int(noise.size()));
    QByteArray back(noise.size(), '\0');
    const size_t end = IcnsUnpackChannel(reinterpret_cast<const uint8_t*>(coded.constData()), size_t(coded.size()), 0,
                                         reinterpret_cast<uint8_t*>(back.data()), int(back.size()), 1);
    // The decoder returns the offset after the last byte it used; reaching the end shows that the
    // coder wrote nothing superfluous.
    EXPECT_EQ(end, size_t(coded.size()));
    EXPECT_EQ(back, noise);
}

// Every written element type reads back to the icon's own pixels; 4-bit colours go to the
// nearest colours of the Mac 16-colour palette, as the reader reads them through it.
TEST(MacIconWrite, ReadsBackToTheSamePixels) {
    TIcon icon;
    Add32(icon, 16, 16, 1);
    // This image and the next agree in size and depth and differ in the double resolution mark,
    // which is how they are told apart after reading.
    Add32(icon, 32, 32, 2, true);
    Add32(icon, 32, 32, 3, true, true);
    Add32(icon, 48, 48, 4);
    Add32(icon, 128, 128, 5);
    Add32(icon, 512, 512, 6, true);
    // No white under the mask: the Mac format has no inverting pixels.
    AddIndexed(icon, 32, 32, pf1bit, [](int x, int y) { return x > 0 && (x + y) % 3 == 0; });
    // Each row runs through all 16 palette entries once.
    AddIndexed(icon, 16, 16, pf4bit, [](int x, int) { return x; });
    // The 8-bit image uses colours of the Mac palette, which it keeps exactly.
    TListLongint mac;
    GetNamedPalette(mac, "Mac OS");
    TBitmap eight(32, 32, pf8bit);
    SetPaletteFromList(eight, mac);
    // The index wraps at 256, and the first eight rows alone already use each of the 256 colours.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) eight.ScanLine(y)[x] = uint8_t(x * 8 + y);
    // One 1-bit element serves a size: its mask is the deepest image's, here the same.
    TBitmap mask(32, 32, pf1bit);
    for (int y = 0; y < 32; ++y) mask.ScanLine(y)[0] = 0x80;
    icon.Images().AddBitmap(eight, &mask, 0);

    TIcon back;
    ImportIcnsData(ExportIcnsData(icon), back);
    for (const auto& image : icon.Images()) {
        SCOPED_TRACE(QString("%1x%2x%3").arg(image->GetWidth()).arg(image->GetHeight()).arg(image->GetBitsPerPixel()).toStdString());
        // Width, depth and the double resolution mark identify an image here, because the icon
        // holds no two images that agree in all three. The marks are compared after the export,
        // which may have changed them.
        const TIconImage* match = nullptr;
        for (const auto& b : back.Images())
            if (b->GetWidth() == image->GetWidth() && b->GetBitsPerPixel() == image->GetBitsPerPixel() &&
                b->GetIcns2xFlag() == image->GetIcns2xFlag())
                match = b.get();
        ASSERT_NE(match, nullptr);
        TBitmap want, got, wantMask, gotMask;
        // Both images are drawn by the same call, so the comparison is between rendered pixels and
        // masks, not between stored palettes or indexes.
        image->Render(nullptr, &want, 0, &wantMask);
        match->Render(nullptr, &got, 0, &gotMask);
        for (int y = 0; y < want.Height(); ++y)
            for (int x = 0; x < want.Width(); ++x) {
                TColor expected = ReadColor(want, x, y);
                if (want.PixelFormat() == pf4bit) {
                    // Searches the 16 colours by squared distance. The start value lies above the
                    // largest possible distance, 3 * 255 * 255 = 195075, so the first entry is
                    // always taken. On a tie the earlier entry stays.
                    int best = 0, bestDistance = 1 << 30;
                    for (int i = 0; i < 16; ++i) {
                        const TRGB& m = PalRGB_MACOS16[size_t(i)];
                        // A TColor has red in the low byte, then green, then blue; blue is taken
                        // without a mask, so the top byte has to be 0.
                        const int dr = m.r - int(expected & 0xFF), dg = m.g - int((expected >> 8) & 0xFF),
                                  db = m.b - int(expected >> 16);
                        if (dr * dr + dg * dg + db * db < bestDistance) best = i, bestDistance = dr * dr + dg * dg + db * db;
                    }
                    const TRGB& m = PalRGB_MACOS16[size_t(best)];
                    expected = TColor(m.r | m.g << 8 | m.b << 16);
                }
                ASSERT_EQ(ReadColor(got, x, y), expected) << x << "," << y;
                // Alpha is the fourth byte of a pixel and is compared separately from the colour.
                if (want.PixelFormat() == pf32bit) ASSERT_EQ(got.ScanLine(y)[4 * x + 3], want.ScanLine(y)[4 * x + 3]);
                ASSERT_EQ(ReadColor(gotMask, x, y), ReadColor(wantMask, x, y)) << "mask " << x << "," << y;
            }
    }
}

TEST(MacIconWrite, FilesAreWrittenWhole) {
    QTemporaryDir dir;
    TIcon icon;
    Add32(icon, 32, 32);
    const QString path = dir.path() + "/a.icns";
    ExportIcnsFile(icon, path);
    // Exporting the same icon a second time must give the same bytes, so marks set by the first
    // export may not change the second.
    EXPECT_EQ(ReadWholeFile(path), ExportIcnsData(icon));
    TIcnsImages lists;
    lists.Add(std::make_unique<TBitmap>(16, 16, pf32bit), nullptr, QString());
    // Writes over the longer 32 px file. Left-over bytes of it would break the length checks in
    // Elements.
    WriteIcnsFile(lists, path);
    EXPECT_EQ(Types(ReadWholeFile(path)), QStringList({"is32", "s8mk"}));
    // The directory does not exist; the failure has to reach the caller as an exception.
    EXPECT_ANY_THROW(ExportIcnsFile(icon, dir.path() + "/missing/a.icns"));
}

} // namespace
