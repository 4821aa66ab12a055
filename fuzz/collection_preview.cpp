// Icon collections previewed in the file dialogs: the reader must bound its counts by the bytes,
// never allocate from a lying count, and read any item in any order without failing.
#include "iconformats/icon.h"
#include "platform/streams.h"
#include "dialogs/model/iconfiledialogs_preview.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    glint::TCollectionReader reader(std::make_unique<glint::TMemoryStream>(bytes));
    const int count = reader.Count();
    if (count < 0 || (count > 0 && int64_t(count) > (int64_t(size) - 16) / 13))
        std::abort();
    QString name;
    glint::TIcon icon;
    // Forwards, then a step back, as a scrolling grid asks.
    for (int i = 0; i < count && i < 64; ++i)
        reader.ReadItem(i, name, icon);
    if (count > 1)
        (void)reader.Fetch(count / 2);
    return 0;
}
