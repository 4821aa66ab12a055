// The animation test walks a GIF file's blocks without decoding them; it gives the same answer
// from the file and from the main window's one read of it.
#include "foundation/filemappingstream.h"
#include "iconformats/gifframes.h"
#include "iconformats/filekinds.h"
#include "platform/exception.h"
#include <QFile>
#include <cstdlib>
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
    auto answer = [&] {
        try {
            return IsAnimatedGif(path) ? 1 : 0;
        } catch (const Exception&) {
            return -1;
        }
    };
    const int fromFile = answer();
    const TFileMappingStream::TReadOnce once(path, LargestEditorFile);
    if (answer() != fromFile)
        abort();
    return 0;
}
