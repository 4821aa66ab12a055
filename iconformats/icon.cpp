// The icon and its image list: insertion, transfer, building images from bitmaps, sorting, the
// choice of the best image and loading from resource modules.
#include "iconformats/icon.h"
#include "platform/mappedbytes.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/resourcemodule.h"
#include "platform/colormatch.h"
#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/propertystream.h"
#include "platform/bitmap.h"
#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstring>
#include <optional>

namespace glint {

namespace {

[[noreturn]] void InvalidBitmap() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// White in a mask bitmap of any format: the colour nearer to white than to black.
bool WhiteInMask(const TBitmap& mask, int x, int y) {
    // Compares squared distances to white and to black, which comes down to r + g + b being 383 or
    // more: grey 127 (381) counts as black, grey 128 (384) as white.
    const TColor c = ReadColor(mask, x, y);
    const int r = c & 255, g = (c >> 8) & 255, b = (c >> 16) & 255;
    return r * r + g * g + b * b > (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
}

// A 1-bit mask with black at index 0 and white at 1: its bits are the mask as they stand.
bool PlainMask(const TBitmap& mask) {
    // Byte 3 of the palette entries is ignored. Both colours and their order must match, because
    // the callers copy the bits without looking at the palette again.
    return mask.PixelFormat() == pf1bit && mask.PaletteSize() == 2 && (mask.ColorTable()[0] & 0xFFFFFF) == 0 &&
           (mask.ColorTable()[1] & 0xFFFFFF) == 0xFFFFFF;
}

// The first w bits of a plain mask row as whole bytes; the bits past them clear.
void CopyMaskRow(uint8_t* d, const uint8_t* s, int w) {
    std::memcpy(d, s, size_t(w / 8));
    // Pixels start at the high bit. For w = 10 one whole byte is copied and the next is masked
    // with C0, keeping its first two pixels.
    if (w % 8) d[w / 8] = uint8_t(s[w / 8] & (0xFF00 >> (w % 8)));
}

// The mask as a 1-bit black-and-white bitmap of the given size (pixels outside it are black).
void NormalisedMask(const TBitmap& mask, int width, int height, TBitmap& out) {
    out.Clear();
    out.SetPixelFormat(pf1bit);
    out.SetColorTable(DefaultColorTable(pf1bit));
    out.SetSize(width, height);
    // A mask larger than the target is cut off, a smaller one leaves the remaining pixels as
    // SetSize made them.
    const int w = std::min(width, mask.Width()), h = std::min(height, mask.Height());
    const bool plain = PlainMask(mask);
    for (int y = 0; y < h; ++y) {
        uint8_t* d = out.ScanLine(y);
        const uint8_t* s = mask.ScanLine(y);
        if (plain) {
            CopyMaskRow(d, s, w);
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (WhiteInMask(mask, x, y)) PutStored(d, x, pf1bit, 1);
    }
}

int CompareInts(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

// How many times the larger value holds the smaller, so 1 is a perfect match and 32 against 48
// scores 1.5 either way round. A request of 0 scores 0 for every image and thus decides nothing.
double Ratio(double a, double b) {
    if (a == 0 || b == 0) return 0;
    return a > b ? a / b : b / a;
}

} // namespace

// ---- TIconImageList ----

TIconImageList::TIconImageList() = default;
TIconImageList::~TIconImageList() = default;

void TIconImageList::SetCapacity(int n) {
    // A capacity below the present count is raised to it, so this call does not drop images.
    capacity_ = std::clamp(n, Count(), MaxCount);
    items_.reserve(size_t(capacity_));
}

// Takes the count the list would have afterwards, not the number of images to be added.
void TIconImageList::CheckRoom(int64_t count) {
    if (count > MaxCount) throw EListError(QStringLiteral("Too many images: an icon holds at most 65535"));
}

// Returns the new count, so the added image is at the result minus 1.
int TIconImageList::Add(std::unique_ptr<TIconImage> image) {
    CheckRoom(int64_t(Count()) + 1);
    items_.push_back(std::move(image));
    capacity_ = std::max(capacity_, Count());
    return Count();
}

void TIconImageList::Insert(int index, std::unique_ptr<TIconImage> image) {
    // An index outside the list appends, including an index equal to the count.
    if (index < 0 || index >= Count()) {
        Add(std::move(image));
        return;
    }
    if (Count() >= MaxCount) throw EListError(QStringLiteral("Too many images: an icon holds at most 65535"));
    items_.insert(items_.begin() + index, std::move(image));
    capacity_ = std::max(capacity_, Count());
}

// Hands the removed image to the caller, who then owns it. With free set the image is destroyed
// here and the result is null, as it is for an index outside the list.
std::unique_ptr<TIconImage> TIconImageList::DeleteAt(int index, bool free) {
    if (index < 0 || index >= Count()) return nullptr;
    std::unique_ptr<TIconImage> image = std::move(items_[size_t(index)]);
    items_.erase(items_.begin() + index);
    if (free) image.reset();
    return image;
}

void TIconImageList::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
    std::unique_ptr<TIconImage> image = std::move(items_[size_t(from)]);
    items_.erase(items_.begin() + from);
    // The target index counts after the removal, so the image ends up exactly at `to`: moving 0 to
    // 2 in A B C D gives B C A D.
    items_.insert(items_.begin() + to, std::move(image));
}

void TIconImageList::Exchange(int i, int j) {
    if (i < 0 || j < 0 || i >= Count() || j >= Count()) return;
    std::swap(items_[size_t(i)], items_[size_t(j)]);
}

// The image itself changes owner and goes to the end of this list; nothing is copied. A null icon
// or an index outside its list changes nothing.
void TIconImageList::TakeFrom(TIcon* icon, int i) {
    if (!icon || i < 0 || i >= icon->Images().Count()) return;
    Add(icon->Images().DeleteAt(i, false));
}

std::unique_ptr<TIconImage> TIconImageList::PutFrom(TIcon& icon, int i, int j) {
    // Both indices are checked before the image leaves the icon, so a bad j cannot lose it.
    if (i < 0 || i >= icon.Images().Count() || j < 0 || j >= Count()) return nullptr;
    std::unique_ptr<TIconImage> image = icon.Images().DeleteAt(i, false);
    // The image displaced from position j goes back to the caller, who owns it from then on.
    std::swap(items_[size_t(j)], image);
    return image;
}

void TIconImageList::TakeAllFrom(TIcon& icon) {
    // Taking from itself would insert a list into itself and then clear it.
    if (&icon.Images() == this) return;
    // One move of them all: taking them one at a time from the front costs the square of the count.
    auto& from = icon.Images().items_;
    // Limited to the room left here: with room for 5 and 10 offered, the first 5 move.
    const auto taken = from.begin() + std::ptrdiff_t(std::min(from.size(), size_t(MaxCount - Count())));
    items_.insert(items_.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(taken));
    // The moved entries are empty pointers now and must leave the icon's list before anything
    // walks it.
    from.erase(from.begin(), taken);
    capacity_ = std::max(capacity_, Count());
    // What did not fit stays with the icon, as a full list refuses it.
    if (!from.empty()) CheckRoom(int64_t(Count()) + 1);
    icon.Images().Clear();
}

void TIconImageList::Clear() {
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
}

namespace {

// What an icon image's header keeps from where its bitmap came from.
struct TIconImageHeader {
    int colours = 0; // colour-table entries written (palette formats)
    int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    uint32_t clrImportant = 0;
};

// An icon image's directory entry and data, as an image is made from them.
struct TEncodedImage {
    TIconDirEntry entry;
    QByteArray data;
    // Callable on a temporary only, because it gives the data away and leaves the struct without
    // it.
    std::unique_ptr<TIconImage> Made() && { return IconImageFromEntryBytes(entry, std::move(data)); }
};

// Icon image data (header, table, colour rows, mask rows) of a bitmap in one of the formats an
// icon stores (1, 4, 8, 15, 24 or 32 bits); mask(rows, size) writes the mask rows.
template <typename MaskFn>
TEncodedImage EncodeIconImage(const TBitmap& bitmap, const TIconImageHeader& from, MaskFn mask,
                              QByteArray* spare = nullptr) {
    const TPixelFormat f = bitmap.PixelFormat();
    // 5-5-5 pixels take two bytes, so the header states 16 bits for them.
    const int bits = f == pf15bit ? 16 : StorageBits(f);
    const int width = bitmap.Width(), height = bitmap.Height();
    const int colours = IsPaletteFormat(f) ? std::max(from.colours, 1) : 0;
    const uint32_t colourSize = uint32_t(bitmap.BitsSize());
    const uint32_t maskSize = uint32_t(DibRowBytes(width, 1)) * uint32_t(height);

    TBitmapInfoHeader h;
    h.biWidth = width;
    // The icon format counts the colour rows and the mask rows together, so the height is doubled.
    h.biHeight = height * 2;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bits);
    h.biCompression = BI_RGB;
    h.biSizeImage = colourSize + maskSize;
    h.biXPelsPerMeter = from.xPelsPerMeter;
    h.biYPelsPerMeter = from.yPelsPerMeter;
    // Zero stands for a full table: 200 colours at 8 bits are stated as 200, but 256 as 0.
    h.biClrUsed = colours && colours < (1 << bits) ? uint32_t(colours) : 0;
    h.biClrImportant = from.clrImportant <= h.biClrUsed ? from.clrImportant : 0;

    // For 32 x 32 at 32 bits this is 40 + 0 + 4096 + 128 = 4264 bytes.
    const qsizetype total = qsizetype(BitmapInfoHeaderSize) + colours * 4 + qsizetype(colourSize) + qsizetype(maskSize);
    uint8_t header[BitmapInfoHeaderSize];
    EncodeBitmapInfoHeader(h, header);
    // Data with this header and size passed the image checks before, so taking its memory
    // cannot leave the owner without an image; every byte is written again below.
    QByteArray data;
    if (spare && spare->size() == total && spare->isDetached() &&
        std::memcmp(spare->constData(), header, BitmapInfoHeaderSize) == 0)
        data = std::move(*spare);
    else
        data = QByteArray(total, Qt::Uninitialized);
    uint8_t* d = MutableBytesOf(data);
    std::memcpy(d, header, BitmapInfoHeaderSize);
    d += BitmapInfoHeaderSize;
    const auto table = bitmap.ColorTable();
    // Entries missing from the bitmap's table are written as black, and the fourth byte of an
    // entry is kept zero.
    for (int i = 0; i < colours; ++i, d += 4) PutU32LE(d, i < int(table.size()) ? table[size_t(i)] & 0xFFFFFF : 0);
    if (colourSize) std::memcpy(d, bitmap.Bits(), colourSize);
    // Bits past the width and row padding are stored as zero, whatever the bitmap holds there.
    const size_t used = (size_t(width) * size_t(bits) + 7) / 8, rowBytes = size_t(bitmap.RowBytes());
    // Bits used in a row's last, partly filled byte. Five pixels at 4 bits make 20 bits: used is
    // 3, rest is 4, and the third byte is masked with F0.
    const int rest = int((int64_t(width) * bits) % 8);
    for (int y = 0; y < height && colourSize && (rest || used < rowBytes); ++y) {
        uint8_t* row = d + size_t(y) * rowBytes;
        if (rest) row[used - 1] &= uint8_t(0xFF00 >> rest);
        std::memset(row + used, 0, rowBytes - used);
    }
    // The callback must write every one of the maskSize bytes, as the buffer may be uninitialised
    // or hold the old image.
    mask(d + colourSize, maskSize);

    TIconDirEntry entry;
    // A side of 256 does not fit a byte and becomes 0, which is how an icon directory states 256.
    entry.bWidth = uint8_t(width);
    entry.bHeight = uint8_t(height);
    entry.bColorCount = bits == 1 ? 2 : (bits == 4 ? 16 : 0);
    entry.wPlanes = 1;
    entry.wBitCount = uint16_t(bits);
    entry.dwBytesInRes = uint32_t(data.size());
    return {entry, std::move(data)};
}

// The image AddBitmapKeepDepth adds.
TEncodedImage EncodeKeepDepth(const TBitmap& colourIn, const TBitmap* mask, uint8_t fill, QByteArray* spare) {
    // Unlike EncodeBitmap, which puts a 1 x 1 image in place of an empty bitmap, this refuses one.
    if (colourIn.Width() == 0 || colourIn.Height() == 0) InvalidBitmap();
    // The rows of a bitmap are laid out as an icon stores them (a device bitmap as 32 bits); 5-6-5
    // has no plain icon form. Helper bitmaps are made only when needed.
    const TBitmap* colour = &colourIn;
    std::optional<TBitmap> converted;
    const TPixelFormat f = colourIn.PixelFormat();
    if (f == pf16bit) {
        converted.emplace();
        converted->Assign(colourIn);
        converted->SetPixelFormat(pf24bit);
        colour = &*converted;
    }
    TIconImageHeader from;
    if (IsPaletteFormat(colour->PixelFormat())) {
        const int capacity = 1 << StorageBits(colour->PixelFormat());
        const int size = colour->PaletteSize();
        // A missing or full palette counts as the whole table, so 4 bits without a palette write
        // 16 entries.
        from.colours = size > 0 && size < capacity ? size : capacity;
    }
    // A plain mask of the image's size is written row by row as it stands; any other is
    // normalised first.
    const int width = colour->Width(), height = colour->Height();
    const bool direct = mask && mask->Width() == width && mask->Height() == height && PlainMask(*mask);
    std::optional<TBitmap> normal;
    // A mask without width is passed over here, and the fill byte is used for the rows instead.
    if (mask && mask->Width() > 0 && !direct) NormalisedMask(*mask, width, height, normal.emplace());
    return EncodeIconImage(*colour, from, [&](uint8_t* rows, uint32_t size) {
        if (direct && width % 32 == 0) {
            // Rows of whole 32-bit words: nothing past the width.
            std::memcpy(rows, mask->Bits(), size);
        } else if (direct) {
            const size_t stride = size_t(DibRowBytes(width, 1));
            for (int y = 0; y < height; ++y, rows += stride) {
                // The source is stepped by the mask bitmap's own row size and the target by the
                // icon's, so the two strides need not agree.
                const uint8_t* s = mask->Bits() + size_t(y) * size_t(mask->RowBytes());
                CopyMaskRow(rows, s, width);
                const size_t written = size_t(width + 7) / 8;
                std::memset(rows + written, 0, stride - written);
            }
        } else if (normal && normal->Width() > 0) {
            std::memcpy(rows, normal->Bits(), size);
        } else {
            // One byte value for all mask rows: 0 makes every pixel opaque, 255 makes every pixel
            // transparent.
            std::memset(rows, fill, size);
        }
    }, spare);
}

// The image AddBitmap adds.
TEncodedImage EncodeBitmap(const TBitmap& colourIn, const TBitmap* maskIn, int threshold, QByteArray* spare) {
    const TBitmap* colour = &colourIn;
    std::optional<TBitmap> converted, madeMask;
    const TBitmap* mask = maskIn && maskIn->Width() > 0 ? maskIn : nullptr;
    // Tests the pointer the caller gave, not `mask`. A null mask has one made from the alpha
    // channel, while an empty mask bitmap prevents that and leaves the threshold to serve as fill
    // byte.
    if (colour->PixelFormat() == pf32bit && !maskIn) {
        madeMask.emplace();
        madeMask->SetPixelFormat(pf1bit);
        madeMask->SetColorTable(DefaultColorTable(pf1bit));
        MakeMaskFromAlpha32(*colour, *madeMask, threshold, false);
        mask = &*madeMask;
    }
    const TPixelFormat f = colour->PixelFormat();
    // These formats are stored as 24 bits here. EncodeKeepDepth on its own converts just 5-6-5.
    if (f == pfDevice || f == pf15bit || f == pf16bit || f == pfCustom || colour->Width() == 0) {
        converted.emplace();
        converted->Assign(*colour);
        // An empty colour bitmap becomes a single 24-bit pixel, since EncodeKeepDepth would throw
        // for it.
        if (converted->Width() == 0) {
            converted->Clear();
            converted->SetPixelFormat(pf24bit);
            converted->SetSize(1, 1);
        } else {
            converted->SetPixelFormat(pf24bit);
        }
        colour = &*converted;
        // A mask made from the alpha of an empty bitmap is empty as well and is given the same 1 x
        // 1 size.
        if (madeMask && mask == &*madeMask && madeMask->Width() == 0) madeMask->SetSize(1, 1);
    }
    return EncodeKeepDepth(*colour, mask, uint8_t(threshold), spare);
}

} // namespace

void TIconImageList::AddBitmap(const TBitmap& colour, const TBitmap* mask, int threshold, QByteArray* spare) {
    // Asked before encoding, so a full list is refused before any of the work is done.
    if (Count() >= MaxCount) throw EListError(QStringLiteral("Too many images: an icon holds at most 65535"));
    Add(EncodeBitmap(colour, mask, threshold, spare).Made());
}

void TIconImageList::AddBitmapKeepDepth(const TBitmap& colour, const TBitmap* mask, uint8_t fill, QByteArray* spare) {
    if (Count() >= MaxCount) throw EListError(QStringLiteral("Too many images: an icon holds at most 65535"));
    Add(EncodeKeepDepth(colour, mask, fill, spare).Made());
}

void TIconImageList::AddBitmapStreams(TStream& bitmapStream, TStream* maskStream, uint8_t fill, int64_t size) {
    if (Count() >= MaxCount) throw EListError(QStringLiteral("Too many images: an icon holds at most 65535"));
    // A negative size reads nothing, and one beyond the stream's end is cut to what remains.
    const int64_t available = std::clamp<int64_t>(size, 0, bitmapStream.Remaining());
    const QByteArray dib = bitmapStream.ReadBytes(available);
    const uint8_t* p = BytesOf(dib);
    const TDibHeaderInfo info = ParseDibHeader(p, size_t(dib.size()));
    if (info.header.biPlanes != 1) InvalidBitmap();
    if (info.AbsHeight() == 0 || info.Width() == 0) InvalidBitmap();

    // Every compression and row order becomes plain bottom-up rows; missing rows are zero.
    TBitmap bitmap;
    DecodeDibPixels(info, p + info.bitsOffset, size_t(dib.size()) - size_t(info.bitsOffset), bitmap, true);
    if (bitmap.PixelFormat() == pf16bit) bitmap.SetPixelFormat(pf24bit); // 5-6-5 has no plain form
    TIconImageHeader from;
    // Unlike the other ways of adding, this keeps the source header's resolution and colour
    // counts.
    from.colours = info.colorsUsed;
    from.xPelsPerMeter = info.header.biXPelsPerMeter;
    from.yPelsPerMeter = info.header.biYPelsPerMeter;
    from.clrImportant = info.header.biClrImportant;
    Add(EncodeIconImage(bitmap, from, [&](uint8_t* rows, uint32_t maskSize) {
        if (!maskStream) {
            std::memset(rows, fill, maskSize);
            return;
        }
        // A short mask stays zero: opaque.
        const int64_t got = maskStream->Read(rows, std::min<int64_t>(maskSize, maskStream->Remaining()));
        std::memset(rows + got, 0, maskSize - size_t(got));
    }).Made());
}

void TIconImageList::ReplaceBitmap(const TBitmap& colour, const TBitmap* mask, int index, int threshold) {
    // The new image is added at the end first, so a failure while encoding leaves the old one in
    // its place. With an index outside the list the new image simply stays at the end.
    AddBitmap(colour, mask, threshold);
    if (index < 0 || index >= Count()) return;
    // Read before the swap below destroys the old image that holds the flag.
    const bool packed = Get(index)->Packed;
    if (Count() > 1 && index != Count() - 1) {
        // The last image takes the old one's place and its emptied slot is removed; the order of
        // the others does not change.
        items_[size_t(index)] = std::move(items_.back());
        items_.pop_back();
    }
    if (packed) Get(index)->PackPNG(*Get(index));
}

void ReplaceImagePicture(TIconImage& image, const TBitmap& colour, const TBitmap* mask, int threshold) {
    // The image's present data lends its memory to the new data when nothing else shares it
    // (PNG data, unpacked or not, never has the new data's form).
    QByteArray spare;
    if (!image.Data().startsWith(QByteArrayView(reinterpret_cast<const char*>(PngSignature), 8))) {
        spare = image.Data();
        // The image has to drop its share of the bytes, or the spare would not count as detached
        // and could not be reused.
        image.SetData(QByteArray());
    }
    TIconImage made;
    try {
        TEncodedImage encoded = EncodeBitmap(colour, mask, threshold, &spare);
        made.LoadFromEntryBytes(encoded.entry, std::move(encoded.data));
    } catch (...) {
        // Puts the old data back if encoding failed before using its memory, so the image keeps
        // its picture.
        if (!spare.isEmpty()) image.SetData(std::move(spare));
        throw;
    }
    // The picture is replaced, but the hot spot and the packed flag belong to the image and are
    // restored after the move.
    const int16_t hx = image.HotSpotX, hy = image.HotSpotY;
    const bool packed = image.Packed;
    made.MoveImageTo(image);
    image.HotSpotX = hx;
    image.HotSpotY = hy;
    image.Packed = packed;
}

template <typename Less>
void TIconImageList::SortBy(Less less) {
    // Stable, so images that compare equal keep their present order.
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const std::unique_ptr<TIconImage>& a, const std::unique_ptr<TIconImage>& b) { return less(*a, *b); });
}

void TIconImageList::SortBySize() {
    SortBy([](const TIconImage& a, const TIconImage& b) {
        // Width alone stands for the size; images of equal width but different height are ordered
        // by bit count.
        const int c = CompareInts(a.GetWidth(), b.GetWidth());
        return c != 0 ? c < 0 : a.Entry().wBitCount < b.Entry().wBitCount;
    });
}

void TIconImageList::SortByDepth() {
    SortBy([](const TIconImage& a, const TIconImage& b) {
        const int c = CompareInts(a.Entry().wBitCount, b.Entry().wBitCount);
        return c != 0 ? c < 0 : a.GetWidth() < b.GetWidth();
    });
}

void TIconImageList::SortForIcns() {
    SortBy([](const TIconImage& a, const TIconImage& b) {
        const int c = CompareInts(a.GetBitsPerPixel(), b.GetBitsPerPixel());
        if (c != 0) return c > 0;
        // An image with the 2x flag counts as one pixel narrower, so it follows the plain image of
        // the same width: 32 against 31.
        const int wa = a.GetWidth() - (a.GetIcns2xFlag() ? 1 : 0);
        const int wb = b.GetWidth() - (b.GetIcns2xFlag() ? 1 : 0);
        return wa > wb;
    });
}

void TIconImageList::Reverse() { std::reverse(items_.begin(), items_.end()); }

namespace {

// The first image of the least size score, ties broken by the least depth score. Depths are asked
// only of the images tied on size: a PNG image waiting as read may have to be decoded for its
// depth.
template <typename SizeScore, typename DepthScore>
int FirstBest(const TIconImageList& list, SizeScore sizeScore, DepthScore depthScore) {
    using TScore = decltype(sizeScore(*list.Get(0)));
    // The list must not be empty, as the least element is read without a check; both callers
    // return early below two images.
    std::vector<TScore> sizes(size_t(list.Count()));
    for (int k = 0; k < list.Count(); ++k) sizes[size_t(k)] = sizeScore(*list.Get(k));
    const TScore least = *std::min_element(sizes.begin(), sizes.end());
    int best = -1;
    decltype(depthScore(*list.Get(0))) bestDepth{};
    for (int k = 0; k < list.Count(); ++k) {
        if (!(sizes[size_t(k)] == least)) continue;
        if (best < 0) {
            best = k;
            // A single image of that size needs no depth.
            if (std::count(sizes.begin(), sizes.end(), least) == 1) return best;
            bestDepth = depthScore(*list.Get(k));
            continue;
        }
        const auto d = depthScore(*list.Get(k));
        // Strictly less, so the earlier image wins when depths tie as well.
        if (d < bestDepth) {
            best = k;
            bestDepth = d;
        }
    }
    return best;
}

} // namespace

int TIconImageList::IndexOfBest(int W, int H, int D) const {
    // Returns 0 for an empty list too, so a caller must check the count before using the index.
    if (Count() < 2) return 0;
    auto side = [](int v, int want) -> int {
        // A wanted side of 0 means any size will do.
        if (want == 0) return 0;
        // Images more than an eighth too small rank behind nearly everything else. For 32 wanted,
        // 28 scores 4 and 48 scores 16, but 27 scores 4096.
        if (double(v - want) / want < -0.125) return 4096;
        return std::abs(v - want);
    };
    auto sizeDist = [&](const TIconImage& i) { return side(i.GetWidth(), W) + side(i.GetHeight(), H); };
    auto depthDist = [&](const TIconImage& i) {
        if (D == 0) return 0;
        const int bpp = i.GetBitsPerPixel();
        // Keeps a request for 16 bits away from images below 8 bits: 4 bits scores 12 + 8 = 20 and
        // loses to 32 bits with 16, where 12 would have won.
        return std::abs(bpp - D) + (D == 16 && bpp < 8 ? 8 : 0);
    };
    return FirstBest(*this, sizeDist, depthDist);
}

int TIconImageList::IndexOfBestByRatio(int W, int H, int D) const {
    if (Count() < 2) return 0;
    auto sizeScore = [&](const TIconImage& i) { return Ratio(W + H, i.GetWidth() + i.GetHeight()); };
    auto depthScore = [&](const TIconImage& i) {
        if (D == 0) return 0.0;
        const int bpp = i.GetBitsPerPixel();
        double s = Ratio(D, bpp);
        // The same preference as in IndexOfBest, on the scale of ratios: for 16 wanted, 4 bits
        // scores 4 + 1 and 32 bits scores 2.
        if (D == 16 && bpp < 8) s += 1;
        return s;
    };
    return FirstBest(*this, sizeScore, depthScore);
}

int TIconImageList::IndexOfImage(int width, int height, int depth) const {
    for (int k = 0; k < Count(); ++k) {
        const TIconImage& i = *Get(k);
        if (i.GetWidth() == width && i.GetHeight() == height && i.GetBitsPerPixel() == depth) return k;
    }
    return -1;
}

int TIconImageList::CountOfSize(int width, int height) const {
    int n = 0;
    for (const auto& i : items_)
        if (i->GetWidth() == width && i->GetHeight() == height) ++n;
    return n;
}

// ---- TIcon ----

TIcon::TIcon() : images_(std::make_unique<TIconImageList>()) {}
TIcon::~TIcon() = default;

bool TIcon::IsCursor() const { return dynamic_cast<const TAdvancedCursor*>(this) != nullptr; }

void TIcon::CheckWaitingImages() const {
    waiting_ = false;
    // One look at the file for the whole item (its images lie in one module's bytes); each
    // image's own only when some of them were lost.
    const char* from = nullptr;
    const char* to = nullptr;
    for (const auto& image : *images_) {
        const QByteArray& data = image->HeldData();
        // Images already checked or without data do not widen the range to be looked at.
        if (!image->Unchecked() || data.isEmpty()) continue;
        from = from ? std::min(from, data.constData()) : data.constData();
        to = to ? std::max(to, data.constData() + data.size()) : data.constData() + data.size();
    }
    const bool lost = from && MappedBytesLost(from, to - from);
    // Walks backwards, so deleting an image does not shift those still to be checked.
    for (int k = images_->Count() - 1; k >= 0; --k)
        if (!images_->Get(k)->CheckWaiting(lost)) images_->Delete(k);
}

void TIcon::Assign(const TPersistent* source) {
    if (auto* icon = dynamic_cast<const TIcon*>(source)) {
        // Has to come before the list is cleared, or assigning an icon to itself would lose its
        // images.
        if (icon == this) return;
        images_->Clear();
        waiting_ = false;
        images_->SetCapacity(icon->Images().Count());
        for (const auto& image : icon->Images()) images_->Add(image->CreateCopy());
        return;
    }
    TPersistent::Assign(source);
}

// The result stays owned by the icon's list, and is null for an icon without images.
TIconImage* TIcon::GetBestImage(int width, int height, int depth) const {
    if (Images().Count() == 0) return nullptr;
    if (Images().Count() == 1) return Images().Get(0);
    return Images().Get(Images().IndexOfBest(width, height, depth));
}

TIconImage* TIcon::FindExactImage(int width, int height, int depth) const {
    const int k = Images().IndexOfImage(width, height, depth);
    return k < 0 ? nullptr : Images().Get(k);
}

TIconImage* TIcon::FindImage(int width, int height, int depth) const {
    if (TIconImage* exact = FindExactImage(width, height, depth)) return exact;
    // Without an exact match, a depth from 8 to 24 accepts any other depth in that range at the
    // same size, and the last such image in the list wins. Other depths need an exact match.
    if (depth < 8 || depth > 24) return nullptr;
    TIconImage* found = nullptr;
    for (const auto& i : Images()) {
        const int bpp = i->GetBitsPerPixel();
        if (i->GetWidth() == width && i->GetHeight() == height && bpp >= 8 && bpp <= 24) found = i.get();
    }
    return found;
}

// Compares position by position, so the same images in another order count as different.
bool TIcon::IsSameAs(const TIcon& other) const {
    if (Images().Count() != other.Images().Count()) return false;
    for (int k = 0; k < Images().Count(); ++k)
        if (!Images().Get(k)->IsSameImage(*other.Images().Get(k))) return false;
    return true;
}

// The three maxima are independent and may come from different images; an icon without images
// gives zeros.
void TIcon::GetMaxSize(int& width, int& height, int& depth) const {
    width = height = depth = 0;
    for (const auto& i : Images()) {
        width = std::max(width, i->GetWidth());
        height = std::max(height, i->GetHeight());
        depth = std::max(depth, i->GetBitsPerPixel());
    }
}

bool TIcon::LoadFromModule(const TResourceModule& module, const QString& name) {
    return LoadGroup(module, name, false);
}

bool TIcon::LoadCursorFromModule(const TResourceModule& module, const QString& name) {
    return LoadGroup(module, name, true);
}

bool TIcon::LoadGroup(const TResourceModule& module, const QString& name, bool cursors) {
    // 12 and 14 are the Windows resource types of cursor groups and icon groups.
    TResourceDetails* group = module.FindResource(cursors ? QStringLiteral("12") : QStringLiteral("14"), name);
    if (!group) return false;
    return LoadGroupItem(module, *group, cursors);
}

bool TIcon::LoadFromGroupItem(const TResourceModule& module, const TResourceDetails& group) {
    return LoadGroupItem(module, group, group.ResourceType() == QLatin1String("12"));
}

// Adds to the images already held and does not clear them. True means that the group's header was
// readable, even if no image could be loaded.
bool TIcon::LoadGroupItem(const TResourceModule& module, const TResourceDetails& group, bool cursors) {
    TSpanStream stream(group.Data().Memory(), group.Data().Bytes().size());
    if (stream.Size() < 6) return false;
    const uint16_t reserved = stream.ReadU16LE(), type = stream.ReadU16LE(), count = stream.ReadU16LE();
    // Type 1 is an icon group and 2 a cursor group. Either is accepted, and the class of image
    // created follows `cursors`, not this field.
    if (reserved != 0 || (type != 1 && type != 2)) return false;
    for (int k = 0; k < count && stream.Remaining() >= 14; ++k) {
        // Noted before reading, so the next 14-byte entry is found wherever the reading of this
        // one stopped or failed.
        const int64_t next = stream.Position() + 14;
        std::unique_ptr<TIconImage> image;
        try {
            if (cursors) image = CursorImageFromModule<TResourceCursorImage>(stream, module);
            else image = IconImageFromModule<TResourceIconImage>(stream, module);
        } catch (const EIconImageError& e) {
            // This one error ends the whole load, while other image errors cost just the image
            // concerned.
            if (e.Message() == SInvalidResourceSize) throw;
            // A damaged image is left out.
        } catch (const EListError&) {
            throw;
        } catch (const Exception&) {
            // A damaged image is left out.
        }
        if (image && image->HasData()) {
            // One unchecked image is enough to set the flag that CheckWaitingImages clears.
            waiting_ = waiting_ || image->Unchecked();
            images_->Add(std::move(image));
        }
        stream.SetPosition(next);
    }
    return true;
}

void TIcon::WriteComponentData(TWriter& writer) const {
    writer.WriteInteger(Images().Count());
    for (const auto& i : Images()) i->WriteComponentData(writer.Stream());
}

void TIcon::ReadComponentData(TReader& reader) {
    images_->Clear();
    waiting_ = false;
    const int32_t count = reader.ReadInteger();
    // Every record takes at least one byte.
    if (count < 0 || count > reader.Remaining() || count > TIconImageList::MaxCount)
        throw EReadError(QStringLiteral("Invalid image count"));
    for (int k = 0; k < count; ++k) {
        // Images come back as file images, whatever class they had when they were written.
        auto image = std::make_unique<TFileIconImage>();
        image->ReadComponentData(reader.Stream());
        images_->Add(std::move(image));
    }
}

} // namespace glint
