/*
 * Collects colours from palette files and pictures into a TListLongint, and turns such a list into
 * a bitmap's palette or a swatch picture. LoadPaletteFromFile chooses by the detected kind between
 * ReadImagePalette and LoadPaletteFile; LoadPalette tries a built-in name before that and falls
 * back to the standard colours after it. LoadPalette, GetPaletteFileColorCount and
 * PreviewPaletteFile catch the readers' exceptions, while the other functions let them through to
 * the caller.
 */
#include "iconformats/palettesources.h"
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/palettenames.h"
#include "iconformats/icon.h"
#include "iconformats/gifimage.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QFile>
#include <QFileInfo>

namespace glint {

namespace {

// The list becomes the bitmap's palette (up to 256 entries), or the colours it uses.
void PaletteOfBitmap(const TBitmap& bitmap, TListLongint& list) {
    // A palette the bitmap holds is copied in its own order, so list positions equal pixel
    // indices. The mask drops the top byte: 0xFF0000FF is stored as 0x0000FF.
    if (bitmap.PaletteSize() > 0) {
        const std::vector<TColor> colours = bitmap.PaletteColors();
        list.Clear();
        for (size_t i = 0; i < colours.size() && i < 256; ++i) list.Add(int32_t(colours[i] & 0xFFFFFF));
    } else {
        BuildImagePalette(bitmap, false, false, 256, list);
    }
}

// BMP is not among these kinds: LoadPaletteFile reads its palette itself.
bool IsPictureWithPalette(TFileKind kind) {
    return kind == fkIcon || kind == fkAnimatedCursor || kind == fkGif || kind == fkPng;
}

} // namespace

// The order of the tests decides: "rc" and "act" go by extension before the detected kind is
// looked at, so a file named .act of fitting size is read as a table whatever it contains.
bool LoadPaletteFile(const QString& path, TListLongint& list) {
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    const QString ext = GetLowerExt(path);
    const int64_t size = GetFileLength(path);
    if (ext == QLatin1String("rc")) {
        ReadRcPalette(path, list);
        return true;
    }
    // 772 needs its own test, as it leaves 1 when divided by 3; a full table of 256 triples is
    // 768. An empty file passes too, since 0 % 3 is 0.
    if (ext == QLatin1String("act") && size >= 0 && (size % 3 == 0 || size == 772)) {
        ReadActPalette(path, list);
        return true;
    }
    if (kind == fkBmp) {
        TBitmapFix32 picture;
        picture.LoadFromFile(path);
        PaletteOfBitmap(picture.Bitmap(), list);
        return true;
    }
    if (kind == fkRiffPalette) {
        ReadRiffPalette(path, list);
        return true;
    }
    // The JASC reader's answer is final for this extension; a RIFF palette named .pal has to be
    // recognised by its kind above.
    if (ext == QLatin1String("pal")) return ReadJascPalette(path, list);
    // A kind that was recognised but not handled above is refused; only unknown files are probed
    // for "RIFF". A file shorter than four bytes fails the comparison.
    if (kind != fkUnknown) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != "RIFF") return false;
    ReadRiffPalette(path, list);
    return true;
}

// The list should come in empty: GIF colours are appended to it, and an icon's colours are taken
// only while Count is 0.
void ReadImagePalette(const QString& path, TFileKind kind, TListLongint& list) {
    TBitmap colour;
    if (kind == fkIcon || kind == fkAnimatedCursor) {
        TIcon icon;
        if (kind == fkIcon) icon.LoadFromFile(path);
        else icon.LoadFromAniFile(path, 0);
        // An icon without images (an animated cursor whose frames hold none) has no palette.
        if (const TIconImage* best = icon.GetBestImage(0, 0, 8)) best->Render(&colour, nullptr, 0, nullptr);
    } else if (kind == fkGif) {
        TGIFImage gif;
        gif.LoadFromFile(path);
        // The test for an empty GIF comes before Images(0), so the first frame is not asked for
        // when there is none; the empty global map then adds nothing.
        const TGIFColorMap& map = !gif.GlobalColorMap.empty() || gif.Empty() ? gif.GlobalColorMap : gif.Images(0).ColorMap;
        for (TColor c : map) list.Add(int32_t(c));
    } else if (kind == fkPng) {
        TPNGImage png;
        png.LoadFromFile(path);
        png.GetPaletteColors(list);
        // A picture that gave no palette has its pixels reduced to at most 256 colours instead.
        if (list.Count() == 0) {
            png.AssignTo(colour);
            BuildImagePalette(colour, false, false, 256, list);
        }
    }
    if (list.Count() == 0 && !colour.Empty()) PaletteOfBitmap(colour, list);
}

bool LoadPaletteFromFile(const QString& path, TListLongint& list) {
    TFileKind kind;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (IsPictureWithPalette(kind)) {
        ReadImagePalette(path, kind, list);
        return list.Count() > 0;
    }
    return LoadPaletteFile(path, list) && list.Count() > 0;
}

void LoadPalette(const QString& name, TListLongint& list) {
    const QString trimmed = name.trimmed();
    list.Clear();
    GetNamedPalette(list, trimmed);
    if (list.Count() == 0 && !trimmed.isEmpty()) {
        // No separator is put between the program's folder and a relative name.
        const QString path = trimmed.startsWith(u'/') ? trimmed : GetAppDir() + trimmed;
        if (QFileInfo(path).isFile()) {
            try {
                // The result is not needed, because the count is tested below. Clearing in the
                // handler matters: a list half filled before the error would otherwise keep the
                // standard colours out.
                LoadPaletteFromFile(path, list);
            } catch (const Exception&) {
                list.Clear();
            }
        }
    }
    if (list.Count() == 0) LoadPaletteTable(PalRGB_DEFAULT256, list);
}

void SetBitmapPaletteByName(TBitmap& bitmap, const QString& name) {
    TListLongint list;
    LoadPalette(name, list);
    SetPaletteFromList(bitmap, list);
}

int GetPaletteFileColorCount(const QString& path) {
    TListLongint list;
    try {
        return LoadPaletteFile(path, list) ? list.Count() : 0;
    } catch (const Exception&) {
        return 0;
    }
}

bool LoadBitmapPaletteFile(TBitmap& bitmap, const QString& path) {
    TListLongint list;
    // When no reader takes the file, the bitmap keeps the palette it had.
    if (!LoadPaletteFile(path, list)) return false;
    SetPaletteFromList(bitmap, list);
    return true;
}

std::unique_ptr<TBitmap> NewBitmapWithPaletteFile(TPixelFormat format, const QString& path, int width, int height,
                                                  TColor fill) {
    auto bitmap = NewBitmap(format, width, height, fill);
    // The result is ignored: with a file that is no palette, the bitmap keeps what NewBitmap gave
    // it.
    if (bitmap->PixelFormat() == pf8bit && QFileInfo(path).isFile()) LoadBitmapPaletteFile(*bitmap, path);
    return bitmap;
}

void PreviewPaletteFile(const QString& path, TFileKind kind, TBitmap& picture, int& count) {
    TListLongint list;
    bool ok = true;
    try {
        if (IsPictureWithPalette(kind)) ReadImagePalette(path, kind, list);
        else ok = LoadPaletteFile(path, list);
    } catch (const Exception&) {
        ok = false;
    }
    // Only a refused or failing file empties the picture. One that reads well but holds no colours
    // still goes to the swatch drawing, with a count of 0.
    if (!ok) {
        count = 0;
        picture.SetSize(0, 0);
        return;
    }
    PaletteSwatchPicture(list, picture, 152, 194);
    count = list.Count();
}

void SavePaletteAsBmp(const QString& path, const TListLongint& list) {
    TBitmap bitmap;
    PaletteToSwatchBitmap(list, bitmap);
    bitmap.SaveToFile(path);
}

void SavePaletteAsPng(const QString& path, const TListLongint& list) {
    TBitmap bitmap;
    PaletteToSwatchBitmap(list, bitmap);
    TPNGImage png;
    png.Assign(bitmap);
    png.SaveToFile(path);
}

void SavePaletteAsGif(const QString& path, const TListLongint& list) {
    TBitmap bitmap;
    PaletteToSwatchBitmap(list, bitmap);
    TGIFImage gif;
    auto frame = std::make_unique<TGIFSubImage>();
    frame->Assign(bitmap);
    gif.SetWidth(bitmap.Width());
    gif.SetHeight(bitmap.Height());
    // The map has to be copied before the frame is moved into the GIF, as the pointer is null
    // afterwards.
    gif.GlobalColorMap = frame->ColorMap;
    gif.Add(std::move(frame));
    gif.SaveToFile(path);
}

} // namespace glint
