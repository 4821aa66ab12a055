#pragma once
// A 16-bit module whose icon type is renamed so that no reader finds its groups as resources:
// only the raw scan finds its pictures.
#include "platform/endian.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace glint::test {

// Renames the icon type record (0x8003) of the 16-bit module at path to a bitmap one (0x8002),
// in place: the groups name no image. False when the module's resource table, within its first
// 4 MB, holds no icon type or the file cannot be written.
inline bool HideIconTypeOf16BitModule(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = file.read(1 << 22);
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    const qsizetype ne = head.size() > 64 ? GetU16LE(b + 60) : 0;
    qsizetype at = ne > 0 && ne + 40 < head.size() ? ne + GetU16LE(b + ne + 36) + 2 : head.size();
    while (at + 4 <= head.size() && GetU16LE(b + at) != 0 && GetU16LE(b + at) != 0x8003)
        at += 8 + 12 * qsizetype(GetU16LE(b + at + 2));
    return at + 4 <= head.size() && GetU16LE(b + at) == 0x8003 && file.seek(at) && file.write("\x02", 1) == 1;
}

} // namespace glint::test
