// Every format that writes images: what it writes is read back by an independent reader at the
// image's size and colour, and detected as the kind the format is registered with.
#include "iconformats/fileformats.h"

#include "iconformats/iconproject.h"
#include "iconformats/pictureclasses.h"
#include "platform/jpegimage.h"
#include "platform/streams.h"
#include "pillow_pixels.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>

using namespace glint;
using namespace glint::test;

namespace {

// Who reads a written file back, by extension. An extension that gains a writer without a row
// here fails the test until it has one.
enum class TReader { Pillow, ImageMagickSize, OwnProject };

const std::map<QString, TReader>& Readers()
{
    static const std::map<QString, TReader> readers = {
        {"bmp", TReader::Pillow},      {"jpg", TReader::Pillow},  {"jpeg", TReader::Pillow},
        {"png", TReader::Pillow},      {"gif", TReader::Pillow},  {"psd", TReader::Pillow},
        {"tga", TReader::Pillow},      {"icns", TReader::Pillow}, {"xpm", TReader::Pillow},
        // One bit per pixel: only the size says the image arrived.
        {"wbmp", TReader::ImageMagickSize},
        // No outside program reads projects.
        {"icpr", TReader::OwnProject},
    };
    return readers;
}

constexpr uint32_t kColour = 0xFF2040C0u;
constexpr int kSide = 32;

TEST(FileFormats, WrittenImagesAreReadBackAndDetected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::unique_ptr<TIcon> icon = SolidIcon({kSide}, kColour);
    std::set<QString> written;
    for (const TFileFormat& format : FileFormats()) {
        if (!format.WriteImage)
            continue;
        for (const QString& ext : format.WriteExts) {
            SCOPED_TRACE(ext.toStdString());
            const auto reader = Readers().find(ext);
            ASSERT_NE(reader, Readers().end()) << "no reader to check the written file with";
            const QString path = dir.filePath("out." + ext);
            ASSERT_EQ(FileFormatWriting(ext.toUpper()), &format);
            format.WriteImage(*icon, *icon->Images().Get(0), {.Background = clWhite}, path);
            written.insert(ext);

            if (format.Kind != fkUnknown) {
                TFileKind kind = fkUnknown;
                int sub = 0;
                DetectFileKind(path, kind, sub);
                EXPECT_EQ(kind, format.Kind);
            }
            switch (reader->second) {
            case TReader::Pillow: {
                const TPixels p = PillowPixels(path);
                ASSERT_EQ(p.width, kSide);
                ASSERT_EQ(p.height, kSide);
                const int rgb[3] = {0x20, 0x40, 0xC0};
                for (int band = 0; band < 3; ++band)
                    EXPECT_LE(std::abs(p.At(kSide / 2, kSide / 2, band) - rgb[band]), 6) << "band " << band;
                break;
            }
            case TReader::ImageMagickSize: {
                QByteArray out;
                ASSERT_TRUE(RunOracle("convert-im6.q16", {ext + ":" + path, "-format", "%w %h", "info:"}, "imagemagick",
                                      &out));
                EXPECT_EQ(out.trimmed(), QByteArray("32 32"));
                break;
            }
            case TReader::OwnProject: {
                TIconProject project;
                project.LoadFromFile(path);
                ASSERT_EQ(project.Icon().Images().Count(), 1);
                EXPECT_EQ(project.Icon().Images().Get(0)->GetWidth(), kSide);
                break;
            }
            }
        }
    }
    // The editors' Save As offers each of these; none may go missing from the formats.
    std::set<QString> expected;
    for (const auto& [ext, reader] : Readers())
        expected.insert(ext);
    EXPECT_EQ(written, expected);
}

TEST(FileFormats, UnknownExtensionsHaveNoWriter)
{
    for (const char* ext : {"ico", "cur", "ani", "rc", "xbm", "", "pngx"})
        EXPECT_EQ(FileFormatWriting(QString::fromLatin1(ext)), nullptr) << ext;
}

} // namespace

namespace {

// Picture classes join the entry of their format, so that a format's extensions, readers and
// writers are found in one place.
TEST(FileFormats, PictureClassesSitInTheirFormatsEntries)
{
    const std::map<QString, QString> formatOf = {
        {"ico", "Windows icon or cursor"}, {"cur", "Windows icon or cursor"}, {"ani", "Animated cursor"},
        {"bmp", "Windows bitmap"}, {"gif", "GIF"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"jp2", "JPEG 2000"},
        {"wmf", "Metafile"}, {"emf", "Metafile"}, {"pcx", "PCX"}, {"png", "PNG"}, {"icpr", "Icon project"},
        {"psd", "Photoshop image"}, {"pdd", "Photoshop image"}, {"tga", "Targa"}, {"tif", "TIFF"},
        {"tiff", "TIFF"}, {"wbmp", "Wireless bitmap"}, {"xpm", "X pixmap"}, {"xbm", "X bitmap"},
    };
    for (const auto& [ext, name] : formatOf) {
        SCOPED_TRACE(ext.toStdString());
        const TPictureFormat* picture = TPicture::FindFileFormat(ext.toUpper());
        ASSERT_NE(picture, nullptr);
        const TFileFormat* owner = nullptr;
        for (const TFileFormat& f : FileFormats())
            for (const TPictureFormat& p : f.Pictures)
                if (&p == picture)
                    owner = &f;
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(owner->Name, name);
    }
    // Every class the platform's lookup knows is one of an entry's.
    size_t held = 0;
    for (const TFileFormat& f : FileFormats())
        held += f.Pictures.size();
    EXPECT_EQ(TPicture::FileFormats().size(), held);
}

// A later registration of an extension replaces the earlier one, whichever entry held it.
TEST(FileFormats, PictureClassRegisteredAgainReplacesTheEarlier)
{
    const QString name = QStringLiteral("Another PNG reader");
    RegisterPictureClass(name, QStringLiteral(".png"), QStringLiteral("test"), [] { return std::make_unique<TJPEGImage>(); });
    ASSERT_NE(TPicture::CreateGraphic(QStringLiteral("PNG")), nullptr);
    EXPECT_EQ(TPicture::CreateGraphic(QStringLiteral("PNG"))->ClassName(), "TJPEGImage");
    EXPECT_EQ(FileFormatOfKind(fkPng)->Pictures.size(), 0u);
    UnregisterFileFormat(name);
    EXPECT_EQ(TPicture::CreateGraphic(QStringLiteral("png")), nullptr);
    RegisterPngPictures();
    EXPECT_EQ(TPicture::CreateGraphic(QStringLiteral("png"))->ClassName(), "TPNGImage");
}

// Content without a name is read by the class its head's signature names; heads that only start
// like a format still go to that format's class, which names the fault.
TEST(FileFormats, ContentIsReadByTheClassOfItsSignature)
{
    const struct {
        QByteArray head;
        const char* className; // nullptr: no class of ours, Qt's readers are tried
    } cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), "TJPEGImage"},
        {QByteArray("\xFF\xD8\xFF\xC4", 4), "TJPEGImage"},
        {QByteArray("\xFF\xD8", 2), "TJPEGImage"},
        {QByteArray("\x89PNG\r\n\x1A\n", 8), "TPNGImage"},
        {QByteArray("\x89PNGxxxx", 8), "TPNGImage"},
        {QByteArray("8BPS\0\1", 6), "TPSDImage"},
        {QByteArray("8BPS\0\2", 6), "TPSDImage"},
        {QByteArray("II*\0", 4), "TTIFFImage"},
        {QByteArray("II*\1", 4), "TTIFFImage"},
        {QByteArray("MM\0*", 4), "TTIFFImage"},
        {QByteArray("MM\0+", 4), nullptr},
        {QByteArray("IIxx", 4), nullptr},
        {QByteArray("BM", 2), "TBitmapFix32"},
        {QByteArray("GIF89a", 6), nullptr},
        {QByteArray("\xFF", 1), nullptr},
        {QByteArray(), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.toHex().toStdString());
        // The content sits after other bytes, as in a stream handed on midway.
        TMemoryStream stream(QByteArray("ahead") + c.head + QByteArray(40, 'z'));
        if (c.head.isEmpty())
            stream.SetSize(5);
        stream.SetPosition(5);
        const std::unique_ptr<TGraphic> graphic = PictureClassForContent(stream);
        EXPECT_EQ(stream.Position(), 5);
        EXPECT_EQ(graphic ? graphic->ClassName() : QString(), c.className ? QString::fromLatin1(c.className) : QString());
    }
}

// Heads that only start like a format are detected as they always were: unknown.
TEST(FileFormats, HeadsThatOnlyStartLikeAFormatStayUnknown)
{
    QTemporaryDir dir;
    for (const QByteArray& head : {QByteArray("\xFF\xD8\x00\x00", 4), QByteArray("\x89PNGxxxx", 8), QByteArray("II*\1", 4),
                                   QByteArray("IIxx", 4), QByteArray("MMxx", 4), QByteArray("8BPS\0\2", 6)}) {
        SCOPED_TRACE(head.toHex().toStdString());
        const QString path = dir.filePath("f.bin");
        WriteWholeFile(path, head + QByteArray(200, '\0'));
        TFileKind kind = fkJpeg;
        int sub = -1;
        DetectFileKind(path, kind, sub);
        EXPECT_EQ(kind, fkUnknown);
    }
}

} // namespace
