/*
 * Holds the built-in palettes and fills colour lists from them by name. The regular palettes are
 * calculated by constexpr functions and copied into the exported arrays, while the irregular ones
 * are written out. GetNamedPalette picks a table and LoadPaletteTable converts its entries into
 * list values, replacing what the list held; AppendPaletteTable adds to a list instead.
 */
#include "graphics/palettenames.h"

namespace glint {

namespace {

// Walks the hues from magenta through blue, cyan, green and yellow to red, one channel moving at a
// time in steps of 5, with black and white at the two ends. The entries set singly are those that
// do not fit the step: 101 is 251, not 250, and 253 ends at 10 before 254 drops to 0.
constexpr std::array<TRGB, 256> MakeSpectrum() {
    std::array<TRGB, 256> p{};
    p[0] = {0, 0, 0};
    p[1] = {255, 0, 255};
    p[2] = {245, 0, 255};
    for (int i = 3; i <= 51; ++i) p[i] = {uint8_t(240 - 5 * (i - 3)), 0, 255};
    for (int i = 52; i <= 100; ++i) p[i] = {0, uint8_t(5 * (i - 51)), 255};
    p[101] = {0, 251, 255};
    p[102] = {0, 255, 255};
    for (int i = 103; i <= 153; ++i) p[i] = {0, 255, uint8_t(255 - 5 * (i - 102))};
    for (int i = 154; i <= 204; ++i) p[i] = {uint8_t(5 * (i - 153)), 255, 0};
    for (int i = 205; i <= 253; ++i) p[i] = {255, uint8_t(255 - 5 * (i - 204)), 0};
    p[254] = {255, 0, 0};
    p[255] = {255, 255, 255};
    return p;
}

// Three ramps of 85 steps of 3 raise red, then green, then blue, each reaching exactly 255 (3 x
// 85) before the next starts: black, red, yellow, white.
constexpr std::array<TRGB, 256> MakeBlackBody() {
    std::array<TRGB, 256> p{};
    for (int i = 0; i <= 85; ++i) p[i] = {uint8_t(3 * i), 0, 0};
    for (int i = 86; i <= 170; ++i) p[i] = {255, uint8_t(3 * (i - 85)), 0};
    for (int i = 171; i <= 255; ++i) p[i] = {255, 255, uint8_t(3 * (i - 170))};
    return p;
}

// Channel levels fall in steps of 51, blue fastest, so entry 0 is white and 215 black. Entry 37
// has r = 1, g = 0, b = 1 and is (204, 255, 204).
constexpr std::array<TRGB, 216> MakeWeb() {
    std::array<TRGB, 216> p{};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[36 * r + 6 * g + b] = {uint8_t(255 - 51 * r), uint8_t(255 - 51 * g), uint8_t(255 - 51 * b)};
    return p;
}

constexpr std::array<TRGB, 256> MakeMac256() {
    std::array<TRGB, 256> p{};
    const auto web = MakeWeb();
    // Stops before entry 215, the black of the web table, because black belongs at 255 here.
    for (int i = 0; i < 215; ++i) p[i] = web[i];
    // The multiples of 17 that are not multiples of 51; the others are already levels of the web
    // colours. Four ramps of ten fill entries 215 to 254.
    constexpr uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    for (int k = 0; k < 10; ++k) {
        p[215 + k] = {ramp[k], 0, 0};
        p[225 + k] = {0, ramp[k], 0};
        p[235 + k] = {0, 0, ramp[k]};
        p[245 + k] = {ramp[k], ramp[k], ramp[k]};
    }
    p[255] = {0, 0, 0};
    return p;
}

// Lays fixed colours around a 6 x 9 x 4 grid. The running index n must end at 256: 10 + 202 + 6 +
// 16 + 2 + 10 + 10. Adding or removing a colour in one group therefore needs a matching change in
// another.
constexpr std::array<TRGB, 256> MakeWindows() {
    constexpr uint8_t rs[6] = {42, 85, 127, 170, 212, 255};
    constexpr uint8_t gs[9] = {0, 31, 63, 95, 127, 159, 191, 223, 255};
    constexpr uint8_t bs[4] = {0, 85, 170, 255};
    std::array<TRGB, 216> grid{};
    int n = 0;
    for (uint8_t r : rs)
        for (uint8_t g : gs)
            for (uint8_t b : bs) grid[n++] = {r, g, b};
    std::array<TRGB, 256> p{};
    constexpr TRGB first[10] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {128, 128, 128},
                                {192, 220, 192}, {166, 202, 240}};
    n = 0;
    for (const auto& c : first) p[n++] = c;
    // The first ten grid colours are held back and placed near the end. Four pure colours are left
    // out because the closing ten contain them, so 206 grid entries give 202.
    for (int i = 10; i < 216; ++i) {
        const TRGB c = grid[i];
        const bool primary = c.r == 255 && (c == TRGB{255, 0, 0} || c == TRGB{255, 0, 255} ||
                                            c == TRGB{255, 255, 0} || c == TRGB{255, 255, 255});
        if (!primary) p[n++] = c;
    }
    constexpr TRGB pale[6] = {{204, 204, 255}, {255, 204, 255}, {51, 255, 255},
                              {102, 255, 255}, {153, 255, 255}, {204, 255, 255}};
    for (const auto& c : pale) p[n++] = c;
    // Adds the grid's missing red level 0 for four of the green levels, 16 colours in all.
    for (uint8_t g : {uint8_t(127), uint8_t(159), uint8_t(191), uint8_t(223)})
        for (uint8_t b : bs) p[n++] = {0, g, b};
    p[n++] = {0, 255, 85};
    p[n++] = {0, 255, 170};
    for (int i = 0; i < 10; ++i) p[n++] = grid[i];
    constexpr TRGB last[10] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
                               {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (const auto& c : last) p[n++] = c;
    if (n != 256) throw "miscounted palette"; // stops the compile: the tables are made at compile time
    return p;
}

constexpr std::array<TRGB, 256> kSpectrum = MakeSpectrum();
constexpr std::array<TRGB, 256> kBlackBody = MakeBlackBody();
constexpr std::array<TRGB, 216> kWeb = MakeWeb();
constexpr std::array<TRGB, 256> kMac256 = MakeMac256();
constexpr std::array<TRGB, 256> kWindows = MakeWindows();

} // namespace

// Copied from constexpr tables, these are constant-initialized and so already filled when other
// static objects are constructed.
const std::array<TRGB, 256> PalRGB_SPECTRUM = kSpectrum;
const std::array<TRGB, 256> PalRGB_BLACKBODY = kBlackBody;
const std::array<TRGB, 216> PalRGB_WEB = kWeb;
const std::array<TRGB, 256> PalRGB_MACOS256 = kMac256;
const std::array<TRGB, 256> PalRGB_WINDOWS = kWindows;

const std::array<TRGB, 16> PalRGB_MACOS16 = {{
    {255, 255, 255}, {252, 243, 5}, {255, 100, 2}, {221, 8, 6}, {242, 8, 132}, {70, 0, 165},
    {0, 0, 212}, {2, 171, 234}, {31, 183, 20}, {0, 100, 17}, {86, 44, 5}, {144, 113, 58},
    {192, 192, 192}, {128, 128, 128}, {64, 64, 64}, {0, 0, 0}}};

// Yellow (255, 255, 0) occurs twice, at 3 and 34. LoadPaletteTable keeps both, so positions in the
// list match the table.
const std::array<TRGB, 47> PalRGB_WINXP = {{
    {153, 102, 0}, {204, 153, 0}, {255, 204, 0}, {255, 255, 0}, {255, 255, 153}, {255, 219, 157},
    {255, 204, 102}, {255, 153, 51}, {255, 121, 75}, {255, 51, 0}, {153, 0, 0}, {51, 51, 102},
    {0, 51, 153}, {0, 102, 204}, {0, 131, 215}, {0, 153, 255}, {62, 154, 222}, {153, 204, 255},
    {180, 226, 255}, {222, 255, 255}, {255, 204, 255}, {204, 204, 255}, {153, 153, 255}, {102, 102, 204},
    {153, 153, 204}, {102, 102, 153}, {0, 102, 0}, {0, 153, 0}, {102, 204, 51}, {153, 255, 102},
    {204, 255, 204}, {0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 0}, {128, 0, 0},
    {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {255, 0, 0},
    {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}}};

const std::array<TRGB, 20> PalRGB_SWATCH20 = {{
    {153, 102, 0}, {204, 153, 0}, {255, 204, 0}, {255, 255, 153}, {217, 54, 0}, {255, 121, 75},
    {255, 153, 51}, {255, 219, 157}, {102, 102, 204}, {153, 153, 255}, {204, 204, 255}, {255, 204, 255},
    {0, 102, 204}, {0, 153, 255}, {153, 204, 255}, {210, 238, 255}, {0, 153, 0}, {102, 204, 51},
    {153, 255, 102}, {204, 255, 204}}};

// The argument last is the highest index, not the count; -1 gives an empty list.
void LoadPaletteTable(const TRGB* table, int last, TListLongint& list) {
    list.SetCount(std::max(last + 1, 0));
    for (int i = 0; i <= last; ++i) list.SetItem(i, RGBToColorValue(table[i]));
}

void AppendPaletteTable(const TRGB* table, int last, TListLongint& list, bool all) {
    for (int i = 0; i <= last; ++i) {
        const int32_t c = RGBToColorValue(table[i]);
        // The search covers entries added in this same run, so unless all is set, repeats within
        // the table are dropped as well.
        if (all || list.IndexOf(c) < 0) list.Add(c);
    }
}

void MakeGrayPaletteList(TListLongint& list) {
    list.SetCount(256);
    // Equal channels: entry 128 is 0x808080.
    for (int i = 0; i < 256; ++i) list.SetItem(i, i | i << 8 | i << 16);
}

// Leaves the list alone and reports 0 colours, on which GetNamedPalette loads the default palette
// for "System".
int GetSystemPaletteList(TListLongint& list) { return 0; }

// Names are compared exactly, including case, and an empty name means the default palette. An
// unknown name returns false with the list unchanged.
bool GetNamedPalette(TListLongint& list, const QString& name) {
    if (name.isEmpty() || name == QLatin1String("Default")) LoadPaletteTable(PalRGB_DEFAULT256, list);
    else if (name == QLatin1String("Spectrum")) LoadPaletteTable(PalRGB_SPECTRUM, list);
    else if (name == QLatin1String("Grayscale")) MakeGrayPaletteList(list);
    else if (name == QLatin1String("Black Body")) LoadPaletteTable(PalRGB_BLACKBODY, list);
    else if (name == QLatin1String("Web")) LoadPaletteTable(PalRGB_WEB, list);
    else if (name == QLatin1String("Mac OS")) LoadPaletteTable(PalRGB_MACOS256, list);
    else if (name == QLatin1String("Mac OS (16 colors)")) LoadPaletteTable(PalRGB_MACOS16, list);
    else if (name == QLatin1String("Windows XP")) LoadPaletteTable(PalRGB_WINXP, list);
    else if (name == QLatin1String("Windows")) LoadPaletteTable(PalRGB_WINDOWS, list);
    else if (name == QLatin1String("System")) {
        if (GetSystemPaletteList(list) == 0) LoadPaletteTable(PalRGB_DEFAULT256, list);
    } else if (name == QLatin1String("Default (16 colors)")) LoadPaletteTable(PalRGB_DEFAULT16, list);
    else return false;
    return true;
}

} // namespace glint
