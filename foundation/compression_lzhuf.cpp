// LZHUF ("$8^"): LZSS over a 4096-byte window with adaptive Huffman coding of literals and match
// lengths, and a fixed prefix code for the upper bits of match positions.
#include "foundation/compression_coders.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace glint::compression {

namespace {

// Packs and expands bytes with an adaptive Huffman tree that both directions update after each
// symbol, so no code table is stored and the two sides must make exactly the same updates. The
// encoder slides a 60-byte look-ahead through a 4096-byte ring, finds the longest earlier match
// with binary search trees, and writes a literal, or a length symbol followed by a position. The
// decoder walks the same tree bit by bit and puts its bytes into a ring that doubles as the output
// buffer. Both fill the start of the ring with the same spaces, because matches may reach into
// them.
constexpr int N = 4096;      // window
constexpr int F = 60;        // look-ahead
constexpr int THRESHOLD = 2; // longest length still sent as literals
// Symbols 0 to 255 are literals and 256 to 313 are match lengths 3 to 60.
constexpr int N_CHAR = 256 - THRESHOLD + F; // 314 symbols
constexpr int T = N_CHAR * 2 - 1;           // nodes of the tree
constexpr int R = T - 1;                    // root
constexpr unsigned MAX_FREQ = 0x8000;
constexpr int NIL = N;

// The fixed prefix code of the upper six position bits: 1 code of 3 bits, 3 of 4, 8 of 5,
// 12 of 6, 24 of 7 and 16 of 8, assigned in canonical order.
struct TPositionCodes {
    uint8_t pLen[64];
    uint8_t pCode[64]; // left-aligned in a byte
    uint8_t dCode[256];
    uint8_t dLen[256];
    TPositionCodes() {
        static const int counts[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
        int idx = 0;
        // Codes of one length are consecutive, and going to the next length appends a 0: after the
        // 3-bit code 000 comes 0010. Each byte that begins with a code gets its entry, 32 bytes
        // for 000, so the decoder finds it with one lookup.
        unsigned code = 0;
        for (int len = 3; len <= 8; ++len) {
            for (int k = 0; k < counts[len]; ++k, ++idx) {
                pLen[idx] = uint8_t(len);
                pCode[idx] = uint8_t(code << (8 - len));
                for (unsigned b = 0; b < (1u << (8 - len)); ++b) {
                    dCode[pCode[idx] | b] = uint8_t(idx);
                    dLen[pCode[idx] | b] = uint8_t(len);
                }
                ++code;
            }
            code <<= 1;
        }
    }
};

const TPositionCodes& PositionCodes() {
    static const TPositionCodes codes;
    return codes;
}

// The adaptive Huffman tree shared by encoder and decoder.
class THuffTree {
public:
    THuffTree() {
        // A value of T or more in son marks a leaf, and prnt[symbol + T] finds the leaf's node.
        // Nodes are kept in order of rising frequency, siblings next to each other, with the root
        // last.
        for (int i = 0; i < N_CHAR; i++) {
            freq[i] = 1;
            son[i] = i + T;
            prnt[i + T] = i;
        }
        int i = 0, j = N_CHAR;
        while (j <= R) {
            freq[j] = uint16_t(freq[i] + freq[i + 1]);
            son[j] = i;
            prnt[i] = prnt[i + 1] = j;
            i += 2;
            j++;
        }
        // A sentinel larger than any count stops the search in Update; the 0 in prnt[R] ends its
        // climb.
        freq[T] = 0xFFFF;
        prnt[R] = 0;
    }

    void Update(int c) {
        // Halving at 32768 keeps the counts within 16 bits.
        if (freq[R] == MAX_FREQ) Reconstruct();
        c = prnt[c + T];
        do {
            unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                // Finds the last node whose count is below the new one and swaps with it. With
                // counts 3, 3, 3, 5 and the first raised to 4, the third is swapped, which keeps
                // the order rising.
                while (k > freq[++l]) {
                }
                l--;
                freq[c] = freq[l];
                freq[l] = uint16_t(k);
                int i = son[c];
                prnt[i] = l;
                if (i < T) prnt[i + 1] = l;
                int j = son[l];
                son[l] = i;
                prnt[j] = c;
                if (j < T) prnt[j + 1] = c;
                son[c] = j;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }

    uint16_t freq[T + 1];
    int prnt[T + N_CHAR];
    int son[T];

private:
    // Halves the frequencies and rebuilds the tree.
    void Reconstruct() {
        int j = 0;
        for (int i = 0; i < T; i++) {
            if (son[i] >= T) {
                // Rounding up keeps a count of 1 from becoming 0.
                freq[j] = uint16_t((freq[i] + 1) / 2);
                son[j] = son[i];
                j++;
            }
        }
        for (int i = 0, jj = N_CHAR; jj < T; i += 2, jj++) {
            unsigned f = freq[jj] = uint16_t(freq[i] + freq[i + 1]);
            // The sum is at least freq[i + 1], so the search below ends there at the latest.
            int k = jj - 1;
            while (f < freq[k]) k--;
            k++;
            int moved = jj - k;
            std::memmove(&freq[k + 1], &freq[k], size_t(moved) * sizeof freq[0]);
            freq[k] = uint16_t(f);
            std::memmove(&son[k + 1], &son[k], size_t(moved) * sizeof son[0]);
            son[k] = i;
        }
        for (int i = 0; i < T; i++) {
            int k = son[i];
            if (k >= T) {
                prnt[k] = i;
            } else {
                prnt[k] = prnt[k + 1] = i;
            }
        }
    }
};

class TBitWriter {
public:
    explicit TBitWriter(TCoderOutput& out) : out_(out) {}
    // Writes the n low bits of v (n <= 32), most significant first.
    void Put(int n, uint32_t v) {
        for (int i = n - 1; i >= 0; --i) {
            acc_ = uint8_t((acc_ << 1) | ((v >> i) & 1));
            if (++bits_ == 8) {
                out_.PutByte(acc_);
                acc_ = 0;
                bits_ = 0;
            }
        }
    }
    void Finish() {
        if (bits_ > 0) out_.PutByte(uint8_t(acc_ << (8 - bits_)));
        bits_ = 0;
        acc_ = 0;
    }

private:
    TCoderOutput& out_;
    uint8_t acc_ = 0;
    int bits_ = 0;
};

class TBitReader {
public:
    explicit TBitReader(TCoderInput& in) : in_(in) {}
    int GetBit() {
        if (bits_ == 0) Fill();
        --bits_;
        return int((buf_ >> bits_) & 1);
    }
    int GetByte() {
        // At most 7 bits are left when this refills, so one more byte is enough. The 8 bits taken
        // need not start on a byte boundary.
        if (bits_ < 8) Fill();
        bits_ -= 8;
        return int((buf_ >> bits_) & 0xFF);
    }

private:
    void Fill() {
        int c = in_.GetByte();
        buf_ = (buf_ << 8) | uint32_t(c < 0 ? 0 : c);
        bits_ += 8;
    }
    TCoderInput& in_;
    uint32_t buf_ = 0;
    int bits_ = 0;
};

class TEncoder {
public:
    TEncoder(TCoderInput& in, TCoderOutput& out) : in_(in), bits_(out) {}

    void Run() {
        const TPositionCodes& pc = PositionCodes();
        InitTree();
        int s = 0, r = N - F;
        std::memset(text_, ' ', N - F);
        int len = 0;
        for (int c; len < F && (c = in_.GetByte()) >= 0; len++) text_[r + len] = uint8_t(c);
        if (len == 0) return;
        // The strings of spaces before the text go in first, so leading spaces can match. r goes
        // last because matchLength_ and matchPosition_ describe the latest InsertNode.
        for (int i = 1; i <= F; i++) InsertNode(r - i);
        InsertNode(r);
        do {
            // Near the end the look-ahead holds stale bytes, and a match must not count them.
            if (matchLength_ > len) matchLength_ = len;
            if (matchLength_ <= THRESHOLD) {
                matchLength_ = 1;
                EncodeChar(text_[r]);
            } else {
                EncodeChar(unsigned(255 - THRESHOLD + matchLength_));
                unsigned p = unsigned(matchPosition_);
                unsigned i = p >> 6;
                bits_.Put(pc.pLen[i], unsigned(pc.pCode[i]) >> (8 - pc.pLen[i]));
                bits_.Put(6, p & 0x3F);
            }
            int last = matchLength_;
            int i = 0;
            for (int c; i < last && (c = in_.GetByte()) >= 0; i++) {
                // The oldest string leaves the tree before its byte changes, since its place there
                // depends on its text.
                DeleteNode(s);
                text_[s] = uint8_t(c);
                // The first 59 bytes are repeated after the ring, so comparisons of 60 bytes need
                // no wrap.
                if (s < F - 1) text_[s + N] = uint8_t(c);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                InsertNode(r);
            }
            while (i++ < last) {
                // After the end of input the window moves on without new bytes until the
                // look-ahead is empty.
                DeleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len) InsertNode(r);
            }
        } while (len > 0);
        bits_.Finish();
    }

private:
    static constexpr int kRoots = 4096;

    void InitTree() {
        // Entries of rson from N + 1 on are the tree roots. In dad, NIL means that the string is
        // not in a tree.
        std::fill(std::begin(rson) + N + 1, std::end(rson), NIL);
        std::fill(std::begin(dad), std::end(dad), NIL);
    }

    // Roots are picked by the first byte and a 4-bit hash of the next two.
    static int RootOf(const uint8_t* key) {
        // A match of 3 or more bytes shares these three bytes and so the root; shorter ones would
        // be sent as literals anyway.
        unsigned x = unsigned(key[1] ^ key[2]);
        return N + 1 + int((unsigned(key[0]) << 4) | ((x ^ (x >> 4)) & 15));
    }

    void InsertNode(int r) {
        // Roots have only a right link, so the walk must start to the right.
        int cmp = 1;
        const uint8_t* key = &text_[r];
        int p = RootOf(key);
        rson[r] = lson[r] = NIL;
        matchLength_ = 0;
        for (;;) {
            if (cmp >= 0) {
                if (rson[p] != NIL) {
                    p = rson[p];
                } else {
                    rson[p] = r;
                    dad[r] = p;
                    return;
                }
            } else {
                if (lson[p] != NIL) {
                    p = lson[p];
                } else {
                    lson[p] = r;
                    dad[r] = p;
                    return;
                }
            }
            int i = 1;
            for (; i < F; i++)
                if ((cmp = key[i] - text_[p + i]) != 0) break;
            if (i > THRESHOLD) {
                int c = ((r - p) & (N - 1)) - 1;
                if (i > matchLength_) {
                    matchPosition_ = c;
                    if ((matchLength_ = i) >= F) break;
                } else if (i == matchLength_ && c < matchPosition_) {
                    // Equal lengths take the smaller position, whose prefix code is never longer.
                    matchPosition_ = c;
                }
            }
        }
        // A full match: r replaces p in the tree.
        dad[r] = dad[p];
        // p and r hold the same 60 bytes; r is newer and stays in the window longer.
        lson[r] = lson[p];
        rson[r] = rson[p];
        dad[lson[p]] = r;
        dad[rson[p]] = r;
        if (rson[dad[p]] == p) rson[dad[p]] = r;
        else lson[dad[p]] = r;
        dad[p] = NIL;
    }

    void DeleteNode(int p) {
        if (dad[p] == NIL) return;
        int q;
        if (rson[p] == NIL) {
            q = lson[p];
        } else if (lson[p] == NIL) {
            q = rson[p];
        } else {
            // With two children, the largest node of the left subtree takes p's place, which keeps
            // the search order.
            q = lson[p];
            if (rson[q] != NIL) {
                do {
                    q = rson[q];
                } while (rson[q] != NIL);
                rson[dad[q]] = lson[q];
                dad[lson[q]] = dad[q];
                lson[q] = lson[p];
                dad[lson[p]] = q;
            }
            rson[q] = rson[p];
            dad[rson[p]] = q;
        }
        dad[q] = dad[p];
        if (rson[dad[p]] == p) rson[dad[p]] = q;
        else lson[dad[p]] = q;
        dad[p] = NIL;
    }

    // Walks from the leaf to the root; the code may be longer than 32 bits in theory, so the
    // path is kept as a bit list and sent root first.
    void EncodeChar(unsigned c) {
        uint8_t path[T];
        int depth = 0;
        // Pairs start at an even index, so the low bit tells which sibling a node is; the decoder
        // adds the same bit to son.
        int k = tree_.prnt[c + T];
        do {
            path[depth++] = uint8_t(k & 1);
        } while ((k = tree_.prnt[k]) != R);
        while (depth > 0) {
            int n = std::min(depth, 24);
            uint32_t v = 0;
            for (int i = 0; i < n; ++i) v = (v << 1) | path[--depth];
            bits_.Put(n, v);
        }
        tree_.Update(int(c));
    }

    TCoderInput& in_;
    TBitWriter bits_;
    THuffTree tree_;
    uint8_t text_[N + F - 1] = {};
    int lson[N + 1];
    int rson[N + 1 + kRoots];
    int dad[N + 1];
    int matchPosition_ = 0;
    int matchLength_ = 0;
};

class TDecoder {
public:
    TDecoder(TCoderInput& in, TCoderOutput& out) : bits_(in), out_(out) {}

    void Run(int64_t originalSize) {
        const TPositionCodes& pc = PositionCodes();
        std::memset(text_, ' ', N - F);
        std::memset(text_ + N - F, 0, F);
        int r = N - F;
        int64_t left = originalSize;
        while (left > 0) {
            int c = DecodeChar();
            if (c < 256) {
                Emit(r, uint8_t(c));
                --left;
            } else {
                unsigned i = unsigned(bits_.GetByte());
                unsigned upper = unsigned(pc.dCode[i]) << 6;
                // The first 8 bits hold the prefix code and the start of the low six bits. A 3-bit
                // code needs 3 + 6 = 9 bits, so 3 - 2 = 1 more is read.
                int j = pc.dLen[i] - 2;
                while (j--) i = (i << 1) + unsigned(bits_.GetBit());
                unsigned pos = upper | (i & 0x3F);
                int from = (r - int(pos) - 1) & (N - 1);
                int n = c - 255 + THRESHOLD;
                // Copies singly because a match may overlap its own output; the test on left cuts
                // it at originalSize.
                for (int k = 0; k < n && left > 0; k++, left--) Emit(r, text_[(from + k) & (N - 1)]);
            }
        }
        if (pending_ > 0) out_.PutBytes(text_ + flushFrom_, pending_);
    }

private:
    // The window doubles as the output buffer: it is written out in runs as it wraps.
    void Emit(int& r, uint8_t b) {
        text_[r] = b;
        ++pending_;
        r = (r + 1) & (N - 1);
        // The first byte lands at N - F = 4036, so the first full run is 60 bytes; later ones are
        // 4096.
        if (r == 0) {
            out_.PutBytes(text_ + flushFrom_, pending_);
            flushFrom_ = 0;
            pending_ = 0;
        }
    }

    int DecodeChar() {
        int c = tree_.son[R];
        while (c < T) {
            c += bits_.GetBit();
            c = tree_.son[c];
        }
        c -= T;
        tree_.Update(c);
        return c;
    }

    TBitReader bits_;
    TCoderOutput& out_;
    THuffTree tree_;
    uint8_t text_[N];
    int flushFrom_ = N - F;
    int pending_ = 0;
};

} // namespace

void LzhufEncode(TCoderInput& in, TCoderOutput& out) {
    auto enc = std::make_unique<TEncoder>(in, out);
    enc->Run();
}

void LzhufDecode(TCoderInput& in, TCoderOutput& out, int64_t originalSize) {
    auto dec = std::make_unique<TDecoder>(in, out);
    // On return the last bytes may still be in out's buffer.
    dec->Run(originalSize);
}

} // namespace glint::compression
