/*
 * Small helpers for drawing and for reading the desktop: a dotted brush, marker glyphs, shortened
 * text, a nearest-colour search, screen queries and clipboard reads. The drawing helpers set the
 * canvas's pen, and the triangle its brush too, without restoring them. Screen queries throw
 * EScreenNotAvailable when there is no GUI application or screen. Clipboard reads test for the
 * format first and then fetch the data under a short-lived opening.
 */
#include "graphics/bitmapops_small.h"
#include "foundation/clipboard.h"
#include "graphics/bitmapops.h"
#include "platform/colormatch.h"
#include "platform/streams.h"
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstring>

namespace glint {

// The pattern bitmap is handed to the caller through the last parameter, replacing whatever that
// pointer owned before.
TBrush NewDotPatternBrush(TColor color1, TColor color2, std::unique_ptr<TBitmap>& bitmap) {
    bitmap = std::make_unique<TBitmap>(0, 0, pf24bit);
    MakeDotPattern(*bitmap, 8, 8, color1, color2);
    TBrush brush;
    brush.SetPattern(*bitmap);
    return brush;
}

void DrawMarkerTriangleColor(TCanvas& canvas, int x, int y, TColor color) {
    canvas.Pen.Color = color;
    canvas.Pen.Style = psSolid;
    canvas.Brush.Color = color;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.ClearPattern();
    // The tip lies one pixel below (x, y) and the base four below, so the triangle points up at
    // the given position.
    const TPoint points[] = {{x - 3, y + 4}, {x + 3, y + 4}, {x, y + 1}};
    canvas.Polygon(points);
}

void DrawMarkerTriangle(TCanvas& canvas, int x, int y) { DrawMarkerTriangleColor(canvas, x, y, clBlack); }

void DrawCornerMark(TCanvas& canvas, int x, int y) {
    canvas.Pen.Style = psSolid;
    canvas.Pen.Color = clWhite;
    // The first point is repeated at the end because a polyline does not close itself.
    const TPoint outline[] = {{x - 8, y - 2}, {x - 2, y - 2}, {x - 2, y - 8}, {x - 8, y - 2}};
    canvas.Polyline(outline);
    canvas.Pen.Color = clBlack;
    for (int i = 0; i <= 3; ++i) {
        // Each stroke lies one row higher and starts one pixel further right, from x - 6 at y - 3
        // to x - 3 at y - 6, which fills the triangle.
        canvas.MoveTo(x + i - 6, y - i - 3);
        canvas.LineTo(x - 2, y - i - 3);
    }
}

QString EllipsisText(const TCanvas& canvas, const QString& text, int available) {
    // Texts of up to five characters are returned whole even when they are too wide.
    if (text.size() <= 5 || canvas.TextWidth(text) <= available) return text;
    const QString dots = QStringLiteral("...");
    QString result = dots;
    int sum = canvas.TextWidth(dots);
    qsizetype resume = text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        sum += canvas.TextWidth(QString(text[i]));
        // The character that reaches half the room is left out. With 100 available and dots and
        // characters 10 wide, three characters stay before the dots.
        if (sum >= available / 2) {
            result = text.left(i) + dots;
            resume = i + 1;
            break;
        }
    }
    // The sum runs on from the first loop and still includes the omitted character, which makes
    // room for the one that reaches the limit here. In the same example five characters are added,
    // 90 in all. Stopping at resume keeps the tail from repeating the head.
    for (qsizetype j = text.size() - 1; j >= resume; --j) {
        sum += canvas.TextWidth(QString(text[j]));
        if (sum >= available) {
            result += text.mid(j);
            break;
        }
    }
    return result;
}

void TextOutEllipsis(TCanvas& canvas, const QString& text, const TRect& rect) {
    canvas.TextOut(rect.Left, rect.Top, EllipsisText(canvas, text, rect.Right - rect.Left));
}

int NearestColorIndex(const TListLongint& list, TColor color) {
    int best = -1;
    int64_t bestD = INT64_MAX;
    for (int i = 0; i < list.Count(); ++i) {
        const uint32_t c = uint32_t(list.GetItem(i));
        int64_t d = 0;
        for (int s = 0; s < 24; s += 8) {
            const int64_t k = int64_t((c >> s) & 0xFF) - int64_t((color >> s) & 0xFF);
            d += k * k;
        }
        // The strict comparison keeps the first of equally near entries; an empty list leaves -1.
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

namespace {

// Null when no application exists or it is not a GUI one, so callers test this before asking for
// screens.
QGuiApplication* GuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

} // namespace

int GetScreenBitsPerPixel() {
    QScreen* screen = GuiApp() ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen) throw EScreenNotAvailable(QStringLiteral("The screen is not available"));
    return screen->depth();
}

TColor GetScreenPixel(const TPoint& point) {
    if (!GuiApp() || !QGuiApplication::primaryScreen()) throw EScreenNotAvailable(QStringLiteral("The screen is not available"));
    QScreen* screen = QGuiApplication::screenAt(QPoint(point.X, point.Y));
    // A point between or beyond the screens is no error and has its own return value.
    if (!screen) return ClrInvalid;
    const QRect g = screen->geometry();
    // The grab counts from the screen's own corner: on a screen starting at x 1920, point 2000 is
    // column 80.
    const QPixmap grab = screen->grabWindow(0, point.X - g.x(), point.Y - g.y(), 1, 1);
    if (grab.isNull()) throw EScreenNotAvailable(QStringLiteral("The screen cannot be read"));
    const QRgb rgb = grab.toImage().pixel(0, 0);
    return TColor(qRed(rgb)) | TColor(qGreen(rgb)) << 8 | TColor(qBlue(rgb)) << 16;
}

namespace {

// Reads under one clipboard opening, closed on every path.
template <typename Read>
auto WithClipboard(Read read) {
    TRusClipboard& clipboard = RusClipboard();
    const TClipboardOpen open(clipboard, 5);
    return read(clipboard);
}

} // namespace

bool GetClipboardFormats(QStringList& formats) {
    formats = WithClipboard([](TRusClipboard& c) { return c.Formats(); });
    return true;
}

bool ReadClipboardBytes(const QString& format, void* buffer, int n) {
    if (n < 0 || !RusClipboard().HasFormat(format)) return false;
    const QByteArray data = WithClipboard([&](TRusClipboard& c) { return c.GetFormat(format); });
    // Shorter data fails with the buffer untouched, while longer data is cut to its first n bytes.
    if (data.size() < n) return false;
    if (n > 0) std::memcpy(buffer, data.constData(), size_t(n));
    return true;
}

bool ReadClipboardToStream(const QString& format, TStream& stream) {
    if (!RusClipboard().HasFormat(format)) return false;
    const QByteArray data = WithClipboard([&](TRusClipboard& c) { return c.GetFormat(format); });
    // The whole content is written, and a format that is present but empty still counts as
    // success.
    stream.WriteBuffer(data.constData(), data.size());
    return true;
}

} // namespace glint
