// The PNG codec against libpng and Qt on the PNG suite, its refusal of damaged data, and the
// layout of what it writes.
#include "iconformats/pngimage.h"
#include "iconformats/pngtestutil.h"
#include "iconformats/pnglang.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace glint;
using namespace glint::pngtest;

namespace {
// Our held image expanded to RGBA: colour table for 1/4/8 bits, tRNS for palettes, alpha plane.
Rgba Expand(TPNGImage& png) {
    Rgba out;
    TChunkIHDR* h = png.Header();
    // Without a header there is no pixel store to read, so the caller gets the Rgba back as
    // constructed. A comparison with a real reference then fails on the width.
    if (!h) return out;
    const TPngPixels& p = h->Pixels();
    out.width = p.width;
    out.height = p.height;
    out.px.resize(size_t(p.width) * size_t(p.height) * 4);
    // Only palette images take their alpha from tRNS here. For the other colour types the chunk is
    // not looked at, and transparency has to come from the alpha plane read below.
    const TChunktRNS* trns = h->ColorType == COLOR_PALETTE ? png.Chunks().ItemFromClass<TChunktRNS>() : nullptr;
    for (int y = 0; y < p.height; ++y) {
        const uint8_t* row = p.Row(y);
        const uint8_t* alpha = p.AlphaRow(y);
        for (int x = 0; x < p.width; ++x) {
            uint8_t* d = &out.px[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
            uint8_t a = alpha ? alpha[x] : 255;
            // 24-bit rows hold blue, green, red, so the three bytes are swapped into RGBA order.
            if (p.bitsPerPixel == 24) {
                d[0] = row[3 * x + 2];
                d[1] = row[3 * x + 1];
                d[2] = row[3 * x];
            } else {
                // Packed samples start at the high end of the byte. At 4 bits, x = 5 reads the low
                // half of row[2]; at 1 bit, x = 10 reads row[1] shifted right by 5. The final "&
                // 1" binds tighter than ?: and so applies to the 1-bit branch alone.
                int index = p.bitsPerPixel == 8   ? row[x]
                            : p.bitsPerPixel == 4 ? (x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                  : (row[x >> 3] >> (7 - (x & 7))) & 1;
                // Table entries are 0xRRGGBB: 0x102030 gives red 16, green 32, blue 48.
                const uint32_t c = p.colorTable[size_t(index)];
                d[0] = uint8_t(c >> 16);
                d[1] = uint8_t(c >> 8);
                d[2] = uint8_t(c);
                // This replaces any value from the alpha plane. The index is not compared with the
                // chunk's Count, so PaletteAlpha must hold a usable value for every index a row
                // can contain, also those past the entries in the file.
                if (trns) a = trns->PaletteAlpha[size_t(index)];
            }
            d[3] = a;
        }
    }
    return out;
}

// Brings a reference decode to the state of our held image, whose colours went through the gamma
// table on loading. Every fourth byte is alpha (3, 7, 11 and so on) and stays linear.
void ApplyGamma(Rgba& img, const std::array<uint8_t, 256>& g) {
    for (size_t i = 0; i < img.px.size(); ++i)
        if (i % 4 != 3) img.px[i] = g[img.px[i]];
}

// The sizes are asserted first, because the loop indexes ref.px by the length of ours.px. A failed
// ASSERT leaves only this helper; the calling test goes on. Just the first difference is reported:
// with a width of 4, byte 37 is pixel 9, so x 1, y 2, channel 1.
void ExpectSamePixels(const Rgba& ours, const Rgba& ref, const std::string& what) {
    ASSERT_EQ(ours.width, ref.width) << what;
    ASSERT_EQ(ours.height, ref.height) << what;
    for (size_t i = 0; i < ours.px.size(); ++i) {
        if (ours.px[i] != ref.px[i]) {
            const size_t pixel = i / 4;
            ADD_FAILURE() << what << ": first difference at x " << pixel % size_t(ours.width) << " y "
                          << pixel / size_t(ours.width) << " channel " << i % 4 << ": ours " << int(ours.px[i])
                          << ", reference " << int(ref.px[i]);
            return;
        }
    }
}

// Qt's reading of a PNG, high byte of every 16-bit channel, then through our gamma table.
Rgba QtDecode(const QByteArray& file, const std::array<uint8_t, 256>& gamma) {
    QImage img = QImage::fromData(file, "PNG");
    Rgba out;
    // An image Qt cannot read comes back as an untouched Rgba, which the caller's size check turns
    // into a failure.
    if (img.isNull()) return out;
    // RGBA64 stores four 16-bit values a pixel in the order R, G, B, A. Qt widens an 8-bit sample
    // by repeating it, 0xAB to 0xABAB, so the high byte taken below is the sample itself for 8-bit
    // files too.
    img = img.convertToFormat(QImage::Format_RGBA64);
    out.width = img.width();
    out.height = img.height();
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const uint16_t*>(img.constScanLine(y));
        for (int x = 0; x < img.width() * 4; ++x) {
            const uint8_t v = uint8_t(line[x] >> 8);
            out.px.push_back(x % 4 == 3 ? v : gamma[v]);
        }
    }
    return out;
}

// Writes the bytes to a temporary file and runs the external pngfix on it. The report receives the
// tool's output, or a hint if it did not finish. The file is closed before the process starts so
// that the tool sees every byte, and the directory goes away on return.
bool PngfixAccepts(const QByteArray& file, std::string& report) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(file);
    f.close();
    QProcess proc;
    proc.start(QStringLiteral("pngfix"), {QStringLiteral("--errors"), QStringLiteral("--warnings"), path});
    // False covers both a program that could not be started and one still running after
    // kToolHangMs.
    if (!proc.waitForFinished(test::kToolHangMs)) {
        report = "pngfix did not run: install the Debian package libpng-tools";
        return false;
    }
    report = (proc.readAllStandardOutput() + proc.readAllStandardError()).toStdString();
    // A normal exit with code 0 is not enough: an " ERR " entry anywhere in the output also
    // rejects the file.
    return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0 &&
           report.find(" ERR ") == std::string::npos;
}

using ErrorCheck = std::function<bool(const std::exception&)>;
// Builds a predicate for the tables of expected errors. dynamic_cast also matches classes derived
// from E, so naming a base class here would accept any of its subclasses.
template <typename E>
ErrorCheck Is() {
    return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

// Loads bytes expecting a failure that check accepts; returns the message.
std::string ExpectLoadFails(const QByteArray& bytes, const ErrorCheck& check, const std::string& what) {
    // A fresh image for each call keeps one damaged file from affecting the next.
    TPNGImage png;
    try {
        LoadBytes(png, bytes);
    } catch (const std::exception& e) {
        // A wrong type is recorded as a failure, but the message is still returned so that callers
        // can go on to check its text.
        EXPECT_TRUE(check(e)) << what << ": wrong error: " << e.what();
        return e.what();
    }
    ADD_FAILURE() << what << ": loaded without an error";
    return {};
}

} // namespace

// ---- the suite

TEST(PngSuite, EveryValidImageDecodesLikeLibpng) {
    const QStringList files = SuiteFiles(false);
    // Without this floor an absent or partly unpacked suite would let the loop pass with little or
    // nothing checked.
    ASSERT_GT(files.size(), 150);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadFile(kSuite + QLatin1Char('/') + name);
        TPNGImage png;
        ASSERT_NO_THROW(LoadBytes(png, bytes));
        LibpngOut ref = LibpngDecode(bytes);
        ASSERT_TRUE(ref.ok) << ref.error;
        // Has to come after the load, which sets png.GammaTable from the file. The libpng
        // reference is decoded without gamma, so the same table is applied to it before comparing.
        ApplyGamma(ref.img, png.GammaTable);
        ExpectSamePixels(Expand(png), ref.img, name.toStdString());
        EXPECT_EQ(png.InterlaceMethod, ref.interlace);
    }
}

TEST(PngSuite, EveryCorruptImageRaisesItsError) {
    struct Case {
        const char* file;
        ErrorCheck check;
    };
    const Case cases[] = {
        {"xc1n0g08.png", Is<EPngInvalidIHDR>()},        // colour type 1
        {"xc9n2c08.png", Is<EPngInvalidIHDR>()},        // colour type 9
        {"xcrn0g04.png", Is<EPNGInvalidFileHeader>()},  // signature with added CR
        {"xcsn0g01.png", Is<EPngInvalidCRC>()},         // IDAT CRC
        {"xd0n2c08.png", Is<EPngInvalidIHDR>()},        // bit depth 0
        {"xd3n2c08.png", Is<EPngInvalidIHDR>()},        // bit depth 3
        {"xd9n2c08.png", Is<EPngInvalidIHDR>()},        // bit depth 99
        {"xdtn0g01.png", Is<EPNGNoImageData>()},        // no IDAT
        {"xhdn0g08.png", Is<EPngInvalidCRC>()},         // IHDR CRC
        {"xlfn0g04.png", Is<EPNGInvalidFileHeader>()},  // signature with added LF
        {"xs1n0g01.png", Is<EPNGInvalidFileHeader>()},
        {"xs2n0g01.png", Is<EPNGInvalidFileHeader>()},
        {"xs4n0g01.png", Is<EPNGInvalidFileHeader>()},
        {"xs7n0g01.png", Is<EPNGInvalidFileHeader>()},
    };
    // List equality depends on order, so the cases above must stand in the order SuiteFiles(true)
    // returns the names. A new case goes in its sorted place, not at the end.
    QStringList covered;
    for (const Case& c : cases) {
        ExpectLoadFails(ReadFile(kSuite + QLatin1Char('/') + QLatin1String(c.file)), c.check, c.file);
        covered << QLatin1String(c.file);
    }
    EXPECT_EQ(covered, SuiteFiles(true)) << "every corrupt file of the suite has its case";
}

TEST(PngSuite, RoundTripsKeepPixelsChunksAndInterlace) {
    for (const QString& name : SuiteFiles(false)) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ReadFile(kSuite + QLatin1Char('/') + name);
        TPNGImage first;
        LoadBytes(first, bytes);
        // The pixels are taken before saving, so a save that altered the held image would show up
        // when the reloaded file is compared with them.
        const Rgba before = Expand(first);
        const uint8_t colorType = first.Header()->ColorType;
        const QByteArray written = SaveBytes(first);

        TPNGImage second;
        ASSERT_NO_THROW(LoadBytes(second, written));
        ExpectSamePixels(Expand(second), before, "reloaded");
        EXPECT_EQ(second.InterlaceMethod, first.InterlaceMethod);
        EXPECT_EQ(second.Header()->Pixels().bits, first.Header()->Pixels().bits);
        EXPECT_EQ(second.Header()->Pixels().alpha, first.Header()->Pixels().alpha);

        // Chunks come back in order (cHRM dropped, IDAT runs collapsed); unknown ones byte for byte.
        auto sequence = [](const QByteArray& file) {
            std::vector<ChunkInfo> out;
            for (ChunkInfo& c : ParseChunks(file)) {
                // For example IHDR, gAMA, cHRM, IDAT, IDAT, IEND becomes IHDR, gAMA, IDAT, IEND.
                // This makes files comparable although the writer splits image data at other
                // places. Of each IDAT run only the first chunk's bytes are kept, and they are
                // never compared.
                if (c.name == "cHRM" || (c.name == "IDAT" && !out.empty() && out.back().name == "IDAT")) continue;
                out.push_back(c);
            }
            return out;
        };
        const auto in = sequence(bytes), out = sequence(written);
        // Stops here on a different count, since the loop below reads both lists with one index.
        ASSERT_EQ(in.size(), out.size());
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(in[i].name, out[i].name);
            // Re-encoded: the header (2-bit depth), the palette (through the gamma tables), the data.
            if (in[i].name == "IHDR" || in[i].name == "PLTE" || in[i].name == "IDAT") continue;
            EXPECT_EQ(in[i].data, out[i].data) << in[i].name.toStdString();
        }

        std::string report;
        EXPECT_TRUE(PngfixAccepts(written, report)) << report;
        // Qt clears the colour of keyed pixels and misses the key of 16-bit images; libpng is
        // the reference for those (above).
        if (!((colorType == 0 || colorType == 2) && bytes.contains("tRNS")))
            ExpectSamePixels(before, QtDecode(written, second.GammaTable), "Qt");

        // Without gamma and away from the widened depths the samples come back unchanged.
        if (!first.Chunks().ItemFromClass<TChunkgAMA>() && bytes.indexOf("gAMA") < 0) {
            // These two hide the chunk lists of the same names. The second argument asks for the
            // raw rows, so that samples are compared as stored and not after expansion to RGBA.
            LibpngOut in = LibpngDecode(bytes, true), out = LibpngDecode(written, true);
            ASSERT_TRUE(in.ok && out.ok);
            // Depth 2 is written as 4 and depth 16 loses its low bytes, so their raw rows cannot
            // match; the next test covers those two depths.
            if (in.bitDepth != 2 && in.bitDepth != 16) EXPECT_TRUE(in.rawRows == out.rawRows) << "samples changed";
        }
    }
}

TEST(PngSuite, SixteenBitAndTwoBitImagesAreWrittenAtTheirHeldDepth) {
    struct Case {
        const char* file;
        int writtenDepth;
    };
    const Case cases[] = {{"basn2c16.png", 16}, {"basn0g16.png", 16}, {"basn6a16.png", 16},
                          {"basn0g02.png", 4},  {"basn3p02.png", 4},  {"basi3p02.png", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray original = ReadFile(kSuite + QLatin1Char('/') + QLatin1String(c.file));
        TPNGImage png;
        LoadBytes(png, original);
        const QByteArray written = SaveBytes(png);
        // Read after SaveBytes, so this is the depth the header holds once the image has been
        // written. The decode below confirms the same depth in the file.
        EXPECT_EQ(png.Header()->BitDepth, c.writtenDepth);
        LibpngOut in = LibpngDecode(original, true), out = LibpngDecode(written, true);
        ASSERT_TRUE(in.ok && out.ok) << out.error;
        EXPECT_EQ(out.bitDepth, c.writtenDepth);
        EXPECT_EQ(out.colorType, in.colorType);
        for (size_t y = 0; y < in.rawRows.size(); ++y) {
            const auto &a = in.rawRows[y], &b = out.rawRows[y];
            if (c.writtenDepth == 16) {
                // High bytes kept, low bytes zero.
                ASSERT_EQ(a.size(), b.size());
                // (Colour samples pass the gamma tables on the way.)
                for (size_t i = 0; i < a.size(); ++i) {
                    // The samples are big-endian, so even bytes are the high ones. Grey samples
                    // and the alpha of RGBA, bytes 6 and 7 of each 8-byte pixel, skip gamma and
                    // must return exactly. Colour goes forward through GammaTable and back through
                    // InverseGamma, which can land on a neighbouring value.
                    const uint8_t high = in.colorType == 0 || (in.colorType == 6 && i % 8 >= 6)
                                             ? a[i]
                                             : png.InverseGamma[png.GammaTable[a[i]]];
                    // A grey sample 0x1234 is therefore expected back as 0x1200.
                    ASSERT_EQ(b[i], i % 2 ? 0 : high) << "row " << y << " byte " << i;
                }
            } else {
                // Each 2-bit sample s comes back as a 4-bit sample: the index, or 5 x s for grey.
                const int width = in.img.width;
                for (int x = 0; x < width; ++x) {
                    // Four samples a byte, first one in the top bits: x = 5 is in byte 1, shifted
                    // right by 4. In the written row, at two samples a byte, the same x is the low
                    // half of byte 2.
                    const int s = (a[size_t(x >> 2)] >> (6 - 2 * (x & 3))) & 3;
                    const int t = (b[size_t(x >> 1)] >> (x & 1 ? 0 : 4)) & 15;
                    // Grey has to keep its brightness when the range grows from 0..3 to 0..15, so
                    // 2 becomes 10 and 3 becomes 15. A palette index names an entry and must not
                    // be scaled.
                    ASSERT_EQ(t, in.colorType == 0 ? 5 * s : s) << "x " << x << " y " << y;
                }
            }
        }
    }
}

// ---- damaged and hostile data

TEST(PngDecode, DamagedStreamsRaiseTheirErrors) {
    const QByteArray rows = GreyRows(4, 4);
    const QByteArray idat = Chunk("IDAT", Deflate(rows));
    const QByteArray iend = Chunk("IEND", {});
    QByteArray shortLength = Png({Ihdr(4, 4, 8, 0), idat, iend});
    // The last 20 bytes are the 12 of IEND, the 4 of the IDAT CRC and 4 of the compressed data.
    shortLength.chop(20);  // IDAT length now runs past the end
    QByteArray idatBadCrc = Png({Ihdr(4, 4, 8, 0), idat, iend});
    // 8 bytes of signature and 25 of IHDR put the IDAT chunk at 33. Its data starts 8 bytes later,
    // so offset 10 is the third data byte. The stored CRC stays as it was and no longer fits.
    idatBadCrc[8 + 25 + 10] = char(idatBadCrc[8 + 25 + 10] ^ 1);
    QByteArray badFilter = rows;
    // Each row is a filter byte and 4 samples, so byte 5 is the filter byte of the second row.
    // Filters run from 0 to 4.
    badFilter[5] = char(5);
    QByteArray garbage = Deflate(rows);
    // Bytes 0 and 1 are the zlib header. 0xFF in byte 2 sets the type bits of the first deflate
    // block to 3, which is reserved. Chunk() is called on the result afterwards, so the CRC fits
    // and the inflater is what has to object.
    garbage[2] = char(0xFF);
    garbage[3] = char(0xFF);

    struct Case {
        const char* what;
        QByteArray bytes;
        ErrorCheck check;
    };
    // Entries 21 and 23 are used by position after the loop, so new cases belong after them or
    // those indices must change. In the last case 65535 x 2049 is 134,281,215 pixels, over the
    // limit of 134,217,728, while 2048 rows would give 134,215,680 and fit.
    const Case cases[] = {
        {"empty", QByteArray(), Is<EPNGInvalidFileHeader>()},
        {"first chunk not IHDR", Png({Chunk("gAMA", BE32(45455)), Ihdr(4, 4, 8, 0), idat, iend}),
         Is<EPNGIHDRNotFirst>()},
        {"chunk length past the end", shortLength, Is<EPNGInvalidFileHeader>()},
        {"huge chunk length", Png({Ihdr(4, 4, 8, 0)}) + BE32(0xFFFFFFF0u) + "IDAT", Is<EPNGInvalidFileHeader>()},
        {"IDAT CRC", idatBadCrc, Is<EPngInvalidCRC>()},
        {"IHDR 12 bytes", Png({Chunk("IHDR", BE32(4) + BE32(4) + QByteArray("\x08\0\0\0", 4)), idat, iend}),
         Is<EPngInvalidIHDR>()},
        {"width 0", Png({Ihdr(0, 4, 8, 0), idat, iend}), Is<EPngInvalidIHDR>()},
        {"height 0", Png({Ihdr(4, 0, 8, 0), idat, iend}), Is<EPngInvalidIHDR>()},
        {"width 65536", Png({Ihdr(65536, 1, 8, 0), idat, iend}), Is<EPNGSizeExceeds>()},
        {"65535 x 65535", Png({Ihdr(65535, 65535, 8, 6), idat, iend}), Is<EPNGTooManyPixels>()},
        {"16-bit palette", Png({Ihdr(4, 4, 16, 3), idat, iend}), Is<EPngInvalidIHDR>()},
        {"4-bit RGB", Png({Ihdr(4, 4, 4, 2), idat, iend}), Is<EPngInvalidIHDR>()},
        {"compression 1", Png({Ihdr(4, 4, 8, 0, 0, 1), idat, iend}), Is<EPNGUnknownCompression>()},
        {"interlace 2", Png({Ihdr(4, 4, 8, 0, 2), idat, iend}), Is<EPNGUnknownInterlace>()},
        {"filter method 1", Png({Ihdr(4, 4, 8, 0, 0, 0, 1), idat, iend}), Is<EPngInvalidIHDR>()},
        {"second IHDR", Png({Ihdr(4, 4, 8, 0), Ihdr(4, 4, 8, 0), idat, iend}), Is<EPngInvalidIHDR>()},
        {"unknown critical chunk", Png({Ihdr(4, 4, 8, 0), Chunk("ABCD", "x"), idat, iend}),
         Is<EPNGUnknownCriticalChunk>()},
        {"PLTE of 7 bytes", Png({Ihdr(4, 4, 8, 3), Chunk("PLTE", QByteArray(7, 'a')), idat, iend}),
         Is<EPNGInvalidPalette>()},
        {"PLTE of 257 entries", Png({Ihdr(4, 4, 8, 3), Chunk("PLTE", QByteArray(771, 'a')), idat, iend}),
         Is<EPNGInvalidPalette>()},
        {"no IDAT", Png({Ihdr(4, 4, 8, 0), iend}), Is<EPNGNoImageData>()},
        {"data runs into another chunk",
         Png({Ihdr(4, 4, 8, 0), Chunk("IDAT", Deflate(rows).left(6)), Chunk("tEXt", "a\0b"), iend}),
         Is<EPNGMissingMultipleIDAT>()},
        {"row filter 5", Png({Ihdr(4, 4, 8, 0), Chunk("IDAT", Deflate(badFilter)), iend}), Is<EPNGZLIBError>()},
        {"invalid deflate data", Png({Ihdr(4, 4, 8, 0), Chunk("IDAT", garbage), iend}), Is<EPNGZLIBError>()},
        {"stream ends before the image", Png({Ihdr(4, 4, 8, 0), Chunk("IDAT", Deflate(rows.left(10))), iend}),
         Is<EPNGZLIBError>()},
        {"65535 x 2049, one row over the pixel limit", Png({Ihdr(65535, 2049, 8, 0), idat, iend}),
         Is<EPNGTooManyPixels>()},
    };
    for (const Case& c : cases) ExpectLoadFails(c.bytes, c.check, c.what);

    // The zlib status is named in the message.
    const std::string early = ExpectLoadFails(cases[23].bytes, Is<EPNGZLIBError>(), "early end");
    // Ten bytes are two whole rows, and the deflate stream around them is complete. Inflating ends
    // normally with two rows still to come, so the status reported is the regular end of stream.
    EXPECT_NE(early.find("Description: stream end (1)"), std::string::npos) << early;
    const std::string filter = ExpectLoadFails(cases[21].bytes, Is<EPNGZLIBError>(), "filter");
    // The deflate data itself is valid here; the decoder reports the unknown row filter with
    // zlib's data error status.
    EXPECT_NE(filter.find("Description: data error (-3)"), std::string::npos) << filter;
}

TEST(PngDecode, ImageDataSplitOverChunksDecodesAsOneStream) {
    const QByteArray rows = GreyRows(5, 3);
    const QByteArray z = Deflate(rows);
    std::vector<QByteArray> chunks{Ihdr(5, 3, 8, 0)};
    // One byte a chunk puts a chunk boundary at every position of the stream: inside the zlib
    // header, the blocks and the checksum.
    for (qsizetype i = 0; i < z.size(); ++i) chunks.push_back(Chunk("IDAT", z.mid(i, 1)));
    chunks.push_back(Chunk("IDAT", {}));  // an extra empty one after the data
    chunks.push_back(Chunk("IEND", {}));
    TPNGImage png;
    ASSERT_NO_THROW(LoadBytes(png, Png(chunks)));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(png.Scanline(y)[x], uint8_t(x * 7 + y * 13));

    // A CRC error in a chunk the data continues through.
    QByteArray damaged = Png(chunks);
    // Each one-byte chunk takes 13 bytes: length 4, name 4, data 1, CRC 4. This is the start of
    // the third IDAT, and 8 further on is its only data byte.
    const qsizetype third = 8 + 25 + 2 * 13;
    damaged[third + 8] = char(damaged[third + 8] ^ 0x40);
    ExpectLoadFails(damaged, Is<EPngInvalidCRC>(), "CRC in a continuation chunk");
}

TEST(PngDecode, EveryFilterOfFourBytePixelsDecodesLikeLibpng) {
    // RGBA at 8 bits and grey with alpha at 16 bits: four bytes a pixel, each row filtered with
    // the next of the five filters over bytes that make every predictor and tie come up.
    std::mt19937 rng(7);
    // Fifteen rows pair each of the five filters once with each of the three row kinds chosen by y
    // % 3, since 3 and 5 share no factor.
    for (const int colorType : {6, 4}) {
        const int depth = colorType == 6 ? 8 : 16, w = 13, h = 15;
        const size_t n = size_t(w) * 4;
        // PNG takes the row above the first as zeros.
        std::vector<uint8_t> prior(n, 0), raw(n);
        QByteArray filtered;
        for (int y = 0; y < h; ++y) {
            // Every third row is plain noise. The others use only 0, 85, 170 and 255, which makes
            // equal Paeth distances frequent.
            for (size_t i = 0; i < n; ++i) raw[i] = uint8_t(y % 3 == 0 ? rng() : (rng() % 4) * 85);
            const int f = y % 5;
            filtered += char(f);
            for (size_t i = 0; i < n; ++i) {
                // a is the byte one pixel to the left, b the one above, c the one above a. Left of
                // the first pixel, a and c count as 0.
                const int a = i >= 4 ? raw[i - 4] : 0, b = prior[i], c = i >= 4 ? prior[i - 4] : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Ties go to a, then b, then c, and the order matters. With a = 255, b = 0, c =
                // 170, p is 85 and the distances are 170, 85 and 85: b wins and predicts 0, where
                // c would predict 170.
                const int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
                const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
                // The difference wraps modulo 256: 10 predicted as 200 is stored as 66, and 66 +
                // 200 wraps back to 10.
                filtered += char(uint8_t(raw[i] - predicted[f]));
            }
            prior = raw;
        }
        const QByteArray bytes = Png({Ihdr(w, h, depth, colorType), Chunk("IDAT", Deflate(filtered)), Chunk("IEND", {})});
        TPNGImage png;
        ASSERT_NO_THROW(LoadBytes(png, bytes));
        const LibpngOut ref = LibpngDecode(bytes);
        ASSERT_TRUE(ref.ok) << ref.error;
        ExpectSamePixels(Expand(png), ref.img, colorType == 6 ? "RGBA" : "grey with alpha");
    }
}

TEST(PngDecode, EveryFilterGivesBackTheRowsAtEveryPixelSize) {
    // Rows of random bytes and of bytes that make predictor ties, filtered by a plain reference;
    // each row as the decoder hands it over must be the row before filtering. The filters follow
    // a pattern with runs of Paeth rows and every filter before and after one, started at each
    // place, so the first row meets every filter too (its prior row is zeros) and runs end on
    // the last row. The widths leave pixels past any block of pixels the decoder handles at once.
    const int pattern[] = {0, 4, 4, 1, 4, 2, 4, 4, 4, 3, 4};
    const int period = int(std::size(pattern));
    // bpp is the distance in bytes to the pixel on the left as the filters count it, at least 1.
    // That is why depths 1 and 4 have 1, and RGBA at 16 bits has 8.
    const struct {
        int colorType, depth, bpp;
    } kinds[] = {{0, 1, 1}, {0, 4, 1}, {0, 8, 1}, {4, 8, 2}, {0, 16, 2}, {2, 8, 3},
                 {6, 8, 4}, {4, 16, 4}, {2, 16, 6}, {6, 16, 8}};
    const int widths[] = {1, 2, 3, 5, 8, 9, 33};
    // Samples per pixel, indexed by colour type. The zeros stand at types that kinds does not use;
    // a palette kind would need its entry filled in first.
    const int channels[7] = {1, 0, 3, 0, 2, 0, 4};
    std::mt19937 rng(11);
    for (const auto& kind : kinds)
        for (const int w : widths)
            for (int first = 0; first < period; ++first) {
                SCOPED_TRACE(testing::Message() << "colour type " << kind.colorType << ", depth " << kind.depth
                                                << ", width " << w << ", pattern from " << first);
                // Rounded up to whole bytes: 33 pixels of 1 bit take 5 bytes, 3 pixels of 4 bits
                // take 2.
                const size_t n = (size_t(w) * size_t(channels[kind.colorType] * kind.depth) + 7) / 8;
                const size_t bpp = size_t(kind.bpp);
                // One row more than the pattern is long, so every start runs through the whole
                // pattern and the last row has the same filter as the first.
                const int h = 12;
                std::vector<std::vector<uint8_t>> rows;
                std::vector<uint8_t> prior(n, 0);
                QByteArray filtered;
                for (int y = 0; y < h; ++y) {
                    std::vector<uint8_t> raw(n);
                    for (size_t i = 0; i < n; ++i) raw[i] = uint8_t(y % 3 == 0 ? rng() : (rng() % 4) * 85);
                    const int f = pattern[(first + y) % period];
                    filtered += char(f);
                    for (size_t i = 0; i < n; ++i) {
                        const int a = i >= bpp ? raw[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
                        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                        const int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
                        const int predicted[5] = {0, a, b, (a + b) / 2, paeth};
                        filtered += char(uint8_t(raw[i] - predicted[f]));
                    }
                    prior = raw;
                    // raw is copied into prior before it is moved from. The other way round prior
                    // would be left without the bytes the next row reads.
                    rows.push_back(std::move(raw));
                }
                const QByteArray bytes =
                    Png({Ihdr(uint32_t(w), uint32_t(h), kind.depth, kind.colorType), Chunk("IDAT", Deflate(filtered)), Chunk("IEND", {})});
                TPNGImage png;
                int next = 0;
                // Must be set before loading, as the rows are handed over during the load. next++
                // checks that they arrive from 0 upwards with none skipped or repeated. The ASSERT
                // leaves only the lambda, not the test.
                png.SampleReceiver = [&](const uint8_t* samples, int y) {
                    ASSERT_EQ(y, next++);
                    // Whole bytes are compared, so the random padding bits at the end of 1-bit and
                    // 4-bit rows must come through unchanged too.
                    EXPECT_EQ(std::vector<uint8_t>(samples, samples + n), rows[size_t(y)]) << "row " << y;
                };
                ASSERT_NO_THROW(LoadBytes(png, bytes));
                // Without this a decoder that never called the receiver would pass, because the
                // other checks sit inside it.
                EXPECT_EQ(next, h);
            }
}

TEST(PngDecode, RowsBeforeTheDataEndsAreHandedOver) {
    // Paeth rows of RGBA pixels whose data ends after `whole` of six rows: those rows are handed
    // over, in order, before the error.
    const int w = 9, h = 6;
    const size_t n = size_t(w) * 4;
    for (int whole = 0; whole < h; ++whole) {
        SCOPED_TRACE(whole);
        QByteArray filtered;
        for (int y = 0; y < whole; ++y) {
            filtered += char(4);
            // Any bytes form a valid Paeth row. Only the number of rows and their order are
            // checked, so the decoded values do not matter.
            for (size_t i = 0; i < n; ++i) filtered += char(uint8_t(i * 7 + size_t(y) * 13));
        }
        // The stream is properly finished, just short: with whole = 2 it holds 74 of the 222 bytes
        // the header calls for.
        const QByteArray bytes = Png({Ihdr(w, h, 8, 6), Chunk("IDAT", Deflate(filtered)), Chunk("IEND", {})});
        TPNGImage png;
        int delivered = 0;
        png.SampleReceiver = [&](const uint8_t*, int y) { EXPECT_EQ(y, delivered++); };
        EXPECT_THROW(LoadBytes(png, bytes), EPNGZLIBError);
        EXPECT_EQ(delivered, whole);
    }
}

TEST(PngDecode, OutputIsBoundedByTheImage) {
    // 1 x 1 image whose deflate stream would inflate to 64 MB: only the one row is inflated,
    // the rest is read through for the CRC only.
    QByteArray rows = GreyRows(1, 1, 42);
    rows += QByteArray(64 << 20, '\0');
    const QByteArray bomb = Png({Ihdr(1, 1, 8, 0), Chunk("IDAT", Deflate(rows, 9)), Chunk("IEND", {})});
    // Deflate reaches about 1032 to 1 at best, so 64 MB of zeros shrink to some 65,000 bytes. A
    // larger file would mean the fixture does not test what it should.
    ASSERT_LT(bomb.size(), 200000);
    rows.clear();
    rows.squeeze();
    TPNGImage png;
    // Created once the fixture is built, so the 64 MB used to prepare it lie outside what is
    // watched.
    test::AllocWatch watch;
    ASSERT_NO_THROW(LoadBytes(png, bomb));
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
    EXPECT_EQ(png.Scanline(0)[0], 42);
}

TEST(PngDecode, HeaderClaimingMoreThanTheDataCanYieldAllocatesLittle) {
    const QByteArray tiny = HugeClaimPng();
    ASSERT_LT(tiny.size(), 80);
    TPNGImage png;
    test::AllocWatch watch;
    // 11585 x 11585 is 134,212,225 pixels, just under the limit of 134,217,728. The header passes,
    // and the failure has to come from the data.
    ExpectLoadFails(tiny, Is<EPNGZLIBError>(), "11585 x 11585 from a few bytes");
    // Even at one byte a pixel the claimed image would need 134 million bytes, so staying under 16
    // MB shows that it was not allocated on the header's word.
    EXPECT_LT(watch.Largest(), size_t(16) << 20);

    // The bound follows deflate's best ratio: data of the most compressible kind still loads.
    const int side = 3000;
    // 3000 rows of one filter byte and 3000 samples: 9,003,000 zeros, which read as filter 0 and
    // black.
    QByteArray zeros(qsizetype(side) * (side + 1), '\0');
    const QByteArray dense = Png({Ihdr(side, side, 8, 0), Chunk("IDAT", Deflate(zeros, 9)), Chunk("IEND", {})});
    // A ratio above 900 puts the file under 10,000 bytes, so a decoder with too strict a bound
    // would turn it away.
    ASSERT_GT(zeros.size() / dense.size(), 900) << "the fixture must come close to the limit";
    // Loads into the object whose previous load failed, so a failure must leave it fit for another
    // load.
    ASSERT_NO_THROW(LoadBytes(png, dense));
    EXPECT_EQ(png.Scanline(side - 1)[side - 1], 0);
}

TEST(PngDecode, PaletteEdgesStayInsideTheTable) {
    // Two palette entries, indices 0, 1 and 200; a tRNS of 300 bytes is clamped to 256 entries.
    QByteArray raw("\0\x00\x01\xC8", 4);
    QByteArray trns(300, char(7));
    const QByteArray bytes = Png({Ihdr(3, 1, 8, 3), Chunk("PLTE", QByteArray("\x10\x20\x30\x40\x50\x60", 6)),
                                  Chunk("tRNS", trns), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})});
    TPNGImage png;
    ASSERT_NO_THROW(LoadBytes(png, bytes));
    // The index is kept as it stands in the file, although the palette ends at entry 1.
    EXPECT_EQ(png.Scanline(0)[2], 200);
    const TPngPixels& p = png.Header()->Pixels();
    EXPECT_EQ(p.colorTable[0], 0x102030u);
    // Entries past the palette read as black, so a stray index still finds a defined colour.
    EXPECT_EQ(p.colorTable[200], 0u);
    auto* t = png.Chunks().ItemFromClass<TChunktRNS>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Count, 256);
    EXPECT_TRUE(png.HasAlpha());
    // The chunk's own accessor is strict where the colour table is not: with two entries, 2 is the
    // first index it refuses.
    EXPECT_THROW(png.Chunks().ItemFromClass<TChunkPLTE>()->Item(2), EPngError);

    const std::vector<ChunkInfo> written = ParseChunks(SaveBytes(png));
    ASSERT_EQ(written[2].name, "tRNS");
    // The clamped count is what gets written, so the 300 bytes read come back as 256.
    EXPECT_EQ(written[2].data, QByteArray(256, char(7)));
}

TEST(PngDecode, GammaTablesFollowTheGammaValue) {
    struct Case {
        uint32_t gamma;
        int in, out;
    };
    // 255 x (i / 255)^(1 / (g / 100,000 x 2.2)), rounded.
    const Case cases[] = {{100000, 128, 186}, {100000, 1, 21}, {45455, 128, 128},
                          {250000, 128, 225}, {100000, 0, 0},  {250000, 255, 255}};
    for (const Case& c : cases) {
        TPNGImage png;
        png.BuildGammaTables(c.gamma);
        // For gamma 100000 the exponent is 1 / 2.2, and 128 gives 255 x 0.731 = 186. For 45455 the
        // product with 2.2 is almost exactly 1, so the table leaves 128 alone.
        EXPECT_EQ(png.GammaTable[size_t(c.in)], c.out) << c.gamma << " " << c.in;
        // The inverse need only find some input that leads to the same output, not the original
        // one. At gamma 100000 both 254 and 255 map to 255, so the way back cannot be unique.
        EXPECT_EQ(png.GammaTable[png.InverseGamma[size_t(c.out)]], c.out);
    }
}

// ---- writing

TEST(PngEncode, ImageDataIsSubFilteredLevel7InChunksOf65535) {
    // 300 x 300 RGB noise compresses to far more than one IDAT chunk.
    std::mt19937 rng(12345);
    QByteArray raw;
    for (int y = 0; y < 300; ++y) {
        raw += char(0);
        for (int x = 0; x < 900; ++x) raw += char(rng() & 0xFF);
    }
    TPNGImage png;
    LoadBytes(png, Png({Ihdr(300, 300, 8, 2), Chunk("IDAT", Deflate(raw)), Chunk("IEND", {})}));
    const QByteArray written = SaveBytes(png);

    QByteArray stream;
    std::vector<qsizetype> sizes;
    for (const ChunkInfo& c : ParseChunks(written)) {
        if (c.name != "IDAT") continue;
        sizes.push_back(c.data.size());
        stream += c.data;
    }
    // The noise is 270,000 bytes and hardly compresses. Four full chunks hold 262,140, so a fifth
    // is needed.
    ASSERT_GE(sizes.size(), 5u);
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], 65535);
    EXPECT_GT(sizes.back(), 0);
    EXPECT_LT(sizes.back(), 65535);

    // The same bytes as deflate level 7 over Sub-filtered rows.
    QByteArray filtered;
    for (int y = 0; y < 300; ++y) {
        // Each source row is 901 bytes; the 1 steps over its filter byte.
        const char* row = raw.constData() + y * 901 + 1;
        filtered += char(1);
        // Sub takes away the byte one RGB pixel, 3 bytes, to the left. char may be signed, but the
        // cast to uint8_t gives the same result modulo 256 either way.
        for (int i = 0; i < 900; ++i) filtered += char(uint8_t(row[i] - (i >= 3 ? row[i - 3] : 0)));
    }
    // Depends on the exact filter, level and other deflate settings, so any change to these in the
    // writer shows here even if the image still decodes the same. Comparing inside EXPECT_TRUE
    // keeps two long byte arrays out of the failure output.
    EXPECT_TRUE(stream == Deflate(filtered, 7)) << "IDAT stream differs from the level-7 deflate of Sub rows";
}

TEST(PngEncode, InterlacedImagesAreWrittenInterlaced) {
    TPNGImage png;
    LoadBytes(png, ReadFile(kSuite + QStringLiteral("/basi6a08.png")));
    const QByteArray written = SaveBytes(png);
    LibpngOut out = LibpngDecode(written);
    ASSERT_TRUE(out.ok) << out.error;
    EXPECT_EQ(out.interlace, 1);
    // libpng returns the samples as written, while png holds them after gamma, so the table is
    // applied before comparing.
    ApplyGamma(out.img, png.GammaTable);
    ExpectSamePixels(Expand(png), out.img, "interlaced");
}

TEST(PngImage, CopiesWriteTheSameBytes) {
    for (const char* file : {"g03n3p04.png", "basi0g02.png", "ct1n0g04.png", "cm7n0g04.png", "tbbn3p08.png"}) {
        SCOPED_TRACE(file);
        TPNGImage source;
        LoadBytes(source, ReadFile(kSuite + QLatin1Char('/') + QLatin1String(file)));
        TPNGImage copy;
        copy.Assign(source);
        // Whole files are compared, so a chunk, setting or pixel that Assign failed to carry over
        // shows up if it affects the output.
        EXPECT_EQ(SaveBytes(copy), SaveBytes(source));
    }
}

TEST(PngImage, RefusalsAndEmptyState) {
    TPNGImage png;
    EXPECT_TRUE(png.Empty());
    EXPECT_EQ(png.Width(), 0);
    EXPECT_EQ(png.Scanline(0), nullptr);
    // An empty image has no header to resize, and the setters must raise an error rather than do
    // nothing.
    EXPECT_THROW(png.SetWidth(10), EPngError);
    EXPECT_THROW(png.SetHeight(10), EPngError);

    TChunkIHDR header(png);
    TChunkIEND end(png);
    // Assigning between chunks of different classes is refused.
    EXPECT_THROW(end.Assign(header), EPngError);

    // A failed read keeps what was read before the failure.
    QByteArray bytes = Png({Ihdr(2, 2, 8, 0), Chunk("tEXt", "k\0v"), Chunk("ABCD", {})});
    EXPECT_THROW(LoadBytes(png, bytes), EPNGUnknownCriticalChunk);
    // IHDR and tEXt remain. ABCD is critical because its name starts with a capital letter, and it
    // is refused without being added to the list.
    EXPECT_EQ(png.Chunks().Count(), 2);
    EXPECT_EQ(png.Width(), 2);
}

TEST(PngImage, MessagesAreExact) {
    // Held by value as the base class, so each entry keeps only the Exception part of the object
    // it is built from. Message() must work from what that base stores, not from an override in
    // the derived class.
    struct Case {
        Exception e;
        const char* text;
    };
    // The texts are compared character for character, with their spelling and the \r\n breaks, so
    // a change of wording has to be made here as well. A zlib status without a name, such as 0,
    // leaves just the number in brackets.
    const Case cases[] = {
        {EPNGInvalidFileHeader(),
         "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
         "header. This file may be corruped, try obtaining it again."},
        {EPNGIHDRNotFirst(),
         "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not "
         "the first)"},
        {EPngInvalidCRC(),
         "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc "
         "error)"},
        {EPngInvalidIHDR(),
         "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
         "might be corrupted"},
        {EPNGSizeExceeds(),
         "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds "
         "the maximum size, which is 65535 pixels length."},
        {EPNGTooManyPixels(20000, 7000),
         "This \"Portable Network Graphics\" image is not supported because its 20000 x 7000 pixels exceed the "
         "maximum of 134217728 pixels."},
        {EPNGUnknownCompression(),
         "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not "
         "be decoded."},
        {EPNGUnknownInterlace(),
         "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded."},
        {EPNGUnknownCriticalChunk(),
         "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded."},
        {EPNGInvalidPalette(), "The \"Portable Network Graphics\" image contains an invalid palette."},
        {EPNGMissingMultipleIDAT(),
         "This \"Portable Network Graphics\" image is invalid because it has missing image parts."},
        {EPNGZLIBError(-3),
         "Could not decompress the image because it contains invalid compressed data.\r\n Description: data error "
         "(-3)"},
        {EPNGZLIBError(0),
         "Could not decompress the image because it contains invalid compressed data.\r\n Description: (0)"},
        {EPNGNoImageData(), "This \"Portable Network Graphics\" image contains no data."},
        {EPNGOutMemory(),
         "Some operation could not be performed because the system is out of resources. Close some windows and "
         "try again."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.e.Message(), QString::fromLatin1(c.text));
    // The zlib statuses not met in the messages above; the first string of each pair is turned
    // into the number passed in.
    const char* statuses[][2] = {{"-1", "file error (-1)"},         {"-2", "stream error (-2)"},
                                 {"-4", "insufficient memory (-4)"}, {"-5", "buffer error (-5)"},
                                 {"-6", "incompatible version (-6)"}, {"1", "stream end (1)"},
                                 {"2", "need dictionary (2)"}};
    for (auto& s : statuses) EXPECT_STREQ(pnglang::ZLibStatusText(std::atoi(s[0])), s[1]);
}

TEST(PngImage, RegisteredWithThePictureRegistry) {
    const TPictureFormat* f = TPicture::FindFileFormat(QStringLiteral("png"));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->description, QStringLiteral("Portable Network Graphics"));
    // The lookup above used "png"; here the extension has a leading dot and capitals, and both
    // forms must lead to the same class.
    std::unique_ptr<TGraphic> g = TPicture::CreateGraphic(QStringLiteral(".PNG"));
    ASSERT_NE(dynamic_cast<TPNGImage*>(g.get()), nullptr);
    EXPECT_TRUE(g->Empty());
}
