/*
 * Reads GIF data into frames of colour indices with their extensions, builds frames from bitmaps,
 * and writes the picture back. Loading and saving go through giflib, whose callbacks work directly
 * on the caller's stream, so between two records the stream's position is exactly where parsing
 * stands, and the loader peeks and skips there itself. Extensions wait in a list until an image
 * arrives, which then takes them over. Images whose LZW codes start wider than eight bits take a
 * separate decoder that yields the same kind of frame. Once one frame is complete, damaged data
 * ends the loading instead of failing it. The functions at the end step over blocks by their
 * lengths alone, without giflib.
 */
#include "iconformats/gifimage.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "graphics/resampling.h"
#include "platform/codepage.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include <gif_lib.h>
#include <algorithm>
#include <array>
#include <cstring>

namespace glint {

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone() const {
    return std::make_unique<TGIFGraphicControlExtension>(*this);
}
std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone() const { return std::make_unique<TGIFAppExtNSLoop>(*this); }
std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone() const {
    return std::make_unique<TGIFCommentExtension>(*this);
}

// ---- frames ----

TGIFSubImage::TGIFSubImage(const TGIFSubImage& source)
    : Left(source.Left), Top(source.Top), Interlaced(source.Interlaced), ColorMap(source.ColorMap),
      width_(source.width_), height_(source.height_), pixels_(source.pixels_) {
    // The list owns its extensions through unique_ptr, which cannot be copied, so each one is
    // cloned; changing the copy's delay or comment leaves the source frame as it was.
    for (const auto& e : source.extensions_) extensions_.push_back(e->Clone());
}

void TGIFSubImage::SetSize(int width, int height) {
    // The product is taken in 64 bits because two 16-bit sides such as 65535 x 65535 overflow an
    // int. A frame of exactly the limit, for example 8192 x 4096, still passes.
    if (width < 0 || height < 0 || int64_t(width) * height > MaxGifPixels)
        throw EGIFError(QStringLiteral("GIF frame of %1 x %2 pixels is too large").arg(width).arg(height));
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), 0);
}

void TGIFSubImage::AddExtension(std::unique_ptr<TGIFExtension> extension) {
    extensions_.push_back(std::move(extension));
}

void TGIFSubImage::InsertExtension(int index, std::unique_ptr<TGIFExtension> extension) {
    // An index out of range is moved to the nearest end: -1 inserts in front, and anything past
    // the count appends.
    index = std::clamp(index, 0, ExtensionCount());
    extensions_.insert(extensions_.begin() + index, std::move(extension));
}

TGIFGraphicControlExtension* TGIFSubImage::GraphicControl() const {
    // The extension stays owned by the frame, so the pointer holds only until that extension is
    // removed or the frame goes.
    for (const auto& e : extensions_)
        if (e->Kind() == TGIFExtensionKind::GraphicControl) return static_cast<TGIFGraphicControlExtension*>(e.get());
    return nullptr;
}

void TGIFSubImage::Assign(const TBitmap& bitmap) {
    const TPixelFormat format = bitmap.PixelFormat();
    if (format != pf1bit && format != pf4bit && format != pf8bit) {
        // Deeper pixels have no palette to take over, so a reduced copy goes through this same
        // method once more and then takes the indexed path below.
        TBitmap reduced;
        ReduceTo256Colors(bitmap, reduced, false, 1, false);
        Assign(reduced);
        return;
    }
    SetSize(bitmap.Width(), bitmap.Height());
    for (int y = 0; y < height_; ++y) {
        const uint8_t* src = bitmap.ScanLine(y);
        uint8_t* dst = Row(y);
        // In 4-bit rows the left pixel of a pair is the high half: x = 5 reads the low half of
        // byte 2. In 1-bit rows the leftmost pixel is the top bit: x = 10 reads byte 1 shifted
        // right by 5.
        if (format == pf8bit) std::memcpy(dst, src, size_t(width_));
        else if (format == pf4bit)
            for (int x = 0; x < width_; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        else
            for (int x = 0; x < width_; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
    }
    ColorMap.clear();
    // Only the three colour bytes are kept, as in maps read from a file. SaveToStream compares
    // whole maps, so a differing top byte would make equal palettes look different.
    for (TColor c : bitmap.PaletteColors()) ColorMap.push_back(c & 0xFFFFFF);
}

void TGIFSubImage::AssignWithMask(const TBitmap& bitmap, const TBitmap& mask) {
    Assign(bitmap);
    // Marks the pixels to become transparent. A mask smaller than the bitmap leaves the pixels
    // beyond its edges opaque.
    std::vector<bool> clear(pixels_.size(), false);
    bool any = false;
    for (int y = 0; y < height_ && y < mask.Height(); ++y)
        for (int x = 0; x < width_ && x < mask.Width(); ++x)
            if ((ReadColor(mask, x, y) & 0xFFFFFF) != 0) clear[size_t(y) * size_t(width_) + size_t(x)] = any = true;
    // Without a marked pixel the palette gets no extra entry and no graphic control extension is
    // added.
    if (!any) return;

    // Masked pixels are left out of the count, since their indices are overwritten below; a colour
    // used only beneath the mask therefore counts as free.
    std::array<int64_t, 256> uses{};
    for (size_t i = 0; i < pixels_.size(); ++i)
        if (!clear[i]) ++uses[pixels_[i]];
    int index = -1;
    // With room in the map a new last entry serves: a 16-colour frame gets index 16. Its black is
    // a placeholder, as pixels of this index are not drawn.
    if (ColorMap.size() < 256) {
        index = int(ColorMap.size());
        ColorMap.push_back(clBlack);
    } else {
        // A palette entry the opaque pixels leave free, else the rarest one, whose pixels move to
        // their nearest remaining colour: transparency is never dropped.
        index = int(std::min_element(uses.begin(), uses.end()) - uses.begin());
        // The minimum is above zero only when the opaque pixels use all 256 entries. Otherwise the
        // chosen entry is free and no pixel has to move.
        if (uses[size_t(index)] > 0) {
            const TColor freed = ColorMap[size_t(index)];
            int nearest = index == 0 ? 1 : 0;
            // -1 means that nothing has been compared yet. The distance is the sum of the squared
            // channel differences: (10, 0, 0) to (13, 4, 0) gives 9 + 16 = 25. On a tie the lower
            // index stays.
            int64_t best = -1;
            for (int i = 0; i < 256; ++i) {
                if (i == index) continue;
                int64_t d = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int64_t c = int64_t((ColorMap[size_t(i)] >> shift) & 0xFF) - int64_t((freed >> shift) & 0xFF);
                    d += c * c;
                }
                if (best < 0 || d < best) best = d, nearest = i;
            }
            for (size_t i = 0; i < pixels_.size(); ++i)
                if (!clear[i] && pixels_[i] == index) pixels_[i] = uint8_t(nearest);
        }
    }
    // No opaque pixel holds this index any more, so from here on it stands for masked pixels
    // alone.
    for (size_t i = 0; i < pixels_.size(); ++i)
        if (clear[i]) pixels_[i] = uint8_t(index);
    // An existing control extension is reused, so its delay and disposal survive and the frame
    // does not end up with two.
    TGIFGraphicControlExtension* gce = GraphicControl();
    if (!gce) {
        AddExtension(std::make_unique<TGIFGraphicControlExtension>());
        gce = GraphicControl();
    }
    gce->Transparent = true;
    gce->TransparentColorIndex = index;
}

// ---- the picture ----

void TGIFImage::SetWidth(int width) { width_ = std::clamp(width, 0, 65535); }
void TGIFImage::SetHeight(int height) { height_ = std::clamp(height, 0, 65535); }

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> image) {
    images_.push_back(std::move(image));
    return ImageCount() - 1;
}

void TGIFImage::Clear() {
    images_.clear();
    GlobalColorMap.clear();
    BackgroundColorIndex = 0;
    width_ = height_ = 0;
}

void TGIFImage::Assign(const TGraphic& source) {
    const auto* gif = dynamic_cast<const TGIFImage*>(&source);
    if (!gif) RefuseAssign(source.ClassName());
    // Has to come before Clear, which would otherwise empty the very picture that is being copied.
    if (gif == this) return;
    Clear();
    width_ = gif->width_;
    height_ = gif->height_;
    GlobalColorMap = gif->GlobalColorMap;
    BackgroundColorIndex = gif->BackgroundColorIndex;
    for (const auto& image : gif->images_) images_.push_back(std::make_unique<TGIFSubImage>(*image));
}

namespace {

// UserData is the stream pointer handed to DGifOpen. giflib takes a count below the requested one
// as a read failure, so a short read needs no handling here.
int ReadFromStream(GifFileType* gif, GifByteType* buffer, int count) {
    return int(static_cast<TStream*>(gif->UserData)->Read(buffer, count));
}

int WriteToStream(GifFileType* gif, const GifByteType* buffer, int count) {
    return int(static_cast<TStream*>(gif->UserData)->Write(buffer, count));
}

[[noreturn]] void RaiseGif(int error) {
    // GifErrorString returns null for a code it does not know, hence the fallback text.
    const char* text = GifErrorString(error);
    throw EGIFError(QStringLiteral("GIF image: %1").arg(QString::fromLatin1(text ? text : "unknown error")));
}

TGIFColorMap MapFrom(const ColorMapObject* map) {
    TGIFColorMap result;
    if (!map || !map->Colors) return result;
    // Red goes to the lowest byte: the entry 255, 128, 0 becomes 0x0080FF.
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
        result.push_back(TColor(map->Colors[i].Red) | TColor(map->Colors[i].Green) << 8 |
                         TColor(map->Colors[i].Blue) << 16);
    return result;
}

// Closes a giflib handle on every way out.
struct TGifCloser {
    GifFileType* gif = nullptr;
    bool decoding = true;
    // The two directions need different close functions, so decoding must be set to false before
    // an encoder handle is stored. A null handle, after a failed open or an explicit close, is
    // left alone.
    ~TGifCloser() {
        int error = 0;
        if (gif) decoding ? DGifCloseFile(gif, &error) : EGifCloseFile(gif, &error);
    }
};

// The extension's sub-blocks, after the first one giflib has handed out.
QByteArray ReadExtensionRest(GifFileType* gif) {
    QByteArray rest;
    GifByteType* block = nullptr;
    for (;;) {
        // giflib returns each sub-block as a length byte followed by the data, and a null block at
        // the terminator. Reading up to that null leaves the stream at the next record.
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) RaiseGif(gif->Error);
        if (!block) return rest;
        rest.append(reinterpret_cast<const char*>(block + 1), block[0]);
    }
}

std::unique_ptr<TGIFExtension> ReadExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) RaiseGif(gif->Error);
    // The bytes are copied at once because block points into a buffer of the handle that the next
    // call overwrites. A null block means the extension was empty and its terminator is already
    // consumed; asking for more would eat into the next record.
    const QByteArray first = block ? QByteArray(reinterpret_cast<const char*>(block + 1), block[0]) : QByteArray();
    const QByteArray rest = block ? ReadExtensionRest(gif) : QByteArray();
    if (code == GRAPHICS_EXT_FUNC_CODE) {
        GraphicsControlBlock gcb;
        // A control block of any other length than four bytes is dropped: null tells the caller to
        // go on without it.
        if (first.size() != 4 ||
            DGifExtensionToGCB(4, reinterpret_cast<const GifByteType*>(first.constData()), &gcb) == GIF_ERROR)
            return nullptr;
        auto e = std::make_unique<TGIFGraphicControlExtension>();
        e->Delay = gcb.DelayTime;
        e->Disposal = gcb.DisposalMode;
        e->UserInput = gcb.UserInputFlag;
        e->Transparent = gcb.TransparentColor != NO_TRANSPARENT_COLOR;
        // giflib reports a missing transparent colour as a negative index; the field then holds 0
        // and counts only together with Transparent.
        e->TransparentColorIndex = e->Transparent ? gcb.TransparentColor : 0;
        return e;
    }
    if (code == APPLICATION_EXT_FUNC_CODE) {
        // The sub-block after the name is the id 1 and a 16-bit count, low byte first: 1, 0x2C,
        // 0x01 means 300 loops. Both names become the same kind of extension, which WriteExtension
        // writes as NETSCAPE2.0.
        if ((first == "NETSCAPE2.0" || first == "ANIMEXTS1.0") && rest.size() >= 3 && rest[0] == 1) {
            auto e = std::make_unique<TGIFAppExtNSLoop>();
            e->Loops = uint8_t(rest[1]) | uint8_t(rest[2]) << 8;
            return e;
        }
        return nullptr;
    }
    if (code == COMMENT_EXT_FUNC_CODE) {
        auto e = std::make_unique<TGIFCommentExtension>();
        // The sub-blocks are joined before the text is split, so a line that crosses a 255-byte
        // boundary stays in one piece.
        QString text = FromCp1252(first + rest);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        e->Text = text.split(u'\n');
        return e;
    }
    return nullptr;
}

// Reads the frame's rows (interlaced ones in their four passes). False when the data is damaged.
bool ReadFrameRows(GifFileType* gif, TGIFSubImage& image) {
    const int w = image.Width(), h = image.Height();
    // A frame without pixels has no row to ask for, yet its compressed data is in the stream. The
    // raw blocks are read to their terminator so that the next record is found.
    if (w == 0 || h == 0) {
        int codeSize = 0;
        GifByteType* block = nullptr;
        if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
        while (block)
            if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
        return true;
    }
    if (!image.Interlaced) {
        for (int y = 0; y < h; ++y)
            if (DGifGetLine(gif, image.Row(y), w) == GIF_ERROR) return false;
        return true;
    }
    // Each pass has its own first row and step. With ten rows the order is 0, 8, then 4, then 2,
    // 6, then 1, 3, 5, 7, 9, so each row is filled once and the frame is stored top to bottom.
    static constexpr int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = offsets[pass]; y < h; y += steps[pass])
            if (DGifGetLine(gif, image.Row(y), w) == GIF_ERROR) return false;
    return true;
}

// The LZW minimum code size of the image whose descriptor starts at the stream's position (just
// after its ','), or -1 when the data ends first; the position is kept.
int PeekCodeSize(TStream& stream) {
    const int64_t at = stream.Position();
    int size = -1;
    uint8_t d[9];
    if (stream.Read(d, 9) == 9) {
        // Bit 7 of the flags announces a local map of 2 << n entries, n being the low three bits:
        // flags 0x87 mean 256 entries, or 768 bytes to step over. The code size follows, so at
        // least one byte more than the table must remain.
        const int64_t table = (d[8] & 0x80) ? 3 * (int64_t(2) << (d[8] & 7)) : 0;
        uint8_t b = 0;
        if (table < stream.Remaining() && (stream.Seek(table, TSeekOrigin::soCurrent), stream.Read(&b, 1) == 1))
            size = b;
    }
    stream.SetPosition(at);
    return size;
}

// The bits of an image's data sub-blocks, least significant first.
class TLzwBits {
public:
    explicit TLzwBits(TStream& stream) : stream_(stream) {}
    // The next code of size bits; -1 at the end of the data.
    int Next(int size) {
        // Codes may straddle bytes and sub-blocks, so leftover bits stay in bits_. For 10-bit
        // codes the bytes 0x05, 0x02 give 0x205 = 517 and leave six bits. With codes of at most 12
        // bits no more than 19 bits are held at once, which fits the 32-bit buffer.
        while (count_ < size) {
            if (left_ == 0 && !NextBlock()) return -1;
            uint8_t b = 0;
            if (stream_.Read(&b, 1) != 1) {
                ended_ = true;
                return -1;
            }
            --left_;
            bits_ |= uint32_t(b) << count_;
            count_ += 8;
        }
        const int code = int(bits_ & ((1u << size) - 1));
        bits_ >>= size;
        count_ -= size;
        return code;
    }
    // Reads past the remaining sub-blocks and the terminator; false when the data ends first.
    bool Finish() {
        // Moves the stream behind the image even when decoding stopped early. Only a zero-length
        // block sets terminated_, so data that just stops gives false, while a terminator already
        // met by Next still gives true.
        while (!ended_) {
            if (left_ > 0) {
                if (stream_.Remaining() < left_) return false;
                stream_.Seek(left_, TSeekOrigin::soCurrent);
                left_ = 0;
            }
            if (!NextBlock()) break;
        }
        return terminated_;
    }

private:
    bool NextBlock() {
        if (ended_) return false;
        uint8_t size = 0;
        if (stream_.Read(&size, 1) != 1) {
            ended_ = true;
            return false;
        }
        if (size == 0) {
            ended_ = terminated_ = true;
            return false;
        }
        left_ = size;
        return true;
    }

    TStream& stream_;
    uint32_t bits_ = 0;
    int count_ = 0;
    int64_t left_ = 0;
    bool ended_ = false, terminated_ = false;
};

// An image whose LZW codes start wider than giflib takes (a minimum code size of 9 to 11, which
// GIF allows up to the 12-bit code limit), read after its ',' by our own decoder. False when its
// data is damaged or ends before every pixel.
bool ReadWideCodeImage(TStream& stream, TGIFSubImage& image, TGIFColorMap& colors) {
    uint8_t d[9];
    if (stream.Read(d, 9) != 9) return false;
    image.Left = d[0] | d[1] << 8;
    image.Top = d[2] | d[3] << 8;
    const int w = d[4] | d[5] << 8, h = d[6] | d[7] << 8;
    image.Interlaced = (d[8] & 0x40) != 0;
    colors.clear();
    if (d[8] & 0x80) {
        const int count = 2 << (d[8] & 7);
        std::vector<uint8_t> table(size_t(count) * 3);
        if (stream.Read(table.data(), int64_t(table.size())) != int64_t(table.size())) return false;
        for (int i = 0; i < count; ++i)
            colors.push_back(TColor(table[size_t(3 * i)]) | TColor(table[size_t(3 * i + 1)]) << 8 |
                             TColor(table[size_t(3 * i + 2)]) << 16);
    }
    uint8_t minSize = 0;
    // The upper limit of 11 keeps the first code width at 12 bits and leaves room for table
    // entries: the clear code is then 2048 and the first free entry 2050.
    if (stream.Read(&minSize, 1) != 1 || minSize < 2 || minSize > 11) return false;
    // SetSize may raise EGIFError for an oversized frame; LoadFromStream handles that like other
    // damaged data.
    image.SetSize(w, h);

    // With a minimum size of 9, codes 0 to 511 are literals, 512 clears, 513 ends, the first new
    // entry is 514 and codes start 10 bits wide.
    const int clear = 1 << minSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    // Each entry's prefix is smaller than its own number, so a chain cannot loop and is shorter
    // than the table; the stack of 4097 holds the longest one plus the extra pixel of the code ==
    // next case.
    std::vector<uint8_t> suffix(4096), stack(4097);
    for (int i = 0; i < clear; ++i) suffix[size_t(i)] = uint8_t(i);
    int size = minSize + 1, next = clear + 2, previous = -1;
    uint8_t first = 0;
    const int64_t total = int64_t(w) * h;
    int64_t done = 0;
    // Decoded pixels go to their rows in the order of the passes.
    static constexpr int offsets[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    int pass = 0, y = 0, x = 0;
    auto put = [&](uint8_t v) {
        // The last string may run past the frame; its surplus pixels are dropped instead of being
        // written beyond the rows.
        if (done >= total) return;
        image.Row(y)[x] = v;
        ++done;
        if (++x < w) return;
        x = 0;
        // Passes that have no row in a low frame are skipped: with three rows, row 0 leads to 8,
        // pass 1 would start at 4, and pass 2 goes on at row 2.
        y += image.Interlaced ? steps[pass] : 1;
        while (image.Interlaced && y >= h && pass < 3) y = offsets[++pass];
    };
    TLzwBits bits(stream);
    while (done < total) {
        const int code = bits.Next(size);
        if (code < 0 || code == end) break;
        if (code == clear) {
            // The table needs no wiping: setting next back makes the old entries unreachable, and
            // previous = -1 demands a literal as the next code.
            size = minSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        // The first code after a start or a clear has no predecessor, so it must be a literal and
        // adds no entry.
        if (previous < 0) {
            if (code >= clear) return false;
            // Rows hold 8-bit indices, so a wider literal keeps its low byte: 300 becomes 44.
            first = uint8_t(code);
            put(first);
            previous = code;
            continue;
        }
        if (code > next || (code == next && next >= 4096)) return false;
        size_t depth = 0;
        int walk = code;
        // The code names the entry that this very step is about to define: the previous string
        // followed by its own first pixel. That pixel is pushed first because the stack empties
        // backwards. After literal 7, code 514 as the next free entry yields 7, 7.
        if (code == next) {
            stack[depth++] = first;
            walk = previous;
        }
        // Follows the prefixes down to a literal, collecting the pixels last to first; popping
        // them restores their order.
        while (walk >= clear) {
            stack[depth++] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        first = uint8_t(walk);
        stack[depth++] = first;
        while (depth > 0) put(stack[--depth]);
        // A full table takes no more entries, but its codes go on decoding at 12 bits until a
        // clear code.
        if (next < 4096) {
            prefix[size_t(next)] = uint16_t(previous);
            suffix[size_t(next)] = first;
            ++next;
            // The width grows as soon as the next number no longer fits: at 10 bits, adding entry
            // 1023 makes next 1024 and the following code is read with 11 bits.
            if (next == (1 << size) && size < 12) ++size;
        }
        previous = code;
    }
    // Finish comes first so that the stream is moved past the data whether or not all pixels
    // arrived.
    return bits.Finish() && done == total;
}

// Stray zero bytes between blocks are skipped; false at the end of the data.
bool SkipZeros(TStream& stream) {
    uint8_t b = 0;
    do {
        if (stream.Read(&b, 1) != 1) return false;
    } while (b == 0);
    // Steps back onto the non-zero byte, because giflib has to read it as the record type.
    stream.Seek(-1, TSeekOrigin::soCurrent);
    return true;
}

} // namespace

void TGIFImage::LoadFromFile(const QString& fileName) {
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

void TGIFImage::LoadFromStream(TStream& stream) {
    // The old picture is gone from here on, even when the load then fails.
    Clear();
    int error = 0;
    TGifCloser closer;
    closer.gif = DGifOpen(&stream, ReadFromStream, &error);
    GifFileType* gif = closer.gif;
    if (!gif) RaiseGif(error);
    // Checked before any frame memory is taken; the header's two 16-bit sides could multiply to
    // over four thousand million.
    if (int64_t(gif->SWidth) * gif->SHeight > MaxGifPixels)
        throw EGIFError(QStringLiteral("GIF image of %1 x %2 pixels is too large").arg(gif->SWidth).arg(gif->SHeight));
    width_ = gif->SWidth;
    height_ = gif->SHeight;
    GlobalColorMap = MapFrom(gif->SColorMap);
    BackgroundColorIndex = gif->SBackGroundColor;

    // Extensions precede the image they belong to, so they are collected here and handed to the
    // next frame that decodes completely.
    std::vector<std::unique_ptr<TGIFExtension>> pending;
    int64_t total = 0;
    try {
        while (SkipZeros(stream)) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(gif, &type) == GIF_ERROR) RaiseGif(gif->Error);
            if (type == TERMINATE_RECORD_TYPE) break;
            if (type == EXTENSION_RECORD_TYPE) {
                if (auto e = ReadExtension(gif)) {
                    // Of two graphic control blocks before one image the later counts, as browsers
                    // show it; blocks after the last image belong to no frame.
                    if (e->Kind() == TGIFExtensionKind::GraphicControl)
                        std::erase_if(pending, [](const auto& p) { return p->Kind() == TGIFExtensionKind::GraphicControl; });
                    pending.push_back(std::move(e));
                }
                continue;
            }
            if (type != IMAGE_DESC_RECORD_TYPE) RaiseGif(D_GIF_ERR_WRONG_RECORD);
            // The look ahead has to come before DGifGetImageDesc, which reads the code size itself
            // and fails above 8. The position is still just behind the ',' here, where both
            // decoders expect it.
            if (const int codeSize = PeekCodeSize(stream); codeSize > 8 && codeSize <= 11) {
                auto image = std::make_unique<TGIFSubImage>();
                TGIFColorMap colors;
                const int64_t at = stream.Position();
                uint8_t d[9];
                if (stream.Read(d, 9) != 9) RaiseGif(D_GIF_ERR_READ_FAILED);
                stream.SetPosition(at);
                const int64_t pixels = int64_t(d[4] | d[5] << 8) * (d[6] | d[7] << 8);
                // Small frames are charged 4096 pixels, so at most 2^27 / 4096 = 32768 frames fit
                // in one file. The charge comes before the frame's memory is allocated. Passing
                // the limit raises inside the try block, so the frames read so far are kept and
                // the rest is cut off.
                total += std::max(pixels, GifFrameCharge);
                if (total > MaxGifTotalPixels)
                    throw EGIFError(QStringLiteral("GIF image: its frames together hold too many pixels"));
                // A frame that fails is discarded with its local pointer and never joins images_.
                // Without an earlier frame the load fails; otherwise it ends here with what it
                // has.
                if (!ReadWideCodeImage(stream, *image, colors)) {
                    if (images_.empty()) RaiseGif(D_GIF_ERR_IMAGE_DEFECT);
                    break;
                }
                image->ColorMap = std::move(colors);
                for (auto& e : pending) image->AddExtension(std::move(e));
                pending.clear();
                images_.push_back(std::move(image));
                continue;
            }
            if (DGifGetImageDesc(gif) == GIF_ERROR) RaiseGif(gif->Error);
            // giflib keeps a record of every frame it met; we keep our own, so memory stays flat.
            GifFreeSavedImages(gif);
            // The count must go back together with the list, because giflib stores its next record
            // at index ImageCount of a newly made list.
            gif->ImageCount = 0;
            const GifImageDesc& desc = gif->Image;
            const int64_t pixels = int64_t(desc.Width) * desc.Height;
            total += std::max(pixels, GifFrameCharge);
            if (total > MaxGifTotalPixels)
                throw EGIFError(QStringLiteral("GIF image: its frames together hold too many pixels"));
            auto image = std::make_unique<TGIFSubImage>();
            image->SetSize(desc.Width, desc.Height);
            image->Left = desc.Left;
            image->Top = desc.Top;
            image->Interlaced = desc.Interlace;
            image->ColorMap = MapFrom(desc.ColorMap);
            if (!ReadFrameRows(gif, *image)) {
                if (images_.empty()) RaiseGif(gif->Error);
                break;
            }
            for (auto& e : pending) image->AddExtension(std::move(e));
            pending.clear();
            images_.push_back(std::move(image));
        }
    } catch (const EGIFError&) {
        // A damaged block after good frames ends the picture; without a frame the file is unusable.
        if (images_.empty()) throw;
    }
    // Reached without a frame when the trailer or the end of the data follows the header and
    // extensions directly.
    if (images_.empty()) throw EGIFError(QStringLiteral("GIF image holds no frame"));
}

namespace {

struct TGifMap {
    ColorMapObject* map = nullptr;
    explicit TGifMap(const TGIFColorMap& colors) {
        // An empty map leaves the pointer null, which giflib takes as no colour map.
        if (colors.empty()) return;
        // giflib accepts only powers of two, so the count is rounded up and the rest stays black:
        // 5 colours become 8 entries, a single one becomes 2.
        const int count = 1 << GifBitSize(int(std::min<size_t>(colors.size(), 256)));
        std::vector<GifColorType> entries(size_t(count), GifColorType{0, 0, 0});
        for (size_t i = 0; i < colors.size() && i < 256; ++i)
            entries[i] = GifColorType{uint8_t(colors[i]), uint8_t(colors[i] >> 8), uint8_t(colors[i] >> 16)};
        map = GifMakeMapObject(count, entries.data());
        if (!map) throw EOutOfResources(QStringLiteral("Out of memory"));
    }
    ~TGifMap() { GifFreeMapObject(map); }
    // A copy would free the same map a second time.
    TGifMap(const TGifMap&) = delete;
    TGifMap& operator=(const TGifMap&) = delete;
};

void Check(GifFileType* gif, int result) {
    if (result == GIF_ERROR) RaiseGif(gif->Error);
}

void WriteExtension(GifFileType* gif, const TGIFExtension& extension) {
    switch (extension.Kind()) {
    case TGIFExtensionKind::GraphicControl: {
        const auto& e = static_cast<const TGIFGraphicControlExtension&>(extension);
        GraphicsControlBlock gcb;
        // The file has three bits for the disposal; the delay and the transparent index below are
        // likewise fitted to 16 and 8 bits.
        gcb.DisposalMode = e.Disposal & 7;
        gcb.UserInputFlag = e.UserInput;
        gcb.DelayTime = std::clamp(e.Delay, 0, 65535);
        gcb.TransparentColor = e.Transparent ? std::clamp(e.TransparentColorIndex, 0, 255) : NO_TRANSPARENT_COLOR;
        GifByteType bytes[4];
        EGifGCBToExtension(&gcb, bytes);
        Check(gif, EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes));
        break;
    }
    case TGIFExtensionKind::Loop: {
        const int loops = std::clamp(static_cast<const TGIFAppExtNSLoop&>(extension).Loops, 0, 65535);
        const GifByteType sub[3] = {1, GifByteType(loops & 0xFF), GifByteType(loops >> 8)};
        Check(gif, EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE));
        Check(gif, EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"));
        Check(gif, EGifPutExtensionBlock(gif, 3, sub));
        Check(gif, EGifPutExtensionTrailer(gif));
        break;
    }
    case TGIFExtensionKind::Comment: {
        const QByteArray text = ToCp1252(static_cast<const TGIFCommentExtension&>(extension).Text.join(u"\r\n"));
        Check(gif, EGifPutExtensionLeader(gif, COMMENT_EXT_FUNC_CODE));
        // A sub-block's length is one byte, so the text goes out in pieces of at most 255: 600
        // bytes become 255, 255 and 90.
        for (qsizetype at = 0; at < text.size(); at += 255)
            Check(gif, EGifPutExtensionBlock(gif, int(std::min<qsizetype>(255, text.size() - at)), text.constData() + at));
        Check(gif, EGifPutExtensionTrailer(gif));
        break;
    }
    }
}

} // namespace

void TGIFImage::SaveToStream(TStream& stream) {
    // Works on copies, so saving leaves the picture's own size alone. A 100 pixel wide screen with
    // a 50 pixel wide frame at 80 is written 130 wide.
    int width = width_, height = height_;
    bool outside = false;
    for (const auto& image : images_) {
        outside |= image->Left < 0 || image->Top < 0;
        width = std::max(width, image->Left + image->Width());
        height = std::max(height, image->Top + image->Height());
    }
    // Positions and sizes are unsigned 16-bit fields. The check stands before the encoder is
    // opened, so a refused picture writes nothing to the stream.
    if (outside || width > 65535 || height > 65535) throw EGIFError(QStringLiteral("GIF image: a frame lies outside the screen"));
    const TGIFColorMap& globalColors = !GlobalColorMap.empty() || images_.empty() ? GlobalColorMap
                                                                                   : images_.front()->ColorMap;
    const TGifMap global(globalColors);

    int error = 0;
    TGifCloser closer;
    closer.decoding = false;
    closer.gif = EGifOpen(&stream, WriteToStream, &error);
    GifFileType* gif = closer.gif;
    if (!gif) RaiseGif(error);
    // Has to precede EGifPutScreenDesc, which writes the signature containing the version.
    EGifSetGifVersion(gif, true);
    Check(gif, EGifPutScreenDesc(gif, width, height, 8, std::clamp(BackgroundColorIndex, 0, 255), global.map));
    for (const auto& image : images_) {
        for (int i = 0; i < image->ExtensionCount(); ++i) WriteExtension(gif, image->Extension(i));
        // An equal map is passed as none, and the reader then falls back on the global one; that
        // saves up to 768 bytes a frame.
        const TGifMap local(image->ColorMap == globalColors ? TGIFColorMap() : image->ColorMap);
        if (!local.map && !global.map) throw EGIFError(QStringLiteral("GIF image: a frame has no colour map"));
        // giflib drops the previous frame's map copy unfreed when a frame comes without one.
        if (!local.map && gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        // Rows are written top to bottom and the descriptor says not interlaced, whatever the
        // frame's Interlaced flag holds.
        Check(gif, EGifPutImageDesc(gif, image->Left, image->Top, image->Width(), image->Height(), false, local.map));
        for (int y = 0; y < image->Height(); ++y) Check(gif, EGifPutLine(gif, image->Row(y), image->Width()));
    }
    // Cleared first, because EGifCloseFile frees the handle and the closer must not close it
    // again. The explicit close is there to report a failure while finishing the file, and its
    // code comes through error since gif is gone by then.
    closer.gif = nullptr;
    if (EGifCloseFile(gif, &error) == GIF_ERROR) RaiseGif(error);
}

// ---- block walking ----

namespace {

uint8_t ReadGifByte(TStream& stream) {
    uint8_t b = 0;
    if (stream.Read(&b, 1) != 1) throw EGIFError(QStringLiteral("GIF image: unexpected end of data"));
    return b;
}

void SkipGifBytes(TStream& stream, int64_t count) {
    // Compared before seeking, so a length that reaches past the end is reported here instead of
    // moving the position beyond the data.
    if (count > stream.Remaining())
        throw EGIFError(QStringLiteral("GIF image: unexpected end of data"));
    stream.Seek(count, TSeekOrigin::soCurrent);
}

void SkipSubBlocks(TStream& stream) {
    // Each sub-block begins with its length, and length zero ends the chain; the stream is left
    // just behind that zero.
    for (uint8_t size = ReadGifByte(stream); size != 0; size = ReadGifByte(stream)) SkipGifBytes(stream, size);
}

} // namespace

void ReadGifHeader(TStream& stream) {
    char signature[6];
    // Only the three letters are compared, so the version digits do not matter.
    if (stream.Read(signature, 6) != 6 || std::memcmp(signature, "GIF", 3) != 0)
        throw EGIFError(QStringLiteral("GIF image: not a GIF file"));
    // Steps over the screen's width and height; the two bytes after the flags are the background
    // index and the aspect ratio.
    SkipGifBytes(stream, 4);
    const uint8_t flags = ReadGifByte(stream);
    SkipGifBytes(stream, 2);
    // The low three bits n give 2 << n entries of three bytes: n = 7 means 768 bytes, n = 0 means
    // 6.
    if (flags & 0x80) SkipGifBytes(stream, 3 * (int64_t(2) << (flags & 7)));
}

void SkipGifBlock(TStream& stream, uint8_t introducer) {
    if (introducer == 0x21) {
        ReadGifByte(stream);  // label
        SkipSubBlocks(stream);
    } else if (introducer == 0x2C) {
        // The frame's position and size, four 16-bit values, come before the flags.
        SkipGifBytes(stream, 8);
        const uint8_t flags = ReadGifByte(stream);
        if (flags & 0x80) SkipGifBytes(stream, 3 * (int64_t(2) << (flags & 7)));
        ReadGifByte(stream);  // code size
        SkipSubBlocks(stream);
    } else {
        // The trailer 0x3B and stray zero bytes end up here too, so a caller has to deal with them
        // before calling.
        throw EGIFError(QStringLiteral("GIF image: unknown block 0x%1").arg(introducer, 2, 16, QLatin1Char('0')));
    }
}

void RegisterGifPictures() {
    RegisterPictureClass(QStringLiteral("GIF"), QStringLiteral("GIF"), QStringLiteral("GIF Image"),
                                 [] { return std::make_unique<TGIFImage>(); });
}

} // namespace glint
