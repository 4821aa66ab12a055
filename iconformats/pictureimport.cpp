// Picture files into icon images and SVG drawing.
#include "iconformats/pictureimport.h"
#include "iconformats/pictureimport_private.h"
#include "iconformats/icon.h"
#include "foundation/binarystreams.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/svgpicture.h"
#include "iconformats/bitmapfiles.h"
#include "iconformats/fileformats.h"
#include "iconformats/wbmpimage.h"
#include "iconformats/imagebridge.h"
#include "iconformats/macwinicon.h"
#include "iconformats/pngimage.h"
#include "iconformats/xpmimage.h"
#include "platform/exception.h"
#include "platform/jpegimage.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace glint {

namespace pictureimport_detail {

// One side is enough: 256 x 256 is not large, 257 x 1 is.
bool IsLarge(int width, int height) { return width > LargePictureSide || height > LargePictureSide; }

QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    return file.readAll();
}

// A 1-bit mask of the size, all black (opaque).
void MakeOpaqueMask(TBitmap& mask, int width, int height) {
    mask.SetPixelFormat(pf1bit);
    mask.SetSize(width, height);
    // Rounds up to whole bytes, so a width of 9 clears 2 bytes per row. A clear bit means opaque,
    // a set bit transparent.
    for (int y = 0; y < height; ++y) std::fill_n(mask.ScanLine(y), (width + 7) / 8, uint8_t(0));
}

// What drawing a straight-alpha picture on black and on white gives: the colour as drawn on
// black, in 24 bits, and a mask where the two drawings differ (alpha below 255).
void CaptureOnBlackAndWhite(const TBitmap& picture, TBitmap& image, TBitmap& mask) {
    // The picture must be 32-bit, since the loop steps four bytes per source pixel and takes the
    // fourth as alpha.
    const int w = picture.Width(), h = picture.Height();
    image.SetPixelFormat(pf24bit);
    image.SetSize(w, h);
    MakeOpaqueMask(mask, w, h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = picture.ScanLine(y);
        uint8_t* d = image.ScanLine(y);
        uint8_t* m = mask.ScanLine(y);
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
            const int a = s[3];
            // Only alpha 255 counts as opaque. At 254 a pixel already turns black and masked, so
            // callers keep soft-edged pictures away from here.
            if (a == 255) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
            } else {
                d[0] = d[1] = d[2] = 0;
                // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
                m[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
}

// The loaded picture's pixels: 32-bit with straight alpha, or an opaque format.
void PictureImage(TGraphic& graphic, const QString& fileName, TBitmap& picture, int width, int height) {
    if (GraphicToBitmap(graphic, picture, width, height)) return;
    // Pictures of other classes: their drawing as the picture bridge makes it.
    TBitmapFix32 loaded;
    // Reads the file a second time, so fileName must be the file the graphic was loaded from. The
    // requested width and height play no part on this path.
    LoadImageFileToBitmap(fileName, loaded);
    picture.Assign(loaded.Bitmap());
}

// Tries Inkscape first and falls back to our own SVG drawing when the export returns false or
// throws. At most one image is added, and only after a conversion has succeeded.
void AppendVectorFile(TIcon& icon, const QString& fileName) {
    TBitmap image, mask;
    try {
        if (ConvertVectorFileToBitmap(fileName, image, mask, PictureAlphaThreshold)) {
            icon.Images().AddBitmap(image, &mask);
            return;
        }
    } catch (const Exception&) {
        // Inkscape's output could not be read: our own drawing follows.
    }
    try {
        RenderSvgToBitmap(fileName, 0, 0, image);
    } catch (const Exception&) {
        // An SVG file our drawing cannot read: its cause tells the user why. AI and PDF files
        // need Inkscape.
        if (IsSvgFile(fileName)) throw;
        // An AI or PDF file that could not be exported ends here without an error and without an
        // image, so a caller sees this only by the icon's unchanged image list.
        return;
    }
    // The drawing is a 32-bit bitmap that carries its own alpha, so it needs no mask.
    icon.Images().AddBitmap(image, nullptr);
}

// Returns false with the icon untouched when the content is not an icon or animation file, which
// lets LoadImageFileToIcon go on by extension. Errors of the reader itself propagate instead of
// returning false.
bool AddIconFileImages(TIcon& icon, const QString& fileName) {
    // Told by the head as File > Open tells them: the icon and animation entries with readers.
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(fileName, kind, sub);
    const TFileFormat* format = FileFormatOfKind(kind);
    const bool iconFile = format && format->ReadIcon &&
                          (format->Role == TFileRole::IconFile || format->Role == TFileRole::Animation);
    if (!iconFile) return false;
    // Read into an icon of its own first, so that a reader that throws halfway leaves the caller's
    // icon without a partial set of images.
    TIcon read;
    format->ReadIcon(fileName, read, 0);
    icon.Images().TakeAllFrom(read);
    return true;
}

// Goes by the name alone, in either case: "A.SVG" counts, "a.svgz" does not. AppendVectorFile uses
// it to decide whether a drawing error is worth reporting.
bool IsSvgFile(const QString& fileName) {
    return QFileInfo(fileName).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

} // namespace pictureimport_detail

using namespace pictureimport_detail;

bool PeekPngSize(const QString& fileName, int& width, int& height) {
    // 33 bytes hold the 8-byte PNG signature and the complete 25-byte IHDR chunk, where the size
    // is stored.
    const QByteArray head = ReadFileHead(fileName, 33);
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.constData());
    const uint32_t w = GetPngWidth(bytes, head.size()), h = GetPngHeight(bytes, head.size());
    // On false, width and height keep the caller's values.
    if (w == 0 || h == 0) return false;
    // The header holds unsigned 32-bit sides. Without the clamp 3000000000 would become a negative
    // int and pass IsLarge as small; clamped to 2147483647 it is still refused as large.
    width = int(std::min<uint32_t>(w, std::numeric_limits<int>::max()));
    height = int(std::min<uint32_t>(h, std::numeric_limits<int>::max()));
    return true;
}

void AddWbmpImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height) {
    TWapBitmap picture;
    picture.LoadFromFile(fileName);
    // The size is handed out before the large test, so a caller learns it even when the picture is
    // refused.
    width = picture.Width();
    height = picture.Height();
    if (!IsLarge(width, height) || allowLarge) icon.Images().AddBitmap(picture.Bitmap(), nullptr);
}

void AddXpmImage(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height) {
    TXPMImage picture;
    picture.LoadFromFile(fileName);
    width = picture.Width();
    height = picture.Height();
    // Refusing here saves the split into image and mask, while width and height already hold the
    // size.
    if (IsLarge(width, height) && !allowLarge) return;
    TBitmap image, mask;
    picture.GetBitmapAndMask(image, mask);
    icon.Images().AddBitmap(image, &mask);
}

void AddXbmImage(TIcon& icon, const QString& fileName, int& width, int& height) {
    TXBMImage picture;
    picture.LoadFromFile(fileName);
    width = picture.Width();
    height = picture.Height();
    picture.AddToIcon(icon);
}

void AddMacIconImages(TIcon& icon, const QString& fileName) {
    // As in AddIconFileImages, a temporary icon keeps a failed import from leaving some of its
    // images behind.
    TIcon temporary;
    ImportIcnsFile(fileName, temporary);
    icon.Images().TakeAllFrom(temporary);
}

namespace {

// Handles the extensions without a reader of their own: peek at the size, decode, refuse if large,
// then pick the form that keeps the most transparency. Width and height are set before either
// refusal, so the caller can tell from them that the picture was large.
void AppendRegisteredPicture(TIcon& icon, const QString& fileName, const QString& ext, bool allowLarge,
                             int& width, int& height, std::unique_ptr<TGraphic>* refused) {
    // A large picture that is refused is not decoded where its header tells the size.
    const TFileFormat* format = FileFormatOfExtension(ext);
    if (!allowLarge && format && format->PeekSides) {
        int w = 0, h = 0;
        // A failed peek is not an error; the picture is then decoded and measured below. When the
        // peek refuses, nothing has been decoded and refused stays as it was, so callers must be
        // ready for a null there.
        if (format->PeekSides(fileName, w, h) && IsLarge(w, h)) {
            width = w;
            height = h;
            return;
        }
    }
    std::unique_ptr<TGraphic> graphic = CreateStillGraphic(ext);
    if (!graphic) throw EInvalidGraphic(QStringLiteral("Unknown file format"));
    graphic->LoadFromFile(fileName);
    width = graphic->Width();
    height = graphic->Height();
    // Catches large pictures whose format has no PeekSides or whose peek failed. Ownership of the
    // decoded picture passes to the caller if it asked for it; otherwise the picture is freed on
    // return.
    if (IsLarge(width, height) && !allowLarge) {
        if (refused) *refused = std::move(graphic);
        return;
    }
    auto* bitmapPicture = dynamic_cast<TBitmapGraphic*>(graphic.get());
    // Bitmap pictures go in as they are, in their own pixel format and without a mask. JPEG is
    // kept out of this shortcut and takes the general path below.
    if (bitmapPicture && !dynamic_cast<TJPEGImage*>(graphic.get())) {
        icon.Images().AddBitmap(bitmapPicture->Bitmap(), nullptr);
        return;
    }
    TBitmap image, mask;
    // Pictures that hand over their transparency keep it: PNG as its own reader splits it,
    // others with soft edges as 32-bit images. Drawing on black and white would cut every
    // partly transparent pixel to opaque or clear.
    if (auto* png = dynamic_cast<TPNGImage*>(graphic.get())) {
        png->AssignToBitmapMask(&image, &mask, PictureAlphaThreshold);
        icon.Images().AddBitmap(image, &mask);
        return;
    }
    TBitmap picture;
    PictureImage(*graphic, fileName, picture);
    // A project without images, a GIF without frames: nothing to add.
    if (picture.Empty()) return;
    if (picture.PixelFormat() == pf32bit && HasPartialAlpha(picture)) {
        icon.Images().AddBitmap(picture, nullptr);
        return;
    }
    // Pictures with partial alpha have left by the return above, so the split at alpha 255 cuts no
    // soft edge here.
    if (picture.PixelFormat() == pf32bit) {
        CaptureOnBlackAndWhite(picture, image, mask);
    } else {
        image.Assign(picture);
        // The format is set after Assign so that the copied pixels are converted to 24 bits. Such
        // a picture has no alpha, hence the all-opaque mask.
        if (image.PixelFormat() != pf24bit) image.SetPixelFormat(pf24bit);
        MakeOpaqueMask(mask, image.Width(), image.Height());
    }
    icon.Images().AddBitmap(image, &mask);
}

} // namespace

// Content decides first, then the extension: a format's own ImportByName, data URI text, vector
// files and last the registered picture classes. Width and height are left alone by the icon, b64
// and vector branches, so callers should initialise them.
void LoadImageFileToIcon(TIcon& icon, const QString& fileName, bool allowLarge, int& width, int& height,
                         std::unique_ptr<TGraphic>* refused) {
    // Icon files whatever their name, and whatever their images' sizes, as File > Open reads them.
    if (AddIconFileImages(icon, fileName)) return;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    // The suffix was lowercased above, which the literal comparisons below rely on. A format entry
    // with ImportByName takes precedence over them.
    if (const TFileFormat* format = FileFormatOfExtension(ext); format && format->ImportByName) {
        format->ImportByName(fileName, icon, allowLarge, width, height);
    } else if (ext == QLatin1String("b64")) {
        TIcon temporary;
        LoadDataUriToIcon(fileName, DataUriAlphaThreshold, temporary);
        icon.Images().TakeAllFrom(temporary);
    } else if (ext == QLatin1String("ai") || ext == QLatin1String("pdf") || ext == QLatin1String("svg")) {
        AppendVectorFile(icon, fileName);
    } else {
        AppendRegisteredPicture(icon, fileName, ext, allowLarge, width, height, refused);
    }
}

void LoadPngToBitmapAndMask(const QString& fileName, int threshold, TBitmap& image, TBitmap& mask) {
    TPNGImage png;
    png.LoadFromFile(fileName);
    png.AssignToBitmapMask(&image, &mask, threshold);
}

// Cleans and unescapes each non-empty line, checks the header in the first one, then decodes the
// rest as base64. For "data:image/png;base64,iVBO", "image/" is at 5, "png" at 11, "base64" at 15
// and the comma at 21, so the payload starts at 22.
QByteArray DecodeDataUri(const QByteArray& text) {
    QList<QByteArray> lines;
    for (const QByteArray& raw : text.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        line.replace(' ', QByteArray()).replace('\t', QByteArray());
        QByteArray unescaped;
        unescaped.reserve(line.size());
        for (qsizetype i = 0; i < line.size(); ++i) {
            // "%2B" becomes "+" and the loop skips its two digits. A "%" with fewer than two
            // characters after it on its line is kept as it stands, so an escape split over two
            // lines is not joined.
            if (line[i] == '%' && i + 2 < line.size()) {
                const char a = line[i + 1], b = line[i + 2];
                if (!std::isxdigit(uchar(a)) || !std::isxdigit(uchar(b)))
                    throw EConvertError(QStringLiteral("'%%1' is not a valid hexadecimal value")
                                            .arg(QString::fromLatin1(line.mid(i + 1, 2))));
                unescaped.append(char(line.mid(i + 1, 2).toInt(nullptr, 16)));
                i += 2;
            } else {
                unescaped.append(line[i]);
            }
        }
        lines.append(unescaped);
    }
    if (lines.isEmpty()) return {};
    QByteArray& first = lines.first();
    const qsizetype base64 = first.indexOf("base64"), image = first.indexOf("image/"), png = first.indexOf("png");
    // The search is case-sensitive and looks only at the first non-empty line, so the whole header
    // must stand there. The payload may start on the next line.
    if (base64 < 0 || image < 0 || png < 0) return {};
    const qsizetype comma = first.indexOf(',', base64);
    if (comma < 0 || image >= base64 || png <= image) return {};
    first = first.mid(comma + 1).trimmed();
    // fromBase64 skips characters outside its alphabet by default, so the line breaks put back by
    // join do no harm.
    return QByteArray::fromBase64(lines.join('\n'));
}

void LoadDataUriToIcon(const QString& fileName, int threshold, TIcon& icon) {
    const QByteArray bytes = DecodeDataUri(ReadWholeFile(fileName));
    // Text that is no PNG data URI decodes to an empty array and stops here, before the PNG reader
    // could raise an error on it.
    if (bytes.size() <= 4) return;
    TPNGImage png;
    TMemoryStream stream(bytes);
    png.LoadFromStream(stream);
    TBitmap image, mask;
    png.AssignToBitmapMask(&image, &mask, threshold);
    icon.Images().AddBitmap(image, &mask);
}

// ---- SVG ----

namespace {

struct TSvgRoot {
    bool hasViewBox = false;
    // Stays a null rectangle while hasViewBox is false; LayOut relies on its zero sides to move on
    // to the width and height attributes.
    QRectF viewBox;
    double width = 0, height = 0;  // 0 when the attribute is missing or holds no number
};

// The leading number of a length ("12.5mm" -> 12.5), 0 without one.
double LeadingNumber(QStringView text) {
    // Takes digits and one point only. A sign stops the scan at once and an exponent ends it: "-5"
    // gives 0, "1e3" gives 1, "100%" gives 100. Units are dropped, not converted.
    text = text.trimmed();
    qsizetype n = 0;
    bool digits = false, point = false;
    while (n < text.size()) {
        const QChar c = text[n];
        if (c.isDigit()) digits = true;
        else if (c == u'.' && !point) point = true;
        else break;
        ++n;
    }
    if (!digits) return 0;
    const double value = text.left(n).toDouble();
    // A digit run too long for a double turns into infinity; returning 0 keeps that out of the
    // layout arithmetic.
    return std::isfinite(value) ? value : 0;
}

// Looks at the first element only, whatever its name. With malformed XML before it the reader
// reaches its end and the defaults are returned; the error itself surfaces later, when the
// renderer loads the data.
TSvgRoot ReadSvgRoot(const QByteArray& data) {
    TSvgRoot root;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Commas and white space both separate, alone or mixed, so "0,0 24 24" gives four parts.
        const QStringList box =
            attributes.value(QLatin1String("viewBox")).toString().split(QRegularExpression(QStringLiteral("[\\s,]+")),
                                                                       Qt::SkipEmptyParts);
        if (box.size() == 4) {
            bool ok[4];
            const double v[4] = {box[0].toDouble(&ok[0]), box[1].toDouble(&ok[1]), box[2].toDouble(&ok[2]),
                                 box[3].toDouble(&ok[3])};
            // Testing the sum covers all four numbers, since an infinity or NaN in any of them
            // makes the sum non-finite. A rejected view box is treated as a missing one.
            if (ok[0] && ok[1] && ok[2] && ok[3] && v[2] > 0 && v[3] > 0 && std::isfinite(v[0] + v[1] + v[2] + v[3])) {
                root.hasViewBox = true;
                root.viewBox = QRectF(v[0], v[1], v[2], v[3]);
            }
        }
        root.width = LeadingNumber(attributes.value(QLatin1String("width")));
        root.height = LeadingNumber(attributes.value(QLatin1String("height")));
        break;
    }
    return root;
}

// The leading number of the first attribute text name="..." anywhere in the file.
double AttributeFallback(const QByteArray& data, const char* name) {
    // The closing part of the key is a double quote, so the search needs the attribute written as
    // name="...".
    const QByteArray key = QByteArray(name) + "=\"";
    const qsizetype at = data.indexOf(key);
    if (at < 0) return 0;
    const qsizetype start = at + key.size(), end = data.indexOf('"', start);
    if (end < 0) return 0;
    return LeadingNumber(QString::fromLatin1(data.mid(start, end - start)));
}

// Pixel sides are whole numbers of at least 1, kept as doubles so that RenderSvgToBitmap can
// compare huge sizes with the bitmap limits before converting to int.
struct TSvgLayout {
    QRectF rect;
    double pixelWidth = 1, pixelHeight = 1;
};

// Resolves each side separately: requested size, view box, root attribute, attribute text found in
// the file, then 1. A view box 23.6 wide gives 24 pixels even if the width attribute says 48.
// Asking for 32 x 0 with a 24 x 24 view box gives 32 x 24; proportions are not kept.
TSvgLayout LayOut(const QByteArray& data, const TSvgRoot& root, int width, int height) {
    TSvgLayout layout;
    double left = width > 0 ? 0 : root.viewBox.left(), w = width > 0 ? width : root.viewBox.width();
    double top = height > 0 ? 0 : root.viewBox.top(), h = height > 0 ? height : root.viewBox.height();
    if (w == 0) w = root.width;
    if (h == 0) h = root.height;
    double pw = std::round(w), ph = std::round(h);
    // Also reached when a side rounds to 0, such as a view box 0.4 wide, not only when no size was
    // found.
    if (pw == 0) pw = std::round(AttributeFallback(data, "width"));
    if (ph == 0) ph = std::round(AttributeFallback(data, "height"));
    layout.pixelWidth = pw > 0 ? pw : 1;
    layout.pixelHeight = ph > 0 ? ph : 1;
    layout.rect = QRectF(left, top, w, h);
    return layout;
}

} // namespace

QSize SvgRenderSize(const QByteArray& data, int width, int height) {
    const TSvgLayout layout = LayOut(data, ReadSvgRoot(data), width, height);
    const double cap = double(std::numeric_limits<int>::max());
    // Converting a double beyond the int range is undefined in C++, so a side of 1e12 is first
    // brought down to 2147483647.
    return QSize(int(std::min(layout.pixelWidth, cap)), int(std::min(layout.pixelHeight, cap)));
}

void RenderSvgToBitmap(const QString& fileName, int width, int height, TBitmap& bitmap) {
    const QByteArray data = ReadWholeFile(fileName);
    const TSvgRoot root = ReadSvgRoot(data);
    const TSvgLayout layout = LayOut(data, root, width, height);
    // Checked before the image is allocated. The product is formed in doubles at 4 bytes per
    // pixel, so it cannot wrap around and slip under the limit; it also makes the int conversions
    // below well defined.
    if (layout.pixelWidth > TBitmap::MaxSide || layout.pixelHeight > TBitmap::MaxSide ||
        layout.pixelWidth * layout.pixelHeight * 4 > double(TBitmap::MaxBlockBytes))
        throw EInvalidGraphic(QStringLiteral("SVG picture too large (%1 x %2)")
                                  .arg(layout.pixelWidth, 0, 'f', 0)
                                  .arg(layout.pixelHeight, 0, 'f', 0));
    QSvgRenderer renderer;
    if (!renderer.load(SvgForRenderer(data)) || !renderer.isValid())
        throw EInvalidGraphic(QStringLiteral("Invalid SVG picture"));
    const int w = int(layout.pixelWidth), h = int(layout.pixelHeight);
    // Without a view box of its own, the drawing's user space maps 1:1 from the origin.
    if (!root.hasViewBox && root.width > 0 && root.height > 0)
        renderer.setViewBox(QRectF(0, 0, root.width, root.height));
    // Premultiplied alpha is the form QPainter blends in most efficiently; the result is turned
    // into straight alpha afterwards.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw EOutOfResources(QStringLiteral("Out of memory drawing an SVG picture"));
    // A new QImage has uninitialised pixels, so without this the parts the drawing leaves empty
    // would show garbage instead of being transparent.
    image.fill(0);
    {
        // The inner scope ends the painter before the image is converted, so no painting is still
        // active on it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, w, h));
    }
    // The caller's bitmap is assigned last, so an error in any earlier step leaves it as it was.
    TBitmap result;
    QImageToBitmap(image.convertToFormat(QImage::Format_ARGB32), result);
    result.SetPixelFormat(pf32bit);
    bitmap.Assign(result);
}

} // namespace glint
