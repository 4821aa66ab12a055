// The Mac icon reader on hand-built files: element kinds, pairing, damaged lengths and
// elements, resource forks and AppleDouble files, marks on import.
#include "iconformats/macwinicon.h"
#include "icns_builder.h"
#include "support/AllocWatch.h"
#include "support/Raises.h"

#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "iconformats/jpeg2000bitmap.h"
#include "iconformats/pngimage.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace glint;
using namespace glint::test;

namespace {

TIcnsImages Read(const QByteArray& file) {
    TIcnsImages images;
    ReadMacIconData(file, images);
    return images;
}

uint8_t Alpha(const TBitmap& b, int x, int y) { return b.ScanLine(y)[4 * x + 3]; }
// Colour value (red in byte 0) of any pixel.
TColor At(const TBitmap& b, int x, int y) { return ReadColor(b, x, y); }

// The cast keeps the low byte, so f may run past 255: i * 7 at i = 100 is 700 and is stored as
// 188.
QByteArray Samples(int n, const std::function<int(int)>& f) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = char(f(i));
    return b;
}

// The three channels follow one another instead of alternating by pixel. Pixel i has red i, green
// 3 * i and blue 255 - i, all modulo 256, so exchanged channels would show.
QByteArray Rle24(int n) {
    return RleLiteral(Samples(n, [](int i) { return i; })) + RleLiteral(Samples(n, [](int i) { return i * 3; })) +
           RleLiteral(Samples(n, [](int i) { return 255 - i; }));
}

// A 32 x 32 1-bit element: image black on the left half; mask opaque in the top half.
QByteArray Mono32() {
    // Each row takes 4 bytes, 128 for the image and then 128 for the mask. A set bit is black in
    // the image and opaque in the mask, so the four quarters of the picture cover every
    // combination of the two.
    QByteArray image, mask;
    for (int y = 0; y < 32; ++y) {
        image += QByteArray("\xFF\xFF\x00\x00", 4);
        mask += y < 16 ? QByteArray(4, '\xFF') : QByteArray(4, '\0');
    }
    return image + mask;
}

TEST(MacIconRead, TwentyFourBitElementsTakeTheirAlphaFromTheBestMask) {
    const QByteArray l8mk = IcnsElement("l8mk", Samples(1024, [](int i) { return i * 7; }));
    struct Case {
        const char* what;
        QByteArray file;
        QString name;
        std::function<int(int x, int y)> alpha;
        bool monoMask;
    } cases[] = {
        {"8-bit mask", IcnsFile({IcnsElement("il32", Rle24(1024)), l8mk}), "il32/l8mk",
         [](int x, int y) { return (y * 32 + x) * 7 % 256; }, false},
        {"1-bit mask", IcnsFile({IcnsElement("il32", Rle24(1024)), IcnsElement("ICN#", Mono32())}), "il32/icn#",
         [](int, int y) { return y < 16 ? 255 : 0; }, true},
        {"no mask", IcnsFile({IcnsElement("il32", Rle24(1024))}), "il32/?", [](int, int) { return 255; }, false},
        {"it32 alone", IcnsFile({IcnsElement("it32", QByteArray(4, '\0') + Rle24(128 * 128))}), "it32/?",
         [](int, int) { return 255; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TIcnsImages r = Read(c.file);
        // Only a lower bound, because "ICN#" is a picture of its own besides lending its mask to
        // "il32".
        ASSERT_GE(r.Count(), 1);
        EXPECT_EQ(r.Types[0], c.name);
        const TBitmap& b = *r.Images[0];
        ASSERT_EQ(b.PixelFormat(), pf32bit);
        for (auto [x, y] : {std::pair{0, 0}, {5, 3}, {31, 31}}) {
            // The sample number depends on the real width: in the 128-pixel "it32" the point (5,
            // 3) is sample 389, so red is 133, green 1167 - 1024 = 143 and blue 255 - 389 + 256 =
            // 122.
            const int i = y * b.Width() + x;
            EXPECT_EQ(At(b, x, y), TColor(uint8_t(i) | uint8_t(i * 3) << 8 | uint8_t(255 - i) << 16)) << x << "," << y;
            EXPECT_EQ(Alpha(b, x, y), c.alpha(x, y)) << x << "," << y;
        }
        // An 8-bit mask ends up in the alpha alone and leaves the mask null; the 1-bit one sets
        // the alpha and is also kept as a bitmap.
        EXPECT_EQ(r.Masks[0] != nullptr, c.monoMask);
        if (c.monoMask) {
            EXPECT_EQ(At(*r.Masks[0], 3, 3), TColor(0)) << "opaque";
            EXPECT_EQ(At(*r.Masks[0], 3, 20), TColor(0xFFFFFF)) << "transparent";
        }
    }
}

TEST(MacIconRead, OneMaskServesEveryImageOfItsSizeAsItsOwnCopy) {
    const QByteArray icl8 = Samples(1024, [](int i) { return i % 7 == 0 ? 0 : 5; });
    // Two pixels share a byte, the left one in the high half: 0x3C gives index 3 at even x and 12
    // at odd x.
    const QByteArray icl4 = Samples(512, [](int) { return 0x3C; });
    const TIcnsImages r = Read(IcnsFile({IcnsElement("icn#", Mono32()), IcnsElement("icl8", icl8), IcnsElement("icl4", icl4)}));
    ASSERT_EQ(r.Count(), 3);
    EXPECT_EQ(r.Types, QStringList({"icn#", "icl8/icn#", "icl4/icn#"}));
    EXPECT_EQ(r.Images[0]->PixelFormat(), pf1bit);
    EXPECT_EQ(r.Images[1]->PixelFormat(), pf8bit);
    EXPECT_EQ(r.Images[2]->PixelFormat(), pf4bit);
    std::set<const TBitmap*> masks;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(r.Masks[size_t(i)], nullptr);
        masks.insert(r.Masks[size_t(i)].get());
        EXPECT_EQ(At(*r.Masks[size_t(i)], 0, 0), TColor(0));
        EXPECT_EQ(At(*r.Masks[size_t(i)], 0, 31), TColor(0xFFFFFF));
    }
    EXPECT_EQ(masks.size(), 3u) << "each image owns its mask";

    // 1-bit: black where the Mac bit is set, white where clear and opaque, black where masked.
    EXPECT_EQ(At(*r.Images[0], 2, 2), TColor(0));
    EXPECT_EQ(At(*r.Images[0], 20, 2), TColor(0xFFFFFF));
    EXPECT_EQ(At(*r.Images[0], 20, 20), TColor(0));
    // Indexed pixels read through the Mac palettes, their colours under the mask unchanged.
    TListLongint mac256, mac16;
    GetNamedPalette(mac256, "Mac OS");
    GetNamedPalette(mac16, "Mac OS (16 colors)");
    // Pixel (1, 31) is sample 31 * 32 + 1 = 993, which leaves 6 when divided by 7 and so has index
    // 5. Pixel (0, 0) is a multiple of 7 and has index 0.
    EXPECT_EQ(At(*r.Images[1], 1, 31), TColor(mac256.GetItem(5)));
    EXPECT_EQ(At(*r.Images[1], 0, 0), TColor(mac256.GetItem(0)));
    EXPECT_EQ(At(*r.Images[2], 0, 31), TColor(mac16.GetItem(3)));
    EXPECT_EQ(At(*r.Images[2], 1, 31), TColor(mac16.GetItem(12)));
}

QByteArray PngOf(int w, int h, TColor colour) {
    TBitmap b(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = b.ScanLine(y) + 4 * x;
            // Rows of a 32-bit bitmap hold blue, green, red, alpha, while a TColor has red in its
            // low byte: 0x0000FF becomes the bytes 0, 0, 255, 255, an opaque red.
            p[0] = uint8_t(colour >> 16), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour), p[3] = 255;
        }
    TPNGImage png;
    png.Assign(b);
    TMemoryStream out;
    png.SaveToStream(out);
    return out.Bytes();
}

// Damaged lengths end the reading, keeping what was read; damaged pictures are skipped.
TEST(MacIconRead, WalksElementsByTheirLengthsAndStopsAtDamage) {
    const QByteArray icl8 = IcnsElement("icl8", QByteArray(1024, '\x10'));
    const QByteArray icl4 = IcnsElement("icl4", QByteArray(512, '\x21'));
    const QByteArray ics8 = IcnsElement("ics8", QByteArray(256, '\x30'));
    // The first 60 bytes still hold the PNG signature and header chunk (8 + 25 bytes), so the data
    // looks like a PNG and fails only further on.
    const QByteArray badPng = IcnsElement("icp5", PngOf(32, 32, 0x0000FF).left(60));
    const QByteArray badJp2 = IcnsElement("ic07", QByteArray("not a JPEG 2000 stream at all"));
    QByteArray pastEnd = ics8;
    // Bytes 4 to 7 of an element are its big-endian length, which includes the 8-byte header.
    // 100000 therefore points past the end, and the 7 set below does not even cover the header.
    PutU32BE(reinterpret_cast<uint8_t*>(pastEnd.data()) + 4, 100000);
    QByteArray shortLength = ics8;
    PutU32BE(reinterpret_cast<uint8_t*>(shortLength.data()) + 4, 7);
    QByteArray shortTotal = IcnsFile({icl8, icl4});
    // The container's own length now covers its header and "icl8" only, so "icl4" lies outside
    // although its bytes are present.
    PutU32BE(reinterpret_cast<uint8_t*>(shortTotal.data()) + 4, uint32_t(8 + icl8.size()));

    // A name ending in "/?" belongs to an image without a mask. A bad length leaves no way to find
    // the next element, so what follows is lost; a bad picture with a sound length is stepped over
    // and "icl4" behind it is still read.
    struct Case {
        const char* what;
        QByteArray file;
        QStringList types;
    } cases[] = {
        {"info, name, toc and unknown passed over",
         IcnsFile({IcnsElement("info", QByteArray(13, 'i')), icl8, IcnsElement("name", "x"), IcnsElement("TOC ", QByteArray(8, 0)),
                   IcnsElement("abcd", "zz"), icl4}),
         {"icl8/?", "icl4/?"}},
        {"upper and lower case", IcnsFile({IcnsElement("ICL8", QByteArray(1024, '\x10')), icl4}), {"icl8/?", "icl4/?"}},
        {"wrong data length ignored", IcnsFile({IcnsElement("icl8", QByteArray(1023, 0)), icl4}), {"icl4/?"}},
        {"length below 8", IcnsFile({icl8, shortLength, icl4}), {"icl8/?"}},
        {"length past the end", IcnsFile({icl8, pastEnd}), {"icl8/?"}},
        {"total length ends the container", shortTotal, {"icl8/?"}},
        {"damaged PNG and JPEG 2000 skipped", IcnsFile({icl8, badPng, badJp2, icl4}), {"icl8/?", "icl4/?"}},
        {"truncated file", IcnsFile({icl8, icl4}).left(8 + icl8.size() + 100), {"icl8/?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.file).Types, c.types);
    }
}

TEST(MacIconRead, ADamagedPictureAloneRaisesItsOwnError) {
    const QByteArray badPng = PngOf(32, 32, 0xFF).left(60);
    // The expected text is taken from the PNG reader itself on the same bytes, so the test does
    // not depend on the wording, only on the error passing through unchanged.
    const QString pngMessage = MessageOf<Exception>([&] {
        TPNGImage png;
        TSpanStream in(badPng);
        png.LoadFromStream(in);
    });
    EXPECT_EQ(MessageOf<Exception>([&] { Read(IcnsFile({IcnsElement("icp5", badPng)})); }), pngMessage);
    EXPECT_EQ(MessageOf<EJpeg2000Error>([] { Read(IcnsFile({IcnsElement("ic08", QByteArray(40, 'j'))})); }),
              QString("JPEG 2000 image decoding failed"));
    EXPECT_EQ(Read(QByteArray("icns")).Count(), 0);
    EXPECT_EQ(Read(QByteArray()).Count(), 0);
}

// Runs that pass a channel's end lose their surplus; a channel the data does not reach keeps the
// fill (the it32, ic04 and ic05 header word; opaque black otherwise).
TEST(MacIconRead, RunLengthChannelsAndFillWords) {
    // A byte from 0x80 up repeats the next one that many times less 125, so 0xFF means 130. Two
    // such runs make 260 samples, 4 more than the red channel holds. The surplus must not spill
    // into green, whose first sample is the literal 0x4D; the rest stays 0.
    const QByteArray is32 = QByteArray("\xFF\x0A\xFF\x0A", 4) + QByteArray("\x00\x4D", 2);
    // The first word fills blue 0x11, green 0x22, red 0x33 and alpha 0x44. The data then sets all
    // of red to 0x50 and, with a run of 0x81 - 125 = 4, the first four greens to 0x60. From the
    // fifth pixel on green is still 0x22, and blue and alpha keep their fill throughout.
    const QByteArray ic04 = QByteArray("\x11\x22\x33\x44", 4) + RleLiteral(QByteArray(256, '\x50')) + QByteArray("\x81\x60", 2);
    const QByteArray ic05 = QByteArray("\x01\x02\x03\x04", 4) + RleLiteral(QByteArray(1024, 1)) +
                            RleLiteral(QByteArray(1024, 2)) + RleLiteral(QByteArray(1024, 3)) + RleLiteral(QByteArray(1024, 4));
    struct Case {
        const char* type;
        QByteArray data;
        int size;
        uint32_t first, second;  // raw pixels (A, R, G, B from the high byte) at (0, 0) and from (5, 0) on
    } cases[] = {
        {"is32", is32, 16, 0xFF0A4D00u, 0xFF0A0000u},
        {"ic04", ic04, 16, 0x44506011u, 0x44502211u},
        {"ic05", ic05, 32, 0x04010203u, 0x04010203u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TIcnsImages r = Read(IcnsFile({IcnsElement(c.type, c.data)}));
        ASSERT_EQ(r.Count(), 1);
        const TBitmap& b = *r.Images[0];
        ASSERT_EQ(b.Width(), c.size);
        auto raw = [&](int x, int y) { return GetU32LE(b.ScanLine(y) + 4 * x); };
        EXPECT_EQ(raw(0, 0), c.first);
        EXPECT_EQ(raw(5, 0), c.second);
        EXPECT_EQ(raw(c.size - 1, c.size - 1), c.second);
    }
}

TEST(MacIconRead, ImportMarksPacksAndSortsForIcns) {
    TBitmap big(512, 512, pf32bit);
    TPNGImage png;
    png.Assign(big);
    TMemoryStream bigPng;
    png.SaveToStream(bigPng);
    TIcon icon;
    QStringList types;
    ImportIcnsData(IcnsFile({IcnsElement("ic11", PngOf(32, 32, 0x00FF00)), IcnsElement("icp5", PngOf(32, 32, 0xFF)),
                             IcnsElement("ic09", bigPng.Bytes()), IcnsElement("ICN#", Mono32())}),
                   icon, &types);
    // The result is not in file order: the 512-pixel picture comes first, then those of 32 pixels,
    // the plain "icp5" before the doubled "ic11" and the 1-bit one last.
    EXPECT_EQ(types, QStringList({"ic09", "icp5", "ic11", "icn#"}));
    const TIconImageList& list = icon.Images();
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(list[i]->GetIcnsFlag()) << i;
    EXPECT_FALSE(list[1]->GetIcns2xFlag());
    EXPECT_TRUE(list[2]->GetIcns2xFlag());
    // Of the two checked here, the 512-pixel picture is marked as packed and the 32-pixel one is
    // not.
    EXPECT_TRUE(list[0]->Packed);
    EXPECT_FALSE(list[1]->Packed);
    EXPECT_EQ(list[3]->GetBitsPerPixel(), 1);
}

// n counts bytes, not pixels: in 4-bit data one 0x12 stands for two pixels, of index 1 and 2.
QByteArray Indexed(int n, char value) { return QByteArray(n, value); }

TEST(MacIconRead, ResourceForksAndAppleDoubleFiles) {
    const QByteArray icn = Mono32();
    QByteArray ics(64, '\0');
    for (int i = 0; i < 32; ++i) ics[32 + i] = char(0xFF);  // mask: every pixel opaque
    const QByteArray icl8 = Indexed(1024, 0);                 // white everywhere
    // Holds "icl8" twice, and the fork around it repeats both "icl8" and "icn#", yet the expected
    // list names each type once. It also starts with "icl8", as this container does, though the
    // fork's first resource is the "icn#" data.
    const QByteArray container = IcnsFile({IcnsElement("icl8", Indexed(1024, 9)), IcnsElement("icl8", Indexed(1024, 9)),
                                           IcnsElement("icn#", QByteArray(256, '\xFF'))});
    // As long as the "ics#" data, 64 bytes, but marked as text: no entry for it may appear in the
    // expected types, so a fitting length alone does not make an image.
    QByteArray text(64, 'x');
    text.replace(10, 4, "TEXT");
    struct Case {
        const char* what;
        QByteArray file;
        QStringList types;
    } cases[] = {
        {"bare fork",
         ResourceFork({}, 256, {icn, icl8, ics, Indexed(256, 1), Indexed(128, 0x12), text}) + BigEndian32(0xFFFFFFFF) +
             BigEndian32(0),
         {"icn#", "icl8/icn#", "ics#", "ics8/ics#", "ics4/ics#"}},
        {"AppleDouble", ResourceFork(QByteArray("\x00\x05\x16\x07", 4), 338, {Indexed(512, 0x12)}), {"icl4/?"}},
        {"fork with an icns resource",
         ResourceFork({}, 256, {icn, Indexed(256, 1), Indexed(512, 0x12), container, icl8}),
         {"icl8/icn#", "icn#", "ics8/?", "icl4/icn#"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TIcnsImages r = Read(c.file);
        EXPECT_EQ(r.Types, c.types);
    }
    // A walked image takes the 1-bit mask of its size after its hidden pixels were made black.
    const TIcnsImages r = Read(cases[0].file);
    ASSERT_EQ(r.Count(), 5);
    // Index 0 is white everywhere in the source, so the black at (20, 20) comes from the mask,
    // which is transparent from row 16 down. Elements of an ICNS container, by contrast, keep
    // their indexed colours under the mask.
    EXPECT_EQ(At(*r.Images[1], 20, 2), TColor(0xFFFFFF));
    EXPECT_EQ(At(*r.Images[1], 20, 20), TColor(0));
    ASSERT_NE(r.Masks[1], nullptr);
    EXPECT_NE(r.Masks[1].get(), r.Masks[0].get());
}

TEST(MacIconRead, FilesAndStreams) {
    const QByteArray file = IcnsFile({IcnsElement("icl4", Indexed(512, 0x12))});
    const QByteArray bytes = file + "after";
    TSpanStream s(bytes);
    // ReadIcnsElements expects the stream behind the four letters "icns", at the length word. It
    // must leave the stream at the container's end, with "after" unread.
    s.SetPosition(4);
    TIcnsImages images;
    ReadIcnsElements(s, images);
    EXPECT_EQ(images.Types, QStringList({"icl4/?"}));
    EXPECT_EQ(s.Position(), file.size());
    EXPECT_THROW(ReadMacIconFile("/nonexistent/a.icns", images), EFOpenError);
}

} // namespace

namespace {

// n four-byte "is32" elements (one run of each channel's sample), the cheapest image an ICNS
// file can hold.
QByteArray ManyTinyElements(int n) {
    // left(4) keeps two runs of 0x80 - 125 = 3 samples, and both fall into red: pixels 0 to 2 get
    // 0x10 and pixels 3 to 5 get 0x20. Green and blue are never reached and stay 0, which gives
    // the colour 0x000010 at (0, 0).
    const QByteArray element = IcnsElement("is32", QByteArray("\x80\x10\x80\x20\x80\x30", 6).left(4));
    QByteArray body;
    body.reserve(qsizetype(element.size()) * n);
    for (int i = 0; i < n; ++i) body += element;
    return "icns" + BigEndian32(uint32_t(body.size() + 8)) + body;
}

// More images than an icon holds are refused before any is decoded; up to the limit every one is
// read, each 16 x 16 with its channels' first samples.
TEST(MacIconRead, CountsImagesBeforeDecodingThem) {
    // One element above the limit, 65536 of 12 bytes each, makes a file of less than 1 MB that
    // would decode to 64 MB of pixels.
    const QByteArray tooMany = ManyTinyElements(TIconImageList::MaxCount + 1);
    {
        // 16 * 16 * 4 = 1024 bytes is one decoded picture. The watch starts after the file is
        // built, so a count of 0 shows that the import gave up before making a single one.
        AllocWatch watch(16 * 16 * 4);
        TIcon icon;
        EXPECT_EQ(MessageOf<EListError>([&] { ImportIcnsData(tooMany, icon); }),
                  "Too many images: an icon holds at most 65535");
        EXPECT_EQ(watch.Count(), 0u);
    }
    const TIcnsImages read = Read(ManyTinyElements(3000));
    ASSERT_EQ(read.Count(), 3000);
    EXPECT_EQ(read.Types.back(), "is32/?");
    EXPECT_EQ(At(*read.Images.back(), 0, 0), TColor(0x000010));
}

} // namespace
