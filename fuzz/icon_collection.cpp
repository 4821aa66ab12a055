// Icon collections from any bytes: the stream reader, and opening and importing the file with a
// fingerprint list, as the library windows do.
#include "iconformats/iconlibrary.h"
#include "iconformats/iconcollection.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <QTemporaryDir>

using namespace glint;

// Puts the same bytes through two routes: a stream over memory, then a saved file that is opened
// and imported into one list. A glint Exception ends only the step that threw it, so the later
// steps still run on whatever was read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TSpanStream stream(bytes);
        TIconLibrary library;
        ReadIconCollectionStream(stream, library);
    } catch (const Exception&) {
    }
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fuzz.icc"));
    SaveBytesToFile(path, bytes);
    TIconList items;
    TLibrarySources sources;
    try {
        OpenIconCollection(path, items, sources);
    } catch (const Exception&) {
    }
    if (sources.SourceOfItem.size() != size_t(items.Count())) __builtin_trap();
    // Starts with one zero per item already opened, so that prints and items agree in length
    // before the import and can be compared after it.
    std::vector<uint32_t> prints(size_t(items.Count()), 0);
    try {
        ImportIconCollection(path, items, sources, &prints);
    } catch (const Exception&) {
    }
    if (sources.SourceOfItem.size() != size_t(items.Count()) || prints.size() != size_t(items.Count()))
        __builtin_trap();
    return 0;
}
