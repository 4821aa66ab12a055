// PNG files and PNG data on the clipboard.
#include "foundation/clipboard.h"
#include "iconformats/pngimage.h"
#include "platform/bitmap.h"
#include <cstring>

namespace glint {

namespace {
// The eight bytes that open every PNG file; char() keeps 0x89 from being a narrowing error where
// char is signed.
const char kSignature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};

// The size test comes first, so memcmp reads eight bytes only when data holds them.
bool StartsWithSignature(const QByteArray& data) {
    return data.size() >= 8 && std::memcmp(data.constData(), kSignature, 8) == 0;
}

// The format PNG data was last found in; other programs choose their own names for it.
QString& RememberedFormat() {
    static QString format;
    return format;
}
} // namespace

void SavePngFile(const TBitmap& bitmap, const QString& fileName) {
    TPNGImage png;
    png.Assign(bitmap);
    png.SaveToFile(fileName);
}

void LoadPngFile(TBitmap& bitmap, const QString& fileName) {
    TPNGImage png;
    png.LoadFromFile(fileName);
    png.AssignTo(bitmap);
}

// Tries the remembered format first; the walk over all formats starts only when its first 16 bytes
// fail the check. An empty string means that nothing matched.
QString FindPngClipboardFormat() {
    TRusClipboard& clipboard = RusClipboard();
    QString& remembered = RememberedFormat();
    if (!remembered.isEmpty()) {
        const QByteArray head = clipboard.GetFormat(remembered).left(16);
        if (head.size() >= 16 && StartsWithSignature(head)) return remembered;
    }
    for (const QString& format : clipboard.Formats()) {
        QByteArray data;
        {
            // The inner block ends this guard's life right after the read, before the bytes are
            // examined.
            const TClipboardOpen open(clipboard, 4);
            data = clipboard.GetFormat(format);
        }
        if (data.size() > 16 && StartsWithSignature(data)) {
            // The reference writes through to the static, so the next call starts with this
            // format.
            remembered = format;
            return format;
        }
    }
    return {};
}

// False covers no matching format, data of 16 bytes or fewer, and a std::exception thrown while
// reading or loading.
bool LoadPngFromClipboard(TPNGImage& png) {
    const QString format = FindPngClipboardFormat();
    if (format.isEmpty()) return false;
    try {
        const QByteArray data = RusClipboard().GetFormat(format);
        if (data.size() <= 16) return false;
        TSpanStream stream(data);
        png.LoadFromStream(stream);
        return true;
    } catch (const std::exception&) {
        return false;  // damaged data: the caller tries the next format
    }
}

} // namespace glint
