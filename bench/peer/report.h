#pragma once
// How the start-up benchmark's peers end: the report line the benchmark waits for, printed once
// the frame being painted has gone to the window, then the process quits at once.
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace glint::peer {

inline void ReportShownAfterThisFrame(QObject* context, const QString& text)
{
    QMetaObject::invokeMethod(context, [text] {
        std::printf("shown %s\n", qPrintable(text));
        std::fflush(stdout);
        std::_Exit(0);
    }, Qt::QueuedConnection);
}

} // namespace glint::peer
