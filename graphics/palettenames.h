#pragma once
// The fixed palettes and the palette names a user can pick.
#include "foundation/valuelists.h"
#include "platform/defaultpalettes.h"
#include <QString>
#include <array>
#include <span>

namespace glint {

// PalRGB_MONO, PalRGB_DEFAULT16 and PalRGB_DEFAULT256 come with the bitmap's defaults.
extern const std::array<TRGB, 256> PalRGB_SPECTRUM;
extern const std::array<TRGB, 256> PalRGB_BLACKBODY;
extern const std::array<TRGB, 216> PalRGB_WEB;
extern const std::array<TRGB, 256> PalRGB_MACOS256;
extern const std::array<TRGB, 16> PalRGB_MACOS16;
extern const std::array<TRGB, 47> PalRGB_WINXP;
extern const std::array<TRGB, 256> PalRGB_WINDOWS;
extern const std::array<TRGB, 20> PalRGB_SWATCH20;

// The names the palette dialog lists; "Adaptive" and "Custom" are handled by its callers.
inline constexpr std::array<const char*, 13> PaletteChoiceNames = {
    "Adaptive", "Custom", "Default", "System", "Windows", "Windows XP", "Mac OS", "Web",
    "Black Body", "Spectrum", "Grayscale", "Default (16 colors)", "Mac OS (16 colors)"};

// A table entry as a colour value: red + green * 256 + blue * 65536.
inline int32_t RGBToColorValue(const TRGB& c) { return int32_t(c.r | c.g << 8 | c.b << 16); }

// The list becomes entries 0 to last of the table.
void LoadPaletteTable(const TRGB* table, int last, TListLongint& list);
// Appends entries 0 to last; without all, only those the list lacks (checked as they are added).
void AppendPaletteTable(const TRGB* table, int last, TListLongint& list, bool all);
template <size_t N>
void LoadPaletteTable(const std::array<TRGB, N>& table, TListLongint& list) {
    LoadPaletteTable(table.data(), int(N) - 1, list);
}

// 256 greys, entry i = (i, i, i).
void MakeGrayPaletteList(TListLongint& list);
// The screen's palette; this platform's displays are true-colour and have none: returns 0.
int GetSystemPaletteList(TListLongint& list);
// Fills the list with a palette by its name (exact, case included); an unknown name leaves the
// list unchanged. Returns whether the name was known.
bool GetNamedPalette(TListLongint& list, const QString& name);

} // namespace glint
