#pragma once
// The program-wide start-up state, built when the main window is created and released when it
// is destroyed: recent files, shell icon metrics, screen depth, the dotted lines handed to every
// canvas, the dotted brush of the library grids and the circle-shape file.
#include "platform/paintcanvas.h"

#include <QStringList>

#include <memory>

namespace glint {

class TBitmap;
class TReopenFileHolder;

extern std::unique_ptr<TReopenFileHolder> RecentFiles;
extern int ShellIconWidth, ShellIconHeight;
extern int SmallIconWidth, SmallIconHeight;
extern int ScreenBitsPerPixel;
extern std::unique_ptr<TBitmap> DotLineVertical;
extern std::unique_ptr<TBitmap> DotLineHorizontal;
extern TBrush DotPatternBrush;
extern std::unique_ptr<TBitmap> DotPatternBitmap;
extern QString CircleShapesPath;
// Blanks in front of status texts, so that a glyph at the panel's left edge stays clear.
extern QString StatusGlyphSpacer;

// The shell icon size of the key store: empty or missing counts as 32, so does a value that is no
// integer.
int ShellIconSizeFromText(const QString& text);
// Reads the metrics on every call; builds the rest once.
void InitGlobalState();
bool IsGlobalStateReady();
void ReleaseGlobalState();

// True for exactly one argument, "-uninstall". The program then ends without a window and without
// touching its settings; it has no web page to open.
bool HandleUninstallSwitch(const QStringList& arguments);

} // namespace glint
