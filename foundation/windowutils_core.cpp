/*
 * Small helpers for placing windows and images, running a child process and handling
 * "caption|mask" filter strings. The geometry functions work only on the values passed in, and
 * nothing here keeps state between calls. The filter functions share one splitter and count
 * entries from 1, so an index found by extension can be handed on to get a caption or to complete
 * a file name.
 */
#include "foundation/windowutils_core.h"

#include "foundation/rectangles.h"

#include <QGuiApplication>
#include <QProcess>

#include <algorithm>

namespace glint {

namespace {

constexpr int ScreenMargin = 30;

// Fields of a description|mask filter, empty ones counted.
QStringList FilterFields(const QString& filter)
{
    // Empty fields must stay, or every later caption and mask would shift out of its pair.
    return filter.split(QLatin1Char('|'));
}

} // namespace

bool HaveGuiApp()
{
    // False both without an application object and with a plain QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

QPoint CursorPlacementPos(TCursorPlacement placement, QPoint mouse, QSize size, const QRect& screen)
{
    const int w = size.width();
    const int h = size.height();
    int left = mouse.x();
    int top = mouse.y();
    switch (placement) {
    case TCursorPlacement::RightOf:
        top = mouse.y() - h / 2;
        break;
    case TCursorPlacement::LeftOf:
        left = mouse.x() - w;
        top = mouse.y() - h / 2;
        break;
    case TCursorPlacement::At:
        break;
    case TCursorPlacement::CenteredAt:
        left = mouse.x() - w / 2;
        top = mouse.y() - h / 2;
        break;
    }
    // Adds the width because QRect::right() is one less than this edge.
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    left = std::max(left, screen.x() + ScreenMargin);
    top = std::max(top, screen.y() + ScreenMargin);
    // Runs after the left and top limits, so this side wins when both cannot hold. On a screen
    // 0..1920, a width of 300 at x 1800 would end at 2100, past 1890, so left becomes 1590.
    if (left + w > screenRight - ScreenMargin)
        left = screenRight - ScreenMargin - w;
    if (top + h > screenBottom - ScreenMargin)
        top = screenBottom - ScreenMargin - h;
    return {left, top};
}

TImageFit FitImageRect(const TRect& client, int width, int height, int margin)
{
    TRect area = client;
    InflateRectBy(area, -margin, -margin);
    // An exact fit is not scaled; the flag is true only on this branch.
    if (width > RectWidth(area) || height > RectHeight(area))
        return {FitAspectRect(area, width, height), true};
    return {CenterSizeInRect(area, width, height), false};
}

TRunResult RunAndWait(const QString& program, const QStringList& arguments, const QString& folder,
                      int timeoutMs)
{
    TRunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    // Nobody reads the child's output here: let it go where ours goes, so a talkative child
    // cannot stall on a full pipe, and give it no input to wait for.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        result.Status = TRunStatus::FailedToStart;
        return result;
    }
    // QProcess takes -1 as no time limit, so zero and negative timeouts become 1 ms.
    if (!process.waitForFinished(std::max(timeoutMs, 1))) {
        // waitForFinished also returns false when the child has already ended; only one still
        // running counts as timed out.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
            result.Status = TRunStatus::TimedOut;
            return result;
        }
    }
    // A killed child also reports CrashExit, which is why the timeout returns earlier.
    if (process.exitStatus() == QProcess::CrashExit) {
        result.Status = TRunStatus::Crashed;
        return result;
    }
    result.Status = TRunStatus::Finished;
    result.ExitCode = process.exitCode();
    return result;
}

QString GetFilterExtAt(const QString& filter, int n)
{
    if (n <= 0)
        return {};
    // Entry 2 has its caption in field 2 and its mask in field 3; value() gives an empty string
    // past the end.
    const QString mask = FilterFields(filter).value(2 * n - 1);
    const int star = mask.indexOf(QLatin1String("*."));
    return star < 0 ? QString() : mask.mid(star + 2);
}

QString GetFilterCaptionAt(const QString& filter, int n)
{
    if (n <= 0)
        return {};
    return FilterFields(filter).value(2 * n - 2);
}

int FindFilterIndex(const QString& filter, const QString& ext)
{
    const QString wanted = ext.toLower();
    // The division drops a last caption without a mask. The first match wins, and 0 means none.
    const int entries = int(FilterFields(filter).size() / 2);
    for (int i = 1; i <= entries; ++i)
        if (GetFilterExtAt(filter, i) == wanted)
            return i;
    return 0;
}

QStringList FilterToNameFilters(const QString& filter)
{
    const QStringList fields = FilterFields(filter);
    QStringList result;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QString masks = fields[i + 1];
        masks.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Collapses the double space that "*.png; *.jpg" leaves behind.
        masks = masks.simplified();
        // The dialogs show a name filter without its last parenthesised group (the masks Qt
        // filters by): a caption that lists its masks itself stands as it is, another one gets
        // its masks shown once.
        const QString caption = fields[i].trimmed();
        const bool listsMasks = caption.endsWith(QLatin1Char(')')) && caption.contains(QLatin1Char('('));
        // Both arguments go in one call, so a "%2" inside a caption is not replaced.
        // "Images|*.png" becomes "Images (*.png) (*.png)".
        result << (listsMasks ? QStringLiteral("%1 (%2)").arg(caption, masks)
                              : QStringLiteral("%1 (%2) (%2)").arg(caption, masks));
    }
    return result;
}

QString ApplyFilterExt(const QString& fileName, const QString& filter, int index)
{
    const QString ext = GetFilterExtAt(filter, index);
    if (ext.isEmpty())
        return fileName; // no entry selected: nothing to apply
    const int slash = int(fileName.lastIndexOf(QLatin1Char('/')));
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    // A dot before the last slash belongs to a folder: "/a.b/pic" keeps its whole name, while
    // "/a/pic.bmp" loses ".bmp".
    const QString base = dot > slash ? fileName.left(dot) : fileName;
    return base + QLatin1Char('.') + ext;
}

} // namespace glint
