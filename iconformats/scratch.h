#pragma once
// The program-wide 24-bit scratch bitmap that drawing routines resize and draw through; no
// routine keeps anything in it between calls.
namespace glint {

class TBitmap;

// Made on first use, 24-bit.
TBitmap& SharedScratchBitmap();

} // namespace glint
