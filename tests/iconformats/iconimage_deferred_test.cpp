// Libraries read with PNG images left packed until used: every query and every writer sees what
// reading them unpacked gives.
#include "iconformats/iconlibrary.h"
#include "icontestutil.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QImage>
#include <QtEndian>
#include <QStringList>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace glint;
using glint::test::PngOf;

namespace {

// A picture with partial alpha, written by Qt's PNG encoder (another encoder than ours).
QImage Picture(int side, QImage::Format format) {
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, (x * 3 + y) % 256));
    return image.convertToFormat(format);
}

// An image holding the PNG data as a file holds it.
std::unique_ptr<TIconImage> PngImage(const QByteArray& png, int side, int bitCount) {
    auto image = std::make_unique<TFileIconImage>();
    image->SetData(png);
    TIconDirEntry e;
    e.bWidth = e.bHeight = uint8_t(side % 256);
    e.wPlanes = 1;
    e.wBitCount = uint16_t(bitCount);
    image->SetEntry(e);
    return image;
}

// The PNG with one byte of its compressed data changed.
QByteArray Damaged(QByteArray png) {
    const qsizetype idat = png.indexOf("IDAT");
    png[idat + 40] = char(png[idat + 40] ^ 0x5A);
    return png;
}

// The PNG with a chunk put in before its image data.
QByteArray WithChunk(QByteArray png, const char* type, const QByteArray& payload) {
    QByteArray chunk(4, '\0');
    qToBigEndian(uint32_t(payload.size()), chunk.data());
    const QByteArray body = QByteArray(type, 4) + payload;
    chunk += body;
    QByteArray crc(4, '\0');
    qToBigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc.data());
    png.insert(png.indexOf("IDAT") - 4, chunk + crc);
    return png;
}

// Every resource of a module: type, name and data (time stamps differ between two writes).
QStringList Resources(const QByteArray& module) {
    TPEResourceModule m;
    m.LoadFromBytes(module);
    QStringList out;
    for (int i = 0; i < m.GetResourceCount(); ++i) {
        const TResourceDetails& r = *m.GetResourceDetails(i);
        out << r.ResourceType() + "/" + r.ResourceName() + "/" + QString::fromLatin1(r.Data().Bytes().toHex());
    }
    return out;
}

struct TRead {
    TIconLibrary library;
    explicit TRead(const QByteArray& bytes, bool lazy) {
        if (lazy) {
            EXPECT_TRUE(library.LoadFromBytes(QStringLiteral("/x/lib.icl"), bytes));
        } else {
            library.FileName = QStringLiteral("/x/lib.icl");
            EXPECT_TRUE(library.Read32(bytes, true));
        }
    }
    const TIconImage& Image(int k) const { return *library.GetIcon(0)->Images()[k]; }
};

} // namespace

TEST(DeferredUnpacking, LibraryImagesActAsUnpackedAndWriteTheSameBytes) {
    struct Case {
        const char* what;
        QByteArray png;
        int side, bitCount;
        bool deferred;
    };
    auto ourPng = [] {
        TIcon icon;
        icon.Images().AddBitmap(TBitmap(40, 40, pf32bit), nullptr);
        TIconImage packed;
        icon.Images()[0]->PackPNG(packed);
        return packed.Data();
    };
    // The key is the colour of pixel (1, 1): that pixel has alpha after all.
    auto keyed = [] {
        const QImage picture = Picture(32, QImage::Format_RGB32);
        const QRgb c = picture.pixel(1, 1);
        QByteArray key(6, '\0');  // 16 bits a sample
        key[1] = char(qRed(c));
        key[3] = char(qGreen(c));
        key[5] = char(qBlue(c));
        return WithChunk(PngOf(picture), "tRNS", key);
    };
    const Case cases[] = {
        {"alpha, our encoder", ourPng(), 40, 32, true},
        {"alpha, Qt's encoder", PngOf(Picture(48, QImage::Format_ARGB32)), 48, 32, true},
        {"alpha, 256 px, bit count 0", PngOf(Picture(256, QImage::Format_ARGB32)), 256, 0, true},
        {"RGB", PngOf(Picture(32, QImage::Format_RGB32)), 32, 32, true},
        {"RGB, bit count 24", PngOf(Picture(32, QImage::Format_RGB32)), 32, 24, true},
        {"RGB, 16-bit samples", PngOf(Picture(24, QImage::Format_RGBX64)), 24, 32, true},
        // Kinds unpacked while reading (which checks them and gives their depth), then held as
        // read again.
        {"RGB with a colour key", keyed(), 32, 32, true},
        {"palette", PngOf(Picture(16, QImage::Format_Indexed8)), 16, 8, true},
    };
    for (const Case& c : cases) {
        TIconLibrary source;
        auto icon = std::make_unique<TIcon>();
        icon->Images().Add(PngImage(c.png, c.side, c.bitCount));
        source.Icons.AddIcon(QStringLiteral("one"), std::move(icon));
        const QByteArray file = source.Encode32();

        const TRead eager(file, false), lazy(file, true);
        const TIconImage& e = eager.Image(0);
        const TIconImage& l = lazy.Image(0);
        ASSERT_FALSE(e.UnpackDeferred()) << c.what;
        EXPECT_EQ(l.UnpackDeferred(), c.deferred) << c.what;
        // The questions a grid asks leave the image packed.
        EXPECT_EQ(l.GetWidth(), e.GetWidth()) << c.what;
        EXPECT_EQ(l.GetHeight(), e.GetHeight()) << c.what;
        EXPECT_EQ(l.GetBitsPerPixel(), e.GetBitsPerPixel()) << c.what;
        EXPECT_EQ(l.IsPNG(), e.IsPNG()) << c.what;
        EXPECT_EQ(l.Packed, e.Packed) << c.what;
        EXPECT_EQ(l.GetDescription(), e.GetDescription()) << c.what;
        EXPECT_EQ(l.UnpackDeferred(), c.deferred) << c.what;

        // A copy stays packed and unpacks to the same image.
        const std::unique_ptr<TIconImage> copy = l.CreateCopy();
        EXPECT_EQ(copy->UnpackDeferred(), c.deferred) << c.what;

        // Writers unpack first: the same files as from the image read unpacked.
        EXPECT_EQ(Resources(TRead(file, true).library.Encode32()), Resources(eager.library.Encode32())) << c.what;
        EXPECT_EQ(T16BitWriter(TRead(file, true).library).Bytes(), T16BitWriter(eager.library).Bytes()) << c.what;
        TMemoryStream lazyIco, eagerIco;
        TRead(file, true).library.GetIcon(0)->SaveToStream(lazyIco);
        eager.library.GetIcon(0)->SaveToStream(eagerIco);
        EXPECT_EQ(lazyIco.Bytes(), eagerIco.Bytes()) << c.what;

        EXPECT_EQ(l.Data(), e.Data()) << c.what;
        EXPECT_FALSE(l.UnpackDeferred()) << c.what;
        EXPECT_EQ(l.Entry(), e.Entry()) << c.what;
        EXPECT_EQ(copy->Entry(), e.Entry()) << c.what;
        EXPECT_EQ(copy->Data(), e.Data()) << c.what;
        EXPECT_EQ(copy->Packed, e.Packed) << c.what;
    }
}

TEST(DeferredUnpacking, EveryUseUnpacks) {
    const QByteArray png = PngOf(Picture(24, QImage::Format_ARGB32));
    TIconLibrary source;
    auto icon = std::make_unique<TIcon>();
    icon->Images().Add(PngImage(png, 24, 32));
    source.Icons.AddIcon(QStringLiteral("one"), std::move(icon));
    const QByteArray file = source.Encode32();
    const TRead eager(file, false);
    TBitmap expected;
    eager.Image(0).AssignTo(expected);

    struct Use {
        const char* what;
        std::function<void(const TIconImage&)> use;
    };
    const Use uses[] = {
        {"Data", [](const TIconImage& i) { (void)i.Data(); }},
        {"Entry", [](const TIconImage& i) { (void)i.Entry(); }},
        {"Render", [](const TIconImage& i) { TBitmap b; i.RenderFlat(b, 0); }},
        {"GetPixelBits", [](const TIconImage& i) { (void)i.GetPixelBits(); }},
    };
    for (const Use& u : uses) {
        TRead lazy(file, true);
        ASSERT_TRUE(lazy.Image(0).UnpackDeferred()) << u.what;
        u.use(lazy.Image(0));
        EXPECT_FALSE(lazy.Image(0).UnpackDeferred()) << u.what;
        TBitmap drawn;
        lazy.Image(0).AssignTo(drawn);
        ASSERT_EQ(drawn.Height(), expected.Height()) << u.what;
        for (int y = 0; y < drawn.Height(); ++y)
            EXPECT_EQ(0, std::memcmp(drawn.ScanLine(y), expected.ScanLine(y), size_t(drawn.Width()) * 4)) << u.what << " row " << y;
    }
    // Writing an untouched image writes the bytes it was read with: it stays packed.
    {
        TRead lazy(file, true);
        TMemoryStream lazyOut, eagerOut;
        lazy.Image(0).WriteToStream(lazyOut);
        eager.Image(0).WriteToStream(eagerOut);
        EXPECT_TRUE(lazy.Image(0).UnpackDeferred());
        EXPECT_EQ(lazyOut.Bytes(), eagerOut.Bytes());
    }
    // Comparing keeps it packed, and answers as the unpacked image does.
    {
        TRead lazy(file, true);
        EXPECT_TRUE(lazy.Image(0).IsSameImage(eager.Image(0)));
        EXPECT_TRUE(eager.Image(0).IsSameImage(lazy.Image(0)));
        TFileIconImage other;
        eager.Image(0).AssignTo(other);
        TBitmap changed;
        other.AssignTo(changed);
        changed.ScanLine(3)[5] ^= 0x40;
        TIcon differing;
        differing.Images().AddBitmap(changed, nullptr);
        EXPECT_FALSE(lazy.Image(0).IsSameImage(*differing.Images()[0]));
        EXPECT_TRUE(lazy.Image(0).UnpackDeferred());
    }
    // Moving the image keeps it packed.
    TRead lazy(file, true);
    TFileIconImage moved;
    const_cast<TIconImage&>(lazy.Image(0)).MoveImageTo(moved);
    EXPECT_TRUE(moved.UnpackDeferred());
    EXPECT_EQ(moved.Data(), eager.Image(0).Data());
}

TEST(DeferredUnpacking, DamagedDataFoundLateIsKeptAsReadAndWrittenBackUnchanged) {
    const QByteArray good = PngOf(Picture(32, QImage::Format_ARGB32));
    const QByteArray bad = Damaged(PngOf(Picture(48, QImage::Format_ARGB32)));
    TIconLibrary source;
    auto icon = std::make_unique<TIcon>();
    icon->Images().Add(PngImage(bad, 48, 32));
    icon->Images().Add(PngImage(good, 32, 32));
    source.Icons.AddIcon(QStringLiteral("one"), std::move(icon));
    const QByteArray file = source.Encode32();

    // Read unpacked, the damaged image is left out.
    const TRead eager(file, false);
    ASSERT_EQ(eager.library.GetIcon(0)->Images().Count(), 1);
    EXPECT_EQ(eager.Image(0).GetWidth(), 32);

    const TRead lazy(file, true);
    ASSERT_EQ(lazy.library.GetIcon(0)->Images().Count(), 2);
    const TIconImage& damaged = lazy.Image(0);
    EXPECT_EQ(damaged.GetWidth(), 48);
    // Found damaged when drawn: drawing fails, the bytes stay as read.
    TBitmap drawn;
    EXPECT_THROW(damaged.RenderFlat(drawn, 0), Exception);
    EXPECT_EQ(damaged.Data(), bad);
    EXPECT_TRUE(damaged.IsPNG());
    EXPECT_EQ(damaged.GetWidth(), 48);
    EXPECT_EQ(damaged.Entry().dwBytesInRes, uint32_t(bad.size()));
    EXPECT_EQ(lazy.Image(1).Data(), eager.Image(0).Data());
    // Saved, the library holds both images: the damaged one byte for byte.
    const QByteArray saved = lazy.library.Encode32();
    EXPECT_TRUE(saved.contains(bad));
    const TRead again(saved, true);
    ASSERT_EQ(again.library.GetIcon(0)->Images().Count(), 2);
    EXPECT_EQ(again.Image(0).Data(), bad);
    EXPECT_EQ(again.Image(1).Data(), eager.Image(0).Data());
}

// Every kind of PNG data, with every bit count an entry may name: read as a library reads them,
// the image waits as read and answers as the image read unpacked; drawn or written, it gives the
// same data, entry and files.
TEST(DeferredUnpacking, EveryKindAndBitCountWaitsAsReadAndActsUnpacked) {
    struct Kind {
        const char* what;
        QByteArray png;
    };
    const QImage picture = Picture(21, QImage::Format_ARGB32);
    QImage palette = picture.convertToFormat(QImage::Format_Indexed8);
    QImage mono = picture.convertToFormat(QImage::Format_Mono);
    QImage hardPalette = Picture(19, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    hardPalette.setColor(0, qRgba(0, 0, 0, 0));
    const Kind kinds[] = {
        {"RGBA", PngOf(picture)},
        {"RGBA, 16-bit", PngOf(picture.convertToFormat(QImage::Format_RGBA64))},
        {"RGB", PngOf(picture.convertToFormat(QImage::Format_RGB32))},
        {"grey", PngOf(picture.convertToFormat(QImage::Format_Grayscale8))},
        {"grey, 16-bit", PngOf(picture.convertToFormat(QImage::Format_Grayscale16))},
        {"palette with partial alpha", PngOf(palette)},
        {"palette, one transparent entry", PngOf(hardPalette)},
        {"1-bit", PngOf(mono)},
    };
    for (const Kind& k : kinds)
        for (int bitCount : {0, 1, 4, 8, 16, 24, 32}) {
            const QString what = QStringLiteral("%1, bit count %2").arg(QString::fromLatin1(k.what)).arg(bitCount);
            const int side = QImage::fromData(k.png).width();
            TIconLibrary source;
            auto icon = std::make_unique<TIcon>();
            icon->Images().Add(PngImage(k.png, side, bitCount));
            source.Icons.AddIcon(QStringLiteral("one"), std::move(icon));
            const QByteArray file = source.Encode32();

            const TRead eager(file, false), lazy(file, true);
            const TIconImage& e = eager.Image(0);
            const TIconImage& l = lazy.Image(0);
            ASSERT_FALSE(e.UnpackDeferred()) << qPrintable(what);
            EXPECT_TRUE(l.UnpackDeferred()) << qPrintable(what);
            EXPECT_EQ(l.GetBitsPerPixel(), e.GetBitsPerPixel()) << qPrintable(what);
            EXPECT_EQ(l.GetDescription(), e.GetDescription()) << qPrintable(what);
            EXPECT_EQ(l.GetWidth(), e.GetWidth()) << qPrintable(what);
            EXPECT_EQ(l.IsPNG(), e.IsPNG()) << qPrintable(what);
            EXPECT_TRUE(l.IsSameImage(e)) << qPrintable(what);
            EXPECT_TRUE(e.IsSameImage(l)) << qPrintable(what);
            const std::unique_ptr<TIconImage> copy = l.CreateCopy();
            EXPECT_EQ(copy->GetBitsPerPixel(), e.GetBitsPerPixel()) << qPrintable(what);
            EXPECT_TRUE(l.UnpackDeferred()) << qPrintable(what);

            TMemoryStream lazyIco, eagerIco;
            TRead(file, true).library.GetIcon(0)->SaveToStream(lazyIco);
            eager.library.GetIcon(0)->SaveToStream(eagerIco);
            EXPECT_EQ(lazyIco.Bytes(), eagerIco.Bytes()) << qPrintable(what);
            EXPECT_EQ(Resources(TRead(file, true).library.Encode32()), Resources(eager.library.Encode32())) << qPrintable(what);

            EXPECT_EQ(l.Data(), e.Data()) << qPrintable(what);
            EXPECT_EQ(l.Entry(), e.Entry()) << qPrintable(what);
            EXPECT_EQ(copy->Data(), e.Data()) << qPrintable(what);
            EXPECT_EQ(l.GetBitsPerPixel(), e.GetBitsPerPixel()) << qPrintable(what);
        }
}

// An image unpacked in place, untouched since, goes back to waiting as read; a changed one, or one
// never read as PNG, stays as it is.
TEST(DeferredUnpacking, HoldAsReadOnlyTakesUntouchedUnpackings) {
    const QByteArray png = PngOf(Picture(18, QImage::Format_Grayscale8));
    TFileIconImage image;
    TIconDirEntry entry;
    entry.bWidth = entry.bHeight = 18;
    entry.wPlanes = 1;
    entry.wBitCount = 32;
    image.LoadFromEntryBytes(entry, png);
    ASSERT_FALSE(image.UnpackDeferred());
    const QByteArray unpacked = image.Data();
    const int depth = image.GetBitsPerPixel();
    image.HoldAsRead();
    EXPECT_TRUE(image.UnpackDeferred());
    EXPECT_EQ(image.GetBitsPerPixel(), depth);
    EXPECT_TRUE(image.Packed);
    EXPECT_EQ(image.Data(), unpacked);
    EXPECT_FALSE(image.UnpackDeferred());

    // Changed pixels have no bytes as read any more.
    QByteArray changed = unpacked;
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 1);
    image.SetData(changed);
    image.HoldAsRead();
    EXPECT_FALSE(image.UnpackDeferred());
    EXPECT_EQ(image.Data(), changed);

    // Bitmap data never was PNG.
    TIcon icon;
    icon.Images().AddBitmap(TBitmap(8, 8, pf32bit), nullptr);
    icon.Images()[0]->HoldAsRead();
    EXPECT_FALSE(icon.Images()[0]->UnpackDeferred());
}
