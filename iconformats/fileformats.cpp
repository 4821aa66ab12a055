// The file formats, one entry each, filled on first use so that every program and test sees
// the same formats without a registration call of its own.
#include "iconformats/fileformats.h"
#include "iconformats/fileformats_sniff.h"

#include "graphics/agrutil_masks.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/ComponentResourceImport.h"
#include "iconformats/GIFImage.h"
#include "iconformats/WBMPIMAGE.h"
#include "iconformats/aIconTools.h"
#include "iconformats/aconv_files.h"
#include "iconformats/iconproject.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/picturewriters.h"
#include "iconformats/pngimage.h"
#include "iconformats/subIcon.h"
#include "iconformats/tgaimageen.h"
#include "platform/JpegImage.h"
#include "platform/TBitmap.h"

#include <algorithm>

namespace glint {

namespace {

constexpr int kWriteAlphaThreshold = 80;

// ---- readers ----

bool ReadThroughImageLoader(const QString& path, int, bool, TBitmap& bitmap, TBitmap&)
{
    TBitmapFix32 picture;
    LoadImageFileToBitmap(path, picture);
    bitmap.Assign(picture.Bitmap());
    return false;
}

bool ReadBmp(const QString& path, int, bool, TBitmap& bitmap, TBitmap&)
{
    TBitmapFix32 picture;
    picture.LoadFromFile(path);
    bitmap.Assign(picture.Bitmap());
    return false;
}

bool ReadPng(const QString& path, int threshold, bool, TBitmap& bitmap, TBitmap& mask)
{
    LoadPngToBitmapAndMask(path, threshold, bitmap, mask);
    return true;
}

bool ReadTga(const QString& path, int threshold, bool withMask, TBitmap& bitmap, TBitmap& mask)
{
    if (withMask) {
        LoadTgaToBitmap32(path, threshold, bitmap, mask);
        return true;
    }
    TBitmapFix32 picture;
    LoadTgaToBitmapFix32(picture, path);
    bitmap.Assign(picture.Bitmap());
    return false;
}

void ReadIconFile(const QString& path, TAdvancedIcon& icon, int) { icon.LoadFromFile(path); }
void ReadAni(const QString& path, TAdvancedIcon& icon, int maxImages) { icon.LoadFromAniFile(path, maxImages); }
void ReadProject(const QString& path, TAdvancedIcon& icon, int) { LoadIconFromProjectFile(icon, path); }
void ReadIcns(const QString& path, TAdvancedIcon& icon, int) { ImportIcnsFile(path, icon); }
void ReadResources(const QString& path, TAdvancedIcon& icon, int) { LoadDcrFileToIcon(path, icon); }

// ---- writers ----

void FlattenTo24(const TSubIcon& image, TBitmap& target, TColor background)
{
    image.RenderFlat(target, background);
    target.SetPixelFormat(pf24bit);
}

void WriteBmp(const TAdvancedIcon&, const TSubIcon& image, TColor background, const QString& path)
{
    // 32-bit images keep their alpha; the others are drawn over the background.
    TBitmap bitmap;
    if (image.GetBitsPerPixel() == 32)
        image.Render(nullptr, &bitmap, 0, nullptr);
    else
        RenderSubIconOnColor(image, bitmap, background);
    bitmap.SaveToFile(path);
}

void WriteJpeg(const TAdvancedIcon&, const TSubIcon& image, TColor background, const QString& path)
{
    TJPEGImage picture;
    FlattenTo24(image, picture.Bitmap(), background);
    SaveGraphicAsJpeg(picture, 100, path);
}

void WritePng(const TAdvancedIcon&, const TSubIcon& image, TColor, const QString& path)
{
    TPNGImage png;
    image.AssignToPNG(png);
    png.SaveToFile(path);
}

void WriteProject(const TAdvancedIcon& work, const TSubIcon&, TColor, const QString& path)
{
    TIconProject project;
    project.Assign(work);
    project.SaveToFile(path);
}

void WriteGif(const TAdvancedIcon&, const TSubIcon& image, TColor, const QString& path)
{
    TGIFImage gif;
    SubIconToGif(image, kWriteAlphaThreshold, gif);
    gif.SaveToFile(path);
}

void WritePsd(const TAdvancedIcon& work, const TSubIcon&, TColor, const QString& path) { SaveIconAsPsd(work, path); }

void WriteWbmp(const TAdvancedIcon&, const TSubIcon& image, TColor background, const QString& path)
{
    TBitmap bitmap;
    FlattenTo24(image, bitmap, background);
    SaveBitmapAsWbmp(bitmap, path);
}

void WriteXpm(const TAdvancedIcon& work, const TSubIcon&, TColor, const QString& path)
{
    SaveIconAsXpm(work, LargestImageIndex(work), kWriteAlphaThreshold, path);
}

void WriteIcns(const TAdvancedIcon& work, const TSubIcon&, TColor, const QString& path)
{
    ExportIcnsFile(const_cast<TAdvancedIcon&>(work), path);
}

void WriteTga(const TAdvancedIcon&, const TSubIcon& image, TColor, const QString& path) { SaveImageAsTga(image, path); }

QStringList Exts(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* e : list)
        out << QString::fromLatin1(e);
    return out;
}

TFileFormat Entry(TFileKind kind, const char* name, TFileRole role)
{
    TFileFormat f;
    f.Kind = kind;
    f.Name = QString::fromLatin1(name);
    f.Role = role;
    return f;
}

// The built-in formats, in the order a writer is looked for by extension.
std::vector<TFileFormat> BuiltInFormats()
{
    using R = TFileRole;
    std::vector<TFileFormat> all;
    // Each entry is finished before the next is added: a reference lives only until then.
    auto add = [&](TFileFormat f) -> TFileFormat& { return all.emplace_back(std::move(f)); };

    TFileFormat& icon = add(Entry(fkIcon, "Windows icon or cursor", R::IconFile));
    icon.Sniff = sniff::IconHead;
    icon.ReadIcon = ReadIconFile;
    TFileFormat& module = add(Entry(fkModule, "Windows module", R::Module));
    module.Sniff = sniff::Module;
    module.IconList = true;
    TFileFormat& ani = add(Entry(fkAnimatedCursor, "Animated cursor", R::Animation));
    ani.Sniff = sniff::Riff;
    ani.ReadIcon = ReadAni;

    TFileFormat& jpeg = add(Entry(fkJpeg, "JPEG", R::Picture));
    jpeg.Sniff = sniff::Jpeg;
    jpeg.ReadPicture = ReadThroughImageLoader;
    jpeg.WriteExts = Exts({"jpg", "jpeg"});
    jpeg.WriteImage = WriteJpeg;
    add(Entry(fkCmykJpeg, "CMYK JPEG", R::Picture)).ReadPicture = ReadThroughImageLoader;
    TFileFormat& tiff = add(Entry(fkTiff, "TIFF", R::Picture));
    tiff.Sniff = sniff::Tiff;
    tiff.ReadPicture = ReadThroughImageLoader;

    TFileFormat& bmp = add(Entry(fkBmp, "Windows bitmap", R::Picture));
    bmp.Sniff = sniff::Bmp;
    bmp.ReadPicture = ReadBmp;
    bmp.WriteExts = Exts({"bmp"});
    bmp.WriteImage = WriteBmp;
    TFileFormat& png = add(Entry(fkPng, "PNG", R::Picture));
    png.Sniff = sniff::Png;
    png.ReadPicture = ReadPng;
    png.WriteExts = Exts({"png"});
    png.WriteImage = WritePng;
    TFileFormat& tga = add(Entry(fkTga, "Targa", R::Picture));
    tga.Sniff = sniff::Tga;
    tga.NoSignature = true;
    tga.ReadPicture = ReadTga;
    tga.WriteExts = Exts({"tga"});
    tga.WriteImage = WriteTga;

    add(Entry(fkAnimatedGif, "Animated GIF", R::Animation));
    TFileFormat& gif = add(Entry(fkGif, "GIF", R::Picture));
    gif.Sniff = sniff::Gif;
    gif.WriteExts = Exts({"gif"});
    gif.WriteImage = WriteGif;
    TFileFormat& psd = add(Entry(fkPsd, "Photoshop image", R::Picture));
    psd.Sniff = sniff::Psd;
    psd.WriteExts = Exts({"psd"});
    psd.WriteImage = WritePsd;
    TFileFormat& mac = add(Entry(fkMacIcon, "Macintosh icon", R::Picture));
    mac.Sniff = sniff::MacIcon;
    mac.ReadIcon = ReadIcns;
    mac.Tag = QStringLiteral("Mac Icon");
    mac.WriteExts = Exts({"icns"});
    mac.WriteImage = WriteIcns;

    TFileFormat& project = add(Entry(fkProject, "Icon project", R::Project));
    project.Sniff = sniff::Project;
    project.ReadIcon = ReadProject;
    project.Tag = QStringLiteral("ICPR");
    project.WriteExts = Exts({"icpr"});
    project.WriteImage = WriteProject;

    add(Entry(fkIconCollection, "Icon collection", R::Library)).Sniff = sniff::IconCollection;
    TFileFormat& zip = add(Entry(fkZip, "Zip archive", R::Library));
    zip.Sniff = sniff::Zip;
    zip.Archive = true;
    TFileFormat& rar = add(Entry(fkRar, "RAR archive", R::Library));
    rar.Sniff = sniff::Rar;
    rar.Archive = true;
    // 32-bit resource files share the icon files' head, whose test tells them apart.
    for (const auto& [kind, name] : {std::pair{fkRes32, "32-bit resource file"}, std::pair{fkRes16, "16-bit resource file"}}) {
        TFileFormat& res = add(Entry(kind, name, R::Library));
        res.Sniff = kind == fkRes16 ? sniff::Res16 : nullptr;
        res.IconList = true;
        res.ReadIcon = ReadResources;
    }

    // The animated cursors' test tells RIFF palettes.
    add(Entry(fkRiffPalette, "RIFF palette", R::None));
    add(Entry(fkPcx, "PCX", R::None)).Sniff = sniff::Pcx;

    // Known by their extension only: the picture classes read them.
    TFileFormat& wbmp = add(Entry(fkUnknown, "Wireless bitmap", R::ByName));
    wbmp.WriteExts = Exts({"wbmp"});
    wbmp.WriteImage = WriteWbmp;
    TFileFormat& xpm = add(Entry(fkUnknown, "X pixmap", R::ByName));
    xpm.WriteExts = Exts({"xpm"});
    xpm.WriteImage = WriteXpm;
    return all;
}

struct TRegistry {
    std::vector<TFileFormat> formats = BuiltInFormats();
};

TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

const std::vector<TFileFormat>& FileFormats() { return Registry().formats; }

const TFileFormat* FileFormatOfKind(int kind)
{
    if (kind == fkUnknown)
        return nullptr;
    for (const TFileFormat& f : FileFormats())
        if (f.Kind == kind)
            return &f;
    return nullptr;
}

const TFileFormat* FileFormatWriting(const QString& ext)
{
    const QString e = ext.toLower();
    for (const TFileFormat& f : FileFormats())
        if (f.WriteImage && f.WriteExts.contains(e))
            return &f;
    return nullptr;
}

void RegisterFileFormat(TFileFormat format)
{
    std::vector<TFileFormat>& all = Registry().formats;
    for (TFileFormat& f : all)
        if ((format.Kind != fkUnknown && f.Kind == format.Kind) || f.Name == format.Name) {
            f = std::move(format);
            return;
        }
    all.push_back(std::move(format));
}

void UnregisterFileFormat(const QString& name)
{
    std::vector<TFileFormat>& all = Registry().formats;
    all.erase(std::remove_if(all.begin(), all.end(), [&](const TFileFormat& f) { return f.Name == name; }), all.end());
}

TFileRole RoleOfKind(int kind)
{
    if (kind == fkUnknown)
        return TFileRole::ByName;
    const TFileFormat* f = FileFormatOfKind(kind);
    return f ? f->Role : TFileRole::None;
}

int LargestImageIndex(const TAdvancedIcon& icon)
{
    int best = -1;
    int64_t bestArea = -1;
    int bestDepth = -1;
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TSubIcon* s = icon.Images().Get(i);
        const int64_t area = int64_t(s->GetWidth()) * s->GetHeight();
        const int depth = s->GetBitsPerPixel();
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = i;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

void SaveImageAsTga(const TSubIcon& image, const QString& fileName)
{
    TPNGImage png;
    if (image.GetBitsPerPixel() == 32) {
        image.AssignToPNG(png);
        SavePngAsTga(png, fileName, 32, true);
        return;
    }
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    bool transparent = false;
    for (int y = 0; y < mask.Height() && !transparent; ++y) {
        const uint8_t* row = mask.ScanLine(y);
        for (int x = 0; x < mask.Width(); ++x)
            if (row[x >> 3] & (0x80 >> (x & 7))) {
                transparent = true;
                break;
            }
    }
    if (transparent) {
        TBitmap combined;
        ImageMaskToBitmap32(colour, &mask, combined);
        png.Assign(combined);
        SavePngAsTga(png, fileName, 32, true);
    } else {
        colour.SetPixelFormat(pf24bit);
        png.Assign(colour);
        SavePngAsTga(png, fileName, 24, false);
    }
}

} // namespace glint
