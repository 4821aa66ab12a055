/*
 * Holds icons and cursors as lists of images in their stored form, a DIB with doubled height
 * followed by a one-bit mask, or PNG data, and converts them to and from icon files, cursor files,
 * bitmaps and the clipboard. Reading fills the image list and resets the current index; size,
 * palette, drawing and clipboard calls then work on the current image alone. Changes of size,
 * palette or source picture go through Rebuild, which draws the picture anew and puts a fresh
 * image in the current slot. Images can be shared between objects after Assign, so a stored image
 * is replaced and not altered in place. Cursor images carry their hot spot as four bytes ahead of
 * the header.
 */
#include "iconformats/iconpicture.h"
#include "iconformats/fileformats.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/dib.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/paintcanvas.h"
#include <QFile>

namespace glint {

namespace {

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(QStringLiteral("Invalid Icon or Cursor")); }

const uint8_t* Bytes(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

bool IsPngAt(const QByteArray& data, int offset) {
    return data.size() >= offset + 4 && uint8_t(data[offset]) == 0x89 && data.mid(offset + 1, 3) == "PNG";
}

// Bytes of the information header and its colour table.
uint64_t HeaderWithTable(const TBitmapInfoHeader& h) {
    // A zero biClrUsed means a full table for depths up to 8 bits: a 40-byte header at 8 bits
    // gives 40 + 4 * 256 = 1064 bytes.
    uint64_t colours = h.biClrUsed;
    if (h.biBitCount <= 8 && colours == 0) colours = uint64_t(1) << h.biBitCount;
    // With a 40-byte header the three 4-byte channel masks follow it and are not counted in
    // biSize, so pixels start at 52.
    if (colours == 0 && h.biCompression == BI_BITFIELDS && h.biSize == 40) return 40 + 12;
    return uint64_t(h.biSize) + 4 * colours;
}

// Table entries are stored blue, green, red, while TColor keeps red in its low byte: the bytes 10
// 20 30 (hex) become 0x102030.
TColor ColourOfEntry(const uint8_t* p) { return TColor(p[2] | (p[1] << 8) | (p[0] << 16)); }

// An empty bitmap has no pixel to read and answers black. The const_cast is there only to reach
// Canvas(); the pixel is read, not changed.
TColor BottomLeft(const TBitmap& b) {
    if (b.Empty()) return clBlack;
    return const_cast<TBitmap&>(b).Canvas().Pixel(0, b.Height() - 1);
}

// Picks the smallest palette format that holds the entries: 3 to 16 colours need 4 bits. None, or
// more than 256, gives pfDevice, which SetPalette takes as a refusal and Rebuild turns into 32
// bits.
TPixelFormat FormatOfPalette(size_t entries) {
    if (entries >= 1 && entries <= 2) return pf1bit;
    if (entries >= 3 && entries <= 16) return pf4bit;
    if (entries >= 17 && entries <= 256) return pf8bit;
    return pfDevice;
}

} // namespace

// At 16 bits the compression decides: plain BI_RGB is 5-5-5, BI_BITFIELDS is taken as pf16bit.
// Other combinations throw; ReadImages catches that for each entry, while LoadFromClipboardFormat
// lets it reach the caller.
TPixelFormat IconPixelFormat(uint16_t bitCount, uint32_t compression) {
    switch (bitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    case 16:
        if (compression == BI_RGB) return pf15bit;
        if (compression == BI_BITFIELDS) return pf16bit;
        break;
    default: break;
    }
    throw EInvalidGraphic(QStringLiteral("Pixel Format Not Valid for Icons or Cursors"));
}

// The list starts with one image without data, so the current index has something to point at
// while Empty() still answers true.
TExIconCursor::TExIconCursor(bool isIcon) : isIcon_(isIcon) {
    images_.push_back(NewImage(SystemSize, SystemSize, isIcon ? pf4bit : pf1bit));
}

TExIconCursor::~TExIconCursor() = default;

std::shared_ptr<TExIconImage> TExIconCursor::NewImage(int width, int height, TPixelFormat format) const {
    auto image = std::make_shared<TExIconImage>();
    image->IsIcon = isIcon_;
    image->Width = width;
    image->Height = height;
    image->PixelFormat = format;
    return image;
}

bool TExIconCursor::Empty() const { return CurrentImage()->Data.isEmpty(); }
int TExIconCursor::Width() const { return CurrentImage()->Width; }
int TExIconCursor::Height() const { return CurrentImage()->Height; }

// Everything that works on the current image relies on this range check, as current_ indexes
// images_ directly.
void TExIconCursor::SetCurrentIndex(int index) {
    if (index < 0 || index >= ImageCount()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    current_ = index;
}

// ---- the icon-file form -------------------------------------------------------------------

void TExIconCursor::ReadImages(TStream& stream, bool cursorFile) {
    // Entry offsets count from where the directory begins, not from the start of the stream, so an
    // icon embedded in a larger stream can be read.
    const int64_t base = stream.Position();
    stream.ReadU16LE();
    const uint16_t type = stream.ReadU16LE();
    const uint16_t count = stream.ReadU16LE();
    if (cursorFile) {
        if (type != 2) throw EInvalidGraphic(QStringLiteral("Invalid cursor"));
    } else if (isIcon_ != (type == 1)) {
        InvalidIcon();
    }
    const QByteArray entries = stream.ReadBytes(int64_t(count) * 16);
    const int64_t available = stream.Size() - base;
    std::vector<std::shared_ptr<TExIconImage>> images;
    QString error;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = Bytes(entries) + 16 * i;
        const uint32_t size = GetU32LE(e + 8), offset = GetU32LE(e + 12);
        // A damaged entry loses its image, not the others.
        if (uint64_t(offset) + size > uint64_t(available)) continue;
        auto image = NewImage(e[0], e[1], pfDevice);
        if (cursorFile) {
            // In a cursor file the entry's planes and bit count fields hold the hot spot. It is
            // moved ahead of the image data, the layout the other methods expect; WriteImages
            // moves it back.
            image->Data.resize(4);
            PutU16LE(reinterpret_cast<uint8_t*>(image->Data.data()), GetU16LE(e + 4));
            PutU16LE(reinterpret_cast<uint8_t*>(image->Data.data()) + 2, GetU16LE(e + 6));
        }
        stream.SetPosition(base + offset);
        image->Data += stream.ReadBytes(size);
        const int at = image->HeaderOffset();
        // PNG data have no bitmap header to decode, so the format stays pfDevice, the size stays
        // as the entry gives it, and planes and bit count are kept from the entry.
        if (IsPngAt(image->Data, at)) {
            image->IsPng = true;
            image->Planes = GetU16LE(e + 4);
            image->BitCount = GetU16LE(e + 6);
        } else {
            if (image->Data.size() < at + BitmapInfoHeaderSize) continue;
            uint8_t* h = reinterpret_cast<uint8_t*>(image->Data.data()) + at;
            // Offset 20 is biSizeImage. It may be zero for uncompressed pixels, and the code here
            // works out sizes from width, height and bit count instead.
            PutU32LE(h + 20, 0);
            const TBitmapInfoHeader header = DecodeBitmapInfoHeader(h);
            try {
                image->PixelFormat = IconPixelFormat(header.biBitCount, header.biCompression);
            } catch (const Exception& x) {
                // Only the last message is kept, and it is thrown only if no entry gives a usable
                // image.
                error = x.Message();
                continue;
            }
            // The header's size replaces the entry's single bytes. Its height counts colour and
            // mask rows together, so 64 means an image 32 high.
            if (header.biWidth > 0 && header.biHeight > 1) {
                image->Width = header.biWidth;
                image->Height = header.biHeight / 2;
            }
        }
        images.push_back(std::move(image));
    }
    if (images.empty()) {
        if (!error.isEmpty()) throw EInvalidGraphic(error);
        InvalidIcon();
    }
    // The old images are given up only here, so a read that throws leaves the object as it was.
    images_ = std::move(images);
    current_ = 0;
}

void TExIconCursor::LoadFromStream(TStream& stream) { ReadImages(stream, false); }

void TExIconCursor::WriteImages(TStream& stream, bool cursorFile) {
    if (images_.size() > 65535) InvalidIcon();
    const uint16_t count = uint16_t(images_.size());
    QByteArray out(6 + 16 * count, '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(out.data());
    PutU16LE(p + 2, cursorFile || !isIcon_ ? 2 : 1);
    PutU16LE(p + 4, count);
    // Image data start right after the directory: with two images the first lies at 6 + 16 * 2 =
    // 38.
    uint32_t offset = uint32_t(out.size());
    QByteArray body;
    for (int i = 0; i < count; ++i) {
        const TExIconImage& image = *images_[size_t(i)];
        // Only images with bitmap data in a format the directory can describe are written; one PNG
        // or empty image refuses the whole list.
        if (image.Data.isEmpty() || image.IsPng || image.PixelFormat == pfDevice || image.PixelFormat == pf15bit ||
            image.PixelFormat == pfCustom)
            InvalidIcon();
        // Each side goes into a single byte of the entry, so 255 is the largest written.
        if (image.Width > 255 || image.Height > 255 || image.Width < 0 || image.Height < 0)
            throw EInvalidGraphic(QStringLiteral("Range check error"));
        if (cursorFile && image.Data.size() < 4) InvalidIcon();
        uint8_t* e = reinterpret_cast<uint8_t*>(out.data()) + 6 + 16 * i;
        e[0] = uint8_t(image.Width);
        e[1] = uint8_t(image.Height);
        e[2] = image.PixelFormat == pf1bit ? 2 : image.PixelFormat == pf4bit ? 16 : 0;
        QByteArray data = image.Data;
        // The cursor file form takes the hot spot out of the data and into the entry. The other
        // form leaves it in the data, even for cursors, which is how LoadFromStream takes it back.
        if (cursorFile) {
            PutU16LE(e + 4, GetU16LE(Bytes(data)));
            PutU16LE(e + 6, GetU16LE(Bytes(data) + 2));
            data.remove(0, 4);
        } else {
            PutU16LE(e + 4, 1);
            PutU16LE(e + 6, uint16_t(image.PixelFormat <= pf4bit ? 0 : StorageBits(image.PixelFormat)));
        }
        PutU32LE(e + 8, uint32_t(data.size()));
        PutU32LE(e + 12, offset);
        offset += uint32_t(data.size());
        body += data;
    }
    // Directory and data are gathered first and written in one go, so a refused image leaves the
    // stream untouched.
    stream.WriteBytes(out + body);
}

void TExIconCursor::SaveToStream(TStream& stream) {
    const int keep = current_;
    WriteImages(stream, false);
    current_ = keep;
}

void TExCursor::LoadFromCursorStream(TStream& stream) { ReadImages(stream, true); }
void TExCursor::SaveToCursorStream(TStream& stream) { WriteImages(stream, true); }

void TExCursor::LoadFromFile(const QString& fileName) {
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    LoadFromCursorStream(stream);
}

void TExCursor::SaveToFile(const QString& fileName) {
    TSaveFileStream file(fileName);
    SaveToCursorStream(file);
    // Commit is reached only when the whole cursor was written without an exception.
    file.Commit();
}

// ---- drawing ------------------------------------------------------------------------------

bool TExIconCursor::Render(TBitmap& colour, std::vector<uint8_t>& mask) const {
    const TExIconImage& image = *CurrentImage();
    const int at = image.HeaderOffset();
    // A false result makes Draw paint nothing, which is what happens for PNG images.
    if (image.IsPng || image.Data.size() < at + BitmapInfoHeaderSize) return false;
    QByteArray dib = image.Data.mid(at);
    uint8_t* p = reinterpret_cast<uint8_t*>(dib.data());
    TBitmapInfoHeader h = DecodeBitmapInfoHeader(p);
    if (h.biWidth <= 0 || h.biHeight < 2 || h.biWidth > TIconImage::MaxSide || h.biHeight / 2 > TIconImage::MaxSide)
        return false;
    // ReadDib must see the colour rows alone, so the height is halved in the local copy; left
    // doubled, the mask would be read as pixels.
    h.biHeight /= 2;
    PutU32LE(p + 8, uint32_t(h.biHeight));
    ReadDib(dib, colour);
    const int w = colour.Width(), ht = colour.Height();
    mask.assign(size_t(w) * size_t(ht), 0);
    // The mask follows the colour rows. For 32 by 32 at 4 bits it starts at 40 + 64 + 16 * 32 =
    // 616 and takes 4 * 32 = 128 bytes.
    const uint64_t start = HeaderWithTable(h) + uint64_t(DibRowBytes(w, h.biBitCount)) * uint64_t(ht);
    const int row = DibRowBytes(w, 1);
    // Without a complete mask the image still counts as rendered, with the mask left at zero,
    // which is fully opaque.
    if (start + uint64_t(row) * uint64_t(ht) > uint64_t(dib.size())) return true;
    for (int y = 0; y < ht; ++y) {
        // Mask rows are stored bottom up, and the leftmost pixel is the top bit of its byte.
        const uint8_t* m = p + start + size_t(row) * size_t(ht - 1 - y);
        for (int x = 0; x < w; ++x) mask[size_t(y) * size_t(w) + size_t(x)] = (m[x / 8] >> (7 - x % 8)) & 1;
    }
    return true;
}

void TExIconCursor::Draw(TCanvas& canvas, const TRect& rect) const {
    TBitmap colour;
    std::vector<uint8_t> mask;
    if (!Render(colour, mask)) return;
    const int w = colour.Width(), h = colour.Height();
    const int rw = rect.Right - rect.Left, rh = rect.Bottom - rect.Top;
    if (rw <= 0 || rh <= 0 || w <= 0 || h <= 0) return;
    for (int dy = 0; dy < rh; ++dy) {
        // Nearest-pixel scaling: for a source 32 wide drawn 16 wide, column 5 takes source column
        // 10. The product is made in 64 bits so that large rectangles do not overflow.
        const int sy = int(int64_t(dy) * h / rh);
        for (int dx = 0; dx < rw; ++dx) {
            const int sx = int(int64_t(dx) * w / rw);
            if (!mask[size_t(sy) * size_t(w) + size_t(sx)])
                canvas.SetPixel(rect.Left + dx, rect.Top + dy, colour.Canvas().Pixel(sx, sy));
        }
    }
}

void TExIconCursor::AssignTo(TBitmap& dest) const {
    dest.Clear();
    dest.SetPixelFormat(pf24bit);
    dest.SetSize(Width(), Height());
    // Masked pixels are skipped by Draw and keep this fill. SetWidth, SetHeight and SetPalette
    // pass the same colour to Rebuild, which turns it back into mask.
    dest.Canvas().Brush.Color = TransparentColor;
    dest.Canvas().FillRect({0, 0, Width(), Height()});
    Draw(dest.Canvas(), {0, 0, Width(), Height()});
}

// ---- rebuilding the current image ---------------------------------------------------------

void TExIconCursor::Rebuild(const TBitmap& source, TColor transparent, const std::vector<TColor>* palette) {
    const TExIconImage& old = *CurrentImage();
    // The current image's size wins and the source is stretched to it; the source's own size
    // counts only where the current one is not positive.
    const int w = old.Width > 0 ? old.Width : source.Width();
    const int h = old.Height > 0 ? old.Height : source.Height();
    if (w <= 0 || h <= 0 || w > TIconImage::MaxSide || h > TIconImage::MaxSide) InvalidIcon();
    TPixelFormat format = old.PixelFormat;
    std::vector<TColor> colours;
    // A palette passed in decides the format first, then that of a palette source; otherwise the
    // current image's format is kept.
    if (palette) {
        colours = *palette;
        format = FormatOfPalette(colours.size());
    } else if (IsPaletteFormat(source.PixelFormat())) {
        colours = source.PaletteColors();
        format = FormatOfPalette(colours.size());
    }
    if (format == pfDevice || format == pfCustom) format = pf32bit;

    TBitmap stretched(w, h, pf24bit);
    // The stretched copy stays at 24 bits so that the transparent colour is compared before
    // reduction to the palette could change it.
    stretched.Canvas().StretchDraw({0, 0, w, h}, source);
    TBitmap rendered(w, h, format);
    if (!colours.empty() && IsPaletteFormat(format)) rendered.SetPaletteColors(colours);
    rendered.Canvas().Draw(0, 0, stretched);

    const int row = DibRowBytes(w, 1);
    QByteArray maskRows(qsizetype(row) * h, '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (stretched.Canvas().Pixel(x, y) == transparent) {
                // Sets the pixel's mask bit, bottom row first: x = 10 falls in byte 1 with bit
                // 0x80 >> 2 = 0x20.
                maskRows[qsizetype(row) * (h - 1 - y) + x / 8] = char(maskRows[qsizetype(row) * (h - 1 - y) + x / 8] | (0x80 >> (x % 8)));
                // Windows combines the colour with the background by XOR where the mask is set, so
                // black leaves the background unchanged.
                rendered.Canvas().SetPixel(x, y, clBlack);
            }
    QByteArray dib = WriteDib(rendered);
    // Stored icon data count the mask rows in the height; Render and SaveToClipboardFormat halve
    // it again.
    PutU32LE(reinterpret_cast<uint8_t*>(dib.data()) + 8, uint32_t(h * 2));
    auto image = NewImage(w, h, rendered.PixelFormat());
    // A cursor keeps its hot spot through the rebuild, or gets 0, 0 if it had none. This is the
    // last use of old, which the new image may destroy.
    if (!isIcon_) image->Data = old.Data.size() >= 4 ? old.Data.left(4) : QByteArray(4, '\0');
    image->Data += dib + maskRows;
    images_[size_t(current_)] = std::move(image);
}

void TExIconCursor::SetWidth(int width) {
    if (width == Width()) return;
    // The picture must be taken at the old size before the width changes. The image is then
    // copied, as it may be shared, and Rebuild reads the new width from that copy; zero or less
    // makes it fall back to the picture's width.
    TBitmap self;
    AssignTo(self);
    auto copy = std::make_shared<TExIconImage>(*CurrentImage());
    copy->Width = width;
    images_[size_t(current_)] = std::move(copy);
    Rebuild(self, TransparentColor, nullptr);
}

void TExIconCursor::SetHeight(int height) {
    if (height == Height()) return;
    TBitmap self;
    AssignTo(self);
    auto copy = std::make_shared<TExIconImage>(*CurrentImage());
    copy->Height = height;
    images_[size_t(current_)] = std::move(copy);
    Rebuild(self, TransparentColor, nullptr);
}

void TExIconCursor::Assign(const TGraphic& source) {
    if (const auto* other = dynamic_cast<const TExIconCursor*>(&source)) {
        if (other == this) return;
        TransparentColor = other->TransparentColor;
        // This copies pointers, not image data. Both objects can share images because later
        // changes put a new image in the slot.
        images_ = other->images_;
        current_ = other->current_;
        return;
    }
    if (const auto* bitmap = dynamic_cast<const TBitmapFix32*>(&source)) {
        // A plain bitmap has no mask, so the colour of its bottom left pixel is taken as
        // transparent.
        Rebuild(bitmap->Bitmap(), BottomLeft(bitmap->Bitmap()), nullptr);
        return;
    }
    if (const auto* png = dynamic_cast<const TPNGImage*>(&source)) {
        TBitmap b;
        png->AssignTo(b);
        Rebuild(b, clBlack, nullptr);
        return;
    }
    if (const auto* icon = dynamic_cast<const THiResIcon*>(&source); icon && icon->Image()) {
        Rebuild(*icon->Image(), clBlack, nullptr);
        return;
    }
    RefuseAssign(source.ClassName());
}

// ---- palette ------------------------------------------------------------------------------

std::vector<TColor> TExIconCursor::GetPalette() const {
    const TExIconImage& image = *CurrentImage();
    if (!IsPaletteFormat(image.PixelFormat) || image.IsPng) return {};
    const int at = image.HeaderOffset();
    if (image.Data.size() < at + BitmapInfoHeaderSize) return {};
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(Bytes(image.Data) + at);
    // A zero biClrUsed means the full table for the depth, 16 entries at 4 bits.
    uint64_t count = h.biClrUsed ? h.biClrUsed : uint64_t(1) << StorageBits(image.PixelFormat);
    if (count == 1) return {clBlack, clWhite};
    const uint64_t table = uint64_t(at) + h.biSize;
    // A table that is too long or runs past the data gives an empty palette instead of reading
    // beyond the end.
    if (count > 256 || table + 4 * count > uint64_t(image.Data.size())) return {};
    std::vector<TColor> colours;
    for (uint64_t i = 0; i < count; ++i) colours.push_back(ColourOfEntry(Bytes(image.Data) + table + 4 * i));
    return colours;
}

void TExIconCursor::SetPalette(const std::vector<TColor>& colours) {
    if (FormatOfPalette(colours.size()) == pfDevice) return;
    TBitmap self;
    AssignTo(self);
    Rebuild(self, TransparentColor, &colours);
}

// ---- clipboard ----------------------------------------------------------------------------

void TExIconCursor::LoadFromClipboardFormat(uint16_t format, const QByteArray& block) {
    if (format != CF_DIB || block.size() < BitmapInfoHeaderSize) InvalidIcon();
    const TBitmapInfoHeader h = DecodeBitmapInfoHeader(Bytes(block));
    // A clipboard DIB counts only colour rows in its height. Bottom-up rows are required, so a
    // negative height is refused.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > TIconImage::MaxSide ||
        h.biHeight > TIconImage::MaxSide)
        InvalidIcon();
    const TPixelFormat pf = IconPixelFormat(h.biBitCount, h.biCompression);
    const uint64_t dibPart = HeaderWithTable(h) + uint64_t(DibRowBytes(h.biWidth, h.biBitCount)) * uint64_t(h.biHeight);
    const uint64_t maskPart = uint64_t(DibRowBytes(h.biWidth, 1)) * uint64_t(h.biHeight);
    if (dibPart > uint64_t(block.size())) InvalidIcon();
    // A block of exactly pixels plus mask is taken with its mask: 32 by 32 at 32 bits is 40 + 4096
    // + 128 = 4264 bytes. With another length, anything after the pixels is dropped and a zero
    // mask makes the image opaque.
    QByteArray data = uint64_t(block.size()) == dibPart + maskPart
                          ? block
                          : block.left(qsizetype(dibPart)) + QByteArray(qsizetype(maskPart), '\0');
    PutU32LE(reinterpret_cast<uint8_t*>(data.data()) + 8, uint32_t(h.biHeight * 2));
    auto image = NewImage(h.biWidth, h.biHeight, pf);
    if (!isIcon_) {
        const QByteArray& old = CurrentImage()->Data;
        image->Data = old.size() >= 4 ? old.left(4) : QByteArray(4, '\0');
    }
    image->Data += data;
    images_[size_t(current_)] = std::move(image);
}

QByteArray TExIconCursor::SaveToClipboardFormat(uint16_t& format) const {
    format = CF_DIB;
    const TExIconImage& image = *CurrentImage();
    const int at = image.HeaderOffset();
    if (image.IsPng || image.Data.size() < at + BitmapInfoHeaderSize) InvalidIcon();
    // Leaves out a cursor's hot spot but keeps the mask rows after the pixels, so that
    // LoadFromClipboardFormat can recognise them by the block's length.
    QByteArray block = image.Data.mid(at);
    uint8_t* p = reinterpret_cast<uint8_t*>(block.data());
    PutU32LE(p + 8, uint32_t(GetI32LE(p + 8) / 2));
    return block;
}

// ---- registration -------------------------------------------------------------------------

void RegisterExIconFormats() {
    RegisterPictureClass(QStringLiteral("Windows icon or cursor"), QStringLiteral("ICO"), QStringLiteral("Icons"), [] { return std::make_unique<TExIcon>(); });
    RegisterPictureClass(QStringLiteral("Windows icon or cursor"), QStringLiteral("CUR"), QStringLiteral("Cursors"),
                                 [] { return std::make_unique<TExCursor>(); });
}

} // namespace glint
