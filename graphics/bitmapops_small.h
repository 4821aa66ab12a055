#pragma once
// Small routines the windows share: marks drawn on controls, text shortened to fit, the dotted
// pattern brush, the nearest colour of a list, the screen's depth and pixels, and raw readers of
// clipboard formats (formats are MIME types on this platform).
#include "foundation/valuelists.h"
#include "foundation/geometrytypes.h"
#include "platform/colors.h"
#include "platform/paintcanvas.h"
#include <QString>
#include <QStringList>
#include <memory>

namespace glint {

class TStream;

GLINT_DECLARE_EXCEPTION(EScreenNotAvailable, Exception);

// An 8 x 8 bitmap of the two colours alternating pixel by pixel, and a pattern brush made of it.
TBrush NewDotPatternBrush(TColor color1, TColor color2, std::unique_ptr<TBitmap>& bitmap);
// Filled triangle (x - 3, y + 4), (x + 3, y + 4), (x, y + 1).
void DrawMarkerTriangle(TCanvas& canvas, int x, int y);
void DrawMarkerTriangleColor(TCanvas& canvas, int x, int y, TColor color);
void DrawCornerMark(TCanvas& canvas, int x, int y);
// Writes the text at the rectangle's top-left, shortened in the middle with "..." when it is
// wider than the rectangle and longer than 5 characters.
void TextOutEllipsis(TCanvas& canvas, const QString& text, const TRect& rect);
// The text TextOutEllipsis writes.
QString EllipsisText(const TCanvas& canvas, const QString& text, int available);

// Least sum of squared channel differences, the first of equals; -1 for an empty list.
int NearestColorIndex(const TListLongint& list, TColor color);

// Raise EScreenNotAvailable when there is no screen (no QGuiApplication) or the windowing
// system does not let the program read the screen.
int GetScreenBitsPerPixel();
// ClrInvalid outside every screen.
TColor GetScreenPixel(const TPoint& point);

bool GetClipboardFormats(QStringList& formats);
// True when the format is present with at least n bytes; exactly n bytes are copied.
bool ReadClipboardBytes(const QString& format, void* buffer, int n);
bool ReadClipboardToStream(const QString& format, TStream& stream);

} // namespace glint
