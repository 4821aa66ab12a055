// The multi-image icon picture: the first byte picks the form (icon stream, cursor resource
// stream, cursor file, packed DIB), the rest is its input. What loads is drawn and saved.
#include "iconformats/iconpicture.h"
#include "platform/streams.h"
#include "platform/paintcanvas.h"

using namespace glint;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t form = data[0] & 3;
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::unique_ptr<TExIconCursor> icon;
    if (form == 0 || form == 3) icon = std::make_unique<TExIcon>();
    else icon = std::make_unique<TExCursor>();
    try {
        TMemoryStream stream(input);
        switch (form) {
        case 0:
        case 1: icon->LoadFromStream(stream); break;
        case 2: static_cast<TExCursor*>(icon.get())->LoadFromCursorStream(stream); break;
        default: icon->LoadFromClipboardFormat(TExIconCursor::CF_DIB, input); break;
        }
    } catch (const Exception&) {
        return 0;
    }
    TBitmap canvas(16, 16, pf24bit);
    for (int i = 0; i < icon->ImageCount(); ++i) {
        icon->SetCurrentIndex(i);
        try {
            icon->Draw(canvas.Canvas(), {0, 0, 16, 16});
            icon->GetPalette();
            uint16_t format;
            icon->SaveToClipboardFormat(format);
        } catch (const Exception&) {
        }
    }
    try {
        TMemoryStream out;
        icon->SaveToStream(out);
    } catch (const Exception&) {
    }
    return 0;
}
