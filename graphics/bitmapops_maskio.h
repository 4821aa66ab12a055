#pragma once
// Mask pixels are read and written as colours, whatever the mask's format: white (0xFFFFFF) is
// transparent, black opaque. Shared by the mask, palette and replacement routines.
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include <cstring>

namespace glint {

inline bool SameSize(const TBitmap& a, const TBitmap& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }
inline bool Is32(const TBitmap& b) { return b.PixelFormat() == pf32bit; }

// False outside the mask.
inline bool MaskWhite(const TBitmap& mask, int x, int y) { return ReadColor(mask, x, y) == 0xFFFFFF; }
inline bool MaskBlack(const TBitmap& mask, int x, int y) { return ReadColor(mask, x, y) == 0; }

// Writes white or black as the format's nearest stored value (what a set-pixel call stores).
class TMaskWriter {
public:
    explicit TMaskWriter(TBitmap& mask) : mask_(mask), format_(mask.PixelFormat()) {
        TColorWriter writer(mask, TMonoRule::Nearest);
        white_ = writer.StoredFromColor(0xFFFFFF);
        black_ = writer.StoredFromColor(0);
    }
    void Set(int x, int y, bool white) {
        if (x < 0 || y < 0 || x >= mask_.Width() || y >= mask_.Height()) return;
        PutStored(mask_.ScanLine(y), x, format_, white ? white_ : black_);
    }
    // The stored values of white and black, for writers that walk rows themselves.
    uint32_t Stored(bool white) const { return white ? white_ : black_; }
    TPixelFormat Format() const { return format_; }
    void Fill(bool white) {
        const uint32_t v = white ? white_ : black_;
        const int w = mask_.Width();
        for (int y = 0; y < mask_.Height(); ++y) {
            uint8_t* row = mask_.ScanLine(y);
            if (format_ == pf1bit) { // whole bytes at once; the padding bits keep their value
                std::memset(row, (v & 1) ? 0xFF : 0, size_t(w / 8));
                if (const int rest = w % 8) {
                    const uint8_t used = uint8_t(0xFF00 >> rest);
                    row[w / 8] = uint8_t((row[w / 8] & ~used) | ((v & 1) ? used : 0));
                }
                continue;
            }
            for (int x = 0; x < w; ++x) PutStored(row, x, format_, v);
        }
    }

private:
    TBitmap& mask_;
    TPixelFormat format_;
    uint32_t white_ = 0, black_ = 0;
};

inline uint32_t Pixel32(const TBitmap& b, int x, int y) { return GetStored(b.ScanLine(y), x, pf32bit); }
inline void SetPixel32Raw(TBitmap& b, int x, int y, uint32_t v) { PutStored(b.ScanLine(y), x, pf32bit, v); }

} // namespace glint
