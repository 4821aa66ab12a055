#pragma once
// Shortcuts as the settings file stores them: a 16-bit code holding the Windows virtual key in the
// low byte plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt. One table maps those keys
// to Qt keys, keypad keys included.
#include <QKeySequence>

#include <cstdint>

namespace glint {

constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// 0 for an empty sequence or a key without a virtual key; only the first chord counts.
uint16_t KeySequenceToShortCut(const QKeySequence& sequence);
// An empty sequence for 0 or an unknown virtual key.
QKeySequence ShortCutToKeySequence(uint16_t code);

} // namespace glint
