#pragma once

#include <QFile>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace glint::test {

// The whole pages of p..p+n that the process has in its page tables (not merely in the page
// cache): what of a mapped file takes the process's memory; -1 when the system does not tell.
inline int ResidentPages(const void* p, int64_t n)
{
    const auto page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (uintptr_t(p) + page - 1) & ~(page - 1), to = (uintptr_t(p) + uintptr_t(n)) & ~(page - 1);
    if (to <= from)
        return 0;
    QFile map(QStringLiteral("/proc/self/pagemap"));
    if (!map.open(QIODevice::ReadOnly) || !map.seek(qint64(from / page) * 8))
        return -1;
    const QByteArray entries = map.read(qint64((to - from) / page) * 8);
    int present = 0;
    for (qsizetype at = 0; at + 8 <= entries.size(); at += 8) {
        uint64_t entry = 0;
        std::memcpy(&entry, entries.constData() + at, 8);
        present += int(entry >> 63);
    }
    return present;
}

// What the process has read through read(2) and its kin so far (rchar of /proc/self/io); -1 when
// the system does not tell.
inline int64_t BytesReadByProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace glint::test
