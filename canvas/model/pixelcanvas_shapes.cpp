// The circle shapes: pre-made ellipses of every size, read from the "CIRCLE" shape file.
#include "canvas/model/pixelcanvas.h"

#include "appbase/model/iconapputils.h"

#include <QFile>

namespace glint {

namespace {

// Larger files are no shape files of ours; reading them would only cost memory.
constexpr qint64 kMaxCircleFile = 16 * 1024 * 1024;

std::unique_ptr<std::vector<QByteArray>>& CircleList()
{
    static std::unique_ptr<std::vector<QByteArray>> list;
    return list;
}

} // namespace

std::vector<QByteArray>* CircleShapes() { return CircleList().get(); }

void FreeCircleShapes() { CircleList().reset(); }

void ReadShapeFile(const QString& path)
{
    QFile file(path);
    if (!file.exists() || file.size() <= 9 || file.size() > kMaxCircleFile)
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        FreeCircleShapes();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size()) {
        FreeCircleShapes();
        return;
    }
    QString kind;
    int32_t count = 0;
    std::vector<QByteArray> entries;
    switch (ReadShapeContainer(bytes, kind, count, entries)) {
    case TShapeRead::NoShapeFile:
        return;
    case TShapeRead::Damaged:
        // Silently: the ellipse tools draw without pre-made shapes, and the next use retries.
        if (kind == QLatin1String("CIRCLE"))
            FreeCircleShapes();
        return;
    case TShapeRead::Complete:
        break;
    }
    if (kind != QLatin1String("CIRCLE"))
        return;
    auto& list = CircleList();
    if (!list)
        list = std::make_unique<std::vector<QByteArray>>();
    list->clear();
    for (QByteArray& entry : entries)
        if (!entry.isEmpty())
            list->push_back(std::move(entry));
}

} // namespace glint
