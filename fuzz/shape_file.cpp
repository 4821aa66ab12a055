// Circle-shape files from outside: the reader stays within the bytes, keeps whole entries only and
// never makes a list from a damaged file; the ellipse tools' use of the records stays within them.
#include "canvas/model/pixelcanvas.h"
#include "canvas/model/canvastools.h"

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
        // Every record's size, filled and outline, and boxes past the records' byte-sized sides.
        std::vector<std::pair<int, int>> sizes{{256, 256}, {257, 257}, {257, 1}};
        for (const QByteArray& e : *list)
            if (e.size() >= 2)
                sizes.push_back({uint8_t(e[0]), uint8_t(e[1])});
        for (auto [w, h] : sizes) {
            if (w == 0 || h == 0)
                continue;
            auto bitmap = glint::NewGrayBitmap8();
            bitmap->SetSize(w, h);
            for (bool filled : {false, true})
                if (glint::CircleShapeFromList(*bitmap, filled) && w > 255)
                    std::abort(); // no record is that large
        }
    }
    return 0;
}
