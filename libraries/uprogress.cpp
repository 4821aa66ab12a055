// The progress window and the bracket of a library scan around it.
#include "libraries/uprogress.h"

#include "libraries/ulib.h"
#include "libraries/ulib_operations.h"
#include "shell/Main.h"

#include "ui_fmProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace glint {

// Shows one shared progress window while library windows scan, and keeps the main toolbar disabled
// meanwhile. Each scanning window takes one hold: the first hold disables the toolbar, the last
// release enables it again and deletes the progress window. The Stop and Skip buttons only set
// flags; they end nothing themselves. StartScan and FinishScan bracket a scan, and a TScan object
// does the same for a scope, with nested scopes finishing when the outermost one ends.
QPointer<TfmProgress> fmProgress;

namespace {

// Outstanding holds; never below zero, because a release without a hold returns early.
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

// The main window's own toolbar panel (library windows have one of the same name).
QWidget* MainToolbarPanel()
{
    if (!fmMain)
        return nullptr;
    for (QWidget* panel : fmMain->findChildren<QWidget*>(QStringLiteral("pnBar"))) {
        bool inDocument = false;
        for (QWidget* w = panel->parentWidget(); w && w != fmMain; w = w->parentWidget())
            if (qobject_cast<TfmChildAbstract*>(w))
                inDocument = true;
        if (!inDocument)
            return panel;
    }
    return nullptr;
}

} // namespace

TfmProgress::TfmProgress(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmProgress>())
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
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size has to be fixed before FormCreate, which centres the window by its rect().
    setFixedSize(543, 83);
    setModal(false);
    connect(btStop, &QPushButton::clicked, this, [this] { btStopClick(); });
    connect(btHide, &QPushButton::clicked, this, [this] { btHideClick(); });
    connect(btSkip, &QPushButton::clicked, this, [this] { btSkipClick(); });
    connect(tm, &QTimer::timeout, this, [this] { tmTimer(); });
    FormCreate();
    tm->start();
}

// Defined here, where Ui::fmProgress is a complete type, so that the owning pointer can delete it.
TfmProgress::~TfmProgress() = default;

void TfmProgress::FormCreate()
{
    cbPause->move(287, 53);
    // With the main window centred at (800, 500), the 543 by 83 dialog has its own centre at (271,
    // 41) and moves to (529, 459).
    if (parentWidget() == nullptr && fmMain && fmMain->isVisible())
        move(fmMain->geometry().center() - rect().center());
}

void TfmProgress::FormActivate()
{
    StopFlag = false;
    DoubleSkip = false;
}

void TfmProgress::btStopClick()
{
    StopFlag = true;
}

void TfmProgress::btHideClick()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            w->showMinimized();
}

void TfmProgress::btSkipClick()
{
    SkipFlag = true;
    // A skip at most 1000 ms after the previous one is a double skip: clicks at 5000 and 6000
    // qualify, 5000 and 6001 do not.
    const uint32_t now = TickCount();
    // Unsigned: the difference stays right when the counter wraps.
    DoubleSkip = uint32_t(now - LastSkipTime) <= 1000;
    LastSkipTime = now;
}

void TfmProgress::tmTimer()
{
    if (isVisible())
        raise();
}

void TfmProgress::ShowSkip()
{
    btSkip->show();
    cbPause->move(btSkip->x() - cbPause->width() - 8, cbPause->y());
}

void TfmProgress::Reset()
{
    StopFlag = false;
    lbPathValue->clear();
    lbFileValue->clear();
    lbCountValue->clear();
    cbPause->show();
}

bool TfmProgress::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(e);
}

// Escape arrives here. It counts as a press of Stop, and the base class is not called, so the
// window stays open.
void TfmProgress::reject()
{
    btStop->click();
}

TfmProgress& CreateProgressWindow()
{
    if (!fmProgress) {
        fmProgress = new TfmProgress;
        fmProgress->setObjectName(QStringLiteral("fmProgress"));
    }
    return *fmProgress;
}

void FreeProgressWindow()
{
    delete fmProgress.data();
    fmProgress = nullptr;
}

void HoldProgressWindow()
{
    if (holders++ == 0)
        if (QWidget* panel = MainToolbarPanel())
            panel->setEnabled(false);
}

void ReleaseProgressWindow()
{
    // With two holders the first release only lowers the count to 1; the second reaches 0 and goes
    // on to the toolbar and the window.
    if (holders == 0 || --holders > 0)
        return;
    if (QWidget* panel = MainToolbarPanel())
        panel->setEnabled(true);
    FreeProgressWindow();
}

int ProgressWindowHolders()
{
    return holders;
}

// ---- the scan bracket of the library windows ----

void TLibraryOperations::StartScan()
{
    BeginLongOperation();
    TfmProgress& progress = CreateProgressWindow();
    // A window holds once however often it starts a scan. The connection doubles as the "holding"
    // mark and gives the hold back if the window is destroyed in mid-scan.
    if (!window_.holdsProgress_) {
        HoldProgressWindow();
        window_.holdsProgress_ = QObject::connect(&window_, &QObject::destroyed, [] { ReleaseProgressWindow(); });
    }
    progress.Reset();
    progress.show();
    window_.pnBar->setEnabled(false);
}

void TfmLibBase::FinishScan()
{
    // A scan held by a scope object ends itself; a refused command's error leaves it running.
    if (scopes_ > 0)
        return;
    if (holdsProgress_) {
        // Disconnect before releasing, or destroying the window later would release a second time
        // and take another window's hold.
        disconnect(holdsProgress_);
        holdsProgress_ = {};
        pnBar->setEnabled(true);
        ReleaseProgressWindow();
    }
    if (operations_->Busy())
        operations_->EndScan();
}

TfmLibBase::TScan::TScan(TfmLibBase& window) : window_(&window)
{
    // Counted only after StartScan returns: if it throws, the destructor will not run to lower the
    // count.
    window.Operations().StartScan();
    ++window.scopes_;
}

TfmLibBase::TScan::~TScan()
{
    if (!window_)
        return;
    --window_->scopes_;
    window_->FinishScan();
}

} // namespace glint
