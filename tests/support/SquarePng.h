#pragma once
// A side x side PNG written into dir as name: an opaque red square in the middle of a transparent
// picture, the picture the Make Icon tests give the tool.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTemporaryDir>

namespace glint::test {

inline QString SquarePng(const QTemporaryDir& dir, const QString& name, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(side / 4, side / 4, side / 2, side / 2, Qt::red);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
}

} // namespace glint::test
