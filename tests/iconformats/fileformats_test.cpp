// Every format that writes images: what it writes is read back by an independent reader at the
// image's size and colour, and detected as the kind the format is registered with.
#include "iconformats/fileformats.h"

#include "iconformats/iconproject.h"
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
    const std::unique_ptr<TAdvancedIcon> icon = SolidIcon({kSide}, kColour);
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
            format.WriteImage(*icon, *icon->Images().Get(0), clWhite, path);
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
