#pragma once
// The program-wide resolution filter: which image sizes and depths the library exports keep,
// and which missing formats they make.
#include <array>

namespace glint {

class TIcon;

inline constexpr std::array<int, 9> kFilterSizes{16, 20, 24, 32, 48, 64, 72, 128, 256};
inline constexpr std::array<int, 5> kFilterDepths{1, 4, 8, 24, 32};

struct TResolutionFilter {
    bool AllSizes = true;
    std::array<bool, 9> Sizes{};
    bool AllDepths = true;
    std::array<bool, 5> Depths{};
    bool KeepOne = false;  // "Extract at least one image format"
    bool Generate = false; // "Create non-existent image formats"
};
extern TResolutionFilter ResolutionFilter;

// Deletes the images the filter does not select (size pass, depth pass, from the last image;
// with KeepOne a pass stops below two images).
void RemoveFilteredIconFormats(TIcon& icon, const TResolutionFilter& filter = ResolutionFilter);
// Adds the formats the filter asks for, resampled from the best existing image.
void AddFilteredIconFormats(TIcon& icon, const TResolutionFilter& filter = ResolutionFilter);

} // namespace glint
