// The animation test walks a GIF file's blocks without decoding them.
#include "iconformats/aGifFramer.h"
#include "platform/Exception.h"
#include <QFile>
#include <QTemporaryDir>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (!dir.isValid()) return 0;
    const QString path = dir.path() + "/f.gif";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        IsAnimatedGif(path);
    } catch (const Exception&) {
    }
    return 0;
}
