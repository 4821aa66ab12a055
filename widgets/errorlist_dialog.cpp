#include "widgets/errorlist_dialog.h"

#include "ui_fmErrList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTextOption>

namespace glint {

namespace {

// Close is both the default and the cancel button: Enter and Esc end the window with OK, even
// while the read-only text box has the focus.
bool IsClosingKey(const QKeyEvent* event)
{
    if (event->modifiers() & ~(Qt::KeypadModifier))
        return false;
    const int key = event->key();
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TErrorListDialog::TErrorListDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmErrList>())
{
    ui->setupUi(this);
    // A message longer than the window wraps, also inside a long path.
    ui->me->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    ui->me->installEventFilter(this);
    ui->btOk->setFocus();
}

TErrorListDialog::~TErrorListDialog() = default;

void TErrorListDialog::SetLines(const QStringList& lines)
{
    ui->me->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TErrorListDialog::Lines() const
{
    const QString text = ui->me->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TErrorListDialog::keyPressEvent(QKeyEvent* event)
{
    if (IsClosingKey(event)) {
        ui->btOk->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TErrorListDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->me && event->type() == QEvent::KeyPress &&
        IsClosingKey(static_cast<QKeyEvent*>(event))) {
        ui->btOk->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowErrorList(const QStringList& lines, const TDialogRunner& runner)
{
    TErrorListDialog form(QApplication::activeWindow());
    form.SetLines(lines);
    ExecDialog(form, runner);
}

} // namespace glint
