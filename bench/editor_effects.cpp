// Effects applied frame by frame as the animation editor applies them: the frame bound to the
// canvas, one edit step (undo snapshot, the routine, the image rebuilt into the frame), next to
// the bare routine on copies of the same frames in the same run, with Qt's grayscale conversion
// of the same frames as an outside reference. 50 frames of 32 x 32 and of 256 x 256; goal: the
// command path within 1.5x of the bare routine.
#include "bench/bench_app.h"
#include "canvas/model/pixelcanvas.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_effects.h"
#include "iconformats/icon.h"
#include "iconformats/imageadjust.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap_qt.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

using namespace glint;

namespace {

constexpr int Frames = 50;


std::unique_ptr<TIcon> Animation(int side)
{
    auto icon = std::make_unique<TIcon>();
    for (int k = 0; k < Frames; ++k)
        icon->Images().AddBitmap(*bench::RampPicture(side, k), nullptr, 0);
    return icon;
}

using TRoutine = std::function<void(TBitmap& image, TBitmap* mask)>;

const TRoutine Gray = [](TBitmap& image, TBitmap*) { GrayscaleBitmap(image); };
const TRoutine HueSat = [](TBitmap& image, TBitmap* mask) { AdjustHueSaturationLightness(image, mask, 30, -20, 10); };

void CommandPath(benchmark::State& state, const TRoutine& routine)
{
    const int side = int(state.range(0));
    std::unique_ptr<TIcon> icon;
    std::unique_ptr<TPixelCanvas> box;
    std::unique_ptr<TEditHistory> history;
    for (auto _ : state) {
        // One paused section a round, as the bare routine has: the previous round's canvas and
        // icon go, the next ones are made (each pause reads the process clock, which costs).
        state.PauseTiming();
        if (box)
            box->SetIconImage(nullptr);
        history.reset();
        box.reset();
        icon.reset();
        icon = Animation(side);
        box = std::make_unique<TPixelCanvas>();
        history = std::make_unique<TEditHistory>(*box);
        state.ResumeTiming();
        for (int k = 0; k < Frames; ++k) {
            box->SetIconImage(icon->Images().Get(k));
            box->Operate(QStringLiteral("Effect"), routine);
        }
        benchmark::DoNotOptimize(icon.get());
    }
}

void BareRoutine(benchmark::State& state, const TRoutine& routine)
{
    const int side = int(state.range(0));
    std::vector<std::unique_ptr<TBitmap>> frames;
    for (auto _ : state) {
        // The previous round's frames go while paused too, as the command side's icon does.
        state.PauseTiming();
        frames.clear();
        for (int k = 0; k < Frames; ++k)
            frames.push_back(bench::RampPicture(side, k));
        state.ResumeTiming();
        for (auto& frame : frames)
            routine(*frame, nullptr);
        benchmark::DoNotOptimize(frames.data());
    }
}

void BM_GrayscaleCommand(benchmark::State& state) { CommandPath(state, Gray); }
void BM_GrayscaleRoutine(benchmark::State& state) { BareRoutine(state, Gray); }
void BM_HueSaturationCommand(benchmark::State& state) { CommandPath(state, HueSat); }
void BM_HueSaturationRoutine(benchmark::State& state) { BareRoutine(state, HueSat); }

void BM_QtGrayscale(benchmark::State& state)
{
    const int side = int(state.range(0));
    std::vector<QImage> frames;
    for (int k = 0; k < Frames; ++k)
        frames.push_back(BitmapToQImage(*bench::RampPicture(side, k)));
    for (auto _ : state)
        for (const QImage& frame : frames) {
            QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
            benchmark::DoNotOptimize(grey.constBits());
        }
}

BENCHMARK(BM_GrayscaleCommand)->Arg(32)->Arg(256);
BENCHMARK(BM_GrayscaleRoutine)->Arg(32)->Arg(256);
BENCHMARK(BM_HueSaturationCommand)->Arg(32)->Arg(256);
BENCHMARK(BM_HueSaturationRoutine)->Arg(32)->Arg(256);
BENCHMARK(BM_QtGrayscale)->Arg(32)->Arg(256);

} // namespace
