// The animated cursor project: one rate per image through every change, and its flag-4 stream.
#include "graphics/bitmapops.h"
#include "iconformats/aniproject.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "tests/iconformats/icontestutil.h"
#include <gtest/gtest.h>

namespace glint {
namespace {

// Checks that a project keeps one rate per image whatever is done to its images, and that rates
// and texts survive saving, loading and assignment. Fill gives each image its own width and rate,
// and after a change the tests compare the two lists side by side. The stream tests save a project
// to bytes, patch the flag byte or the extension behind the images, and load the result into
// another project. Loading into one that already has contents shows what is replaced and what is
// kept.
std::unique_ptr<TIconImage> Frame(int w, uint32_t value) { return test::SolidImage(w, w, 24, value); }

// Reads the list through Count(), so a rate too many or too few shows up as a difference in
// length.
std::vector<int32_t> RatesOf(const TAniProject& p) {
    std::vector<int32_t> r;
    for (int i = 0; i < p.Rates.Count(); ++i) r.push_back(p.Rates.GetItem(i));
    return r;
}

// Width stands for identity: an image keeps it wherever it is moved.
std::vector<int> WidthsOf(const TAniProject& p) {
    std::vector<int> w;
    for (const auto& image : p.Icon().Images()) w.push_back(image->GetWidth());
    return w;
}

QByteArray Saved(TAniProject& p) {
    TMemoryStream s;
    p.SaveToStream(s);
    return s.Bytes();
}

// Takes raw bytes, so patched files and those written by other classes go through the same path.
void Load(TAniProject& p, const QByteArray& bytes) {
    TMemoryStream s(bytes);
    p.LoadFromStream(s);
}

// Frames of widths 1..n with rates 11, 12, ...
void Fill(TAniProject& p, int n) {
    // The images come first, because adding one creates the rate entry that SetItem then
    // overwrites. The project must be empty at the start, as the rates are set from index 0.
    for (int i = 1; i <= n; ++i) p.AddImage(Frame(i, 0));
    for (int i = 0; i < n; ++i) p.Rates.SetItem(i, 10 + i + 1);
}

// Starts with the default: an added image gets rate 10, and deleting an image takes its rate away
// too. The table then covers the other changes on three images with rates 11, 12 and 13.
TEST(AniProject, RatesFollowTheImages) {
    TAniProject p;
    p.AddImage(Frame(4, 1));
    p.AddImage(Frame(5, 2));
    EXPECT_EQ(RatesOf(p), (std::vector<int32_t>{10, 10}));
    p.DeleteImage(0);
    EXPECT_EQ(RatesOf(p), (std::vector<int32_t>{10}));

    struct Case {
        const char* what;
        std::function<void(TAniProject&)> change;
        std::vector<int> widths;
        std::vector<int32_t> rates;
    };
    // Inserting at index 1 copies the rate found there, so 12 appears twice. Index 7 lies past the
    // end, where there is no rate to copy, and the image is appended with 10.
    const Case cases[] = {
        {"insert duplicates the rate at the index", [](TAniProject& q) { q.InsertImage(1, Frame(9, 0)); },
         {1, 9, 2, 3}, {11, 12, 12, 13}},
        {"insert past the end appends with the default rate", [](TAniProject& q) { q.InsertImage(7, Frame(9, 0)); },
         {1, 2, 3, 9}, {11, 12, 13, 10}},
        {"move", [](TAniProject& q) { q.MoveImage(0, 2); }, {2, 3, 1}, {12, 13, 11}},
        {"delete", [](TAniProject& q) { q.DeleteImage(1); }, {1, 3}, {11, 13}},
        {"reverse", [](TAniProject& q) { q.ReverseFrames(); }, {3, 2, 1}, {13, 12, 11}},
        {"frames from an icon inserted in reverse inside",
         [](TAniProject& q) {
             TIcon icon;
             icon.Images().Add(Frame(7, 0));
             icon.Images().Add(Frame(8, 0));
             // The outcome is as if each image went in at index 1 in turn: 7 first, then 8 in
             // front of it. Each one copies rate 12 from the index.
             q.InsertFramesFrom(1, icon);
             // The images are moved, not copied, so the icon is empty afterwards.
             EXPECT_EQ(icon.Images().Count(), 0);
         },
         {1, 8, 7, 2, 3}, {11, 12, 12, 12, 13}},
        {"frames from an icon appended in order at the end",
         [](TAniProject& q) {
             TIcon icon;
             icon.Images().Add(Frame(7, 0));
             icon.Images().Add(Frame(8, 0));
             // Index 3 equals the image count, so this is an append: the order 7, 8 stays and both
             // get the default rate.
             q.InsertFramesFrom(3, icon);
         },
         {1, 2, 3, 7, 8}, {11, 12, 13, 10, 10}},
        {"a plain project appended gets the default rate",
         [](TAniProject& q) {
             TIconProject plain;
             plain.AddImage(Frame(6, 0));
             // A default rate of 0 is not passed on to the new image; the expected rate is 10.
             q.DefaultRate = 0;
             q.AppendProject(plain);
         },
         {1, 2, 3, 6}, {11, 12, 13, 10}},
        {"an animation appended brings its rates",
         [](TAniProject& q) {
             TAniProject other;
             other.AddImage(Frame(6, 0));
             // A rate that differs from the default shows that the appended project's own rate is
             // used.
             other.Rates.SetItem(0, 77);
             q.AppendProject(other);
         },
         {1, 2, 3, 6}, {11, 12, 13, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAniProject q;
        Fill(q, 3);
        c.change(q);
        EXPECT_EQ(WidthsOf(q), c.widths);
        EXPECT_EQ(RatesOf(q), c.rates);
        // The stack count has to follow the images as the rates do.
        EXPECT_EQ(q.StackCount(), int(c.widths.size()));
    }
}

TEST(AniProject, StreamKeepsTitleArtistAndRates) {
    TAniProject p;
    Fill(p, 3);
    // The accented letter checks that the title survives its encoding in the stream.
    p.Title = QStringLiteral("Spinner \u00e9");
    p.Artist = QStringLiteral("Me");
    p.RateUnit = 100;
    // Just the last image has a hot spot, so a value stored for the wrong image would be noticed.
    p.Icon().Images()[2]->HotSpotX = 4;
    const QByteArray bytes = Saved(p);
    // Byte 4 is the flag that tells the kinds of project stream apart; 4 announces the extension
    // with texts and rates.
    EXPECT_EQ(int(bytes[4]), 4);
    EXPECT_EQ(p.DefaultRate, 11); // the first rate

    TAniProject back;
    Load(back, bytes);
    EXPECT_EQ(back.Title, p.Title);
    EXPECT_EQ(back.Artist, QStringLiteral("Me"));
    EXPECT_EQ(back.RateUnit, 100);
    EXPECT_EQ(back.DefaultRate, 11);
    EXPECT_EQ(RatesOf(back), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_EQ(back.Icon().Images()[2]->HotSpotX, 4);
    // Saving the loaded project must give the same bytes, which also covers values not compared
    // one by one above.
    EXPECT_EQ(Saved(back), bytes);

    // A plain project reads the same file and passes over the extension.
    TIconProject plain;
    TMemoryStream s(bytes);
    plain.LoadFromStream(s);
    // The reader has to end behind the extension, so that whatever follows in a longer stream
    // starts at the right place.
    EXPECT_EQ(s.Position(), s.Size());
    EXPECT_EQ(plain.Icon().Images().Count(), 3);
    EXPECT_EQ(plain.Icon().Images()[2]->HotSpotX, 4);

    // All rates 10 are still stored.
    TAniProject tens;
    tens.AddImage(Frame(2, 0));
    tens.AddImage(Frame(3, 0));
    const QByteArray t = Saved(tens);
    // The last 16 bytes are the count 2, the rates 10 and 10, and the closing 0, four bytes each.
    EXPECT_EQ(t.right(16), QByteArray("\x02\0\0\0\x0a\0\0\0\x0a\0\0\0\0\0\0\0", 16));
}

// A stream with another flag leaves the project as it was; one without rates gives each image the
// default rate.
TEST(AniProject, OtherFlagsAndPlainStreams) {
    TAniProject p;
    Fill(p, 2);
    QByteArray bytes = Saved(p);
    // Just the flag differs from a good stream, so it alone decides that nothing is loaded. The
    // file has two images and the project three, which makes a load visible.
    for (char flag : {2, 3, 5}) {
        QByteArray other = bytes;
        other[4] = flag;
        TAniProject q;
        Fill(q, 3);
        q.Title = QStringLiteral("kept");
        Load(q, other);
        EXPECT_EQ(q.Icon().Images().Count(), 3);
        EXPECT_EQ(q.Title, QStringLiteral("kept"));
        EXPECT_EQ(RatesOf(q), (std::vector<int32_t>{11, 12, 13}));
    }
    TIcon icon;
    icon.Images().Add(Frame(2, 0));
    icon.Images().Add(Frame(3, 0));
    TMemoryStream ico;
    icon.SaveToStream(ico);
    TAniProject fromIco;
    Load(fromIco, ico.Bytes());
    EXPECT_EQ(RatesOf(fromIco), (std::vector<int32_t>{10, 10}));

    // A flag-1 project gets standard rates.
    TIconProject withHotSpot;
    withHotSpot.AddImage(Frame(2, 0));
    // A hot spot other than 0, 0 is what the plain project needs to store beyond the image itself.
    withHotSpot.Icon().Images()[0]->HotSpotY = 1;
    TMemoryStream s;
    withHotSpot.SaveToStream(s);
    // Goes into the project that held two images, so the rate list must also shrink to one entry.
    Load(fromIco, s.Bytes());
    EXPECT_EQ(RatesOf(fromIco), (std::vector<int32_t>{10}));
}

TEST(AniProject, RateCountIsBoundedByItsBlock) {
    TAniProject p;
    Fill(p, 2);
    const QByteArray good = Saved(p);
    // Extension: L, title (1), artist (1), default, unit, count, rates, 0.
    const int countAt = good.size() - 4 - 2 * 4 - 4;
    // Guards the computed offset. Counted from the end there are 4 bytes of closing 0, 8 of rates
    // and 4 of count, and the count must read 2 before it is patched.
    ASSERT_EQ(good[countAt], 2);
    QByteArray huge = good;
    huge.replace(countAt, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    TAniProject q;
    {
        // The inner block ends the watch right after this load. The count claims 0x7FFFFFFF rates,
        // so reserving room by it would break the 1 MiB limit.
        const test::AllocWatch watch;
        Load(q, huge);
        EXPECT_LT(watch.Largest(), size_t(1) << 20);
    }
    // The two rates really present are still read.
    EXPECT_EQ(RatesOf(q), (std::vector<int32_t>{11, 12}));

    // More rates than images: the surplus goes.
    TAniProject three;
    Fill(three, 3);
    QByteArray more = Saved(three);
    TAniProject one;
    one.AddImage(Frame(1, 0));
    TMemoryStream oneStream;
    one.SaveToStream(oneStream);
    // Same images as "one", the rates of "three".
    const int extAt = int(oneStream.Size()) - (4 + 1 + 1 + 4 + 4 + 4 + 4 + 4);
    // Cuts the 26-byte extension off the one-image stream and puts the 34-byte one of the
    // three-image project in its place. That one brings its own length field along, so the block
    // is consistent in itself and just the rate count disagrees with the images.
    QByteArray mixed = oneStream.Bytes().left(extAt) + more.right(4 + 1 + 1 + 4 + 4 + 4 + 12 + 4);
    Load(q, mixed);
    EXPECT_EQ(q.Icon().Images().Count(), 1);
    EXPECT_EQ(RatesOf(q), (std::vector<int32_t>{11}));

    // No rates stored: the default rate for every image.
    QByteArray none = oneStream.Bytes();
    // The last 12 bytes are count, one rate and the closing 0, so this sets the count to 0.
    none.replace(none.size() - 12, 4, QByteArray("\0\0\0\0", 4));
    // The default rate follows the length (4 bytes) and two empty texts of one byte each. The
    // value 7 differs from the usual 10, so the source of the image's rate is clear.
    none.replace(extAt + 4 + 2, 4, QByteArray("\x07\0\0\0", 4));
    Load(q, none);
    EXPECT_EQ(q.DefaultRate, 7);
    EXPECT_EQ(RatesOf(q), (std::vector<int32_t>{7}));
}

TEST(AniProject, AssignmentKeepsAnimationProperties) {
    TAniProject p;
    Fill(p, 2);
    p.Title = QStringLiteral("T");
    p.Artist = QStringLiteral("A");
    p.RateUnit = 100;
    TAniProject copy;
    // The cast selects the general overload, and the texts, the unit and the rates have to come
    // across all the same.
    copy.Assign(static_cast<const TGraphic&>(p));
    EXPECT_EQ(copy.Title, QStringLiteral("T"));
    EXPECT_EQ(copy.Artist, QStringLiteral("A"));
    EXPECT_EQ(copy.RateUnit, 100);
    EXPECT_EQ(RatesOf(copy), (std::vector<int32_t>{11, 12}));
    EXPECT_EQ(copy.StackCount(), 2);

    TIconProject plain;
    plain.AddImage(Frame(3, 0));
    // A plain project has no such properties, so the old ones must be reset: no title, 60 units
    // per second and rate 10. Keeping the earlier values would describe images that are gone.
    copy.Assign(static_cast<const TGraphic&>(plain));
    EXPECT_TRUE(copy.Title.isEmpty());
    EXPECT_EQ(copy.RateUnit, 60);
    EXPECT_EQ(RatesOf(copy), (std::vector<int32_t>{10}));

    TIcon icon;
    icon.Images().Add(Frame(3, 0));
    icon.Images().Add(Frame(4, 0));
    // An icon resets the properties too: the rates 11 and 12 don't carry over to the two new
    // images.
    p.Assign(icon);
    EXPECT_TRUE(p.Title.isEmpty());
    EXPECT_EQ(RatesOf(p), (std::vector<int32_t>{10, 10}));
}

} // namespace
} // namespace glint
