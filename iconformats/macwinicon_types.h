#pragma once
// The ICNS element types the reader knows and the writer chooses from (names in lower case).
#include <QByteArray>
#include <array>

namespace glint {

class TBitmap;

enum class TIcnsKind {
    Mono,      // 1-bit image then 1-bit mask
    Indexed4,  // 4-bit pixels, Mac 16-colour palette
    Indexed8,  // 8-bit pixels, Mac 256-colour palette
    Mask8,     // 8-bit alpha plane
    Rle24,     // red, green, blue run-length coded
    Rle32,     // red, green, blue, alpha run-length coded
    Picture,   // a PNG or JPEG 2000 file
    Skipped,   // table of contents, info, name
};

struct TIcnsTypeInfo {
    const char* name;
    int width;
    int height;
    TIcnsKind kind;
    bool header;  // four bytes before the channels, the fill of every pixel
};

inline constexpr std::array<TIcnsTypeInfo, 36> IcnsTypes = {{
    {"icm#", 16, 12, TIcnsKind::Mono, false},    {"icm4", 16, 12, TIcnsKind::Indexed4, false},
    {"icm8", 16, 12, TIcnsKind::Indexed8, false}, {"ics#", 16, 16, TIcnsKind::Mono, false},
    {"ics4", 16, 16, TIcnsKind::Indexed4, false}, {"ics8", 16, 16, TIcnsKind::Indexed8, false},
    {"is32", 16, 16, TIcnsKind::Rle24, false},    {"s8mk", 16, 16, TIcnsKind::Mask8, false},
    {"icn#", 32, 32, TIcnsKind::Mono, false},    {"icl4", 32, 32, TIcnsKind::Indexed4, false},
    {"icl8", 32, 32, TIcnsKind::Indexed8, false}, {"il32", 32, 32, TIcnsKind::Rle24, false},
    {"l8mk", 32, 32, TIcnsKind::Mask8, false},    {"ich#", 48, 48, TIcnsKind::Mono, false},
    {"ich4", 48, 48, TIcnsKind::Indexed4, false}, {"ich8", 48, 48, TIcnsKind::Indexed8, false},
    {"ih32", 48, 48, TIcnsKind::Rle24, false},    {"h8mk", 48, 48, TIcnsKind::Mask8, false},
    {"it32", 128, 128, TIcnsKind::Rle24, true},   {"t8mk", 128, 128, TIcnsKind::Mask8, false},
    {"ic04", 16, 16, TIcnsKind::Rle32, true},     {"ic05", 32, 32, TIcnsKind::Rle32, true},
    {"icp4", 16, 16, TIcnsKind::Picture, false},  {"icp5", 32, 32, TIcnsKind::Picture, false},
    {"icp6", 64, 64, TIcnsKind::Picture, false},  {"ic07", 128, 128, TIcnsKind::Picture, false},
    {"ic08", 256, 256, TIcnsKind::Picture, false}, {"ic09", 512, 512, TIcnsKind::Picture, false},
    {"ic10", 1024, 1024, TIcnsKind::Picture, false}, {"ic11", 32, 32, TIcnsKind::Picture, false},
    {"ic12", 64, 64, TIcnsKind::Picture, false},  {"ic13", 256, 256, TIcnsKind::Picture, false},
    {"ic14", 512, 512, TIcnsKind::Picture, false}, {"toc ", 0, 0, TIcnsKind::Skipped, false},
    {"info", 0, 0, TIcnsKind::Skipped, false},    {"name", 0, 0, TIcnsKind::Skipped, false},
}};

// nullptr for a name the table lacks.
const TIcnsTypeInfo* FindIcnsType(const QByteArray& lowerName);
// The named Mac palette of 16 or 256 colours.
void SetMacPalette(TBitmap& bitmap, int colours);

} // namespace glint
