// Resource payload classes: default items, group and member bookkeeping, sizes and pictures.
#include "iconformats/bitmapfiles.h"
#include "iconformats/iconpicture.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "icontestutil.h"
#include "platform/endian.h"
#include "platform/paintcanvas.h"
#include <QStringList>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// Checks the resource payload classes by building a small module in memory and reading back both
// the objects and the raw bytes they store. The helpers create groups and icons through the class
// factory, which also enters them in the module, so the tests see them again in its resource list.
// Most tests then change items through a group or the module and compare the group's directory
// bytes with what the member images report. Deletion works by index, so an item's index is looked
// up at the moment it is deleted. The factory test instead holds its items itself and follows a
// picture out of an item and back in.
TIconGroupResourceDetails* NewGroup(TResourceModule& m, const QString& name) {
    return static_cast<TIconGroupResourceDetails*>(
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TIconGroupResourceDetails>(), &m, 1033, name));
}

TIconResourceDetails* NewIcon(TResourceModule& m, const QString& name) {
    return static_cast<TIconResourceDetails*>(
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TIconResourceDetails>(), &m, 1033, name));
}

// Lists the items as type/name in module order, so a comparison checks their order as well as
// their presence.
QStringList Items(const TResourceModule& m) {
    QStringList out;
    for (int i = 0; i < m.GetResourceCount(); ++i)
        out << m.GetResourceDetails(i)->ResourceType() + "/" + m.GetResourceDetails(i)->ResourceName();
    return out;
}

int Index(const TResourceModule& m, const TResourceDetails* d) { return m.IndexOfResource(d); }

// Builds only the start of a PNG, 33 bytes with no pixel data, so it serves code that reads the
// header and nothing that unpacks the picture.
QByteArray PngOf(int side) {
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    png.resize(png.size() + 8);
    // PNG numbers are big-endian. The width lies at offset 16, after the 8-byte signature and the
    // chunk's length and tag, and the height at 20.
    PutU32BE(reinterpret_cast<uint8_t*>(png.data()) + 16, uint32_t(side));
    PutU32BE(reinterpret_cast<uint8_t*>(png.data()) + 20, uint32_t(side));
    return png + QByteArray::fromHex("08060000001f15c489");
}

} // namespace

TEST(ResourceGraphics, NewGroupsGetDefaultImagesWithUniqueNames) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    TIconGroupResourceDetails* first = NewGroup(m, "A");
    TIconGroupResourceDetails* second = NewGroup(m, "B");
    // Creating a group also creates its first image, placed right after it. Image numbers are
    // unique across the module, not within a group, so B's image is 2.
    EXPECT_EQ(Items(m), QStringList({"14/A", "3/1", "14/B", "3/2"}));
    for (auto [group, id] : {std::pair{first, 1}, std::pair{second, 2}}) {
        ASSERT_EQ(group->GetImageCount(), 1);
        EXPECT_EQ(group->GetImageId(0), id);
        // A group's data is a 6-byte header followed by 14-byte entries, so this points at the
        // first entry.
        const uint8_t* e = reinterpret_cast<const uint8_t*>(group->Data().Memory()) + 6;
        EXPECT_EQ(e[0], 32);
        EXPECT_EQ(e[1], 32);
        EXPECT_EQ(e[2], 16);
        EXPECT_EQ(GetU16LE(e + 6), 4);
        TIconCursorResourceDetails* image = group->GetImage(0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(GetU32LE(e + 8), uint32_t(image->Data().Size()));
        EXPECT_EQ(image->GetWidth(), 32);
        EXPECT_EQ(image->GetHeight(), 32);
        EXPECT_EQ(image->GetPixelFormat(), pf4bit);
    }
    // The default image is a valid 16-colour icon image: header, table, rows, opaque-free mask.
    EXPECT_EQ(first->GetImage(0)->Data().Size(), 40 + 64 + 512 + 128);
    // A new cursor group: cursor entries of 16-bit sides and a hot spot in its image.
    auto* cursors = static_cast<TCursorGroupResourceDetails*>(
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TCursorGroupResourceDetails>(), &m, 1033, "C"));
    TIconCursorResourceDetails* cursor = cursors->GetImage(0);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->ResourceType(), "1");
    // Cursor data begins with the hot spot, ahead of the bitmap header. Its x is 16, the middle of
    // a 32-pixel side.
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(cursor->Data().Memory())), 16);
    EXPECT_EQ(cursor->GetWidth(), 32);
    // With 16-bit sides the height starts 2 bytes into the entry, where an icon entry has its
    // colour count.
    EXPECT_EQ(GetU16LE(reinterpret_cast<const uint8_t*>(cursors->Data().Memory()) + 6 + 2), 32);
}

TEST(ResourceGraphics, DeletingKeepsGroupsAndMembersConsistent) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    // The only image of a group takes the group with it.
    TIconGroupResourceDetails* lone = NewGroup(m, "LONE");
    m.DeleteResource(Index(m, lone->GetImage(0)));
    EXPECT_EQ(m.GetResourceCount(), 0);

    // A group of three images leaves none of them.
    TIconGroupResourceDetails* three = NewGroup(m, "THREE");
    three->AddImage(*NewIcon(m, "2"));
    three->AddImage(*NewIcon(m, "3"));
    NewGroup(m, "OTHER");
    EXPECT_EQ(three->GetImageCount(), 3);
    m.DeleteResource(Index(m, three));
    // The module was empty, so THREE's own image took 1, the added ones are 2 and 3, and OTHER's
    // image got 4. One deletion removes the group and its three members.
    EXPECT_EQ(Items(m), QStringList({"14/OTHER", "3/4"}));

    // One image of two leaves the group with the other.
    TIconGroupResourceDetails* two = NewGroup(m, "TWO");
    TIconResourceDetails* extra = NewIcon(m, "9");
    two->AddImage(*extra);
    // Deleting an image must also take its entry out of the group, or the count below would stay
    // at 2.
    m.DeleteResource(Index(m, extra));
    ASSERT_EQ(two->GetImageCount(), 1);
    // TWO's default image is 5, although 1 to 3 are free again.
    EXPECT_EQ(two->GetImageId(0), 5);

    // A member that is missing, or claimed by an earlier group, does not stop the deletion.
    TIconGroupResourceDetails* dangling = NewGroup(m, "DANGLING");
    const int member = dangling->GetImageId(0);
    TIconResourceDetails* shared = NewIcon(m, "20");
    dangling->AddImage(*shared);
    // Icon 20 now has an entry in two groups, and OTHER stands earlier in the module than
    // DANGLING.
    static_cast<TIconGroupResourceDetails*>(m.FindResource("14", "OTHER"))->AddImage(*shared);
    const int before = m.GetResourceCount();
    // Remove the default member without telling the group.
    m.DeleteResource(Index(m, m.FindResource("3", QString::number(member))));
    dangling->AddImage(*NewIcon(m, "21"));
    TMemoryStream directory(dangling->Data().Bytes());
    // The member's number fills the last two bytes of a 14-byte entry, so the first entry's number
    // is at 6 + 12.
    PutU16LE(reinterpret_cast<uint8_t*>(directory.Memory()) + 6 + 12, 999); // a member that does not exist
    dangling->ChangeData(directory);
    m.DeleteResource(Index(m, dangling));
    EXPECT_EQ(m.FindResource("14", "DANGLING"), nullptr);
    EXPECT_EQ(m.FindResource("3", "21"), nullptr);
    // Since the count was taken, the default member went, 21 came, and then the group and 21 went,
    // so the total is at least two lower. Whether 20 stays is left open here.
    EXPECT_LT(m.GetResourceCount(), before);
}

TEST(ResourceGraphics, EntriesOfPackedAndLargeImages) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    TIconGroupResourceDetails* group = NewGroup(m, "G");
    struct Case { QByteArray data; int width, height, bits, colours; TPixelFormat format; };
    THandMadeIcon big{256, 256, 8, std::vector<uint32_t>(256, 0), [](int, int) { return 0u; }, {}};
    // Five colours in a 4-bit image: the entry must give the length of the colour table, 5, and
    // not the 16 that the depth allows.
    THandMadeIcon small{16, 16, 4, std::vector<uint32_t>(5, 0), [](int, int) { return 0u; }, {}};
    const Case cases[] = {
        {PngOf(256), 256, 256, 32, 0, pf32bit},
        {PngOf(48), 48, 48, 32, 0, pf32bit},
        {BuildIconDib(big), 256, 256, 8, 0, pf8bit},
        {BuildIconDib(small), 16, 16, 4, 5, pf4bit},
    };
    for (const Case& c : cases) {
        // The group refers to its members by number, so each image needs a name no other icon has.
        TIconResourceDetails* image = NewIcon(m, m.GetUniqueResourceName("3"));
        TMemoryStream s(c.data);
        image->ChangeData(s);
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
        EXPECT_EQ(image->GetPixelFormat(), c.format);
        group->AddImage(*image);
        // Takes the last entry, the one just added. The default image holds the first, so the
        // first case is read at 6 + 14 = 20. The pointer is fetched anew each time because adding
        // an image changes the group's data.
        const uint8_t* e = reinterpret_cast<const uint8_t*>(group->Data().Memory()) + 6 + 14 * (group->GetImageCount() - 1);
        // A side is one byte in the entry, so 256 is stored as 0 while 48 stays 48.
        EXPECT_EQ(e[0], uint8_t(c.width));
        EXPECT_EQ(e[1], uint8_t(c.height));
        EXPECT_EQ(e[2], c.colours);
        EXPECT_EQ(GetU16LE(e + 4), 1);
        EXPECT_EQ(GetU16LE(e + 6), c.bits);
        EXPECT_EQ(GetU32LE(e + 8), uint32_t(c.data.size()));
    }
    // Formats icons cannot have.
    TIconResourceDetails* odd = NewIcon(m, "99");
    THandMadeIcon two{8, 8, 4, {0}, [](int, int) { return 0u; }, {}};
    QByteArray data = BuildIconDib(two);
    // Offset 14 of the bitmap header holds the bits per pixel. The data is accepted with a depth
    // of 2, and the error comes only when the pixel format is asked for.
    PutU16LE(reinterpret_cast<uint8_t*>(data.data()) + 14, 2);
    TMemoryStream s(data);
    odd->ChangeData(s);
    EXPECT_THROW(odd->GetPixelFormat(), EInvalidGraphic);
}

TEST(ResourceGraphics, FactoryAndBitmapPictures) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    // A bitmap file in a named type is a DIB item, unless its header is the 12-byte core header.
    TBitmap b(3, 2, pf24bit);
    b.Canvas().SetPixel(1, 0, clRed);
    TMemoryStream file;
    b.SaveToStream(file);
    const QByteArray bmp = file.Bytes();
    QByteArray core = bmp;
    // The bitmap header's size follows the 14-byte file header. Only this field differs between
    // the two inputs, so it alone decides which class the factory picks.
    PutU32LE(reinterpret_cast<uint8_t*>(core.data()) + 14, 12);
    auto dib = TResourceDetails::CreateResourceDetails(&m, 1033, "1", "PICTURE", bmp.size(),
                                                       reinterpret_cast<const uint8_t*>(bmp.constData()));
    auto notDib = TResourceDetails::CreateResourceDetails(&m, 1033, "1", "PICTURE", core.size(),
                                                          reinterpret_cast<const uint8_t*>(core.constData()));
    ASSERT_NE(dynamic_cast<TDIBResourceDetails*>(dib.get()), nullptr);
    EXPECT_EQ(dynamic_cast<TDIBResourceDetails*>(notDib.get()), nullptr);
    auto* d = static_cast<TDIBResourceDetails*>(dib.get());
    EXPECT_EQ(d->GetWidth(), 3);
    EXPECT_EQ(d->GetPixelFormat(), pf24bit);
    auto picture = d->GetImage();
    auto* fix = dynamic_cast<TBitmapFix32*>(picture.get());
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->Bitmap().Canvas().Pixel(1, 0), clRed);

    // A bitmap item (no file header) shows the same picture, and takes one back without header.
    const QByteArray body = bmp.mid(14);
    auto plain = TResourceDetails::CreateResourceDetails(&m, 1033, "1", "2", body.size(),
                                                         reinterpret_cast<const uint8_t*>(body.constData()));
    auto* bitmap = dynamic_cast<TBitmapResourceDetails*>(plain.get());
    ASSERT_NE(bitmap, nullptr);
    auto shown = bitmap->GetImage();
    EXPECT_EQ(static_cast<TBitmapFix32*>(shown.get())->Bitmap().Canvas().Pixel(1, 0), clRed);
    bitmap->SetImage(*shown);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    // These bytes are 40 in little-endian order, the size of the bitmap header, which shows that
    // no file header was written in front of it.
    EXPECT_EQ(bitmap->Data().Bytes().left(4), QByteArray::fromHex("28000000"));
}

TEST(ResourceGraphics, IconPicturesRoundTrip) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    TIconResourceDetails* icon = NewIcon(m, "1");
    // Colour indexes run 0, 1, 2 along the diagonals, and the mask makes the two leftmost columns
    // transparent.
    THandMadeIcon s{16, 16, 4, {0x000000, 0x0000FF, 0xFFFFFF}, [](int x, int y) { return uint32_t((x + y) % 3); },
                [](int x, int) { return x < 2; }};
    TMemoryStream data(BuildIconDib(s));
    icon->ChangeData(data);
    auto picture = icon->GetImage();
    auto* ex = dynamic_cast<TExIcon*>(picture.get());
    ASSERT_NE(ex, nullptr);
    EXPECT_EQ(ex->Width(), 16);
    TBitmap shown;
    ex->AssignTo(shown);
    // Pixels 0 and 3 of the top row both have index 0, but only pixel 0 is masked. One must show
    // the transparent colour and the other black, so the mask is told apart from the colour.
    EXPECT_EQ(shown.Canvas().Pixel(0, 0), ex->TransparentColor);
    // Pixel 4 has index 4 % 3 = 1. TColor keeps blue in its high byte, so the table's 0x0000FF
    // reads as 0xFF0000.
    EXPECT_EQ(shown.Canvas().Pixel(4, 0), TColor(0xFF0000)); // index 1 = blue in the colour table
    EXPECT_EQ(shown.Canvas().Pixel(3, 0), clBlack);
    TIconResourceDetails* copy = NewIcon(m, "2");
    copy->SetImage(*picture);
    // Compares the colour table, pixel rows and mask, leaving out the 40-byte header.
    EXPECT_EQ(copy->Data().Bytes().mid(40), icon->Data().Bytes().mid(40));
    TExIcon empty;
    EXPECT_THROW(copy->SetImage(empty), EInvalidGraphic);
}

TEST(ResourceGraphics, LookupIndexFindsWhatTheScanFinds) {
    TPEResourceModule m;
    m.InitEmptyImage(".rsrc");
    NewGroup(m, "ONE");
    TIconResourceDetails* first = NewIcon(m, "7");
    TIconResourceDetails* second = NewIcon(m, "8");
    second->SetResourceName("7"); // two items of one type and name: the first counts
    NewGroup(m, "Two");
    struct Query {
        const char* type;
        const char* name;
    };
    const Query queries[] = {{"3", "7"}, {"14", "ONE"}, {"14", "Two"}, {"14", "TWO"}, {"3", "9"}, {"14", "7"}, {"", ""}};
    std::vector<TResourceDetails*> scanned;
    // These answers are taken before any index exists and serve as the reference for the indexed
    // lookups. The queries include a duplicate name, names differing only in case, and a name
    // under the wrong type.
    for (const Query& q : queries) scanned.push_back(m.FindResource(q.type, q.name));
    EXPECT_EQ(scanned[0], first);
    {
        const TResourceModule::TLookupIndex outer(m);
        // A second index on the same module checks that they can be nested. Both end with this
        // block, before the module is changed below.
        const TResourceModule::TLookupIndex inner(m);
        for (size_t k = 0; k < std::size(queries); ++k)
            EXPECT_EQ(m.FindResource(queries[k].type, queries[k].name), scanned[k]) << queries[k].type << "/" << queries[k].name;
    }
    // Without an index the module's changes show again.
    m.DeleteResource(Index(m, first));
    // With the first 7 gone, the lookup must reach the second one, which it had hidden.
    EXPECT_EQ(m.FindResource("3", "7"), second);
}
