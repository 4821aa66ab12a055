// The icon image: entry rebuilt by the check, bounds of loaded data, texts, marks, comparisons
// and its stream forms.
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "platform/propertystream.h"
#include "tests/iconformats/icontestutil.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::THandMadeIcon;

// Every pixel gets the same value: up to 8 bits it is an index into a grey palette (at 1 bit the
// entries are 0x000000 and 0x010101), above that the colour itself. No pixel is masked.
QByteArray PlainImage(int w, int h, int bits, uint32_t value = 0) {
    std::vector<uint32_t> pal;
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i) pal.push_back(uint32_t(i * 0x010101));
    return test::BuildIconDib(THandMadeIcon{w, h, bits, pal, [value](int, int) { return value; }, nullptr});
}

std::unique_ptr<TIconImage> Image(int w, int h, int bits, uint32_t value = 0) {
    TMemoryStream s(PlainImage(w, h, bits, value));
    return IconImageFromStream(s);
}

// A header alone with the given fields, and enough bytes behind it.
QByteArray Header(int32_t width, int32_t height, uint16_t planes, uint16_t bits) {
    // The 64 bytes are the 40-byte bitmap header, of which five fields are set here, and 24 zero
    // bytes behind it.
    QByteArray d(64, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(d.data());
    PutU32LE(p, 40);
    PutU32LE(p + 4, uint32_t(width));
    PutU32LE(p + 8, uint32_t(height));
    PutU16LE(p + 12, planes);
    PutU16LE(p + 14, bits);
    return d;
}

// The header's height counts the colour rows and the mask rows, so 64 gives an icon of 32. The
// entry's fields are single bytes: a side of 256 or more is stored as 0, and so is the colour
// count from 8 bits up. Depth is bits times planes, so 4 bits in two planes count as 8 and give 0
// colours.
TEST(IconImage, CheckImageRebuildsTheEntry) {
    struct Case {
        int32_t width, height;
        uint16_t planes, bits;
        int wByte, hByte, colours;
    } cases[] = {
        {32, 64, 1, 4, 32, 32, 16},
        {32, 64, 1, 8, 32, 32, 0},
        {16, 32, 1, 2, 16, 16, 4},
        {0, 96, 1, 1, 48, 48, 2},    // width from half the height
        {20, 1, 1, 24, 20, 20, 0},   // height of 0 or 1: taken from the width
        {20, 0, 1, 24, 20, 20, 0},
        {256, 512, 1, 32, 0, 0, 0},
        {300, 600, 1, 32, 0, 0, 0},
        {16, 32, 2, 4, 16, 16, 0},   // depth 8 from two planes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " planes " << c.planes << " bits " << c.bits);
        TMemoryStream s(Header(c.width, c.height, c.planes, c.bits));
        auto image = IconImageFromStream(s);
        EXPECT_EQ(image->Entry().bWidth, c.wByte);
        EXPECT_EQ(image->Entry().bHeight, c.hByte);
        EXPECT_EQ(image->Entry().bColorCount, c.colours);
        EXPECT_EQ(image->Entry().wPlanes, c.planes);
        EXPECT_EQ(image->Entry().wBitCount, c.bits);
        // This is the length of the whole stream, not a size worked out from the header. A 32x32
        // bitmap of 4 bits needs far more than 64 bytes and is still accepted here.
        EXPECT_EQ(image->Entry().dwBytesInRes, 64u);
    }
}

TEST(IconImage, DamagedDataRaisesInvalidImage) {
    // One byte less than the 40-byte header.
    const QByteArray tooShort = Header(16, 32, 1, 8).left(39);
    const QByteArray wide = Header(6000, 32, 1, 8);
    // The height is halved before it is judged, so 12000 stands for an icon 6000 high, matching
    // the 6000 of the wide case.
    const QByteArray tall = Header(16, 12000, 1, 8);
    const QByteArray deep = Header(16, 32, 1, 33);
    for (const QByteArray& data : {tooShort, wide, tall, deep}) {
        TMemoryStream s(data);
        try {
            IconImageFromStream(s);
            // Reached only when nothing was raised. The try block stands in for EXPECT_THROW
            // because the message is compared as well.
            ADD_FAILURE() << "accepted " << data.toHex().toStdString();
        } catch (const EIconImageError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid image"));
        }
    }
}

TEST(IconImage, EntriesPointingOutsideTheStreamRaiseInvalidImage) {
    const QByteArray image = PlainImage(4, 4, 8);
    // Builds a file with one image and overwrites the size and offset in its entry. The entry
    // follows the 6-byte directory header and is 16 bytes long, so the image data starts at 6 + 16
    // = 22.
    auto directory = [&](uint32_t offset, uint32_t size) {
        QByteArray d = test::BuildIco({image}, {{4, 4}}, {8});
        uint8_t* e = reinterpret_cast<uint8_t*>(d.data()) + 6;
        PutU32LE(e + 8, size);
        PutU32LE(e + 12, offset);
        return d;
    };
    const uint32_t good = 22, n = uint32_t(image.size());
    // Offset plus size must not be added in 32 bits: 0xFFFFFFF0 + n wraps round to n - 16, and 22
    // + 0xFFFFFFFF to 21, and both sums would seem to lie inside the stream. The other two refused
    // rows end just one byte past it.
    struct Case {
        uint32_t offset, size;
        bool ok;
    } cases[] = {{good, n, true}, {good, n + 1, false}, {0xFFFFFFF0u, n, false}, {good + 1, n, false},
                 {good, 0xFFFFFFFFu, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.size);
        TMemoryStream s(directory(c.offset, c.size));
        s.SetPosition(6);
        if (c.ok) {
            auto i = IconImageFromEntry(s);
            EXPECT_EQ(i->Data(), image);
            // Reading the data at its offset must not leave the stream there, since the next
            // directory entry would be read from this position.
            EXPECT_EQ(s.Position(), 22); // behind the entry
        } else {
            EXPECT_THROW(IconImageFromEntry(s), EIconImageError);
        }
    }
    // A directory entry cut short.
    TMemoryStream cut(directory(good, n).left(15));
    cut.SetPosition(6);
    EXPECT_THROW(IconImageFromEntry(cut), EIconImageError);
    // The data of a known entry missing.
    TIconDirEntry entry;
    // Claims one byte more than the stream holds, so the data must be refused rather than loaded
    // short.
    entry.dwBytesInRes = uint32_t(image.size()) + 1;
    TMemoryStream little(image);
    EXPECT_THROW(IconImageFromEntryData(little, entry), EIconImageError);
}

// In a cursor file (type 2) the entry's planes and bit count fields, at offsets 4 and 6, hold the
// hot spot's column and row instead.
TEST(IconImage, CursorEntryGivesTheHotSpot) {
    QByteArray d = test::BuildIco({PlainImage(4, 4, 8)}, {{4, 4}}, {8});
    uint8_t* p = reinterpret_cast<uint8_t*>(d.data());
    PutU16LE(p + 2, 2);
    PutU16LE(p + 6 + 4, 3);
    PutU16LE(p + 6 + 6, 2);
    TMemoryStream s(d);
    s.SetPosition(6);
    // The stream already stands behind the directory header, so the type that marks a cursor is
    // handed over separately.
    TIconDirHeader header{0, 2, 1};
    auto cursor = CursorImageFromEntry<TFileCursorImage>(s, header);
    EXPECT_EQ(cursor->HotSpotX, 3);
    EXPECT_EQ(cursor->HotSpotY, 2);
    // The entry in the file holds 2 in this field, the hot spot's row. Reading 8 shows that the
    // hot spot was taken out before the check rebuilt the entry.
    EXPECT_EQ(cursor->Entry().wBitCount, 8); // rebuilt from the bitmap header
    // The copy keeps the class of the object it was made from, not that of the base class.
    EXPECT_EQ(cursor->CreateCopy()->ClassName(), QStringLiteral("TFileCursorImage"));
}

TEST(IconImage, Descriptions) {
    struct Case {
        int bits;
        const char* shortText;
        const char* longText;
    } cases[] = {{1, "16x16x2", "16x16, 2 colors"},   {4, "16x16x16", "16x16, 16 colors"},
                 {8, "16x16x256", "16x16, 256 colors"}, {16, "16x16x65k", "16x16, 65k colors"},
                 {24, "16x16x16M", "16x16, True Color"}, {32, "16x16x32bpp", "16x16, 32 bpp"}};
    for (const auto& c : cases) {
        auto image = Image(16, 16, c.bits);
        EXPECT_EQ(image->GetShortDescription(), QString::fromLatin1(c.shortText));
        EXPECT_EQ(image->GetDescription(), QString::fromLatin1(c.longText));
        QString size, depth;
        image->GetSizeAndDepthText(&size, &depth);
        // The two separate texts, joined by an x, must give the short description, so a change to
        // the depth wording has to reach both methods.
        EXPECT_EQ(size + "x" + depth, QString::fromLatin1(c.shortText));
    }
    auto packed = Image(48, 48, 32);
    // The mark alone adds the suffix; the data is still the plain bitmap.
    packed->Packed = true;
    EXPECT_EQ(packed->GetDescription(), QStringLiteral("48x48, 32 bpp, packed"));
}

TEST(IconImage, MacMarks) {
    TIconImage i;
    i.SetIcns2xFlag(true);
    // Setting the double-resolution mark sets the first mark too, though the two can be cleared
    // independently.
    EXPECT_TRUE(i.GetIcnsFlag());
    EXPECT_TRUE(i.GetIcns2xFlag());
    i.SetIcnsFlag(false); // keeps the double-resolution mark
    EXPECT_FALSE(i.GetIcnsFlag());
    EXPECT_TRUE(i.GetIcns2xFlag());
    i.SetIcnsFlag(true);
    i.SetIcns2xFlag(false); // keeps the first mark
    EXPECT_TRUE(i.GetIcnsFlag());
    EXPECT_FALSE(i.GetIcns2xFlag());
    i.HotSpotY = 7;
    i.SetIcnsFlag(true); // a plain second value is cleared
    EXPECT_EQ(i.HotSpotY, 0);
}

TEST(IconImage, IsSameImageComparesWithoutChangingEitherImage) {
    // Two 32-bit images differing only in the colour of fully transparent pixels.
    auto made = [](uint32_t hidden) {
        // Column 0 is masked and has alpha 0, so its hidden colour must not count. The other
        // columns are the same opaque colour in both images.
        return THandMadeIcon{4, 4, 32, {}, [hidden](int x, int) { return x == 0 ? hidden : 0xFF102030u; },
                         [](int x, int) { return x == 0; }};
    };
    TMemoryStream s1(test::BuildIconDib(made(0x00FFFFFF))), s2(test::BuildIconDib(made(0x00123456)));
    auto a = IconImageFromStream(s1), b = IconImageFromStream(s2);
    // Copies of the bytes taken before the comparison, to show that hidden colours are not evened
    // out in the images themselves.
    const QByteArray da = a->Data(), db = b->Data();
    EXPECT_TRUE(a->IsSameImage(*b));
    EXPECT_EQ(a->Data(), da);
    EXPECT_EQ(b->Data(), db);
    // Its blue is one higher (0x31 against 0x30) and no column is masked.
    auto c = Image(4, 4, 32, 0xFF102031u);
    EXPECT_FALSE(a->IsSameImage(*c));

    // Other depths compare decoded pixels and masks: the same picture with different palettes.
    THandMadeIcon p1{3, 2, 4, {0x000000, 0x0000FF}, [](int x, int) { return uint32_t(x & 1); }, nullptr};
    THandMadeIcon p2{3, 2, 4, {0x0000FF, 0x000000}, [](int x, int) { return uint32_t(~x & 1); }, nullptr};
    TMemoryStream q1(test::BuildIconDib(p1)), q2(test::BuildIconDib(p2));
    auto e = IconImageFromStream(q1), f = IconImageFromStream(q2);
    EXPECT_TRUE(e->IsSameImage(*f));
    // Colours and palette stay as they were; the mask on column 2 alone must make the images
    // differ.
    p2.masked = [](int x, int) { return x == 2; };
    TMemoryStream q3(test::BuildIconDib(p2));
    EXPECT_FALSE(e->IsSameImage(*IconImageFromStream(q3)));
    // Two images without data are equal, but one without data never equals one that has some.
    TIconImage none1, none2;
    EXPECT_TRUE(none1.IsSameImage(none2));
    EXPECT_FALSE(none1.IsSameImage(*e));
}

TEST(IconImage, RecordsAndComponentData) {
    auto image = Image(5, 3, 24, 0x112233);
    image->HotSpotX = 1;
    image->HotSpotY = -2;
    TMemoryStream s;
    image->WriteToStream(s);
    TIconImage empty;
    empty.WriteToStream(s);
    // A record with data has 13 bytes in front of it, while an image without data takes a single
    // byte.
    EXPECT_EQ(s.Size(), 1 + 12 + image->Data().size() + 1);
    s.SetPosition(0);
    TIconImage back, back2;
    back.ReadFromStream(s);
    EXPECT_TRUE(SameIconImages(back, *image));
    back2.ReadFromStream(s);
    EXPECT_FALSE(back2.HasData());
    s.SetPosition(0);
    TIconImage::SkipIconImageRecord(s);
    // Skipping stops exactly where the empty image's record begins, just as reading the first
    // record does.
    EXPECT_EQ(s.Position(), 13 + image->Data().size());

    // A record cut short: no data, nothing raised.
    TMemoryStream cut(s.Bytes().left(40));
    TIconImage partial;
    partial.ReadFromStream(cut);
    EXPECT_FALSE(partial.HasData());
    // The entry's byte count has to agree with the missing data.
    EXPECT_EQ(partial.Entry().dwBytesInRes, 0u);

    // A packed bitmap image is written as PNG.
    image->Packed = true;
    TMemoryStream ps;
    image->WriteToStream(ps);
    ps.SetPosition(0);
    TIconImage fromPacked;
    fromPacked.ReadFromStream(ps);
    EXPECT_TRUE(fromPacked.IsPNG());

    // Component data keeps the hot spot.
    TIcon icon;
    icon.Images().Add(image->CreateCopy());
    // An image without data still takes its place in the list, so the count and the indices
    // survive the round trip.
    icon.Images().Add(std::make_unique<TFileIconImage>());
    TMemoryStream cs;
    TWriter writer(cs);
    icon.WriteComponentData(writer);
    cs.SetPosition(0);
    TReader reader(cs);
    TIcon icon2;
    icon2.ReadComponentData(reader);
    ASSERT_EQ(icon2.Images().Count(), 2);
    // The hot spot is signed; a negative row must come back as it was.
    EXPECT_EQ(icon2.Images()[0]->HotSpotY, -2);
    EXPECT_TRUE(SameIconImages(*icon2.Images()[0], *icon.Images()[0]));
    EXPECT_FALSE(icon2.Images()[1]->HasData());

    // A count larger than the stream can hold is refused before anything is made.
    TMemoryStream bad;
    TWriter w2(bad);
    // The stream ends right after this count, so there is no data for even one image.
    w2.WriteInteger(1000000);
    bad.SetPosition(0);
    TReader r2(bad);
    EXPECT_THROW(icon2.ReadComponentData(r2), EReadError);
}

TEST(IconImage, MoveImageToAndAssign) {
    auto a = Image(4, 4, 8, 3);
    a->HotSpotX = 5;
    a->Packed = true;
    const QByteArray data = a->Data();
    TIconImage b;
    // Moving hands over the data and the hot spot and empties the source, entry included. The
    // packed mark is not carried along, whereas AssignTo below copies it too and leaves its source
    // intact.
    a->MoveImageTo(b);
    EXPECT_FALSE(a->HasData());
    EXPECT_EQ(a->Entry().dwBytesInRes, 0u);
    EXPECT_EQ(b.Data(), data);
    EXPECT_EQ(b.HotSpotX, 5);
    EXPECT_FALSE(b.Packed);
    TIconImage c;
    b.Packed = true;
    b.AssignTo(c);
    EXPECT_TRUE(SameIconImages(b, c));
    EXPECT_TRUE(c.Packed);
}

TEST(IconImage, LoadDataAndOldLayout) {
    const QByteArray image = PlainImage(4, 4, 4, 5);
    TMemoryStream withHot;
    // With true as the second argument, two 16-bit values in front of the image are read as the
    // hot spot. Saving writes them back, so the bytes match the input.
    withHot.WriteI16LE(7);
    withHot.WriteI16LE(8);
    withHot.WriteBytes(image);
    withHot.SetPosition(0);
    TIconImage i;
    i.LoadDataFromStream(withHot, true);
    EXPECT_EQ(i.HotSpotX, 7);
    EXPECT_EQ(i.Data(), image);
    TMemoryStream again;
    i.SaveDataToStream(again);
    EXPECT_EQ(again.Bytes(), withHot.Bytes());

    // The old layout has 18 bytes in front of the image, with its byte count at offset 10. The
    // others are zero here, so the bit count of 4 must come from the bitmap header.
    QByteArray old(18, '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(old.data()) + 10, uint32_t(image.size()));
    TMemoryStream oldStream(old + image);
    TIconImage o;
    o.LoadOldIcon(oldStream);
    EXPECT_EQ(o.Data(), image);
    EXPECT_EQ(o.Entry().wBitCount, 4);
    // A byte count past the end leaves the image without data.
    TMemoryStream shortOld(old + image.left(10));
    TIconImage s;
    s.LoadOldIcon(shortOld);
    EXPECT_FALSE(s.HasData());
}

} // namespace
} // namespace glint
