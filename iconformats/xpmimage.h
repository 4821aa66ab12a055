#pragma once
// The X Window text pictures: colour pixmaps with transparency (XPM, also the "P7 332"
// thumbnails) and 1-bit bitmaps with a ".mask" companion file and a hot spot (XBM).
// Registered for "XPM" and "XBM".
#include "iconformats/picturewriters.h"
#include "platform/exception.h"
#include "platform/bitmapgraphic.h"
#include <memory>

namespace glint {

class TIcon;
class TIconImage;

// "Invalid XPM image data, err. N", "#END_OF_COMMENTS: not found", "Zero file".
GLINT_DECLARE_EXCEPTION(EXPMError, Exception);

// A 32-bit picture with straight alpha.
class TXPMImage : public TBitmapGraphic {
public:
    TXPMImage();

    QString ClassName() const override { return QStringLiteral("TXPMImage"); }
    // From another XPM picture the name is copied too.
    void Assign(const TGraphic& source) override;
    using TBitmapGraphic::Assign;

    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    // A 24-bit image and a mask (white where alpha is 0).
    void GetBitmapAndMask(TBitmap& image, TBitmap& mask);
    // The picture becomes image under mask, alpha below threshold transparent, the rest opaque.
    void SetBitmapAndMask(const TBitmap& image, const TBitmap* mask, int threshold);

    // The C identifier the writer uses; the writer keeps its converted form.
    QString ImageName;
    // The declaration type in front of " char * ", as the user's settings choose it.
    QString CharType = QLatin1String(kXpmDefaultCharType);
};

// A 1-bit picture (0 black, 1 white) with an optional mask (white transparent) and hot spot.
class TXBMImage : public TBitmapGraphic {
public:
    TXBMImage();
    ~TXBMImage() override;

    QString ClassName() const override { return QStringLiteral("TXBMImage"); }
    // From another XBM picture the mask, name and hot spot are copied too.
    void Assign(const TGraphic& source) override;
    using TBitmapGraphic::Assign;
    // The image rendered and reduced to black and white, its mask and its hot spot.
    void Assign(const TIconImage& source);

    // The stream form is the bitmap file's; the text form needs the companion mask file.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    void LoadFromFile(const QString& fileName) override;
    void SaveToFile(const QString& fileName) override;

    // Appends the picture and its mask to icon as a new image with the hot spot ((0, 0) for none).
    void AddToIcon(TIcon& icon) const;

    QString ImageName;
    int32_t HotSpotX = -1;  // -1: no hot spot
    int32_t HotSpotY = 0;
    std::unique_ptr<TBitmap> Mask;
};

// One XBM text into a 1-bit bitmap and the hot spot it names ((0, 0) without hot-spot lines).
void ReadXbmText(const QByteArray& text, TBitmap& bitmap, int& hotX, int& hotY);

// The image name as a C identifier: lower case, other characters "_", "noname" when empty, "s"
// in front of a leading digit.
QString XpmIdentifier(const QString& name);

} // namespace glint
