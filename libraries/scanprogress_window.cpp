// The progress window and the bracket of a library scan around it.
#include "libraries/scanprogress_window.h"
#include "appbase/appwindows.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"

#include "widgets/ownedwindows.h"

#include "ui_fmProgress.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace glint {


namespace {

int holders = 0;

uint32_t MonotonicMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return uint32_t(clock.elapsed());
}

QWidget* MainToolbarPanel(const TDocumentWindow& window)
{
    const TDocumentEnvironment* environment = window.Environment();
    return environment ? environment->ToolbarPanel() : nullptr;
}

} // namespace

TScanProgressWindow::TScanProgressWindow(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmProgress>())
{
    ui->setupUi(this);
    lbPathValue = ui->lbPathValue;
    lbFileValue = ui->lbFileValue;
    lbCountValue = ui->lbCountValue;
    btStop = ui->btStop;
    btHide = ui->btHide;
    btSkip = ui->btSkip;
    cbPause = ui->cbPause;
    tm = new QTimer(this);
    tm->setObjectName(QStringLiteral("tm"));
    tm->setInterval(1000);
    TickCount = MonotonicMilliseconds;
    // In front of its owner only: a stay-on-top window would hide the questions the program asks
    // meanwhile (their modal loop holds the scan), and other programs' windows too.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(543, 83);
    setModal(false);
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(btHide, &QPushButton::clicked, this, [this] { btHideClick(); });
    connect(btSkip, &QPushButton::clicked, this, [this] { btSkipClick(); });
    connect(tm, &QTimer::timeout, this, [this] { tmTimer(); });
    FormCreate();
    tm->start();
}

TScanProgressWindow::~TScanProgressWindow() = default;

void TScanProgressWindow::FormCreate()
{
    cbPause->move(287, 53);
}

void TScanProgressWindow::FormActivate()
{
    StopFlag = false;
    DoubleSkip = false;
}

void TScanProgressWindow::btStopClick()
{
    StopFlag = true;
}

void TScanProgressWindow::btHideClick()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            w->showMinimized();
}

void TScanProgressWindow::btSkipClick()
{
    SkipFlag = true;
    const uint32_t now = TickCount();
    // Unsigned: the difference stays right when the counter wraps.
    DoubleSkip = uint32_t(now - LastSkipTime) <= 1000;
    LastSkipTime = now;
}

void TScanProgressWindow::tmTimer()
{
    if (isVisible())
        raise();
}

void TScanProgressWindow::ShowSkip()
{
    btSkip->show();
    cbPause->move(btSkip->x() - cbPause->width() - 8, cbPause->y());
}

void TScanProgressWindow::Reset()
{
    StopFlag = false;
    lbPathValue->clear();
    lbFileValue->clear();
    lbCountValue->clear();
    cbPause->show();
}

void TScanProgressWindow::FitCaptions()
{
    constexpr int kCaptionLeft = 10, kCaptionWidth = 90, kGap = 2;
    int width = kCaptionWidth;
    for (QLabel* caption : {ui->lbPath, ui->lbFile, ui->lbFound})
        width = std::max(width, caption->sizeHint().width());
    for (QLabel* caption : {ui->lbPath, ui->lbFile, ui->lbFound})
        caption->resize(width, caption->height());
    const int left = kCaptionLeft + width + kGap;
    // The path and file values end where the design ends them; the count keeps its width.
    for (QLabel* value : {lbPathValue, lbFileValue})
        value->setGeometry(left, value->y(), value->geometry().right() + 1 - left, value->height());
    lbCountValue->move(left, lbCountValue->y());
}

bool TScanProgressWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    // A label whose text changed asks its parent for a new layout.
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show)
        FitCaptions();
    return QDialog::event(e);
}

void TScanProgressWindow::reject()
{
    btStop->click();
}

TScanProgressWindow& CreateProgressWindow(TAppWindows& windows, const QWidget* over)
{
    if (!windows.Progress) {
        windows.Progress = windows.Keep(new TScanProgressWindow);
        windows.Progress->setObjectName(QStringLiteral("fmProgress"));
        StandInFrontOfOwner(*windows.Progress);
        if (over && over->isVisible()) {
            CentreWindowOn(windows.Progress, over);
            // Owned by the window it is centred on, whichever window is active when it shows.
            if (QWindow* owner = over->window()->windowHandle()) {
                windows.Progress->winId();
                windows.Progress->windowHandle()->setTransientParent(owner);
            }
        }
    }
    return *windows.Progress;
}

void FreeProgressWindow(TAppWindows& windows)
{
    delete windows.Progress.data();
}

void HoldProgressWindow(QWidget* toolbar)
{
    if (holders++ == 0 && toolbar)
        toolbar->setEnabled(false);
}

void ReleaseProgressWindow(TAppWindows& windows, QWidget* toolbar)
{
    if (holders == 0 || --holders > 0)
        return;
    if (toolbar)
        toolbar->setEnabled(true);
    FreeProgressWindow(windows);
}

int ProgressWindowHolders()
{
    return holders;
}

// ---- the scan bracket of the library windows ----

void TLibraryOperations::StartScan()
{
    BeginLongOperation();
    // The progress window is the main window's: a library outside one scans without it.
    if (const TDocumentEnvironment* environment = window_.Environment()) {
        TAppWindows& windows = environment->KeptWindows();
        TScanProgressWindow& progress = CreateProgressWindow(windows, environment->MainWindow());
        if (!holdsProgress_) {
            const QPointer<QWidget> toolbar = MainToolbarPanel(window_);
            HoldProgressWindow(toolbar);
            progressOwner_ = &windows;
            holdsProgress_ = QObject::connect(&window_, &QObject::destroyed,
                                              [&windows, toolbar] { ReleaseProgressWindow(windows, toolbar); });
        }
        progress.Reset();
        progress.show();
    }
    window_.pnBar->setEnabled(false);
}

void TLibraryWindow::FinishScan()
{
    // A scan held by a scope object ends itself; a refused command's error leaves it running.
    if (scopes_ > 0)
        return;
    operations_->FinishScan();
}

void TLibraryOperations::FinishScan()
{
    if (holdsProgress_) {
        QObject::disconnect(holdsProgress_);
        holdsProgress_ = {};
        window_.pnBar->setEnabled(true);
        ReleaseProgressWindow(*progressOwner_, MainToolbarPanel(window_));
    }
    if (Busy())
        EndScan();
}

TLibraryWindow::TScan::TScan(TLibraryWindow& window) : window_(&window)
{
    window.Operations().StartScan();
    ++window.scopes_;
}

TLibraryWindow::TScan::~TScan()
{
    if (!window_)
        return;
    --window_->scopes_;
    window_->FinishScan();
}

} // namespace glint
