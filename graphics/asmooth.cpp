/*
 * Supplies the 256 x 256 table of source weights for blending onto a partly transparent target,
 * indexed by target alpha * 256 + source alpha. LoadBlendTable can install one from a file. Until
 * that succeeds, BlendTable returns a computed table, built on first use and then kept.
 */
#include "graphics/asmooth.h"
#include "platform/Arith.h"
#include <QCoreApplication>
#include <QFile>
#include <memory>

namespace glint {

namespace {

std::unique_ptr<TBlendTable> MakeComputed() {
    auto t = std::make_unique<TBlendTable>();
    for (int da = 0; da < 256; ++da)
        for (int sa = 0; sa < 256; ++sa) {
            // Zero only when both alphas are 0, hence the guard before dividing; da = sa = 128
            // gives about 191.7, so a weight of 170.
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

const TBlendTable& ComputedBlendTable() {
    static const std::unique_ptr<TBlendTable> table = MakeComputed();
    return *table;
}

const TBlendTable& BlendTable() {
    const auto& loaded = Loaded();
    return loaded ? *loaded : ComputedBlendTable();
}

bool LoadBlendTable(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() != BlendTableSize) return false;
    auto table = std::make_unique<TBlendTable>();
    if (file.read(reinterpret_cast<char*>(table->data()), BlendTableSize) != BlendTableSize) return false;
    // Reached only after a full read, so a failed load keeps the current table.
    Loaded() = std::move(table);
    return true;
}

QString DefaultBlendTableFile() {
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(".");
    return dir + QStringLiteral("/data/blend.dat");
}

} // namespace glint
