/*
 * Asks for a width and height, a placement given by one of nine buttons or by numeric shifts, and
 * a size mode. ExecuteCanvasSize fills the In fields of a fresh form, and Activate, which must
 * come after that, turns them into control states. Once the form is accepted, Placement and
 * SizeMode turn the controls back into values for the caller.
 */
#include "canvas/canvassize_dialog.h"

#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmCanvasSize.h"

#include <QApplication>
#include <QKeyEvent>

namespace glint {

TCanvasSizeDialog::TCanvasSizeDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmCanvasSize>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    for (TImageButton* b : Buttons()) {
        b->SetGroupIndex(1);
        b->DrawStyle = ibdsColored;
        b->OnClick = Guard([this, b] { PaintButtons(b); });
    }
    // The centre is the starting choice; Activate leaves it alone when InV names no row.
    ui->btCC->SetDown(true);
    for (QRadioButton* r : {ui->rbSizeExact, ui->rbSizeLargestSide, ui->rbSizeObject})
        connect(r, &QRadioButton::toggled, this, Guard([this] { SizeModeChanged(); }));
    for (QCheckBox* c : {ui->cbdx, ui->cbdy})
        connect(c, &QCheckBox::toggled, this, Guard([this] { ShiftBoxesChanged(); }));
    // Enter confirms and Esc cancels in the four number boxes.
    for (QSpinBox* e : {ui->edWidth, ui->edHeight, ui->eddx, ui->eddy})
        e->installEventFilter(this);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TCanvasSizeDialog::~TCanvasSizeDialog() = default;

// Row by row from the top left. Activate and Placement compute indexes from this order, so
// reordering the list changes what each button means.
std::array<TImageButton*, 9> TCanvasSizeDialog::Buttons() const
{
    return {ui->btLT, ui->btCT, ui->btRT, ui->btLC, ui->btCC, ui->btRC, ui->btLB, ui->btCB, ui->btRB};
}

bool TCanvasSizeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The filter sits on the four number boxes only, so watched needs no check. Returning true
        // keeps the key from reaching the box.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCanvasSizeDialog::PaintButtons(TImageButton* pressed)
{
    for (TImageButton* b : Buttons()) {
        b->Color = b == pressed ? clWhite : clBtnFace;
        b->update();
    }
}

void TCanvasSizeDialog::SizeModeChanged()
{
    const bool exact = ui->rbSizeExact->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lbWidth, ui->lbHeight, ui->edWidth, ui->edHeight,
                                                      ui->gbPlacement})
        w->setEnabled(exact);
    ui->gbPlacement->setVisible(exact);
}

void TCanvasSizeDialog::ShiftBoxesChanged()
{
    ui->eddx->setEnabled(ui->cbdx->isChecked());
    ui->eddy->setEnabled(ui->cbdy->isChecked());
}

void TCanvasSizeDialog::Activate()
{
    ui->edWidth->setValue(InWidth);
    ui->edHeight->setValue(InHeight);
    // The toggled signal fires only on a change, so the enabled states are set directly here for
    // boxes that keep their initial value.
    ShiftBoxesChanged();
    SizeModeChanged();
    // 'L' with 'B' gives column 0, row 2 and so button 6, btLB. An unknown InH falls to column 2,
    // but cbdx is then checked below, and while it stays checked Placement answers '*' instead of
    // that column.
    const int column = InH == u'L' ? 0 : InH == u'C' ? 1 : 2;
    const int row = InV == u'T' ? 0 : InV == u'C' ? 1 : InV == u'B' ? 2 : -1;
    if (row >= 0)
        Buttons()[size_t(row * 3 + column)]->SetDown(true);
    if (row < 0)
        ui->cbdy->setChecked(true);
    if (InH != u'L' && InH != u'C' && InH != u'R')
        ui->cbdx->setChecked(true);
    TImageButton* pressed = nullptr;
    for (TImageButton* b : Buttons())
        if (b->IsDown())
            pressed = b;
    PaintButtons(pressed);
}

void TCanvasSizeDialog::Placement(QChar& h, QChar& v, int& dx, int& dy) const
{
    static const char16_t columns[3] = {u'L', u'C', u'R'}, rows[3] = {u'T', u'C', u'B'};
    const auto buttons = Buttons();
    for (size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->IsDown()) {
            // The reverse of Activate: button 6 gives 6 % 3 = 0, 'L', and 6 / 3 = 2, 'B'.
            h = QChar(columns[i % 3]);
            v = QChar(rows[i / 3]);
        }
    // Each axis is overridden on its own: with only cbdx checked, h becomes '*' with its shift in
    // dx, while v keeps the button's letter and dy stays 0.
    dx = dy = 0;
    if (ui->cbdx->isChecked()) {
        h = u'*';
        dx = NumberBoxValue(ui->eddx);
    }
    if (ui->cbdy->isChecked()) {
        v = u'*';
        dy = NumberBoxValue(ui->eddy);
    }
}

int TCanvasSizeDialog::SizeMode() const
{
    if (ui->rbSizeLargestSide->isChecked())
        return csmLargestSide;
    if (ui->rbSizeObject->isChecked())
        return csmObject;
    return csmExact;
}

bool ExecuteCanvasSize(int& width, int& height, QChar& horizontal, QChar& vertical, int& shiftX, int& shiftY,
                       int& sizeMode, const TDialogRunner& runner)
{
    TCanvasSizeDialog form(QApplication::activeWindow());
    form.InWidth = width;
    form.InHeight = height;
    form.ui->lbWidth0->setText(QString::number(width));
    form.ui->lbHeight0->setText(QString::number(height));
    form.InH = horizontal;
    form.InV = vertical;
    if (sizeMode == csmLargestSide)
        form.ui->rbSizeLargestSide->setChecked(true);
    else if (sizeMode == csmObject)
        form.ui->rbSizeObject->setChecked(true);
    form.Activate();
    // A cancelled form returns before any argument is written. On acceptance the width, height and
    // shifts are written in every size mode, even though the size boxes are disabled outside
    // csmExact.
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    width = NumberBoxValue(form.ui->edWidth);
    height = NumberBoxValue(form.ui->edHeight);
    form.Placement(horizontal, vertical, shiftX, shiftY);
    sizeMode = form.SizeMode();
    return true;
}

} // namespace glint
