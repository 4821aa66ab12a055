/*
 * Checks that palettes survive being written to files, read back, extracted from pictures and
 * drawn as swatches. Helpers turn plain colour vectors into TListLongint and back, build ACT and
 * animated cursor bytes by hand, and read pictures and GIF colour tables through external tools,
 * so that results are compared with something other than the code under test. Colours are 32-bit
 * values with red in the low byte, green next and blue third. The tests work on files in a
 * temporary directory owned by the fixture, usually writing a file, loading it and comparing the
 * list with expected values.
 */
#include "graphics/bitmapops.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "iconformats/palettesources.h"
#include "iconformats/giftestutil.h"
#include "platform/colormatch.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace glint;
using namespace glint::test;

namespace {

TListLongint ListOf(const std::vector<uint32_t>& colours) {
    TListLongint list;
    for (uint32_t c : colours) list.Add(int32_t(c));
    return list;
}

// Returns the entries as unsigned values, so a colour with its top bit set compares equal to the
// vector that ListOf started from.
std::vector<uint32_t> Items(const TListLongint& list) {
    std::vector<uint32_t> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(uint32_t(list.GetItem(i)));
    return out;
}

// Gives n distinct colours for n up to 256, because red is the index itself. Entry 5 has red 5,
// green 250 and blue 35, which is 0x23FA05. Blue wraps modulo 256 from entry 37 on, where 259
// becomes 3.
std::vector<uint32_t> Ramp(int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(uint32_t(i | (255 - i) << 8 | (i * 7 & 0xFF) << 16));
    return out;
}

// Lays out a 256-entry table of three bytes per colour, red first, and appends the trailer. The
// result is 772 bytes only with a four-byte trailer; shorter trailers give the odd sizes that the
// size test needs. At most 256 colours may be passed, since the table is fixed at 768 bytes, and
// unused entries stay black.
QByteArray Act772(const std::vector<uint32_t>& colours, std::initializer_list<uint8_t> trailer) {
    QByteArray bytes(768, '\0');
    for (size_t i = 0; i < colours.size(); ++i)
        for (int k = 0; k < 3; ++k) bytes[int(3 * i) + k] = char(colours[i] >> (8 * k));
    for (uint8_t b : trailer) bytes += char(b);
    return bytes;
}

// Stores v with its lowest byte first, as RIFF size fields require. The four bytes at the given
// offset must already exist, which is why callers first append four zero bytes and fill them in
// later.
void Put32At(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}

// An animated cursor whose frame list holds the given icon files.
QByteArray AniAround(const std::vector<QByteArray>& icons) {
    QByteArray frames = "fram";
    for (const QByteArray& icon : icons) {
        QByteArray chunk = "icon" + QByteArray(4, '\0') + icon;
        // The size field counts the icon bytes only, neither the 8-byte chunk header nor the
        // padding byte added below.
        Put32At(chunk, 4, uint32_t(icon.size()));
        // RIFF chunks start at even offsets, so an odd chunk gets one zero byte. That byte does
        // count towards the size of the enclosing list.
        if (chunk.size() % 2) chunk += '\0';
        frames += chunk;
    }
    QByteArray list = "LIST" + QByteArray(4, '\0') + frames;
    // The list size includes the four letters "fram", so an empty icon vector still gives a valid
    // list of size 4.
    Put32At(list, 4, uint32_t(frames.size()));
    QByteArray anih = "anih" + QByteArray(4, '\0') + QByteArray(36, '\0');
    Put32At(anih, 4, 36);
    // The header data begins at offset 8 with its own length, 36, followed by the number of frames
    // and the number of steps. Both numbers are the icon count, so each frame is shown once.
    Put32At(anih, 8, 36);
    Put32At(anih, 12, uint32_t(icons.size()));
    Put32At(anih, 16, uint32_t(icons.size()));
    // Offset 36 is the display rate field of the header.
    Put32At(anih, 36, 1);
    const QByteArray body = "ACON" + anih + list;
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + body;
    Put32At(riff, 4, uint32_t(body.size()));
    return riff;
}

// Width, height and pixels (colour values) of a picture as ImageMagick reads it.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    // Rows are stored one after another from the top, so pixel (3, 2) of a picture 10 wide is item
    // 23. There is no range check: x and y must lie inside the picture.
    uint32_t At(int x, int y) const { return pixels[size_t(y * width + x)]; }
};

// Converts the file to binary PPM on standard output and decodes that. On failure the picture
// keeps width 0 and has no pixels, so callers must check the size before they use At.
Picture ReadByImageMagick(const QString& path) {
    QByteArray ppm;
    Picture p;
    if (!RunOracle("convert-im6.q16", {path, "-depth", "8", "ppm:-"}, "imagemagick", &ppm)) return p;
    // Only the first three fields, "P6", width and height, are used. Pixel bytes caught in the
    // 64-byte slice can therefore do no harm, as they come after these fields.
    const QList<QByteArray> head = ppm.left(64).simplified().split(' ');
    if (head.size() < 4 || head[0] != "P6") return p;
    p.width = head[1].toInt();
    p.height = head[2].toInt();
    // The pixels are located by counting back from the end, three bytes each, so the exact length
    // of the text header does not matter.
    const qsizetype start = ppm.size() - qsizetype(p.width) * p.height * 3;
    for (int i = 0; i < p.width * p.height; ++i) {
        const auto* c = reinterpret_cast<const uint8_t*>(ppm.constData() + start + 3 * i);
        p.pixels.push_back(uint32_t(c[0] | c[1] << 8 | c[2] << 16));
    }
    return p;
}

// The entries gifsicle lists for the first colour table whose heading contains `heading`.
std::vector<uint32_t> GifsicleTable(const QString& info, const QString& heading) {
    const qsizetype start = info.indexOf(heading);
    if (start < 0) return {};
    // Keyed by index because one line can list several entries whose indices do not follow each
    // other; walking the map gives them back in index order.
    std::map<int, uint32_t> entries;
    // The heading line itself is dropped, since it would end the loop below at once if it did not
    // start with a bar.
    const QStringList lines = info.mid(start).split(u'\n').mid(1);
    static const QRegularExpression entry(QStringLiteral("(\\d+): #([0-9A-Fa-f]{6})"));
    for (const QString& line : lines) {
        // The first line without a leading bar ends the table, which keeps entries of later tables
        // out.
        if (!line.trimmed().startsWith(u'|')) break;
        for (auto m = entry.globalMatch(line); m.hasNext();) {
            const auto hit = m.next();
            const uint32_t rgb = hit.captured(2).toUInt(nullptr, 16);
            // Swaps red and blue, because the hexadecimal text has red first while colour values
            // have it in the low byte: #0A141E becomes 0x1E140A.
            entries[hit.captured(1).toInt()] = (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        }
    }
    std::vector<uint32_t> out;
    for (const auto& [index, colour] : entries) out.push_back(colour);
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty directory
// and file names may be reused between tests. The directory is removed with the fixture.
class PaletteFiles : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(PaletteFiles, WrittenBytesAndReadBack) {
    struct Case {
        const char* name;
        QString file;
        std::function<void(const QString&, const TListLongint&)> write;
        std::vector<uint32_t> colours;
        // An ASSERT inside one of these functions leaves only that function, so the read-back part
        // of the loop still runs for the case.
        std::function<void(const QByteArray&)> check;
    };
    const Case cases[] = {
        {"ACT of 256", "full.act", SaveActPalette, Ramp(256),
         [](const QByteArray& b) {
             ASSERT_EQ(b.size(), 768);
             // Byte 601 is the green value of entry 200, which Ramp sets to 255 - 200 = 55.
             EXPECT_EQ(uint8_t(b[3 * 200 + 1]), 55);
         }},
        {"ACT of 16", "short.act", SaveActPalette, Ramp(16),
         [](const QByteArray& b) {
             ASSERT_EQ(b.size(), 772);
             // A short palette is padded to 256 entries and followed by its count, 16, high byte
             // first, then by FF FF for no transparent index.
             EXPECT_EQ(b.right(4), QByteArray("\x00\x10\xFF\xFF", 4));
         }},
        {"RIFF of 3", "three.pal", SaveRiffPalette, {0x0000FF, 0x030201, 0x7F00FF00},
         [](const QByteArray& b) {
             ASSERT_EQ(b.size(), 36);
             EXPECT_EQ(b.left(4), "RIFF");
             // 0x1C is 28, the file size of 36 less the 8 bytes before the form type.
             EXPECT_EQ(b.mid(4, 4), QByteArray("\x1C\0\0\0", 4));
             EXPECT_EQ(b.mid(8, 8), "PAL data");
             // The data size 16 covers the version and count fields, two bytes each, and three
             // entries of four bytes. The count 3 is stored low byte first.
             EXPECT_EQ(b.mid(16, 8), QByteArray("\x10\0\0\0\0\x03\x03\0", 8));
             EXPECT_EQ(b.mid(24, 4), QByteArray("\xFF\0\0\0", 4));
             // The fourth byte of an entry is kept as well: 0x7F00FF00 is written with 7F last and
             // must come back unchanged.
             EXPECT_EQ(b.mid(32, 4), QByteArray("\0\xFF\0\x7F", 4));
         }},
        {"resource script", "my pal.rc", SaveRcPalette, Ramp(7),
         [](const QByteArray& b) {
             // Lines hold 16 bytes, so the sixth colour is split: its red byte 05 ends the first
             // line and FA 23 begins the second. The reader has to join them again for the
             // comparison in the loop to hold.
             EXPECT_TRUE(b.startsWith("MYPAL RCDATA\r\n{\r\n'00 FF 00 01 FE 07 02 FD 0E 03 FC 15 04 FB 1C 05'\r\n"))
                 << b.constData();
             EXPECT_TRUE(b.endsWith("\r\n'FA 23 06 F9 2A'\r\n}\r\n")) << b.constData();
         }},
        {"resource script with a digit name", "1.rc", SaveRcPalette, {0x123456},
         [](const QByteArray& b) { EXPECT_EQ(b, "ACT1 RCDATA\r\n{\r\n'56 34 12'\r\n}\r\n"); }},
        {"resource script without a name", "-.rc", SaveRcPalette, {0x123456},
         [](const QByteArray& b) { EXPECT_TRUE(b.startsWith("ACT1 RCDATA\r\n")); }},
        {"resource script with an underscore", "_x.rc", SaveRcPalette, {0x123456},
         [](const QByteArray& b) { EXPECT_TRUE(b.startsWith("ACT_X RCDATA\r\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(c.file);
        c.write(path, ListOf(c.colours));
        c.check(ReadWholeFile(path));
        TListLongint back;
        back.Add(0x424242); // readers replace the list
        ASSERT_TRUE(LoadPaletteFile(path, back));
        // Compares order and values at once, and would also show the entry added beforehand if it
        // had survived.
        EXPECT_EQ(Items(back), c.colours);
        EXPECT_EQ(GetPaletteFileColorCount(path), int(c.colours.size()));
    }
}

// Covers how the ACT reader picks a count from the file size and the trailer. Of a 772-byte file
// it uses the stored count only if that is at most 256 and the last two bytes are FF FF; otherwise
// it gives 256 colours. Other sizes must be a multiple of three: 771 bytes give 257 colours and
// 770 are refused, while an empty file is accepted with no colours.
TEST_F(PaletteFiles, ActTrailersAndSizes) {
    const auto ramp = Ramp(256);
    const struct {
        const char* name;
        QByteArray bytes;
        bool taken;
        int count;
    } cases[] = {
        {"count 16", Act772(ramp, {0x00, 0x10, 0xFF, 0xFF}), true, 16},
        {"count 256", Act772(ramp, {0x01, 0x00, 0xFF, 0xFF}), true, 256},
        {"count above 256", Act772(ramp, {0x01, 0x01, 0xFF, 0xFF}), true, 256},
        {"transparent index", Act772(ramp, {0x00, 0x10, 0x00, 0x05}), true, 256},
        {"771 bytes", Act772(ramp, {1, 2, 3}), true, 257},
        {"770 bytes", Act772(ramp, {1, 2}), false, 0},
        {"empty", QByteArray(), true, 0},
    };
    for (const auto& c : cases) {
        const QString path = Path("t.act");
        WriteWholeFile(path, c.bytes);
        TListLongint list;
        EXPECT_EQ(LoadPaletteFile(path, list), c.taken) << c.name;
        EXPECT_EQ(list.Count(), c.count) << c.name;
        // The guard keeps GetItem within the list. Entry 16 is the first one past the stored count
        // of 16, so this shows that real table data is read there.
        if (c.count > 16) EXPECT_EQ(uint32_t(list.GetItem(16)), ramp[16]) << c.name;
    }
    // The 257th colour of a 771-byte file is its last three bytes.
    TListLongint list;
    WriteWholeFile(Path("t.act"), Act772(ramp, {1, 2, 3}));
    ASSERT_TRUE(LoadPaletteFile(Path("t.act"), list));
    EXPECT_EQ(uint32_t(list.GetItem(256)), 0x030201u);
}

TEST_F(PaletteFiles, JascTexts) {
    // The published layout: header, version, count, one "R G B" line per colour.
    const QString path = Path("j.pal");
    WriteWholeFile(path, "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 255\r\n-1 256  7\r\n");
    TListLongint list = ListOf({0x010101});
    ASSERT_TRUE(LoadPaletteFile(path, list));
    // Not emptied first; values modulo 256, -1 giving 255.
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{0x010101, 0x0000FF, 0xFF8000, 0x0700FF}));

    // Blanks around the header, lower case and bare line feeds are accepted. The error comes from
    // the count, which promises four colours where the text has two.
    WriteWholeFile(path, "  jasc-pal \n0100\n4\n1 2 3\n4 5 6\n");
    TListLongint shortList;
    EXPECT_THROW(LoadPaletteFile(path, shortList), EListError);
    WriteWholeFile(path, "JASC-PAL\n0100\nmany\n1 2 3\n");
    EXPECT_THROW(LoadPaletteFile(path, shortList), EConvertError);
    // An unknown text format is refused by the return value, not by an exception, and the list
    // stays as it was.
    WriteWholeFile(path, "GIMP Palette\nName: x\n#\n1 2 3 red\n");
    TListLongint other;
    EXPECT_FALSE(LoadPaletteFile(path, other));
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(GetPaletteFileColorCount(path), 0);
}

TEST_F(PaletteFiles, RiffAndResourceScriptReaders) {
    // "pal data" in any case at an odd offset; the count promises 3 entries, the file holds 2.
    QByteArray riff = "RIFF" + QByteArray(4, '\0') + "XYZpal DATA" + QByteArray("\x10\0\0\0\0\x03\x03\0", 8) +
                      QByteArray("\x01\x02\x03\0\x04\x05\x06\0", 8);
    // The file is 35 bytes long, so this stores 27, which satisfies the rule that the size lies
    // below the file size.
    Put32At(riff, 4, uint32_t(riff.size() - 8));
    // A file without the palette extension is found by its first bytes.
    WriteWholeFile(Path("r.bin"), riff);
    TListLongint list;
    ASSERT_TRUE(LoadPaletteFile(Path("r.bin"), list));
    // The missing third entry comes out as 0 instead of ending in an error or shortening the list.
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{0x030201, 0x060504, 0}));

    QByteArray noData = "RIFF" + QByteArray(4, '\0') + "PAL_data" + QByteArray(12, '\0');
    Put32At(noData, 4, 8);
    WriteWholeFile(Path("bad.bin"), noData);
    // Written out with try and catch because the message is checked too: it must name the full
    // path.
    try {
        LoadPaletteFile(Path("bad.bin"), list);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Invalid File, " + Path("bad.bin"));
    }
    // The size field must lie below the file's size.
    Put32At(noData, 4, uint32_t(noData.size()));
    // With the tag now correct, the size field is the only thing left to reject. It holds 28,
    // equal to the file size, and equality already counts as too large.
    noData.replace("PAL_data", "PAL data");
    WriteWholeFile(Path("big.bin"), noData);
    EXPECT_THROW(LoadPaletteFile(Path("big.bin"), list), Exception);

    // Scripts: blanks, lower-case digits and other text around the data; "}" ends reading.
    WriteWholeFile(Path("s.rc"), "// palette\n\nPAL RCDATA\n  {\n  'ff 00 80 1'  // pink\n  '0A0B0C'\n}\n'01 02 03'\n");
    ASSERT_TRUE(LoadPaletteFile(Path("s.rc"), list));
    // A single digit before a blank or quote is a whole byte, so "1" gives 01. The bytes run on
    // across lines: FF 00 80 is the first colour and 01 0A 0B the second, and the leftover 0C is
    // dropped because it does not complete a colour.
    EXPECT_EQ(Items(list), (std::vector<uint32_t>{0x8000FF, 0x0B0A01}));
    WriteWholeFile(Path("e.rc"), "E RCDATA\n{\n}\n");
    ASSERT_TRUE(LoadPaletteFile(Path("e.rc"), list));
    EXPECT_EQ(list.Count(), 0);
}

// The array name is the file's base name in upper case without characters such as "-" and blanks,
// and "1" if nothing remains. Colours with a standard name get it as a comment, placed after the
// comma; the last entry has no comma.
TEST_F(PaletteFiles, SourceArrayLines) {
    const QString path = Path("my-pal 2.inc");
    SaveSourceArrayPalette(path, ListOf({0x0000FF, 0x030201}));
    EXPECT_EQ(ReadWholeFile(path), " PalRGB_MYPAL2:array [0..1] of TRGB=(\r\n"
                                   "  (R:$FF;G:$00;B:$00), {clRed}\r\n"
                                   "  (R:$01;G:$02;B:$03)\r\n"
                                   "  );\r\n");
    SaveSourceArrayPalette(Path("-.inc"), ListOf({0xFFFFFF}));
    EXPECT_EQ(ReadWholeFile(Path("-.inc")), " PalRGB_1:array [0..0] of TRGB=(\r\n  (R:$FF;G:$FF;B:$FF) {clWhite}\r\n  );\r\n");
}

TEST_F(PaletteFiles, PalettesOfPicturesMadeByOtherTools) {
    const QString png = Path("in.png"), ico = Path("in.ico");
    ASSERT_TRUE(RunOracle("convert-im6.q16",
                          {"-size", "16x16", "xc:#FF0000", "-fill", "#0000FF", "-draw", "rectangle 0,0 7,7", "-fill",
                           "#00FF80", "-draw", "point 15,15", "PNG32:" + png},
                          "imagemagick"));
    ASSERT_TRUE(RunOracle("icotool", {"-c", "-b", "8", "-o", ico, png}, "icoutils"));
    TListLongint list;
    ASSERT_TRUE(LoadPaletteFromFile(ico, list));
    EXPECT_EQ(list.Count(), 256);
    // Only membership is checked, since the order in which icotool stores the colours is not fixed
    // here. The values are the red, blue and #00FF80 of the drawing with red in the low byte.
    for (uint32_t c : {0x0000FFu, 0xFF0000u, 0x80FF00u}) EXPECT_GE(list.IndexOf(int32_t(c)), 0) << std::hex << c;

    // The same icon inside an animated cursor gives the same palette.
    WriteWholeFile(Path("in.ani"), AniAround({ReadWholeFile(ico)}));
    TListLongint fromAni;
    ASSERT_TRUE(LoadPaletteFromFile(Path("in.ani"), fromAni));
    EXPECT_EQ(Items(fromAni), Items(list));

    // An animated cursor whose frames hold no image: an empty icon, an empty list.
    WriteWholeFile(Path("empty.ani"), AniAround({}));
    TListLongint none;
    EXPECT_FALSE(LoadPaletteFromFile(Path("empty.ani"), none));
    EXPECT_EQ(none.Count(), 0);
    // Starts at -1 so that the 0 expected below must have been stored by the call.
    int count = -1;
    TBitmap preview;
    PreviewPaletteFile(Path("empty.ani"), fkAnimatedCursor, preview, count);
    EXPECT_EQ(count, 0);

    // A palette PNG: Pillow's palette first, then black up to 256.
    const QString png8 = Path("p8.png");
    ASSERT_TRUE(RunOracle("convert-im6.q16", {png, "-colors", "12", "PNG8:" + png8}, "imagemagick"));
    QByteArray out;
    ASSERT_TRUE(RunOracle("/usr/bin/python3",
                          {"-c", "import sys; from PIL import Image; print(*Image.open(sys.argv[1]).getpalette())", png8},
                          "python3-pil", &out));
    // Pillow prints the palette as one flat run of red, green and blue numbers, so the count must
    // be divisible by three, and entry i starts at value 3 * i.
    const QList<QByteArray> values = out.simplified().split(' ');
    ASSERT_EQ(values.size() % 3, 0);
    TListLongint fromPng;
    ASSERT_TRUE(LoadPaletteFromFile(png8, fromPng));
    ASSERT_EQ(fromPng.Count(), 256);
    const int held = int(values.size() / 3);
    ASSERT_GE(held, 3);
    for (int i = 0; i < 256; ++i) {
        const uint32_t want =
            i < held ? uint32_t(values[3 * i].toInt() | values[3 * i + 1].toInt() << 8 | values[3 * i + 2].toInt() << 16) : 0;
        EXPECT_EQ(uint32_t(fromPng.GetItem(i)), want) << i;
    }
}

// A GIF's global colour map as gifsicle lists it, else the first frame's own map.
TEST_F(PaletteFiles, PalettesOfGifPictures) {
    const QString png = Path("in.png"), gif = Path("in.gif");
    ASSERT_TRUE(ImageMagick({"-size", "16x16", "gradient:#FF8000-#0040C0", "-fill", "#00FF80", "-draw", "point 3,3",
                             png}));
    ASSERT_TRUE(ImageMagick({png, "-colors", "12", gif}));
    const std::vector<uint32_t> global = GifsicleTable(GifsicleInfo(gif), "global color table");
    // At least 12 and not exactly 12, because GIF colour tables have a power of two as their size.
    // The comparison below covers the whole table, padding entries included.
    ASSERT_GE(global.size(), 12u);
    TListLongint list;
    ASSERT_TRUE(LoadPaletteFromFile(gif, list));
    EXPECT_EQ(Items(list), global);

    // The script gives a map to the image and none to the screen, so the colours can come only
    // from the frame.
    ASSERT_TRUE(Gifbuild("screen width 2\nscreen height 1\nscreen colors 2\n"
                         "image\nimage map\n\trgb 10 20 30 is a\n\trgb 200 100 0 is b\nend\nimage bits 2 by 1\nab\n",
                         Path("local.gif")));
    const std::vector<uint32_t> local = GifsicleTable(GifsicleInfo(Path("local.gif")), "local color table");
    // Confirms that the input file itself is as intended before the reader is judged by it. The
    // colour 200 100 0 is C8 64 00 in hexadecimal and thus 0x0064C8.
    ASSERT_EQ(local, (std::vector<uint32_t>{0x1E140A, 0x0064C8}));
    TListLongint fromLocal;
    ASSERT_TRUE(LoadPaletteFromFile(Path("local.gif"), fromLocal));
    EXPECT_EQ(Items(fromLocal), local);
    int count = 0;
    TBitmap preview;
    PreviewPaletteFile(Path("local.gif"), fkGif, preview, count);
    EXPECT_EQ(count, 2);
}

TEST_F(PaletteFiles, SwatchGeometry) {
    TBitmap b;
    // Eight columns across 152 pixels make cells of 19, and 20 colours need three rows. With a
    // margin of 2 this gives 19 * 8 + 2 = 154 by 19 * 3 + 2 = 59.
    PaletteSwatchPicture(ListOf(Ramp(20)), b, 152, 194);
    ASSERT_EQ(b.Width(), 154);
    ASSERT_EQ(b.Height(), 59);
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    int hatched = 0;
    // Runs over all 24 cells of the three rows; the last four have no colour but still get a
    // frame.
    for (int i = 0; i < 24; ++i) {
        // Cell i starts at (column x 19, 1 + row x 19); the frame lies one pixel inside.
        const int x = (i % 8) * 19, y = 1 + (i / 8) * 19;
        // The left corners have the shadow colour and the right ones the highlight, which fixes
        // which line wins where two sides of the frame meet.
        EXPECT_EQ(ReadColor(b, x + 1, y + 1), shadow) << i;
        EXPECT_EQ(ReadColor(b, x + 18, y + 18), light) << i;
        EXPECT_EQ(ReadColor(b, x + 18, y + 1), light) << i;
        EXPECT_EQ(ReadColor(b, x + 1, y + 18), shadow) << i;
        const TColor inside = ReadColor(b, x + 9, y + 9);
        if (i < 20) {
            EXPECT_EQ(inside, Ramp(20)[size_t(i)]) << i;
            // Offsets 2 and 17 are the outermost pixels within the frame, so the colour must fill
            // the cell right up to it.
            EXPECT_EQ(ReadColor(b, x + 2, y + 2), Ramp(20)[size_t(i)]) << i;
            EXPECT_EQ(ReadColor(b, x + 17, y + 17), Ramp(20)[size_t(i)]) << i;
        } else {
            // A cell without a colour must show exactly grey and white along its middle row; any
            // third colour keeps it from being counted.
            std::set<TColor> seen;
            for (int k = 2; k < 18; ++k) seen.insert(ReadColor(b, x + k, y + 9));
            hatched += seen == std::set<TColor>{0x808080, 0xFFFFFF};
        }
    }
    EXPECT_EQ(hatched, 4);
    EXPECT_EQ(ReadColor(b, 0, 0), 0xFFFFFFu);

    // One row holds every swatch; the 10-pixel column gives wide swatches for two colours.
    PaletteSwatchPicture(ListOf(Ramp(5)), b, 152, 194);
    EXPECT_EQ(b.Width(), 19 * 5 + 2);
    PaletteSwatchPicture(ListOf(Ramp(2)), b, 80, 80);
    EXPECT_EQ(b.Width(), 40 * 2 + 2);
    EXPECT_EQ(b.Height(), 22);
    PaletteSwatchPicture(ListOf(Ramp(40)), b, 80, 80);
    EXPECT_EQ(b.Height(), 18 * 5 + 2);
    // Many colours: no inset, the height shared by (n + 1) div 8 rows.
    PaletteSwatchPicture(ListOf(Ramp(100)), b, 152, 194);
    EXPECT_EQ(b.Width(), 18 * 8 + 2);
    // The divisor is (100 + 1) div 8 = 12, and 194 div 12 gives rows of 16. As 100 colours take 13
    // rows of eight, the picture becomes 210 high, more than the 194 asked for.
    EXPECT_EQ(b.Height(), 16 * 13 + 2);
}

// The saved pictures have 16 swatches a row, each 12 by 12 pixels, so 20 colours give 192 by 24.
// All three formats must decode to the same colours.
TEST_F(PaletteFiles, SwatchPicturesReadByImageMagick) {
    const auto colours = Ramp(20);
    const TListLongint list = ListOf(colours);
    SavePaletteAsBmp(Path("s.bmp"), list);
    SavePaletteAsPng(Path("s.png"), list);
    SavePaletteAsGif(Path("s.gif"), list);
    const std::vector<uint32_t> map = GifsicleTable(GifsicleInfo(Path("s.gif")), "global color table [256]");
    ASSERT_EQ(map.size(), 256u);
    EXPECT_EQ(std::vector<uint32_t>(map.begin(), map.begin() + 20), colours);
    for (const QString& file : {Path("s.bmp"), Path("s.png"), Path("s.gif")}) {
        const Picture p = ReadByImageMagick(file);
        ASSERT_EQ(p.width, 192) << file.toStdString();
        ASSERT_EQ(p.height, 24) << file.toStdString();
        for (int i = 0; i < 20; ++i) {
            // Two opposite corners of each swatch are sampled. For colour 17, in column 1 of row
            // 1, these are the pixels (13, 22) and (23, 12).
            EXPECT_EQ(p.At(12 * (i % 16) + 1, 12 * (i / 16) + 10), colours[size_t(i)]) << i;
            EXPECT_EQ(p.At(12 * (i % 16) + 11, 12 * (i / 16)), colours[size_t(i)]) << i;
        }
    }
    TBitmap swatch;
    PaletteToSwatchBitmap(list, swatch);
    ASSERT_EQ(swatch.PaletteSize(), 256);
    EXPECT_EQ(swatch.PaletteColor(19), colours[19]);
    // Palette entries beyond the given colours repeat the first colour and are not left black.
    EXPECT_EQ(swatch.PaletteColor(20), colours[0]);
    EXPECT_EQ(swatch.PaletteColor(255), colours[0]);
}

TEST_F(PaletteFiles, PalettesByNameFallBackToTheStandardColours) {
    TListLongint standard;
    LoadPaletteTable(PalRGB_DEFAULT256, standard);
    // Names are matched exactly: "web" falls back to the standard colours, while " Web" with its
    // blank and capital finds the web palette below. The two entries put into the list beforehand
    // must be gone in each case.
    for (const char* name : {"web", "Adaptive", " Adaptive ", "no/such/file.act"}) {
        TListLongint list = ListOf({1, 2});
        LoadPalette(name, list);
        EXPECT_EQ(Items(list), Items(standard)) << name;
    }
    TListLongint web;
    LoadPalette(" Web", web);
    // The web palette has six levels for each of red, green and blue, 6 * 6 * 6 = 216.
    EXPECT_EQ(web.Count(), 216);

    // A file by its full name; one that cannot be read falls back too.
    SaveActPalette(Path("four.act"), ListOf({1, 2, 3, 4}));
    TListLongint four;
    LoadPalette(Path("four.act"), four);
    EXPECT_EQ(Items(four), (std::vector<uint32_t>{1, 2, 3, 4}));
    WriteWholeFile(Path("bad.pal"), "RIFF\x01\0\0\0nothing here");
    TListLongint bad;
    LoadPalette(Path("bad.pal"), bad);
    EXPECT_EQ(bad.Count(), 256);

    auto b = NewBitmapWithPaletteFile(pf8bit, Path("four.act"), 3, 2, 0);
    ASSERT_EQ(b->PixelFormat(), pf8bit);
    EXPECT_EQ(b->PaletteSize(), 4);
    EXPECT_EQ(b->PaletteColor(3), 4u);

    int count = -1;
    TBitmap preview;
    // The caller need not know the kind of file: with fkUnknown the four colours are still found.
    PreviewPaletteFile(Path("four.act"), fkUnknown, preview, count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(preview.Width(), 19 * 4 + 2);
    // Unlike LoadPalette, the preview does not fall back to the standard colours. Count and bitmap
    // still hold the result of the previous call, so this also shows that both are reset when
    // reading fails.
    PreviewPaletteFile(Path("bad.pal"), fkRiffPalette, preview, count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(preview.Empty());
}
