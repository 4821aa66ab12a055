#pragma once
// What tells one state of a file from another.
#include <QByteArray>
#include <QString>

namespace glint {

// The file's device, inode, size, modify and change times; empty when there is no such file. Two
// equal stamps mean nothing has replaced or written the file in between (a program can set the
// modify time back, never the change time).
QByteArray FileStamp(const QString& fileName);

} // namespace glint
