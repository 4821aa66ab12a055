// Any bytes saved under one of the extensions a library reads (the first byte picks it, the
// second the library kind and the routine) and added through the library's add routines without
// questions, archives under small caps.
// Afterwards no extraction folder may remain.
#include "appbase/model/settings.h"
#include "foundation/systeminfo.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "libraries/model/archiveunpacking.h"
#include "libraries/model/library_add.h"
#include "libraries/model/library_model.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include "platform/bitmap.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>

using namespace glint;

namespace {

class THost : public TLibraryAddHost {
public:
    bool StopRequested() const override { return stop; }
    void SetStopRequested(bool value) override { stop = value; }
    bool AskSize(int&, int&, bool&, int&) override { return false; }
    void SetModified() override {}
    bool stop = false;
};

const char* const kExtensions[] = {"ico", "cur", "ani", "png", "gif", "jpg", "bmp", "tga", "icpr", "icns",
                                   "res", "dcr", "icl", "dll", "zip", "apk", "rar", "icc", "001", "txt"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fuzz.") +
                                      QLatin1String(kExtensions[data[0] % (sizeof kExtensions / sizeof *kExtensions)]));
    SaveBytesToFile(file, QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    ArchiveLimits().MaxBytes = 1 << 20;
    ArchiveLimits().MaxEntries = 64;
    MaxArchiveSize = 1;
    ScanRunning[0] = ScanRunning[1] = (data[1] & 8) != 0;
    TIconLibrary icons;
    TCursorLibrary cursors;
    TItemSources sources;
    THost host;
    const TSearchSettings search;
    TLibraryAdder adder = data[1] & 1 ? TLibraryAdder(cursors, sources, host, search)
                                      : TLibraryAdder(icons, sources, host, search);
    QStringList errors;
    std::vector<uint32_t> hashes;
    TBitmap a, b;
    switch ((data[1] >> 1) % 3) {
    case 0:
        adder.AddFileToLibrary(file, QString(), &errors, false, (data[1] & 16) != 0, 0);
        break;
    case 1:
        adder.AddItemWithoutDuplicates(file, QString(), 0, a, b, hashes, &errors);
        if (hashes.size() != size_t(adder.Items().Count())) __builtin_trap();
        break;
    default:
        adder.AddFile(file, &errors, 0, (data[1] & 16) != 0);
        break;
    }
    // Every item has its source pair; no extraction folder is left.
    if (sources.Count() != adder.Items().Count()) __builtin_trap();
    if (!QDir(GetTempDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) __builtin_trap();
    return 0;
}
