// The editor's edit step beside the same work done with QImage and QPainter in the same run:
// - 200 pencil strokes, each its own undo step, on a 256 x 256 image that the file stores as PNG,
//   against 200 rounds of "copy the picture for undo, fill the same pixels" on a QImage;
// - open the 10-image icon file as the editor does, go to its 256 image, draw one stroke, save to a
//   file; against Qt's ICO reader decoding all ten pictures of the file, QPainter drawing the same
//   stroke, Qt's writer writing the ten pictures to a file.
// Qt works in its own fast format, premultiplied ARGB. Both sides' pictures are compared before
// anything is timed. The counters give ours / Qt.
#include "bench/ten_icon.h"
#include "canvas/icobox.h"
#include "canvas/icoreplay.h"
#include "canvas/icotools.h"
#include "editors/uIcon_import.h"
#include "iconformats/AdvancedIcon.h"
#include "iconformats/iconproject.h"
#include "platform/Streams.h"
#include "platform/TBitmap.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>
#include <deque>
#include <memory>
#include <vector>

using namespace glint;

namespace {

// The thread's CPU time: on a busy machine the wall clock mostly measures the wait for a core.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};
double Seconds(double a, double b) { return b - a; }

constexpr int Steps = 200;
constexpr int StrokeLength = 4;
const QRgb StrokeColor = qRgba(0, 0, 255, 255);

// The stroke of step i: a horizontal run of StrokeLength pixels.
QPoint StrokeStart(int i, int side) { return {(i * 13) % (side - StrokeLength), (i * 7) % side}; }

QString StrokeScript(int steps, int side)
{
    QString script = QStringLiteral("mode 4\ncolor a 0000FF\n");
    for (int i = 0; i < steps; ++i) {
        const QPoint p = StrokeStart(i, side);
        const int end = p.x() + StrokeLength - 1;
        script += QStringLiteral("down %1 %2\nmove %3 %2\nup %3 %2\n").arg(p.x()).arg(p.y()).arg(end);
    }
    return script;
}

using QtHistory = std::deque<QImage>;

void QtStroke(QImage& picture, int i, QtHistory& history)
{
    // The undo copy of the picture, as each of our steps takes one, as many kept as our history keeps.
    history.push_back(picture.copy());
    if (int(history.size()) > TUndoList::DefaultCapacity)
        history.pop_front();
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QPoint p = StrokeStart(i, picture.width());
    painter.fillRect(p.x(), p.y(), StrokeLength, 1, QColor::fromRgba(StrokeColor));
}

// One 256 x 256 32-bit image stored as PNG, as a file holds it.
const QByteArray& PackedIcon()
{
    static const QByteArray bytes = [] {
        TAdvancedIcon icon;
        TBitmap b(256, 256, pf32bit);
        bench::PaintTestPicture(b);
        icon.Images().AddBitmap(b, nullptr);
        icon.Images()[0]->Packed = true;
        TMemoryStream s;
        icon.SaveToStream(s);
        return s.Bytes();
    }();
    return bytes;
}

QImage FirstQtPicture(const QByteArray& bytes)
{
    return bench::QtDecodeAll(bytes).front().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Editing {
    TAdvancedIcon icon;
    TibDrawBox box;
    std::unique_ptr<TCanvasTools> tools;
    explicit Editing(const QByteArray& bytes)
    {
        TSpanStream s(bytes);
        icon.LoadFromStream(s);
        box.SetSubIcon(icon.Images()[0]);
        tools = std::make_unique<TCanvasTools>(box);
    }
    ~Editing() { box.SetSubIcon(nullptr); }
};

void BM_PencilStepsVsQPainter(benchmark::State& state)
{
    const QByteArray& bytes = PackedIcon();
    const QString script = StrokeScript(Steps, 256);
    {
        Editing ours(bytes);
        PlayToolScript(*ours.tools, script);
        QImage qt = FirstQtPicture(bytes);
        QtHistory history;
        for (int i = 0; i < Steps; ++i)
            QtStroke(qt, i, history);
        const QString differs = bench::DiffPictures(bench::ToQImage(*ours.box.CurrentImage()), qt);
        if (!differs.isEmpty() || ours.box.ChangeCount != Steps) {
            state.SkipWithError(qPrintable("the strokes disagree: " + differs));
            return;
        }
    }
    double tOurs = 0, tQt = 0;
    for (auto _ : state) {
        auto ours = std::make_unique<Editing>(bytes);
        QImage qt = FirstQtPicture(bytes);
        QtHistory history;
        const auto t0 = Clock::now();
        PlayToolScript(*ours->tools, script);
        const auto t1 = Clock::now();
        for (int i = 0; i < Steps; ++i)
            QtStroke(qt, i, history);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(qt.constBits());
        tOurs += Seconds(t0, t1);
        tQt += Seconds(t1, t2);
    }
    state.counters["ours_ms"] = benchmark::Counter(tOurs * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(tQt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = tQt > 0 ? tOurs / tQt : 0;
}
BENCHMARK(BM_PencilStepsVsQPainter)->Unit(benchmark::kMillisecond);


constexpr int EditedImage = 9; // the 256 image, stored as PNG

// Open, the 256 image into the canvas, one stroke, save to path.
void OursOpenEditSave(const QString& path)
{
    TIconProject project;
    TibDrawBox box;
    OpenEditorFile(project, TEditorType::Icon, bench::TenImageIconPath(), 0, 0, TImportQuestions{});
    box.SetSubIcon(project.Icon().Images()[0]);
    box.SetSubIcon(project.Icon().Images()[EditedImage]);
    TCanvasTools tools(box);
    PlayToolScript(tools, StrokeScript(1, 256));
    box.StoreSubIcon();
    project.Icon().SaveToFile(path);
    box.SetSubIcon(nullptr);
}

// Qt's writer writes one picture an icon: the ten go one behind the other into the one file.
std::vector<QImage> QtOpenEditSave(const QString& path)
{
    std::vector<QImage> pictures;
    {
        QImageReader reader(bench::TenImageIconPath(), "ico");
        for (int i = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i)
            pictures.push_back(reader.read());
    }
    QImage& edited = pictures[EditedImage];
    edited = edited.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QtHistory history;
    QtStroke(edited, 0, history);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (const QImage& picture : pictures)
        QImageWriter(&file, "ico").write(picture);
    return pictures;
}

void BM_OpenEditSaveVsQt(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.ico")), qtSaved = dir.filePath(QStringLiteral("qt.ico"));
    OursOpenEditSave(saved);
    QFile file(saved);
    file.open(QIODevice::ReadOnly);
    const QByteArray written = file.readAll();
    const QString differs = bench::SamePictures(bench::OursDecodeAll(written), QtOpenEditSave(qtSaved));
    if (!differs.isEmpty()) {
        state.SkipWithError(qPrintable("the saved icons disagree: " + differs));
        return;
    }
    double tOurs = 0, tQt = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        OursOpenEditSave(saved);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(QtOpenEditSave(qtSaved));
        const auto t2 = Clock::now();
        tOurs += Seconds(t0, t1);
        tQt += Seconds(t1, t2);
    }
    state.counters["ours_ms"] = benchmark::Counter(tOurs * 1000, benchmark::Counter::kAvgIterations);
    state.counters["qt_ms"] = benchmark::Counter(tQt * 1000, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = tQt > 0 ? tOurs / tQt : 0;
}
BENCHMARK(BM_OpenEditSaveVsQt)->Unit(benchmark::kMillisecond);

} // namespace
