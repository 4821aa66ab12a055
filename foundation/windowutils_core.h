#pragma once
// The window routines that need no widget: placing a window of a size at the mouse, fitting a
// preview picture, starting programs and documents, and the texts of file-dialog filters. The
// vector-picture converter and other programs without windows use them too.
#include "foundation/geometrytypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace glint {

// Placing small windows at the mouse, kept 30 pixels inside the screen.
enum class TCursorPlacement { RightOf, LeftOf, At, CenteredAt };
// The top-left corner for a window of the given size; the 30-pixel rule of the right and bottom
// edges wins on a screen smaller than the window.
QPoint CursorPlacementPos(TCursorPlacement placement, QPoint mouse, QSize size, const QRect& screen);

// Fitting a preview picture of width x height into a control's client area shrunk by the margin:
// a picture larger than the area is stretched into the largest rectangle of its aspect,
// a smaller one is centred at its own size.
struct TImageFit {
    TRect Rect;
    bool Stretch;
};
TImageFit FitImageRect(const TRect& client, int width, int height, int margin);

// Process start results: the caller learns whether the program ran to its end in time.
enum class TRunStatus { Finished, Crashed, FailedToStart, TimedOut };
struct TRunResult {
    TRunStatus Status = TRunStatus::FailedToStart;
    int ExitCode = -1; // valid when Finished
    bool Ok() const { return Status == TRunStatus::Finished; }
};

// Runs the program with the arguments (never through a shell) and waits at most timeoutMs
// (at least 1 ms); a program still running then is killed and TimedOut returned.
TRunResult RunAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutMs);

// File-dialog filters are written as description|mask pairs ("Icons|*.ico|Cursors|*.cur");
// entries are counted from 1.
QString GetFilterExtAt(const QString& filter, int n);
QString GetFilterCaptionAt(const QString& filter, int n);
int FindFilterIndex(const QString& filter, const QString& ext);
// The Qt name filters of the pairs, for a dialog that hides the masks Qt filters by (the last
// group): "Icon (*.ico)|*.ico" gives "Icon (*.ico) (*.ico)", shown "Icon (*.ico)"; "Icons|*.ico"
// gives "Icons (*.ico) (*.ico)", shown "Icons (*.ico)".
QStringList FilterToNameFilters(const QString& filter);
// The file name with its extension replaced by entry index's.
QString ApplyFilterExt(const QString& fileName, const QString& filter, int index);

// True when the process runs a graphical application object (desktop services, cursors).
bool HaveGuiApp();

} // namespace glint
