/*
 * Turns pictures of many kinds into one plain bitmap. A file is first tried with the class its
 * extension names; if there is none, or its picture cannot be converted, the content decides, and
 * Qt's readers take what no class recognises. GraphicToBitmap does the conversion for the known
 * classes, choosing one frame or one image where a picture holds several. Loaders build their
 * result in a local bitmap, bring it to 24 or 32 bits and swap it in last, so an exception on the
 * way leaves the caller's bitmap as it was.
 */
#include "iconformats/imagebridge.h"
#include "iconformats/aniimage.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "iconformats/bitmapfiles.h"
#include "graphics/bitmapops_masks.h"
#include "iconformats/fileformats.h"
#include "iconformats/gifframes.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconpicture.h"
#include "iconformats/iconproject.h"
#include "iconformats/pngimage.h"
#include "graphics/bitmapops.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace glint {

namespace {

// Qt's readers allocate no more than this (MB) for one image.
constexpr int QtAllocationLimitMB = 512;

// A 32-bit image is let through so that its alpha survives.
void MakeDeepEnough(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) bitmap.SetPixelFormat(pf24bit);
}

void LoadWithQt(QIODevice& device, TBitmap& bitmap) {
    QImageReader reader(&device);
    // The limit must be set before read, which is where the memory is allocated.
    reader.setAllocationLimit(QtAllocationLimitMB);
    const QImage image = reader.read();
    if (image.isNull()) throw EImageLoadError(QStringLiteral("Unknown picture format"));
    QImageToBitmap(image, bitmap);
}

} // namespace

namespace {

// The image as 32 bits with straight alpha: its own alpha, or the transparency of its mask.
void IconImageToBitmap(const TIconImage& image, TBitmap& bitmap) {
    TBitmap colour, mask;
    image.Render(nullptr, &colour, ColorNone, &mask);
    // A mask of another size than the colours is ignored, since its pixels could not be paired
    // with theirs.
    if (colour.PixelFormat() == pf32bit || colour.Empty()) bitmap.Swap(colour);
    else ImageMaskToBitmap32(colour, mask.Width() == colour.Width() && mask.Height() == colour.Height() ? &mask : nullptr, bitmap);
}

// The image that best fits the size, the deepest of equal fits (as a project draws itself).
void BestIconImageToBitmap(const TIcon& icon, int width, int height, TBitmap& bitmap) {
    // One missing side is enough to replace both by the icon's largest size, so a call with 32 x 0
    // does not ask for 32.
    if (width <= 0 || height <= 0) {
        int depth = 0;
        icon.GetMaxSize(width, height, depth);
    }
    // Cleared first, so an icon with no fitting image gives an empty bitmap rather than the old
    // content.
    bitmap.Clear();
    if (const TIconImage* best = icon.GetBestImage(width, height, 255)) IconImageToBitmap(*best, bitmap);
}

// The icon picture's images as icon images; damaged ones are left out.
void ExIconImages(const TExIconCursor& picture, TIcon& icon) {
    for (int i = 0; i < picture.ImageCount(); ++i) {
        const TExIconImage& raw = *picture.Image(i);
        TIconDirEntry entry;
        // The directory entry has one byte for each side and writes 256 as 0: 48 stays 48, 256
        // becomes 0.
        entry.bWidth = uint8_t(raw.Width < 256 ? raw.Width : 0);
        entry.bHeight = uint8_t(raw.Height < 256 ? raw.Height : 0);
        entry.wPlanes = raw.Planes;
        entry.wBitCount = raw.BitCount;
        auto image = std::make_unique<TFileIconImage>();
        try {
            image->LoadFromEntryBytes(entry, raw.Data.mid(raw.HeaderOffset()));
        } catch (const Exception&) {
            // A damaged image costs just itself; the images after it are still read.
            continue;
        }
        icon.Images().Add(std::move(image));
    }
}

// The first frame as the screen shows it; 32 bits only where some pixel is transparent.
void GifFirstFrame(const TGIFImage& gif, TBitmap& bitmap) {
    bitmap.Clear();
    TFrameList frames;
    QString reason;
    // Composing stops after one frame. A failure with a reason is thrown, while one without leaves
    // the bitmap empty and raises nothing.
    if (!ComposeGifFrames(&gif, &frames, &reason, 1)) {
        if (!reason.isEmpty()) throw EInvalidGraphic(reason);
        return;
    }
    if (frames.empty()) return;
    const TFrameItem& frame = *frames.front();
    if (FrameHasTransparency(frame)) FrameToBitmap32(frame, bitmap);
    else bitmap.Assign(*frame.Bitmap);
}

} // namespace

// True says that the class is known, not that there is a picture: the bitmap may still come out
// empty. Width and height matter just for projects and icon pictures, which choose among several
// images.
bool GraphicToBitmap(const TGraphic& graphic, TBitmap& bitmap, int width, int height) {
    if (auto* picture = dynamic_cast<const TBitmapGraphic*>(&graphic)) {
        bitmap.Assign(picture->Bitmap());
        return true;
    }
    if (auto* png = dynamic_cast<const TPNGImage*>(&graphic)) {
        png->AssignTo(bitmap);
        return true;
    }
    if (auto* bmp = dynamic_cast<const TBitmapFix32*>(&graphic)) {
        bitmap.Assign(bmp->Bitmap());
        return true;
    }
    if (auto* gif = dynamic_cast<const TGIFImage*>(&graphic)) {
        GifFirstFrame(*gif, bitmap);
        return true;
    }
    if (auto* project = dynamic_cast<const TIconProject*>(&graphic)) {
        BestIconImageToBitmap(project->Icon(), width, height, bitmap);
        return true;
    }
    if (auto* icons = dynamic_cast<const TExIconCursor*>(&graphic)) {
        TIcon icon;
        ExIconImages(*icons, icon);
        BestIconImageToBitmap(icon, width, height, bitmap);
        return true;
    }
    if (auto* icon = dynamic_cast<const THiResIcon*>(&graphic)) {
        if (icon->Image()) bitmap.Assign(*icon->Image());
        else bitmap.Clear();
        return true;
    }
    return false;
}

namespace {

// A still picture shows an animation's first frame: the others are not made.
std::unique_ptr<TGraphic> Still(std::unique_ptr<TGraphic> graphic) {
    // The limit has to be set before the graphic loads. A null graphic passes through, as the cast
    // then gives null.
    if (auto* ani = dynamic_cast<TAniCursorImage*>(graphic.get())) ani->MostFrames = 1;
    return graphic;
}

} // namespace

std::unique_ptr<TGraphic> CreateStillGraphic(const QString& extension) {
    return Still(TPicture::CreateGraphic(extension));
}

std::unique_ptr<TGraphic> StillGraphicForContent(TStream& stream) { return Still(PictureClassForContent(stream)); }

void LoadImageFileToBitmap(const QString& fileName, TBitmapFix32& picture) {
    TBitmap& bitmap = picture.Bitmap();
    std::unique_ptr<TGraphic> graphic = CreateStillGraphic(QFileInfo(fileName).suffix());
    TBitmap image;
    if (graphic) {
        graphic->LoadFromFile(fileName);
        // Dropping the graphic sends a picture that loaded but cannot be converted on to the
        // content route below. An exception from loading is not caught and goes to the caller.
        if (!GraphicToBitmap(*graphic, image)) graphic.reset();
    }
    // Bytes already held for this file are used first; the file is opened when ReadHeld reports
    // none.
    if (!graphic && !TFileMappingStream::TReadOnce::ReadHeld(fileName, [&](TStream& stream) { LoadImageStreamToBitmap(stream, image); })) {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        LoadImageStreamToBitmap(stream, image);
    }
    MakeDeepEnough(image);
    bitmap.Swap(image);
}

void LoadImageStreamToBitmap(TStream& stream, TBitmap& bitmap) {
    TBitmap image;
    if (std::unique_ptr<TGraphic> graphic = StillGraphicForContent(stream)) {
        graphic->LoadFromStream(stream);
        GraphicToBitmap(*graphic, image);
    } else {
        // Qt gets the rest of the stream as one block. The buffer refers to these bytes without
        // copying them, so they must outlive it.
        QByteArray bytes = stream.ReadBytes(stream.Remaining());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        LoadWithQt(buffer, image);
    }
    MakeDeepEnough(image);
    bitmap.Swap(image);
}

void TJPEGImageFixCMYK::LoadFromFile(const QString& fileName) {
    if (!TFileMappingStream::TReadOnce::ReadHeld(fileName, [this](TStream& stream) { LoadFromStream(stream); }))
        TGraphic::LoadFromFile(fileName);
}

// Decodes into a local bitmap first, so a stream that cannot be read leaves the present picture in
// place.
void TJPEGImageFixCMYK::LoadFromStream(TStream& stream) {
    TBitmap image;
    LoadImageStreamToBitmap(stream, image);
    Assign(image);
}

// Must run before a JPEG file is looked up by extension, as CreateStillGraphic finds classes
// through the registry. Both extensions share one class name and factory.
void RegisterJpegPictures() {
    for (const char* ext : {"JPG", "JPEG"})
        RegisterPictureClass(QStringLiteral("JPEG"), QString::fromLatin1(ext), QStringLiteral("JPEG Image File"),
                             [] { return std::make_unique<TJPEGImageFixCMYK>(); });
}

} // namespace glint
