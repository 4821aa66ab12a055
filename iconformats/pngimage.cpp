/*
 * Loads and saves PNG data as a list of chunk objects that share state through the image owning
 * them. Loading checks the signature, then creates an object for each chunk to be kept, lets it
 * parse itself and adds it to the list; the header is item 0 and holds the pixels and the colour
 * table. Order matters: palette, gamma and transparency chunks affect the decoded pixels through
 * state the image data chunk reads, so they must be loaded before it. Saving walks the same list,
 * and chunks with parsed fields rebuild their bytes from them. Inflating, unfiltering and encoding
 * are left to pngcodec.
 */
#include "iconformats/pngimage.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "iconformats/pngcodec.h"
#include "iconformats/pnglang.h"
#include "iconformats/wholedeflate.h"
#include "platform/arith.h"
#include "platform/endian.h"
#include <zlib.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace glint {

namespace {
const uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

QString Text(const char* s) { return QString::fromLatin1(s); }

// The sum covers the chunk name and its data but not the length field. The CRC of the name seeds
// the second call, so the two pieces count as one run of bytes.
uint32_t ChunkCrc(const QByteArray& name, const char* data, size_t size) {
    return wholedeflate::Crc32(wholedeflate::Crc32(0, name.constData(), size_t(name.size())), data, size);
}

// Reads exactly n bytes or raises the invalid-header error: a chunk that runs past the end of
// the data is a damaged file.
void ReadOrFail(TStream& stream, void* buffer, int64_t n) {
    // A zero n succeeds without touching the stream, so an empty chunk passes even when its buffer
    // pointer is null.
    if (n > 0 && stream.Read(buffer, n) != n) throw EPNGInvalidFileHeader();
}

// The stream must stand just behind the chunk data; the four CRC bytes are consumed, which leaves
// it at the next chunk.
void CheckCrc(TStream& stream, uint32_t computed) {
    uint8_t b[4];
    ReadOrFail(stream, b, 4);
    if (GetU32BE(b) != computed) throw EPngInvalidCRC();
}

// A chunk's length must fit the data that is left: its data plus the 4-byte CRC.
void CheckLength(TStream& stream, uint32_t length) {
    // Callers run this before they size a buffer from length, so a claimed length beyond the data
    // is refused before memory is taken for it. The sum is formed in 64 bits and cannot wrap.
    if (length > 0x7FFFFFFFu || int64_t(length) + 4 > stream.Remaining()) throw EPNGInvalidFileHeader();
}

// Appends to data the data of the IDAT chunks that follow, up to the first other chunk or the end.
// False, with the stream read no further than the first, when one of them runs past the end or
// fails its CRC or when data would grow past limit: the chunks are then left to be read one by one.
bool GatherIdat(TStream& stream, std::vector<uint8_t>& data, size_t limit) {
    // On false, data may already hold some of the chunks and the position is not put back, so the
    // caller must drop the one and restore the other.
    for (;;) {
        uint8_t head[8];
        const int64_t at = stream.Position();
        // A tail of fewer than 8 bytes ends the run like a foreign chunk does; what it means is
        // left to whoever reads on from the restored position.
        if (stream.Remaining() < 8 || stream.Read(head, 8) != 8) {
            stream.SetPosition(at);
            return true;
        }
        if (std::memcmp(head + 4, "IDAT", 4) != 0) {
            stream.SetPosition(at);
            return true;
        }
        const uint32_t length = GetU32BE(head);
        // The min keeps the unsigned subtraction from wrapping once data has reached the limit.
        // With limit 10 and 6 bytes gathered, a chunk of 4 passes and one of 5 does not.
        if (length > 0x7FFFFFFFu || int64_t(length) + 4 > stream.Remaining() || length > limit - std::min(limit, data.size()))
            return false;
        const size_t start = data.size();
        data.resize(start + length);
        uint8_t crc[4];
        if (stream.Read(data.data() + start, int64_t(length)) != int64_t(length) || stream.Read(crc, 4) != 4) return false;
        if (GetU32BE(crc) != wholedeflate::Crc32(wholedeflate::Crc32(0, "IDAT", 4), data.data() + start, length)) return false;
    }
}
} // namespace

// ---- errors

#define GLINT_PNG_EXCEPTION_TEXT(Name, text) \
    Name::Name() : Exception(Text(pnglang::text)) {}
// Each line defines the default constructor of one exception with its fixed message. Class and
// text are given separately because their spellings can differ, as with EPngInvalidIHDR and
// EPNGInvalidIHDRText.
GLINT_PNG_EXCEPTION_TEXT(EPNGOutMemory, EPNGOutMemoryText)
GLINT_PNG_EXCEPTION_TEXT(EPNGInvalidFileHeader, EPNGInvalidFileHeaderText)
GLINT_PNG_EXCEPTION_TEXT(EPNGIHDRNotFirst, EPNGIHDRNotFirstText)
GLINT_PNG_EXCEPTION_TEXT(EPngInvalidCRC, EPngInvalidCRCText)
GLINT_PNG_EXCEPTION_TEXT(EPngInvalidIHDR, EPNGInvalidIHDRText)
GLINT_PNG_EXCEPTION_TEXT(EPNGSizeExceeds, EPNGSizeExceedsText)
GLINT_PNG_EXCEPTION_TEXT(EPNGUnknownCompression, EPNGUnknownCompressionText)
GLINT_PNG_EXCEPTION_TEXT(EPNGUnknownInterlace, EPNGUnknownInterlaceText)
GLINT_PNG_EXCEPTION_TEXT(EPNGUnknownCriticalChunk, EPNGUnknownCriticalChunkText)
GLINT_PNG_EXCEPTION_TEXT(EPNGInvalidPalette, EPNGInvalidPaletteText)
GLINT_PNG_EXCEPTION_TEXT(EPNGMissingMultipleIDAT, EPNGMissingMultipleIDATText)
GLINT_PNG_EXCEPTION_TEXT(EPNGNoImageData, EPNGNoImageDataText)
#undef GLINT_PNG_EXCEPTION_TEXT

EPNGTooManyPixels::EPNGTooManyPixels(uint32_t width, uint32_t height)
    : Exception(Text(pnglang::EPNGTooManyPixelsText).arg(width).arg(height).arg(MaxPngPixels)) {}

// The status is kept beside the message so a handler can tell the zlib failures apart without
// parsing text.
EPNGZLIBError::EPNGZLIBError(int zlibStatus)
    : Exception(Text(pnglang::EPNGZLIBErrorText) + Text(pnglang::ZLibStatusText(zlibStatus))),
      status_(zlibStatus) {}

// ---- held pixels

void TPngPixels::Create(int w, int h, int bpp, bool withAlpha) {
    // The colour table is carried across Clear because the palette chunk fills it before the image
    // data chunk creates the pixel block.
    const auto table = colorTable;
    Clear();
    colorTable = table;
    width = w;
    height = h;
    bitsPerPixel = bpp;
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // gives 4 units, so 16 bytes. The 64-bit product keeps wide rows from overflowing.
    rowBytes = int(((int64_t(w) * bpp + 31) / 32) * 4);
    bits.assign(size_t(rowBytes) * size_t(h), 0);
    if (withAlpha) alpha.assign(size_t(w) * size_t(h), 0);
}

// ---- chunks

TChunk::TChunk(TPNGImage& owner) : owner_(&owner) {}
TChunk::~TChunk() = default;

// The exact dynamic types must match, not just a common base; the static_cast in an overriding
// Assign relies on this having passed.
void TChunk::CheckSameClass(const TChunk& source) const {
    if (typeid(source) != typeid(*this)) throw EPngError(Text(pnglang::EPNGCannotAssignChunkText));
}

// The owner is not copied: the chunk stays bound to its own image and takes over only the name and
// the raw data.
void TChunk::Assign(const TChunk& source) {
    CheckSameClass(source);
    name_ = source.name_;
    data_ = source.data_;
}

// name_ must be set before this runs, since the CRC covers it. Data that fail the CRC raise here,
// before a derived class parses any field from data_.
void TChunk::ReadCheckedData(TStream& stream, uint32_t size) {
    CheckLength(stream, size);
    data_ = QByteArray(qsizetype(size), Qt::Uninitialized);
    ReadOrFail(stream, data_.data(), size);
    CheckCrc(stream, ChunkCrc(name_, data_.constData(), size_t(data_.size())));
}

void TChunk::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    name_ = name;
    ReadCheckedData(stream, size);
}

// The data come as a parameter rather than from data_, so the image data chunk can write several
// chunks under one name without keeping their bytes.
void TChunk::WriteChunk(TStream& stream, const QByteArray& data) const {
    stream.WriteU32BE(uint32_t(data.size()));
    stream.WriteBytes(name_);
    stream.WriteBytes(data);
    stream.WriteU32BE(ChunkCrc(name_, data.constData(), size_t(data.size())));
}

void TChunk::SaveToStream(TStream& stream) { WriteChunk(stream, data_); }

// IHDR

TChunkIHDR::TChunkIHDR(TPNGImage& owner) : TChunkWithFields(owner) { name_ = ClassChunkName(); }

void TChunkIHDR::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    // A longer header is accepted and its extra bytes are ignored; the fields below need bytes 0
    // to 12.
    if (data_.size() < 13) throw EPngInvalidIHDR();
    const auto* d = BytesOf(data_);
    Width = GetU32BE(d);
    Height = GetU32BE(d + 4);
    BitDepth = d[8];
    ColorType = d[9];
    CompressionMethod = d[10];
    FilterMethod = d[11];
    InterlaceMethod = d[12];
    // The sides are limited one by one first, then by their 64-bit product, so each kind of excess
    // raises its own error. PrepareImageData and the decoder later cast these values to int.
    if (Width > MaxPngSide || Height > MaxPngSide) throw EPNGSizeExceeds();
    if (Width == 0 || Height == 0) throw EPngInvalidIHDR();
    if (CompressionMethod != 0) throw EPNGUnknownCompression();
    if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
    if (FilterMethod != 0 || !pngcodec::ValidDepth(ColorType, BitDepth)) throw EPngInvalidIHDR();
    if (int64_t(Width) * int64_t(Height) > MaxPngPixels) throw EPNGTooManyPixels(Width, Height);
    // The owner's copy is the one that counts when saving: a caller can change it after loading,
    // and both the header and the encoder take it from there.
    Owner().InterlaceMethod = InterlaceMethod;
    // The pixel block waits for the image data: a header alone may claim far more than the file
    // can fill.
    pixels.Clear();
}

// Makes a zeroed block without decoding anything. The alpha plane follows from the colour type
// alone here; a colour key adds one only when image data are loaded.
void TChunkIHDR::PrepareImageData() {
    pixels.Create(int(Width), int(Height), pngcodec::HeldBits(ColorType, BitDepth),
                   pngcodec::HasAlphaPlane(ColorType));
}

void TChunkIHDR::SaveToStream(TStream& stream) {
    // Grey samples 0, 1, 2, 3 are held as 0, 5, 10, 15, so a key of 2 must become 10 to go on
    // matching; palette indices keep their values. As BitDepth is then 4, a second save does not
    // scale the key again. The header is saved before the other chunks, so tRNS and IDAT are
    // written with the new values.
    if (BitDepth == 2) {
        BitDepth = 4;  // the pixels are held at 4 bits, grey samples as 5 x s
        auto* trns = Owner().Chunks().ItemFromClass<TChunktRNS>();
        if (trns && trns->HasColorKey && ColorType == COLOR_GRAYSCALE) trns->ColorKey[0] = uint16_t(trns->ColorKey[0] * 5);
    }
    InterlaceMethod = Owner().InterlaceMethod;
    QByteArray d(13, '\0');
    auto* p = MutableBytesOf(d);
    PutU32BE(p, Width);
    PutU32BE(p + 4, Height);
    p[8] = BitDepth;
    p[9] = ColorType;
    p[10] = CompressionMethod;
    p[11] = FilterMethod;
    p[12] = InterlaceMethod;
    data_ = d;
    WriteChunk(stream, d);
}

// PLTE

TChunkPLTE::TChunkPLTE(TPNGImage& owner) : TChunk(owner) { name_ = ClassChunkName(); }

// Only the count belongs to this chunk. The colours are in the colour table of the header's pixels
// and are not copied here.
void TChunkPLTE::Assign(const TChunk& source) {
    TChunk::Assign(source);
    count_ = static_cast<const TChunkPLTE&>(source).count_;
}

// An index outside the loaded entries raises, although the table itself has room for more; without
// a header the colour reads as 0.
uint32_t TChunkPLTE::Item(int index) const {
    if (index < 0 || index >= count_) throw EPngError(Text(pnglang::EPNGUnknownPalEntryText));
    TChunkIHDR* h = Owner().Header();
    return h ? h->Pixels().colorTable[size_t(index)] : 0;
}

void TChunkPLTE::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    // At most 768 bytes, 256 entries of three, are allowed; this also bounds the writes to the
    // colour table below.
    if (data_.size() % 3 != 0 || data_.size() / 3 > 256) throw EPNGInvalidPalette();
    count_ = int(data_.size() / 3);
    TChunkIHDR* h = Owner().Header();
    if (!h) return;
    const auto& g = Owner().GammaTable;
    const auto* d = BytesOf(data_);
    for (int i = 0; i < count_; ++i) {
        const uint8_t* e = d + 3 * i;
        // The file's red, green, blue order becomes one value with red in bits 16 to 23. Under a
        // plain gamma table the bytes 10 20 30 (hex) give 0x102030. Gamma is applied now, so a
        // gamma chunk loaded later does not change these entries.
        h->Pixels().colorTable[size_t(i)] = uint32_t(g[e[2]]) | uint32_t(g[e[1]]) << 8 | uint32_t(g[e[0]]) << 16;
    }
}

// Rebuilds the bytes from the colour table, undoing gamma through the inverse table, so changes
// made to the held colours reach the file. Without a header the entries are written as zeros.
void TChunkPLTE::SaveToStream(TStream& stream) {
    TChunkIHDR* h = Owner().Header();
    const auto& inv = Owner().InverseGamma;
    QByteArray d(count_ * 3, '\0');
    for (int i = 0; i < count_ && h; ++i) {
        const uint32_t c = h->Pixels().colorTable[size_t(i)];
        d[3 * i] = char(inv[(c >> 16) & 0xFF]);
        d[3 * i + 1] = char(inv[(c >> 8) & 0xFF]);
        d[3 * i + 2] = char(inv[c & 0xFF]);
    }
    data_ = d;
    WriteChunk(stream, d);
}

// tRNS

TChunktRNS::TChunktRNS(TPNGImage& owner) : TChunkWithFields(owner) {
    name_ = ClassChunkName();
    // Opaque is the default, so palette entries the chunk does not cover are fully visible.
    PaletteAlpha.fill(255);
}

// The colour type in the header decides how the bytes are read. For types that carry alpha in the
// pixels, or without a header, only the raw data are kept.
void TChunktRNS::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    TChunkIHDR* h = Owner().Header();
    if (h && h->ColorType == COLOR_PALETTE) {
        // The table has one entry per palette index; a longer chunk is clamped to it.
        Count = int(std::min<qsizetype>(data_.size(), 256));
        PaletteAlpha.fill(255);
        std::memcpy(PaletteAlpha.data(), data_.constData(), size_t(Count));
    } else if (h && (h->ColorType == COLOR_GRAYSCALE || h->ColorType == COLOR_RGB)) {
        // Too short a chunk marks nothing transparent.
        const int samples = h->ColorType == COLOR_RGB ? 3 : 1;
        // A grey key needs 2 bytes and an RGB key 6; bytes beyond that stay in data_ but play no
        // part in the key.
        HasColorKey = data_.size() >= 2 * samples;
        for (int i = 0; i < samples && HasColorKey; ++i)
            ColorKey[size_t(i)] = GetU16BE(BytesOf(data_) + 2 * i);
    }
}

void TChunktRNS::SaveToStream(TStream& stream) {
    TChunkIHDR* h = Owner().Header();
    if (h && h->ColorType == COLOR_PALETTE) {
        // Count is clamped because a value outside 0 to 256 would make the copy run beyond the
        // table.
        data_ = QByteArray(reinterpret_cast<const char*>(PaletteAlpha.data()), std::clamp(Count, 0, 256));
    } else if (HasColorKey) {
        // The key as the image data is written; unchanged for data written at its stored depth.
        const int samples = h && h->ColorType == COLOR_RGB ? 3 : 1;
        QByteArray key(2 * samples, '\0');
        for (int i = 0; i < samples; ++i) PutU16BE(MutableBytesOf(key) + 2 * i, ColorKey[size_t(i)]);
        // Only the leading key bytes are replaced, so any surplus bytes the chunk was loaded with
        // are written back after them.
        data_.replace(0, key.size(), key);
    }
    WriteChunk(stream, data_);
}

// gAMA

TChunkgAMA::TChunkgAMA(TPNGImage& owner) : TChunkWithFields(owner) { name_ = ClassChunkName(); }

void TChunkgAMA::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    if (data_.size() < 4) return;  // nothing to go by: the tables stay as they are
    Gamma = GetU32BE(BytesOf(data_));
    // The tables are rebuilt at once because palette, grey ramp and pixel decoding read them as
    // they are loaded.
    Owner().BuildGammaTables(Gamma);
}

void TChunkgAMA::SaveToStream(TStream& stream) {
    QByteArray d(4, '\0');
    PutU32BE(MutableBytesOf(d), Gamma);
    data_ = d;
    WriteChunk(stream, d);
}

// tIME

TChunktIME::TChunktIME(TPNGImage& owner) : TChunkWithFields(owner) { name_ = ClassChunkName(); }

void TChunktIME::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    // Data of any other length leave the date fields as they were.
    if (data_.size() != 7) return;
    const auto* d = BytesOf(data_);
    Year = GetU16BE(d);
    Month = d[2];
    Day = d[3];
    Hour = d[4];
    Minute = d[5];
    Second = d[6];
}

void TChunktIME::SaveToStream(TStream& stream) {
    QByteArray d(7, '\0');
    auto* p = MutableBytesOf(d);
    PutU16BE(p, Year);
    p[2] = Month;
    p[3] = Day;
    p[4] = Hour;
    p[5] = Minute;
    p[6] = Second;
    data_ = d;
    WriteChunk(stream, d);
}

// tEXt

TChunktEXt::TChunktEXt(TPNGImage& owner) : TChunkWithFields(owner) { name_ = ClassChunkName(); }

void TChunktEXt::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    TChunk::LoadFromStream(stream, name, size);
    // With two bytes or fewer, keyword and text stay as they were.
    if (data_.size() <= 2) return;
    // The first zero byte splits the data: "Title", zero, "Hi" gives the keyword "Title" and the
    // text "Hi". Later zeros remain part of the text. Without a zero the whole data are the
    // keyword.
    const qsizetype zero = data_.indexOf('\0');
    if (zero < 0) {
        Keyword = data_;
        Text.clear();
    } else {
        Keyword = data_.left(zero);
        Text = data_.mid(zero + 1);
    }
}

void TChunktEXt::SaveToStream(TStream& stream) {
    // Text is the member here, which hides the helper function of the same name. The separator is
    // written even when the text is empty.
    data_ = Keyword + QByteArray(1, '\0') + Text;
    WriteChunk(stream, data_);
}

// IDAT

TChunkIDAT::TChunkIDAT(TPNGImage& owner) : TChunk(owner) { name_ = ClassChunkName(); }

// Decodes straight into the header's pixels. The compressed bytes are not kept in data_, so saving
// encodes the pixels anew.
void TChunkIDAT::LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) {
    name_ = name;
    data_.clear();
    TChunkIHDR* h = Owner().Header();
    if (!h) throw EPNGIHDRNotFirst();
    pngcodec::ImageInfo info{h->Width, h->Height, h->BitDepth, h->ColorType, h->InterlaceMethod};
    // The key comes from the chunks already in the list, so a tRNS chunk that follows the image
    // data has no influence on the decoding.
    if (const auto* trns = Owner().Chunks().ItemFromClass<TChunktRNS>(); trns && trns->HasColorKey) {
        info.hasColorKey = true;
        info.colorKey = trns->ColorKey;
    }
    // Deflate yields at most about 1032 bytes per byte it reads: data that cannot fill the image
    // ends before it does, so the block is not made for it.
    const uint64_t compressed = uint64_t(size) + uint64_t(std::max<int64_t>(stream.Remaining(), 0));
    // The extra ratio on the right leaves a margin of one byte's worth of output. A size of 100
    // with 104 bytes remaining allows 204 x 1032 + 1032 = 211560 filtered bytes; an image needing
    // more is refused before its pixels are allocated.
    if (pngcodec::FilteredSize(info) > compressed * pngcodec::MaxDeflateRatio + pngcodec::MaxDeflateRatio)
        throw EPNGZLIBError(Z_STREAM_END);
    // Each chunk is checked against its CRC before its data reaches the inflater, so damage is
    // reported as such rather than as whatever the inflater makes of it.
    std::vector<uint8_t> buffer;
    // Each call overwrites buffer, so a pointer into it holds only until the next chunk is read.
    auto readChunk = [&](uint32_t length) {
        CheckLength(stream, length);
        buffer.resize(length);
        ReadOrFail(stream, buffer.data(), int64_t(length));
        CheckCrc(stream, wholedeflate::Crc32(wholedeflate::Crc32(0, "IDAT", 4), buffer.data(), length));
    };
    // Checking stops at the CRC: no pixel block is made and nothing is inflated.
    if (Owner().CheckOnly) {
        // The IDAT chunks after this one are read through by the loader as further image data.
        readChunk(size);
        return;
    }
    // A sample receiver wins over a row receiver. Interlaced images get neither, because their
    // rows are complete only after several passes and need the full block.
    const bool sampled = Owner().SampleReceiver && !info.interlace;
    const bool streamed = (Owner().RowReceiver || sampled) && !info.interlace;
    // When rows are streamed, one row is enough, as each is handed over before the next replaces
    // it. Unlike PrepareImageData, this makes an alpha plane for a colour key too.
    h->Pixels().Create(int(h->Width), streamed ? 1 : int(h->Height), pngcodec::HeldBits(h->ColorType, h->BitDepth),
                       pngcodec::NeedsAlphaPlane(info));
    if (h->ColorType == COLOR_GRAYSCALE || h->ColorType == COLOR_GRAYSCALEALPHA)
        pngcodec::BuildGreyRamp(h->Pixels(), Owner().GammaTable);

    readChunk(size);
    // All the image data at once when the chunks are sound, for the decoder to inflate whole: the
    // first chunk's when no IDAT chunk follows, else the data of the run of IDAT chunks (compressed
    // bytes, a small part of the image). The stream stays after the first chunk for the decoder's
    // own reading should it need it.
    pngcodec::WholeData whole;
    std::vector<uint8_t> all;
    const int64_t afterFirst = stream.Position();
    int64_t afterAll = afterFirst;
    constexpr size_t kLimit = size_t(pngcodec::WholeInflateLimit);
    // Both the filtered size and the compressed size are held to the same limit, so this shortcut
    // cannot gather an unbounded amount of data.
    if (!info.interlace && pngcodec::FilteredSize(info) <= kLimit && buffer.size() <= kLimit) {
        std::vector<uint8_t> more;
        if (GatherIdat(stream, more, kLimit - buffer.size())) {
            afterAll = stream.Position();
            // An unmoved position means that no IDAT chunk follows; the first chunk's buffer then
            // serves as it is and the copy into all is saved.
            const bool oneChunk = afterAll == afterFirst;
            if (!oneChunk) {
                all.reserve(buffer.size() + more.size());
                all.assign(buffer.begin(), buffer.end());
                all.insert(all.end(), more.begin(), more.end());
            }
            whole.data = oneChunk ? buffer.data() : all.data();
            whole.size = oneChunk ? buffer.size() : all.size();
        }
        // The position is restored whether gathering succeeded or not, because next expects the
        // stream right behind the first chunk.
        stream.SetPosition(afterFirst);
    }
    bool first = true;
    // The first call hands out the chunk already read and checked. Each later call reads a chunk
    // header itself: a name other than IDAT raises the missing-IDAT error, and an early end of the
    // stream the invalid-header one.
    auto next = [&](const uint8_t*& data, size_t& n) {
        if (!first) {
            // The data must go on in another IDAT chunk.
            uint8_t head[8];
            ReadOrFail(stream, head, 8);
            // When next was used instead, the stream stays behind the last chunk it read; further
            // IDAT chunks are then skipped by the loader.
            if (std::memcmp(head + 4, "IDAT", 4) != 0) throw EPNGMissingMultipleIDAT();
            readChunk(GetU32BE(head));
        }
        first = false;
        data = buffer.data();
        n = buffer.size();
    };

    // Whatever follows the image inside the last chunk is not inflated.
    pngcodec::RowFn rowDone;
    pngcodec::SampleRowFn samplesDone;
    if (sampled) samplesDone = Owner().SampleReceiver;
    else if (streamed) rowDone = [&](int y) { Owner().RowReceiver(h->Pixels(), y); };
    // Inflated whole, the chunks after the first were read here.
    if (pngcodec::DecodeImage(info, Owner().GammaTable, h->Pixels(), next, rowDone, samplesDone, whole))
        stream.SetPosition(afterAll);
}

void TChunkIDAT::SaveToStream(TStream& stream) {
    TChunkIHDR* h = Owner().Header();
    if (!h) return;
    int written = 0;
    auto out = [&](const uint8_t* data, size_t size, bool final) {
        // An empty final buffer is dropped unless nothing has been written yet, so the file gets
        // at least one IDAT chunk.
        if (final && size == 0 && written > 0) return;
        // fromRawData does not copy, so the bytes need to last only for this call, in which they
        // are written out.
        WriteChunk(stream, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
        ++written;
    };
    // The header chunk has been saved by now, so a depth of 2 already reads 4 here and the
    // encoder's output agrees with the header written.
    pngcodec::ImageInfo info{h->Width, h->Height, h->BitDepth, h->ColorType, Owner().InterlaceMethod};
    if (const auto* trns = Owner().Chunks().ItemFromClass<TChunktRNS>(); trns && trns->HasColorKey) {
        info.hasColorKey = true;
        info.colorKey = trns->ColorKey;
    }
    pngcodec::EncodeImage(info, Owner().GammaTable, Owner().InverseGamma, h->Pixels(), Owner().Filters, Owner().CompressionLevel,
                          std::max<uint32_t>(Owner().MaxIdatSize, 1), out);
}

// IEND

TChunkIEND::TChunkIEND(TPNGImage& owner) : TChunk(owner) { name_ = ClassChunkName(); }

void TChunkIEND::SaveToStream(TStream& stream) {
    // Whatever data the chunk was loaded with are dropped, so the end marker is written empty.
    data_.clear();
    WriteChunk(stream, data_);
}

// ---- chunk registry

namespace {
using ChunkFactory = std::unique_ptr<TChunk> (*)(TPNGImage&);
// Ties a chunk name to the function that creates its class. A new chunk type needs an entry here,
// or its data are kept raw or refused as unknown.
struct ChunkClass {
    QByteArray name;
    ChunkFactory create;
};
template <typename T>
std::unique_ptr<TChunk> Make(TPNGImage& owner) {
    return std::make_unique<T>(owner);
}
const std::vector<ChunkClass>& ChunkClasses() {
    // The list is built on the first call, so it does not depend on the order in which static
    // objects of different source files are initialised.
    static const std::vector<ChunkClass> classes = {
        {TChunkIEND::ClassChunkName(), &Make<TChunkIEND>}, {TChunkIHDR::ClassChunkName(), &Make<TChunkIHDR>},
        {TChunkIDAT::ClassChunkName(), &Make<TChunkIDAT>}, {TChunkPLTE::ClassChunkName(), &Make<TChunkPLTE>},
        {TChunkgAMA::ClassChunkName(), &Make<TChunkgAMA>}, {TChunktRNS::ClassChunkName(), &Make<TChunktRNS>},
        {TChunktIME::ClassChunkName(), &Make<TChunktIME>}, {TChunktEXt::ClassChunkName(), &Make<TChunktEXt>},
    };
    return classes;
}
bool IsRegisteredChunk(const QByteArray& name) {
    return std::any_of(ChunkClasses().begin(), ChunkClasses().end(),
                       [&](const ChunkClass& c) { return c.name == name; });
}
} // namespace

std::unique_ptr<TChunk> CreatePngChunk(TPNGImage& owner, const QByteArray& name) {
    for (const ChunkClass& c : ChunkClasses())
        if (c.name == name) return c.create(owner);
    // An unlisted name gets a plain chunk that keeps its bytes unparsed and writes them back
    // unchanged.
    auto chunk = std::make_unique<TChunk>(owner);
    chunk->SetName(name);
    return chunk;
}

// The list takes ownership; the returned pointer is only borrowed and ends with the chunk.
TChunk* TPNGList::Add(std::unique_ptr<TChunk> chunk) {
    items_.push_back(std::move(chunk));
    return items_.back().get();
}

TChunk* TPNGList::Insert(int index, std::unique_ptr<TChunk> chunk) {
    // An index below 0 inserts at the front and one beyond the end appends. Inserting at 0 moves
    // the header away from the place where Header looks for it.
    index = std::clamp(index, 0, Count());
    return items_.insert(items_.begin() + index, std::move(chunk))->get();
}

// ---- the picture

TPNGImage::TPNGImage() { InitializeGamma(); }
TPNGImage::~TPNGImage() = default;

void TPNGImage::InitializeGamma() {
    for (int i = 0; i < 256; ++i) {
        GammaTable[size_t(i)] = uint8_t(i);
        InverseGamma[size_t(i)] = uint8_t(i);
    }
}

void TPNGImage::BuildGammaTables(uint32_t gamma) {
    // Zero would lead to a division by zero below; the tables stay as they are.
    if (gamma == 0) return;
    // Files of one maker share their gamma value: the powers of the last one are kept per thread.
    thread_local uint32_t lastGamma = 0;
    // The empty table is never used as it stands: lastGamma starts at 0, and a gamma of 0 has
    // returned above.
    thread_local std::array<uint8_t, 256> lastTable{};
    if (gamma != lastGamma) {
        // The stored value is gamma times 100000. For 100000 the exponent is 1 / 2.2, about
        // 0.4545, and sample 64 becomes 255 x (64 / 255)^0.4545, about 136. For 45455 the exponent
        // is practically 1 and the table is plain.
        const double exponent = 1.0 / (gamma / 100000.0 * 2.2);
        for (int i = 0; i < 256; ++i)
            lastTable[size_t(i)] = uint8_t(i == 0 ? 0 : std::clamp(Round(255.0 * std::pow(i / 255.0, exponent)), 0, 255));
        lastGamma = gamma;
    }
    GammaTable = lastTable;
    // Where several inputs share an output, the highest input wins because it is written last.
    // Outputs that no input reaches keep the entry they had.
    for (int i = 0; i < 256; ++i) InverseGamma[GammaTable[size_t(i)]] = uint8_t(i);
}

void TPNGImage::ClearChunks() { chunks_.Clear(); }

// The result is null unless the first chunk is an IHDR, so callers test it before use.
TChunkIHDR* TPNGImage::Header() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)); }

int TPNGImage::Width() const {
    TChunkIHDR* h = Header();
    return h ? int(h->Width) : 0;
}

int TPNGImage::Height() const {
    TChunkIHDR* h = Header();
    return h ? int(h->Height) : 0;
}

// The size is fixed by the header and the pixel block made from it, so both setters only raise.
void TPNGImage::SetWidth(int) { throw EPngError(Text(pnglang::EPNGCannotChangeSizeText)); }
void TPNGImage::SetHeight(int) { throw EPngError(Text(pnglang::EPNGCannotChangeSizeText)); }

uint8_t* TPNGImage::Scanline(int y) {
    TChunkIHDR* h = Header();
    // The bound is the height of the held block, not of the image: after loading with streamed
    // rows only row 0 exists.
    if (!h || y < 0 || y >= h->Pixels().height) return nullptr;
    return h->Pixels().Row(y);
}

uint8_t* TPNGImage::AlphaScanline(int y) {
    TChunkIHDR* h = Header();
    if (!h || y < 0 || y >= h->Pixels().height) return nullptr;
    return h->Pixels().AlphaRow(y);
}

bool TPNGImage::HasAlpha() const {
    TChunkIHDR* h = Header();
    if (!h) return false;
    // The plane test covers images whose colour type has no alpha but which were decoded with a
    // colour key.
    if (pngcodec::HasAlphaPlane(h->ColorType) || !h->Pixels().alpha.empty()) return true;  // or a colour key
    if (h->ColorType == COLOR_PALETTE) {
        // A palette image counts as having alpha only if some entry is not fully opaque; a tRNS
        // chunk of nothing but 255 does not make it so.
        if (auto* t = chunks_.ItemFromClass<TChunktRNS>())
            return std::any_of(t->PaletteAlpha.begin(), t->PaletteAlpha.end(), [](uint8_t a) { return a != 255; });
    }
    return false;
}

void TPNGImage::LoadFromFile(const QString& fileName) {
    // When ReadHeld returns false, the file is loaded through the base class instead.
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

void TPNGImage::LoadFromStream(TStream& stream) {
    // Chunks and gamma of an earlier picture go first, so they cannot affect this one. If loading
    // raises later, the chunks added until then stay in the list.
    ClearChunks();
    InitializeGamma();

    uint8_t sig[8];
    if (stream.Read(sig, 8) != 8 || std::memcmp(sig, kSignature, 8) != 0) throw EPNGInvalidFileHeader();

    bool hasIdat = false;
    for (;;) {
        uint8_t head[8];
        const int64_t got = stream.Read(head, 8);
        // Up to 3 stray bytes count as the end of the data, 4 to 7 as a damaged header. Reaching
        // the end without an IEND chunk is accepted as long as image data were found.
        if (got < 4) break;  // the data ends here
        if (got < 8) throw EPNGInvalidFileHeader();
        const uint32_t length = GetU32BE(head);
        const QByteArray name(reinterpret_cast<const char*>(head + 4), 4);
        CheckLength(stream, length);
        if (chunks_.Count() == 0 && name != "IHDR") throw EPNGIHDRNotFirst();

        // The first IDAT has already decoded the image, so those after it are only checked.
        if (name == "cHRM" || (name == "IDAT" && hasIdat)) {
            // Not kept; read through for the CRC all the same.
            TChunk skipped(*this);
            skipped.LoadFromStream(stream, name, length);
            continue;
        }
        if (name == "IHDR" && chunks_.Count() > 0) throw EPngInvalidIHDR();  // one header only

        // Bit 0x20 of the first letter marks a chunk as optional: 't' (0x74) in tEXt has it set,
        // 'I' (0x49) in IDAT has not. Unknown optional chunks are kept, while unknown required
        // ones end the loading.
        if (!IsRegisteredChunk(name) && !(uint8_t(name[0]) & 0x20)) throw EPNGUnknownCriticalChunk();
        std::unique_ptr<TChunk> chunk = CreatePngChunk(*this, name);
        // The chunk loads itself before it joins the list, so one that raises is discarded. The
        // header must be in the list before later chunks load, since they look it up through the
        // owner.
        chunk->LoadFromStream(stream, name, length);
        chunks_.Add(std::move(chunk));
        if (name == "IDAT") hasIdat = true;
        if (name == "IEND") break;
    }
    if (!hasIdat) throw EPNGNoImageData();
}

void TPNGImage::SaveToStream(TStream& stream) {
    stream.WriteBuffer(kSignature, 8);
    // List order is file order. The header must come first, as saving it may change the bit depth
    // and colour key that later chunks write.
    for (int i = 0; i < chunks_.Count(); ++i) chunks_.Item(i)->SaveToStream(stream);
}

void TPNGImage::Assign(const TGraphic& source) {
    if (auto* png = dynamic_cast<const TPNGImage*>(&source)) {
        png->AssignTo(*this);
        return;
    }
    TGraphic::Assign(source);
}

void TPNGImage::AssignTo(TPNGImage& dest) const {
    // Without this test, assigning a picture to itself would clear the very chunks it is about to
    // copy.
    if (&dest == this) return;
    dest.InterlaceMethod = InterlaceMethod;
    dest.MaxIdatSize = MaxIdatSize;
    dest.CompressionLevel = CompressionLevel;
    dest.Filters = Filters;
    // Both tables go along because the copied palette and pixels already have gamma applied, and
    // saving the copy must undo it.
    dest.GammaTable = GammaTable;
    dest.InverseGamma = InverseGamma;
    dest.ClearChunks();
    for (int i = 0; i < chunks_.Count(); ++i) {
        const TChunk* src = chunks_.Item(i);
        // Copies are created for dest, so their owner lookups reach the new picture. Keeping the
        // order leaves the header at index 0.
        std::unique_ptr<TChunk> copy = CreatePngChunk(dest, src->Name());
        copy->Assign(*src);
        dest.chunks_.Add(std::move(copy));
    }
}

void RegisterPngPictures() {
    RegisterPictureClass(QStringLiteral("PNG"), QStringLiteral("PNG"), QStringLiteral("Portable Network Graphics"),
                                 [] { return std::make_unique<TPNGImage>(); });
}

} // namespace glint
