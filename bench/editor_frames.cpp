// The animation window's Convert All Frames (32 x 32 32-bit to 8-bit) and Canvas Size (to
// 48 x 48) on 50 frames, next to ConvertImage and ResizeImageCanvas over the same 50 frames in
// the same run. Goal: within 1.3x.
#include "bench/bench_app.h"
#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/canvassize_dialog.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_panes.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/radiogroup.h"
#include "appbase/model/settings.h"
#include "dialogs/newimage_dialogs.h"

#include "ui_fmCanvasSize.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <memory>

using namespace glint;

namespace glint {
// The canvas-size routine under its own header's name would clash with the dialog's enum here.
void ResizeImageCanvasOf(const TBitmap& image, const TBitmap* mask, TBitmap& target, TBitmap* targetMask, int width,
                         int height, char horizontal, char vertical, int left, int top, int mode);
} // namespace glint

namespace {

constexpr int Frames = 50;

void EnsureApp()
{
    bench::EnsureOffscreenApp<QApplication>();
}

void Frame(TBitmap& b, int seed)
{
    b.SetPixelFormat(pf32bit);
    b.SetSize(32, 32);
    for (int y = 0; y < 32; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(b.ScanLine(y));
        for (int x = 0; x < 32; ++x)
            row[x] = uint32_t((x * 8 + seed) & 255) | uint32_t((y * 8) & 255) << 8 | uint32_t(seed * 5 & 255) << 16 |
                     uint32_t((x + y) % 7 ? 255 : 60) << 24;
    }
}

void Fill(TIconEditorWindow& window)
{
    // The canvas lets go of the image before the images are replaced.
    window.Canvas().Box().SetIconImage(nullptr);
    window.Project().Clear();
    for (int i = 0; i < Frames; ++i) {
        TBitmap b;
        Frame(b, i);
        window.Project().AddBitmap(b, nullptr, 0);
    }
    window.List().FillImageList();
    window.ShowIconImage(0);
}

// The settings the editor reads: the process's one set, as the program owns it.
TGeneralSettings& ProgramSettings()
{
    static TGeneralSettings settings;
    return settings;
}

std::unique_ptr<TIconEditorWindow> Window()
{
    EnsureApp();
    ProgramSettings().Images.ChooseInitalImageFormat = false; // no New Image question
    std::unique_ptr<TIconEditorWindow> window(TIconEditorWindow::MakeNew(TDocumentKind::Animation, ProgramSettings()));
    AnimateFrames = false;
    return window;
}

void BM_ConvertAllFrames(benchmark::State& state)
{
    auto window = Window();
    window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TNewImageDialog&>(d);
        form.pc->setCurrentWidget(form.tsWin);
        form.rgSize->SetItemIndex(2);
        form.rgColors->SetItemIndex(2);
        form.done(QDialog::Accepted);
        return form.result();
    };
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*window);
        state.ResumeTiming();
        window->Panes().ConvertImageFormat();
    }
}
BENCHMARK(BM_ConvertAllFrames)->Unit(benchmark::kMillisecond);

// The 50 frames the window holds, as bare bitmaps for the routines alone.
std::vector<std::unique_ptr<TBitmap>> MakeFrames()
{
    std::vector<std::unique_ptr<TBitmap>> frames;
    for (int i = 0; i < Frames; ++i) {
        frames.push_back(std::make_unique<TBitmap>());
        Frame(*frames.back(), i);
    }
    return frames;
}

void BM_ConvertImage_50Frames(benchmark::State& state)
{
    const std::vector<std::unique_ptr<TBitmap>> frames = MakeFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            TBitmap target, mask;
            ConvertImage(*f, nullptr, target, &mask, pf8bit, 32, 32, 1, 80, false, 0, nullptr, false);
            benchmark::DoNotOptimize(target.Bits());
        }
    }
}
BENCHMARK(BM_ConvertImage_50Frames)->Unit(benchmark::kMillisecond);

void BM_CanvasSizeAllFrames(benchmark::State& state)
{
    auto window = Window();
    window->DialogRunner = [](QDialog& d) {
        auto& form = static_cast<TCanvasSizeDialog&>(d);
        form.ui->edWidth->setValue(48);
        form.ui->edHeight->setValue(48);
        return int(QDialog::Accepted);
    };
    for (auto _ : state) {
        state.PauseTiming();
        Fill(*window);
        state.ResumeTiming();
        window->Panes().CanvasSize();
    }
}
BENCHMARK(BM_CanvasSizeAllFrames)->Unit(benchmark::kMillisecond);

void BM_ResizeImageCanvas_50Frames(benchmark::State& state)
{
    const std::vector<std::unique_ptr<TBitmap>> frames = MakeFrames();
    for (auto _ : state) {
        for (const auto& f : frames) {
            TBitmap target, mask;
            ResizeImageCanvasOf(*f, nullptr, target, &mask, 48, 48, 'C', 'C', 0, 0, 0);
            benchmark::DoNotOptimize(target.Bits());
        }
    }
}
BENCHMARK(BM_ResizeImageCanvas_50Frames)->Unit(benchmark::kMillisecond);

} // namespace
