/*
 * Runs the modal questions for opacity, negative, hue and saturation, smoothing, contrast and
 * round corners; all but the negative show a live preview. An Execute function builds the form,
 * attaches the caller's bitmaps, paints once and runs the dialog, and it reads the controls back
 * only after OK. In between, a changed value reaches UpdatePreview, then Paint, which asks the
 * form's MakeResult for a fresh result and draws it in the box and, if there is one, in the
 * caller's preview picture. The source, mask and preview are borrowed pointers, so they must stay
 * alive while the dialog runs.
 */
#include "canvas/effect_dialogs.h"

#include "canvas/effect_dialogs_base.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "graphics/bitmapops_effects.h"
#include "graphics/imageenprocext.h"
#include "iconformats/imageadjust.h"
#include "platform/arith.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/iconapputils.h"
#include "appbase/texts_ui.h"
#include "dialogs/value_dialogs.h"
#include "ui_fmContrast.h"
#include "ui_fmEffectOpacity.h"
#include "ui_fmEffectRoundCorners.h"
#include "ui_fmHueSaturation.h"
#include "ui_fmNegative.h"
#include "ui_fmSmoothSharp.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <type_traits>

namespace glint {

namespace {

TColor WindowColor(const QWidget* w)
{
    const QColor c = w->palette().color(QPalette::Window);
    return FromQColor(c);
}

// After setupUi: connects OK and Cancel, value pairs that repaint the preview, and runs the
// language hook.
template <class Form, class Ui>
void SetUpForm(Form* form, Ui* ui, std::initializer_list<std::pair<QSpinBox*, QSlider*>> pairs)
{
    ApplyLanguageToForm(form);
    for (auto [edit, bar] : pairs) {
        // Connected before the repaint below, and Qt calls slots in connection order, so the bar
        // and whatever it triggers have settled by the time this box repaints the preview.
        BindValuePair(edit, bar);
        // The negative form is a plain QDialog without UpdatePreview, so this branch must be
        // dropped at compile time for it.
        if constexpr (std::is_base_of_v<TEffectDialog, Form>)
            QObject::connect(edit, &QSpinBox::valueChanged, form, Guard([form] { form->UpdatePreview(); }));
    }
    QObject::connect(ui->btOk, &QPushButton::clicked, form, &QDialog::accept);
    QObject::connect(ui->btCancel, &QPushButton::clicked, form, &QDialog::reject);
}

template <class Form>
bool Run(Form& form, const TBitmap* source, const TBitmap* mask, const TPreviewImage* preview,
         const TDialogRunner& runner)
{
    // Attach comes first because painting needs Source. The explicit first paint is needed because
    // setting a control to the value it already has emits no signal.
    form.Attach(source, mask, preview);
    form.UpdatePreview();
    return ExecDialog(form, runner) == QDialog::Accepted;
}

} // namespace

// ---- shared ----

void TEffectDialog::InitPreview(QFrame* panel, QLabel* box)
{
    panel_ = panel;
    box_ = box;
}

void TEffectDialog::CopySource(TBitmap& result, TBitmap& resultMask) const
{
    // Dereferences Source, so it may run only after Paint has ruled out a null one. Without a
    // mask, resultMask stays empty, which Paint reads as no mask.
    result.Assign(*Source);
    if (Mask)
        resultMask.Assign(*Mask);
}

void TEffectDialog::Paint(TBitmap& out, bool toCaller) const
{
    const QSize size = box_ ? box_->size() : QSize(1, 1);
    // At least 1 x 1, also when the label has no area yet. The swap replaces whatever size the
    // caller's bitmap had.
    TBitmap fresh(std::max(1, size.width()), std::max(1, size.height()), pf24bit);
    out.Swap(fresh);
    const TColor bg = panel_ ? WindowColor(panel_) : clWhite;
    FillBitmap(out, bg);
    // Without a source only the background is shown and the caller's picture is left alone.
    // MakeResult relies on this test, as the overrides use Source unchecked.
    if (!Source || Source->Empty())
        return;
    TBitmap result, mask;
    MakeResult(result, mask);
    // The mask counts only when it has exactly the size of the result; effects that fill no mask
    // leave it empty and are drawn without one.
    const TBitmap* m = mask.Width() == result.Width() && mask.Height() == result.Height() && !mask.Empty() ? &mask
                                                                                                         : nullptr;
    // A 32 pixel result in a 100 pixel box starts at 34; one larger than the box starts at 0.
    DrawMaskedBitmap(out, result, m, PreviewOffset(out.Width(), result.Width()),
                     PreviewOffset(out.Height(), result.Height()), bg);
    // Colors needs no test here because Attach drops a preview that lacks it.
    if (toCaller && PreviewImage && PreviewImage->Picture) {
        const TColorSettings& colors = *PreviewImage->Colors;
        DrawPictureOnPattern(PreviewImage->Picture, result, m, colors.PreviewBGStyle, colors.Preview,
                             colors.Preview2);
        if (PreviewImage->Repaint)
            PreviewImage->Repaint();
    }
}

void TEffectDialog::RenderPreview(TBitmap& out) const
{
    // False keeps this free of side effects: the caller's preview picture is not touched.
    Paint(out, false);
}

void TEffectDialog::UpdatePreview()
{
    // There is no box until InitPreview has run.
    if (!box_)
        return;
    TBitmap image;
    Paint(image, true);
    box_->setPixmap(QPixmap::fromImage(BitmapToQImage(image)));
}

void TEffectDialog::Attach(const TBitmap* source, const TBitmap* mask, const TPreviewImage* preview)
{
    Source = source;
    // Turning an empty mask into null lets the MakeResult overrides test the pointer alone.
    Mask = mask && !mask->Empty() ? mask : nullptr;
    // Only a pane that shows a bitmap can take the live result.
    PreviewImage = preview && preview->Picture && preview->Colors ? preview : nullptr;
}

// ---- opacity ----

TOpacityDialog::TOpacityDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmEffectOpacity>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(), {{ui->edOpacity, ui->trOpacity}});
    InitPreview(ui->pnpr, ui->pbPreview);
    // The check box is no value pair, so SetUpForm does not connect it to the preview.
    connect(ui->cbStoreTr, &QCheckBox::toggled, this, Guard([this] { UpdatePreview(); }));
}

TOpacityDialog::~TOpacityDialog() = default;

int TOpacityDialog::Amount() const
{
    // Scales percent to the alpha range: 40 gives 102, 100 gives 255 and -100 gives -255.
    return Round(NumberBoxValue(ui->edOpacity) * 0.01 * 255);
}

void TOpacityDialog::MakeResult(TBitmap& result, TBitmap&) const
{
    // Reads the source directly instead of copying it first. For other pixel formats the result
    // stays empty.
    if (Source->PixelFormat() == pf32bit)
        AdjustOpacity(*Source, result, nullptr, Amount(), ui->cbStoreTr->isChecked());
}

bool ExecuteOpacity(const TBitmap* source, const TBitmap* mask, int& amount, bool& preserve,
                    const TDialogRunner& runner, const TPreviewImage* preview)
{
    TOpacityDialog form(QApplication::activeWindow());
    if (!Run(form, source, mask, preview, runner))
        return false;
    // Reached only after OK, so Cancel leaves both of the caller's values as they were.
    amount = form.Amount();
    preserve = form.ui->cbStoreTr->isChecked();
    return true;
}

// ---- negative ----

TNegativeDialog::TNegativeDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmNegative>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(), {});
}

TNegativeDialog::~TNegativeDialog() = default;

bool ExecuteNegative(bool& red, bool& green, bool& blue, const TDialogRunner& runner)
{
    // There is no source to preview, so this skips Run and starts the dialog directly.
    TNegativeDialog form(QApplication::activeWindow());
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    red = form.ui->cbRed->isChecked();
    green = form.ui->cbGreen->isChecked();
    blue = form.ui->cbBlue->isChecked();
    return true;
}

// ---- hue and saturation ----

THueSaturationDialog::THueSaturationDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmHueSaturation>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(),
              {{ui->edHue, ui->trHue}, {ui->edSaturation, ui->trSaturation}, {ui->edLightness, ui->trLightness}});
    InitPreview(ui->pnpr, ui->pbPreview);
    // Going through the number box lets the usual change signal move the bar and repaint the
    // preview.
    connect(ui->btGrayscale, &QPushButton::clicked, this, Guard([this] { ui->edSaturation->setValue(-100); }));
}

THueSaturationDialog::~THueSaturationDialog() = default;

void THueSaturationDialog::MakeResult(TBitmap& result, TBitmap& resultMask) const
{
    // The effect works in place, so it gets copies; the caller's bitmap and mask must stay
    // unchanged while values are tried out.
    CopySource(result, resultMask);
    AdjustHueSaturationLightness(result, Mask ? &resultMask : nullptr, NumberBoxValue(ui->edHue),
                                 NumberBoxValue(ui->edSaturation), NumberBoxValue(ui->edLightness));
}

bool ExecuteHueSaturation(const TBitmap* source, const TBitmap* mask, int& hue, int& saturation, int& lightness,
                          const TDialogRunner& runner, const TPreviewImage* preview)
{
    THueSaturationDialog form(QApplication::activeWindow());
    if (!Run(form, source, mask, preview, runner))
        return false;
    hue = NumberBoxValue(form.ui->edHue);
    saturation = NumberBoxValue(form.ui->edSaturation);
    lightness = NumberBoxValue(form.ui->edLightness);
    return true;
}

// ---- smooth and sharpness ----

TSmoothSharpenDialog::TSmoothSharpenDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmSmoothSharp>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(), {{ui->edSmooth, ui->trSmooth}, {ui->edSharp, ui->trSharp}});
    InitPreview(ui->pnpr, ui->pbPreview);
    // Only one of the two at a time.
    connect(ui->trSmooth, &QSlider::valueChanged, this, [this](int v) {
        // The test for 0 stops the two handlers from undoing each other. With sharp at 3, moving
        // smooth to 5 sets sharp to 0; the sharp handler then sees 0 and leaves smooth at 5.
        if (v != 0)
            ui->trSharp->setValue(0);
    });
    connect(ui->trSharp, &QSlider::valueChanged, this, [this](int v) {
        if (v != 0)
            ui->trSmooth->setValue(0);
    });
}

TSmoothSharpenDialog::~TSmoothSharpenDialog() = default;

void TSmoothSharpenDialog::MakeResult(TBitmap& result, TBitmap& resultMask) const
{
    CopySource(result, resultMask);
    SmoothSharpenBitmap(result, Mask ? &resultMask : nullptr, NumberBoxValue(ui->edSmooth),
                        NumberBoxValue(ui->edSharp), 80);
}

bool ExecuteSmoothSharp(const TBitmap* source, const TBitmap* mask, int& smooth, int& sharp,
                        const TDialogRunner& runner, const TPreviewImage* preview)
{
    // At most one of the two returned values is set by moving the bars, because the constructor's
    // handlers clear the other.
    TSmoothSharpenDialog form(QApplication::activeWindow());
    if (!Run(form, source, mask, preview, runner))
        return false;
    smooth = NumberBoxValue(form.ui->edSmooth);
    sharp = NumberBoxValue(form.ui->edSharp);
    return true;
}

// ---- brightness and contrast ----

TBrightnessContrastDialog::TBrightnessContrastDialog(QWidget* parent) : TEffectDialog(parent), ui(std::make_unique<Ui::fmContrast>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(), {{ui->edBri, ui->trBri}, {ui->edContrast, ui->trContrast}});
    InitPreview(ui->pnpr, ui->pbPreview);
}

TBrightnessContrastDialog::~TBrightnessContrastDialog() = default;

void TBrightnessContrastDialog::MakeResult(TBitmap& result, TBitmap& resultMask) const
{
    CopySource(result, resultMask);
    ContrastBrightnessBitmap(result, Mask ? &resultMask : nullptr, NumberBoxValue(ui->edBri),
                             NumberBoxValue(ui->edContrast));
}

bool ExecuteContrast(const TBitmap* source, const TBitmap* mask, int& brightness, int& contrast,
                     const TDialogRunner& runner, const TPreviewImage* preview)
{
    TBrightnessContrastDialog form(QApplication::activeWindow());
    if (!Run(form, source, mask, preview, runner))
        return false;
    brightness = NumberBoxValue(form.ui->edBri);
    contrast = NumberBoxValue(form.ui->edContrast);
    return true;
}

// ---- round corners ----

int DefaultCornerRadius(int side)
{
    // A side of 32 gives 5, 48 gives 7.5 and so 8, and 16 gives 2.5 and so 2.
    return Round(side / 6.4);
}

TRoundCornersDialog::TRoundCornersDialog(QWidget* parent)
    : TEffectDialog(parent), ui(std::make_unique<Ui::fmEffectRoundCorners>())
{
    ui->setupUi(this);
    SetUpForm(this, ui.get(), {{ui->edRadius, ui->trRadius}});
    InitPreview(ui->pnpr, ui->pbPreview);
}

TRoundCornersDialog::~TRoundCornersDialog() = default;

void TRoundCornersDialog::MakeResult(TBitmap& result, TBitmap&) const
{
    // Like the opacity effect, this reads the source directly and leaves the result empty unless
    // the source has 32 bits.
    if (Source->PixelFormat() == pf32bit)
        RoundCorners(*Source, result, nullptr, NumberBoxValue(ui->edRadius));
}

bool ExecuteRoundCorners(const TBitmap* source, const TBitmap* mask, int& radius, const TDialogRunner& runner,
                         const TPreviewImage* preview)
{
    TRoundCornersDialog form(QApplication::activeWindow());
    if (source && !source->Empty()) {
        const int side = std::min(source->Width(), source->Height());
        // Half the smaller side is the largest radius two corners can share: a 48 x 32 picture
        // allows 16. The limits must be set before the value, since a spin box clamps what it is
        // given to its current range.
        const int maximum = side / 2;
        form.ui->edRadius->setMaximum(maximum);
        form.ui->trRadius->setMaximum(maximum);
        // Written to the caller's variable at once, so the proposed radius remains there even
        // after Cancel.
        if (radius == 0)
            radius = DefaultCornerRadius(side);
        // A radius above the limit is not entered; the box keeps the value it already holds.
        if (radius <= maximum)
            form.ui->edRadius->setValue(radius);
    } else if (radius != 0) {
        // Without a picture there is no side to derive a limit or a proposal from, so only a given
        // radius is entered.
        form.ui->edRadius->setValue(radius);
    }
    // The values set above may already have called UpdatePreview, but with no source attached that
    // painted just the background. Run does the first real paint.
    if (!Run(form, source, mask, preview, runner))
        return false;
    radius = NumberBoxValue(form.ui->edRadius);
    return true;
}

} // namespace glint
