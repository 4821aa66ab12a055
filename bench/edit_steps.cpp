// The editor's edit step beside the same work done with QImage and QPainter in the same run:
// - 200 pencil strokes, each its own undo step, on a 256 x 256 image that the file stores as PNG,
//   against 200 rounds of "copy the rows the step changes for undo, fill the same pixels" on a QImage;
// - open the 10-image icon file as the editor does, go to its 256 image, draw one stroke, save to a
//   file; against Qt's ICO reader decoding the same two pictures (the first, shown, and the 256
//   one), QPainter drawing the same stroke, and the same ten-image icon written (the untouched
//   images' stored bytes, the edited one a PNG by Qt's writer). The files are compared.
// Qt works in its own fast format, premultiplied ARGB. Both sides' pictures are compared before
// anything is timed; the stroke sides take turns at going first. The counters give ours / Qt.
#include "bench/ten_icon.h"
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/icoreplay.h"
#include "canvas/model/canvastools.h"
#include "editors/model/iconeditor_import.h"
#include "iconformats/icon.h"
#include "iconformats/iconproject.h"
#include "platform/endian.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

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

// The same strokes as the mouse gives them to the tools, once the script of none has chosen the
// tool and colour: reading a script's text is no part of an edit step.
void PlayStrokes(TCanvasTools& tools, int steps, int side)
{
    for (int i = 0; i < steps; ++i) {
        const QPoint p = StrokeStart(i, side);
        const TPoint start{p.x(), p.y()}, end{p.x() + StrokeLength - 1, p.y()};
        const TPoint a = tools.Box.Viewport().ImageToClient(start.X, start.Y);
        const TPoint b = tools.Box.Viewport().ImageToClient(end.X, end.Y);
        tools.Press(mbLeft, ssLeft, a.X, a.Y);
        tools.Move(0, b.X, b.Y);
        tools.Release(mbLeft, 0, b.X, b.Y);
    }
}

// Undo as ours keeps it: the rows a step changes, copied before it draws.
struct QtRowUndo {
    int y;
    QByteArray row;
};
using QtHistory = std::deque<QtRowUndo>;

void QtStroke(QImage& picture, int i, QtHistory& history)
{
    const QPoint p = StrokeStart(i, picture.width());
    // The stroke's one row, as many steps kept as our history keeps.
    history.push_back({p.y(), QByteArray(reinterpret_cast<const char*>(picture.constScanLine(p.y())),
                                         picture.bytesPerLine())});
    if (int(history.size()) > TUndoList::DefaultCapacity)
        history.pop_front();
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(p.x(), p.y(), StrokeLength, 1, QColor::fromRgba(StrokeColor));
}

// One 256 x 256 32-bit image stored as PNG, as a file holds it.
const QByteArray& PackedIcon()
{
    static const QByteArray bytes = [] {
        TIcon icon;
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
    TIcon icon;
    TPixelCanvas box;
    TEditHistory history{box};
    std::unique_ptr<TCanvasTools> tools;
    explicit Editing(const QByteArray& bytes)
    {
        TSpanStream s(bytes);
        icon.LoadFromStream(s);
        box.SetIconImage(icon.Images()[0]);
        tools = std::make_unique<TCanvasTools>(box);
    }
    ~Editing() { box.SetIconImage(nullptr); }
};

void BM_PencilStepsVsQPainter(benchmark::State& state)
{
    const QByteArray& bytes = PackedIcon();
    {
        Editing ours(bytes);
        PlayToolScript(*ours.tools, StrokeScript(Steps, 256));
        Editing played(bytes);
        PlayToolScript(*played.tools, StrokeScript(0, 256));
        PlayStrokes(*played.tools, Steps, 256);
        if (!bench::DiffPictures(bench::ToQImage(*ours.box.CurrentImage()), bench::ToQImage(*played.box.CurrentImage()))
                 .isEmpty()) {
            state.SkipWithError("the strokes played from the script and from the mouse disagree");
            return;
        }
        QImage qt = FirstQtPicture(bytes);
        QtHistory history;
        for (int i = 0; i < Steps; ++i)
            QtStroke(qt, i, history);
        const QString differs = bench::DiffPictures(bench::ToQImage(*ours.box.CurrentImage()), qt);
        if (!differs.isEmpty() || ours.history.ChangeCount() != Steps) {
            state.SkipWithError(qPrintable("the strokes disagree: " + differs));
            return;
        }
    }
    double tOurs = 0, tQt = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        auto ours = std::make_unique<Editing>(bytes);
        QImage qt = FirstQtPicture(bytes);
        QtHistory history;
        PlayToolScript(*ours->tools, StrokeScript(0, 256));
        const auto playOurs = [&] {
            const auto t0 = Clock::now();
            PlayStrokes(*ours->tools, Steps, 256);
            tOurs += Seconds(t0, Clock::now());
        };
        const auto playQt = [&] {
            const auto t0 = Clock::now();
            for (int i = 0; i < Steps; ++i)
                QtStroke(qt, i, history);
            tQt += Seconds(t0, Clock::now());
        };
        // Sides take turns at going first, so that neither always meets the warmer caches.
        if (oursFirst) {
            playOurs();
            playQt();
        } else {
            playQt();
            playOurs();
        }
        oursFirst = !oursFirst;
        benchmark::DoNotOptimize(qt.constBits());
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
    TPixelCanvas box;
    TEditHistory history(box);
    OpenEditorFile(project, TDocumentKind::Icon, bench::TenImageIconPath(), 0, 0, TImportQuestions{});
    box.SetIconImage(project.Icon().Images()[0]);
    box.SetIconImage(project.Icon().Images()[EditedImage]);
    TCanvasTools tools(box);
    PlayToolScript(tools, StrokeScript(1, 256));
    project.Icon().SaveToFile(path);
    box.SetIconImage(nullptr);
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

uint32_t U32(const QByteArray& b, qsizetype at) { return GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()) + at); }

// Image k's stored bytes in icon file bytes.
QByteArray StoredImage(const QByteArray& icon, int k)
{
    return icon.mid(qsizetype(U32(icon, 6 + 16 * k + 12)), qsizetype(U32(icon, 6 + 16 * k + 8)));
}

// The same work with Qt: the file read, the first image decoded (shown) and the 256 one (edited),
// the stroke drawn, and the same ten-image icon written: the untouched images' stored bytes as
// read, the edited one a PNG by Qt's writer.
QByteArray QtOpenEditSave(const QString& path)
{
    const QByteArray bytes = ReadAll(bench::TenImageIconPath());
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.jumpToImage(0);
    benchmark::DoNotOptimize(reader.read());
    reader.jumpToImage(EditedImage);
    // Straight alpha, as the file keeps it: premultiplied pixels would lose colour in faint pixels.
    QImage edited = reader.read().convertToFormat(QImage::Format_ARGB32);
    QtHistory history;
    QtStroke(edited, 0, history);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QImageWriter(&png, "png").write(edited);
    const int count = GetU16LE(reinterpret_cast<const uint8_t*>(bytes.constData()) + 4);
    QByteArray head = bytes.left(6), body;
    for (int k = 0; k < count; ++k) {
        const QByteArray data = k == EditedImage ? png.data() : StoredImage(bytes, k);
        head += bytes.mid(6 + 16 * k, 8);
        for (uint32_t v : {uint32_t(data.size()), uint32_t(6 + 16 * count + body.size())})
            for (int b = 0; b < 4; ++b)
                head += char(v >> (8 * b));
        body += data;
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(head + body);
    return head + body;
}

// Empty when both files hold ten images that Qt decodes to the same pictures, the untouched ones
// with the same stored bytes and the edited one as PNG; else what differs first.
QString SameIconFiles(const QByteArray& ours, const QByteArray& qt)
{
    const std::vector<QImage> a = bench::QtDecodeAll(ours), b = bench::QtDecodeAll(qt);
    if (a.size() != 10 || b.size() != 10)
        return QStringLiteral("%1 images against Qt's %2").arg(a.size()).arg(b.size());
    for (int k = 0; k < 10; ++k) {
        const QString differs = bench::DiffPictures(a[size_t(k)], b[size_t(k)]);
        if (!differs.isEmpty())
            return QStringLiteral("image %1: %2").arg(k).arg(differs);
        const QByteArray x = StoredImage(ours, k), y = StoredImage(qt, k);
        if (k == EditedImage ? !x.startsWith("\x89PNG") || !y.startsWith("\x89PNG") : x != y)
            return QStringLiteral("image %1 is stored differently").arg(k);
    }
    return {};
}

void BM_OpenEditSaveVsQt(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.ico")), qtSaved = dir.filePath(QStringLiteral("qt.ico"));
    OursOpenEditSave(saved);
    const QString differs = SameIconFiles(ReadAll(saved), QtOpenEditSave(qtSaved));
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
