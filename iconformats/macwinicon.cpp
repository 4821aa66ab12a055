// Reading Mac icons: ICNS containers, resource forks and AppleDouble files.
#include "iconformats/macwinicon.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/bitmapops_replace.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "iconformats/jpeg2000bitmap.h"
#include "iconformats/macwinicon_types.h"
#include "iconformats/pngimage.h"
#include "platform/colormatch.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <set>
#include <tuple>

namespace glint {

// Reads Mac icons into parallel lists of images, masks and type names, and can put the result into
// an icon. ReadMacIconData takes data starting with "icns" as a container and walks other data as
// a resource fork, where resources are known by their length. Both ways decode elements first and
// pair them with masks afterwards, because a mask may come after its image. In a container the
// first decoding error is kept aside, and it is thrown only when no image came out. ImportIcnsData
// then fills the icon and sorts it.
void TIcnsImages::Clear() {
    Images.clear();
    Masks.clear();
    Types.clear();
}

// Keeps the three lists the same length, so one index serves them all. The mask may be null.
void TIcnsImages::Add(std::unique_ptr<TBitmap> image, std::unique_ptr<TBitmap> mask, const QString& type) {
    Images.push_back(std::move(image));
    Masks.push_back(std::move(mask));
    Types.append(type);
}

// Expects a name already in lower case, so types that differ just in case are the same here.
// Returns null for an unknown type.
const TIcnsTypeInfo* FindIcnsType(const QByteArray& lowerName) {
    for (const TIcnsTypeInfo& t : IcnsTypes)
        if (lowerName == t.name) return &t;
    return nullptr;
}

// A count other than 16 selects the full "Mac OS" palette.
void SetMacPalette(TBitmap& bitmap, int colours) {
    TListLongint list;
    GetNamedPalette(list, colours == 16 ? QStringLiteral("Mac OS (16 colors)") : QStringLiteral("Mac OS"));
    SetPaletteFromList(bitmap, list);
}

// Unpacks up to count samples, step bytes apart, and returns where the next channel starts. A byte
// below 128 announces that many plus one literal bytes; from 128 up it repeats the next byte c -
// 125 times. So 02 0A 0B 0C 80 05 gives 10, 11, 12, 5, 5, 5. When the data ends early, the
// remaining samples keep their old values.
size_t IcnsUnpackChannel(const uint8_t* data, size_t size, size_t pos, uint8_t* samples, int count, int step) {
    int n = 0;
    while (n < count && pos < size) {
        const uint8_t c = data[pos++];
        if (c >= 128) {
            if (pos >= size) break;
            const uint8_t v = data[pos++];
            // A run is cut at the channel's end, so it cannot spill past the sample buffer.
            const int run = std::min(c - 125, count - n);
            for (int k = 0; k < run; ++k, ++n) samples[size_t(n) * size_t(step)] = v;
        } else {
            for (int k = 0; k <= c && pos < size; ++k) {
                const uint8_t v = data[pos++];
                // Literals beyond count are still consumed, so that the returned position lies
                // behind the whole packet.
                if (n < count) samples[size_t(n++) * size_t(step)] = v;
            }
        }
    }
    return pos;
}

namespace {

// One decoded element before pairing.
struct Element {
    std::unique_ptr<TBitmap> image;
    // Comes with the image for 1-bit elements and alone for 8-bit mask elements. Pairing may move
    // it away.
    std::unique_ptr<TBitmap> mask;
    QString type;
    TIcnsKind kind = TIcnsKind::Skipped;
};
using Elements = std::vector<Element>;

// 1-bit Mac rows (set bit = black, or opaque) into a Windows 1-bit bitmap (set bit = white, or
// transparent).
std::unique_ptr<TBitmap> MonoPlane(const uint8_t* p, int width, int height) {
    auto b = std::make_unique<TBitmap>(width, height, pf1bit);
    // The rows are packed without padding, so the width has to be a multiple of 8: 32 pixels take
    // 4 bytes.
    const int rowBytes = width / 8;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b->ScanLine(y);
        // Turns the bits over for the opposite meaning on Windows: 0xF0 becomes 0x0F.
        for (int i = 0; i < rowBytes; ++i) row[i] = uint8_t(~p[y * rowBytes + i]);
    }
    return b;
}

std::unique_ptr<TBitmap> IndexedPlane(const uint8_t* p, int width, int height, int bits) {
    auto b = std::make_unique<TBitmap>(width, height, bits == 4 ? pf4bit : pf8bit);
    if (bits == 8 || bits == 4) SetMacPalette(*b, bits == 4 ? 16 : 256);
    // Two pixels share a byte at 4 bits, so a row of 32 takes 16 bytes. Rows are copied one at a
    // time because the bitmap's rows need not be packed like the source's.
    const int rowBytes = width * bits / 8;
    for (int y = 0; y < height; ++y) std::memcpy(b->ScanLine(y), p + size_t(y) * size_t(rowBytes), size_t(rowBytes));
    return b;
}

// Channels run-length coded one after another into a 32-bit bitmap already filled.
void UnpackChannels(const uint8_t* data, size_t size, TBitmap& bitmap, int channels) {
    static constexpr int offsets[4] = {2, 1, 0, 3};
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<uint8_t> plane(size_t(w) * size_t(h));
    size_t pos = 0;
    // The channels follow each other without a length, so the position where one ends is the start
    // of the next.
    for (int c = 0; c < channels; ++c) {
        const int off = offsets[c];
        for (int y = 0; y < h; ++y) {
            // The plane starts with the bitmap's present values, so samples that short data does
            // not supply keep the fill when the plane is written back.
            const uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) plane[size_t(y) * size_t(w) + size_t(x)] = row[4 * x + off];
        }
        pos = IcnsUnpackChannel(data, size, pos, plane.data(), w * h, 1);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < w; ++x) row[4 * x + off] = plane[size_t(y) * size_t(w) + size_t(x)];
        }
    }
}

std::unique_ptr<TBitmap> PictureElement(const uint8_t* p, size_t size) {
    auto bitmap = std::make_unique<TBitmap>();
    TSpanStream in(p, int64_t(size));
    // Tells the two picture formats apart by the first 4 bytes: what does not start like a PNG
    // goes to the JPEG 2000 decoder, which throws if it cannot read it.
    if (size >= 4 && std::memcmp(p, PngSignature, 4) == 0) {
        TPNGImage png;
        png.LoadFromStream(in);
        const TChunkIHDR* h = png.Header();
        // Colour types with an alpha channel (grey with alpha too) become 32-bit pictures.
        if (h && (h->ColorType == COLOR_GRAYSCALEALPHA || h->ColorType == COLOR_RGBALPHA))
            png.AssignTo(*bitmap);
        else
            png.AssignToBitmapMask(bitmap.get(), nullptr, 0);
        ZeroTransparentPixels32(*bitmap);
    } else {
        TJpeg2000Bitmap jp2;
        // Limits the load to this element's bytes.
        jp2.DataSize = uint32_t(size);
        jp2.LoadFromStream(in);
        bitmap->Swap(jp2.Bitmap());
    }
    return bitmap;
}

// Decodes one element's data; an element of the wrong length gives nothing.
Element DecodeElement(const TIcnsTypeInfo& t, const uint8_t* p, size_t size) {
    Element e;
    e.type = QString::fromLatin1(t.name);
    e.kind = t.kind;
    const int w = t.width, h = t.height;
    const size_t plane = size_t(w) * size_t(h);
    switch (t.kind) {
    case TIcnsKind::Mono:
        // The image plane is followed by a mask plane of the same size: 32 x 32 pixels are 1024
        // bits, so 128 bytes twice, 256 in all.
        if (size != plane / 8 * 2) break;
        e.image = MonoPlane(p, w, h);
        e.mask = MonoPlane(p + plane / 8, w, h);
        ApplyMaskToImage(*e.image, *e.mask, false);
        break;
    case TIcnsKind::Indexed4:
    case TIcnsKind::Indexed8: {
        const int bits = t.kind == TIcnsKind::Indexed4 ? 4 : 8;
        // At 32 x 32 this asks for 1024 bytes with 8 bits and 512 with 4 bits.
        if (size != plane * size_t(bits) / 8) break;
        e.image = IndexedPlane(p, w, h, bits);
        break;
    }
    case TIcnsKind::Mask8:
        if (size != plane) break;
        e.mask = std::make_unique<TBitmap>();
        MakeGray8Bitmap(*e.mask);
        e.mask->SetSize(w, w);
        for (int y = 0; y < w; ++y) std::memcpy(e.mask->ScanLine(y), p + size_t(y) * size_t(w), size_t(w));
        break;
    case TIcnsKind::Rle24:
    case TIcnsKind::Rle32: {
        // Without a header the fill has alpha 255, which stays in place when three channels are
        // unpacked. With a header its 4 bytes are the fill instead.
        uint32_t fill = 0xFF000000u;
        size_t start = 0;
        if (t.header) {
            if (size < 4) break;
            std::memcpy(&fill, p, 4);
            start = 4;
        }
        // Run-length data has no fixed length to check, so the pixels are filled first and short
        // data leaves the rest at the fill.
        e.image = std::make_unique<TBitmap>(w, h, pf32bit);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = e.image->ScanLine(y);
            for (int x = 0; x < w; ++x) std::memcpy(row + 4 * x, &fill, 4);
        }
        UnpackChannels(p + start, size - start, *e.image, t.kind == TIcnsKind::Rle32 ? 4 : 3);
        break;
    }
    case TIcnsKind::Picture:
        e.image = PictureElement(p, size);
        break;
    case TIcnsKind::Skipped:
        break;
    }
    return e;
}

// Pairs images with masks: each image takes a mask element's object when it is the first to
// take it, a copy otherwise; masks nobody took are dropped.
struct MaskDealer {
    explicit MaskDealer(Elements& e) : elements(e), given(e.size(), nullptr) {}
    // The source must have come with a mask. The first caller gets the object itself and later
    // callers get copies of it.
    std::unique_ptr<TBitmap> Take(size_t source) {
        if (given[source]) return CloneBitmap(*given[source]);
        given[source] = elements[source].mask.get();
        return std::move(elements[source].mask);
    }
    // The first element with a mask of the format and the image's size, or -1. A mask once given
    // still counts as its element's, so the first of each kind is known from the start.
    int Find(const TBitmap& image, TPixelFormat format) const {
        const auto found = first.find({int(format), image.Width(), image.Height()});
        return found == first.end() ? -1 : found->second;
    }
    Elements& elements;
    // Masks already handed out, without ownership. They are cloned from later, so whoever took one
    // must keep it alive while the dealer is in use.
    std::vector<TBitmap*> given;
    // Built on construction, before a mask can be moved away, and declared after elements because
    // it reads them.
    std::map<std::tuple<int, int, int>, int> first = FirstMasks(elements);

private:
    static std::map<std::tuple<int, int, int>, int> FirstMasks(const Elements& elements) {
        std::map<std::tuple<int, int, int>, int> first;
        // try_emplace keeps the entry already there, so the lowest index wins for a format and
        // size.
        for (size_t i = 0; i < elements.size(); ++i)
            if (const TBitmap* m = elements[i].mask.get())
                first.try_emplace({int(m->PixelFormat()), m->Width(), m->Height()}, int(i));
        return first;
    }
};

void PairContainer(Elements& elements, TIcnsImages& out) {
    MaskDealer dealer(elements);
    for (size_t i = 0; i < elements.size(); ++i) {
        Element& e = elements[i];
        // Elements that hold just a mask make no entry of their own; they are used through the
        // dealer.
        if (!e.image) continue;
        TBitmap& image = *e.image;
        QString name = e.type;
        std::unique_ptr<TBitmap> mask;
        // Picture elements carry their own transparency and keep their type name.
        const bool rle = e.kind == TIcnsKind::Rle24;
        bool wantsMono = e.kind == TIcnsKind::Indexed4 || e.kind == TIcnsKind::Indexed8;
        if (rle) {
            const int alpha = dealer.Find(image, pf8bit);
            if (alpha >= 0) {
                // Take is called for 1-bit masks alone, so an 8-bit mask stays in its element and
                // can serve several images.
                InsertChannelPlane(image, *elements[size_t(alpha)].mask, 'A');
                name += '/' + elements[size_t(alpha)].type;
            } else {
                // No 8-bit mask of this size, so the element is treated like an indexed one and
                // looks for a 1-bit mask.
                wantsMono = true;
            }
        }
        if (e.kind == TIcnsKind::Mono) {
            mask = dealer.Take(i);
        } else if (wantsMono) {
            const int m = dealer.Find(image, pf1bit);
            // The name records where the transparency came from: "icl8/icn#", or "icl8/?" when no
            // mask fits. The type is still readable after its mask was taken.
            name += '/' + (m >= 0 ? elements[size_t(m)].type : QStringLiteral("?"));
            if (m >= 0) mask = dealer.Take(size_t(m));
        }
        // Without an 8-bit mask a 24-bit element's transparency is its 1-bit mask, else it is
        // opaque: an "it32" starts with alpha 0 everywhere, which is no alpha at all.
        if (rle && wantsMono) {
            if (mask)
                SetAlphaFromMask(image, *mask);
            else
                MakeOpaqueIfNoAlpha(image);
        }
        out.Add(std::move(e.image), std::move(mask), name);
    }
}

// Reads elements from data (bytes after the "icns" magic) into the working list; returns the
// bytes the container took.
size_t ReadContainer(const uint8_t* data, size_t size, Elements& elements, std::exception_ptr& firstError) {
    if (size < 4) return size;
    // The stored total counts the magic and itself, while data starts after the magic, hence the 4
    // less. A file of 1000 bytes gives an end of 996. A total larger than the data is cut to what
    // is there.
    const uint64_t total = GetU32BE(data);
    const size_t end = size_t(std::min<uint64_t>(size, total >= 4 ? total - 4 : 0));
    // The images are counted before any is decoded: a file with more than an icon holds is
    // refused at once.
    int64_t images = 0;
    for (size_t pos = 4; pos + 8 <= end;) {
        const uint32_t length = GetU32BE(data + pos + 4);
        // An element's length includes its 8-byte header. A smaller one could stall the loop and a
        // larger one would run past the end, so either stops the walk.
        if (length < 8 || length > end - pos) break;
        const TIcnsTypeInfo* info = FindIcnsType(QByteArray(reinterpret_cast<const char*>(data + pos), 4).toLower());
        if (info && info->kind != TIcnsKind::Skipped && info->kind != TIcnsKind::Mask8) ++images;
        pos += length;
    }
    // Stands outside the try below, so a refusal goes straight to the caller and is not kept as a
    // damaged element. The count includes elements that may turn out undecodable.
    TIconImageList::CheckRoom(images);
    size_t pos = 4;
    while (pos + 8 <= end) {
        char typeBytes[4];
        std::memcpy(typeBytes, data + pos, 4);
        const uint32_t length = GetU32BE(data + pos + 4);
        // The same test as in the counting loop, so both loops visit the same elements.
        if (length < 8 || length > end - pos) break;
        const QByteArray type = QByteArray(typeBytes, 4).toLower();
        const TIcnsTypeInfo* info = FindIcnsType(type);
        if (info && info->kind != TIcnsKind::Skipped) {
            // One damaged element does not stop the others; the first error is kept for the caller
            // to judge.
            try {
                Element e = DecodeElement(*info, data + pos + 8, length - 8);
                if (e.image || e.mask) elements.push_back(std::move(e));
            } catch (const Exception&) {
                if (!firstError) firstError = std::current_exception();
            }
        }
        pos += length;
    }
    // The length field itself has been read, so at least its 4 bytes count as taken.
    return std::max<size_t>(end, 4);
}

// Pairing sees just this container's elements, so masks are not shared with images already in the
// list.
void ReadContainerInto(const uint8_t* data, size_t size, TIcnsImages& images, std::exception_ptr& firstError,
                       size_t* consumed = nullptr) {
    Elements elements;
    const size_t n = ReadContainer(data, size, elements, firstError);
    if (consumed) *consumed = n;
    PairContainer(elements, images);
}

// A resource recognised by its length.
Element WalkedResource(uint32_t length, const uint8_t* p, bool& seenIcn, bool& known) {
    // The names passed here must be in the type table, since the lookup's result is used without a
    // null test.
    auto decode = [&](const char* name, size_t bytes) { return DecodeElement(*FindIcnsType(name), p, bytes); };
    switch (length) {
    case 1024: return decode("icl8", 1024);
    case 512: return decode("icl4", 512);
    case 256:
        // Two kinds are 256 bytes long: a 1-bit 32 x 32 image with mask and an 8-bit 16 x 16
        // image. The first met is taken as "icn#" and later ones as "ics8". The caller keeps the
        // flag between calls.
        if (!seenIcn) {
            seenIcn = true;
            return decode("icn#", 256);
        }
        return decode("ics8", 256);
    case 128: return decode("ics4", 128);
    case 64:
        // A text resource can also be 64 bytes long, so one containing "TEXT" is passed over.
        if (QByteArray::fromRawData(reinterpret_cast<const char*>(p), 64).contains("TEXT")) return {};
        return decode("ics#", 64);
    // The first 2304 bytes are the 48 x 48 pixels; the last 8 are not decoded.
    case 2312: return decode("ich8", 2304);
    default: known = false; return {};
    }
}

// Size and pixel format: the kind of image a resource fork adds only when its container lacks it.
std::tuple<int, int, int> KindOf(const TBitmap& b) { return {int(b.PixelFormat()), b.Width(), b.Height()}; }

// The colours of every pixel, as SameBitmapPixels compares them, folded into one number.
uint64_t PixelsHash(const TBitmap& b) {
    uint64_t h = 1469598103934665603ull;
    std::vector<uint32_t> row(size_t(b.Width()));
    for (int y = 0; y < b.Height(); ++y) {
        ReadRowBGRA(b, y, row.data());
        // The top byte is masked off, so alpha does not count. Pictures that compare equal must
        // hash equal, or the duplicate test would miss them. Overflow simply wraps.
        for (const uint32_t p : row) h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
    }
    return h;
}

void WalkResources(const uint8_t* data, size_t size, TIcnsImages& out, std::exception_ptr& firstError) {
    const bool appleDouble = size >= 4 && GetU32BE(data) == 0x00051607u;
    // An AppleDouble file has its own header before the fork, so the first resource lies 82 bytes
    // further on.
    size_t pos = appleDouble ? 338 : 256;
    Elements walked;
    TIcnsImages container;
    bool seenIcn = false;
    while (pos + 4 <= size) {
        const uint32_t length = GetU32BE(data + pos);
        // More than 24 bits is not taken as a resource length; the walk moves on 4 bytes and tries
        // again.
        if (length > 16777215u) {
            pos += 4;
            continue;
        }
        const size_t start = pos + 4;
        if (length > size - start) break;
        bool known = true;
        Element e = WalkedResource(length, data + start, seenIcn, known);
        if (e.image) {
            // The "icns" magic is looked for just in lengths that match none of the known
            // resources.
            walked.push_back(std::move(e));
        } else if (!known && length >= 4 && std::memcmp(data + start, "icns", 4) == 0) {
            ReadContainerInto(data + start + 4, length - 4, container, firstError);
            // The walk ends with the first container; resources behind it are not read.
            break;
        }
        // Moves on by at least the 4 bytes of the length, so a length of 0 cannot stall the loop.
        pos = start + length;
    }

    // Walked images take their own mask, else the first walked 1-bit mask of their size, which
    // first blackens what it hides.
    MaskDealer dealer(walked);
    TIcnsImages own;
    for (size_t i = 0; i < walked.size(); ++i) {
        Element& e = walked[i];
        std::unique_ptr<TBitmap> mask;
        QString name = e.type;
        // An earlier image may have taken this element's mask already. The given entry shows that
        // it had one, and Take then returns a copy.
        if (e.mask || dealer.given[i]) {
            mask = dealer.Take(i);
        } else {
            const int m = dealer.Find(*e.image, pf1bit);
            name += '/' + (m >= 0 ? walked[size_t(m)].type : QStringLiteral("?"));
            if (m >= 0) {
                mask = dealer.Take(size_t(m));
                // Images with a mask of their own had this done in DecodeElement.
                ApplyMaskToImage(*e.image, *mask, false);
            }
        }
        own.Add(std::move(e.image), std::move(mask), name);
    }

    // The container's images first; a walked image only for a size and depth it lacks.
    std::set<std::tuple<int, int, int>> containerKinds;
    for (const auto& image : container.Images) containerKinds.insert(KindOf(*image));
    for (int i = 0; i < own.Count(); ++i) {
        // The set is not extended here, so two walked images of one kind can both get in when the
        // container has none.
        if (containerKinds.count(KindOf(*own.Images[size_t(i)]))) continue;
        container.Add(std::move(own.Images[size_t(i)]), std::move(own.Masks[size_t(i)]), own.Types[i]);
    }

    // Identical pictures appear once: the first of them stays. Only pictures of one kind and one
    // pixel hash are compared.
    std::map<std::pair<std::tuple<int, int, int>, uint64_t>, std::vector<const TBitmap*>> kept;
    for (int i = 0; i < container.Count(); ++i) {
        const TBitmap& image = *container.Images[size_t(i)];
        std::vector<const TBitmap*>& same = kept[{KindOf(image), PixelsHash(image)}];
        // Equal hashes are confirmed pixel by pixel. Masks play no part, so a repeated picture is
        // dropped even if its mask differs.
        if (std::any_of(same.begin(), same.end(), [&](const TBitmap* b) { return SameBitmapPixels(*b, image); }))
            continue;
        // Points at the bitmap, not at its list slot, so it stays valid when the next line moves
        // the ownership to out.
        same.push_back(&image);
        out.Add(std::move(container.Images[size_t(i)]), std::move(container.Masks[size_t(i)]), container.Types[i]);
    }
}

} // namespace

// Replaces what images held. Data without a readable image leaves the list empty, and this throws
// only if an element failed to decode.
void ReadMacIconData(const QByteArray& bytes, TIcnsImages& images) {
    images.Clear();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    std::exception_ptr firstError;
    if (size >= 4 && std::memcmp(data, "icns", 4) == 0)
        ReadContainerInto(data + 4, size - 4, images, firstError);
    else
        WalkResources(data, size, images, firstError);
    // A damaged element only counts when nothing else could be read.
    if (images.Count() == 0 && firstError) std::rethrow_exception(firstError);
}

// Clears first, so a file that cannot be opened does not leave the previous images behind.
void ReadMacIconFile(const QString& fileName, TIcnsImages& images) {
    images.Clear();
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    ReadMacIconData(file.ReadBytes(file.Size()), images);
}

// Expects the stream just after the "icns" magic and appends to images instead of clearing it.
void ReadIcnsElements(TStream& stream, TIcnsImages& images) {
    const int64_t start = stream.Position();
    const QByteArray bytes = stream.ReadBytes(stream.Remaining());
    std::exception_ptr firstError;
    size_t consumed = 0;
    const int before = images.Count();
    ReadContainerInto(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), images, firstError,
                      &consumed);
    // The whole rest of the stream was read, so the position is set back to the container's end.
    // With a start of 4 and a total of 1000 that is 1000.
    stream.SetPosition(start + int64_t(std::min<size_t>(consumed, size_t(bytes.size()))));
    // Compared with the count on entry, because images may already hold entries from before.
    if (images.Count() == before && firstError) std::rethrow_exception(firstError);
}

void ImportIcnsData(const QByteArray& data, TIcon& icon, QStringList* types) {
    TIcnsImages read;
    // Read before the list is cleared, so a failing read leaves the icon as it was.
    ReadMacIconData(data, read);
    TIconImageList& list = icon.Images();
    list.Clear();
    // Keyed by the image object because sorting changes the order, and an index would then give
    // the wrong type.
    std::map<const TIconImage*, QString> names;
    for (int i = 0; i < read.Count(); ++i) {
        list.AddBitmap(*read.Images[size_t(i)], read.Masks[size_t(i)].get(), 0);
        TIconImage& image = *list[list.Count() - 1];
        const QString& type = read.Types[i];
        image.SetIcnsFlag(true);
        // The length test keeps out paired names such as "icl8/icn#"; the text comparison then
        // takes "ic10" to "ic14".
        if (type.size() == 4 && type >= QLatin1String("ic10") && type <= QLatin1String("ic14")) image.SetIcns2xFlag(true);
        // Either side above 255 is enough: 256 x 256 is marked, 128 x 128 is not.
        if (image.GetWidth() > 255 || image.GetHeight() > 255) image.Packed = true;
        names[&image] = type;
    }
    list.SortForIcns();
    // Filled after the sort, so entry i names the icon's image i. The caller may pass null when it
    // does not need the types.
    if (types) {
        types->clear();
        for (const auto& image : list) types->append(names[image.get()]);
    }
}

void ImportIcnsFile(const QString& fileName, TIcon& icon, QStringList* types) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    ImportIcnsData(file.ReadBytes(file.Size()), icon, types);
}

} // namespace glint
