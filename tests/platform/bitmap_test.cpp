/*
 * Tests the memory layout, palettes, resizing and format conversion of TBitmap, the reuse of its
 * freed pixel blocks, and the colour matching behind conversions. Tests write raw values with
 * PutStored or colours with WriteColor, run one operation, and read the result back through
 * GetStored, ReadColor or the row bytes. The quick matchers are compared with NearestColorIndex,
 * the plain full search, which serves as the reference for index and tie rule. Random data comes
 * from fixed seeds, so a failure repeats. Some tests change settings that outlive them, namely the
 * scratch keeping of the thread and the row loop switches, and put them back at their end.
 */
#include "platform/colormatch.h"
#include "platform/colormatch_private.h"
#include "platform/defaultpalettes.h"
#include "platform/exception.h"
#include "platform/heap.h"
#include "platform/pixelblocks.h"
#include "platform/bitmap.h"
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace glint;

namespace {

const TPixelFormat kFormats[] = {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit};

// Fills every pixel with a reproducible stored value valid for the format.
void FillStored(TBitmap& b, uint32_t seed) {
    std::mt19937 rng(seed);
    const TPixelFormat f = b.PixelFormat();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t v = rng();
            // Indices are reduced by the actual palette size, not by the bit depth: with three
            // entries in a 4-bit bitmap the stored values are 0 to 2, so no pixel points past the
            // palette.
            if (IsPaletteFormat(f)) v %= uint32_t(b.PaletteSize());
            else if (f == pf15bit) v &= 0x7FFF;
            else if (f == pf16bit) v &= 0xFFFF;
            else if (f == pf24bit) v &= 0xFFFFFF;
            PutStored(b.ScanLine(y), x, f, v);
        }
}

} // namespace

TEST(TBitmap, RowsAreBottomUpAndPaddedToFourBytes) {
    struct Case {
        TPixelFormat format;
        int width;
        int rowBytes;
    };
    // The row size is the pixel bits rounded up to whole 32-bit units: 33 pixels of 1 bit need two
    // units, 8 bytes; 3 pixels of 24 bits are 9 bytes, padded to 12; 3 pixels of 15 bits take 2
    // bytes each, 6 padded to 8.
    const Case cases[] = {{pf1bit, 1, 4},   {pf1bit, 33, 8},  {pf4bit, 9, 8},   {pf8bit, 5, 8},
                          {pf15bit, 3, 8},  {pf16bit, 2, 4},  {pf24bit, 3, 12}, {pf24bit, 4, 12},
                          {pf32bit, 3, 12}, {pfDevice, 1, 4}};
    for (const auto& c : cases) {
        TBitmap b(c.width, 3, c.format);
        SCOPED_TRACE(int(c.format));
        EXPECT_EQ(b.RowBytes(), c.rowBytes);
        EXPECT_EQ(b.BitsSize(), size_t(3 * c.rowBytes));
        // Row y starts at Bits() + (Height - 1 - y) * RowBytes(), so the last of the three rows is
        // first in memory and row 0 lies two rows further on.
        EXPECT_EQ(b.ScanLine(2), b.Bits());
        EXPECT_EQ(b.ScanLine(0), b.Bits() + 2 * c.rowBytes);
        EXPECT_THROW(b.ScanLine(3), EInvalidGraphic);
        EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
    }
}

TEST(TBitmap, PackedPixelsFollowTheBitOrder) {
    TBitmap mono(10, 1, pf1bit);
    PutStored(mono.ScanLine(0), 0, pf1bit, 1);
    PutStored(mono.ScanLine(0), 9, pf1bit, 1);
    // The leftmost pixel is the highest bit of its byte. Pixel 9 is the second pixel of byte 1, so
    // it lands in bit 6, which is 0x40.
    EXPECT_EQ(mono.ScanLine(0)[0], 0x80);
    EXPECT_EQ(mono.ScanLine(0)[1], 0x40);
    TBitmap nib(3, 1, pf4bit);
    PutStored(nib.ScanLine(0), 0, pf4bit, 0xA);
    PutStored(nib.ScanLine(0), 1, pf4bit, 0x5);
    PutStored(nib.ScanLine(0), 2, pf4bit, 0xC);
    // The left pixel of a pair takes the high half of the byte: 0xA and 0x5 give 0xA5. The third
    // pixel starts a new byte whose low half keeps the zero of a new bitmap, giving 0xC0.
    EXPECT_EQ(nib.ScanLine(0)[0], 0xA5);
    EXPECT_EQ(nib.ScanLine(0)[1], 0xC0);
    TBitmap w(1, 1, pf16bit);
    WriteColor(w, 0, 0, clRed);
    // Red occupies the top five bits of the 16-bit word, 31 << 11 = 0xF800. In the 15-bit word
    // below, green has five bits starting at bit 5, 31 << 5 = 0x03E0.
    EXPECT_EQ(GetStored(w.ScanLine(0), 0, pf16bit), 0xF800u);
    TBitmap h(1, 1, pf15bit);
    WriteColor(h, 0, 0, clLime);
    EXPECT_EQ(GetStored(h.ScanLine(0), 0, pf15bit), 0x03E0u);
    TBitmap t(1, 1, pf24bit);
    WriteColor(t, 0, 0, 0x332211); // red 0x11, green 0x22, blue 0x33
    EXPECT_EQ(t.ScanLine(0)[0], 0x33);
    EXPECT_EQ(t.ScanLine(0)[2], 0x11);
}

TEST(TBitmap, PalettedFormatsStartWithTheStandardPalette) {
    EXPECT_EQ(TBitmap(1, 1, pf1bit).PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    TBitmap b4(1, 1, pf4bit);
    ASSERT_EQ(b4.PaletteSize(), 16);
    EXPECT_EQ(b4.PaletteColor(1), clMaroon);
    EXPECT_EQ(b4.PaletteColor(8), clSilver);
    TBitmap b8(1, 1, pf8bit);
    ASSERT_EQ(b8.PaletteSize(), 256);
    EXPECT_EQ(b8.PaletteColor(7), clSilver);
    EXPECT_EQ(b8.PaletteColor(40), TColor(62));
    EXPECT_EQ(b8.PaletteColor(255), TColor(255 | 180 << 8 | 205 << 16));
    EXPECT_EQ(TBitmap(1, 1, pf24bit).PaletteSize(), 0);
}

TEST(TBitmap, ResizingKeepsTheTopLeftOverlapAndZeroesTheRest) {
    for (TPixelFormat f : kFormats) {
        SCOPED_TRACE(int(f));
        TBitmap b(13, 7, f);
        FillStored(b, 7);
        auto before = b.Clone();
        // The sizes shrink both sides, grow both, drop rows at an unchanged width, empty the
        // image, and drop part of both. Odd widths matter for packed formats: 13 one-bit pixels
        // end inside a byte, and growing to 21 must show zeros in the rest of that byte. With
        // width 0 only the dimensions are compared.
        for (auto [w, h] : {std::pair{9, 4}, std::pair{21, 11}, std::pair{13, 2}, std::pair{0, 5}, std::pair{5, 5}}) {
            auto work = before->Clone();
            work->SetSize(w, h);
            ASSERT_EQ(work->Width(), w);
            ASSERT_EQ(work->Height(), h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Rows are addressed from the top through ScanLine, although memory runs
                    // bottom-up. A resize that kept the start of the buffer in place would keep
                    // the bottom rows and fail here.
                    uint32_t want = (x < 13 && y < 7) ? GetStored(before->ScanLine(y), x, f) : 0;
                    ASSERT_EQ(GetStored(work->ScanLine(y), x, f), want) << w << "x" << h << " at " << x << "," << y;
                }
        }
    }
}

TEST(TBitmap, SizeLimitsRaiseInsteadOfAllocating) {
    TBitmap b(2, 2, pf24bit);
    EXPECT_THROW(b.SetSize(-1, 2), EInvalidGraphic);
    EXPECT_THROW(b.SetSize(TBitmap::MaxSide + 1, 1), EInvalidGraphic);
    // At 3 bytes a pixel this is 10.8 GB. The refusal is EOutOfResources, a different exception
    // from the one for a side that is out of range.
    EXPECT_THROW(b.SetSize(60000, 60000), EOutOfResources);
    EXPECT_EQ(b.Width(), 2); // unchanged after a refused change
    // Two 24-bit pixels are 6 bytes, padded to 8, and two rows make 16.
    EXPECT_EQ(b.BitsSize(), 16u);
    EXPECT_THROW(b.SetPixelFormat(pfCustom), EInvalidGraphic);
}

TEST(TBitmap, CloneAndAssignCopyEverything) {
    TBitmap b(5, 3, pf4bit);
    // A palette shorter than the sixteen possible entries checks that the clone takes over the
    // actual count instead of the standard table.
    b.SetPaletteColors(std::vector<TColor>{clRed, clBlue, clLime});
    FillStored(b, 3);
    auto c = b.Clone();
    EXPECT_EQ(c->PixelFormat(), pf4bit);
    EXPECT_EQ(c->PaletteColors(), b.PaletteColors());
    EXPECT_EQ(std::vector<uint8_t>(c->Bits(), c->Bits() + c->BitsSize()),
              std::vector<uint8_t>(b.Bits(), b.Bits() + b.BitsSize()));
    // Different values go into the same pixel of both bitmaps, 2 in the clone and 1 in the
    // original. If they shared one buffer, the second write would overwrite the first and the two
    // reads would agree.
    PutStored(c->ScanLine(0), 0, pf4bit, 2);
    PutStored(b.ScanLine(0), 0, pf4bit, 1);
    EXPECT_NE(GetStored(c->ScanLine(0), 0, pf4bit), GetStored(b.ScanLine(0), 0, pf4bit));
}

// Reading widens 5 and 6 bits by replication; writing truncates.
// A large block freed by one bitmap serves the next of about its size, which still starts
// cleared; a much smaller one gets its own; what is kept stays within the limit.
TEST(TBitmap, FreedLargeBlocksServeTheNextBitmaps) {
    const uint8_t* first = nullptr;
    {
        TBitmap a(256, 256, pf32bit);
        // The non-zero pattern makes leftovers visible: a reused block that was not cleared would
        // show 0xAB bytes in the next bitmap.
        std::memset(a.Bits(), 0xAB, a.BitsSize());
        first = a.Bits();
    }
    // One row fewer needs 261120 bytes where the freed block held 262144, so the request is close
    // enough in size for the block to be handed on.
    TBitmap again(256, 255, pf32bit);
    EXPECT_EQ(again.Bits(), first);
    for (int y = 0; y < again.Height(); ++y)
        for (int x = 0; x < again.Width(); ++x) ASSERT_EQ(GetStored(again.ScanLine(y), x, pf32bit), 0u) << x << "," << y;
    const uint8_t* bigBlock = nullptr;
    {
        TBitmap big(300, 300, pf32bit);
        bigBlock = big.Bits();
    }
    TBitmap smaller(160, 160, pf32bit);  // 100 KB: the freed 352 KB block would waste too much
    EXPECT_NE(smaller.Bits(), bigBlock);
    EXPECT_GE(detail::KeptPixelBytes(), size_t(300 * 300 * 4));
    {
        std::vector<std::unique_ptr<TBitmap>> many;
        // The 40 bitmaps of 1 MB live at the same time, so none can take over the block of
        // another. Their joint release then offers 40 MB to the store, which must hold some of it
        // yet stay within its limit.
        for (int i = 0; i < 40; ++i) many.push_back(std::make_unique<TBitmap>(512, 512, pf32bit));
    }
    EXPECT_GT(detail::KeptPixelBytes(), size_t(0));
    EXPECT_LE(detail::KeptPixelBytes(), detail::kKeptPixelBytes);
}

TEST(TBitmap, AThreadKeepingNoScratchGivesBackTheBlocksItFrees) {
    // The state is the test thread's own: it keeps blocks again however the test ends.
    struct TKeepAgain {
        ~TKeepAgain() { KeepPixelScratch(true); }
    } keepAgain;
    { TBitmap kept(300, 300, pf32bit); }
    // Shows first that something is being kept; without this the zero expected after switching off
    // would prove nothing.
    ASSERT_GE(detail::KeptPixelBytes(), size_t(300 * 300 * 4));
    KeepPixelScratch(false);
    EXPECT_FALSE(KeepsPixelScratch());
    EXPECT_EQ(detail::KeptPixelBytes(), 0u) << "the blocks kept before are given back";
    { TBitmap freed(300, 300, pf32bit); }
    EXPECT_EQ(detail::KeptPixelBytes(), 0u) << "a block freed meanwhile is not kept";
    KeepPixelScratch(true);
    EXPECT_TRUE(KeepsPixelScratch());
    { TBitmap freed(300, 300, pf32bit); }
    EXPECT_GE(detail::KeptPixelBytes(), size_t(300 * 300 * 4));
}

TEST(ColorMatch, HighColorRounding) {
    struct Case {
        TPixelFormat format;
        TColor in;
        TColor out;
    };
    // The lost low bits are refilled from the high ones. In pf15bit red 0x87 is cut to 16, and 16
    // << 3 | 16 >> 2 = 0x84. In pf16bit green has six bits: 0x83 is cut to 32, and 32 << 2 | 32 >>
    // 4 = 0x82. For the grey 0x040404 only green survives, as 4 >> 3 is 0 but 4 >> 2 is 1.
    const Case cases[] = {
        {pf15bit, 0xFFFFFF, 0xFFFFFF}, {pf15bit, 0x000007, 0x000000}, {pf15bit, 0x000084, 0x000084},
        {pf15bit, 0x000087, 0x000084}, {pf15bit, 0x0008F8, 0x0008FF}, {pf16bit, 0x000400, 0x000400},
        {pf16bit, 0x008300, 0x008200}, {pf16bit, 0x00FC00, 0x00FF00}, {pf16bit, 0x7B0000, 0x7B0000},
        {pf16bit, 0x040404, 0x000400},
    };
    for (const auto& c : cases) {
        TBitmap b(1, 1, c.format);
        WriteColor(b, 0, 0, c.in);
        EXPECT_EQ(ReadColor(b, 0, 0), c.out) << std::hex << c.in;
    }
}

TEST(ColorMatch, NearestEntryLowestIndexOnTies) {
    TBitmap b(1, 1, pf8bit);
    b.SetPaletteColors(std::vector<TColor>{0x000010, 0x000000, 0x000002, 0x000000, 0xFFFFFF});
    struct Case {
        TColor color;
        uint32_t index;
    };
    // Red 1 is one step from entries 1 and 2, and the lower index wins. Red 9 is seven steps from
    // both entry 0 (red 16) and entry 2 (red 2), so 0 wins. Black is held twice, at 1 and 3, and
    // answers 1. The grey 0x7F7F7F goes to entry 0, whose red of 16 brings it nearer than black,
    // while white is 128 away in each channel.
    const Case cases[] = {{0x000001, 1}, {0x000000, 1}, {0x000002, 2}, {0x000009, 0}, {0x000006, 2},
                          {0xF0F0F0, 4}, {0x7F7F7F, 0}};
    for (const auto& c : cases) {
        WriteColor(b, 0, 0, c.color);
        EXPECT_EQ(b.ScanLine(0)[0], c.index) << std::hex << c.color;
    }
}

TEST(ColorMatch, TheTwoMonoRules) {
    TBitmap m(1, 1, pf1bit);
    struct Case {
        TColor color;
        uint32_t nearest;
        uint32_t exact;
    };
    // The nearest rule splits between 0x7F7F7F, which is closer to black, and 0x808080, which is
    // 127 from white and 128 from black. The exact rule gives 0 to anything but white, even to
    // 0xFEFFFF, one step off. clWindow must count as white under both rules.
    const Case cases[] = {{clWhite, 1, 1}, {0xFEFFFF, 1, 0}, {0x7F7F7F, 0, 0},
                          {0x808080, 1, 0}, {clBlack, 0, 0}, {clWindow, 1, 1}};
    for (const auto& c : cases) {
        WriteColor(m, 0, 0, c.color, TMonoRule::Nearest);
        EXPECT_EQ(GetStored(m.ScanLine(0), 0, pf1bit), c.nearest) << std::hex << c.color;
        WriteColor(m, 0, 0, c.color, TMonoRule::ExactOnly);
        EXPECT_EQ(GetStored(m.ScanLine(0), 0, pf1bit), c.exact) << std::hex << c.color;
    }
}

TEST(ColorMatch, FastSearchAgreesWithFullSearch) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20; ++round) {
        // Between 17 and 256 entries, so the tables are larger than a 4-bit palette and do not
        // outgrow a byte index.
        std::vector<uint32_t> table(size_t(17 + rng() % 240));
        for (auto& e : table) e = rng() & (round % 2 ? 0xE0E0E0 : 0xFFFFFF); // coarse tables give ties
        TPaletteMatcher m(table);
        std::vector<uint32_t> asked;
        for (int i = 0; i < 3000; ++i) {
            // Neighbours inside one cube of the search's grid share its remembered answers.
            const uint32_t c = rng() & 0xFFFFFF;
            // Each random colour is followed by three variants with low bits flipped in the
            // lowest, middle and highest of its three bytes. They lie close together but may have
            // different nearest entries, so an answer remembered for one must not simply be given
            // for the next.
            for (uint32_t near : {c, c ^ 0x000001u, c ^ 0x000600u, c ^ 0x050000u}) {
                ASSERT_EQ(m.Nearest(near), NearestColorIndex(table, near)) << round << " " << std::hex << near;
                asked.push_back(near);
            }
        }
        // After 12000 questions the matcher has answers stored; asking them again catches one that
        // was stored wrongly or overwritten.
        for (uint32_t c : asked) ASSERT_EQ(m.Nearest(c), NearestColorIndex(table, c)) << "asked again " << std::hex << c;
    }
}

// Whole 32-bit images to 8 bits: every pixel the full search's answer, whatever its alpha byte,
// also when the same colours come again and their answers are remembered.
TEST(ColorMatch, ConversionTo8BitsAgreesWithFullSearch) {
    std::mt19937 rng(5);
    TBitmap source(300, 70, pf32bit);
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) {
            // Runs of one colour, gradients and noise, with alpha bytes that must not matter.
            const uint32_t rgb = y < 20 ? uint32_t(x / 7) * 0x030507u : (y < 45 ? (x * 0x010203u + y) : rng());
            const uint32_t v = (rgb & 0xFFFFFF) | (rng() & 0xFF000000);
            std::memcpy(source.ScanLine(y) + x * 4, &v, 4);
        }
    std::vector<TColor> custom(200);
    for (auto& c : custom) c = TColor(rng() & 0xF0F0F0);
    const std::vector<std::vector<TColor>> palettes = {{}, {clRed, clBlue, clWhite}, custom};
    for (const auto& palette : palettes)
        for (int pass = 0; pass < 2; ++pass) {
            TBitmap target;
            target.Assign(source);
            // The palette has to be in place before the format changes: SetPixelFormat matches
            // against a palette that fits the new depth, and setting it afterwards would only
            // recolour indices already chosen.
            if (!palette.empty()) target.SetPaletteColors(palette); // else the standard palette
            target.SetPixelFormat(pf8bit);
            ASSERT_EQ(target.ColorTable().size(), palette.empty() ? 256 : palette.size());
            const auto table = target.ColorTable();
            // The table is taken from the converted bitmap, so the reference search sees the
            // entries in the same order and byte layout as the conversion did.
            std::vector<uint32_t> entries(table.begin(), table.end());
            for (int y = 0; y < source.Height(); ++y)
                for (int x = 0; x < source.Width(); ++x) {
                    uint32_t v;
                    std::memcpy(&v, source.ScanLine(y) + x * 4, 4);
                    ASSERT_EQ(target.ScanLine(y)[x], NearestColorIndex(entries, v & 0xFFFFFF))
                        << pass << " at " << x << "," << y;
                }
        }
}

// The row loops (vector and plain) read remembered answers; every index must be the full
// search's, ties to the lowest index included, also where the not-yet byte is itself an answer
// and where the grid forgets its answer blocks to stay bounded.
TEST(ColorMatch, RowLoopsAgreeWithFullSearch) {
    std::mt19937 rng(29);
    auto random = [&](uint32_t mask) {
        std::vector<uint32_t> t(256);
        for (auto& e : t) e = rng() & mask;
        return t;
    };
    const auto standard = DefaultColorTable(pf8bit);
    std::vector<uint32_t> distinct = random(0xFFFFFF); // 256 entries, white last
    // White in the last place makes 255, the highest byte value, a valid answer.
    distinct[255] = 0xFFFFFF;
    std::vector<uint32_t> withEqual = random(0xFFFFFF);
    withEqual[200] = withEqual[3]; // never an answer: index 3 wins
    // Masking limits the entries to coarse levels, and cutting to 17 leaves large areas of colour
    // space to each entry.
    std::vector<uint32_t> small = random(0xE0F0E0);
    small.resize(17);
    const std::vector<std::vector<uint32_t>> tables = {
        {standard.begin(), standard.end()}, distinct, withEqual,
        random(0xC0C0C0), // many equal entries and equidistant colours
        small};

    // Rows of many widths: gradients, runs, noise, and colours at, near and halfway between
    // entries (ties); alpha bytes that must not matter.
    std::vector<std::vector<uint32_t>> rows;
    // The widths run from 1 to 301 in mixed order (row 0 has 1 pixel, row 1 has 38, row 9 has 33),
    // so vector loops meet tails of different lengths.
    for (int y = 0; y < 96; ++y) {
        const int w = 1 + (y * 37) % 301;
        std::vector<uint32_t> row(static_cast<size_t>(w));
        // Patterns repeat every 4 rows and tables every 5, so within 20 rows each table supplies
        // colours to a row of the last pattern. Later the rows are matched against all five
        // tables, not just this one.
        const auto& t = tables[size_t(y) % tables.size()];
        uint32_t c = rng();
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            switch (y % 4) {
            case 0: v = c + uint32_t(x) * (1 + y % 3) * 0x010101u + uint32_t(x / 3) * 0x000100u; break;
            case 1:
                // A new colour comes about once in nine pixels, which gives runs of varying
                // length.
                if (rng() % 9 == 0) c = rng();
                v = c;
                break;
            case 2: v = rng(); break;
            default: {
                const uint32_t a = t[rng() % t.size()], b = t[rng() % t.size()];
                // Clearing the lowest bit of each byte before the shift keeps it from sliding into
                // the byte below. For 0x10 and 0x30 in one channel the result is 0x08 + 0x18 =
                // 0x20, equally far from both.
                const uint32_t half = ((a & 0xFEFEFE) >> 1) + ((b & 0xFEFEFE) >> 1);
                // Only the two lowest bits of each channel are replaced, so the colour stays
                // within 3 steps of a table entry per channel.
                const uint32_t near = (a & 0xFCFCFC) | (rng() & 0x030303);
                v = rng() % 3 == 0 ? a : (rng() % 2 ? half : near);
            }
            }
            row[size_t(x)] = (v & 0xFFFFFF) | (rng() & 0xFF000000);
        }
        rows.push_back(std::move(row));
    }

    std::vector<std::vector<std::vector<uint8_t>>> expected(tables.size());
    // The reference depends only on table and colour, so the slow search runs once here and not
    // again for each combination of block limit, loop kind and pass.
    for (size_t p = 0; p < tables.size(); ++p)
        for (const auto& row : rows) {
            std::vector<uint8_t> e(row.size());
            for (size_t x = 0; x < row.size(); ++x) e[x] = uint8_t(NearestColorIndex(tables[p], row[x] & 0xFFFFFF));
            expected[p].push_back(std::move(e));
        }

    // The block limit is a global setting. Its present value is read first because it is both one
    // of the two limits tried and the value put back at the end.
    const int keep = color_match_detail::MaxAnswerBlocks.load();
    for (const int blocks : {keep, 64})
        for (const bool wide : {true, false}) {
            color_match_detail::MaxAnswerBlocks = blocks;
            color_match_detail::WideRowsOff = !wide;
            for (size_t p = 0; p < tables.size(); ++p) {
                const auto& table = tables[p];
                for (int pass = 0; pass < 2; ++pass) {
                    TPaletteMatcher m(table); // the second pass reads the first one's answers
                    for (size_t y = 0; y < rows.size(); ++y) {
                        const auto& row = rows[y];
                        std::vector<uint8_t> out(row.size());
                        m.NearestRow(reinterpret_cast<const uint8_t*>(row.data()), out.data(), int(row.size()));
                        for (size_t x = 0; x < row.size(); ++x)
                            ASSERT_EQ(out[x], expected[p][y][x])
                                << "table " << p << " row " << y << " x " << x << " wide " << wide << " blocks " << blocks
                                << " pass " << pass << std::hex << " colour " << row[x];
                    }
                }
            }
        }
    color_match_detail::MaxAnswerBlocks = keep;
    color_match_detail::WideRowsOff = false;
}

// 8 -> 32 bits through the palette, whole rows and their tails; an index past the palette reads
// black.
TEST(ColorMatch, ExpandingIndicesReadsThePalette) {
    std::vector<TColor> palette(200);
    std::mt19937 rng(3);
    for (auto& c : palette) c = TColor(rng() & 0xFFFFFF);
    for (const bool wide : {true, false}) {
        color_match_detail::WideRowsOff = !wide;
        // 131 is 128 + 3, so loops that take 4, 8, 16 or 32 pixels at a time leave three for the
        // tail.
        TBitmap b(131, 3, pf8bit);
        b.SetPaletteColors(palette);
        // In row 0 the index passes the 200 entries at x = 100 and wraps to 0 at x = 128, so one
        // row holds valid indices, indices past the palette, and valid ones again.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 131; ++x) b.ScanLine(y)[x] = uint8_t(x * 2 + y * 7);
        b.SetPixelFormat(pf32bit);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 131; ++x) {
                const int index = (x * 2 + y * 7) & 0xFF;
                uint32_t v;
                std::memcpy(&v, b.ScanLine(y) + x * 4, 4);
                // Stored pixels have blue in the low byte and TColor has red there, hence SwapRB.
                // An index past the palette must give a pixel of zero in all four bytes.
                ASSERT_EQ(v, index < 200 ? SwapRB(palette[size_t(index)]) : 0u) << x << "," << y << " wide " << wide;
            }
    }
    color_match_detail::WideRowsOff = false;
}

TEST(ColorMatch, ReadsOutsideAndPastThePalette) {
    TBitmap b(2, 2, pf8bit);
    b.SetPaletteColors(std::vector<TColor>{clRed, clBlue});
    b.ScanLine(0)[1] = 200; // index past the palette reads black
    EXPECT_EQ(ReadColor(b, 0, 0), clRed);
    EXPECT_EQ(ReadColor(b, 1, 0), clBlack);
    // A position outside the image is told apart from a bad index: it yields ClrInvalid, not
    // black.
    EXPECT_EQ(ReadColor(b, 2, 0), ClrInvalid);
    EXPECT_EQ(ReadColor(b, 0, -1), ClrInvalid);
    WriteColor(b, -1, 0, clBlue); // ignored
    TBitmap t(1, 1, pf32bit);
    PutStored(t.ScanLine(0), 0, pf32bit, 0x80112233);
    EXPECT_EQ(ReadColor(t, 0, 0), TColor(0x332211)); // alpha dropped
    WriteColor(t, 0, 0, clRed);
    EXPECT_EQ(GetStored(t.ScanLine(0), 0, pf32bit), 0x00FF0000u); // alpha 0, as drawing leaves it
}

TEST(ColorMatch, RowReadsAgreeWithPixelReads) {
    // Every format, and 8-bit images with a full table and with a short one that indices run past.
    std::vector<uint32_t> full(256), shortTable(200);
    std::mt19937 rng(9);
    // These entries keep a random top byte. The rows read for 8-bit images are compared in full,
    // so that byte must not show up in the result.
    for (auto& e : full) e = rng();
    for (auto& e : shortTable) e = rng() & 0xFFFFFF;
    struct Case {
        TPixelFormat format;
        const std::vector<uint32_t>* table;
    };
    std::vector<Case> cases;
    for (const TPixelFormat f : kFormats) cases.push_back({f, nullptr});
    cases.push_back({pf8bit, &full});
    cases.push_back({pf8bit, &shortTable});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << int(c.format) << (c.table ? " with its own table" : ""));
        TBitmap b(37, 3, c.format);
        if (c.table) b.SetColorTable(*c.table);
        FillStored(b, 21);
        if (c.table) // indices over the whole byte, past a short table too
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 37; ++x) b.ScanLine(y)[x] = uint8_t(rng());
        // Only 32-bit pixels keep their fourth byte.
        const uint32_t kept = c.format == pf32bit || c.format == pfDevice ? 0xFFFFFF : 0xFFFFFFFF;
        std::vector<uint32_t> row(37);
        for (int y = 0; y < 3; ++y) {
            ReadRowBGRA(b, y, row.data());
            for (int x = 0; x < 37; ++x) ASSERT_EQ(row[size_t(x)] & kept, SwapRB(ReadColor(b, x, y))) << x << "," << y;
        }
    }
}

// Every format to every other and back: colours that the intermediate format can hold survive
// exactly; the others follow the matching rules.
TEST(TBitmap, FormatConversionsRoundTrip) {
    std::vector<TColor> custom16;
    for (int i = 0; i < 16; ++i) custom16.push_back(TColor(i * 0x0F1D07 & 0xFFFFFF));
    std::mt19937 rng(5);
    for (TPixelFormat via : kFormats) {
        for (bool customPalette : {false, true}) {
            // A palette of one's own is tried only where its 16 entries can be used as they are;
            // pf1bit has room for two and the direct formats store no indices.
            if (customPalette && via != pf4bit && via != pf8bit) continue;
            SCOPED_TRACE(testing::Message() << "via " << int(via) << (customPalette ? " custom" : ""));
            // Colours the intermediate format holds exactly.
            std::vector<TColor> holdable;
            if (via == pf1bit) holdable = {clBlack, clWhite};
            else if (customPalette) holdable = custom16;
            else if (via == pf4bit) for (auto c : PalRGB_DEFAULT16) holdable.push_back(TColor(c.r | c.g << 8 | c.b << 16));
            else if (via == pf8bit) for (auto c : PalRGB_DEFAULT256) holdable.push_back(TColor(c.r | c.g << 8 | c.b << 16));
            else if (via == pf15bit) for (int i = 0; i < 64; ++i) holdable.push_back(SwapRB(Word555ToBGR(uint16_t(rng()))));
            else if (via == pf16bit) for (int i = 0; i < 64; ++i) holdable.push_back(SwapRB(Word565ToBGR(uint16_t(rng()))));
            else for (int i = 0; i < 64; ++i) holdable.push_back(rng() & 0xFFFFFF);

            for (TPixelFormat start : {pf24bit, pf32bit, pf8bit}) {
                TBitmap b(9, 5, start);
                // An 8-bit start gets the holdable colours as its palette, so the writes below
                // find exact entries and nothing is lost before the conversion under test.
                if (start == pf8bit) b.SetPaletteColors(std::vector<TColor>(holdable.begin(), holdable.begin() + std::min<size_t>(holdable.size(), 256)));
                std::vector<TColor> expect;
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 9; ++x) {
                        // The choice is limited to the first 256 colours, the ones that an 8-bit
                        // start can have in its palette.
                        TColor c = holdable[rng() % std::min<size_t>(holdable.size(), 256)];
                        WriteColor(b, x, y, c);
                        expect.push_back(c);
                    }
                // Set on a direct format too, where it does not affect the pixels; the conversion
                // to the paletted format then picks it up.
                if (customPalette) b.SetPaletteColors(custom16);
                b.SetPixelFormat(via);
                ASSERT_EQ(b.PixelFormat(), via);
                if (customPalette) EXPECT_EQ(b.PaletteColors(), custom16);
                b.SetPixelFormat(start);
                size_t i = 0;
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 9; ++x, ++i)
                        ASSERT_EQ(ReadColor(b, x, y), expect[i]) << "start " << int(start) << " at " << x << "," << y;
            }
        }
    }
}

TEST(TBitmap, ConversionMatchesNearestAndDropsAlpha) {
    TBitmap b(4, 1, pf32bit);
    const uint32_t px[] = {0xFF0000FE, 0x80FFFFFF, 0x00808080, 0x12345678};
    for (int x = 0; x < 4; ++x) PutStored(b.ScanLine(0), x, pf32bit, px[x]);
    auto mono = b.Clone();
    mono->SetPixelFormat(pf1bit);
    // Blue 254 is nearer black, white sets its bit, grey 128 is nearer white, and 0x345678 is
    // nearer black. Read from the highest bit that is 0110, so the byte is 0x60.
    EXPECT_EQ(mono->ScanLine(0)[0], 0x60); // white, grey 128 (nearer white) set
    auto b24 = b.Clone();
    b24->SetPixelFormat(pf24bit);
    b24->SetPixelFormat(pf32bit);
    // 24 bits have no room for the fourth byte, so it returns as 0 while the colour is unchanged.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetStored(b24->ScanLine(0), x, pf32bit), px[x] & 0xFFFFFF);
    auto dev = b.Clone();
    dev->SetPixelFormat(pfDevice);
    dev->SetPixelFormat(pf8bit);
    EXPECT_EQ(ReadColor(*dev, 0, 0), TColor(0xFF0000)); // blue 254 -> nearest standard colour blue
    EXPECT_EQ(dev->ScanLine(0)[1], 15); // the first white entry
}

TEST(TBitmap, PalettedTargetKeepsAFittingPalette) {
    TBitmap b(2, 1, pf24bit);
    const std::vector<TColor> four = {clRed, clLime, clBlue, clWhite};
    b.SetPaletteColors(four);
    // The stored colours are slightly off red and white, so the result shows real matching: entry
    // 0 for the first pixel and entry 3 for the second, packed as 0x03.
    WriteColor(b, 0, 0, 0x0000F0);
    WriteColor(b, 1, 0, 0xF0F0F0);
    b.SetPixelFormat(pf4bit);
    EXPECT_EQ(b.PaletteColors(), four);
    EXPECT_EQ(b.ScanLine(0)[0], 0x03);
    b.SetPixelFormat(pf1bit); // four entries do not fit: black and white
    EXPECT_EQ(b.PaletteColors(), (std::vector<TColor>{clBlack, clWhite}));
    // Red is nearer black than white, as it differs from black in one channel and from white in
    // two. Only the second pixel is set, which is bit 6, or 0x40.
    EXPECT_EQ(b.ScanLine(0)[0], 0x40);
    TBitmap e;
    e.SetPixelFormat(pf8bit); // an empty bitmap still gets its palette
    EXPECT_EQ(e.PaletteSize(), 256);
}

// Recreate leaves a bitmap as Clear, SetPixelFormat and SetSize would, whatever it held before
// (only the pixel bytes are left unspecified).
TEST(Bitmap, RecreateMatchesANewBitmapOfTheFormat) {
    for (TPixelFormat from : {pf8bit, pf32bit})
        for (TPixelFormat to : {pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit})
            for (auto [w, h] : {std::pair{13, 3}, std::pair{64, 64}, std::pair{0, 5}}) {
                SCOPED_TRACE(testing::Message() << from << " -> " << to << " " << w << " x " << h);
                TBitmap used(20, 20, from);
                // Three entries would fit a paletted target, and SetPixelFormat would keep them.
                // Recreate must drop them, since the palette is compared with that of a bitmap
                // that never had one.
                if (from == pf8bit) used.SetPaletteColors(std::vector<TColor>{clRed, clLime, clBlue});
                used.Recreate(w, h, to);
                TBitmap expected;
                expected.SetPixelFormat(to);
                expected.SetSize(w, h);
                EXPECT_EQ(used.PixelFormat(), expected.PixelFormat());
                EXPECT_EQ(used.Width(), expected.Width());
                EXPECT_EQ(used.Height(), expected.Height());
                EXPECT_EQ(used.RowBytes(), expected.RowBytes());
                EXPECT_EQ(used.BitsSize(), expected.BitsSize());
                EXPECT_EQ(used.PaletteColors(), expected.PaletteColors());
            }
    TBitmap b(4, 4, pf24bit);
    EXPECT_THROW(b.Recreate(4, 4, pfCustom), EInvalidGraphic);
    EXPECT_THROW(b.Recreate(-1, 4, pf24bit), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 4); // a refused size leaves the bitmap as it was
}
