#include "iconformats/imagebridge.h"
#include "iconformats/pictureclasses.h"
#include "foundation/filemappingstream.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/fileformats.h"
#include "iconformats/pngimage.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace glint {

namespace {

// Qt's readers allocate no more than this (MB) for one image.
constexpr int QtAllocationLimitMB = 512;

void MakeDeepEnough(TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf24bit && bitmap.PixelFormat() != pf32bit) bitmap.SetPixelFormat(pf24bit);
}

void LoadWithQt(QIODevice& device, TBitmap& bitmap) {
    QImageReader reader(&device);
    reader.setAllocationLimit(QtAllocationLimitMB);
    const QImage image = reader.read();
    if (image.isNull()) throw EImageLoadError(QStringLiteral("Unknown picture format"));
    QImageToBitmap(image, bitmap);
}

} // namespace

bool GraphicToBitmap(const TGraphic& graphic, TBitmap& bitmap) {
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
    return false;
}

void LoadImageFileToBitmap(const QString& fileName, TBitmapFix32& picture) {
    TBitmap& bitmap = picture.Bitmap();
    std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic(QFileInfo(fileName).suffix());
    TBitmap image;
    if (graphic) {
        graphic->LoadFromFile(fileName);
        if (!GraphicToBitmap(*graphic, image)) graphic.reset();
    }
    if (!graphic && !TFileMappingStream::TReadOnce::ReadHeld(fileName, [&](TStream& stream) { LoadImageStreamToBitmap(stream, image); })) {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        LoadImageStreamToBitmap(stream, image);
    }
    MakeDeepEnough(image);
    bitmap.Swap(image);
}

void LoadImageStreamToBitmap(TStream& stream, TBitmap& bitmap) {
    TBitmap image;
    if (std::unique_ptr<TGraphic> graphic = PictureClassForContent(stream)) {
        graphic->LoadFromStream(stream);
        GraphicToBitmap(*graphic, image);
    } else {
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

void TJPEGImageFixCMYK::LoadFromStream(TStream& stream) {
    TBitmap image;
    LoadImageStreamToBitmap(stream, image);
    Assign(image);
}

void RegisterJpegPictures() {
    for (const char* ext : {"JPG", "JPEG"})
        RegisterPictureClass(QStringLiteral("JPEG"), QString::fromLatin1(ext), QStringLiteral("JPEG Image File"),
                             [] { return std::make_unique<TJPEGImageFixCMYK>(); });
}

} // namespace glint
