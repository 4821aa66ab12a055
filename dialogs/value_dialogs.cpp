/*
 * Asks for one number or a pair of numbers in small modal dialogs. The Ask functions set limits
 * and starting values, run the form and write to the caller's variables only after OK. The single
 * value is held by a spin box and a track bar that are kept equal by their signals. The size
 * dialog instead reads the text of its boxes in done, which also serves the Enter key caught by
 * the event filter.
 */
#include "dialogs/value_dialogs.h"

#include "foundation/strings.h"
#include "appbase/texts_ui.h"

#include "ui_fmCustomSize.h"
#include "ui_fmSelTrack.h"

#include <QApplication>
#include <QSpinBox>

#include <algorithm>
#include <QKeyEvent>
#include <QLineEdit>

namespace glint {

namespace {

// Enter in a number box closes the window with OK, Esc with Cancel.
class TEnterKeys : public QObject {
public:
    // The dialog is also the QObject parent, so it deletes the filter and dialog_ cannot dangle
    // while the filter exists.
    explicit TEnterKeys(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main key as Return and the one on the keypad as Enter.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                dialog_->accept();
                // True consumes the key press, so that neither the number box nor the dialog acts
                // on it a second time.
                return true;
            }
            if (key == Qt::Key_Escape) {
                dialog_->reject();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* dialog_;
};

} // namespace

void WatchEnterAndEsc(QDialog* dialog, std::initializer_list<QSpinBox*> boxes)
{
    auto* keys = new TEnterKeys(dialog);
    for (QSpinBox* box : boxes) {
        box->installEventFilter(keys);
        // The spin box holds a line edit of its own; with the filter on both, the key is caught
        // whichever of them receives it.
        box->findChild<QLineEdit*>()->installEventFilter(keys);
    }
}

// Reads the text rather than value(), leaving out any prefix or suffix. In a box from 1 to 255,
// "300" gives 255, while an empty text gives 1.
int NumberBoxValue(const QSpinBox* box)
{
    // Has no starting value, so it may be read only after ValInt has succeeded.
    int value;
    if (!ValInt(box->cleanText().trimmed(), value))
        return box->minimum();
    return std::clamp(value, box->minimum(), box->maximum());
}

TValueDialog::TValueDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelTrack>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two controls follow each other.
    connect(ui->edValue, &QSpinBox::valueChanged, this, [this](int v) {
        // The comparison ends the round trip: typing 7 moves the bar to 7, and the bar's own
        // signal then finds 7 already in the box.
        if (ui->trValue->value() != v)
            ui->trValue->setValue(v);
    });
    connect(ui->trValue, &QSlider::valueChanged, this, [this](int v) {
        if (ui->edValue->value() != v)
            ui->edValue->setValue(v);
    });
    ApplyLanguageToForm(this);
}

TValueDialog::~TValueDialog() = default;

TCustomSizeDialog::TCustomSizeDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmCustomSize>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    WatchEnterAndEsc(this, {ui->edW, ui->edH});
    // Typing starts in the width box as soon as the dialog opens.
    ui->edW->setFocus();
    ApplyLanguageToForm(this);
}

TCustomSizeDialog::~TCustomSizeDialog() = default;

// OK, Enter and Esc all pass through here. Width and Height are taken only on acceptance and
// otherwise keep their earlier values.
void TCustomSizeDialog::done(int result)
{
    if (result == QDialog::Accepted) {
        Width = NumberBoxValue(ui->edW);
        Height = NumberBoxValue(ui->edH);
    }
    QDialog::done(result);
}

bool AskTrackValue(const QString& caption, const QString& label, int minimum, int maximum, int& value,
                   const TDialogRunner& runner)
{
    TValueDialog form(QApplication::activeWindow());
    form.setWindowTitle(caption);
    form.ui->lbValue->setText(label.isEmpty() ? caption : label);
    // The limits first, so that a value outside them opens at the nearest limit.
    form.ui->trValue->setMinimum(minimum);
    // With limits 0 and 100, a starting value of 300 opens as 100.
    form.ui->trValue->setMaximum(maximum);
    form.ui->edValue->setRange(minimum, maximum);
    form.ui->trValue->setValue(value);
    // Set as well as the bar, because a setter that changes nothing emits no signal for the other
    // control to follow.
    form.ui->edValue->setValue(value);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // The bar keeps its value within the limits, so no further check is needed.
    value = form.ui->trValue->value();
    return true;
}

namespace {

// Only the lower limit is set here; the upper one is the form's own. An empty caption keeps the
// form's title.
bool AskSize(int& width, int& height, int minimum, const QString& caption, const TDialogRunner& runner)
{
    TCustomSizeDialog form(QApplication::activeWindow());
    if (!caption.isEmpty())
        form.setWindowTitle(caption);
    form.ui->edW->setMinimum(minimum);
    form.ui->edH->setMinimum(minimum);
    // Follows the minimum, so a width of 0 with a minimum of 1 opens as 1.
    form.ui->edW->setValue(width);
    form.ui->edH->setValue(height);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    // These fields were filled by done when the dialog was accepted.
    width = form.Width;
    height = form.Height;
    return true;
}

} // namespace

bool AskCustomSize(int& width, int& height, const TDialogRunner& runner)
{
    return AskSize(width, height, 1, QString(), runner);
}

bool AskCustomGridSize(int& width, int& height, const TDialogRunner& runner)
{
    // Unlike an icon size, a grid size may be 0.
    return AskSize(width, height, 0, QStringLiteral("Select Custom Grid Size"), runner);
}

} // namespace glint
