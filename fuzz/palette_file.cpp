// Palette files: the first byte picks the extension (act, pal, rc, or none for data read by its
// first bytes, such as RIFF palettes); the rest is the file handed to LoadPaletteFile.
#include "iconformats/palettesources.h"
#include "platform/exception.h"
#include <QFile>
#include <QTemporaryDir>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    if (size < 1 || !dir.isValid()) return 0;
    static const char* const names[] = {"p.act", "p.pal", "p.rc", "p.bin"};
    const QString path = dir.path() + "/" + names[data[0] & 3];
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    TListLongint list;
    try {
        if (LoadPaletteFile(path, list) && list.Count() > 0) {
            TBitmap swatches;
            PaletteSwatchPicture(list, swatches, 152, 194);
        }
    } catch (const Exception&) {
    }
    QFile::remove(path);
    return 0;
}
