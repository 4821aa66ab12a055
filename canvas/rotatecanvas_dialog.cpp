/*
 * Asks for a rotation angle and smoothing while showing the rotated source. The number box holds
 * the angle; the dial writes into it and is set from it, and each change renders the preview
 * again. ExecuteRotate hands over the source, mask and fill colour, runs the dialog, and only on
 * OK stores the choices and sets the caller's values.
 */
#include "canvas/rotatecanvas_dialog.h"

#include "canvas/effect_dialogs_base.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_rotate.h"
#include "platform/inifile.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmRotate.h"

#include <QApplication>
#include <QSignalBlocker>

namespace glint {

namespace {
const QString kEffect = QStringLiteral("Effect");
} // namespace

TRotateCanvasDialog::TRotateCanvasDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmRotate>())
{
    ui->setupUi(this);
    TIniFile ini(GetConfigFileName());
    // The settings are loaded before the signals are connected, so AngleChanged is called once by
    // hand afterwards. A missing entry keeps the value from the form. Source is still null here,
    // so this first preview is plain background.
    ui->edAngle->setValue(ini.ReadInteger(kEffect, QStringLiteral("RotateAngle"), ui->edAngle->value()));
    ui->cbSmooth->setChecked(ini.ReadBool(kEffect, QStringLiteral("RotateSmooth"), ui->cbSmooth->isChecked()));
    AngleChanged();
    ApplyLanguageToForm(this);
    connect(ui->edAngle, &QSpinBox::valueChanged, this, Guard([this] { AngleChanged(); }));
    connect(ui->cbSmooth, &QCheckBox::toggled, this, Guard([this] { UpdatePreview(); }));
    ui->pbAngle->OnPick = [this](int angle) {
        // Setting the box leads through AngleChanged back to the dial; the comparison skips a pick
        // that changes nothing.
        if (ui->edAngle->value() != angle)
            ui->edAngle->setValue(angle);
    };
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TRotateCanvasDialog::~TRotateCanvasDialog() = default;

void TRotateCanvasDialog::AngleChanged()
{
    int angle = NumberBoxValue(ui->edAngle);
    // An angle out of range becomes 0 instead of the nearest limit: 400 gives 0, not 360. The
    // signals are blocked so that the correction does not run AngleChanged a second time.
    if (angle < -360 || angle > 360) {
        const QSignalBlocker quiet(ui->edAngle);
        ui->edAngle->setValue(0);
        angle = 0;
    }
    ui->pbAngle->SetAngle(angle);
    UpdatePreview();
}

void TRotateCanvasDialog::RenderPreview(TBitmap& out) const
{
    const QSize box = ui->pbPreview->size();
    const QColor bg = ui->pbPreview->palette().color(QPalette::Window);
    const TColor colour = FromQColor(bg);
    // At least 1 x 1, so a preview box without any size still gives a valid bitmap.
    TBitmap fresh(std::max(1, box.width()), std::max(1, box.height()), pf24bit);
    out.Swap(fresh);
    FillBitmap(out, colour);
    if (!Source || Source->Empty())
        return;
    TBitmap converted;
    const TBitmap* source = Source;
    // The mask is used only for sources below 32 bits, where it is merged into the converted copy.
    // A 32-bit source is rotated as it is.
    if (Source->PixelFormat() != pf32bit) {
        ImageMaskToBitmap32(*Source, Mask && !Mask->Empty() ? Mask : nullptr, converted);
        source = &converted;
    }
    TBitmap rotated;
    RotateBitmap32(*source, rotated, FillColor, double(NumberBoxValue(ui->edAngle)),
                   ui->cbSmooth->isEnabled() && ui->cbSmooth->isChecked());
    TBitmap flat(rotated.Width(), rotated.Height(), pf24bit);
    DrawBitmap32OnColor(rotated, flat, colour);
    out.Canvas().Draw(PreviewOffset(out.Width(), flat.Width()), PreviewOffset(out.Height(), flat.Height()), flat);
}

void TRotateCanvasDialog::UpdatePreview()
{
    TBitmap image;
    RenderPreview(image);
    ui->pbPreview->setPixmap(QPixmap::fromImage(BitmapToQImage(image)));
}

void TRotateCanvasDialog::StoreSettings() const
{
    TIniFile ini(GetConfigFileName());
    ini.WriteInteger(kEffect, QStringLiteral("RotateAngle"), NumberBoxValue(ui->edAngle));
    // A box disabled for a shallow image keeps the stored preference.
    if (ui->cbSmooth->isEnabled())
        ini.WriteBool(kEffect, QStringLiteral("RotateSmooth"), ui->cbSmooth->isChecked());
}

bool ExecuteRotate(const TBitmap* source, const TBitmap* mask, uint32_t fill, double& angle, bool& smooth,
                   const TDialogRunner& runner)
{
    TRotateCanvasDialog form(QApplication::activeWindow());
    form.Source = source;
    form.Mask = mask;
    form.FillColor = fill;
    const bool deep = source && (source->PixelFormat() == pf24bit || source->PixelFormat() == pf32bit);
    // Comes after the constructor has loaded the stored preference. A missing source counts as
    // shallow, and StoreSettings leaves the preference alone while the box is disabled.
    form.ui->cbSmooth->setEnabled(deep);
    if (!deep)
        form.ui->cbSmooth->setChecked(false);
    // Assigning the source, mask and fill colour triggers nothing, so the preview has to be drawn
    // explicitly before the dialog opens.
    form.UpdatePreview();
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.StoreSettings();
    angle = double(NumberBoxValue(form.ui->edAngle));
    smooth = form.ui->cbSmooth->isChecked();
    return true;
}

} // namespace glint
