// Reads arbitrary bytes as an image strip of a library, splits it into items and writes the
// items back as a strip and a mask sheet laid out by the first bytes.
#include "appbase/model/settings.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/library_strip.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace glint;

// Takes the first four bytes as layout choices and the rest as a picture file, which is cut into
// cells and drawn back as a strip and a mask sheet. The sizes of both results are then checked
// against the grid computed for the same items and layout.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip"));
    {
        // The inner scope closes the file, flushing its buffered bytes before the loader opens the
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return 0;
        file.write(reinterpret_cast<const char*>(data + 4), qint64(size - 4));
    }
    TBitmap strip;
    try {
        if (!LoadLibraryStrip(path, strip) || strip.Empty()) return 0;
    } catch (const Exception&) {
        return 0;
    }
    int w = 0, h = 0;
    if (!AutoStripCellSize(strip.Width(), strip.Height(), w, h)) {
        // Fallback cells are 1 to 64 pixels a side: a byte of 70 gives 1 + 70 % 64 = 7.
        w = 1 + data[0] % 64;
        h = 1 + data[1] % 64;
    }
    // Bounds the work per input: a 64 by 64 strip in 1 by 1 cells would make 4096 items.
    if (int64_t(strip.Width() / w) * (strip.Height() / h) > 512) return 0;
    TIconList items;
    const int added = SplitStripIntoItems(strip, w, h, items);
    if (added != items.Count()) __builtin_trap();
    if (added == 0) return 0;
    TImageListInfo info;
    info.Width = 1 + data[2] % 48;
    info.Height = 1 + data[3] % 48;
    const uint8_t depths[] = {1, 4, 8, 24, 32};
    info.BPP = depths[data[0] % 5];
    info.Arrange = QLatin1Char("HVR"[data[1] % 3]);
    NormalizeImageListInfo(info);
    const auto drawn = DrawImageStrip(items, info, nullptr, 1 + data[2] % 8, TColorSettings{});
    int columns = 0, rows = 0;
    ImageListGrid(items.Count(), info.Width, info.Height, info.Arrange, columns, rows);
    if (drawn->Width() != columns * info.Width || drawn->Height() != rows * info.Height) __builtin_trap();
    const auto sheet = DrawMaskSheet(items, info, clWhite, 1 + data[3] % 8);
    if (sheet->Width() != drawn->Width()) __builtin_trap();
    return 0;
}
