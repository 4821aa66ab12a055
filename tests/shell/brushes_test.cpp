/*
 * Builds brush shape files in memory, loads them into a list of square opacity maps and draws the
 * maps into 32-bit bitmaps, checking sizes and alpha values. ShapeFile writes the header and the
 * length-prefixed shapes, and the loading tests damage its output to see which shapes survive. A
 * file whose header is refused leaves the list alone, while an accepted one replaces it.
 */
#include "appbase/model/iconapputils.h"

#include "foundation/binarystreams.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Appends v with its lowest byte first, whatever the byte order of the machine: 3 becomes 03 00 00
// 00.
void PutU32(QByteArray& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// count goes into the header as given and is not compared with shapes, which lets a test claim a
// million shapes and supply one.
QByteArray ShapeFile(const char* kind, uint32_t count, const std::vector<QByteArray>& shapes)
{
    TMemoryStream stream;
    stream.WriteBuffer("SHPS", 4);
    WriteCompactString(stream, QLatin1String(kind));
    QByteArray out = stream.Bytes();
    PutU32(out, count);
    for (const QByteArray& s : shapes) {
        PutU32(out, uint32_t(s.size()));
        out += s;
    }
    return out;
}

QByteArray Square(int side, char value = char(0xFF))
{
    return QByteArray(side * side, value);
}

TEST(BrushShapes, ReadsShapesInFileOrder)
{
    std::vector<TBrushShape> list;
    LoadBrushShapes(ShapeFile("BRUSH", 3, {Square(1), Square(7, 9), Square(3)}), list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(BrushShapeSide(list[1]), 7);
    EXPECT_EQ(list[1][0], 9);
    EXPECT_EQ(BrushShapeSide(list[2]), 3);
}

TEST(BrushShapes, ForeignShortAndDamagedFiles)
{
    const std::vector<TBrushShape> before{Square(2)};
    struct Case {
        const char* what;
        QByteArray file;
        size_t count; // shapes afterwards
    };
    // Chopping 5 bytes leaves 11 of the 16 that the second shape's length announces, so that shape
    // can't be completed.
    QByteArray cut = ShapeFile("BRUSH", 2, {Square(3), Square(4)});
    cut.chop(5);
    const Case cases[] = {
        {"circle file", ShapeFile("CIRCLE", 1, {Square(3)}), 1},      // left as it was
        {"nine bytes", ShapeFile("BRUSH", 0, {}).left(9), 1},         // left as it was
        {"no magic", "SHPX" + ShapeFile("BRUSH", 1, {Square(3)}).mid(4), 1},
        {"cut in a shape", cut, 1},                                   // the whole first shape only
        {"count lies", ShapeFile("BRUSH", 1000000, {Square(3)}), 1},
        {"size lies", ShapeFile("BRUSH", 1, {}) + QByteArray("\xFF\xFF\xFF\x7F", 4) + QByteArray(8, 0), 0},
        // 48 is no square (7 x 7 would read a byte too many), 0 is no shape: both skipped.
        {"no square sizes", ShapeFile("BRUSH", 4, {QByteArray(48, 1), QByteArray(), Square(7), Square(2)}), 2},
    };
    // Every row starts with one 2 x 2 shape, so a refused file ends with 1; the 0 of the lying
    // size shows that the old list goes once the header is accepted.
    for (const Case& c : cases) {
        std::vector<TBrushShape> list = before;
        LoadBrushShapes(c.file, list);
        EXPECT_EQ(list.size(), c.count) << c.what;
    }
}

TEST(BrushShapes, MissingFileLeavesTheList)
{
    std::vector<TBrushShape> list{Square(2)};
    LoadBrushShapes(QStringLiteral("/nonexistent/brushes.shp"), list);
    EXPECT_EQ(list.size(), 1u);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("brushes.shp"));
    test::WriteWholeFile(path, ShapeFile("BRUSH", 1, {Square(5)}));
    LoadBrushShapes(path, list);
    // One shape again, but now of side 5: the file's content replaces the old list and is not
    // appended to it.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(BrushShapeSide(list[0]), 5);
}

uint8_t AlphaAt(const TBitmap& b, int x, int y)
{
    return b.ScanLine(y)[4 * x + 3];
}

TEST(BrushShapes, RenderScalesOpacityByTheColoursAlpha)
{
    TBrushShape shape = Square(2, char(200));
    shape[3] = char(255);
    TBitmap b;
    RenderBrushShape(shape, b, 0x80332211u); // alpha 128, red 0x11
    ASSERT_EQ(b.Width(), 2);
    ASSERT_EQ(b.PixelFormat(), pf32bit);
    // 200 * 128 / 255 is 100 in whole numbers; the full opacity of shape[3], which is pixel (1,
    // 1), gives 128.
    EXPECT_EQ(AlphaAt(b, 0, 0), 200 * 128 / 255);
    EXPECT_EQ(AlphaAt(b, 1, 1), 128);
    EXPECT_EQ(b.ScanLine(0)[2], 0x11); // red
    EXPECT_EQ(b.ScanLine(0)[0], 0x33); // blue
}

TEST(BrushShapes, AShapeLargerThanTheBitmapDrawsItsCentre)
{
    // 7 x 7 with a distinct ring: only the inner 5 x 5 may land on a 5 x 5 bitmap.
    TBrushShape shape(49, char(0));
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 6; ++x)
            shape[y * 7 + x] = char(255);
    TBitmap b(5, 5, pf32bit);
    DrawBrushShape(b, shape);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(AlphaAt(b, x, y), 255) << x << "," << y;

    TBitmap big(9, 9, pf32bit);
    // A side of 7 in 9 leaves a margin of (9 - 7) / 2 = 1, so the opaque 5 x 5 covers 2 to 6 and
    // the ring falls on 1 and 7.
    DrawBrushShape(big, shape);
    EXPECT_EQ(AlphaAt(big, 1, 1), 0); // the shape's transparent ring at (1, 1)
    EXPECT_EQ(AlphaAt(big, 2, 2), 255);
    EXPECT_EQ(AlphaAt(big, 6, 6), 255);
    EXPECT_EQ(AlphaAt(big, 7, 7), 0);
}

} // namespace
} // namespace glint
