// Writing icons as ICNS files.
#include "graphics/agrutil.h"
#include "graphics/agrutil_masks.h"
#include "graphics/agrutil_palette.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/macwinicon.h"
#include "iconformats/macwinicon_types.h"
#include "iconformats/pngimage.h"
#include "platform/Endian.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"
#include "platform/TCanvas.h"

#include <set>
#include <tuple>
#include <vector>
#include <utility>

namespace glint {

QString IcnsTypeForSize(int width, bool doubleResolution) {
    switch (width) {
    case 32: return doubleResolution ? QStringLiteral("ic11") : QStringLiteral("icp5");
    case 64: return doubleResolution ? QStringLiteral("ic12") : QStringLiteral("icp6");
    case 128: return doubleResolution ? QString() : QStringLiteral("it32");
    case 256: return doubleResolution ? QStringLiteral("ic13") : QStringLiteral("ic08");
    case 512: return doubleResolution ? QStringLiteral("ic14") : QStringLiteral("ic09");
    case 1024: return QStringLiteral("ic10");
    default: return {};
    }
}

QByteArray IcnsPackChannel(const uint8_t* s, int n) {
    QByteArray out;
    auto equalRun = [&](int from, int limit) {
        int r = 1;
        while (r < limit && from + r < n && s[from + r] == s[from]) ++r;
        return r;
    };
    int i = 0;
    while (i < n) {
        const uint8_t v = s[i];
        const int r = equalRun(i, 64);
        if (r >= 3) {
            out.append(char(r + 125)).append(char(v));
            i += r;
            if (i < n && s[i] == v) {
                const int more = equalRun(i, 126);
                if (more >= 3) {
                    out.append(char(more + 125)).append(char(v));
                    i += more;
                }
            }
        } else if (r == 2) {
            out.append(char(1)).append(char(v)).append(char(v));
            i += 2;
        } else {
            // A literal runs until three equal samples would start a run.
            int j = i + 1;
            while (j - i < 127 && j < n) {
                const int ahead = equalRun(j, 3);
                if (ahead == 3) break;
                j += ahead;
            }
            out.append(char(j - i - 1)).append(reinterpret_cast<const char*>(s + i), j - i);
            i = j;
        }
    }
    return out;
}

namespace {

void AppendElement(QByteArray& file, const char* type, const QByteArray& data) {
    uint8_t length[4];
    PutU32BE(length, uint32_t(data.size() + 8));
    file.append(type, 4).append(reinterpret_cast<const char*>(length), 4).append(data);
}

// The element family of a 16 x 12 or square bitmap of 16, 32 or 48 pixels ("ics", "icl", ...);
// nullptr for any other size.
const char* SmallFamily(const TBitmap& b) {
    if (b.Width() == 16 && b.Height() == 12) return "icm";
    if (b.Width() != b.Height()) return nullptr;
    switch (b.Width()) {
    case 16: return "ics";
    case 32: return "icl";
    case 48: return "ich";
    default: return nullptr;
    }
}

QByteArray PackedRows(const TBitmap& b, int bits) {
    QByteArray data;
    const int rowBytes = b.Width() * bits / 8;
    for (int y = 0; y < b.Height(); ++y) data.append(reinterpret_cast<const char*>(b.ScanLine(y)), rowBytes);
    return data;
}

// Mac 1-bit rows: a set bit for a dark pixel (black image pixel, opaque mask pixel).
QByteArray MacMonoRows(const TBitmap& b) {
    QByteArray data(qsizetype(b.Width() / 8) * b.Height(), '\0');
    bool dark[2];
    for (int i = 0; i < 2; ++i) {
        const TColor c = b.PaletteColor(std::min(i, b.PaletteSize() - 1));
        dark[i] = (int(c & 0xFF) + int((c >> 8) & 0xFF) + int((c >> 16) & 0xFF)) < 3 * 128;
    }
    const int rowBytes = b.Width() / 8;
    for (int y = 0; y < b.Height(); ++y) {
        const uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x)
            if (dark[(row[x >> 3] >> (7 - (x & 7))) & 1]) data[y * rowBytes + (x >> 3)] |= char(0x80 >> (x & 7));
    }
    return data;
}

// The type of a square 32-bit bitmap; nullptr for a width without one.
QByteArray Type32(const TBitmap& b, const QString& name) {
    if (b.Width() != b.Height()) return {};
    auto named = [&](const char* plain, std::initializer_list<const char*> alternatives) {
        for (const char* a : alternatives)
            if (name == QLatin1String(a)) return QByteArray(a);
        return QByteArray(plain);
    };
    switch (b.Width()) {
    case 16: return "is32";
    case 32: return named("il32", {"icp5", "ic11"});
    case 48: return "ih32";
    case 64: return named("icp6", {"ic12"});
    case 128: return "it32";
    case 256: return named("ic08", {"ic13"});
    case 512: return named("ic09", {"ic14"});
    case 1024: return "ic10";
    default: return {};
    }
}

void Append32(QByteArray& file, const TBitmap& b, const QByteArray& type) {
    const int n = b.Width() * b.Height();
    if (!type.contains("32")) {
        TPNGImage png;
        png.Assign(b);
        TMemoryStream out;
        png.SaveToStream(out);
        AppendElement(file, type.constData(), out.Bytes());
        return;
    }
    QByteArray data;
    if (type == "it32") data.append(4, '\0');
    std::vector<uint8_t> plane(static_cast<size_t>(n));
    auto gather = [&](int offset) {
        for (int y = 0; y < b.Height(); ++y) {
            const uint8_t* row = b.ScanLine(y);
            for (int x = 0; x < b.Width(); ++x) plane[size_t(y) * size_t(b.Width()) + size_t(x)] = row[4 * x + offset];
        }
    };
    for (int offset : {2, 1, 0}) {
        gather(offset);
        data.append(IcnsPackChannel(plane.data(), n));
    }
    AppendElement(file, type.constData(), data);
    gather(3);
    static const std::pair<int, const char*> masks[] = {{16, "s8mk"}, {32, "l8mk"}, {48, "h8mk"}, {128, "t8mk"}};
    for (const auto& [width, maskType] : masks)
        if (width == b.Width()) AppendElement(file, maskType, QByteArray(reinterpret_cast<const char*>(plane.data()), n));
}

void ConvertToMac16Palette(TBitmap& bitmap) {
    auto copy = bitmap.Clone();
    copy->SetPixelFormat(pf24bit);
    SetMacPalette(bitmap, 16);
    bitmap.Canvas().Draw(0, 0, *copy);
}

bool Is(const TSubIcon& image, int bits) { return image.GetBitsPerPixel() == bits; }
bool SameSize(const TSubIcon& a, const TSubIcon& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// A 1-, 4- or 8-bit image of a size with elements of its own depth.
bool KeptIndexed(const TSubIcon& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    return image.GetBitsPerPixel() <= 8 && ((w == 16 && h == 12) || (w == h && (w == 16 || w == 32 || w == 48)));
}

// Written as a 32-bit element: 32-bit images, and the others that have no element of their own
// depth (24-bit ones, 8-bit ones of 256 pixels, ...) where a 32-bit element of their size exists.
bool Kept32(const TSubIcon& image) {
    if (KeptIndexed(image) || image.GetWidth() != image.GetHeight()) return false;
    switch (image.GetWidth()) {
    case 16: case 32: case 48: case 64: case 128: case 256: case 512: case 1024: return true;
    default: return false;
    }
}

QString LeftOutReason(const TSubIcon& image) {
    if (KeptIndexed(image) || Kept32(image)) return {};
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w == 16 && h == 12) return QStringLiteral("a Mac icon holds 16x12 images of 2, 16 or 256 colors only");
    if (w != h) return QStringLiteral("Mac icon images are square");
    return QStringLiteral("a Mac icon has no image of this size");
}

} // namespace

QByteArray WriteIcnsData(TIcnsImages& images) {
    QByteArray file("icns\0\0\0\0", 8);
    const int count = images.Count();
    auto each = [&](TPixelFormat format, auto&& write) {
        for (int i = 0; i < count; ++i)
            if (images.Images[size_t(i)]->PixelFormat() == format) write(*images.Images[size_t(i)], i);
    };
    for (auto [format, suffix, bits] : {std::tuple{pf4bit, '4', 4}, std::tuple{pf8bit, '8', 8}})
        each(format, [&](const TBitmap& b, int) {
            if (const char* family = SmallFamily(b))
                AppendElement(file, (QByteArray(family) + suffix).constData(), PackedRows(b, bits));
        });
    each(pf32bit, [&](const TBitmap& b, int i) {
        const QByteArray type = Type32(b, images.Types.value(i));
        if (!type.isEmpty()) Append32(file, b, type);
    });
    each(pf1bit, [&](const TBitmap& b, int i) {
        const TBitmap* mask = images.Masks[size_t(i)].get();
        if (!mask || mask->PixelFormat() != pf1bit || mask->Width() != b.Width() || mask->Height() != b.Height())
            return;
        const char* family = SmallFamily(b);
        if (!family) return;
        const QByteArray type = family == QByteArrayView("icl") ? QByteArray("ICN#") : QByteArray(family) + '#';
        AppendElement(file, type.constData(), MacMonoRows(b) + MacMonoRows(*mask));
    });
    PutU32BE(reinterpret_cast<uint8_t*>(file.data()) + 4, uint32_t(file.size()));
    return file;
}

void WriteIcnsFile(TIcnsImages& images, const QString& fileName) { SaveBytesToFile(fileName, WriteIcnsData(images)); }

QByteArray ExportIcnsData(TAdvancedIcon& icon) {
    const TSubIconList& list = icon.Images();
    const int n = list.Count();

    // Of two 32-bit images of one size and the same mark, the first is plain, the second double.
    for (int i = 0; i < n; ++i) {
        if (!Is(*list[i], 32)) continue;
        for (int j = i + 1; j < n; ++j) {
            if (!Is(*list[j], 32) || !SameSize(*list[i], *list[j]) || list[i]->GetIcns2xFlag() != list[j]->GetIcns2xFlag())
                continue;
            list[i]->HotSpotX = IcnsImageMark;
            list[i]->HotSpotY = 0;
            list[j]->SetIcns2xFlag(true);
        }
    }

    TIcnsImages out;
    // One 1-bit element per size, its mask from the deepest 1-, 4- or 8-bit image of that size.
    std::set<std::pair<int, int>> sizesDone;
    for (int i = 0; i < n; ++i) {
        const TSubIcon& image = *list[i];
        const std::pair<int, int> size{image.GetWidth(), image.GetHeight()};
        if (!KeptIndexed(image) || sizesDone.count(size)) continue;
        const TSubIcon* deepest = &image;
        int lastMono = -1;
        for (int k = 0; k < n; ++k) {
            const TSubIcon& other = *list[k];
            if (!SameSize(other, image) || !KeptIndexed(other)) continue;
            if (k >= i && other.GetBitsPerPixel() > deepest->GetBitsPerPixel()) deepest = &other;
            if (Is(other, 1)) lastMono = k;
        }
        auto colour = std::make_unique<TBitmap>();
        auto mask = std::make_unique<TBitmap>();
        if (Is(*deepest, 1)) {
            deepest->Render(nullptr, colour.get(), 0, mask.get());
        } else {
            deepest->Render(nullptr, nullptr, 0, mask.get());
            if (lastMono >= 0)
                list[lastMono]->Render(nullptr, colour.get(), 0, nullptr);
            else
                colour = NewBitmap(pf1bit, size.first, size.second, clBlack);
        }
        out.Add(std::move(colour), std::move(mask), QString());
        sizesDone.insert(size);
    }
    // The colour images: 4- and 8-bit ones in their own depth, redrawn with the Mac palettes;
    // the rest as 32-bit images, their mask becoming alpha where they have none.
    for (int i = 0; i < n; ++i) {
        const TSubIcon& image = *list[i];
        if (KeptIndexed(image)) {
            if (Is(image, 1)) continue;
            auto colour = std::make_unique<TBitmap>();
            image.Render(nullptr, colour.get(), 0, nullptr);
            if (colour->PixelFormat() == pf8bit)
                ConvertToMacPalette(*colour);
            else if (colour->PixelFormat() == pf4bit)
                ConvertToMac16Palette(*colour);
            out.Add(std::move(colour), nullptr, QString());
        } else if (Kept32(image)) {
            auto colour = std::make_unique<TBitmap>();
            if (Is(image, 32)) {
                image.Render(nullptr, colour.get(), 0, nullptr);
            } else {
                TBitmap own, mask;
                image.Render(nullptr, &own, 0, &mask);
                ImageMaskToBitmap32(own, &mask, *colour);
            }
            const QString type = image.GetIcnsFlag() ? IcnsTypeForSize(image.GetWidth(), image.GetIcns2xFlag()) : QString();
            out.Add(std::move(colour), nullptr, type);
        }
    }
    return WriteIcnsData(out);
}

void ExportIcnsFile(TAdvancedIcon& icon, const QString& fileName) { SaveBytesToFile(fileName, ExportIcnsData(icon)); }

QStringList IcnsLeftOut(const TAdvancedIcon& icon) {
    QStringList lines;
    for (const auto& image : icon.Images())
        if (const QString why = LeftOutReason(*image); !why.isEmpty())
            lines << image->GetDescription() + QStringLiteral(": ") + why;
    return lines;
}

} // namespace glint
