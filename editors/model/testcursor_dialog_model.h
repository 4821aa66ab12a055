#pragma once
// The cursor under test without a window: the document written by the real cursor writers into
// memory (no file in a shared folder), read back by our reader, and turned into pictures with
// hot spots and frame times for the platform's cursor.
#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <vector>

namespace glint {

class TIcon;
class TAniProject;
class TAnimatedCursor;

struct TTestCursorFrame {
    QImage Picture; // ARGB: masked pixels transparent (an ARGB cursor cannot invert)
    QPoint HotSpot;
    int DelayMs = 0; // 0 for a still cursor
};

// A cursor stream with each image's own hot spot; "No images in cursor" for an empty icon.
QByteArray WriteTestCursor(const TIcon& icon);
// The animated-cursor stream the project's file would hold; "No images in cursor" without frames.
QByteArray WriteTestCursor(const TAniProject& project);
QByteArray WriteTestCursor(TAnimatedCursor& cursor);
// Reads the bytes as the system loads a cursor: the kind told by the data. Each step (one for a
// still cursor) shows the best image of its frame for side x side. Nothing for unreadable data.
std::vector<TTestCursorFrame> LoadTestCursor(const QByteArray& data, int side);

// The test picture: 90 px blocks in two rows split at height div 2, upper black, grey, silver,
// white; lower blue, green, teal, aqua.
QImage TestCursorPicture(int width, int height);

} // namespace glint
