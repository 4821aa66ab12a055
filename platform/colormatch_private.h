#pragma once
// The remembered answers of the palette matcher, shared by its plain row loop and its vector one.
#include "platform/colormatch.h"
#include <atomic>
#include <cstdint>
#include <vector>

namespace glint {

namespace color_match_detail {
// Tests turn the vector row loops off to check the plain ones against them.
extern std::atomic<bool> WideRowsOff;
// Most answer blocks a grid keeps before it forgets them all (tests make it small).
extern std::atomic<int> MaxAnswerBlocks;

// Place of a colour in the cube of 8 x 8 x 8 colours it belongs to, and the cube's number.
inline uint32_t CubeOf(uint32_t bgr) { return (((bgr >> 16) & 0xF8) << 7) | (((bgr >> 8) & 0xF8) << 2) | ((bgr & 0xF8) >> 3); }
inline uint32_t PlaceOf(uint32_t bgr) { return ((bgr >> 16) & 7) << 6 | ((bgr >> 8) & 7) << 3 | (bgr & 7); }

// Row buffers of the vector loop, kept by the matcher between rows.
struct TRowScratch {
    std::vector<uint32_t> colors, cubes, states, places, answers;
    std::vector<uint16_t> runs, cubeRuns;
    bool perPixel = false; // the colour of the last row changed at most of its pixels

    // Room for a row of n: a run more than asked and 16 lanes either side of packed values; the
    // run masks in whole groups of four.
    void Fit(int n) {
        if (size_t(n) > fitted) Grow(n); // rows of one image are one width: checked, not resized
    }

private:
    void Grow(int n) {
        const size_t room = size_t(n) + 48, groups = size_t(n) / 16 + 4;
        for (auto* v : {&colors, &cubes, &states, &places, &answers})
            if (v->size() < room) v->resize(room);
        for (auto* v : {&runs, &cubeRuns})
            if (v->size() < groups) v->resize(groups);
        fitted = size_t(n);
    }
    size_t fitted = 0;
};

// Nearest entries of a 32-bit row through the grid's remembered answers with 512-bit vectors;
// false when the processor lacks them (nothing written then).
bool WideNearestRow(TPaletteMatcher::TGrid& grid, const uint8_t* bgra, uint8_t* out, int n, TRowScratch& scratch);
// Rows of n indices to rows of 32-bit values, out[x] = lut[in[x]], with 512-bit byte permutes;
// false when the processor lacks them or the rows are too short to gain (nothing written then).
bool WideExpandRows(const uint8_t* in, size_t inStride, uint8_t* out, size_t outStride, int n, int rows, const uint32_t* lut);
} // namespace color_match_detail

// Candidate lists per cube of 8 x 8 x 8 colours, built when first needed. An entry is a candidate
// when its least distance to the cube is no more than the smallest greatest distance of any entry:
// every colour of the cube has its nearest entries, ties included, among the candidates.
// A cube whose colours all have one answer keeps just that answer; the others get a block of 512
// answers, filled in as colours are asked, so each colour is searched once per table.
//
// Every answer is read the same way, without branches: cube[c] = offset << 9 | mask, and the
// answer is answers[offset + (place & mask)]. A cube with one answer a has offset a and mask 0
// (answers begins with the 256 bytes 0..255); a cube with a block has its block's offset and mask
// 511; a cube not seen yet points at a block holding only kNotYet. Where kNotYet is also a real
// answer, the known bits (or the cube's one answer) tell the two apart.
struct TPaletteMatcher::TGrid {
    explicit TGrid(std::vector<uint32_t> entries);

    std::vector<uint32_t> table;
    std::vector<uint32_t> cells = std::vector<uint32_t>(32768, 0xFFFFFFFF); // start << 9 | count
    std::vector<uint8_t> candidates;
    static constexpr uint32_t kUnseen = 256, kFirstBlock = 256 + 512;
    std::vector<uint32_t> cube = std::vector<uint32_t>(32768 + 16, kUnseen << 9 | 511);
    std::vector<uint8_t> answers;
    std::vector<uint64_t> known; // 8 words a block
    uint8_t kNotYet = 0xFF;

    // Nearest of a cube's candidates (listed by rising index: the lowest wins ties).
    int NearestOf(const uint8_t* list, int count, uint32_t bgr) const;
    std::pair<const uint8_t*, int> Cell(uint32_t bgr);
    int OneAnswer(uint32_t bgr, const uint8_t* list, int count) const;
    // The answer for any colour (searched and remembered when not known yet).
    int Answer(uint32_t bgr);
    // The remembered answer, read as the row loops read it.
    uint8_t Remembered(uint32_t bgr) const {
        const uint32_t c = cube[color_match_detail::CubeOf(bgr)];
        return answers[(c >> 9) + (color_match_detail::PlaceOf(bgr) & c)];
    }
};

} // namespace glint
