/*
 * Checks the clipboard wrapper by writing through the object that RusClipboard() returns and
 * reading back, through the same object or straight from Qt's QMimeData. Writes between Open and
 * its matching outermost Close are gathered and arrive as one set; a write outside such a pair
 * arrives at once. A new set replaces the old content unless KeepContent was called in that
 * transaction. Further tests cover the reading side: which format wins when a picture is asked
 * for, and what happens when there is no usable image. The last test calls the image decoder
 * directly, without the clipboard.
 */
#include "foundation/clipboard.h"
#include "iconformats/fileformats.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/graphic.h"
#include "support/ClipboardFixture.h"
#include "support/GuiApp.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>
#include <zlib.h>

namespace glint {
namespace {

using ClipboardTest = test::ClipboardFixture;

// Gives every pixel a value that a lossy path would change. Alpha is 0 in column 0 and 255, 195
// and 135 in rows 0 to 2 elsewhere. The transparent pixels still carry colour, such as blue 200,
// which a trip through premultiplied alpha would turn to 0.
QImage TestImage()
{
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 50, y * 80, 200, x == 0 ? 0 : 255 - y * 60));
    return image;
}

TEST_F(ClipboardTest, TransactionRoundTripsPngAndPrivateItem)
{
    // The registered name becomes a MIME type: lower case, with the space turned into a hyphen,
    // behind a fixed prefix.
    const QString mime = RegisterClipboardFormat(QStringLiteral("Icon File"));
    EXPECT_EQ(mime, QStringLiteral("application/x-glintmark-icon-file"));
    // The length is passed because the payload starts with a zero byte, where a plain C string
    // would end: 4 bytes, 14 characters of text and the final 0xFF make 19.
    const QByteArray payload("\x00\x00\x01\x00 private bytes\xff", 19);
    const QImage image = TestImage();

    TRusClipboard& clip = RusClipboard();
    clip.Open();
    clip.SetImage(image);
    clip.SetFormat(mime, payload);
    // Nothing reaches the system clipboard before the outermost Close.
    EXPECT_FALSE(clip.HasFormat(mime));
    clip.Close();
    EXPECT_EQ(clip.OpenCount(), 0);

    // Reads Qt's own object rather than the wrapper, so this shows what other programs would be
    // offered.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(data->hasImage());
    EXPECT_EQ(data->data(mime), payload);

    // The PNG bytes are a real PNG that keeps every pixel, alpha included.
    const QByteArray png = data->data(QStringLiteral("image/png"));
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    // QImage equality also compares the pixel format, and a decoder may choose another one, so
    // both sides are brought to ARGB32 first.
    QImage fromPng = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(fromPng, image);

    QImage read;
    clip.AssignTo(read);
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_EQ(clip.GetFormat(mime), payload);
}

TEST_F(ClipboardTest, NestedOpensCommitOnceAtOutermostClose)
{
    TRusClipboard& clip = RusClipboard();
    clip.SetText(QStringLiteral("before"));
    clip.Open();
    clip.Open();
    clip.SetText(QStringLiteral("inner"));
    // This Close only lowers the count from 2 to 1, so readers still see the old text.
    clip.Close();
    EXPECT_EQ(clip.OpenCount(), 1);
    EXPECT_EQ(clip.GetText(), QStringLiteral("before"));
    clip.SetFormat(RegisterClipboardFormat(QStringLiteral("x")), "1");
    clip.Close();
    EXPECT_EQ(clip.OpenCount(), 0);
    // Both writes of the one transaction arrive together; the old content is gone.
    EXPECT_EQ(clip.GetText(), QStringLiteral("inner"));
    EXPECT_TRUE(clip.HasFormat(QStringLiteral("application/x-glintmark-x")));

    // An unmatched Close changes nothing.
    clip.Close();
    EXPECT_EQ(clip.OpenCount(), 0);
    EXPECT_EQ(clip.GetText(), QStringLiteral("inner"));
}

TEST_F(ClipboardTest, ScopedOpenClosesAndCommitsWhenLeftByAnException)
{
    TRusClipboard& clip = RusClipboard();
    clip.SetText(QStringLiteral("before"));
    // The guard's destructor runs while the exception unwinds. It closes the transaction and
    // commits what was written before the throw; there is no rollback.
    EXPECT_THROW(
        {
            const TClipboardOpen open(clip);
            clip.SetText(QStringLiteral("written"));
            EXPECT_EQ(clip.OpenCount(), 1);
            throw EClipboardError(QStringLiteral("interrupted"));
        },
        EClipboardError);
    EXPECT_EQ(clip.OpenCount(), 0);
    EXPECT_EQ(clip.GetText(), QStringLiteral("written"));
}

TEST_F(ClipboardTest, KeptContentJoinsTheNewFormats)
{
    TRusClipboard& clip = RusClipboard();
    const QString item = RegisterClipboardFormat(QStringLiteral("item"));
    clip.Open();
    clip.SetText(QStringLiteral("kept text"));
    clip.SetFormat(item, "item bytes");
    clip.Close();

    clip.Open();
    // Keeping applies to the open transaction only, so it has to be asked for again after each
    // outermost Open.
    clip.KeepContent();
    clip.SetImage(TestImage());
    clip.Close();
    EXPECT_EQ(clip.GetText(), QStringLiteral("kept text"));
    EXPECT_EQ(clip.GetFormat(item), QByteArray("item bytes"));
    EXPECT_EQ(clip.GetImage().convertToFormat(QImage::Format_ARGB32), TestImage());

    // Adding text to a kept image keeps the image as Qt holds it.
    clip.Open();
    clip.KeepContent();
    clip.SetText(QStringLiteral("new text"));
    clip.Close();
    EXPECT_EQ(clip.GetText(), QStringLiteral("new text"));
    // Only the presence of an image is asked here, since a kept image may be offered in another
    // form than the PNG first written.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
    EXPECT_EQ(clip.GetFormat(item), QByteArray("item bytes"));

    // Emptying inside the transaction wins over keeping.
    clip.Open();
    clip.KeepContent();
    clip.Clear();
    clip.SetText(QStringLiteral("alone"));
    clip.Close();
    EXPECT_FALSE(clip.HasFormat(item));
    EXPECT_FALSE(clip.HasImage());

    // The next transaction replaces again unless asked.
    clip.SetFormat(item, "x");
    EXPECT_TRUE(clip.GetText().isEmpty());
}

TEST_F(ClipboardTest, TransactionWithoutWritesLeavesClipboardAlone)
{
    TRusClipboard& clip = RusClipboard();
    clip.SetText(QStringLiteral("kept"));
    // OpenRetry counts like Open and needs its own Close. With nothing written in between, that
    // Close must not replace the content with an empty set.
    clip.OpenRetry(5);
    EXPECT_EQ(clip.GetText(), QStringLiteral("kept"));
    clip.Close();
    EXPECT_EQ(clip.GetText(), QStringLiteral("kept"));

    clip.Clear();
    EXPECT_FALSE(clip.HasImage());
    EXPECT_TRUE(clip.GetText().isEmpty());
}

TEST_F(ClipboardTest, NoImageRaisesInvalidClipboardFormat)
{
    TRusClipboard& clip = RusClipboard();
    clip.SetText(QStringLiteral("just text"));
    QImage image;
    try {
        clip.AssignTo(image);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid clipboard format"));
    }
    // Damaged PNG bytes from another program fall back to nothing rather than crashing.
    clip.SetFormat(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\nbroken", 14));
    EXPECT_TRUE(clip.GetImage().isNull());
    EXPECT_THROW(clip.AssignTo(image), EInvalidGraphic);
}

// A picture class that keeps the bytes it was read from.
class TBytesGraphic : public TGraphic {
public:
    QByteArray bytes;
    QString ClassName() const override { return QStringLiteral("TBytesGraphic"); }
    bool Empty() const override { return bytes.isEmpty(); }
    int Width() const override { return 0; }
    int Height() const override { return 0; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    // Takes everything from the current position to the end, not the whole stream, so a caller may
    // already have read a part.
    void LoadFromStream(TStream& stream) override
    {
        bytes.resize(stream.Size() - stream.Position());
        stream.ReadBuffer(bytes.data(), bytes.size());
    }
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(bytes.constData(), bytes.size()); }
};

// Looks for the first format on the clipboard that has a registered picture class. Formats without
// one are passed over, and if none is left the call raises and the pointer stays null.
TEST_F(ClipboardTest, PictureFromFirstRegisteredFormat)
{
    RegisterPictureClass(QStringLiteral("WebP for the test"), QStringLiteral("webp"), QStringLiteral("test"),
                         [] { return std::make_unique<TBytesGraphic>(); });
    TRusClipboard& clip = RusClipboard();
    std::unique_ptr<TGraphic> picture;

    clip.Open();
    clip.SetText(QStringLiteral("text first"));
    clip.SetFormat(RegisterClipboardFormat(QStringLiteral("private")), "p");
    clip.Close();
    // Neither text nor a private item has a picture class, so there is nothing to create.
    EXPECT_THROW(clip.AssignTo(picture), EInvalidGraphic);
    EXPECT_EQ(picture, nullptr);

    clip.Open();
    clip.SetText(QStringLiteral("text first"));
    clip.SetFormat(QStringLiteral("image/webp"), "webp bytes");
    clip.SetImage(TestImage()); // image/png after it
    clip.Close();
    clip.AssignTo(picture);
    // The cast succeeds only if the WebP entry was chosen, although a PNG that could also be read
    // follows it.
    auto* graphic = dynamic_cast<TBytesGraphic*>(picture.get());
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->bytes, QByteArray("webp bytes"));
    // Registration is not tied to an object's lifetime, so it is undone by hand: the class by its
    // extension, the file format by its description.
    UnregisterPictureClass(QStringLiteral("webp"));
    UnregisterFileFormat(QStringLiteral("WebP for the test"));
}

TEST_F(ClipboardTest, BitmapRoundTrip)
{
    TBitmap bitmap;
    // The comparison is made on QImage at both ends, so it also covers the two conversions to and
    // from TBitmap.
    QImageToBitmap(TestImage(), bitmap);
    RusClipboard().Assign(bitmap);
    TBitmap back;
    RusClipboard().AssignTo(back);
    EXPECT_EQ(BitmapToQImage(back).convertToFormat(QImage::Format_ARGB32), TestImage());
}

TEST(ClipboardImageDecode, RefusesHugeDeclaredSize)
{
    // A PNG header claiming 100000 x 100000 pixels must not be allocated.
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    // Patch IHDR width and height (bytes 16..23) and fix its CRC so that the header is valid.
    for (int i = 16; i < 24; i += 4) {
        // PNG stores numbers with the high byte first: 00 01 86 A0 is 100000. At 4 bytes a pixel
        // such an image would need 40 GB.
        png[i] = 0; png[i + 1] = 0x01; png[i + 2] = char(0x86); png[i + 3] = char(0xA0);
    }
    // A chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset 12.
    // It is stored right behind them, at offset 29, high byte first. With a stale CRC the decoder
    // could refuse the file for that reason and the size limit would go untested.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    EXPECT_TRUE(DecodeClipboardImage(png).isNull());
    EXPECT_TRUE(DecodeClipboardImage(QByteArray()).isNull());
}

} // namespace
} // namespace glint
