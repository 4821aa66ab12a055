// The screenshot tool's canvas host.
#include "tools/shot/canvas_host.h"

#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cstdio>

namespace glint::shot {

// The seven leading spaces are the width of "usage: ", so the lines align under a first usage
// line. The options named here must be kept in step with those RunCanvasHost parses.
const char* CanvasHostUsage()
{
    return "       glint-shot -o DIR --canvas FILE [--image N] [--zoom N[,N...]] [--size WxH] [--pattern N]\n"
           "                  [--grid] [--large-grid] [--perspective] [--frame LEFT,TOP,RIGHT,BOTTOM [--move DX,DY]]\n"
           "                  [--mode N] [--color RRGGBB] [--press|--drag|--hover|--release X,Y ...] (one zoom)\n";
}

namespace {

// Handling one event often posts others, such as a layout that asks for a repaint, so one pass is
// not enough. Five passes of up to 20 ms bound the wait to about 100 ms, unless a single handler
// runs longer.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Every part must be a whole number: "1,4,8" gives 1, 4 and 8, while "1,,8" fails at the empty
// part and leaves 1 and 0 in the list. Empty text fails too, so a successful list has at least one
// number.
bool ParseInts(const QString& text, QChar separator, QList<int>& out)
{
    out.clear();
    for (const QString& part : text.split(separator)) {
        bool ok = false;
        out << part.toInt(&ok);
        if (!ok)
            return false;
    }
    return true;
}

// One mouse option from the command line. The kind is the option without its dashes, and the steps
// are replayed in the order given.
struct TMouseStep {
    QString Kind; // "press", "drag", "hover", "release"
    int X, Y;     // image pixels
};

// A left-button event at the middle of an image pixel's cell, as the mouse would give it.
void SendStep(TPixelCanvasWidget& canvas, const TMouseStep& step)
{
    const TPixelCanvas& box = canvas.Box();
    const TPoint c = box.Viewport().ImageToClient(step.X, step.Y);
    // Half the scale moves the point from the cell's corner to its middle, 4 pixels at zoom 8, so
    // that rounding cannot put it in a neighbouring pixel.
    const QPointF local(c.X + box.Viewport().Scale / 2, c.Y + box.Viewport().Scale / 2);
    const QPointF global = canvas.viewport()->mapToGlobal(local);
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    // Qt tells the button that caused an event from the buttons held during it. A move has no
    // causing button, a press counts its own button as held, and a release no longer does.
    Qt::MouseButtons held = step.Kind == QLatin1String("drag") ? Qt::LeftButton : Qt::NoButton;
    if (step.Kind == QLatin1String("press")) {
        type = QEvent::MouseButtonPress;
        button = Qt::LeftButton;
        held = Qt::LeftButton;
    } else if (step.Kind == QLatin1String("release")) {
        type = QEvent::MouseButtonRelease;
        button = Qt::LeftButton;
    }
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    // The event goes to the viewport, which is where a scroll area receives its mouse input. It is
    // handled before the call returns, so it can live on the stack.
    QCoreApplication::sendEvent(canvas.viewport(), &event);
    Settle();
}

} // namespace

// Returns 2 for bad options, 1 when the image cannot be loaded or a picture cannot be written, and
// 0 otherwise.
int RunCanvasHost(const QString& outFolder, const QString& file, const QStringList& options)
{
    int image = 0, style = 0, mode = 0;
    // An empty frame or move means the option was not given; the tests for four and two numbers
    // further down rely on this.
    QList<int> zooms{1}, size{480, 360}, frame, move;
    QList<TMouseStep> steps;
    bool colored = false;
    TColor colorA = 0;
    bool grid = false, largeGrid = false, perspective = false;
    for (int i = 0; i < options.size(); ++i) {
        const QString& o = options[i];
        // An option that needs a value but stands last matches no branch with a value and ends in
        // the final else as an error.
        const bool hasValue = i + 1 < options.size();
        bool ok = true;
        if (o == QLatin1String("--grid"))
            grid = true;
        else if (o == QLatin1String("--large-grid"))
            largeGrid = true;
        else if (o == QLatin1String("--perspective"))
            perspective = true;
        else if (o == QLatin1String("--image") && hasValue)
            image = options[++i].toInt(&ok);
        else if (o == QLatin1String("--pattern") && hasValue)
            style = options[++i].toInt(&ok);
        else if (o == QLatin1String("--zoom") && hasValue)
            ok = ParseInts(options[++i], u',', zooms);
        else if (o == QLatin1String("--size") && hasValue)
            ok = ParseInts(options[++i], u'x', size) && size.size() == 2;
        else if (o == QLatin1String("--frame") && hasValue)
            ok = ParseInts(options[++i], u',', frame) && frame.size() == 4;
        else if (o == QLatin1String("--move") && hasValue)
            ok = ParseInts(options[++i], u',', move) && move.size() == 2;
        else if (o == QLatin1String("--mode") && hasValue)
            mode = options[++i].toInt(&ok);
        else if (o == QLatin1String("--color") && hasValue) {
            const uint rgb = options[++i].toUInt(&ok, 16);
            colored = true;
            // Swaps red and blue, because a TColor has red in the lowest byte: FF8000 becomes
            // 0x0080FF.
            colorA = TColor(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        } else if ((o == QLatin1String("--press") || o == QLatin1String("--drag") || o == QLatin1String("--hover") ||
                    o == QLatin1String("--release")) &&
                   hasValue) {
            QList<int> xy;
            ok = ParseInts(options[++i], u',', xy) && xy.size() == 2;
            if (ok)
                steps.append({o.mid(2), xy[0], xy[1]});
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "glint-shot: bad canvas option %s\n", qPrintable(o));
            return 2;
        }
    }
    // The steps work on the live image, so a second zoom would replay them over the result of the
    // first.
    if (!steps.isEmpty() && zooms.size() != 1) {
        std::fprintf(stderr, "glint-shot: mouse steps take one zoom\n");
        return 2;
    }

    // Declared before the window, so it is destroyed after the canvas that is bound to one of its
    // images.
    TIcon icon;
    bool loaded = false;
    try {
        loaded = icon.LoadFromFile(file) || icon.LoadFromCursorFile(file);
    } catch (const Exception& e) {
        std::fprintf(stderr, "glint-shot: %s\n", qPrintable(e.Message()));
    }
    if (!loaded || image < 0 || image >= icon.Images().Count()) {
        std::fprintf(stderr, "glint-shot: no image %d in %s\n", image, qPrintable(file));
        return 1;
    }

    QWidget window;
    window.setObjectName(QStringLiteral("canvas"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* canvas = new TPixelCanvasWidget(&window);
    layout->addWidget(canvas);
    window.resize(size[0], size[1]);
    TPixelCanvas& box = canvas->Box();
    // The dotted lines the main window hands to every canvas.
    TBitmap dotsV, dotsH;
    MakeDotPattern(dotsV, 1, 2048, 0x808080, 0xC0C0C0);
    MakeDotPattern(dotsH, 2048, 1, 0x808080, 0xC0C0C0);
    box.Viewport().GridPatternV = &dotsV;
    box.Viewport().GridPatternH = &dotsH;
    box.SetIconImage(icon.Images().Get(image));
    box.Viewport().SetTransparencyStyle(style);
    box.Viewport().SetShowGrid(grid);
    box.Viewport().SetLargeGrid(largeGrid);
    box.Viewport().SetPerspectiveGrid(perspective);
    window.show();
    Settle();
    if (frame.size() == 4) {
        // Equal rectangles mean a selection that has not moved. With a move only the destination
        // shifts: frame 2,2,10,10 moved by 3,0 goes to 5,2,13,10, and the source still tells where
        // the pixels came from.
        box.Selection().DestRect = box.Selection().SourceRect = TRect{frame[0], frame[1], frame[2], frame[3]};
        box.Selection().FrameVisible = box.Selection().FrameActive = true;
        if (move.size() == 2) {
            // A floating selection: the frame's pixels lifted and moved.
            box.Selection().LiftSelection();
            box.Selection().DestRect = TRect{frame[0] + move[0], frame[1] + move[1], frame[2] + move[0], frame[3] + move[1]};
        }
        box.Viewport().UpdateLayout(nullptr, false);
    }
    const QString base = QFileInfo(file).completeBaseName();
    int status = 0;
    for (int zoom : zooms) {
        // The scale is held between 1 and 64, but the file name below keeps the number asked for:
        // zoom 100 is shot at 64 and saved as z100.
        box.Viewport().SetScale(std::clamp(zoom, 1, 64));
        Settle();
        if (!steps.isEmpty()) {
            // A tool at work: the shot shows its preview as the last step left it.
            if (colored)
                box.SetColorA(colorA);
            box.SetMode(TToolMode(mode));
            for (const TMouseStep& step : steps)
                SendStep(*canvas, step);
        }
        const QString path = QStringLiteral("%1/canvas-%2-z%3.png").arg(outFolder, base).arg(zoom);
        if (window.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "glint-shot: cannot write %s\n", qPrintable(path));
            // A failed picture does not stop the loop; the remaining zooms are still shot and the
            // failure shows in the exit status.
            status = 1;
        }
    }
    // The canvas borrows the two patterns, which are declared after the window and so destroyed
    // before it. Clearing the pointers keeps the canvas from reaching them while it is torn down.
    box.Viewport().GridPatternV = box.Viewport().GridPatternH = nullptr;
    return status;
}

} // namespace glint::shot
