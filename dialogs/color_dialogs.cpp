#include "dialogs/color_dialogs.h"

#include "platform/bitmap_qt.h"
#include "graphics/bitmapops_small.h"
#include "platform/colormatch.h"
#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "appbase/texts_ui.h"

#include "ui_fmSelectColor16.h"
#include "ui_fmSelectColor16Ex.h"

#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QValidator>

namespace glint {

const std::array<TBasicColorButton, 16> BasicColorButtons = {{
    {"bt1", clWhite}, {"bt2", clYellow}, {"bt3", clFuchsia}, {"bt4", clAqua},
    {"bt5", clSilver}, {"bt6", clLime}, {"bt7", clRed}, {"bt8", clBlue},
    {"bt9", clGray}, {"bt12", clGreen}, {"bt13", clMaroon}, {"bt14", clNavy},
    {"bt15", clTeal}, {"bt16", clOlive}, {"bt17", clPurple}, {"bt18", clBlack},
}};

const std::array<TSystemColorEntry, 25> SystemColorEntries = {{
    {"BtnFace", clBtnFace}, {"Window", clWindow}, {"Menu", clMenu}, {"MenuText", clMenuText},
    {"Background", clBackground}, {"AppWorkSpace", clAppWorkSpace}, {"ActiveCaption", clActiveCaption},
    {"InactiveCaption", clInactiveCaption}, {"CaptionText", clCaptionText}, {"ActiveBorder", clActiveBorder},
    {"InactiveBorder", clInactiveBorder}, {"Highlight", clHighlight}, {"HighlightText", clHighlightText},
    {"BtnShadow", clBtnShadow}, {"GrayText", clGrayText}, {"BtnText", clBtnText},
    {"InactiveCaptionText", clInactiveCaptionText}, {"BtnHighlight", clBtnHighlight},
    {"3DDkShadow", cl3DDkShadow}, {"3DLight", cl3DLight}, {"InfoText", clInfoText}, {"InfoBk", clInfoBk},
    {"WindowFrame", clWindowFrame}, {"WindowText", clWindowText}, {"ScrollBar", clScrollBar},
}};

namespace {

const QString NoScreenPick = QStringLiteral("Picking from the screen is not available here.");

bool IsNamedChoice(TColor color)
{
    if (color == clNone)
        return true;
    for (const auto& b : BasicColorButtons)
        if (b.Color == color)
            return true;
    for (const auto& s : SystemColorEntries)
        if (s.Code == color)
            return true;
    return false;
}


// The box shows what is typed in upper case.
class TUpperCase : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// Each entry: a swatch over the first 30 pixels, the text 32 pixels in.
class TSysColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const QRect swatch(option.rect.left(), option.rect.top(), 30, option.rect.height());
        p->fillRect(swatch, ToQColor(index.data(Qt::UserRole).toUInt()));
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(option.rect.adjusted(32, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width() + 32, 16};
    }
};

// The 16 basic colours as swatches of one group; a click chooses at once.
void SetupBasicButtons(QDialog* form)
{
    for (const auto& entry : BasicColorButtons) {
        auto* button = form->findChild<TImageButton*>(QLatin1String(entry.Name));
        button->SetDrawStyle(ibdsColored);
        button->Color = entry.Color;
        button->SetGroupIndex(1);
        button->OnClick = [form, button] {
            button->SetDown(true);
            form->accept();
        };
    }
    form->findChild<TImageButton*>(QStringLiteral("bt1"))->SetDown(true);
}

void SetupSwatch(TImageButton* button)
{
    button->SetDrawStyle(ibdsColored);
    button->SetGroupIndex(1);
}

// Only the basic colours are matched: the custom button takes the value anyway, and the
// tracking swatch is no choice the caller made.
void PressFirstMatching(QWidget* window, TColor value, bool& found)
{
    found = false;
    for (const auto& entry : BasicColorButtons) {
        if (entry.Color == value) {
            window->findChild<TImageButton*>(QLatin1String(entry.Name))->SetDown(true);
            found = true;
            return;
        }
    }
}

} // namespace

bool HexBoxColor(const QString& text, TColor& color)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        color = clBlack;
        return true;
    }
    TColor named;
    if (IdentToColor(QStringLiteral("cl") + t, named) && IsNamedChoice(named)) {
        color = named;
        return true;
    }
    const QString digits = t.startsWith(u'#') ? t.mid(1) : t;
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (QChar c : digits)
        if (!isxdigit(c.toLatin1()))
            return false;
    const TColor value = digits.toUInt(nullptr, 16);
    // Typed as red, green, blue; a colour code holds red in its low byte.
    color = (value & 0xFF00FF00u) | ((value & 0xFF) << 16) | ((value >> 16) & 0xFF);
    return true;
}

TColor SelectedButtonColor(const QWidget* window)
{
    for (const TImageButton* b : window->findChildren<TImageButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b->IsDown())
            return b->Color;
    return clNone;
}

TSelectColorDialog::TSelectColorDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmSelectColor16Ex>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetupBasicButtons(this);
    SetupSwatch(ui->btColorEx);
    SetupSwatch(ui->btTrack);
    ui->btColorEx->OnClick = [this] { ChooseOther(); };
    ui->cbSysColors->setItemDelegate(new TSysColorDelegate(ui->cbSysColors));
    ui->edHex->setValidator(new TUpperCase(ui->edHex));
    ui->lbTrack->hide();
    ui->btTrack->hide();
    CanPick = QGuiApplication::platformName() == QLatin1String("xcb");
    MousePos = [] { return QCursor::pos(); };
    ScreenPixel = [](QPoint p) {
        try {
            return GetScreenPixel(TPoint{p.x(), p.y()});
        } catch (const std::exception&) {
            return TColor(clNone);
        }
    };
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, Guard([this] {
        const bool left = leftPressed_ || (QGuiApplication::mouseButtons() & Qt::LeftButton);
        leftPressed_ = false;
        TrackTick(left);
    }));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { SelectValue(DefaultColor); }));
    connect(ui->btEx, &QPushButton::clicked, this, Guard([this] { ChooseOther(); }));
    connect(ui->cbSysColors, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        TakeCustom(ui->cbSysColors->itemData(index).toUInt());
        RefreshHex();
    });
    connect(ui->edHex, &QLineEdit::textChanged, this, [this](const QString& text) { Guard([&] { HexEdited(text); })(); });
}

TSelectColorDialog::~TSelectColorDialog() = default;

void TSelectColorDialog::TakeCustom(TColor color)
{
    ui->btColorEx->Color = color;
    ui->btColorEx->SetDown(true);
    ui->btColorEx->update();
}

void TSelectColorDialog::SelectValue(TColor value)
{
    bool found;
    PressFirstMatching(this, value, found);
    if (!found) {
        int entry = -1;
        for (int i = 0; i < ui->cbSysColors->count() && entry < 0; ++i) {
            const TColor code = ui->cbSysColors->itemData(i).toUInt();
            if (code == value || ColorToRGB(code) == value)
                entry = i;
        }
        if (value == clDefault && ui->cbSysColors->count() > 0)
            entry = 0;
        if (entry >= 0)
            ui->cbSysColors->setCurrentIndex(entry);
        ui->btColorEx->SetDown(true);
    }
    ui->btColorEx->Color = value;
    ui->btColorEx->update();
    RefreshHex();
}

void TSelectColorDialog::RefreshHex()
{
    updating_ = true;
    const TColor rgb = ColorToRGB(SelectedColor());
    ui->edHex->setText(QStringLiteral("#%1%2%3")
                           .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
                           .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
                           .toUpper());
    updating_ = false;
}

void TSelectColorDialog::HexEdited(const QString& text)
{
    if (updating_)
        return;
    TColor color;
    if (HexBoxColor(text, color))
        TakeCustom(color);
}

void TSelectColorDialog::PickAtMouse()
{
    const TColor pixel = ScreenPixel(MousePos());
    if (pixel == clNone || pixel == ClrInvalid)
        return;
    TakeCustom(pixel);
    RefreshHex();
}

void TSelectColorDialog::TrackTick(bool leftSeen)
{
    if (!CanPick) {
        ui->btTrack->hide();
        return;
    }
    const QPoint mouse = MousePos();
    const bool outside = !frameGeometry().contains(mouse);
    ui->lbTrack->setText(QStringLiteral("Pick color: Ctrl+P"));
    ui->lbTrack->setVisible(outside);
    ui->btTrack->setVisible(outside);
    if (outside) {
        const TColor pixel = ScreenPixel(mouse);
        if (pixel != clNone && pixel != ClrInvalid) {
            ui->btTrack->Color = pixel;
            ui->btTrack->update();
        }
    }
    // A press outside reaches us only while we hold the mouse; inside, the buttons need it.
    if (outside && !grabbing_ && isVisible()) {
        grabMouse();
        grabbing_ = true;
    } else if (!outside && grabbing_) {
        releaseMouse();
        grabbing_ = false;
    }
    // The first tick after the colour dialog picks nothing: the click that closed it is no pick.
    if (timer_->interval() != 100) {
        timer_->setInterval(100);
        return;
    }
    if (leftSeen && outside)
        PickAtMouse();
}

void TSelectColorDialog::ChooseOther()
{
    timer_->stop();
    if (grabbing_) {
        releaseMouse();
        grabbing_ = false;
    }
    QColorDialog cd(ToQColor(ui->btColorEx->Color), this);
    if (ExecDialog(cd, ColorDialogRunner) == QDialog::Accepted) {
        const QColor c = cd.currentColor();
        TakeCustom(TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16);
        ui->cbSysColors->setCurrentIndex(-1);
        RefreshHex();
    }
    timer_->setInterval(1000);
    timer_->start();
}

void TSelectColorDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_P && event->modifiers() == Qt::ControlModifier) {
        if (CanPick) {
            PickAtMouse();
        } else {
            ui->lbTrack->setText(NoScreenPick);
            ui->lbTrack->show();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSelectColorDialog::mousePressEvent(QMouseEvent* event)
{
    if (grabbing_ && event->button() == Qt::LeftButton)
        leftPressed_ = true;
    QDialog::mousePressEvent(event);
}

void TSelectColorDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    leftPressed_ = false;
    timer_->start();
}

void TSelectColorDialog::done(int result)
{
    timer_->stop();
    if (grabbing_) {
        releaseMouse();
        grabbing_ = false;
    }
    QDialog::done(result);
}

TSixteenColorsDialog::TSixteenColorsDialog(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::fmSelectColor16>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetupBasicButtons(this);
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyLanguageToForm(this);
}

TSixteenColorsDialog::~TSixteenColorsDialog() = default;

TSelectColorDialog& SelectColorWindow()
{
    // Kept for the whole run: the custom and the tracked colours outlive each question.
    static QPointer<TSelectColorDialog> window;
    if (!window)
        window = new TSelectColorDialog();
    return *window;
}

bool AskColor(TColor& color, TColor defaultColor, const TDialogRunner& runner)
{
    TSelectColorDialog& form = SelectColorWindow();
    form.DefaultColor = defaultColor;
    form.ui->btDefault->setVisible(defaultColor != clNone);
    form.ui->btDefault->setEnabled(defaultColor != clNone);
    form.ui->cbSysColors->clear();
    for (const auto& entry : SystemColorEntries)
        form.ui->cbSysColors->addItem(QString::fromLatin1(entry.Text), QVariant::fromValue<uint>(entry.Code));
    form.ui->cbSysColors->setCurrentIndex(-1);
    form.SelectValue(color);
    // Shown again by the first tick with the mouse outside.
    form.ui->lbTrack->hide();
    form.ui->btTrack->hide();
    CenterAtCursor(&form);
    const bool ok = ExecDialog(form, runner) == QDialog::Accepted;
    if (ok)
        color = ColorToRGB(form.SelectedColor());
    form.hide();
    return ok;
}

bool AskColor16(TColor& color, const TDialogRunner& runner)
{
    TSixteenColorsDialog form(QApplication::activeWindow());
    CenterAtCursor(&form);
    bool found;
    PressFirstMatching(&form, color, found);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    color = SelectedButtonColor(&form);
    return true;
}

} // namespace glint
