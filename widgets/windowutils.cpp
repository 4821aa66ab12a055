/*
 * Places windows and pop-ups, shows the wait cursor, opens the help and ties filter strings to
 * file dialogs. The placing routines share one path: SizeToPlace lays out a window that is not
 * visible yet, and the position is worked out from the size it gives. Centring goes a step further
 * and asks CentreAtNextShowing to repeat the work once the window really shows. The file dialog
 * helpers share the filter string that SetDialogFilter stores on the dialog, so it has to run
 * before the others can answer. Dialogs run through ExecDialog, which lets a caller supply the
 * answer.
 */
#include "widgets/windowutils.h"
#include "widgets/ownedwindows.h"
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"

#include "foundation/rectangles.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QUrl>
#include <QWindow>

namespace glint {

namespace {

const char* const FilterProperty = "glintFilter";

QRect ScreenAt(QPoint pos)
{
    // A point between or outside the screens belongs to none, so the primary screen stands in.
    // Without any screen the rectangle is null.
    QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void PlaceAtMouse(QWidget* widget, TCursorPlacement placement)
{
    if (!widget || !HaveGuiApp())
        return;
    const QPoint mouse = QCursor::pos();
    // Some windowing systems (Wayland) do not let a window choose its place; move is then ignored.
    widget->move(CursorPlacementPos(placement, mouse, SizeToPlace(widget), ScreenAt(mouse)));
}

} // namespace

QSize SizeToPlace(QWidget* window)
{
    // A visible window is measured as it stands. A hidden one is polished first, because style and
    // font decide what its layout asks for, and a size someone set explicitly is kept.
    if (!window->isVisible()) {
        window->ensurePolished();
        if (QLayout* layout = window->layout())
            layout->activate();
        // What show() would do for a window nobody sized.
        if (!window->testAttribute(Qt::WA_Resized))
            window->adjustSize();
    }
    return window->frameGeometry().size();
}

void CentreWindowOn(QWidget* window, const QWidget* over)
{
    if (!window)
        return;
    // Without over the screen's free area is the target, so a missing screen matters only then.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!over && !screen)
        return;
    // A window not on the screen yet is laid out to the size it will show at, and centred again
    // as it shows (its show handler may still change its contents).
    const bool shown = window->windowHandle() && window->windowHandle()->isVisible();
    if (!shown)
        SizeToPlace(window);
    // Both widgets have to be top-level windows, as only their geometry() is in screen
    // coordinates. A 400 x 300 window over a client area of 800 x 600 at (100, 100) lands at (300,
    // 250).
    QRect client(QPoint(0, 0), window->size());
    client.moveCenter((over ? over->geometry() : screen->availableGeometry()).center());
    // By its client area: a place given with the frame counts from wherever the window manager
    // puts the frame, which is not known before it shows.
    const bool resized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(client);
    // setGeometry marks the window as sized by hand. Putting the old mark back lets a window
    // nobody sized still adjust to its contents when it shows.
    window->setAttribute(Qt::WA_Resized, resized);
    if (!shown)
        CentreAtNextShowing(*window, over);
}

int ExecDialog(QDialog& dialog, const TDialogRunner& runner)
{
    return runner ? runner(dialog) : dialog.exec();
}

void BeginWait()
{
    if (!HaveGuiApp())
        return;
    // An override already there is changed instead of covered by another, so repeated calls add
    // nothing to the stack.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Pending events run here, handlers and timers among them, so a caller must be ready for other
    // code of the program to run before this returns.
    QCoreApplication::processEvents();
}

void EndWait()
{
    if (!HaveGuiApp())
        return;
    // Empties the whole stack, so with nested waits the first EndWait already brings the normal
    // cursor back.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    QCoreApplication::processEvents();
}

void PlaceRightOfCursor(QWidget* form) { PlaceAtMouse(form, TCursorPlacement::RightOf); }
void PlaceLeftOfCursor(QWidget* form) { PlaceAtMouse(form, TCursorPlacement::LeftOf); }
void PlaceAtCursor(QWidget* control) { PlaceAtMouse(control, TCursorPlacement::At); }
void CenterAtCursor(QWidget* control) { PlaceAtMouse(control, TCursorPlacement::CenteredAt); }

void PopupAtCursor(QMenu* menu)
{
    // popup returns at once, without waiting for a choice, so the menu has to outlive this call.
    if (menu)
        menu->popup(QCursor::pos());
}

void FitImageInControl(QLabel* image, QWidget* control, int width, int height, int margin)
{
    if (!image || !control)
        return;
    // contentsRect is in the control's own coordinates, which are also those of its child's
    // geometry, so nothing needs mapping.
    const TImageFit fit = FitImageRect(FromQRect(control->contentsRect()), width, height, margin);
    image->setScaledContents(fit.Stretch);
    image->setGeometry(ToQRect(fit.Rect));
}

void ShowHelpFile(const QString& helpFile, const TDialogRunner& runner)
{
    if (!HaveGuiApp())
        return;
    // A file the desktop refuses to open counts like a missing one, and the next choice is tried.
    if (!helpFile.isEmpty() && QFileInfo(helpFile).isFile() &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath())))
        return;
    const QString readme = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("readme.txt"));
    if (QFileInfo(readme).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(readme)))
        return;
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Help is not implemented"), QMessageBox::Ok, QApplication::activeWindow());
    ExecDialog(box, runner);
}

QString HelpFileName()
{
    // Joined without a separator, so GetAppDir has to end with one.
    return GetAppDir() + QStringLiteral("help.html");
}

void ShowHelpFile(const TDialogRunner& runner)
{
    ShowHelpFile(HelpFileName(), runner);
}

void SetDialogFilter(QFileDialog& dialog, const QString& filter, int index)
{
    const QStringList names = FilterToNameFilters(filter);
    dialog.setProperty(FilterProperty, filter);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(names);
    // The index counts from 1. One outside the list, such as 0, leaves the dialog's own selection.
    if (index >= 1 && index <= names.size())
        dialog.selectNameFilter(names[index - 1]);
}

int GetFilterIndex(const QFileDialog& dialog)
{
    const QStringList names = FilterToNameFilters(dialog.property(FilterProperty).toString());
    const QString selected = dialog.selectedNameFilter();
    // The full text is tried first, then the name alone: "Icons (*.ico)" is also found by "Icons".
    // Of entries with equal names the first one wins, and 0 means no match.
    const int index = int(names.indexOf(selected));
    if (index >= 0)
        return index + 1;
    // Qt answers with the text shown, the name without its masks.
    for (int i = 0; i < names.size(); ++i)
        if (names[i].left(names[i].lastIndexOf(QLatin1Char('('))).simplified() == selected)
            return i + 1;
    return 0;
}

QString GetFilterExt(const QFileDialog& dialog)
{
    return GetFilterExtAt(dialog.property(FilterProperty).toString(), GetFilterIndex(dialog));
}

QString GetFilterCaption(const QFileDialog& dialog)
{
    return GetFilterCaptionAt(dialog.property(FilterProperty).toString(), GetFilterIndex(dialog));
}

QString EnsureFilterExt(const QFileDialog& dialog)
{
    // With nothing selected value(0) gives an empty name instead of reading past the end of the
    // list.
    return EnsureExt(dialog.selectedFiles().value(0), GetFilterExt(dialog));
}

} // namespace glint
