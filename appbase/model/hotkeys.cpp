/*
 * Converts shortcuts between Qt key sequences and 16-bit codes. Letters, digits and function keys
 * are converted by arithmetic in both directions, and the remaining keys go through kKeys, so a
 * key added there works both ways. Several Qt keys can share one code, so a sequence read back may
 * name a different key than the one stored: Enter comes back as Return, and Backtab as Shift+Tab.
 */
#include "appbase/model/hotkeys.h"

#include <array>

namespace glint {

namespace {

// The keypad flag tells apart keys that share a Qt code: Key_Minus is 0x6D on the keypad and 0xBD
// in the main block.
struct TKeyPair {
    uint8_t vk;
    int key;
    bool keypad;
};

// Keys whose virtual key is not their character code. Letters and digits of the main block map
// one to one (virtual keys 'A'..'Z' and '0'..'9'), F1..F24 from 0x70 on.
constexpr std::array kKeys{
    TKeyPair{0x08, Qt::Key_Backspace, false}, TKeyPair{0x09, Qt::Key_Tab, false},
    TKeyPair{0x0D, Qt::Key_Return, false},    TKeyPair{0x13, Qt::Key_Pause, false},
    TKeyPair{0x1B, Qt::Key_Escape, false},    TKeyPair{0x20, Qt::Key_Space, false},
    TKeyPair{0x21, Qt::Key_PageUp, false},    TKeyPair{0x22, Qt::Key_PageDown, false},
    TKeyPair{0x23, Qt::Key_End, false},       TKeyPair{0x24, Qt::Key_Home, false},
    TKeyPair{0x25, Qt::Key_Left, false},      TKeyPair{0x26, Qt::Key_Up, false},
    TKeyPair{0x27, Qt::Key_Right, false},     TKeyPair{0x28, Qt::Key_Down, false},
    TKeyPair{0x2C, Qt::Key_Print, false},     TKeyPair{0x2D, Qt::Key_Insert, false},
    TKeyPair{0x2E, Qt::Key_Delete, false},    TKeyPair{0x6A, Qt::Key_Asterisk, true},
    TKeyPair{0x6B, Qt::Key_Plus, true},       TKeyPair{0x6D, Qt::Key_Minus, true},
    TKeyPair{0x6E, Qt::Key_Period, true},     TKeyPair{0x6F, Qt::Key_Slash, true},
    TKeyPair{0xBA, Qt::Key_Semicolon, false}, TKeyPair{0xBB, Qt::Key_Equal, false},
    TKeyPair{0xBC, Qt::Key_Comma, false},     TKeyPair{0xBD, Qt::Key_Minus, false},
    TKeyPair{0xBE, Qt::Key_Period, false},    TKeyPair{0xBF, Qt::Key_Slash, false},
    TKeyPair{0xC0, Qt::Key_QuoteLeft, false}, TKeyPair{0xDB, Qt::Key_BracketLeft, false},
    TKeyPair{0xDC, Qt::Key_Backslash, false}, TKeyPair{0xDD, Qt::Key_BracketRight, false},
    TKeyPair{0xDE, Qt::Key_Apostrophe, false},
};

// Returns 0 for a key it cannot map. Keypad digits have virtual keys of their own, so keypad 5
// gives 0x65 while the main 5 gives 0x35.
int VirtualKey(int key, bool keypad)
{
    if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9)
        return 0x60 + (key - Qt::Key_0);
    if (!keypad && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
        return key; // Qt's codes of these are their ASCII codes, as are the virtual keys
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // Qt reports the keypad's Enter as a key separate from Return; both have the virtual key 0x0D,
    // and kKeys lists only Return.
    if (key == Qt::Key_Enter)
        return 0x0D;
    if (key == Qt::Key_Backtab)
        return 0x09;
    for (const TKeyPair& pair : kKeys)
        if (pair.key == key && pair.keypad == keypad)
            return pair.vk;
    return 0;
}

} // namespace

uint16_t KeySequenceToShortCut(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return 0;
    const QKeyCombination combo = sequence[0];
    const Qt::KeyboardModifiers mods = combo.keyboardModifiers();
    int key = combo.key();
    bool shift = mods & Qt::ShiftModifier;
    if (key == Qt::Key_Backtab) // Shift+Tab arrives as its own key
        shift = true;
    const int vk = VirtualKey(key, mods & Qt::KeypadModifier);
    if (vk == 0)
        return 0;
    // The virtual key fits in the low byte, clear of the modifier bits: Ctrl+Shift+S is 0x53 +
    // 0x2000 + 0x4000 = 0x6053.
    uint16_t code = uint16_t(vk);
    if (shift)
        code |= scShift;
    if (mods & Qt::ControlModifier)
        code |= scCtrl;
    if (mods & Qt::AltModifier)
        code |= scAlt;
    return code;
}

QKeySequence ShortCutToKeySequence(uint16_t code)
{
    const int vk = code & 0xFF;
    int key = 0;
    bool keypad = false;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        key = vk;
    } else if (vk >= 0x60 && vk <= 0x69) {
        key = Qt::Key_0 + (vk - 0x60);
        keypad = true;
    } else if (vk >= 0x70 && vk <= 0x87) {
        key = Qt::Key_F1 + (vk - 0x70);
    } else {
        // Each virtual key stands in the table once, so the first match is the only one.
        for (const TKeyPair& pair : kKeys)
            if (pair.vk == vk) {
                key = pair.key;
                keypad = pair.keypad;
                break;
            }
    }
    // Modifiers without a known key, such as 0x4000 alone, give no shortcut.
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (code & scShift)
        mods |= Qt::ShiftModifier;
    if (code & scCtrl)
        mods |= Qt::ControlModifier;
    if (code & scAlt)
        mods |= Qt::AltModifier;
    // The code has no keypad bit; the virtual key implies it. Without the modifier, 0x6B would
    // come back as the main block's plus, which kKeys does not list.
    if (keypad)
        mods |= Qt::KeypadModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace glint
