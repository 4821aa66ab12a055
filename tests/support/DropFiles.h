#pragma once
// Files dropped on a widget as a file manager drops them: the drag enters, then drops.
#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QStringList>
#include <QUrl>
#include <QWidget>

namespace glint::test {

// Whether the widget took the entering drag; the drop follows either way.
inline bool DropFiles(QWidget& target, const QStringList& paths, QPoint at = QPoint(20, 20))
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return enter.isAccepted();
}

} // namespace glint::test
