// The import table of the editors: every readable file kind into images of the document.
#include "editors/model/iconeditor_import.h"

#include "foundation/filemappingstream.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/componentresources.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/gifframes.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/pictureimport.h"
#include "iconformats/filekinds.h"
#include "iconformats/aniproject.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/fileformats.h"
#include "iconformats/iconproject.h"
#include "iconformats/icontransparency.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/pngimage.h"
#include "iconformats/iconimage.h"
#include "iconformats/tgaimageen.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "platform/graphic.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace glint {

namespace {

[[noreturn]] void RaiseNoImage(const QString& fileName)
{
    throw Exception(QStringLiteral("Can't found image in file: %1").arg(fileName));
}

// Images appended to the project's icon directly get their stacks (and, for animations, their
// display times).
void FinishProject(TIconProject& project)
{
    if (auto* ani = dynamic_cast<TAniProject*>(&project))
        ani->EnsureRates();
    project.EnsureLayerLists();
}

// The icon of a module at index (negative: the first); a missing one raises the list's error.
void LoadModuleIcon(const QString& fileName, int index, TIcon& target)
{
    TIconLibrary library;
    library.LoadFromFile(fileName);
    if (index < 0)
        index = 0;
    if (index >= library.GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    target.Assign(library.GetIcon(index));
}

// One picture file as a bitmap and (for PNG, and TGA when asked) a mask; false when the kind is no
// still-picture kind.
bool LoadBitmapKind(TFileKind kind, const QString& fileName, TBitmap& bitmap, TBitmap& mask, bool& hasMask,
                    bool withMask)
{
    hasMask = false;
    const TFileFormat* format = FileFormatOfKind(kind);
    if (!format || !format->ReadPicture)
        return false;
    hasMask = format->ReadPicture(fileName, PictureAlphaThreshold, withMask, bitmap, mask);
    return true;
}

struct TSizeAnswer {
    int Width = 0, Height = 0, Filter = 0;
    bool KeepAspect = true;
};

// The sides a PNG file's header gives; false when it has none.
bool PngFileSides(const QString& fileName, uint32_t& width, uint32_t& height)
{
    QByteArray head;
    // The main window's one read of the file holds it open: look there before opening it again.
    if (const std::unique_ptr<TStream> held = TFileMappingStream::TReadOnce::Peek(fileName)) {
        head.resize(33);
        head.resize(int(std::max<int64_t>(0, held->Read(head.data(), head.size()))));
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        head = file.read(33);
    }
    if (head.size() < 33 || !head.startsWith(QByteArray(reinterpret_cast<const char*>(PngSignature), 8)))
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(head.constData());
    width = GetPngWidth(p, head.size());
    height = GetPngHeight(p, head.size());
    return width > 0 && height > 0;
}

// The size question; false (and the outcome cancelled) on Cancel.
bool AskSize(const TImportQuestions& q, const QString& caption, int width, int height, TSizeAnswer& answer,
             TImportOutcome& outcome)
{
    answer = {width, height, 0, true};
    if (!q.AskSize || !q.AskSize(caption, answer.Width, answer.Height, answer.KeepAspect, answer.Filter)) {
        outcome.Result = ImportCancelled;
        return false;
    }
    return true;
}

// The picture kinds every import shares: into target, the size question for large pictures.
// False when the kind is none of them.
bool ImportPictureKind(TIcon& target, int limit, TFileKind kind, const QString& caption,
                       const QString& fileName, const TImportQuestions& q, bool withMask, bool passMask,
                       TImportOutcome& outcome)
{
    TBitmap bitmap, mask;
    bool hasMask = false;
    TSizeAnswer size;
    // A PNG tells its size in its header: a large one is asked about before it is decoded, so
    // that a cancel costs nothing.
    bool asked = false;
    if (kind == fkPng) {
        uint32_t width = 0, height = 0;
        if (PngFileSides(fileName, width, height) && (width > uint32_t(limit) || height > uint32_t(limit))) {
            if (!AskSize(q, caption, int(std::min<uint32_t>(width, INT32_MAX)), int(std::min<uint32_t>(height, INT32_MAX)),
                         size, outcome))
                return true;
            asked = true;
        }
    }
    if (LoadBitmapKind(kind, fileName, bitmap, mask, hasMask, withMask)) {
        const TBitmap* m = hasMask && passMask ? &mask : nullptr;
        if (bitmap.Width() <= limit && bitmap.Height() <= limit) {
            target.Images().AddBitmap(bitmap, m, 0);
            outcome.Modified = true;
        } else if (asked || AskSize(q, caption, bitmap.Width(), bitmap.Height(), size, outcome)) {
            AddGraphicResized(target, bitmap, m, size.Width, size.Height, size.KeepAspect, PictureAlphaThreshold,
                              size.Filter);
        }
        return true;
    }
    // Pictures read at their own size: animations frame by frame, large ones after the size question.
    const TFileFormat* format = FileFormatOfKind(kind);
    if (!format || !format->AddImages)
        return false;
    if (format->IsAnimated && format->AddFrames && format->IsAnimated(fileName)) {
        format->AddFrames(fileName, target);
        return true;
    }
    int width = 0, height = 0;
    const int before = target.Images().Count();
    format->AddImages(fileName, target, false, width, height);
    if (target.Images().Count() == before && width > 0 && height > 0 && format->AddImagesResized &&
        AskSize(q, caption, width, height, size, outcome))
        format->AddImagesResized(fileName, target, size.Width, size.Height, size.KeepAspect, PictureAlphaThreshold,
                                 size.Filter);
    return true;
}

// Any other kind: the picture readers by extension, the size question for large pictures.
void ImportOtherKind(TIcon& target, const QString& caption, const QString& fileName,
                     const TImportQuestions& q, TImportOutcome& outcome)
{
    if (QFileInfo(fileName).size() < 4)
        RaiseNoImage(fileName);
    int width = 0, height = 0;
    const int before = target.Images().Count();
    // A picture refused as large is sized from its one decoding: the file is read once.
    std::unique_ptr<TGraphic> refused;
    LoadImageFileToIcon(target, fileName, false, width, height, &refused);
    TSizeAnswer size;
    if (target.Images().Count() == before && width > 0 && height > 0 &&
        AskSize(q, caption, width, height, size, outcome))
        LoadImageFileToIconResized(target, fileName, size.Width, size.Height, size.KeepAspect,
                                   PictureAlphaThreshold, size.Filter, refused.get());
}

void RepairIfAsked(TIcon& icon, const TImportQuestions& q)
{
    if (!HasValidTransparency(icon) && q.AskRepair && q.AskRepair())
        FixTransparency(icon);
}

} // namespace

void ImportPictureFile(TIcon& target, int limit, int kind, const QString& caption, const QString& fileName,
                       const TImportQuestions& questions, TImportOutcome& outcome)
{
    if (!ImportPictureKind(target, limit, TFileKind(kind), caption, fileName, questions, true, true, outcome))
        ImportOtherKind(target, caption, fileName, questions, outcome);
}

int DirectImportLimit(TDocumentKind type)
{
    return type == TDocumentKind::Animation ? 255 : 256;
}

namespace {

// Why an icon or cursor file gave no image: what its image list promises against what the file
// holds; empty when the file cannot be read again.
QString NoImageCause(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const QByteArray head = file.read(6);
    if (head.size() < 6)
        return QStringLiteral("the file ends inside its header");
    const auto u16 = [](const char* p) { return unsigned(uint8_t(p[0])) | unsigned(uint8_t(p[1])) << 8; };
    const auto u32 = [&](const char* p) { return quint64(u16(p)) | quint64(u16(p + 2)) << 16; };
    const int count = int(u16(head.constData() + 4));
    if (count == 0)
        return QStringLiteral("the file lists no image");
    const QByteArray list = file.read(qint64(count) * 16);
    if (list.size() < count * 16)
        return QStringLiteral("the file ends inside its list of %1 images, after %2 bytes").arg(count).arg(size);
    quint64 needed = 0;
    for (int i = 0; i < count; ++i) {
        const char* e = list.constData() + 16 * i;
        needed = std::max(needed, u32(e + 12) + u32(e + 8));
    }
    if (needed > quint64(size))
        return QStringLiteral("the file is cut short: it has %1 of the %2 bytes its images take").arg(size).arg(needed);
    return QStringLiteral("none of its %1 images can be read").arg(count);
}

// The file's images into the project by the kind already detected (sub: the detection's sub-kind).
TImportOutcome ReadFileKind(TIconProject& project, TDocumentKind type, const QString& caption, const QString& fileName,
                            TFileKind kind, int sub, int index, const TImportQuestions& q)
{
    TImportOutcome outcome;
    const int before = project.Icon().Images().Count();
    TIcon& icon = project.Icon();
    auto* ani = dynamic_cast<TAniProject*>(&project);
    const bool repairs = type == TDocumentKind::Icon;

    if (kind == fkIcon) {
        // The icon reader knew the file but read no image of it (damaged images are skipped):
        // its cause, rather than an unknown format.
        const auto noImage = [&fileName](const TIcon& read) {
            if (read.Images().Count() == 0) {
                const QString cause = NoImageCause(fileName);
                throw Exception(QStringLiteral("Invalid Icon or Cursor") +
                                (cause.isEmpty() ? QString() : QStringLiteral(" (") + cause + u')'));
            }
        };
        if (sub == 2) {
            TAdvancedCursor cursor;
            cursor.LoadFromCursorFile(fileName);
            noImage(cursor);
            project.AddIconImages(cursor);
            if (repairs)
                RepairIfAsked(icon, q);
        } else {
            TIcon loaded;
            loaded.LoadFromFile(fileName);
            noImage(loaded);
            if (repairs)
                RepairIfAsked(loaded, q);
            project.AddIconImages(loaded);
        }
    } else if (kind == fkProject) {
        TAniProject other; // reads every project flag; plain projects give standard times
        other.LoadFromFile(fileName);
        project.AppendProject(other);
    } else if (kind == fkAnimatedCursor) {
        if (ani) {
            // Frames and display times; the file's texts stay with the document it came from.
            TAnimatedCursor cursor;
            cursor.LoadFromFile(fileName);
            ani->AppendProject(cursor);
        } else {
            TIcon frames;
            frames.LoadFromAniFile(fileName, TIconImageList::MaxCount);
            project.AddIconImages(frames);
        }
    } else if (kind == fkGif && ani && IsAnimatedGif(fileName)) {
        LoadAnimatedGifToAniProject(fileName, *ani);
    } else if (kind == fkModule) {
        TIcon loaded;
        LoadModuleIcon(fileName, index, loaded);
        project.AddIconImages(loaded);
    } else if (const TFileFormat* format = FileFormatOfKind(kind); format && format->ReadIcon) {
        // Resource files, Mac icons and any other format with icons of its own.
        TIcon loaded;
        format->ReadIcon(fileName, loaded, 0);
        project.AddIconImages(loaded);
    } else if (kind == fkTooLarge && type == TDocumentKind::Icon) {
        RaiseNoImage(fileName);
    } else if (!ImportPictureKind(icon, DirectImportLimit(type), kind, caption, fileName, q, true, true, outcome)) {
        ImportOtherKind(icon, caption, fileName, q, outcome);
    }

    if (outcome.Result == ImportOk && project.Icon().Images().Count() == before)
        outcome.Result = ImportNothing;
    FinishProject(project);
    outcome.Stop = outcome.Result == ImportCancelled;
    return outcome;
}

} // namespace

TImportOutcome ImportFile(TIconProject& project, TDocumentKind type, const QString& caption, const QString& fileName,
                          int index, const TImportQuestions& q)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(fileName, kind, sub);
    return ReadFileKind(project, type, caption, fileName, kind, sub, index, q);
}

TImportOutcome ImportFileAsLayers(TIconProject& project, TDocumentKind type, int imageIndex, const QString& caption,
                                  const QString& fileName, int index, const TImportQuestions& q,
                                  const std::function<void(const std::function<void()>& add)>& adding)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(fileName, kind, sub);
    TImportOutcome outcome;
    TIcon loaded;
    const bool animation = type == TDocumentKind::Animation;
    if (kind == fkIcon)
        loaded.LoadFromFile(fileName);
    else if (kind == fkAnimatedCursor)
        loaded.LoadFromAniFile(fileName, TIconImageList::MaxCount);
    else if (kind == fkModule)
        LoadModuleIcon(fileName, index, loaded);
    else if (!ImportPictureKind(loaded, DirectImportLimit(type), kind, caption, fileName, q, animation, animation,
                                outcome))
        ImportOtherKind(loaded, caption, fileName, q, outcome);

    if (loaded.Images().Count() == 0) {
        if (outcome.Result == ImportOk)
            outcome.Result = ImportNothing;
        return outcome;
    }
    project.EnsureLayerLists();
    if (imageIndex < 0 || imageIndex >= project.StackCount())
        return outcome;
    const auto add = [&] { project.Stack(imageIndex).AddIconLayers(loaded); };
    if (adding)
        adding(add);
    else
        add();
    return outcome;
}

bool LoadImageStrip(const QString& fileName, TBitmap& strip)
{
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(fileName, kind, sub);
    if (kind == fkPng) {
        LoadPngFile(strip, fileName);
        return true;
    }
    if (kind != fkBmp && kind != fkTga)
        return false;
    TBitmapFix32 picture;
    if (kind == fkBmp)
        picture.LoadFromFile(fileName);
    else
        LoadTgaToBitmapFix32(picture, fileName);
    strip.Assign(picture.Bitmap());
    return true;
}

int SplitImageStrip(TIconProject& project, const TBitmap& strip, int w, int h)
{
    project.Clear();
    if (w <= 0 || h <= 0)
        return 0;
    const int columns = strip.Width() / w, rows = strip.Height() / h;
    const int bits = strip.BitsPerPixel();
    TBitmap cell(w, h, strip.PixelFormat());
    if (IsPaletteFormat(strip.PixelFormat()))
        cell.SetColorTable(strip.ColorTable());
    for (int col = 0; col < columns; ++col)
        for (int row = 0; row < rows; ++row) {
            for (int y = 0; y < h; ++y) {
                const uint8_t* from = strip.ScanLine(row * h + y);
                uint8_t* to = cell.ScanLine(y);
                if (bits % 8 == 0) {
                    const int bytes = bits / 8;
                    std::copy_n(from + size_t(col) * w * bytes, size_t(w) * bytes, to);
                    continue;
                }
                // 1 and 4 bits: pixel by pixel, the first pixel in the high bits of a byte.
                const int perByte = 8 / bits, mask = (1 << bits) - 1;
                for (int x = 0; x < w; ++x) {
                    const int sx = col * w + x;
                    const int value = from[sx / perByte] >> ((perByte - 1 - sx % perByte) * bits) & mask;
                    const int shift = (perByte - 1 - x % perByte) * bits;
                    to[x / perByte] = uint8_t((to[x / perByte] & ~(mask << shift)) | value << shift);
                }
            }
            project.AddBitmap(cell, nullptr, 0);
        }
    FinishProject(project);
    return columns * rows;
}

QString WithoutImportSuffix(QString path, const QString& suffix)
{
    return path.replace(suffix, QString());
}

int OpenEditorFile(TIconProject& project, TDocumentKind type, const QString& fileName, int kind, int subKind,
                   const TImportQuestions& q)
{
    if (kind == 0) {
        TFileKind detected = fkUnknown;
        DetectFileKind(fileName, detected, subKind);
        kind = detected;
    }
    if (kind == fkProject)
        project.LoadFromFile(fileName);
    if (auto* ani = dynamic_cast<TAniProject*>(&project)) {
        if (kind == fkIcon && subKind == 2) {
            TAdvancedCursor cursor;
            cursor.LoadFromCursorFile(fileName);
            ani->AddIconImages(cursor);
        } else if (kind == fkAnimatedCursor) {
            // The texts belong to the document, so that a save writes them back.
            TAnimatedCursor cursor;
            cursor.LoadFromFile(fileName);
            ani->AppendProject(cursor);
            ani->Title = cursor.Title;
            ani->Artist = cursor.Artist;
        } else if (kind == fkGif || kind == fkAnimatedGif) {
            if (IsAnimatedGif(fileName))
                LoadAnimatedGifToAniProject(fileName, *ani);
        }
    }
    if (project.Icon().Images().Count() > 0) {
        FinishProject(project);
        return ImportOk;
    }
    // The kind the caller detected is the file's: the file is not looked into again. The main
    // window marks animated GIF files with a kind of their own.
    if (kind == fkAnimatedGif)
        kind = fkGif;
    return ReadFileKind(project, type, QStringLiteral("Open and Resize Image"), fileName, TFileKind(kind), subKind,
                        -1, q)
        .Result;
}

} // namespace glint
