// The internet search list reader, on whole files and on payloads inside a sound container.
#include "foundation/internet_urllist.h"
#include "foundation/compression.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (size < 1 || !dir.isValid()) return 0;
    const QString path = dir.filePath(QStringLiteral("list.dat"));
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) {
        // Mostly the payload parser: the bytes become the payload of a correctly locked file.
        TMemoryStream payload(rest);
        if (CompressStreamToFile(payload, kUrlListLockKey, path).Failed()) return 0;
    } else {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(rest);
    }
    QStringList first, second;
    LoadUrlListFile(first, (data[0] & 2) ? nullptr : &second, path);
    IsUrlListFile(path);
    return 0;
}
