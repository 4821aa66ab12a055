/*
 * Runs the dialogs of two effects, aqua and drop shadow, on a shared preview base. In both, a
 * changed control calls UpdatePreview, and MakeResult computes the effect from the current control
 * values. The images must be attached before the preview that the dialog opens with is drawn.
 * Settings and output arguments are written only after OK. The aqua dialog opens with fixed
 * defaults, while the drop shadow dialog starts from its stored settings.
 */
#include "canvas/shadow_dialogs.h"

#include "canvas/angledial.h"
#include "canvas/effect_dialogs_base.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/resampling.h"
#include "platform/arith.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmAqua.h"
#include "ui_fmDropShadow.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>

namespace glint {

namespace {

const QString kAqua = QStringLiteral("Aqua");
const QString kDropShadow = QStringLiteral("DropShadow");

// A template because the two generated form classes share no base; it works for any dialog whose
// ui has btOk and btCancel.
template <class Form>
void ConnectOkCancel(Form* form)
{
    QObject::connect(form->ui->btOk, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(form->ui->btCancel, &QPushButton::clicked, form, &QDialog::reject);
}

} // namespace

// ---- aqua ----

TAquaDialog::TAquaDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmAqua>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    // Each number box is tied to its slider. The preview listens to the box alone, which is also
    // where the results are read.
    for (auto [edit, bar] : {std::pair{ui->edHLI, ui->trHLI}, std::pair{ui->edHLS, ui->trHLS},
                             std::pair{ui->edRI, ui->trRI}, std::pair{ui->edDI, ui->trDI}}) {
        BindValuePair(edit, bar);
        connect(edit, &QSpinBox::valueChanged, this, Guard([this] { UpdatePreview(); }));
    }
    InitPreview(ui->pnpr, ui->pbPreview);
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { Defaults(); }));
    connect(ui->btLightColor, &QPushButton::clicked, this, Guard([this] {
                if (AskColor(LightColor, clWhite)) {
                    ShowButtonColor(ui->btLightColor, LightColor);
                    UpdatePreview();
                }
            }));
    ConnectOkCancel(this);
    ShowButtonColor(ui->btLightColor, LightColor);
}

TAquaDialog::~TAquaDialog() = default;

// Each box whose value really changes already updates the preview. The last call is still needed
// for the colour, which has no signal, and for the case where no box changed.
void TAquaDialog::Defaults()
{
    ui->edHLI->setValue(90);
    ui->edHLS->setValue(63);
    ui->edRI->setValue(70);
    ui->edDI->setValue(20);
    LightColor = 0xFFFFFF;
    ShowButtonColor(ui->btLightColor, LightColor);
    UpdatePreview();
}

// The effect works in place, so the source is copied first and stays unchanged for the next
// preview. Without a mask the effect gets null instead of resultMask.
void TAquaDialog::MakeResult(TBitmap& result, TBitmap& resultMask) const
{
    CopySource(result, resultMask);
    ApplyAquaEffect(result, Mask ? &resultMask : nullptr, NumberBoxValue(ui->edHLI), NumberBoxValue(ui->edHLS),
                    NumberBoxValue(ui->edRI), NumberBoxValue(ui->edDI), LightColor);
}

void TAquaDialog::StoreSettings() const
{
    TIniFile ini(GetConfigFileName());
    ini.WriteInteger(kAqua, QStringLiteral("HLI"), NumberBoxValue(ui->edHLI));
    ini.WriteInteger(kAqua, QStringLiteral("HLS"), NumberBoxValue(ui->edHLS));
    ini.WriteInteger(kAqua, QStringLiteral("RI"), NumberBoxValue(ui->edRI));
    ini.WriteInteger(kAqua, QStringLiteral("DI"), NumberBoxValue(ui->edDI));
    ini.WriteInteger(kAqua, QStringLiteral("LightColor"), int(LightColor));
}

bool ExecuteAqua(const TBitmap* source, const TBitmap* mask, int& highlightIntensity, int& highlightSize,
                 int& reflectionIntensity, int& darknessIntensity, TColor& lightColor, const TDialogRunner& runner,
                 const TPreviewImage* preview)
{
    TAquaDialog form(QApplication::activeWindow());
    // Must come before the defaults are set, since setting them draws the preview from the
    // attached images.
    form.Attach(source, mask, preview);
    // Always opens with the defaults.
    form.Defaults();
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.StoreSettings();
    highlightIntensity = NumberBoxValue(form.ui->edHLI);
    highlightSize = NumberBoxValue(form.ui->edHLS);
    reflectionIntensity = NumberBoxValue(form.ui->edRI);
    darknessIntensity = NumberBoxValue(form.ui->edDI);
    lightColor = form.LightColor;
    return true;
}

// ---- drop shadow ----

TDropShadowDialog::TDropShadowDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmDropShadow>())
{
    ui->setupUi(this);
    for (auto [edit, bar] : {std::pair{ui->edOpacity, ui->trOpacity}, std::pair{ui->edDist, ui->trDist},
                             std::pair{ui->edSize, ui->trSize}}) {
        BindValuePair(edit, bar);
        connect(edit, &QSpinBox::valueChanged, this, Guard([this] { UpdatePreview(); }));
    }
    InitPreview(ui->pnpr, ui->pbPreview);
    TIniFile ini(GetConfigFileName());
    // The fallback values here are the same as those in Defaults, so a first run and the default
    // button agree. Change them together.
    ui->edSize->setValue(ini.ReadInteger(kDropShadow, QStringLiteral("Size"), 2));
    ui->edOpacity->setValue(ini.ReadInteger(kDropShadow, QStringLiteral("Opacity"), 75));
    ui->edDist->setValue(ini.ReadInteger(kDropShadow, QStringLiteral("Dist"), 2));
    ui->edAngle->setValue(ini.ReadInteger(kDropShadow, QStringLiteral("Angle"), 135));
    // Only the low 24 bits are kept, so a stored -1 reads as 0xFFFFFF and nothing is left in the
    // top byte.
    ShadowColor = TColor(ini.ReadInteger(kDropShadow, QStringLiteral("Color"), 0)) & 0xFFFFFF;
    ShowButtonColor(ui->btColor, ShadowColor);
    // The angle box is not connected yet while its setting is loaded, so the dial and the shift
    // text are filled by this call.
    AngleChanged();
    ApplyLanguageToForm(this);
    connect(ui->edAngle, &QSpinBox::valueChanged, this, Guard([this] { AngleChanged(); }));
    // The distance box already updates the preview through the loop above. It goes to AngleChanged
    // as well because the shift text depends on the distance too.
    connect(ui->edDist, &QSpinBox::valueChanged, this, Guard([this] { AngleChanged(); }));
    ui->pbAngle->OnPick = [this](int angle) {
        if (ui->edAngle->value() != angle)
            ui->edAngle->setValue(angle);
    };
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { Defaults(); }));
    connect(ui->btColor, &QPushButton::clicked, this, Guard([this] {
                if (AskColor(ShadowColor, 0xFF00FF)) {
                    ShowButtonColor(ui->btColor, ShadowColor);
                    UpdatePreview();
                }
            }));
    ConnectOkCancel(this);
}

TDropShadowDialog::~TDropShadowDialog() = default;

// The wrapped angle is written back to the box before Shift is called, because Shift reads the box
// and not the local value. Blocking the signals keeps that write from starting this method again.
void TDropShadowDialog::AngleChanged()
{
    const int angle = WrapShadowAngle(NumberBoxValue(ui->edAngle));
    if (angle != ui->edAngle->value()) {
        const QSignalBlocker quiet(ui->edAngle);
        ui->edAngle->setValue(angle);
    }
    const TPoint s = Shift();
    ui->lbShift->setText(QStringLiteral("Shift: %1,%2").arg(s.X).arg(s.Y));
    ui->pbAngle->SetAngle(angle);
    UpdatePreview();
}

void TDropShadowDialog::Defaults()
{
    ui->edOpacity->setValue(75);
    ui->edDist->setValue(2);
    ui->edSize->setValue(2);
    ui->edAngle->setValue(135);
    ShadowColor = 0;
    ShowButtonColor(ui->btColor, ShadowColor);
    UpdatePreview();
}

// The shift text, the preview and the caller's result all take the offset from here, so they
// cannot disagree.
TPoint TDropShadowDialog::Shift() const
{
    return ShadowShift(NumberBoxValue(ui->edAngle), NumberBoxValue(ui->edDist));
}

// Turns percent into 0 to 255: 75 gives 191.25, rounded to 191. Dividing by 100.0 keeps the
// fraction until the rounding, and the clamp catches percentages outside 0 to 100.
int TDropShadowDialog::Opacity() const
{
    return std::clamp(Round(NumberBoxValue(ui->edOpacity) * 255 / 100.0), 0, 255);
}

void TDropShadowDialog::MakeResult(TBitmap& result, TBitmap&) const
{
    // Below 32 bits no shadow is made and result stays as it was passed in. The mask argument is
    // not used in either case.
    if (Source->PixelFormat() != pf32bit)
        return;
    const TPoint s = Shift();
    AddDropShadow(*Source, result, NumberBoxValue(ui->edSize), s.X, s.Y, Opacity(), ShadowColor);
}

// Stores what the boxes show, that is angle, distance and percent, rather than the derived shift
// and the 0 to 255 opacity, so the constructor can load the values straight back.
void TDropShadowDialog::StoreSettings() const
{
    TIniFile ini(GetConfigFileName());
    ini.WriteInteger(kDropShadow, QStringLiteral("Size"), NumberBoxValue(ui->edSize));
    ini.WriteInteger(kDropShadow, QStringLiteral("Opacity"), NumberBoxValue(ui->edOpacity));
    ini.WriteInteger(kDropShadow, QStringLiteral("Dist"), NumberBoxValue(ui->edDist));
    ini.WriteInteger(kDropShadow, QStringLiteral("Angle"), NumberBoxValue(ui->edAngle));
    ini.WriteInteger(kDropShadow, QStringLiteral("Color"), int(ShadowColor));
}

bool ExecuteDropShadow(const TBitmap* source, const TBitmap* mask, int& size, int& shiftX, int& shiftY, int& opacity,
                       TColor& color, const TDialogRunner& runner, const TPreviewImage* preview)
{
    TDropShadowDialog form(QApplication::activeWindow());
    form.Attach(source, mask, preview);
    // The stored values are already in the controls from the constructor; only the preview has to
    // be drawn anew for the images just attached.
    form.UpdatePreview();
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.StoreSettings();
    size = NumberBoxValue(form.ui->edSize);
    // The caller gets the shift in place of angle and distance, and the opacity on the 0 to 255
    // scale.
    const TPoint s = form.Shift();
    shiftX = s.X;
    shiftY = s.Y;
    opacity = form.Opacity();
    color = form.ShadowColor;
    return true;
}

} // namespace glint
