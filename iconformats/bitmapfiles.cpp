// Bitmap files read with the shared header parser, keeping what the platform reader drops: the
// alpha of 32-bit files, 2-bit rows and bit fields of any layout.
#include "iconformats/bitmapfiles.h"
#include "iconformats/fileformats.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <algorithm>
#include <cstring>

namespace glint {

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid")); }

// The first pass returns at the first non-zero alpha byte, so the second runs only when the whole
// image has alpha 0. One pixel with alpha 1 is enough to leave the bitmap as it is.
void MakeOpaqueIfNoAlphaLocal(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit || bitmap.Empty()) return;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x)
            if (row[4 * x + 3]) return;
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) row[4 * x + 3] = 255;
    }
}

} // namespace

// The rows are taken to follow the header and colour table directly. bitsOffset must not exceed
// size, because the subtraction is unsigned. Unlike ReadBmpFile, there is no pass here that turns
// an all-zero alpha opaque.
void ReadBmpDib(const uint8_t* data, size_t size, TBitmap& bitmap, bool padShort) {
    const TDibHeaderInfo info = ParseDibHeader(data, size);
    DecodeDibPixels(info, data + info.bitsOffset, size - size_t(info.bitsOffset), bitmap, padShort);
}

void ReadBmpFile(TStream& stream, TBitmap& bitmap) {
    const int64_t start = stream.Position();
    const int64_t available = stream.Remaining();
    if (available < BitmapFileHeaderSize + 12) Invalid();
    // Enough for the file header, the longest information header (124 bytes), three colour masks
    // and 256 table entries of 4 bytes. The minimum with available lets a small file be read
    // without running past its end.
    const int64_t probe = std::min<int64_t>(available, BitmapFileHeaderSize + 124 + 12 + 256 * 4);
    QByteArray head(qsizetype(probe), '\0');
    stream.ReadBuffer(head.data(), probe);
    const uint8_t* p = BytesOf(head);
    if (p[0] != 'B' || p[1] != 'M') Invalid();
    const uint32_t offBits = GetU32LE(p + 10);
    // The bytes between the headers and the rows size a table shorter than the depth allows.
    const int64_t tableRoom = int64_t(offBits) - BitmapFileHeaderSize - int64_t(GetU32LE(p + BitmapFileHeaderSize));
    // With a 40-byte header and offBits 70, tableRoom is 70 - 14 - 40 = 16 bytes, which is room
    // for four 4-byte entries. It is signed because an offBits of 0 makes it negative.
    const TDibHeaderInfo info =
        ParseDibHeader(p + BitmapFileHeaderSize, size_t(probe - BitmapFileHeaderSize), tableRoom);

    uint64_t bitsAt = BitmapFileHeaderSize + info.bitsOffset;
    // offBits can only move the rows further back. A value that is 0 or points into the headers
    // gives way to the end of the headers.
    if (offBits > bitsAt) bitsAt = offBits;
    // Must come before the next subtraction, which would wrap if the rows started behind the end.
    if (bitsAt > uint64_t(available)) Invalid();
    const uint64_t left = uint64_t(available) - bitsAt;
    const bool compressed = info.header.biCompression == BI_RLE4 || info.header.biCompression == BI_RLE8;
    const uint64_t computed = info.PlainRowsSize(info.AbsHeight());
    uint64_t declared = info.header.biSizeImage;
    uint64_t toRead;
    // A file that ends in its last row's padding lacks no pixel: it is read.
    const uint64_t padding = info.AbsHeight() > 0 ? computed / uint64_t(info.AbsHeight()) -
                                                        (uint64_t(info.header.biWidth) * info.header.biBitCount + 7) / 8
                                                  : 0;
    // A 24-bit image 3 wide and 2 high uses 9 of the 12 bytes in a row, so padding is 3 and
    // computed is 24. With 21 bytes left it is accepted; with 20 a pixel is missing and it is
    // rejected below.
    const bool shortPadding = !compressed && computed > left && computed - left <= padding;
    // The length of run-length data does not follow from the sides, so the declared size counts
    // when it is non-zero and fits; otherwise the rest of the stream is taken.
    if (compressed) {
        toRead = declared && declared <= left ? declared : left;
    } else if (shortPadding) {
        toRead = left;
    } else {
        if (computed > left) Invalid();
        // Surplus bytes after the rows are passed over up to the declared image size.
        toRead = computed;
        if (declared > computed) toRead = std::min(declared, left);
    }
    // Counted from start, not from 0, so a bitmap inside a larger stream works and the bytes
    // already probed do not matter.
    stream.SetPosition(start + int64_t(bitsAt));
    const QByteArray bits = stream.ReadBytes(int64_t(toRead));
    // shortPadding tells the decoder that the buffer may lack the end of its last row.
    DecodeDibPixels(info, BytesOf(bits), size_t(bits.size()), bitmap, shortPadding);
    MakeOpaqueIfNoAlphaLocal(bitmap);
}

void WriteBmpFile(TStream& stream, const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit) {
        WriteBitmapFile(stream, bitmap);
        return;
    }
    const uint32_t w = uint32_t(bitmap.Width()), h = uint32_t(bitmap.Height());
    uint8_t head[54] = {'B', 'M'};
    // A 16 by 16 bitmap gives 16 * 16 * 4 + 54 = 1078, where 54 is the 14-byte file header plus
    // the 40-byte information header. Fields not set here stay 0, which for the compression field
    // means plain rows.
    PutU32LE(head + 2, w * h * 4 + 54);
    PutU32LE(head + 10, 54);
    PutU32LE(head + 14, 40);
    PutU32LE(head + 18, w);
    // A positive height declares bottom-up rows, so Bits() has to hold them in that order.
    PutU32LE(head + 22, h);
    PutU16LE(head + 26, 1);
    PutU16LE(head + 28, 32);
    PutU32LE(head + 34, w * h * 4);
    stream.WriteBuffer(head, 54);
    if (bitmap.BitsSize()) stream.WriteBuffer(bitmap.Bits(), int64_t(bitmap.BitsSize()));
}

// ---- TBitmapFix32 ----

TBitmapFix32::TBitmapFix32() : bitmap_(std::make_unique<TBitmap>()) {}
TBitmapFix32::~TBitmapFix32() = default;

void TBitmapFix32::LoadFromStream(TStream& stream) { ReadBmpFile(stream, *bitmap_); }

void TBitmapFix32::LoadFromFile(const QString& fileName) {
    // ReadHeld returning false means the lambda's load did not serve the file, and the base class
    // loads it by name instead.
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}
void TBitmapFix32::SaveToStream(TStream& stream) { WriteBmpFile(stream, *bitmap_); }

void TBitmapFix32::Assign(const TGraphic& source) {
    if (auto* other = dynamic_cast<const TBitmapFix32*>(&source)) {
        // Copies the content into the existing bitmap, so references handed out by Bitmap() stay
        // valid.
        if (other != this) bitmap_->Assign(*other->bitmap_);
        return;
    }
    TGraphic::Assign(source);
}

// ---- THiResIcon ----

THiResIcon::THiResIcon() = default;
THiResIcon::THiResIcon(std::unique_ptr<TBitmap> image) { SetImage(std::move(image)); }
THiResIcon::~THiResIcon() = default;

// Takes ownership and only marks the size stale; the next Width or Height call fetches it. A
// pointer got earlier from Image() must not be used after this.
void THiResIcon::SetImage(std::unique_ptr<TBitmap> image) {
    image_ = std::move(image);
    Changed();
}

// Called from the const getters, which is why the size fields and the flag are mutable.
void THiResIcon::UpdateSize() const {
    if (!stale_) return;
    stale_ = false;
    if (!image_) return;
    width_ = image_->Width();
    height_ = image_->Height();
}

int THiResIcon::Width() const {
    UpdateSize();
    return width_;
}

int THiResIcon::Height() const {
    UpdateSize();
    return height_;
}

void THiResIcon::SetWidth(int) { throw EInvalidGraphic(QStringLiteral("Cannot change the size of an icon")); }
void THiResIcon::SetHeight(int) { throw EInvalidGraphic(QStringLiteral("Cannot change the size of an icon")); }
void THiResIcon::LoadFromStream(TStream&) { throw EInvalidOperation(QStringLiteral("Icon pictures are not read alone")); }
void THiResIcon::SaveToStream(TStream&) { throw EInvalidOperation(QStringLiteral("Icon pictures are not written alone")); }

void RegisterBmpPictures() {
    RegisterPictureClass(QStringLiteral("Windows bitmap"), QStringLiteral("BMP"), QStringLiteral("Bitmap"),
                                 [] { return std::make_unique<TBitmapFix32>(); });
}

} // namespace glint
