#pragma once
// The effect questions: each collects the values of one effect and previews, on a copy of the
// caller's image, what OK will do. The caller runs the same routine with the returned values.
#include "canvas/effect_dialogs_base.h"
#include "widgets/windowutils.h"
#include "platform/bitmap.h"

#include <QDialog>

#include <memory>

class QFrame;
class QLabel;

namespace Ui {
class fmEffectOpacity;
class fmNegative;
class fmHueSaturation;
class fmSmoothSharp;
class fmContrast;
class fmEffectRoundCorners;
} // namespace Ui

namespace glint {

// The shared part: the source, its mask, the preview box and the caller's preview picture.
class TEffectDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    const TBitmap* Source = nullptr;
    const TBitmap* Mask = nullptr;
    const TPreviewImage* PreviewImage = nullptr;

    // An empty mask counts as none; a preview pane without a bitmap is not kept.
    void Attach(const TBitmap* source, const TBitmap* mask, const TPreviewImage* preview);

    // What OK would make of the source (empty when the effect needs a 32-bit source).
    virtual void MakeResult(TBitmap& result, TBitmap& resultMask) const = 0;
    // The preview box's picture: the result centred over the panel's colour.
    void RenderPreview(TBitmap& out) const;
    // Repaints the box and the caller's preview picture.
    void UpdatePreview();

protected:
    void InitPreview(QFrame* panel, QLabel* box);
    // A copy of the source and of its mask, the input of the copy-based effects.
    void CopySource(TBitmap& result, TBitmap& resultMask) const;

private:
    void Paint(TBitmap& out, bool toCaller) const;

    QFrame* panel_ = nullptr;
    QLabel* box_ = nullptr;
};

class TOpacityDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TOpacityDialog(QWidget* parent = nullptr);
    ~TOpacityDialog() override;
    std::unique_ptr<Ui::fmEffectOpacity> ui;
    // -255..255 from the factor in percent.
    int Amount() const;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
};

class TNegativeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TNegativeDialog(QWidget* parent = nullptr);
    ~TNegativeDialog() override;
    std::unique_ptr<Ui::fmNegative> ui;
};

class THueSaturationDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit THueSaturationDialog(QWidget* parent = nullptr);
    ~THueSaturationDialog() override;
    std::unique_ptr<Ui::fmHueSaturation> ui;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
};

class TSmoothSharpenDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TSmoothSharpenDialog(QWidget* parent = nullptr);
    ~TSmoothSharpenDialog() override;
    std::unique_ptr<Ui::fmSmoothSharp> ui;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
};

class TBrightnessContrastDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TBrightnessContrastDialog(QWidget* parent = nullptr);
    ~TBrightnessContrastDialog() override;
    std::unique_ptr<Ui::fmContrast> ui;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
};

class TRoundCornersDialog : public TEffectDialog {
    Q_OBJECT
public:
    explicit TRoundCornersDialog(QWidget* parent = nullptr);
    ~TRoundCornersDialog() override;
    std::unique_ptr<Ui::fmEffectRoundCorners> ui;
    void MakeResult(TBitmap& result, TBitmap& resultMask) const override;
};

// The proposed radius of a picture whose smaller side is side: side / 6.4, half to even.
int DefaultCornerRadius(int side);

bool ExecuteOpacity(const TBitmap* source, const TBitmap* mask, int& amount, bool& preserve,
                    const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);
bool ExecuteNegative(bool& red, bool& green, bool& blue, const TDialogRunner& runner = {});
bool ExecuteHueSaturation(const TBitmap* source, const TBitmap* mask, int& hue, int& saturation, int& lightness,
                          const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);
bool ExecuteSmoothSharp(const TBitmap* source, const TBitmap* mask, int& smooth, int& sharp,
                        const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);
bool ExecuteContrast(const TBitmap* source, const TBitmap* mask, int& brightness, int& contrast,
                     const TDialogRunner& runner = {}, const TPreviewImage* preview = nullptr);
// radius is in and out: an incoming 0 becomes the proposed radius before the dialog shows.
bool ExecuteRoundCorners(const TBitmap* source, const TBitmap* mask, int& radius, const TDialogRunner& runner = {},
                         const TPreviewImage* preview = nullptr);

} // namespace glint
