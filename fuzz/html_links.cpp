// Page text for the link scanner: byte 0 picks the mode and switches, the first line is the
// page address, the rest is the page.
#include "foundation/internet.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qsizetype eol = rest.indexOf('\n');
    if (eol < 0) eol = 0;
    const QString pageUrl = QString::fromUtf8(rest.left(eol));
    const QByteArray page = rest.mid(eol);

    QStringList list;
    glint::ScanHtmlText(page, pageUrl, (flags & 1) ? 2 : 0, flags & 2, flags & 4, flags & 8, list);
    for (const QString& address : list) {
        glint::GetFaviconUrl(address);
        glint::GetBaseUrl(address);
    }
    const QString text = QString::fromUtf8(page.left(4096));
    QString src;
    glint::IsIconImageTag(text, src);
    glint::ExtractEmailAddress(text);
    glint::GetHostUrl(text);
    glint::GetBaseUrl(text);
    glint::GetUrlExt(text);
    return 0;
}
