#pragma once
// Loading any picture file or stream into a bitmap (our picture classes first, then Qt's image
// readers), and the JPEG picture that reads CMYK files, registered for "JPG" and "JPEG".
#include "platform/jpegimage.h"

namespace glint {

class TBitmap;
class TBitmapFix32;
class TStream;

// "Unknown picture format".
GLINT_DECLARE_EXCEPTION(EImageLoadError, Exception);

// The image of one of our bitmap-holding pictures (bitmap pictures, PNG, BMP); false for others.
bool GraphicToBitmap(const TGraphic& graphic, TBitmap& bitmap);

// Results that are neither 24- nor 32-bit are made 24-bit.
void LoadImageFileToBitmap(const QString& fileName, TBitmapFix32& picture);
void LoadImageStreamToBitmap(TStream& stream, TBitmap& bitmap);

// The JPEG picture of the registry: its stream is read through LoadImageStreamToBitmap.
class TJPEGImageFixCMYK : public TJPEGImage {
public:
    QString ClassName() const override { return QStringLiteral("TJPEGImageFixCMYK"); }
    void LoadFromStream(TStream& stream) override;
    // The bytes a read-once of the file holds, else the file.
    void LoadFromFile(const QString& fileName) override;
};

} // namespace glint
