#pragma once
// The blend table: the weight of a partly transparent source put over a partly transparent target.
// Entry da * 256 + sa is round(255 * sa / (sa + da - sa * da / 255)) (half to even), the source's
// share in the straight-alpha over operator; 0 where both alphas are 0.
#include <QString>
#include <array>
#include <cstdint>

namespace glint {

inline constexpr int BlendTableSize = 65536;
using TBlendTable = std::array<uint8_t, BlendTableSize>;

// The table by the rule above.
const TBlendTable& ComputedBlendTable();

namespace detail {
extern const TBlendTable* activeBlendTable;
const TBlendTable& FirstBlendTable();
} // namespace detail

// The program-wide table. On first use the file beside the program is read (LoadBlendTable);
// without a usable file it is the computed table.
inline const TBlendTable& BlendTable() {
    return detail::activeBlendTable ? *detail::activeBlendTable : detail::FirstBlendTable();
}

// Reads the table from a file ("data/blend.dat" beside the program, made at build time). A file
// that is missing, unreadable or not exactly BlendTableSize bytes long leaves the computed table
// in place; returns whether the file was used.
bool LoadBlendTable(const QString& fileName);

// The file name of the table beside the program: <program folder>/data/blend.dat (the folder of
// the running executable when there is no application object yet).
QString DefaultBlendTableFile();

} // namespace glint
