// The image list: best-image choice, searches, sorts, building images from bitmaps and bitmap
// streams, transfers and the count limit.
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/resourcemodule.h"
#include "platform/colormatch.h"
#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/bitmap.h"
#include "tests/iconformats/icontestutil.h"
#include "tests/iconformats/memory_module.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::THandMadeIcon;
using test::TMemoryModule;

// Shorthand for one test image. The flag defaults to false so that most rows need only three
// numbers, while {16, 16, 32, true} asks for the icns double-size variant.
struct Img {
    int w, h, bits;
    bool x2 = false;
};

// Goes through a DIB and IconImageFromStream instead of setting fields, so width, height and depth
// are what the reader found in the data. All pixels are zero, because the list tests look only at
// size, depth and flag.
std::unique_ptr<TIconImage> Make(const Img& i) {
    std::vector<uint32_t> pal;
    // Palette depths need a full table of 2^bits entries, for example 16 for a 4-bit image; deeper
    // images get an empty one.
    if (i.bits <= 8)
        for (int k = 0; k < (1 << i.bits); ++k) pal.push_back(uint32_t(k));
    TMemoryStream s(test::BuildIconDib(THandMadeIcon{i.w, i.h, i.bits, pal, [](int, int) { return 0u; }, nullptr}));
    auto image = IconImageFromStream(s);
    if (i.x2) image->SetIcns2xFlag(true);
    return image;
}

// Adds in the order written, so an image's position in the braces is the index the tests expect.
void Fill(TIcon& icon, std::initializer_list<Img> images) {
    for (const auto& i : images) icon.Images().Add(Make(i));
}

// Turns the list into text such as "16x16x32@2x 32x32x8", so one string comparison checks count,
// order, size, depth and the icns flag together, and a failure prints the whole list.
QString Order(const TIcon& icon) {
    QStringList parts;
    for (const auto& i : icon.Images())
        parts << QStringLiteral("%1x%2x%3%4").arg(i->GetWidth()).arg(i->GetHeight()).arg(i->GetBitsPerPixel()).arg(i->GetIcns2xFlag() ? "@2x" : "");
    return parts.join(' ');
}

TEST(IconImageList, IndexOfBest) {
    // Each row gives a list, a request and the index each of the two searches must return. In the
    // first row the 16 and 48 pixel images have the requested 32 bits, yet index 2 wins with only
    // 8 bits: size is weighed before depth.
    struct Case {
        std::initializer_list<Img> images;
        int w, h, d;
        int best;
        int bestByRatio;
    } cases[] = {
        // More than an eighth narrower counts as far: the smaller depth of the right size wins.
        {{{16, 16, 32}, {48, 48, 32}, {32, 32, 8}}, 32, 32, 32, 2, 2},
        {{{32, 32, 32}, {48, 48, 32}}, 40, 40, 32, 1, 1},
        // 16 bits asked: 24 bits (distance 8) before 4 bits (12 + 8).
        {{{32, 32, 4}, {32, 32, 24}}, 32, 32, 16, 1, 1},
        // Ties keep the earlier image; zeros ask for nothing.
        {{{32, 32, 8}, {32, 32, 8}}, 32, 32, 8, 0, 0},
        {{{16, 16, 8}, {32, 32, 32}}, 0, 0, 0, 0, 0},
        {{{32, 32, 8}}, 16, 16, 32, 0, 0},
        // Within an eighth: 28 is 12.5 % below 32 and still near.
        {{{28, 28, 32}, {48, 48, 32}}, 32, 32, 32, 0, 0},
    };
    for (const auto& c : cases) {
        TIcon icon;
        Fill(icon, c.images);
        // All rows share the same two assertions, so the trace is what tells which list and
        // request failed.
        SCOPED_TRACE(testing::Message() << Order(icon).toStdString() << " for " << c.w << "x" << c.h << "x" << c.d);
        EXPECT_EQ(icon.Images().IndexOfBest(c.w, c.h, c.d), c.best);
        EXPECT_EQ(icon.Images().IndexOfBestByRatio(c.w, c.h, c.d), c.bestByRatio);
    }
    // With no images there is no index to use, so the search has to report null.
    TIcon empty;
    EXPECT_EQ(empty.GetBestImage(16, 16, 8), nullptr);
}

TEST(IconImageList, FindImage) {
    TIcon icon;
    Fill(icon, {{32, 32, 8}, {32, 32, 24}, {16, 16, 4}});
    // A request for 16 bits is met by the 24-bit image, not the 8-bit one. The next line shows the
    // limit: 32 bits find nothing when 24 is the deepest of that size.
    EXPECT_EQ(icon.FindImage(32, 32, 16), icon.Images()[1]);
    EXPECT_EQ(icon.FindImage(32, 32, 32), nullptr);
    EXPECT_EQ(icon.FindImage(32, 32, 8), icon.Images()[0]);
    EXPECT_EQ(icon.FindExactImage(16, 16, 4), icon.Images()[2]);
    // A 16x16 image exists but has 4 bits, so a lookup for 8 bits must give -1 and not the nearest
    // depth.
    EXPECT_EQ(icon.Images().IndexOfImage(16, 16, 8), -1);
    EXPECT_EQ(icon.Images().CountOfSize(32, 32), 2);
    int w, h, d;
    icon.GetMaxSize(w, h, d);
    // Packs the three results into one number, here 323224, so that one assertion covers them. The
    // parts cannot overlap while height and depth stay below 100. Of the two 32x32 images the
    // deeper one supplies the depth.
    EXPECT_EQ(w * 10000 + h * 100 + d, 32 * 10000 + 32 * 100 + 24);
}

TEST(IconImageList, Sorts) {
    struct Case {
        // A member pointer lets one loop run the three sorts and Reverse, which all take no
        // arguments and return nothing.
        void (TIconImageList::*sort)();
        std::initializer_list<Img> images;
        // The expected texts fix the tie rules too. The icns order puts greater depth first, then
        // larger size, then the plain image before its @2x twin. Sorting by size ascends and
        // breaks ties by depth; sorting by depth ascends and breaks ties by size.
        const char* expected;
    } cases[] = {
        {&TIconImageList::SortForIcns,
         {{32, 32, 8}, {16, 16, 32, true}, {16, 16, 32}, {32, 32, 32}},
         "32x32x32 16x16x32 16x16x32@2x 32x32x8"},
        {&TIconImageList::SortBySize, {{32, 32, 8}, {16, 16, 32}, {32, 32, 4}, {16, 16, 8}},
         "16x16x8 16x16x32 32x32x4 32x32x8"},
        {&TIconImageList::SortByDepth, {{32, 32, 8}, {16, 16, 32}, {32, 32, 4}, {16, 16, 8}},
         "32x32x4 16x16x8 32x32x8 16x16x32"},
        {&TIconImageList::Reverse, {{1, 1, 8}, {2, 2, 8}, {3, 3, 8}}, "3x3x8 2x2x8 1x1x8"},
    };
    for (const auto& c : cases) {
        TIcon icon;
        Fill(icon, c.images);
        (icon.Images().*c.sort)();
        EXPECT_EQ(Order(icon), QString::fromLatin1(c.expected));
    }
}

TEST(IconImageList, TransfersMoveWithoutCopying) {
    TIcon a, b;
    Fill(a, {{1, 1, 8}, {2, 2, 8}, {3, 3, 8}});
    Fill(b, {{4, 4, 8}});
    // The address is taken before the transfer; finding the same address in the other list
    // afterwards proves that the object itself moved.
    TIconImage* second = a.Images()[1];
    b.Images().TakeFrom(&a, 1);
    EXPECT_EQ(b.Images()[1], second);
    EXPECT_EQ(Order(a), QStringLiteral("1x1x8 3x3x8"));
    // Index 5 is past the end of a list of two, and the next call has no source at all. Both must
    // leave the target with its two images.
    b.Images().TakeFrom(&a, 5);
    b.Images().TakeFrom(nullptr, 0);
    EXPECT_EQ(b.Images().Count(), 2);
    // Moves image 0 of a into slot 0 of b and hands back the 4x4 image that stood there. The
    // source keeps only its 3x3 image, which TakeAllFrom then appends.
    auto replaced = b.Images().PutFrom(a, 0, 0);
    EXPECT_EQ(replaced->GetWidth(), 4);
    EXPECT_EQ(Order(b), QStringLiteral("1x1x8 2x2x8"));
    b.Images().TakeAllFrom(a);
    EXPECT_EQ(a.Images().Count(), 0);
    EXPECT_EQ(Order(b), QStringLiteral("1x1x8 2x2x8 3x3x8"));
    // Move takes the image out and shifts those between, so 1 2 3 becomes 2 3 1. Exchange below
    // swaps just the two ends, so 2 3 1 becomes 1 3 2.
    b.Images().Move(0, 2);
    EXPECT_EQ(Order(b), QStringLiteral("2x2x8 3x3x8 1x1x8"));
    b.Images().Exchange(0, 2);
    EXPECT_EQ(Order(b), QStringLiteral("1x1x8 3x3x8 2x2x8"));
    b.Images().DeleteAt(3, true); // at the count: nothing
    EXPECT_EQ(b.Images().Count(), 3);
    b.Images().Insert(1, Make({9, 9, 8}));
    EXPECT_EQ(Order(b), QStringLiteral("1x1x8 9x9x8 3x3x8 2x2x8"));

    TIcon copy;
    // Unlike the transfers, Assign must duplicate: the contents compare equal but the image
    // objects differ. Deleting from the source afterwards must not shrink the copy, or the two
    // would still be equal.
    copy.Assign(&b);
    EXPECT_TRUE(copy.IsSameAs(b));
    EXPECT_NE(copy.Images()[0], b.Images()[0]);
    b.Images().Delete(0);
    EXPECT_FALSE(copy.IsSameAs(b));
}

TEST(IconImageList, TheSixtyFiveThousandFiveHundredThirtySixthImageIsRefused) {
    TIcon icon;
    // Images without any data are enough, since the limit depends on the number of entries; this
    // fills the list to exactly the limit.
    for (int i = 0; i < TIconImageList::MaxCount; ++i) icon.Images().Add(std::make_unique<TFileIconImage>());
    EXPECT_THROW(icon.Images().Add(std::make_unique<TFileIconImage>()), EListError);
    TBitmap b(2, 2, pf24bit);
    // AddBitmap creates its image itself, so it is checked separately for the same limit. The
    // count below shows that neither refused call left an entry behind.
    EXPECT_THROW(icon.Images().AddBitmap(b, nullptr), EListError);
    EXPECT_EQ(icon.Images().Count(), 65535);
}

TEST(IconImageList, AddBitmap) {
    // 32 bits without a mask: exactly the pixels of alpha 0 are transparent.
    TBitmap rgba(3, 1, pf32bit);
    // Values are written as AARRGGBB, giving alpha 0, 1 and 255. Alpha 1 is the edge case: a
    // threshold at half opacity would wrongly make that pixel transparent.
    SetPixel32(rgba, 0, 0, 0x00FFFFFF);
    SetPixel32(rgba, 1, 0, 0x01000000);
    SetPixel32(rgba, 2, 0, 0xFF0000FF);
    // One icon serves the whole test, and each AddBitmap call appends one image, so the parts
    // below read indices 0 to 3 and depend on this order.
    TIcon icon;
    icon.Images().AddBitmap(rgba, nullptr);
    TBitmap colour, mask;
    icon.Images()[0]->Render(nullptr, &colour, 0, &mask);
    // White in the rendered mask means transparent and black means opaque.
    EXPECT_EQ(ReadColor(mask, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(mask, 1, 0), clBlack);
    EXPECT_EQ(ReadColor(mask, 2, 0), clBlack);
    EXPECT_EQ(GetPixel32(colour, 2, 0), 0xFF0000FFu);

    // 16 bits: a 24-bit image, fully opaque.
    TBitmap hi(2, 2, pf16bit);
    WriteColor(hi, 0, 0, clRed);
    icon.Images().AddBitmap(hi, nullptr);
    EXPECT_EQ(icon.Images()[1]->GetBitsPerPixel(), 24);
    icon.Images()[1]->Render(nullptr, &colour, 0, &mask);
    EXPECT_EQ(ReadColor(colour, 0, 0), clRed);
    EXPECT_EQ(ReadColor(mask, 1, 1), clBlack);

    // Empty: a 1 x 1 24-bit image.
    TBitmap none;
    icon.Images().AddBitmap(none, nullptr);
    EXPECT_EQ(icon.Images()[2]->GetWidth(), 1);
    EXPECT_EQ(icon.Images()[2]->GetBitsPerPixel(), 24);

    // A mask of another format and size: read by colour, the rest opaque.
    TBitmap pal(4, 2, pf8bit);
    // The mask covers only the left half of the 4x2 image. Its near-white pixel must count as
    // transparent and its dark grey one as opaque, while pixel (3,1) lies outside it and must stay
    // opaque.
    TBitmap greyMask(2, 2, pf24bit);
    WriteColor(greyMask, 0, 0, 0xF0F0F0);
    WriteColor(greyMask, 1, 0, 0x202020);
    icon.Images().AddBitmap(pal, &greyMask);
    icon.Images()[3]->Render(nullptr, &colour, 0, &mask);
    EXPECT_EQ(ReadColor(mask, 0, 0), clWhite);
    EXPECT_EQ(ReadColor(mask, 1, 0), clBlack);
    EXPECT_EQ(ReadColor(mask, 3, 1), clBlack);
}

TEST(IconImageList, ReplaceBitmapKeepsPackedImagePacked) {
    TIcon icon;
    Fill(icon, {{4, 4, 8}, {8, 8, 24}});
    // The image is packed from its own contents, so slot 0 holds a PNG before the replacement.
    icon.Images()[0]->PackPNG(*icon.Images()[0]);
    TBitmap b(6, 6, pf24bit);
    // The new bitmap is plain 24-bit, so the PNG state checked below can only come from the image
    // being replaced. The neighbour's width shows that slot 0 was replaced in place.
    icon.Images().ReplaceBitmap(b, nullptr, 0);
    ASSERT_EQ(icon.Images().Count(), 2);
    EXPECT_TRUE(icon.Images()[0]->IsPNG());
    EXPECT_TRUE(icon.Images()[0]->Packed);
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 6);
    EXPECT_EQ(icon.Images()[1]->GetWidth(), 8);
}

// A bitmap file's information part (header, table, data) for AddBitmapStreams.
QByteArray InfoPart(int w, int h, int bits, uint32_t compression, const std::vector<uint32_t>& table, const QByteArray& rows,
                    uint32_t clrUsed = 0, const std::vector<uint32_t>& masks = {}) {
    // Starts from a zeroed 40-byte header, so fields not written below stay zero.
    QByteArray d(40, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(d.data());
    PutU32LE(p, 40);
    PutU32LE(p + 4, uint32_t(w));
    // The cast keeps the two's complement bits, so a height of -2 is stored as FE FF FF FF, which
    // marks top-down rows.
    PutU32LE(p + 8, uint32_t(h));
    PutU16LE(p + 12, 1);
    PutU16LE(p + 14, uint16_t(bits));
    PutU32LE(p + 16, compression);
    PutU32LE(p + 20, uint32_t(rows.size()));
    // Zero means the full table of 2^bits entries, which is why the 4-bit cases can leave it out.
    PutU32LE(p + 32, clrUsed);
    // Bit field masks follow the header directly and come before any colour table. Appending may
    // move the buffer, so p must not be used from here on.
    for (uint32_t m : masks) {
        uint8_t b[4];
        PutU32LE(b, m);
        d.append(reinterpret_cast<char*>(b), 4);
    }
    for (uint32_t c : table) {
        uint8_t b[4];
        PutU32LE(b, c);
        d.append(reinterpret_cast<char*>(b), 4);
    }
    return d + rows;
}

std::unique_ptr<TIcon> FromStreams(const QByteArray& info, const QByteArray* maskRows, uint8_t fill = 0) {
    auto icon = std::make_unique<TIcon>();
    TMemoryStream b(info);
    std::unique_ptr<TMemoryStream> m;
    // Without mask rows the pointer stays null, and that is what makes AddBitmapStreams use the
    // fill byte.
    if (maskRows) m = std::make_unique<TMemoryStream>(*maskRows);
    icon->Images().AddBitmapStreams(b, m.get(), fill, info.size());
    return icon;
}

// Entry 1 is 0x111111 and entry 15 is 0xFFFFFF; red, green and blue are equal up to there, so byte
// order cannot affect a comparison. Beyond 15 the product is cut to 24 bits: entry 16 is 0x111110.
std::vector<uint32_t> Grey(int n) {
    std::vector<uint32_t> t;
    for (int i = 0; i < n; ++i) t.push_back(uint32_t(i * 0x111111) & 0xFFFFFF);
    return t;
}

// Pixel colours of an image, top row first.
std::vector<TColor> Colours(const TIconImage& image) {
    TBitmap c, m;
    image.Render(nullptr, &c, 0, &m);
    std::vector<TColor> out;
    // Row by row from the top, so pixel (x, y) is element y * width + x; in a 4x4 image element 12
    // is the bottom left pixel.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) out.push_back(ReadColor(c, x, y));
    return out;
}

TEST(IconImageList, AddBitmapStreamsDecodesEveryCompressionToPlainRows) {
    const auto t16 = Grey(16);
    auto g = [&](int i) { return TColor(i * 0x111111) & 0xFFFFFF; };
    // 4 x 2 image, top row indices 1 2 3 4, bottom row 5 5 5 5.
    const std::vector<TColor> want = {g(1), g(2), g(3), g(4), g(5), g(5), g(5), g(5)};
    // Bitmap rows are stored bottom first, so the row of fives leads although it is the lower one
    // in the expected colours.
    QByteArray plain8 = QByteArray::fromHex("05050505") + QByteArray::fromHex("01020304");
    // 04 05 is a run of four fives and 00 00 ends the row. 00 04 announces four literal indices,
    // 01 to 04, and 00 01 ends the bitmap.
    QByteArray rle8 = QByteArray::fromHex("04050000" "0004010203040000" "0001");
    // Four pixels of 4 bits fill two bytes, and two zero bytes pad each row to a multiple of four.
    QByteArray plain4 = QByteArray::fromHex("55550000") + QByteArray::fromHex("12340000");
    QByteArray rle4 = QByteArray::fromHex("04550000" "000412340000" "0001");
    struct Case {
        const char* name;
        QByteArray info;
        int bits;
    } cases[] = {
        {"8 plain", InfoPart(4, 2, 8, BI_RGB, Grey(16), plain8, 16), 8},
        {"8 rle", InfoPart(4, 2, 8, BI_RLE8, Grey(16), rle8, 16), 8},
        {"4 plain", InfoPart(4, 2, 4, BI_RGB, t16, plain4), 4},
        {"4 rle", InfoPart(4, 2, 4, BI_RLE4, t16, rle4), 4},
        // Top-down rows come out bottom-up.
        {"8 top-down", InfoPart(4, -2, 8, BI_RGB, Grey(16), QByteArray::fromHex("01020304") + QByteArray::fromHex("05050505"), 16), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto icon = FromStreams(c.info, nullptr);
        const TIconImage& image = *icon->Images()[0];
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits);
        const TBitmapInfoHeader h = DecodeBitmapInfoHeader(reinterpret_cast<const uint8_t*>(image.Data().constData()));
        EXPECT_EQ(h.biCompression, BI_RGB);
        // Icon data counts the colour rows and the mask rows together, so two pixel rows are
        // stored as height 4.
        EXPECT_EQ(h.biHeight, 4);
        EXPECT_EQ(Colours(image), want);
        // Header 40, table 16 * 4 = 64, two colour rows of 4 bytes and two mask rows of 4 bytes:
        // 120 in all. The 8-bit cases also have 16 entries because their header says so.
        EXPECT_EQ(image.Data().size(), 40 + (c.bits == 8 ? 16 : 16) * 4 + 4 * 2 + 4 * 2);
    }
}

TEST(IconImageList, AddBitmapStreamsBitFieldsShortDataColoursAndMask) {
    // 32-bit bit fields: plain 32-bit rows, the masks gone.
    QByteArray rows32 = QByteArray::fromHex("11223380" "445566ff");
    auto icon = FromStreams(InfoPart(2, 1, 32, BI_BITFIELDS, {}, rows32, 0, {0xFF0000, 0xFF00, 0xFF}), nullptr);
    const TIconImage& i32 = *icon->Images()[0];
    EXPECT_EQ(i32.GetBitsPerPixel(), 32);
    // One colour row of 8 bytes and one mask row of 4 follow the header; the 12 bytes of bit field
    // masks would show up here if they were kept.
    EXPECT_EQ(i32.Data().size(), 40 + 8 + 4);
    EXPECT_EQ(i32.Data().mid(40, 8), rows32);

    // 5-6-5 bit fields: a 24-bit image of the same colours.
    QByteArray rows565 = QByteArray::fromHex("00f8e0070000"); // red, green, black (+ pad)
    // Three 16-bit pixels take 6 bytes, so the row is filled up to 8. Little-endian 00 F8 reads as
    // 0xF800, which is full red under these masks.
    auto icon565 = FromStreams(InfoPart(3, 1, 16, BI_BITFIELDS, {}, rows565.left(8).leftJustified(8, '\0'), 0, {0xF800, 0x07E0, 0x1F}), nullptr);
    EXPECT_EQ(icon565->Images()[0]->GetBitsPerPixel(), 24);
    EXPECT_EQ(Colours(*icon565->Images()[0]), (std::vector<TColor>{clRed, clLime, clBlack}));

    // Short pixel data is padded with zeros; a colours-used count above 2^bits is capped.
    QByteArray info = InfoPart(4, 4, 8, BI_RGB, Grey(256), QByteArray::fromHex("01010101"), 300);
    auto padded = FromStreams(info, nullptr);
    const TIconImage& p = *padded->Images()[0];
    // The header claims 300 colours, but the table holds 256 entries; 16 bytes of pixels and 16 of
    // mask follow.
    EXPECT_EQ(p.Data().size(), 40 + 256 * 4 + 16 + 16);
    // The four bytes supplied are the bottom row, so element 12 shows index 1, while the top row
    // comes from the zero padding and shows index 0.
    EXPECT_EQ(Colours(p)[12], Grey(2)[1]);
    EXPECT_EQ(Colours(p)[0], 0u);

    // A short mask stream: the missing rows are zero (opaque); no mask stream: the fill byte.
    QByteArray oneRow = QByteArray::fromHex("80000000");
    auto masked = FromStreams(InfoPart(2, 2, 8, BI_RGB, Grey(4), QByteArray(8, '\0'), 4), &oneRow);
    TBitmap c, m;
    masked->Images()[0]->Render(nullptr, &c, 0, &m);
    // Byte 80 sets only the highest bit, which is the leftmost pixel of its row.
    EXPECT_EQ(ReadColor(m, 0, 1), clWhite); // the first stored row is the bottom one
    EXPECT_EQ(ReadColor(m, 0, 0), clBlack);
    auto filled = FromStreams(InfoPart(2, 2, 8, BI_RGB, Grey(4), QByteArray(8, '\0'), 4), nullptr, 0xFF);
    filled->Images()[0]->Render(nullptr, &c, 0, &m);
    EXPECT_EQ(ReadColor(m, 1, 0), clWhite);

    // Planes other than 1.
    QByteArray twoPlanes = InfoPart(2, 2, 8, BI_RGB, Grey(4), QByteArray(8, '\0'), 4);
    twoPlanes[12] = 2;
    // Caught by hand because the message is checked as well as the type; reaching ADD_FAILURE
    // means nothing was thrown.
    try {
        FromStreams(twoPlanes, nullptr);
        ADD_FAILURE();
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Bitmap image is not valid"));
    }
}


TEST(AdvancedIcon, LoadFromModuleTakesTheImagesThatHaveData) {
    TMemoryModule module;
    const QByteArray i1 = test::BuildIconDib(THandMadeIcon{16, 16, 4, Grey(16), [](int, int) { return 3u; }, nullptr});
    const QByteArray i2 = test::BuildIconDib(THandMadeIcon{32, 32, 24, {}, [](int, int) { return 0x123456u; }, nullptr});
    module.Add("3", "1", i1);
    module.Add("3", "2", i2);
    // Group header in little-endian words: reserved 0, type 1 for icons, then a count of 3 that
    // matches the entries appended below.
    QByteArray group = QByteArray::fromHex("000001000300");
    // A group entry is 14 bytes with the data size at offset 8 and the resource id at 12. Width,
    // height and depth stay zero, so the sizes expected below must come from the image data.
    auto entry = [&](const QByteArray& data, int id) {
        QByteArray e(14, '\0');
        uint8_t* p = reinterpret_cast<uint8_t*>(e.data());
        PutU32LE(p + 8, uint32_t(data.size()));
        PutU16LE(p + 12, uint16_t(id));
        return e;
    };
    group += entry(i1, 1) + entry(i2, 2) + entry(i2, 9); // resource 9 is missing
    module.Add("14", "MAIN", group);
    // The type word is 5, which is neither icon nor cursor, so the load must return false.
    module.Add("14", "BAD", QByteArray::fromHex("000005000000"));

    TIcon icon;
    EXPECT_TRUE(icon.LoadFromModule(module, "MAIN"));
    EXPECT_EQ(Order(icon), QStringLiteral("16x16x4 32x32x24"));
    EXPECT_EQ(icon.Images()[0]->ClassName(), QStringLiteral("TResourceIconImage"));
    EXPECT_FALSE(icon.LoadFromModule(module, "BAD"));
    EXPECT_FALSE(icon.LoadFromModule(module, "main"));
    // The two failed loads before this must leave the images of the successful one in place.
    EXPECT_EQ(icon.Images().Count(), 2);
}

} // namespace
} // namespace glint

namespace glint {
namespace {

TEST(AdvancedIcon, LoadCursorFromModuleTakesHotSpots) {
    TMemoryModule module;
    const QByteArray img = test::BuildIconDib(THandMadeIcon{8, 8, 1, {0, 0xFFFFFF}, [](int, int) { return 0u; }, nullptr});
    // Cursor data starts with two little-endian words for the hot spot, here x = 3 and y = 5,
    // followed by the image.
    module.Add("1", "4", QByteArray::fromHex("03000500") + img);
    module.Add("1", "5", QByteArray::fromHex("0100") + img); // shorter than its entry says
    // Takes the size as a number, not from the data, so that an entry can state a size its
    // resource does not have.
    auto entry = [&](int size, int id) {
        QByteArray e(14, '\0');
        uint8_t* p = reinterpret_cast<uint8_t*>(e.data());
        PutU32LE(p + 8, uint32_t(size));
        PutU16LE(p + 12, uint16_t(id));
        return e;
    };
    // Type 2 marks a cursor group. The stated size includes the 4 hot spot bytes, so ARROW matches
    // its resource exactly, while BAD's resource has a 2-byte prefix and ends two bytes short.
    module.Add("12", "ARROW", QByteArray::fromHex("000002000100") + entry(int(img.size()) + 4, 4));
    module.Add("12", "BAD", QByteArray::fromHex("000002000100") + entry(int(img.size()) + 4, 5));
    TAdvancedCursor cursor;
    EXPECT_TRUE(cursor.LoadCursorFromModule(module, "ARROW"));
    ASSERT_EQ(cursor.Images().Count(), 1);
    EXPECT_EQ(cursor.Images()[0]->HotSpotX, 3);
    EXPECT_EQ(cursor.Images()[0]->HotSpotY, 5);
    // The hot spot words must be stripped, leaving just the image bytes.
    EXPECT_EQ(cursor.Images()[0]->Data(), img);
    EXPECT_EQ(cursor.Images()[0]->ClassName(), QStringLiteral("TResourceCursorImage"));
    EXPECT_TRUE(cursor.IsCursor());
    try {
        cursor.LoadCursorFromModule(module, "BAD");
        ADD_FAILURE();
    } catch (const EIconImageError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid resource size"));
    }
}

} // namespace
} // namespace glint
