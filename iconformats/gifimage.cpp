// GIF through giflib: the only unit that includes its header. Frames are read one by one, each
// checked against the picture cap before its lines are read.
#include "iconformats/gifimage.h"
#include "platform/ColorMatch.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace glint {

namespace {

// More frames than any animation holds are not read.
constexpr int MaxFrames = 65536;

[[noreturn]] void Fail(const char* what, int error = 0) {
    QString text = QString::fromLatin1(what);
    if (error) {
        const char* reason = GifErrorString(error);
        if (reason) text += QStringLiteral(": ") + QString::fromLatin1(reason);
    }
    throw EGifError(text);
}

struct Input {
    const QByteArray* bytes;
    int64_t pos = 0;
};

int ReadFn(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<Input*>(gif->UserData);
    const int64_t count = std::clamp<int64_t>(in->bytes->size() - in->pos, 0, n);
    std::memcpy(out, in->bytes->constData() + in->pos, size_t(count));
    in->pos += count;
    return int(count);
}

int WriteFn(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

struct Decoder {
    GifFileType* gif = nullptr;
    ~Decoder() {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
};

TGifColorMap MapOf(const ColorMapObject* map) {
    TGifColorMap out;
    if (!map || !map->Colors) return out;
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
        const GifColorType& c = map->Colors[i];
        out.Colors.push_back(TColor(c.Red | c.Green << 8 | c.Blue << 16));
    }
    return out;
}

// Decodes one extension's sub-blocks into ext; false for kinds we do not keep.
bool ReadExtension(GifFileType* gif, int code, GifByteType* block, TGifExtension& ext) {
    QByteArray first, rest;
    if (block) first = QByteArray(reinterpret_cast<const char*>(block + 1), block[0]);
    QList<QByteArray> blocks;
    while (true) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) Fail("GIF extension damaged", gif->Error);
        if (!block) break;
        blocks.append(QByteArray(reinterpret_cast<const char*>(block + 1), block[0]));
    }
    switch (code) {
    case GRAPHICS_EXT_FUNC_CODE: {
        if (first.size() < 4) return false;
        const auto* p = reinterpret_cast<const uint8_t*>(first.constData());
        ext.Kind = TGifExtensionKind::GraphicControl;
        ext.Transparent = p[0] & 1;
        ext.Disposal = (p[0] >> 2) & 7;
        ext.Delay = p[1] | p[2] << 8;
        ext.TransparentIndex = p[3];
        return true;
    }
    case APPLICATION_EXT_FUNC_CODE:
        if ((first == "NETSCAPE2.0" || first == "ANIMEXTS1.0") && !blocks.isEmpty() && blocks[0].size() >= 3 &&
            blocks[0][0] == 1) {
            ext.Kind = TGifExtensionKind::Loop;
            ext.LoopCount = uint8_t(blocks[0][1]) | uint8_t(blocks[0][2]) << 8;
            return true;
        }
        return false;
    case COMMENT_EXT_FUNC_CODE: {
        QByteArray text = first;
        for (const QByteArray& b : blocks) text += b;
        ext.Kind = TGifExtensionKind::Comment;
        ext.Lines = QString::fromLatin1(text).remove('\r').split('\n');
        return true;
    }
    default: return false;
    }
}

void ReadRows(GifFileType* gif, TGifFrame& frame) {
    auto row = [&](int y) {
        if (DGifGetLine(gif, frame.Pixels.data() + size_t(y) * size_t(frame.Width), frame.Width) != GIF_OK)
            Fail("GIF image data damaged", gif->Error);
    };
    if (frame.Interlaced) {
        static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < frame.Height; y += step[pass]) row(y);
    } else {
        for (int y = 0; y < frame.Height; ++y) row(y);
    }
}

// A giflib colour map of a power-of-two size holding at least `needed` entries.
ColorMapObject* MakeMap(const TGifColorMap& map, int needed) {
    const int count = 1 << GifBitSize(std::clamp(std::max(map.Count(), needed), 2, 256));
    std::array<GifColorType, 256> colors{};
    for (int i = 0; i < map.Count() && i < 256; ++i) {
        const TColor c = map.Colors[size_t(i)];
        colors[size_t(i)] = {GifByteType(c & 0xFF), GifByteType((c >> 8) & 0xFF), GifByteType((c >> 16) & 0xFF)};
    }
    return GifMakeMapObject(count, colors.data());
}

struct MapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapFree>;

void WriteExtension(GifFileType* gif, const TGifExtension& ext) {
    bool ok = true;
    switch (ext.Kind) {
    case TGifExtensionKind::GraphicControl: {
        const uint8_t data[4] = {uint8_t((ext.Disposal & 7) << 2 | (ext.Transparent ? 1 : 0)), uint8_t(ext.Delay & 0xFF),
                                 uint8_t((ext.Delay >> 8) & 0xFF), uint8_t(ext.TransparentIndex)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, data) == GIF_OK;
        break;
    }
    case TGifExtensionKind::Loop: {
        const uint8_t data[3] = {1, uint8_t(ext.LoopCount & 0xFF), uint8_t((ext.LoopCount >> 8) & 0xFF)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, data) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
        break;
    }
    case TGifExtensionKind::Comment:
        ok = EGifPutComment(gif, ext.Lines.join('\n').toLatin1().constData()) == GIF_OK;
        break;
    }
    if (!ok) Fail("GIF writing failed", gif->Error);
}

int Index(const TBitmap& b, const uint8_t* row, int x) {
    switch (b.PixelFormat()) {
    case pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf4bit: return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

} // namespace

// ---- frames ----

TGifExtension* TGifFrame::GraphicControl() {
    for (TGifExtension& e : Extensions)
        if (e.Kind == TGifExtensionKind::GraphicControl) return &e;
    return nullptr;
}

const TGifExtension* TGifFrame::GraphicControl() const { return const_cast<TGifFrame*>(this)->GraphicControl(); }

void TGifFrame::Assign(const TBitmap& bitmap) {
    if (!IsPaletteFormat(bitmap.PixelFormat())) throw EGifError(QStringLiteral("Only 1-, 4- and 8-bit bitmaps become GIF frames"));
    Width = bitmap.Width();
    Height = bitmap.Height();
    Pixels.assign(size_t(Width) * size_t(Height), 0);
    for (int y = 0; y < Height; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < Width; ++x) Pixels[size_t(y) * size_t(Width) + size_t(x)] = uint8_t(Index(bitmap, row, x));
    }
    LocalMap.Colors = bitmap.PaletteColors();
    if (LocalMap.Colors.size() > 256) LocalMap.Colors.resize(256);
}

void TGifFrame::AssignWithMask(const TBitmap& bitmap, const TBitmap& mask) {
    Assign(bitmap);
    std::vector<bool> clear(Pixels.size(), false);
    std::array<int64_t, 256> used{};
    bool any = false;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const size_t i = size_t(y) * size_t(Width) + size_t(x);
            clear[i] = x < mask.Width() && y < mask.Height() && ReadColor(mask, x, y) == 0xFFFFFF;
            any |= clear[i];
            if (!clear[i]) ++used[Pixels[i]];
        }
    if (!any) return;
    int index = -1;
    if (LocalMap.Count() < 256) {
        index = LocalMap.Count();
        LocalMap.Colors.push_back(0);
    } else {
        for (int i = 0; i < 256 && index < 0; ++i)
            if (used[size_t(i)] == 0) index = i;
    }
    if (index < 0) {
        // Every index shows: the least-used one gives way, its pixels take the nearest other colour.
        index = int(std::min_element(used.begin(), used.end()) - used.begin());
        const TColor gone = LocalMap.Colors[size_t(index)];
        int best = index == 0 ? 1 : 0;
        int64_t bestDistance = INT64_MAX;
        for (int i = 0; i < 256; ++i) {
            if (i == index) continue;
            const TColor c = LocalMap.Colors[size_t(i)];
            const int64_t dr = int(c & 0xFF) - int(gone & 0xFF), dg = int((c >> 8) & 0xFF) - int((gone >> 8) & 0xFF),
                          db = int((c >> 16) & 0xFF) - int((gone >> 16) & 0xFF);
            const int64_t d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) bestDistance = d, best = i;
        }
        for (uint8_t& p : Pixels)
            if (p == index) p = uint8_t(best);
    }
    for (size_t i = 0; i < Pixels.size(); ++i)
        if (clear[i]) Pixels[i] = uint8_t(index);
    TGifExtension* gce = GraphicControl();
    if (!gce) {
        Extensions.push_back(TGifExtension());
        gce = &Extensions.back();
    }
    gce->Transparent = true;
    gce->TransparentIndex = index;
}

// ---- pictures ----

TGIFImage::TGIFImage() = default;
TGIFImage::~TGIFImage() = default;

void TGIFImage::Clear() {
    frames_.clear();
    TrailingExtensions.clear();
    GlobalMap.Colors.clear();
    HasGlobalMap = false;
    ScreenWidth = ScreenHeight = BackgroundIndex = 0;
}

int TGIFImage::AddFrame() {
    frames_.push_back(std::make_unique<TGifFrame>());
    return FrameCount() - 1;
}

void TGIFImage::LoadFromStream(TStream& stream) { LoadFromBytes(stream.ReadBytes(stream.Remaining())); }

void TGIFImage::LoadFromBytes(const QByteArray& bytes) {
    Clear();
    Input input{&bytes, 0};
    Decoder d;
    int error = 0;
    d.gif = DGifOpen(&input, ReadFn, &error);
    if (!d.gif) Fail("Not a GIF picture", error);
    GifFileType* gif = d.gif;
    ScreenWidth = gif->SWidth;
    ScreenHeight = gif->SHeight;
    BackgroundIndex = gif->SBackGroundColor;
    HasGlobalMap = gif->SColorMap != nullptr;
    GlobalMap = MapOf(gif->SColorMap);

    std::vector<TGifExtension> pending;
    int64_t total = 0;
    try {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        while (FrameCount() < MaxFrames) {
            if (DGifGetRecordType(gif, &type) != GIF_OK) Fail("GIF data damaged", gif->Error);
            if (type == TERMINATE_RECORD_TYPE) break;
            if (type == EXTENSION_RECORD_TYPE) {
                int code = 0;
                GifByteType* block = nullptr;
                if (DGifGetExtension(gif, &code, &block) != GIF_OK) Fail("GIF extension damaged", gif->Error);
                TGifExtension ext;
                if (ReadExtension(gif, code, block, ext)) pending.push_back(std::move(ext));
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                if (DGifGetImageDesc(gif) != GIF_OK) Fail("GIF image damaged", gif->Error);
                const GifImageDesc& desc = gif->Image;
                const int64_t pixels = int64_t(desc.Width) * desc.Height;
                total += pixels;
                if (pixels > MaxFramePixels || total > MaxTotalPixels) Fail("GIF frame too large");
                auto frame = std::make_unique<TGifFrame>();
                frame->Left = desc.Left;
                frame->Top = desc.Top;
                frame->Width = desc.Width;
                frame->Height = desc.Height;
                frame->Interlaced = desc.Interlace;
                frame->LocalMap = MapOf(desc.ColorMap);
                frame->Pixels.assign(size_t(pixels), 0);
                ReadRows(gif, *frame);
                frame->Extensions = std::move(pending);
                pending.clear();
                frames_.push_back(std::move(frame));
            }
        }
    } catch (const EGifError&) {
        // A damaged or cut-off frame ends the picture; the frames before it stay.
        if (frames_.empty()) throw;
    }
    TrailingExtensions = std::move(pending);
}

QByteArray TGIFImage::SaveToBytes() const {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteFn, &error);
    if (!gif) Fail("GIF writing failed", error);
    struct Closer {
        GifFileType*& gif;
        ~Closer() {
            int e = 0;
            if (gif) EGifCloseFile(gif, &e);
        }
    } closer{gif};
    EGifSetGifVersion(gif, true);
    int width = ScreenWidth, height = ScreenHeight;
    for (const auto& f : frames_) {
        width = std::max(width, f->Left + f->Width);
        height = std::max(height, f->Top + f->Height);
    }
    width = std::min(width, 65535);
    height = std::min(height, 65535);
    auto maxIndex = [](const TGifFrame& f) {
        return f.Pixels.empty() ? 0 : int(*std::max_element(f.Pixels.begin(), f.Pixels.end()));
    };
    int globalNeeded = 0;
    for (const auto& f : frames_)
        if (f->LocalMap.Count() == 0) globalNeeded = std::max(globalNeeded, maxIndex(*f) + 1);
    MapPtr global;
    if (HasGlobalMap || globalNeeded > 0) {
        TGifColorMap map = GlobalMap;
        if (!HasGlobalMap)
            for (int i = 0; i < 256; ++i) map.Colors.push_back(TColor(i * 0x010101));
        global.reset(MakeMap(map, globalNeeded));
    }
    if (EGifPutScreenDesc(gif, width, height, 8, BackgroundIndex, global.get()) != GIF_OK)
        Fail("GIF writing failed", gif->Error);
    for (const auto& f : frames_) {
        // A frame without pixels has no image data to code: it is not written.
        if (f->Width <= 0 || f->Height <= 0) continue;
        for (const TGifExtension& e : f->Extensions) WriteExtension(gif, e);
        MapPtr local;
        if (f->LocalMap.Count() > 0) local.reset(MakeMap(f->LocalMap, maxIndex(*f) + 1));
        if (EGifPutImageDesc(gif, f->Left, f->Top, f->Width, f->Height, false, local.get()) != GIF_OK)
            Fail("GIF writing failed", gif->Error);
        for (int y = 0; y < f->Height; ++y)
            if (EGifPutLine(gif, const_cast<GifPixelType*>(f->Pixels.data()) + size_t(y) * size_t(f->Width), f->Width) != GIF_OK)
                Fail("GIF writing failed", gif->Error);
    }
    for (const TGifExtension& e : TrailingExtensions) WriteExtension(gif, e);
    const int closed = EGifCloseFile(gif, &error);
    gif = nullptr;
    if (closed != GIF_OK) Fail("GIF writing failed", error);
    return out;
}

void TGIFImage::SaveToStream(TStream& stream) {
    const QByteArray bytes = SaveToBytes();
    stream.WriteBuffer(bytes.constData(), bytes.size());
}

void TGIFImage::DrawFrame(int i, TBitmap& target, TBitmap* mask) const {
    const TGifFrame& f = Frame(i);
    const TGifColorMap& map = f.LocalMap.Count() > 0 ? f.LocalMap : GlobalMap;
    std::array<uint8_t, 256 * 3> bgr{};  // missing entries draw black
    for (int c = 0; c < map.Count() && c < 256; ++c) {
        const TColor v = map.Colors[size_t(c)];
        bgr[size_t(3 * c)] = uint8_t(v >> 16), bgr[size_t(3 * c + 1)] = uint8_t(v >> 8), bgr[size_t(3 * c + 2)] = uint8_t(v);
    }
    const TGifExtension* gce = f.GraphicControl();
    const int transparent = gce && gce->Transparent ? gce->TransparentIndex : -1;
    const int step = target.PixelFormat() == pf32bit ? 4 : 3;
    const int x0 = std::max(0, f.Left), x1 = std::min(target.Width(), f.Left + f.Width);
    const int y0 = std::max(0, f.Top), y1 = std::min(target.Height(), f.Top + f.Height);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = target.ScanLine(y);
        uint8_t* m = mask ? mask->ScanLine(y) : nullptr;
        const uint8_t* src = f.Pixels.data() + size_t(y - f.Top) * size_t(f.Width);
        for (int x = x0; x < x1; ++x) {
            const int index = src[x - f.Left];
            if (index == transparent) continue;
            uint8_t* p = row + step * x;
            std::memcpy(p, &bgr[size_t(3 * index)], 3);
            if (step == 4) p[3] = 255;
            if (m) m[x] = 0;
        }
    }
}

bool GifHasMoreThanOneBlock(const QByteArray& bytes) {
    TByteReader r(bytes);
    bool first = false;
    try {
        if (!r.Has(13) || (std::memcmp(r.Data(), "GIF87a", 6) != 0 && std::memcmp(r.Data(), "GIF89a", 6) != 0))
            Fail("Not a GIF picture");
        r.Skip(10);
        const uint8_t flags = r.U8();
        r.Skip(2);
        if (flags & 0x80) r.Skip(size_t(3) << ((flags & 7) + 1));
        auto skipBlocks = [&] {
            for (uint8_t n = r.U8(); n != 0; n = r.U8()) r.Skip(n);
        };
        while (true) {
            uint8_t introducer = r.U8();
            while (introducer == 0) introducer = r.U8();
            if (introducer == 0x3B) return false;
            if (first) return true;
            if (introducer == 0x21) {
                r.Skip(1);
                skipBlocks();
            } else if (introducer == 0x2C) {
                r.Skip(8);
                const uint8_t local = r.U8();
                if (local & 0x80) r.Skip(size_t(3) << ((local & 7) + 1));
                r.Skip(1);
                skipBlocks();
                first = true;
            } else {
                Fail("GIF data damaged");
            }
        }
    } catch (const EReadError&) {
        // The end of the data after the first image: a still picture.
        if (first) return false;
        Fail("GIF data damaged");
    }
}

namespace {
struct GifRegistration {
    GifRegistration() {
        TPicture::RegisterFileFormat(QStringLiteral("GIF"), QStringLiteral("GIF Image"),
                                     [] { return std::make_unique<TGIFImage>(); });
    }
    ~GifRegistration() { TPicture::UnregisterFileFormat(QStringLiteral("GIF")); }
} gifRegistration;
} // namespace

} // namespace glint
