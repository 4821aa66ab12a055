/*
 * Places the drop-down pickers at the mouse, closes them when it leaves, and runs the line-width
 * picker. In that picker the bar and the text box drive each other through TrackChanged and
 * TextChanged, which stop once both agree, and LineWidth follows the text for the preview.
 * Accepting by any route ends in done, which reads the box once more and calls the callback. The
 * window is made on first use and reused, so ShowLineWidthMenu sets its state anew each time.
 */
#include "appbase/linewidth_menu.h"
#include "appbase/appwindows.h"

#include "foundation/strings.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_collect.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/imagebutton.h"
#include "appbase/paintbox.h"

#include "ui_fmLineWidthMenu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace glint {


// Width 1.25 doubles to 2.5 and gives 2, while 1.75 doubles to 3.5 and gives 4.
int NearestInt(double x) { return int(std::nearbyint(x)); }

namespace {

// 1 for a text that reads as no number.
double ReadWidth(const QString& text)
{
    try {
        return StrToFloatAnySep(text.trimmed());
    } catch (const std::exception&) {
        return 1;
    }
}

QString FloatText(double v)
{
    QString s = QString::number(v, 'g', 15);
    return s.replace(u'.', QLocale().decimalPoint());
}

QColor RgbOf(TColor color)
{
    // Resolves system colours first; the result has red in its lowest byte.
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace

TDropDownPicker::TDropDownPicker(QWidget* parent) : QDialog(parent)
{
    // A pop-up with a thin frame and no caption.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

// A sender that is null or already destroyed counts as no menu item.
bool TDropDownPicker::FromMenu() const { return qobject_cast<const QAction*>(Sender.data()) != nullptr; }

// Sender must be set before this call, as it decides the placement. The result is cleared because
// the window still holds the one from its last use.
void TDropDownPicker::PlaceAt(QPoint offset)
{
    if (FromMenu()) {
        CenterAtCursor(this);
    } else {
        PlaceAtCursor(this);
        move(pos() + offset);
    }
    setResult(0);
}

bool TDropDownPicker::LeftForGood() const
{
    const QPoint mouse = QCursor::pos();
    if (frameGeometry().contains(mouse))
        return false;
    QWidget* under = QApplication::widgetAt(mouse);
    if (under == this)
        return false;
    // Outside the program's windows there is no widget, the cast gives null, and the mouse counts
    // as gone.
    const auto* button = qobject_cast<TImageButton*>(under);
    return !(button && button->parentWidget() == this);
}

void TDropDownPicker::leaveEvent(QEvent* event)
{
    QDialog::leaveEvent(event);
    // Leaving accepts the choice instead of dropping it. A picker opened from a menu item stays
    // until it is answered.
    if (!FromMenu() && isVisible() && LeftForGood())
        accept();
}

void DrawLineWidthPreview(QPainter& canvas, QSize box, double width)
{
    const int w = box.width(), h = box.height();
    if (w <= 2 || h <= 2)
        return;
    auto bitmap = NewBitmap(pf24bit, w - 2, h - 2, clWhite);
    const int n = NearestInt(width);
    // The ends move inwards with the width to keep a thick stroke in the box: at height 50 and
    // width 4 it runs from y 36 up to y 14.
    DrawThickLine(*bitmap, TPoint{10, h - 10 - n}, TPoint{w - 10, n + 10}, width, 0xFF000000u, true);
    canvas.drawImage(QPoint(1, 1), BitmapToQImage(*bitmap));
    const QColor dark = RgbOf(cl3DDkShadow), light = RgbOf(cl3DLight);
    canvas.fillRect(QRect(QPoint(0, 0), QPoint(w - 2, 0)), dark);
    canvas.fillRect(QRect(QPoint(0, 0), QPoint(0, h - 2)), dark);
    canvas.fillRect(QRect(QPoint(w - 1, 0), QPoint(w - 1, h - 1)), light);
    canvas.fillRect(QRect(QPoint(0, h - 1), QPoint(w - 1, h - 1)), light);
}

TLineWidthMenu::TLineWidthMenu(QWidget* parent) : TDropDownPicker(parent), ui(std::make_unique<Ui::fmLineWidthMenu>())
{
    ui->setupUi(this);
    ui->pb->OnPaint = [this](QPainter& p) { DrawLineWidthPreview(p, ui->pb->size(), LineWidth); };
    ui->pb->OnDblClick = [this] { accept(); };
    ui->lbWidth->installEventFilter(this);
    ui->edWidth->installEventFilter(this);
    connect(ui->trWidth, &QSlider::valueChanged, this, [this](int v) { Guard([&] { TrackChanged(v); })(); });
    connect(ui->edWidth, &QLineEdit::textChanged, this, [this](const QString& t) { Guard([&] { TextChanged(t); })(); });
}

// Defined here, where the Ui class is complete, as unique_ptr needs that to delete it.
TLineWidthMenu::~TLineWidthMenu() = default;

void TLineWidthMenu::TrackChanged(int position)
{
    // Position 5 becomes 2.5, written with the locale's decimal sign.
    const QString text = FloatText(position / 2.0);
    if (ui->edWidth->text() != text)
        ui->edWidth->setText(text);
}

void TLineWidthMenu::TextChanged(const QString& text)
{
    // An emptied box keeps the last width while the user types a new one.
    if (text.trimmed().isEmpty())
        return;
    const double width = ReadWidth(text);
    LineWidth = width;
    // Typing 2.3 gives position 5. If the bar has to move there, it rewrites the box as 2.5; if it
    // stood at 5 already, 2.3 stays.
    const int position = NearestInt(width * 2);
    if (position != ui->trWidth->value())
        ui->trWidth->setValue(position); // writes its half step back into the box
    ui->pb->update();
}

bool TLineWidthMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->edWidth && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String(",") || key->text() == QLatin1String(".")) {
            // Either key enters the locale's decimal sign; returning true keeps the typed
            // character out of the box.
            ui->edWidth->insert(QString(QLocale().decimalPoint()));
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    if (watched == ui->lbWidth && event->type() == QEvent::MouseButtonDblClick) {
        accept();
        return true;
    }
    return TDropDownPicker::eventFilter(watched, event);
}

void TLineWidthMenu::mouseDoubleClickEvent(QMouseEvent*) { accept(); }

void TLineWidthMenu::done(int result)
{
    // The callback runs before the base class closes the dialog, so it can still read the picker.
    // A rejected dialog leaves the callback uncalled.
    if (result != QDialog::Rejected) {
        LineWidth = ReadWidth(ui->edWidth->text());
        if (Callback)
            Callback(this);
    }
    TDropDownPicker::done(result);
}

void ShowLineWidthMenu(TAppWindows& windows, QObject* sender, double width,
                       std::function<void(TLineWidthMenu*)> callback, const TDialogRunner& runner)
{
    if (!windows.LineWidthMenu)
        windows.LineWidthMenu = windows.Keep(new TLineWidthMenu());
    TLineWidthMenu& form = *windows.LineWidthMenu;
    form.LineWidth = width;
    form.Callback = std::move(callback);
    // Must come before PlaceAt, which asks FromMenu.
    form.Sender = sender;
    form.PlaceAt(QPoint(-10, -10));
    form.ui->trWidth->setValue(NearestInt(width * 2));
    // Also when the bar stood there already: the box shows the width being opened with, not
    // what was typed last time.
    form.TrackChanged(form.ui->trWidth->value());
    ExecDialog(form, runner);
}

void CloseLineWidthMenu(TAppWindows& windows)
{
    // Rejects, so the callback does not run.
    if (TLineWidthMenu* menu = windows.LineWidthMenu; menu && menu->isVisible())
        menu->reject();
}

} // namespace glint
