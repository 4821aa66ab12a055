// Byte-run coder of the container ("RLE"): literals, and runs as the marker 0x94 and a count.
#include "foundation/compression_coders.h"

namespace glint::compression {

namespace {
constexpr uint8_t kMarker = 0x94;

// A data byte equal to the marker goes out as 0x94 0x00. Count 0 is free for this because EndRun
// writes counts of 3 to 255 only.
void PutLiteral(TCoderOutput& out, uint8_t b) {
    out.PutByte(b);
    if (b == kMarker) out.PutByte(0);
}

// A run of n counts the literal already written; short runs are cheaper as literals.
void EndRun(TCoderOutput& out, uint8_t prev, int n) {
    if (n <= 2) {
        for (int i = 1; i < n; ++i) out.PutByte(prev);
    } else {
        out.PutByte(kMarker);
        out.PutByte(uint8_t(n));
    }
}
} // namespace

void RleEncode(TCoderInput& in, TCoderOutput& out) {
    uint8_t prev = 0;
    int count = 0;
    bool inRun = false;
    // prev starts at 0, so without this flag a leading zero byte would pass for a repeat and its
    // literal would never be written.
    bool first = true;
    for (int c; (c = in.GetByte()) >= 0;) {
        const uint8_t b = uint8_t(c);
        if (inRun) {
            // The count must fit one byte, so at 255 the next equal byte starts over as a literal:
            // 300 times 'A' gives A 94 FF A 94 2D.
            if (b == prev && count < 255) {
                ++count;
                continue;
            }
            EndRun(out, prev, count);
            prev = b;
            PutLiteral(out, b);
            inRun = false;
            continue;
        }
        if (b == kMarker) {
            PutLiteral(out, b);
        } else if (b != prev || first) {
            out.PutByte(b);
        } else {
            inRun = true;
            count = 2;
        }
        first = false;
        prev = b;
    }
    if (inRun) EndRun(out, prev, count);
}

void RleDecode(TCoderInput& in, TCoderOutput& out, int64_t originalSize) {
    uint8_t prev = 0;
    int64_t left = originalSize;
    for (int c; left > 0 && (c = in.GetByte()) >= 0;) {
        if (c != kMarker) {
            out.PutByte(uint8_t(c));
            prev = uint8_t(c);
            --left;
            continue;
        }
        int k = in.GetByte();
        if (k < 0) break;
        if (k == 0) {
            out.PutByte(kMarker);
            --left;
        } else {
            // The run's first byte is already out as a literal, so a count of 4 adds 3 copies;
            // left cuts a run that would pass originalSize.
            for (int i = 1; i < k && left > 0; ++i, --left) out.PutByte(prev);
        }
        prev = kMarker;
    }
}

} // namespace glint::compression
