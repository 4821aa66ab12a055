#pragma once
// Windows modules of every shape the libraries read, made once by the build (the target
// module_shapes runs tests/support/module_shapes.py: PE32 and PE32+ linked by mingw-w64, 16-bit
// ones laid out byte by byte with their group directories at the end, a module only the raw scan
// reads; each with data past the first 64 KiB, once under and once over 1 MB), and what wrestool
// reads from a file: the images a library must show, byte for byte.
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "support/Oracle.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace glint::test {

// A group as wrestool rebuilds its icon or cursor file: its name, the bytes each image is stored
// with and, for cursors, the hot spots.
struct TOracleGroup {
    QString name;
    QList<QByteArray> images;
    QList<QPoint> hotSpots;
};

inline QString ModuleShapesTool()
{
    return QStringLiteral(GLINT_SOURCE_DIR "/tests/support/module_shapes.py");
}

// The groups as module_shapes.py writes what wrestool read.
inline std::vector<TOracleGroup> OracleGroups(const QJsonArray& list)
{
    std::vector<TOracleGroup> groups;
    for (const QJsonValue g : list) {
        TOracleGroup group;
        group.name = g[QStringLiteral("name")].toString();
        for (const QJsonValue image : g[QStringLiteral("images")].toArray())
            group.images << QByteArray::fromBase64(image.toString().toLatin1());
        for (const QJsonValue spot : g[QStringLiteral("hotspots")].toArray())
            group.hotSpots << QPoint(spot[0].toInt(), spot[1].toInt());
        groups.push_back(std::move(group));
    }
    return groups;
}

inline QList<QByteArray> OracleBitmaps(const QJsonArray& list)
{
    QList<QByteArray> images;
    for (const QJsonValue image : list)
        images << QByteArray::fromBase64(image.toString().toLatin1());
    return images;
}

// What wrestool reads from the module file, group by group in the module's order.
inline std::vector<TOracleGroup> WrestoolGroups(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {ModuleShapesTool(), QStringLiteral("oracle"), path},
                          "icoutils", &out));
    return OracleGroups(QJsonDocument::fromJson(out).object()[QStringLiteral("groups")].toArray());
}

struct TModuleShape {
    enum class TKind { Icons, Cursors, Raw };
    QString name; // "pe32-icons-mid", ...
    QString path; // alone in its folder
    TKind kind = TKind::Icons;
    int bits = 32; // 16, 32 or 64
    qint64 size = 0;
    // What wrestool reads from it: its groups, and for the raw module its bitmaps.
    std::vector<TOracleGroup> groups;
    QList<QByteArray> bitmaps;

    bool Cursors() const { return kind == TKind::Cursors; }
    QString Folder() const { return QFileInfo(path).path(); }
    QString FileName() const { return QFileInfo(path).fileName(); }
};

// The shapes the build made (the target module_shapes), read from their list. Missing shapes fail
// every test that asks for them, naming what is missing; none is made here.
class TModuleShapes {
public:
    static const TModuleShapes& Get()
    {
        static const std::unique_ptr<TModuleShapes> shapes(new TModuleShapes);
        if (!shapes->missing_.isEmpty())
            ADD_FAILURE() << shapes->missing_.toStdString();
        return *shapes;
    }
    const std::vector<TModuleShape>& All() const { return shapes_; }
    // Null, and the test failed, when the list has no such shape.
    const TModuleShape* Named(const QString& name) const
    {
        for (const TModuleShape& shape : shapes_)
            if (shape.name == name)
                return &shape;
        ADD_FAILURE() << "no module shape " << name.toStdString() << " in " << List().toStdString();
        return nullptr;
    }
    static QString List() { return QStringLiteral(GLINT_MODULE_SHAPES "/shapes.json"); }

private:
    TModuleShapes()
    {
        const QString made = QStringLiteral(" (made by the build: cmake --build " GLINT_BINARY_DIR
                                            " --target module_shapes)");
        QFile file(List());
        if (!file.open(QIODevice::ReadOnly)) {
            missing_ = QStringLiteral("the module shapes are missing: no ") + List() + made;
            return;
        }
        const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
        for (const QJsonValue s : list) {
            TModuleShape shape;
            shape.name = s[QStringLiteral("name")].toString();
            shape.path = s[QStringLiteral("path")].toString();
            const QString kind = s[QStringLiteral("kind")].toString();
            shape.kind = kind == QLatin1String("cursors") ? TModuleShape::TKind::Cursors
                         : kind == QLatin1String("raw")   ? TModuleShape::TKind::Raw
                                                          : TModuleShape::TKind::Icons;
            shape.bits = s[QStringLiteral("bits")].toInt();
            shape.size = qint64(s[QStringLiteral("size")].toDouble());
            if (shape.kind == TModuleShape::TKind::Raw)
                shape.bitmaps = OracleBitmaps(s[QStringLiteral("raw")].toArray());
            else
                shape.groups = OracleGroups(s[QStringLiteral("groups")].toArray());
            if (QFileInfo(shape.path).size() != shape.size) {
                missing_ = QStringLiteral("module shape %1 is missing or changed: %2%3").arg(shape.name, shape.path, made);
                shapes_.clear();
                return;
            }
            shapes_.push_back(std::move(shape));
        }
        if (shapes_.size() != 14u) {
            missing_ = QStringLiteral("%1 lists %2 module shapes, not 14%3").arg(List()).arg(shapes_.size()).arg(made);
            shapes_.clear();
        }
    }

    QString missing_;
    std::vector<TModuleShape> shapes_;
};

// The shape copied alone into a folder of its own under parent. The shapes are shared by every
// test of a run, which may read them at the same time: a test that counts the opens of a file
// counts those of its own copy.
inline TModuleShape CopyOf(const TModuleShape& shape, const QString& parent)
{
    TModuleShape copy = shape;
    const QString folder = parent + QLatin1Char('/') + shape.name;
    EXPECT_TRUE(QDir().mkpath(folder)) << folder.toStdString();
    copy.path = folder + QLatin1Char('/') + shape.FileName();
    EXPECT_TRUE(QFile::copy(shape.path, copy.path)) << shape.path.toStdString() << " -> " << copy.path.toStdString();
    return copy;
}

// The bytes an image is stored with (a PNG image's PNG), without a cursor's hot spot.
inline QByteArray StoredBytes(const TIconImage& image)
{
    TIconDirEntry entry;
    return image.FileData(entry);
}

// Where two byte strings part, for a failure's message.
inline std::string Parting(const QByteArray& got, const QByteArray& expected)
{
    qsizetype at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
    return (QStringLiteral("%1 bytes against %2, first difference at %3").arg(got.size()).arg(expected.size()).arg(at))
        .toStdString();
}

// items from first on are the groups, image for image byte-equal to what wrestool read, with
// their hot spots for cursors and, when names is set, their names; none more.
inline void ExpectGroupsShown(const TIconList& items, int first, const std::vector<TOracleGroup>& groups,
                              bool cursors, bool names = true)
{
    ASSERT_EQ(items.Count() - first, int(groups.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(testing::Message() << "item " << g << " (" << groups[g].name.toStdString() << ")");
        const int i = first + int(g);
        if (names)
            EXPECT_EQ(items.Name(i), groups[g].name);
        const TIcon* icon = items.GetIcon(i);
        ASSERT_TRUE(icon);
        ASSERT_EQ(icon->Images().Count(), groups[g].images.size());
        for (int k = 0; k < icon->Images().Count(); ++k) {
            const TIconImage& image = *icon->Images()[k];
            const QByteArray stored = StoredBytes(image);
            EXPECT_TRUE(stored == groups[g].images[k]) << "image " << k << ": " << Parting(stored, groups[g].images[k]);
            if (cursors)
                EXPECT_EQ(QPoint(image.HotSpotX, image.HotSpotY), groups[g].hotSpots.value(k)) << "image " << k;
        }
    }
}

// items from first on show what the module holds: its groups, or for the raw module its images
// in file order (however the scan groups them).
inline void ExpectShapeShown(const TIconList& items, int first, const TModuleShape& shape, bool names = true)
{
    SCOPED_TRACE(shape.name.toStdString());
    if (shape.kind != TModuleShape::TKind::Raw) {
        ExpectGroupsShown(items, first, shape.groups, shape.Cursors(), names);
        return;
    }
    QList<QByteArray> found;
    for (int i = first; i < items.Count(); ++i)
        for (const auto& image : items.GetIcon(i)->Images())
            found << StoredBytes(*image);
    ASSERT_EQ(found.size(), shape.bitmaps.size());
    for (int k = 0; k < found.size(); ++k)
        EXPECT_TRUE(found[k] == shape.bitmaps[k]) << "image " << k << ": " << Parting(found[k], shape.bitmaps[k]);
}

} // namespace glint::test
