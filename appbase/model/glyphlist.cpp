#include "appbase/model/glyphlist.h"

#include "iconformats/icon.h"
#include "iconformats/imageadjust.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QThread>
#include <QStringList>

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace glint {

namespace {

QRgb ToRgb(TColor color)
{
    const TColor c = ColorToRGB(color);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Strips larger than this are no glyph strips.
constexpr qint64 kMaxStripFile = 32 * 1024 * 1024;

QImage DecodeStrip(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.height() == 0)
        return {};
    return image;
}

// The strip's picture and the bytes it was decoded from (none when it is no picture).
struct TStripRead {
    QImage picture;
    QByteArray bytes;
};

TStripRead ReadStripFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxStripFile)
        return {};
    TStripRead read{{}, f.readAll()};
    read.picture = DecodeStrip(read.bytes);
    if (read.picture.isNull())
        read.bytes.clear();
    return read;
}

QImage ReadStrip(const QString& fileName) { return ReadStripFile(fileName).picture; }

// The strips read ahead, in the order of their files; the thread alone writes them until joined.
struct TStripReadAhead {
    std::mutex lock;
    std::thread thread;
    QStringList files;
    QList<TStripRead> strips;
    ~TStripReadAhead()
    {
        if (thread.joinable())
            thread.join();
    }
};

TStripReadAhead& StripReadAhead()
{
    static TStripReadAhead read;
    return read;
}

// The strip of fileName read ahead, taken out; none when it was not asked for.
std::optional<TStripRead> TakeReadAhead(const QString& fileName)
{
    TStripReadAhead& read = StripReadAhead();
    const std::lock_guard<std::mutex> hold(read.lock);
    const qsizetype at = read.files.indexOf(fileName);
    if (at < 0)
        return std::nullopt;
    if (read.thread.joinable())
        read.thread.join();
    read.files.removeAt(at);
    return read.strips.takeAt(at);
}

// A pixel of partial alpha over the background, made opaque. Kept out of line: inlined, the
// compiler vectorises Compose's loop and mixes every pixel, where most are clear or opaque.
[[gnu::noinline]] QRgb MixOver(QRgb pixel, int a, QRgb back)
{
    auto mix = [a](int f, int b) { return (f * a + b * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(pixel), qRed(back)), mix(qGreen(pixel), qGreen(back)), mix(qBlue(pixel), qBlue(back)));
}

// Composes a strip with alpha onto the background; fully transparent pixels become the key.
QImage Compose(const QImage& strip, TColor background)
{
    const QImage src = strip.convertToFormat(QImage::Format_ARGB32);
    QImage out(src.size(), QImage::Format_ARGB32);
    const QRgb back = ToRgb(background);
    // The sides are read once: QImage's accessors are calls into the library.
    const int width = src.width(), height = src.height();
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(in[x]);
            if (a == 0) {
                o[x] = kStripKey;
                continue;
            }
            // Most glyph pixels are opaque, where the mix below gives the colour itself.
            if (a == 255) {
                o[x] = in[x];
                continue;
            }
            o[x] = MixOver(in[x], a, back);
        }
    }
    return out;
}

// The strip recoloured by brightness from black through color to white, alpha kept.
QImage TintedGlyphs(const QImage& strip, TColor color)
{
    TBitmap bitmap;
    QImageToBitmap(strip.convertToFormat(QImage::Format_ARGB32), bitmap);
    bitmap.SetPixelFormat(pf32bit);
    ColorizeBitmap(bitmap, color);
    return BitmapToQImage(bitmap).convertToFormat(QImage::Format_ARGB32);
}

void AddDisabledStrip(const QImage& strip, TGlyphList& disabled, TColor background)
{
    const bool withAlpha = strip.hasAlphaChannel();
    QImage grey = MakeGrayGlyphs(strip);
    // On a coloured background the grey takes the tone of the button shadows.
    const TColor back = ColorToRGB(background);
    if (withAlpha && ((back & 0xFF) != (back >> 8 & 0xFF) || (back & 0xFF) != (back >> 16 & 0xFF)))
        grey = TintedGlyphs(grey, clBtnShadow);
    disabled.AddMaskedStrip(withAlpha ? Compose(grey, background) : grey);
}

// The 32-bit image of side x side out of pictureFile; null where it has none.
QImage HotPicture(const QString& pictureFile, int side)
{
    QImage fill;
    try {
        TIcon icon;
        if (icon.LoadFromFile(pictureFile))
            if (TIconImage* image = icon.FindExactImage(side, side, 32)) {
                TBitmap colour;
                image->Render(nullptr, &colour, 0, nullptr);
                fill = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
            }
    } catch (const std::exception&) {
        fill = QImage();
    }
    return fill.size() == QSize(side, side) ? fill : QImage();
}

// The strip with alpha, its key colour clear as the normal and grey glyphs show it: a strip
// without alpha is opaque everywhere once converted, its magenta background included.
QImage KeyedStrip(const QImage& strip)
{
    QImage out = strip.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            if (row[x] == kStripKey)
                row[x] = 0;
    }
    return out;
}

// Every cell of strip (ARGB32, square cells as tall as it) filled with fill, the alphas multiplied.
void AddHotStrip(const QImage& strip, const QImage& fill, TGlyphList& list, TColor background)
{
    const int side = strip.height();
    QImage hot = strip;
    const int cells = strip.width() / side;
    for (int k = 0; k < cells; ++k)
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<QRgb*>(hot.scanLine(y)) + k * side;
            const auto* blue = reinterpret_cast<const QRgb*>(fill.constScanLine(y));
            for (int x = 0; x < side; ++x) {
                const int a = qAlpha(blue[x]) * qAlpha(row[x]) / 255;
                row[x] = qRgba(qRed(blue[x]), qGreen(blue[x]), qBlue(blue[x]), a);
            }
        }
    list.Width = list.Height = side;
    list.AddMaskedStrip(Compose(hot, background));
}

// Every step from a strip to its cells works pixel by pixel, so a cell is made alone from the
// strip's slice under it (full height: the cut pads short strips as the whole strip's cut does).
// add turns a strip into cells of list's size.
void DeferCells(const TGlyphStripRef& source, TGlyphList& list, std::function<void(const QImage&, TGlyphList&)> add)
{
    const QImage& strip = source->Picture();
    if (strip.isNull() || strip.height() == 0)
        return;
    // A list without a size takes the strip's height, as AddMaskedStrip does.
    if (list.Width <= 0)
        list.Width = strip.height();
    if (list.Height <= 0)
        list.Height = strip.height();
    const int width = list.Width, height = list.Height;
    list.Cells.resize(strip.width() / width);
    list.MakeCell = [source, width, height, add = std::move(add)](int index) {
        const QImage& strip = source->Picture();
        TGlyphList one;
        one.Width = width;
        one.Height = height;
        add(strip.copy(index * width, 0, width, strip.height()), one);
        return one.Cells.value(0);
    };
}

} // namespace

const QImage& TGlyphList::Cell(int index) const
{
    QImage& cell = Cells[index];
    if (cell.isNull() && MakeCell)
        cell = MakeCell(index);
    return cell;
}

void TGlyphList::AddMaskedStrip(const QImage& strip)
{
    if (strip.isNull() || strip.height() == 0)
        return;
    const QImage src = strip.convertToFormat(QImage::Format_ARGB32);
    if (Width <= 0)
        Width = src.height(); // square cells as tall as the strip
    if (Height <= 0)
        Height = src.height();
    for (int x = 0; x + Width <= src.width(); x += Width) {
        QImage cell = src.copy(x, 0, Width, Height);
        const int width = cell.width(), height = cell.height();
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(cell.scanLine(y));
            for (int i = 0; i < width; ++i)
                if ((row[i] | 0xFF000000u) == kStripKey)
                    row[i] = 0;
        }
        Cells << cell;
    }
}

QImage MakeGrayGlyphs(const QImage& strip)
{
    QImage out = strip.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width(), height = out.height();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = row[x];
            if ((c | 0xFF000000u) == kStripKey)
                continue;
            const int grey = 28 + (qBlue(c) + qGreen(c) + qRed(c)) / 12;
            row[x] = qRgba(grey, grey, grey, qAlpha(c));
        }
    }
    return out;
}

QImage TGlyphList::DisabledLook(const QImage& cell)
{
    return MakeGrayGlyphs(cell);
}

TStripRead ReadGlyphStripFile(const QString& fileName)
{
    if (std::optional<TStripRead> strip = TakeReadAhead(fileName))
        return *std::move(strip);
    return QFile::exists(fileName) ? ReadStripFile(fileName) : TStripRead();
}

QImage ReadGlyphStrip(const QString& fileName) { return ReadGlyphStripFile(fileName).picture; }

TGlyphStripRef ReadGlyphStripKept(const QString& fileName)
{
    TStripRead read = ReadGlyphStripFile(fileName);
    return std::make_shared<const TGlyphStrip>(std::move(read.picture), std::move(read.bytes));
}

const QImage& TGlyphStrip::Picture() const
{
    if (picture_.isNull() && !bytes_.isEmpty()) {
        picture_ = DecodeStrip(bytes_);
        // The cells asked for meanwhile (a window's paint) share the picture.
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == QThread::currentThread())
            QMetaObject::invokeMethod(app, [self = weak_from_this()] {
                if (const auto strip = self.lock())
                    strip->LetGo();
            }, Qt::QueuedConnection);
    }
    return picture_;
}

void TGlyphStrip::LetGo() const
{
    if (!bytes_.isEmpty())
        picture_ = QImage();
}

void StartGlyphStripReadAhead(const QStringList& files)
{
    TStripReadAhead& read = StripReadAhead();
    const std::lock_guard<std::mutex> hold(read.lock);
    if (read.thread.joinable() || !read.files.isEmpty())
        return;
    read.strips.clear();
    try {
        read.thread = std::thread([&read, files] {
            for (const QString& file : files)
                read.strips << (QFile::exists(file) ? ReadStripFile(file) : TStripRead());
        });
        read.files = files;
    } catch (const std::system_error&) {
        // No thread: each strip is read when asked for.
    }
}

bool LoadImageStrip(const QString& fileName, TGlyphList& list, TGlyphList* disabled, TColor background)
{
    return LoadImageStrip(ReadGlyphStrip(fileName), list, disabled, background);
}

bool LoadImageStrip(const QImage& strip, TGlyphList& list, TGlyphList* disabled, TColor background)
{
    if (!strip.isNull()) {
        const bool withAlpha = strip.hasAlphaChannel();
        list.AddMaskedStrip(withAlpha ? Compose(strip, background) : strip);
        if (disabled)
            AddDisabledStrip(strip, *disabled, background);
    }
    return list.Count() > 0;
}

void LoadHotImageStrip(const QString& fileName, TGlyphList& list, TColor background,
                       const QString& pictureFile)
{
    LoadHotImageStrip(ReadStrip(fileName), list, background, pictureFile);
}

void LoadHotImageStrip(const QImage& given, TGlyphList& list, TColor background, const QString& pictureFile)
{
    const QImage strip = KeyedStrip(given);
    if (strip.isNull() || strip.height() == 0 || strip.width() < strip.height())
        return;
    const QImage fill = HotPicture(pictureFile, strip.height());
    if (fill.isNull())
        return;
    AddHotStrip(strip, fill, list, background);
}

void DeferGlyphStrip(const QImage& strip, TGlyphList& list, TColor background)
{
    DeferGlyphStrip(std::make_shared<const TGlyphStrip>(strip), list, background);
}

void DeferImageStrip(const QImage& strip, TGlyphList& disabled, TColor background)
{
    DeferImageStrip(std::make_shared<const TGlyphStrip>(strip), disabled, background);
}

void DeferHotImageStrip(const QImage& strip, TGlyphList& list, TColor background, const QString& pictureFile)
{
    DeferHotImageStrip(std::make_shared<const TGlyphStrip>(strip), list, background, pictureFile);
}

void DeferGlyphStrip(const TGlyphStripRef& strip, TGlyphList& list, TColor background)
{
    // Whether the strip has alpha is the whole strip's, as its slices keep its format.
    DeferCells(strip, list, [background](const QImage& slice, TGlyphList& one) {
        one.AddMaskedStrip(slice.hasAlphaChannel() ? Compose(slice, background) : slice);
    });
}

void DeferImageStrip(const TGlyphStripRef& strip, TGlyphList& disabled, TColor background)
{
    DeferCells(strip, disabled, [background](const QImage& slice, TGlyphList& one) {
        AddDisabledStrip(slice, one, background);
    });
}

void DeferHotImageStrip(const TGlyphStripRef& source, TGlyphList& list, TColor background, const QString& pictureFile)
{
    const QImage& strip = source->Picture();
    if (strip.isNull() || strip.height() == 0 || strip.width() < strip.height())
        return;
    const QImage fill = HotPicture(pictureFile, strip.height());
    if (fill.isNull())
        return;
    list.Width = list.Height = strip.height();
    // The slice is keyed as it is made: the strip stays shared with the other lists made from it
    // instead of a keyed copy of its own.
    DeferCells(source, list, [fill, background](const QImage& slice, TGlyphList& one) {
        AddHotStrip(KeyedStrip(slice), fill, one, background);
    });
}

} // namespace glint
