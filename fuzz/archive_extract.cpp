// Any bytes as a zip (first byte even) or a rar (odd): counting, then extraction with nested
// archives into a temporary folder under small caps. Nothing may land outside the folder.
#include "libraries/model/archiveunpacking.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QDir>
#include <QTemporaryDir>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] & 1 ? 18 : 17;
    static QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("fuzz.archive"));
    const QString folder = dir.filePath(QStringLiteral("out/x"));
    SaveBytesToFile(archive, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    ArchiveLimits().MaxBytes = 1 << 20;
    ArchiveLimits().MaxEntries = 64;
    try {
        CountArchiveEntries(archive, QStringLiteral("*.ico;*.png"), kind);
        QStringList list;
        ExtractArchiveTree(archive, QStringLiteral("*.*"), folder, &list, kind);
        for (const QString& path : list)
            if (!QDir::cleanPath(path).startsWith(folder + u'/')) __builtin_trap();
    } catch (const Exception&) {
    }
    // Only the folder itself may have been made beside the archive.
    const QStringList beside = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (beside.size() > 1 || (beside.size() == 1 && beside[0] != QLatin1String("x"))) __builtin_trap();
    QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
    return 0;
}
