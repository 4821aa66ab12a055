// The editors' preview pane: RenderPreview of a 256 x 256 32-bit image and of a 48 x 48 8-bit
// image with a mask over the solid pane colour, next to QPainter compositing the same image over
// the same background in the same run (goal: within 2x); and replacing the edited frame of a
// playing 50-frame animation next to one still RenderPreview of that frame (goal: within 1.5x,
// whatever the number of frames).
#include "bench/bench_app.h"
#include "editors/model/iconeditor_preview.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace glint;

namespace {

// Sources are fixed patterns built before each loop, so making them stays out of the timings. Each
// benchmark is registered on its own, and a ratio comes from setting two reported times side by
// side; the pixels are not compared here. The two sides of a RenderPreview and QPainter pair draw
// the same source over the same grey, which Solid carries for one and Background repeats for the
// other, so both must change together.
const TPreviewBackground Solid{0, 0x333333, 0xFFFFFF};

void EnsureApp()
{
    bench::EnsureOffscreenApp<QGuiApplication>();
}

void Fill32(TBitmap& b)
{
    for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) {
            row[4 * x] = uint8_t(x * 5);
            row[4 * x + 1] = uint8_t(y * 3);
            row[4 * x + 2] = uint8_t(x + y);
            // The sum wraps to a byte, so this channel takes values from 0 to 255: x 40, y 10
            // gives 290, stored as 34.
            row[4 * x + 3] = uint8_t((x * 7 + y) & 0xFF);
        }
    }
}

struct Masked8 {
    TBitmap image{48, 48, pf8bit};
    TBitmap mask{48, 48, pf1bit};
    Masked8()
    {
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 48; ++x)
                image.ScanLine(y)[x] = uint8_t(x * 3 + y);
            // 0x5A is 01011010, so in every third row, from row 0, pixels 1, 3, 4 and 6 of each
            // eight have their mask bit set.
            for (int i = 0; i < mask.RowBytes(); ++i)
                mask.ScanLine(y)[i] = uint8_t(y % 3 ? 0x00 : 0x5A);
        }
    }
};

// Called anew in each iteration, since drawing again on a used ground would blend over pixels
// already blended.
QImage Background(int w, int h)
{
    QImage bg(w, h, QImage::Format_RGB32);
    bg.fill(QColor(0x33, 0x33, 0x33));
    return bg;
}

void BM_RenderPreview_256x256_32bit(benchmark::State& state)
{
    TBitmap image(256, 256, pf32bit), preview;
    Fill32(image);
    TPreviewSource source;
    source.Image = &image;
    for (auto _ : state) {
        RenderPreview(preview, source, Solid, 400, 400);
        benchmark::DoNotOptimize(preview.Bits());
    }
}
BENCHMARK(BM_RenderPreview_256x256_32bit);

void BM_QPainter_256x256_32bit(benchmark::State& state)
{
    EnsureApp();
    TBitmap image(256, 256, pf32bit);
    Fill32(image);
    const QImage picture = BitmapToQImage(image).convertToFormat(QImage::Format_ARGB32);
    for (auto _ : state) {
        QImage bg = Background(256, 256);
        QPainter p(&bg);
        p.drawImage(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(bg.bits());
    }
}
BENCHMARK(BM_QPainter_256x256_32bit);

void BM_RenderPreview_48x48_8bit(benchmark::State& state)
{
    Masked8 m;
    TBitmap preview;
    TPreviewSource source;
    source.Image = &m.image;
    source.Mask = &m.mask;
    for (auto _ : state) {
        RenderPreview(preview, source, Solid, 400, 400);
        benchmark::DoNotOptimize(preview.Bits());
    }
}
BENCHMARK(BM_RenderPreview_48x48_8bit);

void BM_QPainter_48x48_8bit(benchmark::State& state)
{
    EnsureApp();
    Masked8 m;
    // Converted before masking because setPixel on an indexed image would take 0 as a palette
    // index, not as a clear pixel.
    QImage picture = BitmapToQImage(m.image).convertToFormat(QImage::Format_ARGB32);
    // The mask is read with the leftmost pixel in the top bit: in row 0, x 11 takes byte 1 shifted
    // by 4, and 0x5A >> 4 is 5, an odd number, so the pixel is cleared.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if ((m.mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1)
                picture.setPixel(x, y, 0);
    for (auto _ : state) {
        QImage bg = Background(48, 48);
        QPainter p(&bg);
        p.drawImage(0, 0, picture);
        p.end();
        benchmark::DoNotOptimize(bg.bits());
    }
}
BENCHMARK(BM_QPainter_48x48_8bit);

void BM_ReplacePlayingFrame_50Frames(benchmark::State& state)
{
    EnsureApp();
    TBitmap frame(32, 32, pf32bit);
    Fill32(frame);
    std::vector<TPreviewFrame> frames(50);
    for (auto& f : frames)
        f = {PreviewFramePicture(frame, nullptr, 0x333333), 100};
    int at = 0;
    for (auto _ : state) {
        // Just this entry is rebuilt and the other 49 stay as they are, so the work does not grow
        // with the list.
        frames[size_t(at)].Picture = PreviewFramePicture(frame, nullptr, 0x333333);
        // 17 and 50 share no factor, so the walk 0, 17, 34, 1, 18 and on reaches all 50 frames
        // before repeating.
        at = (at + 17) % 50;
        benchmark::DoNotOptimize(frames[0].Picture.constBits());
    }
}
BENCHMARK(BM_ReplacePlayingFrame_50Frames);

void BM_RenderPreview_StillFrame(benchmark::State& state)
{
    // The same 32 x 32 content as in the frame replacement, so the two times can be compared.
    TBitmap frame(32, 32, pf32bit), preview;
    Fill32(frame);
    TPreviewSource source;
    source.Image = &frame;
    for (auto _ : state) {
        RenderPreview(preview, source, Solid, 400, 400);
        benchmark::DoNotOptimize(preview.Bits());
    }
}
BENCHMARK(BM_RenderPreview_StillFrame);

} // namespace
