// Writing icons as ICNS files.
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "iconformats/icon.h"
#include "iconformats/macwinicon.h"
#include "iconformats/macwinicon_types.h"
#include "iconformats/pngimage.h"
#include "platform/endian.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "platform/paintcanvas.h"

#include <QFileInfo>

#include <algorithm>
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
QByteArray Type32(int width, int height, const QString& name) {
    if (width != height) return {};
    auto named = [&](const char* plain, std::initializer_list<const char*> alternatives) {
        for (const char* a : alternatives)
            if (name == QLatin1String(a)) return QByteArray(a);
        return QByteArray(plain);
    };
    switch (width) {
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

bool Is(const TIconImage& image, int bits) { return image.GetBitsPerPixel() == bits; }
bool SameSize(const TIconImage& a, const TIconImage& b) {
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

// A 1-, 4- or 8-bit image of a size with elements of its own depth.
bool KeptIndexed(const TIconImage& image) {
    const int w = image.GetWidth(), h = image.GetHeight();
    return image.GetBitsPerPixel() <= 8 && ((w == 16 && h == 12) || (w == h && (w == 16 || w == 32 || w == 48)));
}

// Written as a 32-bit element: 32-bit images, and the others that have no element of their own
// depth (24-bit ones, 8-bit ones of 256 pixels, ...) where a 32-bit element of their size exists.
bool Kept32(const TIconImage& image) {
    if (KeptIndexed(image) || image.GetWidth() != image.GetHeight()) return false;
    switch (image.GetWidth()) {
    case 16: case 32: case 48: case 64: case 128: case 256: case 512: case 1024: return true;
    default: return false;
    }
}

// The Mac marks each image is written with: of two 32-bit images of one size and the same
// mark, the first is plain and the second double resolution.
struct TMacMark {
    bool changed = false;
    bool mac = false;
    bool dbl = false;
};

std::vector<TMacMark> MacMarks(const TIconImageList& list) {
    const int n = list.Count();
    std::vector<TMacMark> marks(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) marks[size_t(i)] = {false, list[i]->GetIcnsFlag(), list[i]->GetIcns2xFlag()};
    for (int i = 0; i < n; ++i) {
        if (!Is(*list[i], 32)) continue;
        for (int j = i + 1; j < n; ++j) {
            if (!Is(*list[j], 32) || !SameSize(*list[i], *list[j]) || marks[size_t(i)].dbl != marks[size_t(j)].dbl)
                continue;
            marks[size_t(i)] = {true, true, false};
            marks[size_t(j)] = {true, true, true};
        }
    }
    return marks;
}

// Which image fills which element. Readers take one element of a kind and size (some the first,
// some the last, some pair an image with the first mask of its size), so each is written once:
// for a 32-bit element the deepest image of its size and resolution (the first of equals), for
// a 4- or 8-bit one the first image, for the 1-bit one the image whose pixels it carries.
struct TIcnsPlan {
    std::vector<QByteArray> kinds; // per image: its element kind; empty when it has none
    std::vector<int> holders;      // per image: the image written for its kind, or -1

    bool Written(int i) const { return holders[size_t(i)] == i; }
    bool Empty() const {
        return std::all_of(kinds.begin(), kinds.end(), [](const QByteArray& k) { return k.isEmpty(); });
    }
};

QString MarkedType(const TIconImage& image, const TMacMark& mark) {
    return mark.mac ? IcnsTypeForSize(image.GetWidth(), mark.dbl) : QString();
}

TIcnsPlan PlanIcns(const TIconImageList& list, const std::vector<TMacMark>& marks) {
    const int n = list.Count();
    TIcnsPlan plan{std::vector<QByteArray>(static_cast<size_t>(n)), std::vector<int>(static_cast<size_t>(n), -1)};
    for (int i = 0; i < n; ++i) {
        const TIconImage& image = *list[i];
        const QByteArray size = QByteArray::number(image.GetWidth()) + 'x' + QByteArray::number(image.GetHeight());
        if (KeptIndexed(image)) {
            plan.kinds[size_t(i)] = QByteArray::number(image.GetBitsPerPixel()) + ':' + size;
        } else if (Kept32(image)) {
            const QByteArray type = Type32(image.GetWidth(), image.GetHeight(), MarkedType(image, marks[size_t(i)]));
            // "icp5" and "il32" are both the plain 32 x 32 image.
            plan.kinds[size_t(i)] = type == "icp5" ? QByteArray("il32") : type;
        }
    }
    for (int i = 0; i < n; ++i) {
        const QByteArray& kind = plan.kinds[size_t(i)];
        if (kind.isEmpty() || plan.holders[size_t(i)] >= 0) continue;
        int holder = i;
        if (Is(*list[i], 1)) {
            // Beside a 4- or 8-bit image of its size the 1-bit element carries the last 1-bit image.
            bool deeper = false;
            for (int k = 0; k < n; ++k)
                deeper = deeper || (KeptIndexed(*list[k]) && SameSize(*list[k], *list[i]) && !Is(*list[k], 1));
            for (int k = i + 1; deeper && k < n; ++k)
                if (plan.kinds[size_t(k)] == kind) holder = k;
        } else {
            for (int k = i + 1; k < n; ++k)
                if (plan.kinds[size_t(k)] == kind && list[k]->GetBitsPerPixel() > list[holder]->GetBitsPerPixel())
                    holder = k;
        }
        for (int k = 0; k < n; ++k)
            if (plan.kinds[size_t(k)] == kind) plan.holders[size_t(k)] = holder;
    }
    return plan;
}

QString LeftOutReason(const TIconImageList& list, const TIcnsPlan& plan, int i) {
    const TIconImage& image = *list[i];
    if (plan.Written(i)) return {};
    if (!plan.kinds[size_t(i)].isEmpty())
        return QStringLiteral("a Mac icon holds one image of this kind and size: the %1 image is written")
            .arg(list[plan.holders[size_t(i)]]->GetDescription());
    const int w = image.GetWidth(), h = image.GetHeight();
    if (w == 16 && h == 12) return QStringLiteral("a Mac icon holds 16x12 images of 2, 16 or 256 colors only");
    if (w != h) return QStringLiteral("Mac icon images are square");
    return QStringLiteral("a Mac icon has no image of this size");
}

QStringList LeftOutLines(const TIconImageList& list, const TIcnsPlan& plan) {
    QStringList lines;
    for (int i = 0; i < list.Count(); ++i)
        if (const QString why = LeftOutReason(list, plan, i); !why.isEmpty())
            lines << list[i]->GetDescription() + QStringLiteral(": ") + why;
    return lines;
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
        const QByteArray type = Type32(b.Width(), b.Height(), images.Types.value(i));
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

namespace {

// The elements of the icon; an icon none of whose images has an element is refused, naming
// them (the file is then not touched).
QByteArray ExportIcns(TIcon& icon, const QString& fileName) {
    const TIconImageList& list = icon.Images();
    const int n = list.Count();
    const std::vector<TMacMark> marks = MacMarks(list);
    for (int i = 0; i < n; ++i)
        if (marks[size_t(i)].changed) {
            list[i]->HotSpotX = IcnsImageMark;
            list[i]->HotSpotY = marks[size_t(i)].dbl ? Icns2xMark : 0;
        }
    const TIcnsPlan plan = PlanIcns(list, marks);
    if (plan.Empty()) {
        const QString what = fileName.isEmpty() ? QStringLiteral("The Mac icon") : QFileInfo(fileName).fileName();
        throw Exception(QStringLiteral("%1 was not written: a Mac icon can hold none of these images:\n").arg(what) +
                        LeftOutLines(list, plan).join(QLatin1Char('\n')));
    }

    TIcnsImages out;
    // One 1-bit element per size, its mask from the deepest 1-, 4- or 8-bit image of that size.
    std::set<std::pair<int, int>> sizesDone;
    for (int i = 0; i < n; ++i) {
        const TIconImage& image = *list[i];
        const std::pair<int, int> size{image.GetWidth(), image.GetHeight()};
        if (!KeptIndexed(image) || sizesDone.count(size)) continue;
        const TIconImage* deepest = &image;
        int mono = -1;
        for (int k = i; k < n; ++k) {
            const TIconImage& other = *list[k];
            if (!SameSize(other, image) || !KeptIndexed(other)) continue;
            if (other.GetBitsPerPixel() > deepest->GetBitsPerPixel()) deepest = &other;
            if (Is(other, 1)) mono = plan.holders[size_t(k)];
        }
        auto colour = std::make_unique<TBitmap>();
        auto mask = std::make_unique<TBitmap>();
        if (Is(*deepest, 1)) {
            deepest->Render(nullptr, colour.get(), 0, mask.get());
        } else {
            deepest->Render(nullptr, nullptr, 0, mask.get());
            if (mono >= 0)
                list[mono]->Render(nullptr, colour.get(), 0, nullptr);
            else
                colour = NewBitmap(pf1bit, size.first, size.second, clBlack);
        }
        out.Add(std::move(colour), std::move(mask), QString());
        sizesDone.insert(size);
    }
    // The colour images: 4- and 8-bit ones in their own depth, redrawn with the Mac palettes;
    // the rest as 32-bit images, their mask becoming alpha where they have none.
    for (int i = 0; i < n; ++i) {
        const TIconImage& image = *list[i];
        if (!plan.Written(i) || (Is(image, 1) && KeptIndexed(image))) continue;
        auto colour = std::make_unique<TBitmap>();
        if (KeptIndexed(image)) {
            image.Render(nullptr, colour.get(), 0, nullptr);
            if (colour->PixelFormat() == pf8bit)
                ConvertToMacPalette(*colour);
            else if (colour->PixelFormat() == pf4bit)
                ConvertToMac16Palette(*colour);
            out.Add(std::move(colour), nullptr, QString());
            continue;
        }
        if (Is(image, 32)) {
            image.Render(nullptr, colour.get(), 0, nullptr);
        } else {
            TBitmap own, mask;
            image.Render(nullptr, &own, 0, &mask);
            ImageMaskToBitmap32(own, &mask, *colour);
        }
        out.Add(std::move(colour), nullptr, MarkedType(image, marks[size_t(i)]));
    }
    return WriteIcnsData(out);
}

} // namespace

QByteArray ExportIcnsData(TIcon& icon) { return ExportIcns(icon, QString()); }

void ExportIcnsFile(TIcon& icon, const QString& fileName) { SaveBytesToFile(fileName, ExportIcns(icon, fileName)); }

QStringList IcnsLeftOut(const TIcon& icon) {
    const TIconImageList& list = icon.Images();
    return LeftOutLines(list, PlanIcns(list, MacMarks(list)));
}

} // namespace glint
