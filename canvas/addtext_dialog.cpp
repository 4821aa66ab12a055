/*
 * Asks for a text, its font and two transparency choices, with a live preview label. Changes of
 * text, font, colour or colour permission go through ApplyFont, which restyles the label from
 * FontDialogFont and FontDialogColor. ExecuteAddText loads the switches into one shared window,
 * runs it and, on acceptance, reads the answer back from the controls, taking the font from the
 * preview label itself. The window outlives the call, so text, font and colour carry over to the
 * next one.
 */
#include "canvas/addtext_dialog.h"

#include "canvas/effect_dialogs_base.h"
#include "platform/qtfont.h"
#include "appbase/appexception.h"
#include "dialogs/color_dialogs.h"
#include "appbase/texts_ui.h"
#include "ui_fmAddText.h"

#include <QFontDialog>
#include <QPointer>

namespace glint {

namespace {

QColor ToQt(TColor c)
{
    // TColor holds red in its lowest byte: 0x0000FF becomes QColor(255, 0, 0).
    return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
}

} // namespace

TAddTextDialog::TAddTextDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmAddText>())
{
    ui->setupUi(this);
    ApplyLanguageToForm(this);
    // The platform's sans-serif font at 11 pixels.
    FontDialogFont = MakeQFont(TFont{});
    connect(ui->edText1, &QLineEdit::textChanged, this, Guard([this] {
                ui->lbPreview1->setText(ui->edText1->text());
                ApplyFont();
            }));
    // Checking either box clears the other. Clearing does nothing further, so the two handlers
    // cannot chase each other, and both boxes may be off.
    connect(ui->cbTransparent, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui->cbSemiTrans->setChecked(false);
    });
    connect(ui->cbSemiTrans, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            ui->cbTransparent->setChecked(false);
    });
    connect(ui->cbAllowColorSelect, &QCheckBox::toggled, this, Guard([this] {
                ui->btColor->setEnabled(ui->cbAllowColorSelect->isChecked());
                ApplyFont();
            }));
    connect(ui->btFont, &QPushButton::clicked, this, Guard([this] { FontClick(); }));
    connect(ui->btColor, &QPushButton::clicked, this, Guard([this] { ColorClick(); }));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFont();
}

// Defined here because unique_ptr needs the complete Ui::fmAddText to delete it, and the header
// only declares that class.
TAddTextDialog::~TAddTextDialog() = default;

TColor TAddTextDialog::PreviewColor() const
{
    if (!ui->cbAllowColorSelect->isChecked() || FontDialogColor == clNone)
        return clBlack;
    return FontDialogColor;
}

TColor TAddTextDialog::PreviewBackground() const
{
    const TColor c = PreviewColor();
    // Yellow, 0x00FFFF, has the mean (255 + 255 + 0) / 3 = 170 and gets grey; red, 0x0000FF, has
    // 85 and gets white.
    const int mean = (int(c & 0xFF) + int(c >> 8 & 0xFF) + int(c >> 16 & 0xFF)) / 3;
    return mean > 128 ? 0x808080 : 0xFFFFFF;
}

void TAddTextDialog::ApplyFont()
{
    ui->lbPreview1->setFont(FontDialogFont);
    QPalette p = ui->lbPreview1->palette();
    p.setColor(QPalette::WindowText, ToQt(PreviewColor()));
    p.setColor(QPalette::Window, ToQt(PreviewBackground()));
    ui->lbPreview1->setPalette(p);
}

void TAddTextDialog::FontClick()
{
    // Qt's font dialog has no Apply button: every font it shows is applied at once, and Cancel
    // goes back to the font it started from.
    QFontDialog dialog(FontDialogFont, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    const QFont before = FontDialogFont;
    connect(&dialog, &QFontDialog::currentFontChanged, this, Guard([this, &dialog] {
                FontDialogFont = dialog.currentFont();
                ApplyFont();
            }));
    // The handler above has already changed FontDialogFont while the user browsed, so a rejected
    // dialog must put the saved font back.
    FontDialogFont = ExecDialog(dialog, FontDialogRunner) == QDialog::Accepted ? dialog.currentFont() : before;
    ApplyFont();
}

void TAddTextDialog::ColorClick()
{
    TColor color = FontDialogColor == clNone ? clBlack : FontDialogColor;
    if (AskColor(color, clNone, ColorRunner)) {
        FontDialogColor = color;
        ApplyFont();
    }
}

TAddTextDialog& fmAddText()
{
    // QPointer turns null if the window is destroyed, so the next call makes a new one instead of
    // using a dangling pointer.
    static QPointer<TAddTextDialog> window;
    if (!window)
        window = new TAddTextDialog();
    return *window;
}

bool ExecuteAddText(QString& text, TFont* font, bool& transparent, bool& semiTrans, bool semiAllowed,
                    const TDialogRunner& runner)
{
    TAddTextDialog& form = fmAddText();
    CentreOnMainWindow(&form);
    semiTrans = semiTrans && semiAllowed;
    // The order matters when both flags arrive true: checking cbSemiTrans second clears
    // cbTransparent, so semi-transparency wins.
    form.ui->cbTransparent->setChecked(transparent);
    form.ui->cbSemiTrans->setChecked(semiTrans);
    form.ui->cbSemiTrans->setEnabled(semiAllowed);
    form.ui->edText1->setFocus();
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    if (ok) {
        text = form.ui->edText1->text();
        // With colours allowed but none picked yet, PreviewColor gives clBlack; clNone goes out
        // only while the box is unchecked.
        if (font)
            *font = FontFromQFont(form.ui->lbPreview1->font(),
                                  form.ui->cbAllowColorSelect->isChecked() ? form.PreviewColor() : clNone);
        transparent = form.ui->cbTransparent->isChecked();
        semiTrans = form.ui->cbSemiTrans->isChecked();
    }
    form.hide();
    return ok;
}

} // namespace glint
