// The styles file from any bytes: the library read from it, the elements each entry holds per
// size and the thumbnail strip drawn from them, as the adjusting window does.
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "dialogs/model/iconadjusting_engine.h"
#include "dialogs/model/iconadjusting_result.h"
#include <QTemporaryDir>

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("styles.zip"));
    SaveBytesToFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Never raises: a damaged file leaves no styles.
    TIconLibrary styles;
    LoadStylesLibrary(path, styles);
    for (int k = 0; k < styles.GetCount(); ++k)
        for (int s : AdjustSizes) {
            const TStyleElements el = FindStyleElements(*styles.GetIcon(k), s);
            if (el.PlainOverlay && !el.PlainMask) __builtin_trap();
        }
    TIcon none;
    TBitmap strip;
    MakeStyleThumbnails(none, &styles, 0xFFFFFF, strip);
    if (strip.Height() != 48 * (styles.GetCount() + 1)) __builtin_trap();
    return 0;
}
