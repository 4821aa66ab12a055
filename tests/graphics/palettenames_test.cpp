/*
 * Pins the palette tables at chosen entries, then the functions that turn them into colour lists.
 * Raw tables are compared as TRGB triples, while list items are 32-bit integers that the helper
 * packs from the same three channels. Lookup by name is checked through a list's length and its
 * two ends, and the last test carries one list through a chain of calls, so its steps depend on
 * their order.
 */
#include "graphics/palettenames.h"
#include <gtest/gtest.h>

using namespace glint;

namespace {
// Red goes in the low byte and blue in the third: C(255, 255, 204) is 0xCCFFFF.
int32_t C(int r, int g, int b) { return r | g << 8 | b << 16; }
} // namespace

TEST(NamedPalettes, SpotValues) {
    struct Case {
        const TRGB* table;
        int index;
        TRGB value;
    };
    // The web index 36 + 12 + 3 shows that table's order: it starts at white and falls in steps of
    // 51, blue fastest. 36 lowers red once to 204, 12 = 2 x 6 lowers green twice to 153, and 3
    // lowers blue three times to 102.
    const Case cases[] = {
        {PalRGB_DEFAULT256.data(), 7, {192, 192, 192}}, {PalRGB_DEFAULT256.data(), 8, {128, 128, 128}},
        {PalRGB_DEFAULT256.data(), 16, {9, 9, 9}},      {PalRGB_DEFAULT256.data(), 39, {166, 202, 240}},
        {PalRGB_DEFAULT256.data(), 40, {62, 0, 0}},     {PalRGB_DEFAULT256.data(), 47, {255, 36, 36}},
        {PalRGB_DEFAULT256.data(), 52, {62, 20, 0}},    {PalRGB_DEFAULT256.data(), 255, {255, 180, 205}},
        {PalRGB_WINDOWS.data(), 10, {42, 63, 170}},     {PalRGB_WINDOWS.data(), 211, {255, 255, 170}},
        {PalRGB_WINDOWS.data(), 218, {0, 127, 0}},      {PalRGB_WINDOWS.data(), 236, {42, 0, 0}},
        {PalRGB_WINDOWS.data(), 245, {42, 63, 85}},     {PalRGB_WINDOWS.data(), 255, {255, 255, 255}},
        {PalRGB_SPECTRUM.data(), 3, {240, 0, 255}},     {PalRGB_SPECTRUM.data(), 51, {0, 0, 255}},
        {PalRGB_SPECTRUM.data(), 100, {0, 245, 255}},   {PalRGB_SPECTRUM.data(), 204, {255, 255, 0}},
        {PalRGB_SPECTRUM.data(), 253, {255, 10, 0}},    {PalRGB_BLACKBODY.data(), 85, {255, 0, 0}},
        {PalRGB_BLACKBODY.data(), 86, {255, 3, 0}},     {PalRGB_BLACKBODY.data(), 255, {255, 255, 255}},
        {PalRGB_WEB.data(), 0, {255, 255, 255}},        {PalRGB_WEB.data(), 215, {0, 0, 0}},
        {PalRGB_WEB.data(), 36 + 12 + 3, {204, 153, 102}}, {PalRGB_MACOS256.data(), 214, {0, 0, 51}},
        {PalRGB_MACOS256.data(), 215, {238, 0, 0}},     {PalRGB_MACOS256.data(), 254, {17, 17, 17}},
        {PalRGB_MACOS256.data(), 255, {0, 0, 0}},
    };
    // The tables are plain pointers here, so an index must lie inside its table; nothing checks
    // it.
    for (const auto& c : cases) {
        EXPECT_EQ(c.table[c.index], c.value) << c.index;
    }
    // The Windows palette holds each of the four left-out grid colours only once, at its end.
    int whites = 0;
    for (const auto& e : PalRGB_WINDOWS) whites += e == TRGB{255, 255, 255};
    EXPECT_EQ(whites, 1);
}

TEST(NamedPalettes, ByName) {
    struct Case {
        const char* name;
        int count;
        int32_t first, last;
    };
    const Case cases[] = {{"", 256, 0, C(255, 180, 205)},         {"Default", 256, 0, C(255, 180, 205)},
                          {"Spectrum", 256, 0, C(255, 255, 255)}, {"Grayscale", 256, 0, C(255, 255, 255)},
                          {"Black Body", 256, 0, C(255, 255, 255)}, {"Web", 216, C(255, 255, 255), 0},
                          {"Mac OS", 256, C(255, 255, 255), 0},    {"Mac OS (16 colors)", 16, C(255, 255, 255), 0},
                          {"Windows XP", 47, C(153, 102, 0), C(255, 255, 255)},
                          {"Windows", 256, 0, C(255, 255, 255)},  {"System", 256, 0, C(255, 180, 205)},
                          {"Default (16 colors)", 16, 0, C(255, 255, 255)}};
    for (const auto& c : cases) {
        TListLongint list;
        EXPECT_TRUE(GetNamedPalette(list, c.name));
        // A wrong length ends the test here, before GetItem could read past the list's end.
        ASSERT_EQ(list.Count(), c.count) << c.name;
        EXPECT_EQ(list.GetItem(0), c.first) << c.name;
        EXPECT_EQ(list.GetItem(c.count - 1), c.last) << c.name;
    }
    TListLongint list;
    list.Add(5);
    // Names match by exact case: "web" fails although "Web" is known. A failed lookup must leave
    // the list's length alone.
    for (const char* unknown : {"web", "Adaptive", "Custom", "grayscale"}) {
        EXPECT_FALSE(GetNamedPalette(list, unknown));
        EXPECT_EQ(list.Count(), 1);
    }
    EXPECT_EQ(GetSystemPaletteList(list), 0);
}

TEST(NamedPalettes, LoadAndAppend) {
    TListLongint list;
    // The number passed is the last index, not the count: 46 covers 47 entries, and the dropped
    // repeat leaves 46.
    AppendPaletteTable(PalRGB_WINXP.data(), 46, list, false);
    EXPECT_EQ(list.Count(), 46); // yellow once
    // Both entries are already in the list, so nothing is added until the flag is true and lets
    // duplicates in.
    AppendPaletteTable(PalRGB_MONO.data(), 1, list, false);
    EXPECT_EQ(list.Count(), 46);
    AppendPaletteTable(PalRGB_MONO.data(), 1, list, true);
    EXPECT_EQ(list.Count(), 48);
    // Loading replaces the 48 items instead of adding to them.
    LoadPaletteTable(PalRGB_WEB.data(), 215, list);
    EXPECT_EQ(list.Count(), 216);
    EXPECT_EQ(list.GetItem(1), C(255, 255, 204));
    MakeGrayPaletteList(list);
    EXPECT_EQ(list.GetItem(100), C(100, 100, 100));
}
