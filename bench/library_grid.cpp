// The library grid over 1,000 items (16, 32, 48 and a PNG-packed 256 pixel image each) saved as
// a 32-bit ICL by our writer, shown at 48 px with captions:
// - Cold: opening the file in a library window plus one paint of every page, next to Qt decoding
//   each item's 48 px image from the item's ICO bytes and QPainter drawing it and its name into
//   the same cells (goal: within 1.5x).
// - Warm: another paint of every page (the drawn image boxes cached), next to QPainter drawing
//   cached pixmaps and the names into the same cells (goal: within 1.2x).
#include "bench/bench_app.h"
#include "bench/smoke.h"
#include "bench/ten_icon.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "program/wiring.h"
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"

#include <QApplication>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace glint;

namespace {

const int kItems = glint::bench::Scale(1000, 100);

void EnsureApp()
{
    bench::EnsureOffscreenApp<QApplication>();
}

// The cells as our grid lays them out, so that the reference paints the same pages.
struct TCells {
    QSize Viewport;
    int Columns = 1, ColWidth = 0, RowHeight = 0;
    QRect Image, Caption;
    int Pages = 0;
};

struct TFixture {
    QTemporaryDir dir;
    QTemporaryDir home;
    QString path;
    std::vector<QByteArray> ico;
    QStringList names;
    // The program's settings and services, as the program makes them.
    TGeneralSettings settings;
    TProgramServices services;
    std::unique_ptr<TMainWindow> main;
    TCells cells;

    TFixture()
    {
        EnsureApp();
        qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
        SetExceptionHandler([](const QString& m) { std::fprintf(stderr, "error: %s\n", qPrintable(m)); });
        settings.IconGrid.grIconSize = 48;
        settings.IconGrid.grCaption = true;
        settings.IconGrid.grFormats = false;
        RegisterAll(services, settings);
        TIconLibrary icl;
        for (int i = 0; i < kItems; ++i) {
            auto icon = std::make_unique<TIcon>();
            for (int side : {16, 32, 48, 256}) {
                TBitmap b(side, side, pf32bit);
                bench::PaintTestPicture(b);
                // Every item its own picture.
                b.ScanLine(0)[0] = uint8_t(i);
                icon->Images().AddBitmap(b, nullptr);
            }
            // Packed in place: the icon holds PNG data, so both the ICO bytes and the library
            // file carry the 256 px image as PNG (the packed flag alone leaves the library
            // writer writing bitmap data).
            icon->Images()[3]->PackPNG(*icon->Images()[3]);
            TMemoryStream s;
            icon->SaveToStream(s);
            ico.push_back(s.Bytes());
            names << QStringLiteral("Item %1").arg(i + 1);
            icl.Icons.AddIcon(names.back(), std::move(icon));
        }
        path = dir.filePath(QStringLiteral("bench.icl"));
        icl.Write32BitFile(path);
        main = std::make_unique<TMainWindow>(services, settings);
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main->resize(900, 700);
        main->show();
        QCoreApplication::processEvents();
        TLibraryWindow* lib = Open();
        const TLibraryGrid& grid = lib->Grid();
        cells.Viewport = grid.viewport()->size();
        cells.Columns = grid.Geometry.ColCount;
        cells.ColWidth = grid.Geometry.ColWidth;
        cells.RowHeight = grid.Geometry.RowHeight;
        const TRect& image = grid.Geometry.ImageRect;
        cells.Image = QRect(image.Left, image.Top, image.Right - image.Left, image.Bottom - image.Top);
        cells.Caption = QRect(0, image.Bottom + 2, cells.ColWidth, grid.Geometry.CaptionHeight);
        cells.Pages = PaintPages(lib->Grid());
        delete lib;
        QCoreApplication::processEvents();
    }
    TLibraryWindow* Open() { return dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(path)); }
    // Every page painted once, top to bottom; the number of pages.
    static int PaintPages(TLibraryGrid& grid)
    {
        QScrollBar* bar = grid.verticalScrollBar();
        int pages = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            grid.viewport()->repaint();
            ++pages;
            if (value >= bar->maximum())
                break;
        }
        return pages;
    }
    // The reference: the same pages into a picture of the viewport's size; draw paints one item's
    // image into its box.
    template <typename Draw>
    void PaintReference(Draw draw) const
    {
        QImage page(cells.Viewport, QImage::Format_ARGB32_Premultiplied);
        const int rowsPerPage = std::max(1, cells.Viewport.height() / cells.RowHeight);
        const int perPage = rowsPerPage * cells.Columns;
        for (int first = 0; first < kItems; first += perPage) {
            page.fill(QColor(0x33, 0x33, 0x33));
            QPainter p(&page);
            p.setPen(Qt::white);
            for (int i = first; i < std::min(kItems, first + perPage); ++i) {
                const QPoint cell((i - first) % cells.Columns * cells.ColWidth, (i - first) / cells.Columns * cells.RowHeight);
                draw(p, i, cells.Image.translated(cell));
                p.drawText(cells.Caption.translated(cell), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, names[i]);
            }
        }
    }
};

TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

// Qt's ICO reader: the 48 px image of the item.
QImage Decode48(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QImage image = reader.read();
        if (image.width() == 48)
            return image;
    }
    return {};
}

void BM_GridOpenAndPaintEveryPage(benchmark::State& state)
{
    TFixture& f = Fixture();
    for (auto _ : state) {
        TLibraryWindow* lib = f.Open();
        benchmark::DoNotOptimize(TFixture::PaintPages(lib->Grid()));
        state.PauseTiming();
        delete lib;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pages"] = f.cells.Pages;
}
BENCHMARK(BM_GridOpenAndPaintEveryPage)->Unit(benchmark::kMillisecond);

void BM_QtDecodeAndPaintEveryPage(benchmark::State& state)
{
    TFixture& f = Fixture();
    for (auto _ : state)
        f.PaintReference([&](QPainter& p, int i, const QRect& box) { p.drawImage(box.topLeft(), Decode48(f.ico[size_t(i)])); });
    state.counters["pages"] = f.cells.Pages;
}
BENCHMARK(BM_QtDecodeAndPaintEveryPage)->Unit(benchmark::kMillisecond);

void BM_GridPaintEveryPageWarm(benchmark::State& state)
{
    TFixture& f = Fixture();
    TLibraryWindow* lib = f.Open();
    TFixture::PaintPages(lib->Grid());
    for (auto _ : state)
        benchmark::DoNotOptimize(TFixture::PaintPages(lib->Grid()));
    delete lib;
    QCoreApplication::processEvents();
}
BENCHMARK(BM_GridPaintEveryPageWarm)->Unit(benchmark::kMillisecond);

void BM_QtPaintCachedPixmaps(benchmark::State& state)
{
    TFixture& f = Fixture();
    std::vector<QPixmap> pixmaps;
    for (const QByteArray& bytes : f.ico)
        pixmaps.push_back(QPixmap::fromImage(Decode48(bytes)));
    for (auto _ : state)
        f.PaintReference([&](QPainter& p, int i, const QRect& box) { p.drawPixmap(box.topLeft(), pixmaps[size_t(i)]); });
}
BENCHMARK(BM_QtPaintCachedPixmaps)->Unit(benchmark::kMillisecond);

} // namespace
