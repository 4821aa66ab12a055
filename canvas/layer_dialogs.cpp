/*
 * Edits a layer's properties and asks for a new layer's name through modal forms that touch the
 * caller's data only after OK. LoadLayer turns the stored 0 to 255 values and the shadow offsets
 * into percentages, an angle and a distance, and StoreLayer does the reverse. While the form is
 * open, the angle box leads: the dial writes to it, and its change signal refreshes the dial and
 * the shift label.
 */
#include "canvas/layer_dialogs.h"

#include "canvas/angledial.h"
#include "canvas/effect_dialogs_base.h"
#include "iconformats/gradients.h"
#include "iconformats/iconproject.h"
#include "platform/arith.h"
#include "appbase/appexception.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmLayerProps.h"
#include "ui_fmNewLayer.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint {

TLayerPropertiesDialog::TLayerPropertiesDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmLayerProps>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    BindValuePair(ui->edOpacity, ui->trOpacity);
    BindValuePair(ui->edShadowOpacity, ui->trShadowOpacity);
    BindValuePair(ui->edShadowDist, ui->trShadowDist);
    BindValuePair(ui->edShadowSize, ui->trShadowSize);
    connect(ui->edShadowAngle, &QSpinBox::valueChanged, this, Guard([this] { AngleChanged(); }));
    connect(ui->edShadowDist, &QSpinBox::valueChanged, this, Guard([this] { UpdateShiftLabel(); }));
    connect(ui->cbShadow, &QCheckBox::toggled, this, Guard([this] { ShadowClicked(); }));
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { Defaults(); }));
    // A picked angle goes only to the spin box; its valueChanged runs AngleChanged, which then
    // updates the dial and the label.
    ui->pbShadowAngle->OnPick = [this](int angle) {
        if (ui->edShadowAngle->value() != angle)
            ui->edShadowAngle->setValue(angle);
    };
    // The box got its first value in setupUi, before the signals were connected, so the dial must
    // be given it by hand.
    ui->pbShadowAngle->SetAngle(ui->edShadowAngle->value());
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ShadowClicked();
}

// Defined here because destroying the unique_ptr needs the complete form class, which the header
// only forward-declares.
TLayerPropertiesDialog::~TLayerPropertiesDialog() = default;

void TLayerPropertiesDialog::ShadowClicked()
{
    const bool on = ui->cbShadow->isChecked();
    // findChildren also returns nested widgets, so each control inside the group is switched,
    // while the group box itself keeps its state.
    for (QWidget* w : ui->grShadow->findChildren<QWidget*>())
        w->setEnabled(on);
    UpdateShiftLabel();
}

void TLayerPropertiesDialog::AngleChanged()
{
    const int angle = WrapShadowAngle(NumberBoxValue(ui->edShadowAngle));
    if (angle != ui->edShadowAngle->value()) {
        // Writing the wrapped angle back would emit valueChanged and enter this method again; the
        // blocker prevents that, so the dial and label are updated below.
        const QSignalBlocker quiet(ui->edShadowAngle);
        ui->edShadowAngle->setValue(angle);
    }
    ui->pbShadowAngle->SetAngle(angle);
    UpdateShiftLabel();
}

void TLayerPropertiesDialog::UpdateShiftLabel()
{
    // The distance goes in as whole pixels, so the label reads in pixels; StoreLayer passes it
    // times 100 for the stored unit.
    const TPoint s = ShadowShift(NumberBoxValue(ui->edShadowAngle), NumberBoxValue(ui->edShadowDist));
    ui->lbShadowShift->setText(FormatText(MsgText(122) + QStringLiteral(": %d,%d"), {int64_t(s.X), int64_t(s.Y)}));
}

// Name and visibility stay as they are. The shadow values are set even though the shadow is
// switched off, so ticking it again starts from them.
void TLayerPropertiesDialog::Defaults()
{
    ui->edOpacity->setValue(100);
    ui->cbShadow->setChecked(false);
    ui->edShadowOpacity->setValue(75);
    ui->edShadowDist->setValue(2);
    ui->edShadowSize->setValue(2);
    ui->edShadowAngle->setValue(135);
}

void TLayerPropertiesDialog::LoadLayer(const TIconLayer& layer)
{
    ui->edName->setText(layer.Name);
    // Transparency is the inverse of opacity: 64 gives 191 * 100 / 255 = 74.9, shown as 75.
    ui->edOpacity->setValue(Round((255 - layer.Transparency) * 100 / 255.0));
    ui->cbShadow->setChecked(layer.ShadowOpacity != 0);
    // A shadow opacity of 0 means no shadow; the shadow boxes then keep what the form already
    // holds.
    if (layer.ShadowOpacity != 0) {
        ui->edShadowOpacity->setValue(Round(layer.ShadowOpacity * 100 / 255.0));
        const double X = layer.ShadowShiftX, Y = layer.ShadowShiftY;
        // The offsets' length is the distance in hundredths: 141 and 141 give 199, which rounds to
        // 2 pixels.
        ui->edShadowDist->setValue(Round(Round(std::sqrt(X * X + Y * Y)) / 100.0));
        ui->edShadowAngle->setValue(
            Round(AngleOfPoint(-layer.ShadowShiftX, layer.ShadowShiftY) * 180 / std::numbers::pi));
        ui->edShadowSize->setValue(layer.ShadowSize);
        UpdateShiftLabel();
    }
    ui->cbVisible->setChecked(!layer.Hidden);
    // setChecked emits toggled only on a change, so the enabled states and the label are refreshed
    // here in either case.
    ShadowClicked();
}

void TLayerPropertiesDialog::StoreLayer(TIconLayer& layer) const
{
    layer.Name = ui->edName->text();
    // 75 percent gives 255 - 191.25 = 63.75, stored as 64, which LoadLayer shows as 75 again.
    layer.Transparency = uint8_t(std::clamp(Round(255 - NumberBoxValue(ui->edOpacity) / 100.0 * 255), 0, 255));
    layer.Hidden = !ui->cbVisible->isChecked();
    if (ui->cbShadow->isChecked()) {
        layer.ShadowOpacity = uint8_t(std::clamp(Round(NumberBoxValue(ui->edShadowOpacity) / 100.0 * 255), 0, 255));
        layer.ShadowSize = uint8_t(NumberBoxValue(ui->edShadowSize));
        const TPoint s = ShadowShift(NumberBoxValue(ui->edShadowAngle), NumberBoxValue(ui->edShadowDist) * 100);
        layer.ShadowShiftX = s.X;
        layer.ShadowShiftY = s.Y;
    } else {
        // Only the opacity is cleared; the layer's shadow size and offsets keep their old values.
        layer.ShadowOpacity = 0;
    }
    layer.Changed = true;
}

TNewLayerDialog::TNewLayerDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmNewLayer>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TNewLayerDialog::~TNewLayerDialog() = default;

bool ExecuteLayerProps(TIconLayer& layer, const TDialogRunner& runner)
{
    TLayerPropertiesDialog form(QApplication::activeWindow());
    form.LoadLayer(layer);
    CentreOnMainWindow(&form);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.StoreLayer(layer);
    return true;
}

// Both references carry the starting values in and the answers out; on cancel they are left
// untouched.
bool ExecuteNewLayer(QString& name, bool& duplicate, const TDialogRunner& runner)
{
    TNewLayerDialog form(QApplication::activeWindow());
    form.ui->edName->setText(name);
    form.ui->cbDup->setChecked(duplicate);
    CentreOnMainWindow(&form);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    name = form.ui->edName->text();
    duplicate = form.ui->cbDup->isChecked();
    return true;
}

} // namespace glint
