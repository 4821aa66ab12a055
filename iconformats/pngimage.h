#pragma once
// The PNG picture class: a PNG stream kept as its list of chunks, the pixels decoded into a
// device-independent layout (1, 4, 8 or 24 bits per pixel, rows bottom-up and padded to 4 bytes)
// plus a separate alpha plane for the colour types with alpha.
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/graphic.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glint {

// Errors. Every class carries its own fixed text.
#define GLINT_PNG_EXCEPTION(Name)                                 \
    class Name : public Exception {                               \
    public:                                                       \
        Name();                                                   \
    }

class EPngError : public Exception {
public:
    using Exception::Exception;
};
GLINT_PNG_EXCEPTION(EPNGOutMemory);
GLINT_PNG_EXCEPTION(EPNGInvalidFileHeader);
GLINT_PNG_EXCEPTION(EPNGIHDRNotFirst);
GLINT_PNG_EXCEPTION(EPngInvalidCRC);
GLINT_PNG_EXCEPTION(EPngInvalidIHDR);
GLINT_PNG_EXCEPTION(EPNGSizeExceeds);
GLINT_PNG_EXCEPTION(EPNGUnknownCompression);
GLINT_PNG_EXCEPTION(EPNGUnknownInterlace);
GLINT_PNG_EXCEPTION(EPNGUnknownCriticalChunk);
GLINT_PNG_EXCEPTION(EPNGInvalidPalette);
GLINT_PNG_EXCEPTION(EPNGMissingMultipleIDAT);
GLINT_PNG_EXCEPTION(EPNGNoImageData);
#undef GLINT_PNG_EXCEPTION

// Both sides are allowed but together they hold more pixels than the program takes.
class EPNGTooManyPixels : public Exception {
public:
    EPNGTooManyPixels(uint32_t width, uint32_t height);
};

class EPNGZLIBError : public Exception {
public:
    // The message ends with the text of the zlib status.
    explicit EPNGZLIBError(int zlibStatus);
    int Status() const { return status_; }

private:
    int status_;
};

// Colour types of the header.
enum : uint8_t {
    COLOR_GRAYSCALE = 0,
    COLOR_RGB = 2,
    COLOR_PALETTE = 3,
    COLOR_GRAYSCALEALPHA = 4,
    COLOR_RGBALPHA = 6,
};

// Filter types, as bits of a filter set.
enum : uint8_t {
    pfNone = 1 << 0,
    pfSub = 1 << 1,
    pfUp = 1 << 2,
    pfAverage = 1 << 3,
    pfPaeth = 1 << 4,
};
using TFilters = uint8_t;

// Sides above this are refused, as is a pixel count above MaxPngPixels.
inline constexpr uint32_t MaxPngSide = 65535;
inline constexpr int64_t MaxPngPixels = int64_t(1) << 27;

class TPNGImage;
class TBitmap;
class TCanvas;
class TListLongint;
struct TRect;

// Decoded pixels as the window system draws them: rows bottom-up padded to 4 bytes, colour
// table in colour-table order (blue in byte 0); the alpha plane has the top row first.
struct TPngPixels {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 1, 4, 8 or 24
    int rowBytes = 0;
    std::vector<uint8_t> bits;
    std::vector<uint8_t> alpha;  // width * height bytes, or empty
    std::array<uint32_t, 256> colorTable{};

    void Create(int w, int h, int bpp, bool withAlpha);
    void Clear() { *this = TPngPixels(); }
    uint8_t* Row(int y) { return bits.data() + size_t(height - 1 - y) * size_t(rowBytes); }
    const uint8_t* Row(int y) const { return bits.data() + size_t(height - 1 - y) * size_t(rowBytes); }
    uint8_t* AlphaRow(int y) { return alpha.empty() ? nullptr : alpha.data() + size_t(y) * size_t(width); }
    const uint8_t* AlphaRow(int y) const {
        return alpha.empty() ? nullptr : alpha.data() + size_t(y) * size_t(width);
    }
};

// A chunk of any name; names without a class of their own keep their data unchanged.
class TChunk {
public:
    explicit TChunk(TPNGImage& owner);
    virtual ~TChunk();
    TChunk(const TChunk&) = delete;
    TChunk& operator=(const TChunk&) = delete;

    // The name of the chunk class ("" for the plain class, which takes the name it is read with).
    static QByteArray ClassChunkName() { return {}; }
    const QByteArray& Name() const { return name_; }
    void SetName(const QByteArray& name) { name_ = name; }
    const QByteArray& Data() const { return data_; }
    QByteArray& Data() { return data_; }
    TPNGImage& Owner() const { return *owner_; }

    // Copies another chunk of the same class; raises EPngError for another class.
    virtual void Assign(const TChunk& source);
    // Reads the data and the CRC that follow the chunk's name and decodes them.
    virtual void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size);
    // Writes length, name, data and CRC.
    virtual void SaveToStream(TStream& stream);

protected:
    // Reads size bytes of data and the CRC, and checks it.
    void ReadCheckedData(TStream& stream, uint32_t size);
    void WriteChunk(TStream& stream, const QByteArray& data) const;
    void CheckSameClass(const TChunk& source) const;

    QByteArray name_;
    QByteArray data_;
    TPNGImage* owner_;
};

// A chunk class whose decoded fields sit in a plain struct: copies take the struct whole.
template <typename Self, typename Fields>
class TChunkWithFields : public TChunk, public Fields {
public:
    using TChunk::TChunk;
    void Assign(const TChunk& source) override {
        TChunk::Assign(source);
        static_cast<Fields&>(*this) = static_cast<const Fields&>(static_cast<const Self&>(source));
    }
};

struct TChunkIHDRFields {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint8_t BitDepth = 0;
    uint8_t ColorType = 0;
    uint8_t CompressionMethod = 0;
    uint8_t FilterMethod = 0;
    uint8_t InterlaceMethod = 0;
    TPngPixels pixels;
};

class TChunkIHDR : public TChunkWithFields<TChunkIHDR, TChunkIHDRFields> {
public:
    explicit TChunkIHDR(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("IHDR"); }
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;

    TPngPixels& Pixels() { return pixels; }
    const TPngPixels& Pixels() const { return pixels; }
    // Makes the held storage for the current fields, cleared to zero.
    void PrepareImageData();
};

class TChunkPLTE : public TChunk {
public:
    explicit TChunkPLTE(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("PLTE"); }
    void Assign(const TChunk& source) override;
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;

    int Count() const { return count_; }
    void SetCount(int count) { count_ = count; }
    // Colour-table entry (blue in byte 0); raises EPngError beyond the count.
    uint32_t Item(int index) const;

private:
    int count_ = 0;
};

struct TChunktRNSFields {
    // Palette images: the alpha of each index.
    std::array<uint8_t, 256> PaletteAlpha;
    int Count = 0;
    // Grey and RGB images: the one fully transparent colour, as stored (grey in [0]).
    bool HasColorKey = false;
    std::array<uint16_t, 3> ColorKey{};
};

class TChunktRNS : public TChunkWithFields<TChunktRNS, TChunktRNSFields> {
public:
    explicit TChunktRNS(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("tRNS"); }
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;
};

struct TChunkgAMAFields {
    uint32_t Gamma = 1;
};

class TChunkgAMA : public TChunkWithFields<TChunkgAMA, TChunkgAMAFields> {
public:
    explicit TChunkgAMA(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("gAMA"); }
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;
};

struct TChunktIMEFields {
    uint16_t Year = 0;
    uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktIME : public TChunkWithFields<TChunktIME, TChunktIMEFields> {
public:
    explicit TChunktIME(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("tIME"); }
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;
};

struct TChunktEXtFields {
    // Latin-1 bytes, as stored.
    QByteArray Keyword;
    QByteArray Text;
};

class TChunktEXt : public TChunkWithFields<TChunktEXt, TChunktEXtFields> {
public:
    explicit TChunktEXt(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("tEXt"); }
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    void SaveToStream(TStream& stream) override;
};

class TChunkIDAT : public TChunk {
public:
    explicit TChunkIDAT(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("IDAT"); }
    // Decodes this and every following IDAT chunk the image data runs through.
    void LoadFromStream(TStream& stream, const QByteArray& name, uint32_t size) override;
    // Encodes the header's pixels into as many IDAT chunks as the output needs.
    void SaveToStream(TStream& stream) override;
};

class TChunkIEND : public TChunk {
public:
    explicit TChunkIEND(TPNGImage& owner);
    static QByteArray ClassChunkName() { return QByteArrayLiteral("IEND"); }
    void SaveToStream(TStream& stream) override;
};

// The chunks of an image in file order; it owns them.
class TPNGList {
public:
    int Count() const { return int(items_.size()); }
    // nullptr for an index outside the list.
    TChunk* Item(int index) const {
        return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
    }
    TChunk* Add(std::unique_ptr<TChunk> chunk);
    // Inserts before index (clamped to the list).
    TChunk* Insert(int index, std::unique_ptr<TChunk> chunk);
    void Clear() { items_.clear(); }
    // The first chunk of class T, or nullptr.
    template <typename T>
    T* ItemFromClass() const {
        for (const auto& c : items_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<TChunk>> items_;
};

class TPNGImage : public TGraphic {
public:
    TPNGImage();
    ~TPNGImage() override;
    // Chunks point back at their image: copies go through Assign.
    TPNGImage(const TPNGImage&) = delete;
    TPNGImage& operator=(const TPNGImage&) = delete;

    QString ClassName() const override { return QStringLiteral("TPNGImage"); }
    bool Empty() const override { return chunks_.Count() == 0; }
    int Width() const override;
    int Height() const override;
    // Resizing is refused: an image is made by reading or by assigning a bitmap.
    void SetWidth(int width) override;
    void SetHeight(int height) override;

    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
    void SaveToStream(TStream& stream) override;
    void Assign(const TGraphic& source) override;
    void AssignTo(TPNGImage& dest) const;
    // Encodes a bitmap: fewer than 16 bits per pixel as a palette image, 32 bits as RGB with
    // alpha (straight, the fourth byte of every pixel), any other as RGB.
    void Assign(const TBitmap& source);
    // Decodes into a bitmap of the held depth; images with alpha become 32-bit with straight
    // alpha. Refused (EConvertError) without a header.
    void AssignTo(TBitmap& dest) const;

    // Without transparency the image is stretched onto rect; with it, it is blended at its own
    // size at rect's top-left corner: (a x image + (255 - a) x canvas + 255) / 256 per channel.
    void Draw(TCanvas& canvas, const TRect& rect) const;

    // Decodes into a colour bitmap and, when mask is given, a mask of the same size in its own
    // pixel format: white where alpha < threshold (transparent), black elsewhere.
    void AssignToBitmapMask(TBitmap* bitmap, TBitmap* mask, int threshold) const;
    // 256 colour values for grey-with-alpha and palette images (the held table), else none.
    void GetPaletteColors(TListLongint& colors) const;
    // As Assign for a bitmap of fewer than 16 bits per pixel, with palette index `index` fully
    // transparent through a tRNS chunk.
    void AssignWithTransparentIndex(const TBitmap& source, int index);

    TPNGList& Chunks() { return chunks_; }
    const TPNGList& Chunks() const { return chunks_; }
    // The first chunk when it is a header, else nullptr.
    TChunkIHDR* Header() const;

    // Rows of the decoded image, top row 0; nullptr outside the image or without a header.
    uint8_t* Scanline(int y);
    // Row y of the alpha plane; nullptr for images without one.
    uint8_t* AlphaScanline(int y);

    bool HasAlpha() const;

    // Settings of the writer.
    TFilters Filters = pfSub;
    // 0 stored to 12 smallest. Rows of one filter type are deflated at 9 at most; at 10 to 12,
    // rows that level 7 halves keep level 7's data.
    uint8_t CompressionLevel = 7;
    uint32_t MaxIdatSize = 65535;
    uint8_t InterlaceMethod = 0;

    // When set before loading, the rows of a non-interlaced image are handed over one by one in a
    // pixel block of one row (its row 0) and not kept: Pixels() then holds only the last row.
    std::function<void(const TPngPixels& row, int y)> RowReceiver;
    // As RowReceiver, but handed each row's unfiltered samples as the file stores them (gamma not
    // applied) and no held row is made. Takes the place of RowReceiver when both are set.
    std::function<void(const uint8_t* samples, int y)> SampleReceiver;
    // When set before loading, the image data's chunks are read and checked against their sums
    // but not inflated, and no pixels are made: for a reader that keeps the bytes as they are
    // and decodes them when they are used. Every other chunk is read and checked as usual.
    bool CheckOnly = false;

    std::array<uint8_t, 256> GammaTable;
    std::array<uint8_t, 256> InverseGamma;
    void InitializeGamma();
    // Builds both tables from a gAMA value (gamma x 100,000); 0 leaves them as they are.
    void BuildGammaTables(uint32_t gamma);

private:
    void ClearChunks();

    TPNGList chunks_;
};

// The chunk class registered for a name; a plain TChunk for any other name.
std::unique_ptr<TChunk> CreatePngChunk(TPNGImage& owner, const QByteArray& name);

// Files and clipboard.

// Writes a bitmap as a PNG file (encoded as TPNGImage::Assign does); errors propagate.
void SavePngFile(const TBitmap& bitmap, const QString& fileName);
// Reads a PNG file into a bitmap; images with alpha arrive as 32-bit bitmaps with their alpha.
void LoadPngFile(TBitmap& bitmap, const QString& fileName);
// The clipboard format (MIME type) that holds PNG data, found by content whatever its name;
// empty when there is none. The format found last is remembered and asked first next time.
QString FindPngClipboardFormat();
// True when PNG data was found on the clipboard and loaded into png; damaged data gives false.
bool LoadPngFromClipboard(TPNGImage& png);

} // namespace glint
