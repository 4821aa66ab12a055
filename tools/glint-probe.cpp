// glint-probe [-o FOLDER] FILE... (--help: the usage)
// Prints the kind of each file as the program detects it and, for the kinds the core reads,
// one line per decoded image (index, size, depth, packed, hot spot; for Mac icons the element
// and the Mac marks); files of no detected kind go through the picture class registered for
// their extension (a PSD also shows its mode and layers). With -o each image and layer is also
// written there as a 32-bit PNG through our PNG writer. Palette files and pictures with a
// palette also list their colour count and first colours; with -o the open-palette dialog's
// preview of the palette is written as NAME-palette.png. Layered projects add each image's
// layer stack, one line per layer; with -o each layer's bitmap and the rendered stack are
// written too. Shape files ("SHPS") list their kind, count and each entry (circles: size,
// outline or filled, fill flag; brushes: size and side, naming the ones a reader skips); with -o
// each entry is written as a grey PNG. GIF files list one line per composed frame (size, depth,
// delay) and whether they are animated; with -o each frame is written as NAME-frameN.png with
// its mask as alpha. Animated cursors list title, artist, header and steps before their frames;
// animation projects add title, artist, rate unit and the rates. RES and DCR files list their
// entries (type, name, language, size) and the icons the import makes of them, with names.
// Files the picture import takes (vector files, data URIs and every registered format) also list
// the images that import adds with large pictures allowed; -o writes them as NAME-import-N.png.
// Icon collections list their items (name, source, images); zip, rar and apk archives their entry
// counts and the files extraction keeps, each of which is then probed (with -o into a folder
// named after the archive and the entry). --location "FILE,INDEX" lists (and with -o writes) the
// images the Windows icon tool picks for an icon location (as a shell icon's and a file type's);
// --folder FOLDER the icon location and images of a folder's desktop.ini. Styles files (a zip
// holding a collection) list each style and which of its elements count per size; -o writes the
// elements.
#include "wincustom/model/customizeicons_model.h"
#include "foundation/filesystem.h"
#include "iconformats/icon.h"
#include "iconformats/componentresources.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/gifframes.h"
#include "iconformats/pictureimport.h"
#include "libraries/model/archiveunpacking.h"
#include "iconformats/iconcollection.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/aniproject.h"
#include "iconformats/palettesources.h"
#include "iconformats/filekinds.h"
#include "graphics/bitmapops.h"
#include "iconformats/iconproject.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/macwinicon.h"
#include "iconformats/peloader.h"
#include "iconformats/pictureclasses.h"
#include "iconformats/wbmpimage.h"
#include "iconformats/pcximage.h"
#include "iconformats/pngimage.h"
#include "iconformats/psdimage.h"
#include "iconformats/imagebridge.h"
#include "iconformats/tgaimageen.h"
#include "iconformats/tiffimageen.h"
#include "iconformats/resmodule.h"
#include "iconformats/xpmimage.h"
#include "platform/graphic.h"
#include "platform/heap.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/iconapputils.h"
#include "iconformats/fileformats.h"
#include "dialogs/model/iconadjusting_engine.h"
#include "dialogs/model/iconadjusting_result.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <optional>
#include <typeinfo>

using namespace glint;

namespace {

QString KindName(TFileKind kind) {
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
    default: break;
    }
    // Formats registered beside the built-in ones are named by their entry.
    const TFileFormat* format = FileFormatOfKind(kind);
    return format ? format->Name : QStringLiteral("?");
}

// The image as a straight-alpha 32-bit bitmap: 32-bit images with their alpha, other depths
// opaque except where the AND mask is set.
void ToRgba(const TIconImage& image, TBitmap& out) {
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

// types: the Mac icon element of each image, when the images came from one.
void ListImages(const TIcon& icon, const QString& path, const QString& outDir,
                const QString& prefix, const QStringList* types = nullptr) {
    for (int i = 0; i < icon.Images().Count(); ++i) {
        const TIconImage& im = *icon.Images()[i];
        QString mac;
        if (types)
            mac = QString(", element %1%2%3")
                      .arg(types->value(i), im.GetIcnsFlag() ? ", Mac" : "",
                           im.GetIcns2xFlag() ? ", double resolution" : "");
        std::printf("  %simage %d: %dx%d, %d bpp%s, hot spot %d,%d%s\n", qPrintable(prefix), i,
                    im.GetWidth(), im.GetHeight(), im.GetBitsPerPixel(),
                    im.Packed ? ", packed" : "", im.HotSpotX, im.HotSpotY, qPrintable(mac));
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

void ListLayers(const TIconProject& project, const QString& path, const QString& outDir) {
    for (int i = 0; i < project.StackCount(); ++i) {
        const TIconLayersList& stack = project.Stack(i);
        std::printf("  image %d: layers %d\n", i, stack.Count());
        for (int j = 0; j < stack.Count(); ++j) {
            const TIconLayer& l = *stack.GetLayer(j);
            std::printf("    layer %d: \"%s\", %dx%d%s, transparency %d, shadow opacity %d size %d shift %d,%d%s\n",
                        j, qPrintable(l.Name), l.Bitmap().Width(), l.Bitmap().Height(), l.Hidden ? ", hidden" : "",
                        l.Transparency, l.ShadowOpacity, l.ShadowSize, l.ShadowShiftX, l.ShadowShiftY,
                        l.PictureLayer ? ", picture" : "");
            if (!outDir.isEmpty() && !l.Bitmap().Empty())
                SavePngFile(l.Bitmap(), QString("%1/%2-stack%3-layer%4.png").arg(outDir, QFileInfo(path).fileName()).arg(i).arg(j));
        }
        if (outDir.isEmpty() || stack.Count() == 0) continue;
        TBitmap rendered;
        stack.Render(rendered, ColorNone);
        if (!rendered.Empty())
            SavePngFile(rendered, QString("%1/%2-stack%3.png").arg(outDir, QFileInfo(path).fileName()).arg(i));
    }
}

// Reads the file with the readers the core has for its kind; false when it has none.
bool ProbeImages(const QString& path, TFileKind kind, int sub, const QString& outDir) {
    if (kind == fkIcon) {
        TIcon icon;
        const bool ok = sub == 2 ? icon.LoadFromCursorFile(path) : icon.LoadFromFile(path);
        if (!ok)
            std::printf("  no images read\n");
        ListImages(icon, path, outDir, QString());
        return true;
    }
    if (kind == fkMacIcon) {
        TIcon icon;
        QStringList types;
        ImportIcnsFile(path, icon, &types);
        if (icon.Images().Count() == 0)
            std::printf("  no images read\n");
        ListImages(icon, path, outDir, QString(), &types);
        return true;
    }
    if (kind == fkModule) {
        // Each item as the library windows open the file.
        TIconLibrary library;
        library.LoadFromFile(path);
        bool is64 = false;
        CountModuleIconGroups(path, is64);
        const char* bits = !library.IsModule ? "" : !library.Is32Bit ? " (16-bit module)" : is64 ? " (64-bit module)" : " (32-bit module)";
        std::printf("  library: %d icons%s\n", library.GetCount(), bits);
        for (int i = 0; i < library.GetCount(); ++i) {
            const bool scanned = library.RawScanFirst >= 0 && i >= library.RawScanFirst;
            std::printf("  item %d: %s%s\n", i, qPrintable(library.Icons.Name(i)), scanned ? " (raw scan)" : "");
            if (library.GetIcon(i)) ListImages(*library.GetIcon(i), path, outDir, QString("item%1-").arg(i));
        }
        if (library.GroupsWithoutImages > 0)
            std::printf("  left out: %s\n", qPrintable(WithGroupsWithoutImages(QString(), library.GroupsWithoutImages)));
        TCursorLibrary cursors;
        if (cursors.LoadFromFile(path) && cursors.GetCount() > 0) {
            std::printf("  cursor library: %d cursors\n", cursors.GetCount());
            for (int i = 0; i < cursors.GetCount(); ++i) {
                std::printf("  cursor %d: %s\n", i, qPrintable(cursors.Cursors.Name(i)));
                ListImages(*cursors.GetCursor(i), path, outDir, QString("cursoritem%1-").arg(i));
            }
        }
        if (sub != 2)
            return true;
    }
    if (kind == fkModule && sub == 2) {
        // Every icon and cursor group as the loader stand-in reads it (PE32 and PE32+).
        TLoadedResourceModule module;
        if (!module.LoadFromPath(path)) {
            std::printf("  not read: %s\n", qPrintable(module.LastError));
            return true;
        }
        for (int i = 0; i < module.GetResourceCount(); ++i) {
            const TResourceDetails& d = *module.GetResourceDetails(i);
            const bool cursors = d.ResourceType() == QLatin1String("12");
            if (!cursors && d.ResourceType() != QLatin1String("14"))
                continue;
            std::printf("  %s group %s, language %d\n", cursors ? "cursor" : "icon", qPrintable(d.ResourceName()),
                        d.ResourceLanguage);
            TIcon icon;
            try {
                icon.LoadFromGroupItem(module, d);
            } catch (const Exception& e) {
                std::printf("  error: %s\n", qPrintable(e.Message()));
            }
            ListImages(icon, path, outDir,
                       QString("%1-%2-%3-").arg(cursors ? "cursor" : "icon", d.ResourceName()).arg(d.ResourceLanguage));
        }
        return true;
    }
    if (kind == fkRes32 || kind == fkRes16) {
        if (kind == fkRes32) {
            TResModule module;
            module.LoadFromFile(path);
            for (int i = 0; i < module.GetResourceCount(); ++i) {
                const TResourceDetails& d = *module.GetResourceDetails(i);
                std::printf("  entry %d: type %s, name %s, language %d, size %lld\n", i, qPrintable(d.ResourceType()),
                            qPrintable(d.ResourceName()), d.ResourceLanguage,
                            static_cast<long long>(d.Data().Bytes().size()));
            }
        } else {
            TFileStream file(path, fmOpenRead | fmShareDenyNone);
            TMemoryStream copy;
            ReadDcr16Bitmap(file, copy);
            copy.SetPosition(3);
            QByteArray name;
            for (char c; copy.Remaining() > 0 && (c = char(copy.ReadU8())) != 0;) name.append(c);
            copy.ReadU16LE();
            std::printf("  entry 0: type 2, name %s, size %u\n", name.constData(), copy.ReadU32LE());
        }
        TIconLibrary library;
        LoadDcrFileToIconLibrary(path, library);
        std::printf("  import: %d icons\n", library.GetCount());
        for (int i = 0; i < library.GetCount(); ++i) {
            std::printf("  item %d: %s\n", i, qPrintable(library.Icons.Name(i)));
            ListImages(*library.GetIcon(i), path, outDir, QString("item%1-").arg(i));
        }
        return true;
    }
    if (kind == fkAnimatedCursor) {
        TAnimatedCursor cursor;
        cursor.LoadFromFile(path);
        const TAniHeader& h = cursor.Header;
        std::printf("  title \"%s\", artist \"%s\"\n", qPrintable(cursor.Title), qPrintable(cursor.Artist));
        std::printf("  header: frames %u, steps %u, %ux%u, %u bpp, planes %u, rate %u, flags %u\n", h.nFrames,
                    h.nSteps, h.iWidth, h.iHeight, h.iBitCount, h.nPlanes, h.iDispRate, h.bfAttributes);
        for (int i = 0; i < cursor.Sequence.Count(); ++i)
            std::printf("  step %d: frame %d, rate %d\n", i, cursor.Sequence.GetItem(i), cursor.Rates.GetItem(i));
        for (int f = 0; f < cursor.GetFrameCount(); ++f)
            ListImages(*cursor.GetFrame(f), path, outDir, QString("frame%1-").arg(f));
        return true;
    }
    if (kind == fkProject) {
        std::unique_ptr<TIconProject> project =
            sub == 4 ? std::make_unique<TAniProject>() : std::make_unique<TIconProject>();
        project->LoadFromFile(path);
        if (auto* ani = dynamic_cast<TAniProject*>(project.get())) {
            std::printf("  title \"%s\", artist \"%s\", rate unit %d, rates", qPrintable(ani->Title),
                        qPrintable(ani->Artist), ani->RateUnit);
            for (int i = 0; i < ani->Rates.Count(); ++i) std::printf(" %d", ani->Rates.GetItem(i));
            std::printf("\n");
        }
        ListImages(project->Icon(), path, outDir, QString());
        ListLayers(*project, path, outDir);
        return true;
    }
    if (kind == fkGif) {
        std::printf("  animated: %s\n", IsAnimatedGif(path) ? "yes" : "no");
        TGIFImage gif;
        gif.LoadFromFile(path);
        TFrameList frames;
        if (!ComposeGifFrames(&gif, &frames))
            std::printf("  frames could not be composed\n");
        for (size_t f = 0; f < frames.size(); ++f) {
            const TFrameItem& item = *frames[f];
            std::printf("  frame %zu: %dx%d, %d bpp, delay %d\n", f, item.Bitmap->Width(), item.Bitmap->Height(),
                        item.Bitmap->BitsPerPixel(), item.Delay);
            if (outDir.isEmpty())
                continue;
            TBitmap rgba;
            rgba.Assign(*item.Bitmap);
            rgba.SetPixelFormat(pf32bit);
            for (int y = 0; y < rgba.Height(); ++y) {
                uint8_t* p = rgba.ScanLine(y);
                const uint8_t* m = item.Mask->ScanLine(y);
                for (int x = 0; x < rgba.Width(); ++x) p[4 * x + 3] = uint8_t(255 - m[x]);
            }
            SavePngFile(rgba, QString("%1/%2-frame%3.png").arg(outDir, QFileInfo(path).fileName()).arg(f));
        }
        return true;
    }
    return false;
}

// Writes w x h coverage bytes as a grey PNG.
void SaveCoveragePng(const char* bytes, int w, int h, const QString& name) {
    TBitmap grey(w, h, pf32bit);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = uint8_t(bytes[y * w + x]);
            SetPixel32(grey, x, y, 0xFF000000u | v << 16 | v << 8 | v);
        }
    SavePngFile(grey, name);
}

// True when the file is a shape file; prints what it holds. Circle entries show their size,
// kind and fill flag; brushes their size and side, naming the ones a reader skips. With -o each
// entry is written as a grey PNG.
bool ProbeShapes(const QString& path, const QString& outDir) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.peek(4) != "SHPS")
        return false;
    QString kind;
    int32_t count = 0;
    std::vector<QByteArray> entries;
    const TShapeRead read = ReadShapeContainer(f.read(16 * 1024 * 1024), kind, count, entries);
    if (read == TShapeRead::NoShapeFile) {
        std::printf("  shape file: unreadable header\n");
        return true;
    }
    std::printf("  shape file: kind %s, count %d\n", qPrintable(kind), count);
    const bool circles = kind == QLatin1String("CIRCLE");
    const QString base = QString("%1/%2").arg(outDir, QFileInfo(path).fileName());
    for (size_t i = 0; i < entries.size(); ++i) {
        const QByteArray& e = entries[i];
        if (circles) {
            if (e.size() < 4) {
                std::printf("  #%zu: size %lld, too short\n", i, (long long)e.size());
                continue;
            }
            const int w = uint8_t(e[0]), h = uint8_t(e[1]);
            const bool whole = e.size() >= 4 + qsizetype(w) * h;
            std::printf("  #%zu: %dx%d, %s, fill flag %d%s\n", i, w, h, uint8_t(e[2]) == 255 ? "filled" : "outline",
                        uint8_t(e[3]), whole ? "" : ", too short");
            if (!outDir.isEmpty() && whole && w > 0 && h > 0)
                SaveCoveragePng(e.constData() + 4, w, h, QString("%1-%2.png").arg(base).arg(i));
            continue;
        }
        const int side = BrushShapeSide(e);
        if (side > 0)
            std::printf("  #%zu: size %lld, side %d\n", i, (long long)e.size(), side);
        else
            std::printf("  #%zu: size %lld, skipped (no square)\n", i, (long long)e.size());
        if (!outDir.isEmpty() && side > 0)
            SaveCoveragePng(e.constData(), side, side, QString("%1-%2.png").arg(base).arg(i));
    }
    if (read == TShapeRead::Damaged)
        std::printf("  ends after %zu of %d shapes\n", entries.size(), count);
    return true;
}

// The palette as the palette panel would load it; quiet for files that hold none.
void ProbePalette(const QString& path, TFileKind kind, const QString& outDir) {
    const QString ext = GetLowerExt(path);
    const bool paletteFile = kind == fkRiffPalette || ext == "act" || ext == "pal" || ext == "rc";
    TListLongint list;
    try {
        if (!LoadPaletteFromFile(path, list)) {
            if (paletteFile) std::printf("  palette: none read\n");
            return;
        }
    } catch (const std::exception& e) {
        if (paletteFile) std::printf("  palette error: %s\n", e.what());
        return;
    }
    std::printf("  palette: %d colours", list.Count());
    for (int i = 0; i < list.Count() && i < 8; ++i) {
        const uint32_t c = uint32_t(list.GetItem(i));
        std::printf(" #%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
    std::printf("%s\n", list.Count() > 8 ? " ..." : "");
    if (outDir.isEmpty())
        return;
    TBitmap preview;
    int count = 0;
    PreviewPaletteFile(path, kind, preview, count);
    if (count > 0)
        SavePngFile(preview, QString("%1/%2-palette.png").arg(outDir, QFileInfo(path).fileName()));
}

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
    if (!graphic) return false;
    auto* picture = dynamic_cast<TBitmapGraphic*>(graphic.get());
    if (!picture) {
        graphic->LoadFromFile(path);
        auto* bitmap = dynamic_cast<TBitmapFix32*>(graphic.get());
        TBitmap decoded;
        if (auto* tga = dynamic_cast<TTGAImage*>(graphic.get())) tga->AssignTo(decoded);  // kept as a PNG image
        const TBitmap* shown = bitmap ? &bitmap->Bitmap() : decoded.Empty() ? nullptr : &decoded;
        std::printf("  picture %s: %dx%d", qPrintable(graphic->ClassName()), graphic->Width(), graphic->Height());
        if (shown)
            std::printf(", %d bpp", shown->BitsPerPixel());
        std::printf("\n");
        if (shown && !outDir.isEmpty())
            SaveRgba(*shown, QString("%1/%2.png").arg(outDir, QFileInfo(path).fileName()));
        return true;
    }
    picture->LoadFromFile(path);
    const TBitmap& image = picture->Bitmap();
    std::printf("  %s: %dx%d, %d bpp\n", qPrintable(picture->ClassName()), image.Width(), image.Height(),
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

// The images the picture import adds, for the files it takes; false after an error, reading or
// writing.
// The picture's size as the import finds it without adding it: from its header where the format
// reads that alone, else from a decoding that refuses it as large. False when it gives none.
bool PeekPictureSize(const QString& path, const QString& ext, int& width, int& height) {
    if (const TFileFormat* format = FileFormatOfExtension(ext); format && format->PeekSides)
        return format->PeekSides(path, width, height);
    TIcon icon;
    std::unique_ptr<TGraphic> refused;
    LoadImageFileToIcon(icon, path, false, width, height, &refused);
    return icon.Images().Count() == 0 && width > 0 && height > 0;
}

bool ProbeImport(const QString& path, const QString& outDir) {
    const QString ext = QFileInfo(path).suffix().toLower();
    const QStringList own = {"svg", "ai", "pdf", "b64", "rsrc", "icns", "xbm", "xpm", "wbmp"};
    if (!own.contains(ext) && !TPicture::FindFileFormat(ext)) return true;
    try {
        TIcon icon;
        int w = -1, h = -1;
        // A picture with a side longer than an icon image may have is no icon image as it is:
        // opening it asks the size to make of it, and an import with large pictures allowed
        // could not take it.
        if (PeekPictureSize(path, ext, w, h) && (w > TIconImage::MaxSide || h > TIconImage::MaxSide)) {
            std::printf("  import: 0 images, picture %dx%d: an icon image has at most %d pixels a side\n", w, h,
                        TIconImage::MaxSide);
            return true;
        }
        w = h = -1;
        LoadImageFileToIcon(icon, path, true, w, h);
        std::printf("  import: %d images", icon.Images().Count());
        if (w >= 0) std::printf(", picture %dx%d", w, h);
        std::printf("\n");
        ListImages(icon, path, outDir, QStringLiteral("import-"));
    } catch (const std::exception& e) {
        std::printf("  import error: %s\n", e.what());
        return false;
    }
    return true;
}

// Icon collections: each item with its name, source and images.
bool ProbeCollection(const QString& path, TFileKind kind, const QString& outDir) {
    if (kind != fkIconCollection) return false;
    TIconList items;
    TLibrarySources sources;
    OpenIconCollection(path, items, sources);
    std::printf("  collection: %d items, %d source files\n", items.Count(), int(sources.SourceFiles.size()));
    for (int i = 0; i < int(sources.SourceFiles.size()); ++i)
        std::printf("  source %d: %s\n", i, qPrintable(sources.SourceFiles[i]));
    for (int i = 0; i < items.Count(); ++i) {
        std::printf("  item %d: \"%s\", source %d, index %d\n", i, qPrintable(items.Name(i)),
                    sources.SourceOfItem[size_t(i)], sources.IndexInSource[size_t(i)]);
        ListImages(*items.GetIcon(i), path, outDir, QString("item%1-").arg(i));
    }
    return true;
}

int ProbeFile(const QString& path, const QString& outDir, int depth);

// A styles file (a zip whose first entry is a collection): its entries and, per size of the
// adjusting tool, which elements count (m mask, o overlay, M and O their 256-colour pair).
bool ProbeStyles(const QString& path, TFileKind kind, const QString& outDir) {
    if (kind != fkZip) return false;
    TIconLibrary styles;
    try {
        if (!LoadIconCollection(path, styles)) return false;
    } catch (const std::exception&) {
        return false;
    }
    std::printf("  styles: %d entries\n", styles.GetCount());
    for (int k = 0; k < styles.GetCount(); ++k) {
        std::printf("  style %d: \"%s\", %d images;", k, qPrintable(styles.Icons.Name(k)),
                    styles.GetIcon(k)->Images().Count());
        for (int size : AdjustSizes) {
            const TStyleElements el = FindStyleElements(*styles.GetIcon(k), size);
            std::printf(" %d:%s%s%s%s", size, el.Mask >= 0 ? "m" : "-", el.Overlay ? "o" : "-",
                        el.PlainMask ? "M" : "-", el.PlainOverlay ? "O" : "-");
        }
        std::printf("\n");
        ListImages(*styles.GetIcon(k), path, outDir, QString("style%1-").arg(k));
    }
    return true;
}

// Zip, rar and apk archives: their entries, the files extraction keeps, and each of those probed
// in turn (nested archives as far as extraction goes).
bool ProbeArchive(const QString& path, TFileKind kind, const QString& outDir, int depth) {
    if (kind != fkZip && kind != fkRar) return false;
    const QString masks = QStringLiteral("*.ico;*.cur;*.ani;*.icl;*.icc;*.icpr;*.png;*.icns;*.dll;*.exe");
    std::printf("  archive: %d entries, %d matching\n", CountArchiveEntries(path, QStringLiteral("*"), int(kind)),
                CountArchiveEntries(path, masks, int(kind)));
    QStringList kept;
    ExtractArchiveToTemp(path, masks, int(kind), kept, depth);
    std::printf("  kept %d files\n", int(kept.size()));
    for (const QString& file : kept) {
        const QString shown = QDir(GetZipTempFolder(depth)).relativeFilePath(file);
        std::printf("  entry %s\n", qPrintable(shown));
        // Outputs are named after the entry's path, so that equal names in two folders stay apart.
        const QString inner = outDir.isEmpty() ? QString() : outDir + "/" + QFileInfo(path).fileName() + "-" + QString(shown).replace('/', '_');
        if (!inner.isEmpty()) QDir().mkpath(inner);
        ProbeFile(file, inner, depth + 1);
    }
    return true;
}

// An icon location as the Windows icon tool reads it: as a shell icon's location from the key
// store, and as a file type's.
int ProbeLocation(const QString& text, const QString& outDir) {
    TWinServices services;
    const TIconLocation at = ParseIconLocation(text, services);
    std::printf("%s: file %s index %d\n", qPrintable(text), qPrintable(at.File), at.Index);
    int status = 0;
    if (auto icon = ExtractIconFromFile(at.File, at.Index)) ListImages(*icon, QStringLiteral("location"), outDir, QString());
    else {
        std::printf("  no icon\n");
        status = 1;
    }
    const TTypeIconLocation type = ParseTypeIconLocation(text, services);
    std::printf("  as a file type: file %s index text %s%s\n", qPrintable(type.File), qPrintable(type.IndexText),
                type.OwnIcon ? " (each file its own icon)" : "");
    if (auto icon = LoadIconFromLocation(type.File, type.IndexText)) ListImages(*icon, QStringLiteral("type"), outDir, QString());
    else std::printf("  no icon\n");
    return status;
}

// The icon a folder's desktop.ini gives it.
int ProbeFolder(const QString& folder, const QString& outDir) {
    TWinServices services;
    TCustomIconsModel model(services);
    try {
        model.CheckNotSystemFolder(folder);
        const TFolderIconLocation at = model.GetFolderIconLocation(folder);
        std::printf("%s: icon file %s index %d%s\n", qPrintable(folder), qPrintable(at.File), at.Index,
                    at.Exists ? "" : " (missing)");
        if (auto icon = model.GetFolderIcon(folder)) ListImages(*icon, QStringLiteral("folder"), outDir, QString());
        else std::printf("  no icon\n");
    } catch (const std::exception& e) {
        std::printf("%s: error: %s\n", qPrintable(folder), e.what());
        return 1;
    }
    return 0;
}

const char* const UsageText =
    "usage: glint-probe [-o FOLDER] FILE...\n"
    "       glint-probe [-o FOLDER] --location \"FILE,INDEX\"\n"
    "       glint-probe [-o FOLDER] --folder FOLDER\n"
    "Prints what the program's readers make of each file; -o also writes what they decoded as PNG\n"
    "into FOLDER. A file whose name begins with \"-\" is given with its folder (./-name).\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return 2;
}

int ProbeFile(const QString& path, const QString& outDir, int depth) {
    TFileKind kind;
    int sub;
    DetectFileKind(path, kind, sub);
    std::printf("%s: kind %d (%s) sub %d\n", qPrintable(path), int(kind), qPrintable(KindName(kind)), sub);
    if (kind == fkModule) {
        bool is64 = false;
        const int groups = CountModuleIconGroups(path, is64);
        std::printf("  icon groups %d%s\n", groups, is64 ? " (64-bit)" : "");
    }
    int status = kind == fkEmpty || kind == fkCannotOpen ? 1 : 0;
    try {
        if (ProbeShapes(path, outDir) || ProbeCollection(path, kind, outDir) || ProbeStyles(path, kind, outDir) ||
            ProbeArchive(path, kind, outDir, depth))
            return status;
        if (!ProbeImages(path, kind, sub, outDir))
            ProbePicture(path, outDir);
        ProbePalette(path, kind, outDir);
        if (!ProbeImport(path, outDir)) status = 1;
    } catch (const std::exception& e) {
        std::printf("  error: %s\n", e.what());
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    glint::SettleHeap();
    QCoreApplication app(argc, argv);
    glint::RegisterPictureClasses();
    QStringList args = app.arguments().mid(1);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    QString outDir;
    if (args.size() >= 2 && args[0] == "-o") {
        outDir = args[1];
        args = args.mid(2);
    }
    if (args.isEmpty())
        return Usage();
    const bool location = args.size() == 2 && (args[0] == "--location" || args[0] == "--folder");
    // An option it does not know is no file name.
    for (const QString& arg : location ? QStringList() : args)
        if (arg.startsWith('-')) {
            std::fprintf(stderr, "glint-probe: unknown option %s\n", qPrintable(arg));
            return Usage();
        }
    if (!outDir.isEmpty() && !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "glint-probe: cannot make %s\n", qPrintable(outDir));
        return 1;
    }
    // Every file written is one batch: synced once at the end.
    std::optional<glint::TDirectNewFiles> batch;
    if (!outDir.isEmpty()) batch.emplace();
    if (location && args[0] == "--location") return ProbeLocation(args[1], outDir);
    if (location) return ProbeFolder(args[1], outDir);
    int status = 0;
    for (const QString& path : args) status |= ProbeFile(path, outDir, 0);
    ClearArchiveTempFolders(0);
    return status;
}
