#pragma once
// The canvas host of the screenshot tool: one canvas in a bare window, bound to an image of a
// file, shot at each zoom asked for.
#include <QString>
#include <QStringList>

namespace glint::shot {

// The options after "--canvas FILE"; returns the exit status.
int RunCanvasHost(const QString& outFolder, const QString& file, const QStringList& options);
// The usage lines of the canvas host.
const char* CanvasHostUsage();

} // namespace glint::shot
