// The circle-shape file: what a reading keeps, ignores and throws away, and the generated files.
#include "canvas/model/pixelcanvas.h"
#include "ToolCanvas.h"

#include "foundation/binarystreams.h"
#include "platform/streams.h"
#include "appbase/model/iconapputils.h"
#include "support/Oracle.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Builds circle-shape files byte by byte, reads them with ReadShapeFile and checks the list that
// CircleShapes returns. PutI32 writes counts and sizes low byte first, CircleEntry and Record make
// single entries, and ShapeFile joins them behind a header. That list is shared by the whole
// program, so the fixture frees it around each of its tests, and the generated-file test does so
// by hand. From the list the tests go on to the lookup by size, to the ellipse tools that use it,
// and to the data files made by the build.
void PutI32(QByteArray& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += char((uint32_t(v) >> (8 * i)) & 0xFF);
}

QByteArray ShapeFile(const char* kind, int32_t count, const std::vector<QByteArray>& entries)
{
    // The layout is the magic, the kind as a compact string, the count, and then each entry behind
    // its own size. The count is passed separately from the entries so that a test can make the
    // two disagree.
    TMemoryStream stream;
    stream.WriteBuffer("SHPS", 4);
    WriteCompactString(stream, QLatin1String(kind));
    QByteArray out = stream.Bytes();
    PutI32(out, count);
    for (const QByteArray& e : entries) {
        PutI32(out, int32_t(e.size()));
        out += e;
    }
    return out;
}

QByteArray CircleEntry(int w, int h, bool filled, char ink = char(255))
{
    // Four header bytes come first: width, height, 255 for filled or 0 for outline, and the fill
    // flag. One byte per pixel follows, so a 2 by 2 entry takes 8 bytes. A side has a single byte
    // and cannot go beyond 255.
    QByteArray e;
    e += char(w);
    e += char(h);
    e += char(filled ? 255 : 0);
    e += char(0);
    e += QByteArray(w * h, ink);
    return e;
}

// The list is freed before and after each test, so neither a leftover from elsewhere nor one from
// here can decide a result.
class ShapeFileReading : public testing::Test {
protected:
    void SetUp() override { FreeCircleShapes(); }
    void TearDown() override { FreeCircleShapes(); }
    QString Write(const QByteArray& bytes)
    {
        // The running number gives each written file a path of its own. The table test relies on
        // it, because it reads its first file again after writing others.
        const QString path = dir_.filePath(QStringLiteral("circles%1.shp").arg(++n_));
        test::WriteWholeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir_;
    int n_ = 0;
};

TEST_F(ShapeFileReading, KeepsIgnoresOrFreesTheList)
{
    const QByteArray good = ShapeFile("CIRCLE", 2, {CircleEntry(1, 1, true), CircleEntry(2, 2, false)});
    QByteArray truncated = good;
    // The last entry still announces 8 bytes but has 6 left. The intact first entry does not save
    // the list.
    truncated.chop(2);
    QByteArray lyingSize = ShapeFile("CIRCLE", 1, {});
    PutI32(lyingSize, 100);
    lyingSize += QByteArray(8, 1);
    QByteArray negativeSize = ShapeFile("CIRCLE", 1, {});
    PutI32(negativeSize, -5);
    negativeSize += QByteArray(8, 1);

    // Three ends are possible. A file that is not recognised as a circle file leaves the old list
    // alone, a sound one replaces it, and one that is recognised but damaged inside leaves no list
    // at all.
    enum Outcome { Kept, Read, Freed };
    struct Case {
        const char* what;
        QByteArray file;
        Outcome outcome;
        size_t entries; // when read
    };
    // Nine bytes stop inside the kind name, since the magic's 4 and the 6 letters of CIRCLE
    // already make 10. The kind is compared with its case. A count of 0 gives an empty list, which
    // is not the same as none, and an entry of size 0 is passed over, so 3 announced entries
    // become 2.
    const Case cases[] = {
        {"good file", good, Read, 2},
        {"nine bytes", ShapeFile("CIRCLE", 0, {}).left(9), Kept, 0},
        {"no entries", ShapeFile("CIRCLE", 0, {}), Read, 0},
        {"lower-case kind", ShapeFile("circle", 1, {CircleEntry(1, 1, true)}), Kept, 0},
        {"brush file", ShapeFile("BRUSH", 1, {QByteArray(9, 1)}), Kept, 0},
        {"no magic", "SHPX" + good.mid(4), Kept, 0},
        {"size-0 entry", ShapeFile("CIRCLE", 3, {CircleEntry(1, 1, true), QByteArray(), CircleEntry(3, 3, false)}), Read, 2},
        {"truncated", truncated, Freed, 0},
        {"lying size", lyingSize, Freed, 0},
        {"negative size", negativeSize, Freed, 0},
        {"negative count", ShapeFile("CIRCLE", -1, {CircleEntry(1, 1, true)}), Freed, 0},
        {"count beyond the entries", ShapeFile("CIRCLE", 1000000, {CircleEntry(1, 1, true)}), Freed, 0},
    };
    const QString before = Write(ShapeFile("CIRCLE", 1, {CircleEntry(5, 5, true)}));
    for (const Case& c : cases) {
        // Each case starts from the same list of one 5 by 5 circle, so the outcome does not depend
        // on the case before it.
        ReadShapeFile(before);
        ASSERT_NE(CircleShapes(), nullptr);
        ReadShapeFile(Write(c.file));
        switch (c.outcome) {
        case Kept:
            ASSERT_NE(CircleShapes(), nullptr) << c.what;
            ASSERT_EQ(CircleShapes()->size(), 1u) << c.what;
            // Byte 0 of an entry is its width. No file in the table starts with a circle 5 wide,
            // so a 5 here can only come from the earlier list.
            EXPECT_EQ(uint8_t((*CircleShapes())[0][0]), 5) << c.what;
            break;
        case Read:
            ASSERT_NE(CircleShapes(), nullptr) << c.what;
            EXPECT_EQ(CircleShapes()->size(), c.entries) << c.what;
            break;
        case Freed:
            EXPECT_EQ(CircleShapes(), nullptr) << c.what;
            break;
        }
    }
}

TEST_F(ShapeFileReading, SizeZeroEntriesDoNotCountAndAFreedListIsReadAgain)
{
    ReadShapeFile(Write(ShapeFile("CIRCLE", 2, {CircleEntry(1, 1, false)}))); // count lies
    EXPECT_EQ(CircleShapes(), nullptr);
    // A file that cannot be opened must leave things as they are, which here means still no list.
    ReadShapeFile(QStringLiteral("/nonexistent/circles.shp"));
    EXPECT_EQ(CircleShapes(), nullptr);
    ReadShapeFile(Write(ShapeFile("CIRCLE", 3, {QByteArray(), CircleEntry(2, 1, false), CircleEntry(4, 4, true)})));
    ASSERT_NE(CircleShapes(), nullptr);
    ASSERT_EQ(CircleShapes()->size(), 2u);
    // The empty entry takes no place in the list, so the circle 2 wide moves up to index 0.
    EXPECT_EQ(uint8_t((*CircleShapes())[0][0]), 2);
    EXPECT_EQ(uint8_t((*CircleShapes())[1][0]), 4);
}

// A circle record from rows of '#' (255) and '.' (0).
QByteArray Record(const std::vector<std::string>& rows, bool filled, uint8_t flag = 0)
{
    QByteArray e;
    // The width comes from the first row alone, so there must be at least one row and all must be
    // equally long.
    e += char(rows[0].size());
    e += char(rows.size());
    e += char(filled ? 255 : 0);
    e += char(flag);
    for (const std::string& row : rows)
        for (char c : row)
            e += char(c == '#' ? 255 : 0);
    return e;
}

// Any value besides 0 and 255 becomes '?', so a smoothed or half-written pixel cannot pass for ink
// or paper.
std::vector<std::string> Rows(const TBitmap& b)
{
    std::vector<std::string> rows;
    for (int y = 0; y < b.Height(); ++y) {
        std::string row;
        for (int x = 0; x < b.Width(); ++x)
            row += b.ScanLine(y)[x] == 255 ? '#' : b.ScanLine(y)[x] == 0 ? '.' : '?';
        rows.push_back(row);
    }
    return rows;
}

// Both are 5 by 5, but Ring is empty in the middle and Cross has ink there. That decides whether
// filling from the centre changes anything.
const std::vector<std::string> Ring = {".###.", "#...#", "#...#", "#...#", ".###."};
const std::vector<std::string> Cross = {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"};

TEST_F(ShapeFileReading, CircleShapesFromTheList)
{
    // A 3 by 3 record needs 4 + 9 = 13 bytes and this one keeps 10. Its size in the file is the
    // true 10, so reading accepts it and the lookup itself has to turn it down.
    QByteArray shortRecord = Record({"###", "#.#", "###"}, false);
    shortRecord.chop(3);
    ReadShapeFile(Write(ShapeFile("CIRCLE", 7, {Record(Ring, false), Record(Cross, false), Record({"#"}, true),
                                                Record({"####", "#..#", "#..#", "####"}, false, 255), shortRecord,
                                                Record({"##", "##"}, true), Record({"#.", ".#"}, true)})));
    ASSERT_NE(CircleShapes(), nullptr);
    struct Case {
        int w, h;
        bool filled, found;
        std::vector<std::string> rows; // when found
    };
    // A filled 5 by 5 has no record of its own and falls back on the last outline, Cross, whose
    // inked centre leaves nothing to fill. The 4 by 4 outline carries flag 255, which forbids that
    // fallback. A side of 257 cut to one byte would be 1 and match the single-pixel record, so
    // sizes must be compared in full.
    const Case cases[] = {
        {5, 5, false, true, Cross},                                             // the last match wins
        {5, 5, true, true, {"#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},     // an outline whose centre is ink
        {1, 1, true, true, {"#"}},
        {1, 1, false, false, {}},
        {4, 4, true, false, {}},   // its outline may not be filled
        {3, 3, false, false, {}},  // too short for its size
        {2, 2, true, true, {"#.", ".#"}},
        {257, 257, true, false, {}}, // not the 1 x 1 record
        {256, 1, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " filled " << c.filled);
        auto b = NewGrayBitmap8();
        // The bitmap's size is the request: the lookup searches for a record of exactly these
        // measures and writes into the same bitmap.
        b->SetSize(c.w, c.h);
        EXPECT_EQ(CircleShapeFromList(*b, c.filled), c.found);
        if (c.found)
            EXPECT_EQ(Rows(*b), c.rows);
    }
    // An outline record is filled from its centre when no filled one exists.
    ReadShapeFile(Write(ShapeFile("CIRCLE", 1, {Record(Ring, false)})));
    auto b = NewGrayBitmap8();
    b->SetSize(5, 5);
    EXPECT_TRUE(CircleShapeFromList(*b, true));
    EXPECT_EQ(Rows(*b), (std::vector<std::string>{".###.", "#####", "#####", "#####", ".###."}));
    FreeCircleShapes();
    // Without a list the lookup reports failure, even for a size it served a moment ago.
    EXPECT_FALSE(CircleShapeFromList(*b, true));
}

TEST_F(ShapeFileReading, EllipseToolsDrawTheRecordOfTheirSize)
{
    // Choosing an ellipse tool reads the file.
    const QString file = Write(ShapeFile("CIRCLE", 2, {Record(Cross, false), Record(Ring, false)}));
    for (const char* script : {"mode 12\ndown 1 1\nup 5 5", "mode 13\ndown 1 1\nup 5 5"}) {
        SCOPED_TRACE(script);
        TBitmap image;
        SetupBitmap32Filled(image, 7, 7, 0);
        ToolCanvas canvas(image);
        // The second script would otherwise find the list read for the first one. The path is set
        // before Play because the script's mode line is what triggers the reading.
        FreeCircleShapes();
        canvas.tools->CircleShapeFile = file;
        canvas.box.ToolSettings().AntiAlias = false;
        // TColor keeps red in its low byte, while the 32-bit pixel compared below keeps it in the
        // third, so this red reads back as 0xFFFF0000.
        canvas.box.SetColorA(0x0000FF);
        canvas.Play(script);
        std::vector<std::string> rows;
        for (int y = 1; y <= 5; ++y) {
            std::string row;
            for (int x = 1; x <= 5; ++x)
                row += GetPixel32(canvas.Image(), x, y) == 0xFFFF0000u ? '#' : '.';
            rows.push_back(row);
        }
        // The drag from (1, 1) to (5, 5) is 5 by 5, the size of both records. Ring comes last in
        // the file and wins; the filled tool gets the same record filled from its centre.
        EXPECT_EQ(rows, script[6] == '2' ? Ring : (std::vector<std::string>{".###.", "#####", "#####", "#####", ".###."}));
    }
}

// The generated files: every circle of side 1 to 64 in both kinds, symmetric, and the filled one
// covering its outline; brushes square with full strength in the middle.
TEST(GeneratedShapeFiles, ReadBackEntryForEntry)
{
    FreeCircleShapes();
    ReadShapeFile(QStringLiteral(GLINT_BINARY_DIR "/data/circles.shp"));
    ASSERT_NE(CircleShapes(), nullptr) << "data/circles.shp was not generated";
    const std::vector<QByteArray>& list = *CircleShapes();
    ASSERT_EQ(list.size(), 128u);
    for (int side = 1; side <= 64; ++side) {
        // The sides follow each other in pairs, outline first: side 3 has its outline at index 4
        // and its filled circle at 5, and side 64 ends at 127.
        const QByteArray& outline = list[size_t(2 * (side - 1))];
        const QByteArray& filled = list[size_t(2 * (side - 1) + 1)];
        for (const QByteArray* e : {&outline, &filled}) {
            ASSERT_EQ(e->size(), 4 + side * side) << side;
            EXPECT_EQ(uint8_t((*e)[0]), side);
            EXPECT_EQ(uint8_t((*e)[1]), side);
            EXPECT_EQ(uint8_t((*e)[3]), 0);
        }
        EXPECT_EQ(uint8_t(outline[2]), 0);
        EXPECT_EQ(uint8_t(filled[2]), 255);
        const auto at = [&](const QByteArray& e, int x, int y) { return uint8_t(e[4 + y * side + x]); };
        int inked = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Mirroring left to right and swapping x with y together also imply the symmetry
                // from top to bottom, so that needs no check of its own.
                EXPECT_EQ(at(filled, x, y), at(filled, side - 1 - x, y)) << side;
                EXPECT_EQ(at(filled, x, y), at(filled, y, x)) << side;
                if (at(outline, x, y))
                    EXPECT_EQ(at(filled, x, y), 255) << side << " " << x << "," << y;
                inked += at(outline, x, y) != 0;
            }
        EXPECT_EQ(at(filled, side / 2, side / 2), 255) << side;
        EXPECT_EQ(at(outline, side / 2, 0), 255) << side; // the ellipse touches its box
        EXPECT_GT(inked, 0);
        // Smaller outlines may have no room for an empty middle, so the hole is required from side
        // 5 on.
        if (side >= 5)
            EXPECT_EQ(at(outline, side / 2, side / 2), 0) << side;
    }
    FreeCircleShapes();

    std::vector<TBrushShape> brushes;
    LoadBrushShapes(QStringLiteral(GLINT_BINARY_DIR "/data/brushes.shp"), brushes);
    ASSERT_FALSE(brushes.empty());
    for (const TBrushShape& b : brushes) {
        const int side = BrushShapeSide(b);
        ASSERT_TRUE(side >= 3 && side <= 15 && side % 2 == 1) << side;
        // Brush entries have no header, unlike circles: the bytes are the pixels alone, and the
        // side is worked out from the entry.
        const auto at = [&](int x, int y) { return uint8_t(b[y * side + x]); };
        EXPECT_EQ(at(side / 2, side / 2), 255);
        for (int x = side / 2; x > 0; --x)
            EXPECT_GT(at(x, side / 2), at(x - 1, side / 2)) << side; // soft: weaker towards the rim
        EXPECT_LT(at(0, 0), 64) << side;
    }
}

// The probe lists circle entries and writes each entry of either kind as a grey picture.
TEST(GeneratedShapeFiles, ProbeListsAndDumpsEntries)
{
    QTemporaryDir out;
    QByteArray listing;
    // Runs the built probe on both data files. Its pictures go to a temporary directory that is
    // removed with the test.
    ASSERT_TRUE(test::RunOracle(QStringLiteral(GLINT_BINARY_DIR "/tools/glint-probe"),
                                {QStringLiteral("-o"), out.path(), QStringLiteral(GLINT_BINARY_DIR "/data/circles.shp"),
                                 QStringLiteral(GLINT_BINARY_DIR "/data/brushes.shp")},
                                "(built here)", &listing));
    const QString text = QString::fromLatin1(listing);
    EXPECT_TRUE(text.contains(QStringLiteral("kind CIRCLE, count 128"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("#0: 1x1, outline, fill flag 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("#127: 64x64, filled, fill flag 0"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("#0: size 9, side 3"))) << text.toStdString();
    // Index 127 is 2 * 63 + 1, the filled circle of side 64, so its middle must be white and its
    // corner black.
    const QImage circle(out.filePath(QStringLiteral("circles.shp-127.png")));
    ASSERT_EQ(circle.size(), QSize(64, 64));
    EXPECT_EQ(qGray(circle.pixel(32, 32)), 255);
    EXPECT_EQ(qGray(circle.pixel(0, 0)), 0);
    const QImage brush(out.filePath(QStringLiteral("brushes.shp-0.png")));
    ASSERT_EQ(brush.size(), QSize(3, 3));
    EXPECT_EQ(qGray(brush.pixel(1, 1)), 255);
}

} // namespace
} // namespace glint
