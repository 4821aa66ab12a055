// PNG images read from icon files and written again by every writer: an untouched image's bytes
// go out as they were read where they can, else the image is written anew from its pixels.
// Fixtures are made by Pillow and packed into icon files by icotool; libraries are read back
// through wrestool and Pillow.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/fileformats.h"
#include "iconformats/picturewriters.h"
#include "iconformats/iconimage.h"
#include "picturetestutil.h"
#include "support/Oracle.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

using namespace glint;
using namespace glint::test;

namespace {

// Every kind of PNG a 24 x 24 picture takes in Pillow, plus chunks and damage written by hand:
// a gamma that changes samples, the standard gamma, a comment whose check sum is wrong, and the
// comment picture cut before its end chunk.
const char* kMakePngs = R"(
import sys, struct
from PIL import Image, PngImagePlugin
out = sys.argv[1]
W = H = 24
def picture():
    im = Image.new('RGBA', (W, H))
    im.putdata([((x * 11) % 256, (y * 9) % 256, (x * y * 5) % 256, (x * 10 + y * 3) % 256) for y in range(H) for x in range(W)])
    return im
def save(name, im, **kw): im.save(f'{out}/{name}.png', **kw)
def chunk(cid, data):
    info = PngImagePlugin.PngInfo(); info.add(cid, data); return info
pal = Image.new('P', (W, H))
pal.putpalette([v for i in range(16) for v in (i * 16, 255 - i * 16, (i * 40) % 256)])
pal.putdata([(x // 3 + y // 6) % 16 for y in range(H) for x in range(W)])
save('palette', pal)
save('palette_trns', pal, transparency=bytes([255, 0, 128, 64] + [255] * 12))
save('grey', picture().convert('L'))
save('grey_alpha', picture().convert('LA'))
save('rgb', picture().convert('RGB'))
save('rgb_trns', picture().convert('RGB'), transparency=(0, 0, 0))
save('rgba', picture())
g16 = Image.new('I;16', (W, H)); g16.putdata([x * 2500 + y * 97 for y in range(H) for x in range(W)]); save('grey16', g16)
save('gamma', picture(), pnginfo=chunk(b'gAMA', struct.pack('>I', 100000)))
save('gamma_neutral', picture(), pnginfo=chunk(b'gAMA', struct.pack('>I', 45455)))
info = PngImagePlugin.PngInfo(); info.add_text('Comment', 'kept as read')
save('text', picture(), pnginfo=info)
b = bytearray(open(f'{out}/text.png', 'rb').read())
at = b.index(b'tEXt'); n = struct.unpack('>I', b[at - 4:at])[0]; b[at + 4 + n] ^= 0xFF
open(f'{out}/bad_crc.png', 'wb').write(bytes(b))
open(f'{out}/no_end.png', 'wb').write(open(f'{out}/text.png', 'rb').read()[:-12])
)";

enum class TOut {
    Kept,       // the bytes as read appear whole in the output
    Rewritten,  // written anew: the bytes do not appear, the picture does
    AsHeld,     // bytes that cannot be unpacked go into icons as they are
    Refused,    // and a picture file of them is an error
};

struct TFixture {
    const char* name;
    TOut inIcon;      // icon files, libraries, modules
    TOut inPngFile;   // PNG files: the format registry's writer and exports of one depth
    const char* twin; // the fixture whose Pillow picture a rewritten file shows; null: our own picture
    bool touch;       // also written changed (its pixels survive packing anew unchanged)
};

const TFixture kFixtures[] = {
    {"palette", TOut::Kept, TOut::Kept, "palette", true},
    {"palette_trns", TOut::Kept, TOut::Kept, "palette_trns", false},
    {"grey", TOut::Kept, TOut::Kept, "grey", true},
    {"grey_alpha", TOut::Kept, TOut::Kept, "grey_alpha", true},
    {"rgb", TOut::Kept, TOut::Kept, "rgb", true},
    {"rgb_trns", TOut::Kept, TOut::Kept, "rgb_trns", false},
    {"rgba", TOut::Kept, TOut::Kept, "rgba", true},
    {"grey16", TOut::Kept, TOut::Kept, "grey16", false},
    {"gamma_neutral", TOut::Kept, TOut::Kept, "gamma_neutral", false},
    // The document keeps its gamma; a picture file holds the samples shown.
    {"gamma", TOut::Kept, TOut::Rewritten, nullptr, false},
    {"bad_crc", TOut::AsHeld, TOut::Refused, nullptr, false},
    // A PNG without its end chunk is not passed on, into an icon no more than into a file.
    {"no_end", TOut::Rewritten, TOut::Rewritten, "text", false},
};

class StoredPng : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(RunOracle("/usr/bin/python3", {"-c", QString::fromLatin1(kMakePngs), dir_->path()}, "python3-pil"));
        for (const TFixture& f : kFixtures)
            ASSERT_TRUE(RunOracle("icotool", {"-c", "-o", Source(f.name, "ico"), "-r", Source(f.name, "png")}, "icoutils"));
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString Source(const char* name, const char* ext) {
        return dir_->path() + QStringLiteral("/%1.%2").arg(QLatin1String(name), QLatin1String(ext));
    }
    QString Out(const QString& name) { return out_.path() + u'/' + name; }

    // The icon file as an editor reads it (unpacked) or as a library reads it (left packed).
    static std::unique_ptr<TIcon> Load(const char* name, bool asLibrary) {
        std::optional<TIconImage::TDeferUnpacking> lazy;
        if (asLibrary) lazy.emplace();
        auto icon = std::make_unique<TIcon>();
        icon->LoadFromFile(Source(name, "ico"));
        return icon;
    }

    // The one icon of a module or 16-bit library as Pillow reads it, extracted by wrestool.
    QByteArray PillowOfLibrary(const QString& path) {
        const QString folder = Out(QStringLiteral("extracted"));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!RunOracle("wrestool", {"-x", "-t", "14", "-o", folder, path}, "icoutils")) return {};
        const QStringList found = QDir(folder).entryList({"*.ico"}, QDir::Files);
        EXPECT_EQ(found.size(), 1) << path.toStdString();
        return found.isEmpty() ? QByteArray() : PillowRgba(folder + u'/' + found.first());
    }

    static QTemporaryDir* dir_;
    QTemporaryDir out_;
};

QTemporaryDir* StoredPng::dir_ = nullptr;

// Our own 32-bit picture of the image, as Pillow gives pixels.
QByteArray OurPicture(const TIconImage& image) {
    TBitmap colour;
    image.Render(nullptr, &colour, 0, nullptr);
    return pictest::ZeroTransparent(pictest::Rgba(colour));
}

// Pillow's pixels against the expected ones, transparent pixels alike whatever their colour.
testing::AssertionResult SamePixels(const QByteArray& got, const QByteArray& want) {
    const QByteArray a = pictest::ZeroTransparent(got), b = pictest::ZeroTransparent(want);
    if (a == b) return testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return testing::AssertionFailure() << a.size() << " and " << b.size() << " bytes, first difference in pixel "
                                       << at / 4 << ": " << a.mid(at / 4 * 4, 4).toHex().toStdString() << " instead of "
                                       << b.mid(at / 4 * 4, 4).toHex().toStdString();
}

// One writer: writes the icon's first image to path, and gives Pillow's picture of what it wrote.
struct TRoad {
    const char* name;
    bool pngFile;  // a PNG file of the picture (else the bytes go inside an icon or library)
    std::function<void(TIcon& icon, const QString& path, const QByteArray& source)> write;
};

} // namespace

TEST_F(StoredPng, EveryWriterKeepsUntouchedBytesWhereTheyCanGoAsTheyAreAndChangedOnesAnew) {
    const TRoad roads[] = {
        {"icon file", false, [](TIcon& icon, const QString& path, const QByteArray&) { icon.SaveToFile(path); }},
        {"16-bit library", false,
         [](TIcon& icon, const QString& path, const QByteArray&) {
             TIconLibrary library;
             auto copy = std::make_unique<TIcon>();
             copy->Assign(&icon);
             library.Icons.AddIcon("one", std::move(copy));
             library.SaveToFile16(path);
         }},
        {"32-bit module", false,
         [](TIcon& icon, const QString& path, const QByteArray&) {
             TIconLibrary library;
             auto copy = std::make_unique<TIcon>();
             copy->Assign(&icon);
             library.Icons.AddIcon("one", std::move(copy));
             ASSERT_TRUE(library.Write32BitFile(path));
         }},
        {"registry png", true,
         [](TIcon& icon, const QString& path, const QByteArray&) {
             const TFileFormat* png = FileFormatWriting("png");
             ASSERT_NE(png, nullptr);
             png->WriteImage(icon, *icon.Images()[0], {}, path);
         }},
        {"png of its depth", true,
         [](TIcon& icon, const QString& path, const QByteArray& source) {
             SaveIconImageAsPng(*icon.Images()[0], path, TIconImage::PngDepth(source));
         }},
    };
    for (const TFixture& f : kFixtures) {
        const QByteArray source = ReadWholeFile(Source(f.name, "png"));
        ASSERT_FALSE(source.isEmpty());
        for (const TRoad& road : roads) {
            for (const auto& [asLibrary, touched] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
                if (touched && !f.touch) continue;
                // A changed image has no bytes as read any more: every writer writes it anew.
                const TOut want = touched ? TOut::Rewritten : road.pngFile ? f.inPngFile : f.inIcon;
                SCOPED_TRACE(testing::Message() << f.name << " through " << road.name << (asLibrary ? ", left packed" : ", unpacked")
                                                << (touched ? ", changed" : ""));
                std::unique_ptr<TIcon> icon = Load(f.name, asLibrary);
                if (icon->Images().Count() == 0) {
                    // An editor drops an image it cannot unpack when it reads the file.
                    EXPECT_FALSE(asLibrary);
                    EXPECT_TRUE(want == TOut::AsHeld || want == TOut::Refused);
                    continue;
                }
                if (touched) {
                    TIconImage& image = *icon->Images()[0];
                    image.SetEntry(image.Entry());
                }
                const QString path =
                    Out(QStringLiteral("%1-%2-%3%4").arg(QLatin1String(f.name)).arg(road.name).arg(asLibrary).arg(touched));
                if (want == TOut::Refused) {
                    EXPECT_ANY_THROW(road.write(*icon, path, source));
                    continue;
                }
                road.write(*icon, path, source);
                const QByteArray written = ReadWholeFile(path);
                ASSERT_FALSE(written.isEmpty());
                if (road.pngFile && want == TOut::Kept) {
                    EXPECT_EQ(written, source);
                    continue;
                }
                if (want == TOut::Kept || want == TOut::AsHeld) {
                    EXPECT_TRUE(written.contains(source));
                    continue;
                }
                EXPECT_FALSE(written.contains(source));
                const QByteArray pixels = road.pngFile || road.name == std::string("icon file") ? PillowRgba(path)
                                                                                                 : PillowOfLibrary(path);
                ASSERT_EQ(pixels.size(), 24 * 24 * 4);
                const QByteArray expected =
                    touched ? PillowRgba(Source(f.name, "png"))
                    : f.twin ? PillowRgba(Source(f.twin, "png"))
                             : OurPicture(*Load(f.name, false)->Images()[0]);
                EXPECT_TRUE(SamePixels(pixels, expected));
            }
        }
    }
}
