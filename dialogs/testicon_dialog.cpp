/*
 * Shows one icon image composed over test backgrounds and lets the user save or copy the result.
 * The two entry functions at the end write an icon into a memory stream, from which the window
 * icon is read back, then run the window and wait for it to close. SetImage sizes the window and
 * Compose renders picture_, the one bitmap that the label, SaveAs and Copy share. Mouse events of
 * the colour wheel arrive through eventFilter, which keeps the colour in chosen_ and leaves the
 * new rendering to the button's release.
 */
#include "dialogs/testicon_dialog.h"

#include "foundation/clipboard.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "appbase/texts_ui.h"
#include "dialogs/model/testicon_dialog_model.h"
#include "iconformats/fileformats.h"

#include "ui_fmTestIcon.h"

#include <QApplication>
#include <QFileDialog>
#include <QMouseEvent>
#include <QPixmap>

namespace glint {

namespace {

// The window icon: every image of the icon stream, read back by our reader; a stream that does
// not read leaves the window without an icon.
QIcon IconFromStream(TMemoryStream& stream)
{
    // Declared outside the try block, so that pixmaps added before a failure are still returned.
    QIcon result;
    try {
        // Writing left the position at the end of the data, so reading has to start with a rewind.
        stream.SetPosition(0);
        TIcon icon;
        if (!icon.LoadFromStream(stream))
            return result;
        for (const auto& image : icon.Images()) {
            TBitmap colour;
            image->AssignTo(colour);
            if (!colour.Empty())
                result.addPixmap(QPixmap::fromImage(BitmapToQImage(colour)));
        }
    } catch (...) {
    }
    return result;
}

} // namespace

TTestIconDialog::TTestIconDialog(QWidget* parent, const TCanvasParts* canvas)
    : QDialog(parent), ui(std::make_unique<Ui::fmTestIcon>())
{
    ui->setupUi(this);
    // A dialog, so that the window system keeps it with its owner; sizeable with a maximise box.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    ApplyLanguageToForm(this);
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->btCopy, &QPushButton::clicked, this, Guard([this] { Copy(); }));
    connect(ui->btsave, &QPushButton::clicked, this, Guard([this] { SaveAs(); }));
    wheelImage_.SetPixelFormat(pf24bit);
    wheelImage_.SetSize(1, 1);
    // The wheel is optional: without canvas parts, or when they make none, wheel_ stays null and
    // the code below checks for that.
    if (canvas && canvas->ColorWheel) {
        wheel_ = canvas->ColorWheel(ui->pnRight, wheelImage_);
        if (wheel_) {
            QWidget* w = wheel_->Widget();
            // Three times as high as wide: a panel 100 pixels wide becomes 300 high.
            w->resize(w->width(), 3 * w->width());
            // Without tracking, Qt sends moves only while a button is held, and the cursor would
            // not change on hovering.
            w->setMouseTracking(true);
            w->installEventFilter(this);
        }
    }
}

// Defined here, where Ui::fmTestIcon is complete; the header only declares it, and unique_ptr
// needs the full type to delete it.
TTestIconDialog::~TTestIconDialog() = default;

// Keeps the bare pointer, so the image must outlive its use here. Null leaves the size and the
// last picture as they are.
void TTestIconDialog::SetImage(TIconImage* image)
{
    image_ = image;
    if (!image_)
        return;
    const QSize client = TestClientSize(image_->GetWidth(), image_->GetHeight(), ui->pnRight->maximumWidth());
    resize(client);
    Compose();
}

void TTestIconDialog::Compose()
{
    if (!image_)
        return;
    ComposeTestPicture(*image_, chosen_, picture_);
    ui->im->move(6, 6);
    ui->im->setPixmap(QPixmap::fromImage(BitmapToQImage(picture_)));
    ui->im->resize(picture_.Width(), picture_.Height());
    // The picture sits 6 pixels in from the top left, and 12 adds the same margin on the far
    // sides: 200 x 100 gives contents of 212 x 112.
    ui->ScrollContents->resize(picture_.Width() + 12, picture_.Height() + 12);
    if (wheel_) {
        QWidget* w = wheel_->Widget();
        w->move((ui->pnRight->width() - w->width()) / 2, ui->im->y() - 1);
    }
    redraw_ = false;
}

// Watches the wheel's widget without consuming its events: after handling, they go on to the base
// filter. Exceptions are dealt with here, because they must not travel through Qt's event
// dispatch.
bool TTestIconDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (!wheel_ || watched != wheel_->Widget())
        return QDialog::eventFilter(watched, event);
    try {
        uint32_t color = 0;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            if (wheel_->DoubleClickPending())
                break;
            auto* e = static_cast<QMouseEvent*>(event);
            wheel_->SetCurrentColor(chosen_);
            if (wheel_->PickColorAt(e->position().toPoint(), true, e->modifiers(), color)) {
                chosen_ = color;
                wheel_->SetCurrentColor(color);
            }
            // Set even when the press hits no colour, so the release composes again with the old
            // chosen_.
            redraw_ = true;
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const bool under = wheel_->PickColorAt(e->position().toPoint(), false, e->modifiers(), color);
            if (under)
                wheel_->Widget()->setCursor(wheel_->PickCursor());
            else
                wheel_->Widget()->unsetCursor();
            // A move event reports held buttons in buttons(). A plain hover changes the cursor
            // only, while a drag also changes chosen_.
            if (under && (e->buttons() & (Qt::LeftButton | Qt::RightButton))) {
                chosen_ = color;
                wheel_->SetCurrentColor(color);
                redraw_ = true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            // The picture follows the wheel only when the button is let go, never during a drag.
            if (redraw_)
                Compose();
            break;
        default:
            break;
        }
    } catch (...) {
        HandleCurrentException();
    }
    return QDialog::eventFilter(watched, event);
}

// Saves the picture as last composed, so a colour still being dragged is not in it.
void TTestIconDialog::SaveAs(const TDialogRunner& runner)
{
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    SetDialogFilter(dialog, SaveFilterText(slTestPicture), 1);
    // The list is checked before first(), which requires at least one entry.
    if (ExecDialog(dialog, runner) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    SaveTestPicture(picture_, dialog.selectedFiles().first(), GetFilterExt(dialog));
}

void TTestIconDialog::Copy() { RusClipboard().Assign(picture_); }

namespace {

// Blocks until the window closes, so image and stream need to live only as long as this call. A
// null image opens the window without a picture.
void Show(TIconImage* image, TMemoryStream& stream, const TDialogRunner& runner, const TCommonDialogs* module)
{
    TTestIconDialog form(QApplication::activeWindow(), module ? &module->Canvas() : nullptr);
    form.setWindowIcon(IconFromStream(stream));
    form.SetImage(image);
    ExecDialog(form, runner);
}

} // namespace

void ShowTestImage(TIconImage& image, const TDialogRunner& runner, const TCommonDialogs* module)
{
    TMemoryStream stream;
    try {
        // Works on a copy, since unpacking and clearing Packed would otherwise change the caller's
        // image. The window itself shows the original.
        std::unique_ptr<TIconImage> copy = image.CreateCopy();
        if (copy->HasData() && copy->IsPNG())
            copy->UnpackPNG(*copy);
        copy->Packed = false;
        TIcon icon;
        icon.Images().Add(std::move(copy));
        icon.SaveToStream(stream);
    } catch (...) {
        // The window icon is a nicety: the window opens without it.
    }
    // Outside the try block, so that errors from running the window reach the caller instead of
    // being swallowed.
    Show(&image, stream, runner, module);
}

void ShowTestIcon(TIcon& icon, const TDialogRunner& runner, const TCommonDialogs* module)
{
    TMemoryStream stream;
    try {
        icon.SaveToStream(stream);
    } catch (...) {
    }
    Show(icon.GetBestImage(256, 256, 32), stream, runner, module);
}

} // namespace glint
