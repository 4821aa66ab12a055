// glint-probe [-o FOLDER] FILE...
// Prints the kind of each file as the program detects it and, for the kinds the core reads,
// one line per decoded image (index, size, depth, packed, hot spot); pictures read by a bitmap
// picture class of the registry show their size and depth (a PSD its mode and layers). With -o
// each image and layer is also written there as a 32-bit PNG through our PNG writer.
#include "iconformats/AdvancedIcon.h"
#include "iconformats/agrfile.h"
#include "iconformats/WBMPIMAGE.h"
#include "iconformats/pcximage.h"
#include "iconformats/pngimage.h"
#include "iconformats/psdimage.h"
#include "iconformats/tgaimageen.h"
#include "iconformats/xpmimage.h"
#include "platform/TBitmap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <typeinfo>

using namespace glint;

namespace {

const char* KindName(TFileKind kind) {
    switch (kind) {
    case fkUnknown: return "unknown";
    case fkIcon: return "icon";
    case fkModule: return "module";
    case fkAnimatedCursor: return "animated cursor";
    case fkJpeg: return "JPEG";
    case fkBmp: return "BMP";
    case fkGif: return "GIF";
    case fkPng: return "PNG";
    case fkPsd: return "PSD";
    case fkRiffPalette: return "RIFF palette";
    case fkIconCollection: return "icon collection";
    case fkTga: return "TGA";
    case fkProject: return "project";
    case fkPcx: return "PCX";
    case fkTiff: return "TIFF";
    case fkMacIcon: return "Mac icon";
    case fkZip: return "zip";
    case fkRar: return "rar";
    case fkRes32: return "32-bit RES";
    case fkRes16: return "16-bit RES";
    case fkTooLarge: return "too large or no icons";
    case fkEmpty: return "empty or missing";
    case fkCannotOpen: return "cannot be opened";
    case fkCmykJpeg: return "CMYK JPEG";
    }
    return "?";
}

// The image as a straight-alpha 32-bit bitmap: 32-bit images with their alpha, other depths
// opaque except where the AND mask is set.
void ToRgba(const TSubIcon& image, TBitmap& out) {
    TBitmap mask;
    image.Render(nullptr, &out, 0, &mask);
    if (out.PixelFormat() == pf32bit)
        return;
    out.SetPixelFormat(pf32bit);
    for (int y = 0; y < out.Height(); ++y) {
        uint8_t* p = out.ScanLine(y);
        const uint8_t* m = y < mask.Height() ? mask.ScanLine(y) : nullptr;
        for (int x = 0; x < out.Width(); ++x) {
            const bool transparent =
                m && x < mask.Width() && mask.PaletteColor((m[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            p[4 * x + 3] = transparent ? 0 : 255;
        }
    }
}

void ListImages(const TAdvancedIcon& icon, const QString& path, const QString& outDir,
                const QString& prefix) {
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TSubIcon& im = *icon.Images()[i];
        std::printf("  %simage %d: %dx%d, %d bpp%s, hot spot %d,%d\n", qPrintable(prefix), i,
                    im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(),
                    im.Packed ? ", packed" : "", im.HotSpotX, im.HotSpotY);
        if (outDir.isEmpty())
            continue;
        TBitmap rgba;
        ToRgba(im, rgba);
        const QString name = QString("%1/%2-%3%4.png")
                                 .arg(outDir, QFileInfo(path).fileName(), prefix)
                                 .arg(i);
        SavePngFile(rgba, name);
    }
}

// Reads the file with the readers the core has for its kind; false when it has none.
bool ProbeImages(const QString& path, TFileKind kind, int sub, const QString& outDir) {
    if (kind == fkIcon) {
        TAdvancedIcon icon;
        const bool ok = sub == 2 ? icon.LoadFromCursorFile(path) : icon.LoadFromFile(path);
        if (!ok)
            std::printf("  no images read\n");
        ListImages(icon, path, outDir, QString());
        return true;
    }
    if (kind == fkAnimatedCursor) {
        std::vector<std::unique_ptr<TAdvancedIcon>> frames;
        TAdvancedIcon unused;
        unused.LoadFromAniFile(path, 0, &frames);
        for (size_t f = 0; f < frames.size(); ++f)
            ListImages(*frames[f], path, outDir, QString("frame%1-").arg(f));
        return true;
    }
    return false;
}

// The picture classes shown by extension register themselves from their own units; naming them
// here links those units in.
const std::type_info* const kPictureClasses[] = {&typeid(TPSDImage), &typeid(TPCXImage), &typeid(TWapBitmap),
                                                 &typeid(TXPMImage), &typeid(TXBMImage), &typeid(TTGAImage)};

void SaveRgba(const TBitmap& image, const QString& name) {
    if (image.Empty()) return;
    TBitmap rgba;
    rgba.Assign(image);
    if (rgba.PixelFormat() != pf32bit) {
        rgba.SetPixelFormat(pf32bit);
        for (int y = 0; y < rgba.Height(); ++y)
            for (int x = 0; x < rgba.Width(); ++x) rgba.ScanLine(y)[4 * x + 3] = 255;
    }
    SavePngFile(rgba, name);
}

// Pictures of the registry's bitmap classes, chosen by extension.
bool ProbePicture(const QString& path, const QString& outDir) {
    std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic(QFileInfo(path).suffix());
    auto* picture = dynamic_cast<TBitmapGraphic*>(graphic.get());
    auto* png = dynamic_cast<TTGAImage*>(graphic.get());  // kept as a PNG image
    if (!picture && !png) return false;
    graphic->LoadFromFile(path);
    TBitmap decoded;
    if (png) png->AssignTo(decoded);
    const TBitmap& image = picture ? picture->Bitmap() : decoded;
    std::printf("  %s: %dx%d, %d bpp\n", qPrintable(graphic->ClassName()), image.Width(), image.Height(),
                image.BitsPerPixel());
    const QString base = outDir.isEmpty() ? QString() : outDir + "/" + QFileInfo(path).fileName();
    if (!base.isEmpty()) SaveRgba(image, base + ".png");
    if (auto* xbm = dynamic_cast<TXBMImage*>(picture)) {
        std::printf("  hot spot %d,%d, %s\n", xbm->HotSpotX, xbm->HotSpotY, xbm->Mask ? "mask" : "no mask");
        if (xbm->Mask && !base.isEmpty()) SaveRgba(*xbm->Mask, base + "-mask.png");
    }
    if (auto* psd = dynamic_cast<TPSDImage*>(picture)) {
        std::printf("  mode %d, depth %d, channels %d, %d layers\n", psd->Header.Mode, psd->Header.Depth,
                    psd->Header.Channels, psd->LayerCount());
        for (int i = 0; i < psd->LayerCount(); ++i) {
            const TPSDLayer& l = *psd->Layers[size_t(i)];
            QStringList ids;
            for (int c = 0; c < l.ChannelIds.Count(); ++c) ids << QString::number(l.ChannelIds.GetItem(c));
            std::printf("  layer %d: left %d top %d right %d bottom %d, channels %s\n", i, l.Left, l.Top, l.Right,
                        l.Bottom, qPrintable(ids.join(',')));
            if (base.isEmpty()) continue;
            TBitmap layer;
            psd->GetLayerBitmap(i, layer);
            SaveRgba(layer, QString("%1-layer%2.png").arg(base).arg(i));
        }
    }
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: glint-probe [-o FOLDER] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    (void)kPictureClasses;
    QStringList args = app.arguments().mid(1);
    QString outDir;
    if (args.size() >= 2 && args[0] == "-o") {
        outDir = args[1];
        args = args.mid(2);
        if (!QDir().mkpath(outDir)) {
            std::fprintf(stderr, "glint-probe: cannot make %s\n", qPrintable(outDir));
            return 1;
        }
    }
    if (args.isEmpty())
        return Usage();
    int status = 0;
    for (const QString& path : args) {
        TFileKind kind;
        int sub;
        DetectFileKind(path, kind, sub);
        std::printf("%s: kind %d (%s) sub %d\n", qPrintable(path), int(kind), KindName(kind), sub);
        if (kind == fkModule) {
            bool is64 = false;
            const int groups = CountModuleIconGroups(path, is64);
            std::printf("  icon groups %d%s\n", groups, is64 ? " (64-bit)" : "");
        }
        if (kind == fkEmpty || kind == fkCannotOpen)
            status = 1;
        try {
            if (!ProbeImages(path, kind, sub, outDir)) ProbePicture(path, outDir);
        } catch (const std::exception& e) {
            std::printf("  error: %s\n", e.what());
            status = 1;
        }
    }
    return status;
}
