/*
 * Packs one stat result into a byte string that callers compare whole.
 */
#include "platform/filestamp.h"

#include <QFile>

#include <cstdint>
#include <sys/stat.h>

namespace glint {

QByteArray FileStamp(const QString& fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {};
    const int64_t parts[] = {int64_t(st.st_dev), int64_t(st.st_ino), int64_t(st.st_size),
                             int64_t(st.st_mtim.tv_sec), int64_t(st.st_mtim.tv_nsec),
                             int64_t(st.st_ctim.tv_sec), int64_t(st.st_ctim.tv_nsec)};
    // Seven 64-bit numbers without padding, 56 bytes, so equal fields always give equal stamps.
    return QByteArray(reinterpret_cast<const char*>(parts), sizeof parts);
}

} // namespace glint
