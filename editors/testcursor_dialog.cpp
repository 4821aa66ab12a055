/*
 * Shows cursor frames over a panel of controls and lets the user draw on a picture there.
 * TestCursor writes the document to bytes, LoadTestCursor turns them into frames, and SetFrames
 * starts the play. From then on ShowFrame sets one frame's cursor and starts the timer, whose
 * timeout calls ShowFrame for the next.
 */
#include "editors/testcursor_dialog.h"

#include "appbase/texts_ui.h"

#include "ui_fmTestCursor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace glint {

TTestCursorDialog::TTestCursorDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmTestCursor>())
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(372, 248);
    connect(ui->btClose, &QPushButton::clicked, this, &QDialog::reject);
    timer_ = new QTimer(this);
    // Single shot, because each frame restarts the timer with its own delay.
    timer_->setSingleShot(true);
    // Wraps from the last frame to the first. The timer runs with two or more frames, so the
    // division is never by zero.
    connect(timer_, &QTimer::timeout, this, [this] { ShowFrame((current_ + 1) % int(frames_.size())); });
    ApplyLanguageToForm(this);
    FormCreate();
}

TTestCursorDialog::~TTestCursorDialog() = default;

void TTestCursorDialog::FormCreate()
{
    // Sets the size that DrawTestPicture reads back from Picture, so it has to come first.
    Picture = QImage(ui->im->size(), QImage::Format_RGB32);
    DrawTestPicture();
    ui->im->installEventFilter(this);
}

void TTestCursorDialog::DrawTestPicture()
{
    Picture = TestCursorPicture(Picture.width(), Picture.height());
    ui->im->setPixmap(QPixmap::fromImage(Picture));
}

bool TTestCursorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != ui->im)
        return QDialog::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Presses and moves on the picture are consumed below, even when the left button is not
    // involved.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove)
        return QDialog::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    QPainter p(&Picture);
    p.setPen(Qt::red);
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return true;
        p.drawPoint(at);
    } else {
        if (!(mouse->buttons() & Qt::LeftButton))
            return true;
        p.drawLine(pen_, at);
    }
    // The end of this stroke is where the next move's line begins, so a drag gives a connected
    // line.
    pen_ = at;
    p.end();
    ui->im->setPixmap(QPixmap::fromImage(Picture));
    return true;
}

void TTestCursorDialog::SetFrames(std::vector<TTestCursorFrame> frames)
{
    frames_ = std::move(frames);
    current_ = 0;
    // Stops the old animation, so its timeout cannot advance the new frames.
    timer_->stop();
    if (frames_.empty()) {
        SetTestPanelCursor(*this, QCursor(Qt::ArrowCursor));
        return;
    }
    ShowFrame(0);
}

void TTestCursorDialog::ShowFrame(int index)
{
    current_ = index;
    const TTestCursorFrame& f = frames_[size_t(index)];
    SetTestPanelCursor(*this, QCursor(QPixmap::fromImage(f.Picture), f.HotSpot.x(), f.HotSpot.y()));
    // A lone frame starts no timer. A delay of 0 is raised to 1 ms.
    if (frames_.size() > 1)
        timer_->start(std::max(1, f.DelayMs));
}

void SetTestPanelCursor(TTestCursorDialog& form, const QCursor& cursor)
{
    form.ui->pnTest->setCursor(cursor);
    // The parts of a control that set a cursor of their own (the memo's text area, its I-beam)
    // are the control too; a drop-down list's pop-up is a window of its own and keeps its arrow.
    for (QWidget* widget : form.ui->pnTest->findChildren<QWidget*>())
        if (!widget->isWindow())
            widget->setCursor(cursor);
}

namespace {

void ShowTest(const QByteArray& data, const TDialogRunner& runner)
{
    TTestCursorDialog form(QApplication::activeWindow());
    form.SetFrames(LoadTestCursor(data, TestCursorSide));
    ExecDialog(form, runner);
}

} // namespace

// The bytes are written before ShowTest builds the form, so a writer's exception leaves no window
// behind.
void TestCursor(const TIcon& icon, const TDialogRunner& runner) { ShowTest(WriteTestCursor(icon), runner); }
void TestCursor(const TAniProject& project, const TDialogRunner& runner) { ShowTest(WriteTestCursor(project), runner); }

} // namespace glint
