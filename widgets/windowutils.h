#pragma once
// Small window routines shared by every window: wait cursor, placing pop-ups at the mouse,
// fitting a preview picture into a control, help, and file dialogs. The halves that need no
// widget are in windowutils_core.h.
#include "foundation/windowutils_core.h"

#include <functional>

class QDialog;
class QFileDialog;
class QLabel;
class QMenu;
class QSize;
class QWidget;

namespace glint {

// Runs a dialog and returns its result; empty means exec(). Tests pass their own to answer
// the dialog without a modal loop.
using TDialogRunner = std::function<int(QDialog&)>;
int ExecDialog(QDialog& dialog, const TDialogRunner& runner);

// The hourglass cursor around long operations; EndWait restores the normal cursor however
// many BeginWait calls came before.
void BeginWait();
void EndWait();
// The hourglass for as long as it lives, however the work it covers ends.
struct TWaitCursor {
    TWaitCursor() { BeginWait(); }
    ~TWaitCursor() { EndWait(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The outer size a window will be shown at. One never shown yet is laid out first, since
// it would otherwise be placed by the size it has before its layout ran.
QSize SizeToPlace(QWidget* window);
// Centres a window's client area on over's, or on the screen's free area without over. A window
// not shown yet is placed by the size it will likely show at, and centred again as it shows, at
// the size its layout gives it then (CentreAtNextShowing).
void CentreWindowOn(QWidget* window, const QWidget* over);
// Moves a window to the mouse as CursorPlacementPos says.
void PlaceRightOfCursor(QWidget* form);
void PlaceLeftOfCursor(QWidget* form);
void PlaceAtCursor(QWidget* control);
void CenterAtCursor(QWidget* control);
void PopupAtCursor(QMenu* menu);

// The image control (a child of the control) gets the place and stretch mode of FitImageRect.
void FitImageInControl(QLabel* image, QWidget* control, int width, int height, int margin);

// The program's help: "help.html" beside the program.
QString HelpFileName();
// Shows the help: the HTML help file through the desktop, else "readme.txt" of the program
// folder, else a message that there is none.
void ShowHelpFile(const QString& helpFile, const TDialogRunner& runner = {});
// The same for the program's own help file.
void ShowHelpFile(const TDialogRunner& runner = {});

// Gives the dialog the filter and selects entry index; the helpers below read it back.
void SetDialogFilter(QFileDialog& dialog, const QString& filter, int index);
int GetFilterIndex(const QFileDialog& dialog);
QString GetFilterExt(const QFileDialog& dialog);
QString GetFilterCaption(const QFileDialog& dialog);
// The chosen file with the selected entry's extension added unless it ends with it (EnsureExt).
QString EnsureFilterExt(const QFileDialog& dialog);

} // namespace glint
