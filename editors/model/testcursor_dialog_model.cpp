/*
 * Turns an icon, a project or an animated cursor into cursor bytes in memory and turns such bytes
 * back into pictures. The project overload fills a TAnimatedCursor and hands it to the overload
 * for that type, so both animated paths end in the same writer. LoadTestCursor picks the reader by
 * the data's first bytes and sends each frame through FrameOf. Writer errors reach the caller,
 * while an Exception during reading becomes an empty list.
 */
#include "editors/model/testcursor_dialog_model.h"

#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/animatedcursor.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QPainter>

#include <algorithm>

namespace glint {

namespace {

void RequireImages(int count)
{
    if (count == 0)
        throw Exception(QStringLiteral("No images in cursor"));
}

// Mask bits run from the high bit down: x = 10 reads byte 1 and shifts it right by 5, as 10 & 7 is
// 2. The caller must keep x and y inside the mask.
bool MaskSet(const TBitmap& mask, int x, int y)
{
    return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

TTestCursorFrame FrameOf(const TIcon& icon, int side, int delayMs)
{
    TTestCursorFrame frame;
    const TIconImage* image = icon.GetBestImage(side, side, 32);
    if (!image)
        return frame;
    TBitmap colour, mask;
    image->Render(nullptr, &colour, ColorNone, &mask);
    // A 32-bit image brings its own alpha, so the mask is left out of it.
    if (colour.PixelFormat() == pf32bit) {
        frame.Picture = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    } else {
        frame.Picture = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
        // A mask of another format, or smaller than the picture, is ignored, which keeps MaskSet
        // within its rows.
        const bool useMask = mask.PixelFormat() == pf1bit && mask.Width() >= colour.Width() &&
                             mask.Height() >= colour.Height();
        for (int y = 0; useMask && y < frame.Picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(frame.Picture.scanLine(y));
            for (int x = 0; x < frame.Picture.width(); ++x)
                if (MaskSet(mask, x, y))
                    row[x] = 0;
        }
    }
    frame.HotSpot = QPoint(image->CursorHotSpotX(), image->CursorHotSpotY());
    frame.DelayMs = delayMs;
    return frame;
}

} // namespace

QByteArray WriteTestCursor(const TIcon& icon)
{
    RequireImages(icon.Images().Count());
    TAdvancedCursor cursor;
    cursor.Assign(&icon);
    TMemoryStream stream;
    cursor.SaveCursorToStream(stream);
    return stream.Bytes();
}

QByteArray WriteTestCursor(const TAniProject& project)
{
    RequireImages(project.Icon().Images().Count());
    TAnimatedCursor cursor;
    project.AssignTo(cursor);
    return WriteTestCursor(cursor);
}

QByteArray WriteTestCursor(TAnimatedCursor& cursor)
{
    RequireImages(cursor.GetFrameCount());
    TMemoryStream stream;
    cursor.SaveToStream(stream);
    return stream.Bytes();
}

std::vector<TTestCursorFrame> LoadTestCursor(const QByteArray& data, int side)
{
    std::vector<TTestCursorFrame> frames;
    try {
        TMemoryStream stream(data);
        if (data.startsWith("RIFF")) {
            TAnimatedCursor cursor;
            cursor.LoadFromStream(stream);
            for (int i = 0; i < cursor.Sequence.Count(); ++i) {
                // A step without a frame is skipped, but i still counts it, so later steps keep
                // their own rates.
                const TIcon* frame = cursor.GetStepFrame(i);
                if (!frame)
                    continue;
                // Rates count jiffies of 1/60 s.
                const int rate = i < cursor.Rates.Count() ? cursor.Rates.GetItem(i) : 10;
                // A rate below 1 counts as 1: rate 10 gives 166 ms, rate 0 gives 16 ms.
                TTestCursorFrame f = FrameOf(*frame, side, std::max(1, rate) * 1000 / 60);
                if (!f.Picture.isNull())
                    frames.push_back(std::move(f));
            }
            // One usable frame has nothing to alternate with, so it becomes a still cursor.
            if (frames.size() == 1)
                frames[0].DelayMs = 0;
        } else {
            TAdvancedCursor cursor;
            cursor.LoadCursorFromStream(stream);
            TTestCursorFrame f = FrameOf(cursor, side, 0);
            if (!f.Picture.isNull())
                frames.push_back(std::move(f));
        }
    } catch (const Exception&) {
        // Unreadable data: the window shows the ordinary cursor.
        frames.clear();
    }
    return frames;
}

QImage TestCursorPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Colour codes 0x00BBGGRR, as the system writes them.
    const uint32_t upper[4] = {0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF};
    const uint32_t lower[4] = {0xFF0000, 0x008000, 0x808000, 0xFFFF00};
    // The low byte is red: 0xFF0000 becomes QColor(0, 0, 255), blue.
    auto rgb = [](uint32_t c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); };
    const int middle = height / 2;
    QPainter p(&picture);
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRect(i * 90, 0, 90, middle), rgb(upper[i]));
        // The lower row takes the odd pixel: height 101 splits into 50 and 51.
        p.fillRect(QRect(i * 90, middle, 90, height - middle), rgb(lower[i]));
    }
    return picture;
}

} // namespace glint
