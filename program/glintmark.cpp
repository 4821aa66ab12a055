// The program: start-up alone.
#include "canvas/pixelcanvas_widget.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "iconformats/icon.h"
#include "iconformats/modulepieces.h"
#include "program/wiring.h"
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"
#include "platform/heap.h"
#include "platform/pixeldigest.h"
#include "platform/sessionbus.h"
#include "graphics/bitmapops.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_glyphs.h"
#include "appbase/appstate.h"
#include "appbase/services.h"
#include "appbase/grid_menu.h"
#include "appbase/model/settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <dlfcn.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// An image as other readers give it: straight ARGB, opaque except where the AND mask is set.
QImage Rgba(const glint::TIconImage& image)
{
    glint::TBitmap colour, mask;
    image.Render(nullptr, &colour, glint::ColorNone, &mask);
    QImage out = glint::BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    if (colour.PixelFormat() == glint::pf32bit)
        return out;
    const int width = out.width(), height = out.height(), maskWidth = mask.Width();
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uint8_t* m = y < mask.Height() ? mask.ScanLine(y) : nullptr;
        for (int x = 0; x < width; ++x) {
            const bool transparent = m && x < maskWidth && mask.PaletteColor((m[x >> 3] >> (7 - (x & 7))) & 1) != 0;
            row[x] = transparent ? 0 : (row[x] | 0xFF000000u);
        }
    }
    return out;
}

// Start-up measurement hook (GLINT_REPORT_SHOWN set): once a document is open for every file named
// on the command line and the one shown (the last) has painted its canvas, or its library grid
// holding items, and the frame is out, prints "shown images=N sizes=WxH,... pixels=DIGEST" of an
// editor's images (PixelDigest of each in turn; "shown library items=N" for a library; followed
// by " documents=N" when several are open) and quits, so
// that a benchmark can time launch to the first frame that shows the file from outside. With
// GLINT_REPORT_SHOWN=first a library reports its grid's first frame ("shown library first")
// instead, whatever it holds by then. With GLINT_REPORT_SHOWN=stop a library reports its first
// frame holding items while it still reads ("shown library reading items=N"; "shown library read
// items=N" and quits when the read ended before such a frame), waits for Esc, and
// reports how the window answered it: "stopped library items=N answer_ms=T", T the milliseconds
// from Esc reaching the program to its window painted without the Stop button and back in its
// event loop. With GLINT_REPORT_SHOWN=stay it reports as with 1 and goes on running, for a
// benchmark to work the window through the X server as a user does.
class TShownReporter : public QObject {
public:
    enum class TMode { Full, First, Stop, Stay };
    TShownReporter(glint::TMainWindow* main, TMode mode)
        : QObject(main), main_(main), first_(mode == TMode::First), stop_(mode == TMode::Stop), stay_(mode == TMode::Stay)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (stop_)
            return WatchStop(watched, event);
        // The paint is part of the window's update; the report runs after the update returns.
        if (!queued_ && event->type() == QEvent::Paint && Document() && ShowsFile(watched)) {
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] { Report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool WatchStop(QObject* watched, QEvent* event)
    {
        auto* library = main_->GetDocumentCount() > 0 ? dynamic_cast<glint::TLibraryWindow*>(main_->GetDocument(0)) : nullptr;
        if (!library || queued_)
            return false;
        const auto type = event->type();
        // Esc goes to the shortcut map first, then as a key press when nothing took it.
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && !escape_.isValid() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            escape_.start();
            if (!library->btStop->isVisible())
                QueueStopReport();
            return false;
        }
        if (type != QEvent::Paint || !watched->isWidgetType() ||
            !library->isAncestorOf(static_cast<QWidget*>(watched)))
            return false;
        if (escape_.isValid()) {
            if (!library->btStop->isVisible())
                QueueStopReport();
        } else if (!reading_ && watched == library->Grid().viewport() && library->ItemCount() > 0) {
            if (library->btStop->isVisible()) {
                reading_ = true;
                std::printf("shown library reading items=%d\n", library->ItemCount());
                std::fflush(stdout);
            } else if (!library->FileName.isEmpty()) {
                // Read whole before a frame showed it reading (the open is over once the window
                // holds its file name): nothing to stop.
                std::printf("shown library read items=%d\n", library->ItemCount());
                std::fflush(stdout);
                std::_Exit(0);
            }
        }
        return false;
    }

    // Runs once the paint's update has returned to the event loop.
    void QueueStopReport()
    {
        queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const glint::TLibraryView* library = main_->GetDocument(0)->LibraryView();
                std::printf("stopped library items=%d answer_ms=%lld\n", library ? library->ItemCount() : 0,
                            static_cast<long long>(escape_.elapsed()));
                std::fflush(stdout);
                std::_Exit(0);
            },
            Qt::QueuedConnection);
    }

    // The document shown once one is open for every file named; none before.
    glint::TDocumentWindow* Document() const
    {
        const qsizetype named = std::max<qsizetype>(1, main_->CommandLine.size());
        return main_->GetDocumentCount() >= named ? main_->ActiveChild.data() : nullptr;
    }

    // Whether watched is the viewport that shows the document's file.
    bool ShowsFile(QObject* watched) const
    {
        glint::TDocumentWindow* document = Document();
        if (auto* editor = dynamic_cast<glint::TIconEditorWindow*>(document))
            return watched == editor->Canvas().viewport();
        if (auto* library = dynamic_cast<glint::TLibraryWindow*>(document))
            return (first_ || library->ItemCount() > 0) && watched == library->Grid().viewport();
        return false;
    }

    void Report()
    {
        glint::TDocumentWindow* document = Document();
        auto* editor = dynamic_cast<glint::TIconEditorWindow*>(document);
        // A library fills while its file is read, painting as it goes: its open is over once it
        // holds its file name, and it paints again then.
        if (!editor && first_) {
            std::printf("shown library first\n");
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (!document || (!editor && document->FileName.isEmpty())) {
            queued_ = false;
            return;
        }
        QString sizes;
        int count = 0;
        if (editor) {
            const glint::TIconImageList& images = editor->Icon().Images();
            count = images.Count();
            quint64 digest = 0xCBF29CE484222325ull;
            for (int i = 0; i < count; ++i) {
                sizes += QStringLiteral("%1%2x%3").arg(i ? "," : "").arg(images[i]->GetWidth()).arg(images[i]->GetHeight());
                digest = glint::PixelDigest(Rgba(*images[i]), digest);
            }
            std::printf("shown images=%d sizes=%s pixels=%016llx", count, qPrintable(sizes), static_cast<unsigned long long>(digest));
        } else {
            const glint::TLibraryView* library = document->LibraryView();
            std::printf("shown library items=%d", library ? library->ItemCount() : 0);
        }
        if (const int documents = main_->GetDocumentCount(); documents > 1)
            std::printf(" documents=%d", documents);
        std::printf("\n");
        std::fflush(stdout);
        if (stay_) {
            QCoreApplication::instance()->removeEventFilter(this);
            return;
        }
        // No settings written, no close question: the process only measured its start.
        std::_Exit(0);
    }

    glint::TMainWindow* main_;
    bool first_;
    bool stop_;
    bool stay_;
    bool queued_ = false;
    bool reading_ = false;
    QElapsedTimer escape_;
};

// The heap's huge-page reserve is laid out a second after the main window painted its first frame
// with the file it opened (or without, when it opened none): laid out before, the start-up's own
// allocations would touch its huge pages and make the first frame cost 1.5 MB more resident
// memory; after, the work that follows still gets them.
class TReserveHeapAfterFirstFrame : public QObject {
public:
    explicit TReserveHeapAfterFirstFrame(glint::TMainWindow* main) : QObject(main), main_(main) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->window() != main_ ||
            (main_->GetDocumentCount() > 0 && !main_->GetDocument(0)->isAncestorOf(widget)))
            return false;
        QCoreApplication::instance()->removeEventFilter(this);
        // A second on: the frame may take a few passes of painting, and what a user does first
        // takes longer than that to choose.
        QTimer::singleShot(1000, this, [this] {
            glint::ReserveHeap();
            glint::KeepPixelScratch(true);
            deleteLater();
        });
        return false;
    }

private:
    glint::TMainWindow* main_;
};

// SIGTERM ends the program as leaving it does, without questions: the long operations of every
// document stop, the event loops end, and the windows and temporary folders go. Killed at once,
// the program would leave its temporary folders behind. A second SIGTERM kills at once.
int termPipe[2] = {-1, -1};
constexpr int kTerminatedExit = 128 + SIGTERM;

void OnTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(termPipe[1], &byte, 1);
}

void EndOnTerminateSignal(glint::TMainWindow* main)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, termPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, main);
    QObject::connect(notifier, &QSocketNotifier::activated, main, [main, notifier] {
        notifier->setEnabled(false);
        for (int i = 0; i < main->GetDocumentCount(); ++i)
            main->GetDocument(i)->RequestStop();
        QCoreApplication::exit(kTerminatedExit);
        // Once more from the main loop, should the signal come before that loop runs.
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(kTerminatedExit); }, Qt::QueuedConnection);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    ::sigaction(SIGTERM, &action, nullptr);
}

// Qt's font database loads fontconfig's configuration and font list when the main window first
// measures a text, a fifth of the start-up's work: it is loaded on another core meanwhile, while
// the application and the commands are made. fontconfig comes with Qt's GUI library (looked up,
// not linked: a Qt without it leaves nothing to load); its start is safe on any thread.
class TFontConfigLoad {
public:
    TFontConfigLoad()
    {
        using TInit = int (*)();
        if (auto* init = reinterpret_cast<TInit>(::dlsym(RTLD_DEFAULT, "FcInit")))
            thread_ = std::thread([init] { init(); });
    }
    ~TFontConfigLoad() { Wait(); }
    TFontConfigLoad(const TFontConfigLoad&) = delete;
    TFontConfigLoad& operator=(const TFontConfigLoad&) = delete;
    // Before the first text is measured: two loads at once would both do the work.
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before anything else: no window, no settings.
    if (glint::HandleUninstallSwitch(arguments))
        return 0;
    glint::SettleHeap(false);
    // The start decodes a few pictures once: what it frees is not kept for more until the heap's
    // reserve is laid out after the first frame.
    glint::KeepPixelScratch(false);
    TFontConfigLoad fonts;
    // Outlive the application and with it the main window. The settings are the program's one
    // set: the main window reads them from the settings file at its first showing, hands them to
    // what it makes and writes them back when it closes.
    glint::TProgramServices services;
    glint::TGeneralSettings settings;
    // Qt's accessibility bridge asks for the session bus while the main window is built; where
    // none can be found, it is told so at once (the variable goes once the window stands).
    std::optional<glint::TNoSessionBusSearch> noBusSearch(std::in_place);
    glint::TGlintApplication app(argc, argv);
    // Qt's own options (-platform, ...) are gone from the arguments now.
    arguments = app.arguments().mid(1);
    // The first file named is read on other cores while the window is built, when it is a module
    // (not before the application: Qt takes the first thread that uses it for its main thread).
    for (const QString& argument : arguments)
        if (QFileInfo(argument).isFile()) {
            glint::StartModuleReadAhead(argument);
            break;
        }
    // The toolbar and menu strips, likewise, while this thread waits for the fonts.
    glint::TMainGlyphs::StartReadAhead();
    glint::RegisterAll(services, settings);
    fonts.Wait();
    auto* main = new glint::TMainWindow(services, settings);
    noBusSearch.reset();
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->CommandLine = arguments;
    glint::CreateGridMenu(main->KeptWindows());
    QPointer<TShownReporter> reporter;
    if (qEnvironmentVariableIsSet("GLINT_REPORT_SHOWN")) {
        const QByteArray mode = qgetenv("GLINT_REPORT_SHOWN");
        reporter = new TShownReporter(main, mode == "first"  ? TShownReporter::TMode::First
                                            : mode == "stop" ? TShownReporter::TMode::Stop
                                            : mode == "stay" ? TShownReporter::TMode::Stay
                                                             : TShownReporter::TMode::Full);
        app.installEventFilter(reporter);
    }
    app.installEventFilter(new TReserveHeapAfterFirstFrame(main));
    EndOnTerminateSignal(main);
    const QPointer<glint::TMainWindow> kept(main);
    main->RestoreMaximized();
    main->show();
    const int code = app.exec();
    // Left by SIGTERM rather than closed: the main window goes before the application, and the
    // reporter, which watches its events, before it.
    if (code == kTerminatedExit) {
        delete reporter.data();
        delete kept.data();
    }
    return code;
}
