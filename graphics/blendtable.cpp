/*
 * Computes the table of source weights for the over operator or reads it from a file, and keeps
 * track of the one in use. BlendTable() reads through activeBlendTable; while that is null,
 * FirstBlendTable tries the file and falls back to the computed table. A later successful
 * LoadBlendTable points it at the new data.
 */
#include "graphics/blendtable.h"
#include "platform/arith.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace glint {

namespace {

std::unique_ptr<TBlendTable> MakeComputed() {
    auto t = std::make_unique<TBlendTable>();
    for (int da = 0; da < 256; ++da)
        for (int sa = 0; sa < 256; ++sa) {
            // With sa = da = 128, out is 191.75 and the entry 170; over an opaque target (da =
            // 255) out is 255 and the entry is sa itself.
            const double out = sa + da - sa * da / 255.0; // alpha of the result
            (*t)[size_t(da * 256 + sa)] = out <= 0 ? 0 : uint8_t(Round(255.0 * sa / out));
        }
    return t;
}

std::unique_ptr<TBlendTable>& Loaded() {
    static std::unique_ptr<TBlendTable> table;
    return table;
}

} // namespace

namespace detail {
const TBlendTable* activeBlendTable = nullptr;

const TBlendTable& FirstBlendTable() {
    if (!LoadBlendTable(DefaultBlendTableFile())) activeBlendTable = &ComputedBlendTable();
    return *activeBlendTable;
}
} // namespace detail

const TBlendTable& ComputedBlendTable() {
    static const std::unique_ptr<TBlendTable> table = MakeComputed();
    return *table;
}

bool LoadBlendTable(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != BlendTableSize) return false;
    auto table = std::make_unique<TBlendTable>();
    if (file.read(reinterpret_cast<char*>(table->data()), BlendTableSize) != BlendTableSize) return false;
    // Frees the table of an earlier load, so references to that one end here; the pointer must
    // follow at once.
    Loaded() = std::move(table);
    detail::activeBlendTable = Loaded().get();
    return true;
}

QString DefaultBlendTableFile() {
    const QString dir = QCoreApplication::instance()
                            ? QCoreApplication::applicationDirPath()
                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return dir + QStringLiteral("/data/blend.dat");
}

} // namespace glint
