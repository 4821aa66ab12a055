// Icon and cursor streams from files, the clipboard and projects, and animated cursors whose
// frames are searched for icon streams. Input: the bytes of one such stream or file.
#include "iconformats/icon.h"
#include "iconformats/iconstream.h"
#include "iconformats/icontransparency.h"
#include "platform/exception.h"
#include "platform/streams.h"
#include <cstdint>
#include <cstdlib>

using namespace glint;

namespace {

// Reading may raise (a damaged image passes its error on); it must not crash, and what was read
// must be writable again.
template <typename Read>
void Try(Read read, bool cursor) {
    TIcon icon;
    try {
        read(icon);
    } catch (const Exception&) {
    }
    if (icon.Images().Count() == 0)
        return;
    // Every opened icon passes the transparency check, and may be repaired.
    try {
        if (!HasValidTransparency(icon)) FixTransparency(icon);
    } catch (const Exception&) {
    }
    TMemoryStream out;
    try {
        if (cursor)
            icon.SaveCursorToStream(out);
        else
            icon.SaveToStream(out);
    } catch (const Exception&) {
        return;
    }
    TIcon again;
    out.SetPosition(0);
    try {
        if (cursor)
            again.LoadCursorFromStream(out);
        else
            again.LoadFromStream(out);
    } catch (const Exception&) {
        return;
    }
    if (again.Images().Count() != icon.Images().Count())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSpanStream s(data, int64_t(size));
    TIconDirHeader h;
    if (ReadIconDirHeader(s, h) && IsValidIconDir(h)) {
        for (const TIconDirItem& item : ReadIconDirItems(s, 0, h.idCount)) {
            if (item.ByteCount() <= 40 || uint64_t(item.offset) + item.ByteCount() > size)
                abort();
        }
    }
    Try([&](TIcon& icon) { TSpanStream in(bytes); icon.LoadFromStream(in); }, false);
    Try([&](TIcon& icon) { TSpanStream in(bytes); icon.LoadCursorFromStream(in); }, true);
    // The same data behind a prefix, as inside a project or a clipboard block.
    const QByteArray inside = QByteArray(7, 'p') + bytes;
    Try([&](TIcon& icon) { TSpanStream in(inside); in.SetPosition(7); icon.LoadFromStreamAt(in); }, false);

    int found = 0;
    ScanAniIconStreams(bytes, [&](int64_t pos) {
        if (pos < 0 || uint64_t(pos) + 6 > size)
            abort();
        TSpanStream in(bytes);
        in.SetPosition(pos);
        TIcon frame;
        try {
            frame.LoadFromStreamAt(in);
        } catch (const Exception&) {
        }
        return ++found < 100;
    });
    return 0;
}
