/*
 * Collects clipboard writes in a private QMimeData and hands it to Qt's clipboard when the
 * outermost open level closes. Writers hold a TClipboardOpen and call Adding, which builds
 * fPending on the first write of a transaction, either blank or as a copy of the formats already
 * present. Readers go through Current to the system clipboard, so writes still pending are
 * invisible to them. Pictures go out as PNG plus Qt's own image value, and PNG bytes coming back
 * have their declared size checked before any pixels are decoded.
 */
#include "foundation/clipboard.h"

#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include "platform/graphic.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>

namespace glint {

namespace {

// Clipboard pictures come from other programs: refuse sizes no real picture has.
constexpr int MaxClipboardImageSide = 32768;
// 67,108,864 pixels: 8192 x 8192 just passes. The side limit alone would let 32768 x 32768
// through, sixteen times as many.
constexpr qint64 MaxClipboardImagePixels = qint64(1) << 26;

// Null when the application object is missing or is not a GUI one. Readers then report an empty
// clipboard, while Open raises.
QClipboard* SystemClipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

// Empty when the writer fails, as it does for a null image; SetImage then leaves the PNG format
// out.
QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

// A copy of every format of source. Qt keeps its own image as a value, not as bytes.
std::unique_ptr<QMimeData> CopyOfMimeData(const QMimeData* source)
{
    auto copy = std::make_unique<QMimeData>();
    if (!source)
        return copy;
    const QString qtImage = QString::fromLatin1(ClipboardQtImageMime);
    for (const QString& format : source->formats()) {
        if (format == qtImage)
            continue;
        copy->setData(format, source->data(format));
    }
    if (source->hasImage())
        copy->setImageData(source->imageData());
    return copy;
}

} // namespace

QString RegisterClipboardFormat(const QString& name)
{
    QString suffix;
    suffix.reserve(name.size());
    // "My Format_2" becomes "my-format-2". Names that differ only in case or in replaced
    // characters therefore share one MIME type.
    for (QChar c : name.toLower()) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-';
        suffix += keep ? c : QChar('-');
    }
    return QStringLiteral("application/x-glintmark-") + suffix;
}

QImage DecodeClipboardImage(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image header, so an oversized picture is refused before memory is
    // spent on its pixels. A format whose reader cannot tell its size in advance is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > MaxClipboardImageSide || size.height() > MaxClipboardImageSide ||
        qint64(size.width()) * size.height() > MaxClipboardImagePixels)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

TRusClipboard::TRusClipboard() = default;
TRusClipboard::~TRusClipboard() = default;

void TRusClipboard::Open()
{
    // Only the outermost Open resets the state. It raises before the count goes up, so a failed
    // Open needs no matching Close.
    if (fOpenCount == 0) {
        if (!SystemClipboard())
            throw EClipboardError(QStringLiteral("Cannot open clipboard"));
        fEmptied = false;
        fKeep = false;
        fPending.reset();
    }
    ++fOpenCount;
}

void TRusClipboard::OpenRetry(int /*attempts*/)
{
    Open();
}

void TRusClipboard::Close()
{
    if (fOpenCount <= 0)
        return;
    if (--fOpenCount > 0)
        return;
    // The state is taken out and reset before setMimeData, so code that Qt runs on the change
    // starts its own transaction from a clean slate.
    std::unique_ptr<QMimeData> data = std::move(fPending);
    const bool emptied = fEmptied;
    fEmptied = false;
    fKeep = false;
    // A transaction without any write or Clear leaves the system clipboard as it was.
    if (!emptied)
        return;
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->setMimeData(data.release()); // the clipboard takes ownership
}

// Drops whatever the transaction has gathered so far. Because fEmptied is now set, later writers
// add to this blank set and an earlier KeepContent no longer matters.
void TRusClipboard::Clear()
{
    const TClipboardOpen open(*this);
    fPending = std::make_unique<QMimeData>();
    fEmptied = true;
}

void TRusClipboard::Adding()
{
    // Only the first writer builds fPending; SetText followed by SetImage in one transaction thus
    // ends up as one object with both formats.
    if (fOpenCount > 0 && !fEmptied) {
        fPending = fKeep ? CopyOfMimeData(Current()) : std::make_unique<QMimeData>();
        fEmptied = true;
    }
}

void TRusClipboard::KeepContent()
{
    // Has to come before the first write: once Adding or Clear has run, the starting content is
    // already settled.
    if (fOpenCount > 0 && !fEmptied)
        fKeep = true;
}

void TRusClipboard::SetFormat(const QString& mime, const QByteArray& data)
{
    // Opening must precede Adding, which does nothing at a count of 0 and would leave fPending
    // null for the line after it.
    const TClipboardOpen open(*this);
    Adding();
    fPending->setData(mime, data);
}

void TRusClipboard::SetText(const QString& text)
{
    const TClipboardOpen open(*this);
    Adding();
    fPending->setText(text);
}

void TRusClipboard::SetImage(const QImage& image)
{
    const TClipboardOpen open(*this);
    Adding();
    const QByteArray png = EncodePng(image);
    if (!png.isEmpty())
        fPending->setData(QString::fromLatin1(ClipboardPngMime), png);
    fPending->setImageData(image);
}

// The object belongs to Qt's clipboard and may go when the content changes, so each reader fetches
// it anew and keeps no pointer.
const QMimeData* TRusClipboard::Current() const
{
    QClipboard* clipboard = SystemClipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QStringList TRusClipboard::Formats() const
{
    const QMimeData* data = Current();
    return data ? data->formats() : QStringList();
}

bool TRusClipboard::HasFormat(const QString& mime) const
{
    const QMimeData* data = Current();
    return data && data->hasFormat(mime);
}

QByteArray TRusClipboard::GetFormat(const QString& mime) const
{
    const QMimeData* data = Current();
    return data ? data->data(mime) : QByteArray();
}

QString TRusClipboard::GetText() const
{
    const QMimeData* data = Current();
    return data ? data->text() : QString();
}

QImage TRusClipboard::GetImage() const
{
    const QMimeData* data = Current();
    if (!data)
        return {};
    if (data->hasFormat(QString::fromLatin1(ClipboardPngMime))) {
        QImage image = DecodeClipboardImage(data->data(QString::fromLatin1(ClipboardPngMime)));
        // PNG data that is damaged or over the limits does not end the search; Qt's own image is
        // tried next.
        if (!image.isNull())
            return image;
    }
    if (data->hasImage())
        return qvariant_cast<QImage>(data->imageData());
    return {};
}

// Tests for the presence of a format without decoding it, so GetImage can still return a null
// image after a true result here.
bool TRusClipboard::HasImage() const
{
    const QMimeData* data = Current();
    return data && (data->hasFormat(QString::fromLatin1(ClipboardPngMime)) || data->hasImage());
}

void TRusClipboard::AssignTo(QImage& image) const
{
    // The caller's image is replaced only once a picture has been found; on the exception it keeps
    // its old value.
    QImage found = GetImage();
    if (found.isNull())
        throw EInvalidGraphic(QStringLiteral("Invalid clipboard format"));
    image = std::move(found);
}

void TRusClipboard::Assign(const TBitmap& bitmap)
{
    SetImage(BitmapToQImage(bitmap));
}

void TRusClipboard::AssignTo(TBitmap& bitmap) const
{
    QImage image;
    AssignTo(image);
    QImageToBitmap(image, bitmap);
}

void TRusClipboard::AssignTo(std::unique_ptr<TGraphic>& picture) const
{
    const QMimeData* data = Current();
    if (data) {
        const QMimeDatabase db;
        for (const QString& mime : data->formats()) {
            const QMimeType type = db.mimeTypeForName(mime);
            if (!type.isValid())
                continue;
            for (const QString& suffix : type.suffixes()) {
                // The first suffix with a registered class decides. Loading goes into a local
                // object, so picture keeps its old value if the reader raises, and no later format
                // is tried.
                std::unique_ptr<TGraphic> graphic = TPicture::CreateGraphic(suffix);
                if (!graphic)
                    continue;
                TMemoryStream stream(data->data(mime));
                graphic->LoadFromStream(stream);
                picture = std::move(graphic);
                return;
            }
        }
    }
    throw EInvalidGraphic(QStringLiteral("Invalid clipboard format"));
}

TRusClipboard& RusClipboard()
{
    static TRusClipboard instance;
    return instance;
}

} // namespace glint
