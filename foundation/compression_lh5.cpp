// The -lh5- method ("IDD"): LZ77 over an 8 KiB dictionary with static Huffman codes sent per
// block, in the stream layout of LHA's -lh5- (no archive header of its own).
#include "foundation/compression_coders.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace glint::compression {

namespace {

// Packs and expands bytes as blocks of Huffman-coded literals and matches. Expanding reads three
// code-length lists at the start of a block, then rebuilds the bytes in a ring that doubles as the
// output buffer. Packing has two stages: the matcher chooses literals and matches and hands each
// to the Huffman stage, which stores and counts them and writes a block when its buffer is nearly
// full. The matcher has to reach the end of its input before the last block is finished. Neither
// direction flushes the byte writer, so that is left to the caller.
constexpr int DICBIT = 13;
constexpr int DICSIZ = 1 << DICBIT;
constexpr int MAXMATCH = 256;
constexpr int THRESHOLD = 3;
// Symbols 0 to 255 are literals and 256 to 509 are match lengths 3 to 256, so a length maps to
// length + 253.
constexpr int NC = 255 + MAXMATCH + 2 - THRESHOLD; // 510 character and length symbols
constexpr int CBIT = 9;
constexpr int NP = DICBIT + 1;                     // 14 position symbols
constexpr int PBIT = 4;
constexpr int NT = 16 + 3;                         // 19 code-length symbols
constexpr int TBIT = 5;
constexpr int NPT = NT > NP ? NT : NP;

[[noreturn]] void BadTable() { throw ELZHBadDecodeTable(QStringLiteral("Bad decode table in archive!")); }

// ---------------------------------------------------------------------------------------------
// Decoder

class TLh5Decoder {
public:
    TLh5Decoder(TCoderInput& in, TCoderOutput& out) : in_(in), out_(out) {}

    void Run(int64_t originalSize) {
        // A match may reach back before the first byte produced, so the ring needs defined
        // contents before anything is decoded.
        std::memset(text_, ' ', sizeof text_);
        int r = 0;
        int64_t left = originalSize;
        while (left > 0) {
            unsigned c = DecodeC();
            if (c < 256) {
                text_[r++] = uint8_t(c);
                --left;
                if (r == DICSIZ) {
                    out_.PutBytes(text_, DICSIZ);
                    r = 0;
                }
                continue;
            }
            int len = int(c) - (256 - THRESHOLD);
            // DecodeP gives the distance minus one. The mask wraps the start, so at r = 0 a value
            // of 0 points to byte 8191.
            int from = (r - int(DecodeP()) - 1) & (DICSIZ - 1);
            // A match that runs past the promised size is cut, so the output never exceeds
            // originalSize.
            if (len > left) len = int(left);
            left -= len;
            int dist = (r - from) & (DICSIZ - 1);
            // The strict r + len < DICSIZ keeps the block move off the ring's end, so nothing has
            // to be written out on this path. A distance of 8192 masks to 0 and goes to the loop
            // below.
            if (dist >= len && from + len <= DICSIZ && r + len < DICSIZ && dist != 0) {
                // No overlap and no wrap: one block move.
                std::memmove(text_ + r, text_ + from, size_t(len));
                r += len;
                continue;
            }
            // Going byte by byte lets a match read bytes it has just written: distance 1 and
            // length 5 repeat the last byte five times.
            while (len-- > 0) {
                text_[r++] = text_[from];
                from = (from + 1) & (DICSIZ - 1);
                if (r == DICSIZ) {
                    out_.PutBytes(text_, DICSIZ);
                    r = 0;
                }
            }
        }
        if (r > 0) out_.PutBytes(text_, r);
    }

private:
    // Bit input: acc_ holds avail_ bits, most significant first; past the input's end it reads zeros.
    void Need(int n) {
        // No caller asks for more than 17 bits, so avail_ is below 17 when a byte is added and the
        // shift stays positive.
        while (avail_ < n) {
            int c = in_.GetByte();
            acc_ |= uint64_t(c < 0 ? 0 : c) << (56 - avail_);
            avail_ += 8;
        }
    }
    unsigned Peek16() {
        Need(16);
        return unsigned(acc_ >> 48);
    }
    void Skip(int n) {
        Need(n);
        acc_ <<= n;
        avail_ -= n;
    }
    unsigned GetBits(int n) {
        // Shifting a 64-bit value by 64 is undefined, and DecodeP does ask for 0 bits when its
        // symbol is 1.
        if (n == 0) return 0;
        Need(n);
        unsigned v = unsigned(acc_ >> (64 - n));
        acc_ <<= n;
        avail_ -= n;
        return v;
    }

    // Builds the lookup table (and the tree for codes longer than tablebits) of a code-length
    // list; anything but a complete prefix code is refused.
    void MakeTable(int nchar, const uint8_t* bitlen, int tablebits, uint16_t* table) {
        uint32_t count[17] = {};
        uint32_t weight[17];
        uint32_t start[18];
        for (int i = 0; i < nchar; i++) {
            if (bitlen[i] > 16) BadTable();
            count[bitlen[i]]++;
        }
        // start[len] is the first code of that length, left-aligned in 16 bits. A complete code
        // fills the range exactly: lengths 1, 2, 2 add up to 32768 + 16384 + 16384 = 65536.
        start[1] = 0;
        for (int i = 1; i <= 16; i++) start[i + 1] = start[i] + (count[i] << (16 - i));
        if (start[17] != (1u << 16)) BadTable();

        // Lengths that fit the table are rescaled to table indexes, and weight becomes the number
        // of slots a code covers: a 10-bit code fills 4 slots of a 12-bit table. Longer codes keep
        // their 16-bit form.
        const int jutbits = 16 - tablebits;
        int i = 1;
        for (; i <= tablebits; i++) {
            start[i] >>= jutbits;
            weight[i] = 1u << (tablebits - i);
        }
        for (; i <= 16; i++) weight[i] = 1u << (16 - i);

        const uint32_t tableSize = 1u << tablebits;
        // Slots past the short codes become roots of the tree for longer codes; 0 marks them as
        // having no node yet.
        for (uint32_t k = start[tablebits + 1] >> jutbits; k < tableSize; k++) table[k] = 0;

        // Tree nodes are numbered from nchar up, so a value below nchar is a symbol. The position
        // tree starts at 14 and the character tree at 510, which lets both live in left_ and
        // right_ at once.
        int avail = nchar;
        const uint32_t mask = 1u << (15 - tablebits);
        for (int ch = 0; ch < nchar; ch++) {
            const int len = bitlen[ch];
            if (len == 0) continue;
            const uint32_t nextcode = start[len] + weight[len];
            if (len <= tablebits) {
                for (uint32_t k = start[len]; k < nextcode; k++) table[k] = uint16_t(ch);
            } else {
                uint32_t k = start[len];
                uint16_t* p = &table[k >> jutbits];
                for (int n = len - tablebits; n != 0; n--) {
                    if (*p == 0) {
                        if (avail >= 2 * NC - 1) BadTable();
                        // The arrays keep nodes of earlier tables, so both children have to be
                        // emptied before use.
                        right_[avail] = left_[avail] = 0;
                        *p = uint16_t(avail++);
                    }
                    p = (k & mask) ? &right_[*p] : &left_[*p];
                    k <<= 1;
                }
                *p = uint16_t(ch);
            }
            // The next symbol of this length takes the following code, the same order MakeCode
            // uses.
            start[len] = nextcode;
        }
    }

    // Reads one code of n symbols: the first tableBits bits index table directly, longer codes
    // go on down the tree one bit at a time. A walk that ends on no symbol means a damaged table.
    unsigned DecodeCode(const uint16_t* table, int tableBits, const uint8_t* lens, int n) {
        const unsigned bits = Peek16();
        unsigned c = table[bits >> (16 - tableBits)];
        if (c >= unsigned(n)) {
            unsigned mask = 1u << (15 - tableBits);
            do {
                c = (bits & mask) ? right_[c] : left_[c];
                mask >>= 1;
            } while (c >= unsigned(n) && mask != 0);
            if (c >= unsigned(n)) BadTable();
        }
        // In a one-symbol table the lengths are all 0, so the symbol costs no bits.
        Skip(lens[c]);
        return c;
    }

    void ReadPtLen(int nn, int nbit, int iSpecial) {
        // A count of 0 means that a single symbol follows; it fills the whole table and gets
        // length 0.
        int n = int(GetBits(nbit));
        if (n == 0) {
            unsigned c = GetBits(nbit);
            if (c >= unsigned(nn)) BadTable();
            std::fill(ptLen_, ptLen_ + nn, 0);
            std::fill(std::begin(ptTable_), std::end(ptTable_), uint16_t(c));
            return;
        }
        if (n > nn) BadTable();
        int i = 0;
        while (i < n) {
            unsigned bits = Peek16();
            // Three bits give lengths 0 to 6. A 7 goes on with a 1 bit for each extra unit until a
            // 0 bit, so 1110 is 7 in 4 bits and 11110 is 8 in 5, which is why c - 3 bits are
            // skipped.
            int c = int(bits >> 13);
            if (c == 7) {
                unsigned mask = 1u << 12;
                while (mask & bits) {
                    mask >>= 1;
                    c++;
                }
            }
            Skip(c < 7 ? 3 : c - 3);
            if (c > 16) BadTable();
            ptLen_[i++] = uint8_t(c);
            // After the third length a 2-bit count gives up to three zero lengths. Position lists
            // pass -1 and so have no such field.
            if (i == iSpecial) {
                int zeros = int(GetBits(2));
                if (i + zeros > nn) BadTable();
                while (--zeros >= 0) ptLen_[i++] = 0;
            }
        }
        while (i < nn) ptLen_[i++] = 0;
        MakeTable(nn, ptLen_, 8, ptTable_);
    }

    void ReadCLen() {
        int n = int(GetBits(CBIT));
        if (n == 0) {
            unsigned c = GetBits(CBIT);
            if (c >= unsigned(NC)) BadTable();
            std::fill(std::begin(cLen_), std::end(cLen_), 0);
            std::fill(std::begin(cTable_), std::end(cTable_), uint16_t(c));
            return;
        }
        if (n > NC) BadTable();
        int i = 0;
        while (i < n) {
            const unsigned c = DecodeCode(ptTable_, 8, ptLen_, NT);
            // Symbol 0 is one zero, 1 is a run of 3 to 18 and 2 a run of 20 to 531. The longest
            // runs pass the 510 entries, hence the check before writing.
            if (c <= 2) {
                int zeros;
                if (c == 0) zeros = 1;
                else if (c == 1) zeros = int(GetBits(4)) + 3;
                else zeros = int(GetBits(CBIT)) + 20;
                if (i + zeros > NC) BadTable();
                while (--zeros >= 0) cLen_[i++] = 0;
            } else {
                cLen_[i++] = uint8_t(c - 2);
            }
        }
        while (i < NC) cLen_[i++] = 0;
        MakeTable(NC, cLen_, 12, cTable_);
    }

    unsigned DecodeC() {
        // A new block starts when the last one is used up. The order is fixed: ReadCLen decodes
        // with the first list, and the position list then replaces that list in ptLen_ and
        // ptTable_.
        if (blockSize_ == 0) {
            blockSize_ = GetBits(16);
            if (blockSize_ == 0) blockSize_ = 65536; // a 16-bit count that wrapped
            ReadPtLen(NT, TBIT, 3);
            ReadCLen();
            ReadPtLen(NP, PBIT, -1);
        }
        blockSize_--;
        return DecodeCode(cTable_, 12, cLen_, NC);
    }

    unsigned DecodeP() {
        // The symbol is the bit count of the value, whose top bit is implied: symbol 4 and the
        // bits 101 give 8 + 5 = 13.
        unsigned j = DecodeCode(ptTable_, 8, ptLen_, NP);
        if (j != 0) j = (1u << (j - 1)) + GetBits(int(j - 1));
        return j;
    }

    TCoderInput& in_;
    TCoderOutput& out_;
    uint64_t acc_ = 0;
    int avail_ = 0;
    uint32_t blockSize_ = 0;
    uint8_t cLen_[NC] = {};
    uint8_t ptLen_[NPT] = {};
    uint16_t cTable_[4096] = {};
    uint16_t ptTable_[256] = {};
    uint16_t left_[2 * NC - 1] = {};
    uint16_t right_[2 * NC - 1] = {};
    uint8_t text_[DICSIZ];
};

// ---------------------------------------------------------------------------------------------
// Encoder: Huffman part

class TLh5Huffman {
public:
    explicit TLh5Huffman(TCoderOutput& out) : out_(out) {}

    // c < 256: a literal; else a match symbol with its position code p (distance - 1).
    void Output(unsigned c, unsigned p) {
        // Symbols are stored in groups of eight behind a flag byte. The mask starts at 0, so the
        // first call opens a group.
        if ((outputMask_ >>= 1) == 0) {
            outputMask_ = 1u << 7;
            // A group takes at most 1 + 8 * 3 = 25 bytes. One opened at 16359, the last position
            // allowed, ends exactly at 16384, so checking at group starts is enough.
            if (outputPos_ >= kBufSize - 3 * 8) {
                SendBlock();
                outputPos_ = 0;
            }
            cpos_ = outputPos_++;
            buf_[cpos_] = 0;
        }
        // Only the low byte is kept; the flag bit later restores the missing 256.
        buf_[outputPos_++] = uint8_t(c);
        cFreq_[c]++;
        if (c >= 256) {
            buf_[cpos_] |= uint8_t(outputMask_);
            buf_[outputPos_++] = uint8_t(p >> 8);
            buf_[outputPos_++] = uint8_t(p);
            // Position symbols count the bits of p: 0 gives 0, 13 gives 4 and the largest, 8191,
            // gives 13.
            unsigned bitsOfP = 0;
            while (p) {
                p >>= 1;
                bitsOfP++;
            }
            pFreq_[bitsOfP]++;
        }
    }

    void Finish() {
        // With empty input this writes a block with a count of 0; a decoder asked for 0 bytes
        // never reads it.
        SendBlock();
        PutBits(7, 0); // pushes out the last partial byte
    }

private:
    static constexpr int kBufSize = 16384;

    void PutBits(int n, unsigned x) {
        if (n == 0) return;
        acc_ = (acc_ << n) | (x & ((1u << n) - 1));
        bits_ += n;
        while (bits_ >= 8) {
            bits_ -= 8;
            out_.PutByte(uint8_t(acc_ >> bits_));
        }
    }

    // --- tree making ---
    void CountLen(int i, int depth) {
        // Values below n_ are leaves. Depths over 16 are counted as 16, which MakeLen evens out
        // afterwards.
        if (i < n_) {
            lenCnt_[depth < 16 ? depth : 16]++;
        } else {
            CountLen(left_[i], depth + 1);
            CountLen(right_[i], depth + 1);
        }
    }

    void MakeLen(int root, uint8_t* len) {
        std::fill(std::begin(lenCnt_), std::end(lenCnt_), 0);
        CountLen(root, 0);
        // cum measures the code in units of 1/65536 and exceeds 65536 when leaves were cut to 16
        // bits. Each round takes away one 16-bit leaf and splits a shorter leaf in two to house
        // it: the symbol count stays, the sum falls by 1.
        unsigned cum = 0;
        for (int i = 16; i > 0; i--) cum += lenCnt_[i] << (16 - i);
        while (cum != (1u << 16)) {
            lenCnt_[16]--;
            for (int i = 15; i > 0; i--) {
                if (lenCnt_[i] != 0) {
                    lenCnt_[i]--;
                    lenCnt_[i + 1] += 2;
                    break;
                }
            }
            cum--;
        }
        // sortBuf_ lists the symbols from rarest to most frequent, so the longest lengths are
        // handed out first.
        const uint16_t* sorted = sortBuf_;
        for (int i = 16; i > 0; i--) {
            int k = int(lenCnt_[i]);
            while (--k >= 0) len[*sorted++] = uint8_t(i);
        }
    }

    void DownHeap(int i, const uint16_t* freq) {
        int k = heap_[i];
        int j;
        while ((j = 2 * i) <= heapSize_) {
            if (j < heapSize_ && freq[heap_[j]] > freq[heap_[j + 1]]) j++;
            if (freq[k] <= freq[heap_[j]]) break;
            heap_[i] = heap_[j];
            i = j;
        }
        heap_[i] = k;
    }

    void MakeCode(int n, const uint8_t* len, uint16_t* code) {
        uint16_t start[18];
        start[1] = 0;
        // Uses lenCnt_ as MakeLen left it, so it must run after MakeLen. Lengths 1, 2, 2 give the
        // codes 0, 10 and 11.
        for (int i = 1; i <= 16; i++) start[i + 1] = uint16_t((start[i] + lenCnt_[i]) << 1);
        for (int i = 0; i < n; i++) code[i] = start[len[i]]++;
    }

    // Makes a code for the frequencies; returns the root, or the only symbol (< n) when there
    // are fewer than two symbols.
    int MakeTree(int n, uint16_t* freq, uint8_t* len, uint16_t* code) {
        n_ = n;
        int avail = n;
        heapSize_ = 0;
        heap_[1] = 0;
        for (int i = 0; i < n; i++) {
            len[i] = 0;
            if (freq[i]) heap_[++heapSize_] = i;
        }
        if (heapSize_ < 2) {
            code[heap_[1]] = 0;
            return heap_[1];
        }
        for (int i = heapSize_ / 2; i >= 1; i--) DownHeap(i, freq);
        uint16_t* sortPtr = sortBuf_;
        int k;
        // Joins the two rarest nodes until one is left. Sums go to freq[n] and up, so freq needs 2
        // * n - 1 entries. A block holds fewer than 15000 symbols, so the 16-bit sums cannot
        // overflow.
        do {
            int i = heap_[1];
            if (i < n) *sortPtr++ = uint16_t(i);
            heap_[1] = heap_[heapSize_--];
            DownHeap(1, freq);
            int j = heap_[1];
            if (j < n) *sortPtr++ = uint16_t(j);
            k = avail++;
            freq[k] = uint16_t(freq[i] + freq[j]);
            heap_[1] = k;
            DownHeap(1, freq);
            left_[k] = uint16_t(i);
            right_[k] = uint16_t(j);
        } while (heapSize_ > 1);
        MakeLen(k, len);
        MakeCode(n, len, code);
        return k;
    }

    // --- block writing ---
    void CountTFreq() {
        // Must split zero runs exactly as WriteCLen does, or symbols would be written that have no
        // code.
        std::fill(std::begin(tFreq_), std::end(tFreq_), 0);
        int n = NC;
        while (n > 0 && cLen_[n - 1] == 0) n--;
        int i = 0;
        while (i < n) {
            int k = cLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen_[i] == 0) {
                    i++;
                    count++;
                }
                if (count <= 2) tFreq_[0] = uint16_t(tFreq_[0] + count);
                else if (count <= 18) tFreq_[1]++;
                else if (count == 19) {
                    // A run of 19 falls between the two run symbols, so it is sent as one zero
                    // plus a run of 18.
                    tFreq_[0]++;
                    tFreq_[1]++;
                } else tFreq_[2]++;
            } else {
                tFreq_[k + 2]++;
            }
        }
    }

    void WritePtLen(int n, int nbit, int iSpecial) {
        while (n > 0 && ptLen_[n - 1] == 0) n--;
        PutBits(nbit, unsigned(n));
        int i = 0;
        while (i < n) {
            int k = ptLen_[i++];
            if (k <= 6) PutBits(3, unsigned(k));
            else PutBits(k - 3, (1u << (k - 3)) - 2);
            // Zeros at indexes 3 to 5 are left out and only counted. When n is 3 all three are
            // counted, and the decoder fills them in likewise.
            if (i == iSpecial) {
                while (i < 6 && ptLen_[i] == 0) i++;
                PutBits(2, unsigned(i - 3) & 3);
            }
        }
    }

    void WriteCLen() {
        int n = NC;
        while (n > 0 && cLen_[n - 1] == 0) n--;
        PutBits(CBIT, unsigned(n));
        int i = 0;
        while (i < n) {
            int k = cLen_[i++];
            if (k == 0) {
                int count = 1;
                while (i < n && cLen_[i] == 0) {
                    i++;
                    count++;
                }
                if (count <= 2) {
                    for (k = 0; k < count; k++) PutBits(ptLen_[0], ptCode_[0]);
                } else if (count <= 18) {
                    PutBits(ptLen_[1], ptCode_[1]);
                    PutBits(4, unsigned(count - 3));
                } else if (count == 19) {
                    PutBits(ptLen_[0], ptCode_[0]);
                    PutBits(ptLen_[1], ptCode_[1]);
                    PutBits(4, 15);
                } else {
                    PutBits(ptLen_[2], ptCode_[2]);
                    PutBits(CBIT, unsigned(count - 20));
                }
            } else {
                PutBits(ptLen_[k + 2], ptCode_[k + 2]);
            }
        }
    }

    void EncodeC(unsigned c) { PutBits(cLen_[c], cCode_[c]); }

    void EncodeP(unsigned p) {
        unsigned c = 0;
        for (unsigned q = p; q; q >>= 1) c++;
        PutBits(ptLen_[c], ptCode_[c]);
        // The top bit follows from c and is not sent: for p = 13, c is 4 and the low three bits
        // 101 go out.
        if (c > 1) PutBits(int(c - 1), p & (0xFFFFu >> (17 - c)));
    }

    void SendBlock() {
        unsigned size = 0;
        for (int i = 0; i < NC; i++) size += cFreq_[i];
        int root = MakeTree(NC, cFreq_, cLen_, cCode_);
        PutBits(16, size);
        if (root >= NC) {
            CountTFreq();
            // ptLen_ and ptCode_ carry the code for the lengths only until WriteCLen has run; the
            // position tree below reuses both arrays.
            root = MakeTree(NT, tFreq_, ptLen_, ptCode_);
            if (root >= NT) {
                WritePtLen(NT, TBIT, 3);
            } else {
                PutBits(TBIT, 0);
                PutBits(TBIT, unsigned(root));
            }
            WriteCLen();
        } else {
            // A single symbol fills the block: an empty code-length list goes out, then the symbol
            // itself. Its length is 0, so EncodeC writes no bits for it.
            PutBits(TBIT, 0);
            PutBits(TBIT, 0);
            PutBits(CBIT, 0);
            PutBits(CBIT, unsigned(root));
        }
        root = MakeTree(NP, pFreq_, ptLen_, ptCode_);
        if (root >= NP) {
            WritePtLen(NP, PBIT, -1);
        } else {
            PutBits(PBIT, 0);
            PutBits(PBIT, unsigned(root));
        }
        int pos = 0;
        unsigned flags = 0;
        for (unsigned i = 0; i < size; i++) {
            if (i % 8 == 0) flags = buf_[pos++];
            else flags <<= 1;
            if (flags & (1u << 7)) {
                EncodeC(unsigned(buf_[pos++]) + 256);
                unsigned k = unsigned(buf_[pos++]) << 8;
                k += buf_[pos++];
                EncodeP(k);
            } else {
                EncodeC(buf_[pos++]);
            }
        }
        // The node sums above the leaves need no clearing, since MakeTree sets them before use.
        std::fill(cFreq_, cFreq_ + NC, 0);
        std::fill(pFreq_, pFreq_ + NP, 0);
    }

    TCoderOutput& out_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    uint8_t buf_[kBufSize] = {};
    int outputPos_ = 0;
    unsigned outputMask_ = 0;
    int cpos_ = 0;

    uint16_t cFreq_[2 * NC - 1] = {};
    uint16_t pFreq_[2 * NP - 1] = {};
    uint16_t tFreq_[2 * NT - 1] = {};
    uint8_t cLen_[NC] = {};
    uint16_t cCode_[NC] = {};
    uint8_t ptLen_[NPT] = {};
    uint16_t ptCode_[NPT] = {};

    int n_ = 0;
    int heapSize_ = 0;
    int heap_[NC + 1] = {};
    uint16_t left_[2 * NC - 1] = {};
    uint16_t right_[2 * NC - 1] = {};
    uint16_t sortBuf_[NC] = {};
    unsigned lenCnt_[17] = {};
};

// ---------------------------------------------------------------------------------------------
// Encoder: match finding with hash chains and one step of lazy evaluation.

class TLh5Matcher {
public:
    TLh5Matcher(TCoderInput& in, TLh5Huffman& huf)
        : in_(in), huf_(huf), buf_(kBufLen), head_(kHashSize, kNil), prev_(DICSIZ, kNil) {}

    void Run() {
        // prevLen and prevDist describe the match at pos_ - 1. It is sent only if the one at pos_
        // is not longer; otherwise the byte at pos_ - 1 goes out as a literal.
        int prevLen = THRESHOLD - 1;
        int prevDist = 0;
        bool pending = false; // a literal at pos_ - 1 waits for the decision
        for (;;) {
            Fill();
            const int lookahead = fill_ - pos_;
            if (lookahead == 0) break;
            int curLen = THRESHOLD - 1, curDist = 0;
            if (lookahead >= THRESHOLD) {
                int cand = Insert(pos_);
                if (prevLen < kLazyLimit) {
                    // With a good match in hand, a shorter look for a better one will do.
                    const int chain = prevLen >= kGoodLength ? kMaxChain / 4 : kMaxChain;
                    FindMatch(cand, std::min(lookahead, MAXMATCH), chain, curLen, curDist);
                }
            }
            if (prevLen >= THRESHOLD && curLen <= prevLen) {
                huf_.Output(unsigned(prevLen + 256 - THRESHOLD), unsigned(prevDist - 1));
                // pos_ - 1 starts the match and pos_ is in the chains already.
                const int end = pos_ - 1 + prevLen;
                // Positions inside the match go into the chains too. For pos_ = 101 and a match of
                // 10 starting at 100, these are 102 to 109. Hash reads three bytes, hence the
                // test.
                for (int p = pos_ + 1; p < end; ++p)
                    if (fill_ - p >= THRESHOLD) Insert(p);
                pos_ = end;
                pending = false;
                prevLen = THRESHOLD - 1;
                continue;
            }
            if (pending) huf_.Output(buf_[pos_ - 1], 0);
            pending = true;
            prevLen = curLen;
            prevDist = curDist;
            ++pos_;
        }
        // Only a literal can be waiting here: a match is at least 3 long and so was sent while
        // input was still left.
        if (pending) huf_.Output(buf_[pos_ - 1], 0);
    }

private:
    static constexpr int kHashBits = 15;
    static constexpr int kHashSize = 1 << kHashBits;
    static constexpr int kNil = -1;
    static constexpr int kBufLen = 2 * DICSIZ + MAXMATCH + 1;
    static constexpr int kMaxChain = 128;
    static constexpr int kGoodLength = 32;
    static constexpr int kLazyLimit = 128; // a match this long is taken without looking further

    static int Hash(const uint8_t* p) {
        // Needs three readable bytes. Strings that agree in three bytes share a hash, so a usable
        // match sits in the same chain.
        uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        return int((v * 2654435761u) >> (32 - kHashBits));
    }

    // Keeps at least MAXMATCH bytes ahead of pos_ while input lasts; slides the window by one
    // dictionary when the buffer is used up.
    void Fill() {
        if (fill_ - pos_ >= MAXMATCH || eof_) return;
        // Moving by exactly one dictionary leaves p & (DICSIZ - 1) unchanged, so links in prev_
        // keep their slots and only the stored positions are shifted. Positions that fall out
        // become kNil.
        if (pos_ >= 2 * DICSIZ - 1 && fill_ > DICSIZ) {
            std::memmove(buf_.data(), buf_.data() + DICSIZ, size_t(fill_ - DICSIZ));
            fill_ -= DICSIZ;
            pos_ -= DICSIZ;
            for (int& h : head_) h = h >= DICSIZ ? h - DICSIZ : kNil;
            for (int& h : prev_) h = h >= DICSIZ ? h - DICSIZ : kNil;
        }
        while (fill_ < kBufLen) {
            int c = in_.GetByte();
            if (c < 0) {
                eof_ = true;
                break;
            }
            buf_[size_t(fill_++)] = uint8_t(c);
        }
    }

    // Puts p into its chain and returns the previous head.
    int Insert(int p) {
        const int h = Hash(&buf_[size_t(p)]);
        const int cand = head_[size_t(h)];
        prev_[size_t(p & (DICSIZ - 1))] = cand;
        head_[size_t(h)] = p;
        return cand;
    }

    void FindMatch(int cand, int maxLen, int chain, int& bestLen, int& bestDist) {
        const uint8_t* cur = &buf_[size_t(pos_)];
        // The farthest distance is 8191, because Insert has just reused the slot of pos_ - 8192.
        const int limit = pos_ - (DICSIZ - 1);
        while (cand != kNil && cand >= limit && chain-- > 0) {
            const uint8_t* m = &buf_[size_t(cand)];
            // A longer match must agree at offset bestLen, so testing that byte first drops
            // candidates that cannot win.
            if (m[bestLen] == cur[bestLen] && m[0] == cur[0] && m[1] == cur[1]) {
                int len = 2;
                while (len < maxLen && m[len] == cur[len]) ++len;
                // Candidates come nearest first, so on equal length the shorter distance stays.
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = pos_ - cand;
                    if (len >= maxLen) break;
                }
            }
            const int next = prev_[size_t(cand & (DICSIZ - 1))];
            if (next >= cand) break; // an entry from an older round of the ring
            cand = next;
        }
        if (bestLen < THRESHOLD) bestLen = THRESHOLD - 1;
    }

    TCoderInput& in_;
    TLh5Huffman& huf_;
    std::vector<uint8_t> buf_;
    std::vector<int> head_;
    std::vector<int> prev_;
    int pos_ = 0;
    int fill_ = 0;
    bool eof_ = false;
};

} // namespace

void Lh5Encode(TCoderInput& in, TCoderOutput& out) {
    auto huf = std::make_unique<TLh5Huffman>(out);
    TLh5Matcher matcher(in, *huf);
    matcher.Run();
    huf->Finish();
}

void Lh5Decode(TCoderInput& in, TCoderOutput& out, int64_t originalSize) {
    auto dec = std::make_unique<TLh5Decoder>(in, out);
    // The stream has no end mark, so a normal end depends on originalSize alone.
    dec->Run(originalSize);
}

} // namespace glint::compression
