#include "dialogs/backgroundstyle_dialog.h"

#include "graphics/bitmapops.h"
#include "iconformats/scratch.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "dialogs/color_dialogs.h"
#include "appbase/paintbox.h"
#include "appbase/texts_ui.h"

#include "ui_fmSelectPatternBG.h"

#include <QApplication>
#include <QPainter>

namespace glint {

namespace {

QColor RgbOf(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace

void DrawPatternPreview(QPainter& canvas, const QRect& client, int pattern, TColor color1, TColor color2)
{
    const int w = client.width(), h = client.height();
    if (w <= 0 || h <= 0)
        return;
    TBitmap& scratch = SharedScratchBitmap();
    scratch.SetSize(w, h);
    FillPatternRect(scratch, TRect{0, 0, w, h}, pattern, color1, color2, 0, 0);
    canvas.drawImage(client.topLeft(), BitmapToQImage(scratch));
    // Sunken: shadow along the top and left, highlight along the bottom and right.
    const int l = client.left(), t = client.top(), r = l + w - 1, b = t + h - 1;
    const QColor shadow = RgbOf(clBtnShadow), light = RgbOf(clBtnHighlight);
    canvas.fillRect(QRect(QPoint(l, t), QPoint(r - 1, t)), shadow);
    canvas.fillRect(QRect(QPoint(l, t), QPoint(l, b - 1)), shadow);
    canvas.fillRect(QRect(QPoint(r, t), QPoint(r, b)), light);
    canvas.fillRect(QRect(QPoint(l, b), QPoint(r, b)), light);
}

TBackgroundStyleDialog::TBackgroundStyleDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmSelectPatternBG>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    for (TImageButton* b : {ui->btColor1, ui->btColor2})
        b->SetDrawStyle(ibdsColored | ibdsAlwaysDropDown);
    ui->btColor2->Color = clActiveCaption;
    ui->pbPattern->OnPaint = [this](QPainter& p) {
        DrawPatternPreview(p, ui->pbPattern->rect(), Pattern(), ui->btColor1->Color, ui->btColor2->Color);
    };
    ui->btColor1->OnClick = [this] { AskButtonColor(false); };
    ui->btColor2->OnClick = [this] { AskButtonColor(true); };
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { DefaultClick(); }));
    connect(ui->btSolid, &QPushButton::clicked, this, Guard([this] { SolidClick(); }));
    connect(ui->cbPattern, &QComboBox::currentIndexChanged, this, [this](int) { UpdateControls(); });
    ui->cbPattern->setFocus();
    ApplyLanguageToForm(this);
}

TBackgroundStyleDialog::~TBackgroundStyleDialog() = default;

int TBackgroundStyleDialog::Pattern() const { return ui->cbPattern->currentIndex(); }

void TBackgroundStyleDialog::UpdateControls()
{
    const bool two = Pattern() != bgSolid;
    ui->btColor2->setEnabled(two);
    ui->btColor2->setVisible(two);
    ui->pbPattern->update();
}

void TBackgroundStyleDialog::AskButtonColor(bool second)
{
    TImageButton* button = second ? ui->btColor2 : ui->btColor1;
    TColor def = second ? Default2 : Default1;
    if (!second && Pattern() == bgSolid)
        def = DefaultSolid;
    TColor color = button->Color;
    if (AskColor(color, def, ColorRunner)) {
        button->Color = color;
        button->update();
    }
    ui->pbPattern->update();
}

void TBackgroundStyleDialog::DefaultClick()
{
    if (DefaultPattern >= 0)
        ui->cbPattern->setCurrentIndex(DefaultPattern);
    if (Pattern() != bgSolid) {
        if (Default1 != clNone)
            ui->btColor1->Color = Default1;
        if (Default2 != clNone)
            ui->btColor2->Color = Default2;
    } else if (DefaultSolid != clNone) {
        ui->btColor1->Color = DefaultSolid;
    }
    ui->btColor1->update();
    UpdateControls();
}

void TBackgroundStyleDialog::SolidClick()
{
    ui->cbPattern->setCurrentIndex(bgSolid);
    ui->btColor1->Color = DefaultSolid;
    ui->btColor1->update();
    UpdateControls();
}

bool AskBackgroundStyle(int& pattern, TColor& color1, TColor& color2, int defaultPattern, TColor defaultSolid,
                        TColor default1, TColor default2, const TDialogRunner& runner)
{
    TBackgroundStyleDialog form(QApplication::activeWindow());
    form.ui->cbPattern->setCurrentIndex(pattern);
    form.ui->btColor1->Color = color1;
    if (form.Pattern() != bgSolid)
        form.ui->btColor2->Color = color2;
    form.DefaultPattern = defaultPattern;
    form.DefaultSolid = defaultSolid;
    form.Default1 = default1;
    form.Default2 = default2;
    form.UpdateControls();
    CenterAtCursor(&form);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    pattern = form.Pattern();
    color1 = form.ui->btColor1->Color;
    if (pattern != bgSolid)
        color2 = form.ui->btColor2->Color;
    return true;
}

} // namespace glint
