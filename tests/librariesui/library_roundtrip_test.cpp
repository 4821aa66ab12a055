// Libraries opened from modules and collections and saved again through Save As keep every image
// they did not change byte for byte: PNG images are not deflated anew, a palette PNG keeps its
// partial alpha and its directory entry its bit count. The files written are read by wrestool and
// by a reader of the collection layout of this file's own, not by the program.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "iconformats/iconimage.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "LibrarySaveTest.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace glint {
namespace {

using test::ChooseFile;
using test::RunOracle;

// An image as a file stores it: the directory entry's bit count and the data.
struct TStored {
    int bits = 0;
    QByteArray data;
    friend bool operator<(const TStored& a, const TStored& b) { return std::tie(a.bits, a.data) < std::tie(b.bits, b.data); }
    friend bool operator==(const TStored& a, const TStored& b) = default;
};
using TStoredList = std::vector<TStored>;

const uint8_t* U8(const QByteArray& b, qsizetype at) { return reinterpret_cast<const uint8_t*>(b.constData()) + at; }

// The images of the icon files wrestool rebuilds from a module's icon groups.
TStoredList ModuleImages(const QString& module, const QString& scratch)
{
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    TStoredList list;
    if (!RunOracle(QStringLiteral("wrestool"),
                   {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-o"), scratch,
                    module},
                   "icoutils"))
        return list;
    for (const QFileInfo& f : QDir(scratch).entryInfoList(QDir::Files)) {
        const QByteArray ico = test::ReadWholeFile(f.filePath());
        const int count = ico.size() >= 6 ? GetU16LE(U8(ico, 4)) : 0;
        for (int k = 0; k < count && 6 + 16 * (k + 1) <= ico.size(); ++k) {
            const uint8_t* e = U8(ico, 6 + 16 * k);
            list.push_back({GetU16LE(e + 6), ico.mid(GetU32LE(e + 12), GetU32LE(e + 8))});
        }
    }
    std::sort(list.begin(), list.end());
    return list;
}

// The images of a collection file: "ICC0", version, "ICON", the item count, then per item its
// name (compact string), image count, image records (flag, 12-byte entry, data) and two source
// numbers.
TStoredList CollectionImages(const QString& path)
{
    const QByteArray f = test::ReadWholeFile(path);
    TStoredList list;
    qsizetype at = 16;
    auto compact = [&]() -> int64_t {
        const uint8_t b = *U8(f, at++);
        if (b < 252)
            return b;
        if (b == 252) {
            at += 2;
            return GetU16LE(U8(f, at - 2));
        }
        if (b == 253)
            return -1;
        at += 4;
        return GetI32LE(U8(f, at - 4));
    };
    EXPECT_TRUE(f.startsWith("ICC0")) << path.toStdString();
    const int items = f.size() >= 16 ? GetI32LE(U8(f, 12)) : 0;
    for (int i = 0; i < items && at < f.size(); ++i) {
        at += compact();
        const int images = GetI32LE(U8(f, at));
        at += 4;
        for (int k = 0; k < images; ++k) {
            if (*U8(f, at++) == 0)
                continue;
            const uint8_t* e = U8(f, at);
            const uint32_t size = GetU32LE(e + 8);
            list.push_back({GetU16LE(e + 6), f.mid(at + 12, size)});
            at += 12 + size;
        }
        at += 8;
    }
    std::sort(list.begin(), list.end());
    return list;
}

TStoredList StoredImages(const QString& path, const QString& scratch)
{
    return QFileInfo(path).suffix() == u"icc" ? CollectionImages(path) : ModuleImages(path, scratch);
}

// PNG files written by Pillow: a 48-pixel palette picture whose tRNS chunk holds partial alpha
// (0, 78, 183, 255), a 256-pixel RGBA picture at the highest compression and a 64-pixel RGB one at
// the lowest; none of them deflated the way the program deflates.
const char* const kPillowScript = R"(
import sys
from PIL import Image
out = sys.argv[1]
pal = Image.new('P', (48, 48))
pal.putpalette([200, 30, 30, 30, 200, 30, 30, 30, 200, 240, 240, 40])
pal.putdata([(x // 12 + y // 12) % 4 for y in range(48) for x in range(48)])
pal.save(out + '/pal.png', transparency=bytes([0, 78, 183, 255]))
rgba = Image.new('RGBA', (256, 256))
rgba.putdata([(x, y, (x * y) % 256, (x + y) % 256) for y in range(256) for x in range(256)])
rgba.save(out + '/rgba.png', compress_level=9)
rgb = Image.new('RGB', (64, 64))
rgb.putdata([(x * 4, 255 - y * 4, (x ^ y) * 4) for y in range(64) for x in range(64)])
rgb.save(out + '/rgb.png', compress_level=1)
)";

// An image holding bytes as a file stores them, with nothing decoded (so the fixtures hold exactly
// these bytes whatever the writers do with images they decoded).
std::unique_ptr<TIconImage> Raw(int side, int bits, const QByteArray& data)
{
    TIconDirEntry entry{uint8_t(side > 255 ? 0 : side), uint8_t(side > 255 ? 0 : side), 0, 0, 1, uint16_t(bits),
                        uint32_t(data.size())};
    uint8_t raw[TIconDirEntry::Size];
    entry.Encode(raw);
    TMemoryStream record;
    record.WriteU8(12);
    record.WriteBuffer(raw, sizeof raw);
    record.WriteBytes(data);
    record.SetPosition(0);
    auto image = std::make_unique<TIconImage>();
    image->ReadFromStream(record);
    return image;
}

// Bitmap data of a 16-pixel 8-bit and a 32-pixel 32-bit picture, as the program stores them.
QByteArray BitmapData(int side, TPixelFormat format)
{
    TBitmap colour(side, side, format);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < colour.RowBytes(); ++x)
            colour.ScanLine(y)[x] = uint8_t(x * 7 + y * 13);
    TIcon icon;
    icon.Images().AddBitmapKeepDepth(colour, nullptr);
    return icon.Images()[0]->Data();
}

class LibraryRoundTrip : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        sized_ = false;
        LibrarySaveTest::SetUp();
    }
    // Answers Save As with the name and the type-list entry.
    void SaveAs(const QString& name, int entry)
    {
        test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), name, entry);
        Trigger("aFileSaveAs");
    }
};

TEST_F(LibraryRoundTrip, EveryModuleAndCollectionKeepsItsImagesStoredBytes)
{
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(kPillowScript), dir_.path()},
                          "python3-pil"));
    const QByteArray pal = test::ReadWholeFile(Path("pal.png")), rgba = test::ReadWholeFile(Path("rgba.png")),
                     rgb = test::ReadWholeFile(Path("rgb.png"));
    ASSERT_TRUE(pal.contains("tRNS"));
    TIconLibrary library;
    auto item = [&](const QString& name, std::vector<std::unique_ptr<TIconImage>> images) {
        auto icon = std::make_unique<TIcon>();
        for (auto& image : images)
            icon->Images().Add(std::move(image));
        library.Icons.AddIcon(name, std::move(icon));
    };
    {
        std::vector<std::unique_ptr<TIconImage>> a, b, c;
        a.push_back(Raw(16, 8, BitmapData(16, pf8bit)));
        a.push_back(Raw(48, 32, pal));
        b.push_back(Raw(32, 32, BitmapData(32, pf32bit)));
        b.push_back(Raw(256, 32, rgba));
        c.push_back(Raw(64, 32, rgb));
        item(QStringLiteral("PALETTE"), std::move(a));
        item(QStringLiteral("ALPHA"), std::move(b));
        item(QStringLiteral("COLOUR"), std::move(c));
    }
    library.Write32BitFile(Path("pe.dll"));
    library.SaveToFile16(Path("ne.icl"));
    WriteIconCollection(Path("set.icc"), library.Icons, TLibrarySources());

    for (const char* source : {"pe.dll", "ne.icl", "set.icc"}) {
        SCOPED_TRACE(source);
        const QString path = Path(QString::fromLatin1(source));
        const TStoredList before = StoredImages(path, Path("x"));
        // The fixture holds Pillow's bytes, the palette picture with the bit count 32.
        ASSERT_EQ(before.size(), 5u);
        EXPECT_NE(std::find(before.begin(), before.end(), TStored{32, pal}), before.end());
        EXPECT_NE(std::find(before.begin(), before.end(), TStored{32, rgba}), before.end());
        EXPECT_NE(std::find(before.begin(), before.end(), TStored{32, rgb}), before.end());

        TLibraryWindow* lib = Open(path);
        ASSERT_TRUE(lib);
        ASSERT_EQ(lib->Items().Count(), 3);
        const QString stem = QFileInfo(path).completeBaseName() + QStringLiteral("-copy");
        // A collection, a 32-bit and a 16-bit library.
        const struct {
            const char* suffix;
            int entry;
            const char* ext;
        } targets[] = {{"", 1, "icc"}, {"", 2, "icl"}, {"16", 3, "icl"}};
        for (const auto& t : targets) {
            const QString name = stem + QLatin1String(t.suffix);
            SCOPED_TRACE(t.entry);
            SaveAs(name, t.entry);
            const QString written = Path(name + u'.' + QLatin1String(t.ext));
            ASSERT_TRUE(QFileInfo::exists(written)) << errors.join(u'\n').toStdString();
            EXPECT_EQ(StoredImages(written, Path("x")), before);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
