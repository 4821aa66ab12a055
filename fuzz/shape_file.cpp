// Circle-shape files from outside: the reader stays within the bytes, keeps whole entries only and
// never makes a list from a damaged file.
#include "canvas/icobox.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("circles.shp"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    glint::FreeCircleShapes();
    glint::ReadShapeFile(path);
    if (const auto* list = glint::CircleShapes()) {
        uint64_t total = 0;
        for (const QByteArray& e : *list) {
            if (e.isEmpty())
                std::abort();
            total += uint64_t(e.size());
        }
        if (total > size)
            std::abort();
    }
    return 0;
}
