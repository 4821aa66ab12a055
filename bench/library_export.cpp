// Library batches on 1,000 items of three 32-bit images (16, 32 and 48 pixels): every image
// exported as a PNG file in this process next to icotool extracting the same images from the same
// items saved as ICO files beforehand, as a whole process, in the same run, after checking that
// icotool writes the pictures our export writes (bench/batch_export compares whole processes of
// both with a ratio); and one
// Hue/Saturation pass over all images next to the bare routine on the same bitmaps (goal: the
// loop's taking out and putting back within 1.5x of the routine).
#include "bench/smoke.h"
#include "bench/bench_app.h"
#include "bench/compare.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/imageadjust.h"
#include "iconformats/iconimage.h"
#include "graphics/bitmapops.h"
#include "libraries/model/library_export.h"
#include "libraries/model/library_imageops.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace glint;

namespace {

const int Items = bench::Scale(1000, 50);


std::unique_ptr<TIconList> Library()
{
    auto list = std::make_unique<TIconList>();
    for (int k = 0; k < Items; ++k) {
        auto icon = std::make_unique<TIcon>();
        for (int side : {16, 32, 48})
            icon->Images().AddBitmap(*bench::RampPicture(side, k), nullptr, 0);
        icon->Selected = true;
        list->AddIcon(QStringLiteral("item%1").arg(k), std::move(icon));
    }
    return list;
}

const TIconList& Shared()
{
    static const std::unique_ptr<TIconList> list = Library();
    return *list;
}

void ExportPng(benchmark::State& state)
{
    const TIconList& items = Shared();
    TExportSettings s;
    s.Format = QStringLiteral("png");
    s.UseResolution = true;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir out;
        s.Folder = out.path() + u'/';
        state.ResumeTiming();
        const TExportRun run = ExportLibraryItems(items, false, s, 0, {});
        if (run.Saved != Items * 3)
            state.SkipWithError("not every image was written");
    }
}

void IcotoolExtract(benchmark::State& state)
{
    QTemporaryDir icons;
    QStringList args{QStringLiteral("-x"), QStringLiteral("-o")};
    const int out = int(args.size());
    args << QString();
    const TIconList& items = Shared();
    for (int k = 0; k < items.Count(); ++k) {
        const QString path = icons.filePath(items.Name(k) + QStringLiteral(".ico"));
        items.GetIcon(k)->SaveToFile(path);
        args << path;
    }
    {
        // Before timing: icotool's pictures are the ones our export writes.
        QTemporaryDir ours, theirs;
        TExportSettings s;
        s.Format = QStringLiteral("png");
        s.UseResolution = true;
        s.Folder = ours.path() + u'/';
        ExportLibraryItems(items, false, s, 0, {});
        args[out] = theirs.path();
        QProcess p;
        p.start(QStringLiteral("icotool"), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) return state.SkipWithError("icotool failed (package icoutils)");
        const QString differs = bench::SameExportOutput(ours.path(), theirs.path(), Items * 3);
        if (!differs.isEmpty()) return state.SkipWithError(qPrintable("the pictures differ: " + differs));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        args[out] = target.path();
        state.ResumeTiming();
        QProcess p;
        p.start(QStringLiteral("icotool"), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("icotool failed (package icoutils)");
            break;
        }
    }
}

void HueSaturationPass(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto items = Library();
        state.ResumeTiming();
        ApplyToSelectedItems(*items, HueSaturationOp(30, -20, 10));
        benchmark::DoNotOptimize(items.get());
    }
}

void BareHueSaturation(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TBitmap>> pictures, masks;
        for (int k = 0; k < Items; ++k)
            for (int side : {16, 32, 48}) {
                pictures.push_back(bench::RampPicture(side, k));
                masks.push_back(std::make_unique<TBitmap>(side, side, pf1bit));
            }
        state.ResumeTiming();
        for (size_t i = 0; i < pictures.size(); ++i)
            AdjustHueSaturationLightness(*pictures[i], masks[i].get(), 30, -20, 10);
        benchmark::DoNotOptimize(pictures.data());
    }
}

} // namespace

BENCHMARK(ExportPng)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(IcotoolExtract)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(HueSaturationPass)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
BENCHMARK(BareHueSaturation)->Unit(benchmark::kMillisecond)->Iterations(glint::bench::Iters(3));
