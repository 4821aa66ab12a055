#pragma once
// Every dialog and tool window stays with the window that opened it, and no window opens larger
// than the screen's free area.
class QWidget;

namespace glint {

// Watches every window the program shows from now on, for as long as main lives:
// - a dialog or tool window made without a parent gets the window that opens it (the active
//   modal dialog, else the active window, else main) as its owner, so that a window manager
//   keeps it above that window instead of letting a click on a disabled main window hide it;
// - a dialog the toolkit centres is centred by its client area over its owner's, so that it
//   opens at the same place each time whether or not the window manager's frame is known yet;
// - a window larger than its screen's available area, frame included, is made to fit;
// all at the size the window shows at, after its own show handling sized it (a message box
// fits its text then) and its layout ran.
void KeepWindowsWithOwner(QWidget& main);

// Centres the window at its next showing by its client area over over's (over the screen's free
// area without over), at the size it shows at once its layout has run: a window placed before it
// shows has neither its frame nor, when its show handler fills it, its final size yet.
void CentreAtNextShowing(QWidget& window, const QWidget* over);

// Marks a non-modal window that stands in front of its owner while the program works (a scan's
// progress window, raised now and then): a modal dialog shown while it shows takes it as owner,
// so that the question comes above it and is never hidden beneath.
void StandInFrontOfOwner(QWidget& window);

} // namespace glint
