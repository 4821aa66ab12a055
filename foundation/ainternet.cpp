/*
 * Fetches the content behind a URL or a file path into a stream. The four-argument
 * DownloadToStream does the work: it checks the address, empties the stream, lets CurlGet write
 * into it piece by piece, then rewinds it. The shorter overload calls it with default options and
 * no error text, and ReadUrlOrFile reaches it through that overload.
 */
#include "foundation/ainternet.h"

#include "foundation/curlhttp.h"

#include <QUrl>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace glint {

QString InternetUserAgent() {
    return QStringLiteral("Glintmark/" GLINT_VERSION);
}

namespace {

// The system's word on connectivity: some interface besides loopback is up with an address.
bool HasNetworkInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        // getifaddrs may list an interface with no address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        const unsigned flags = i->ifa_flags;
        found = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return found;
}

} // namespace

bool IsOnline() {
    // The interface check comes first, so CurlAvailable is not asked when there is no network.
    return HasNetworkInterface() && CurlAvailable();
}

bool DownloadToStream(const QString& url, TStream& stream) {
    return DownloadToStream(url, stream, TDownloadOptions(), nullptr);
}

bool DownloadToStream(const QString& url, TStream& stream, const TDownloadOptions& options,
                      QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    // A bare host name without a scheme parses as relative and is refused here.
    if (!parsed.isValid() || parsed.isRelative())
        return fail(QStringLiteral("Not a valid address: %1").arg(url));
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("ftp"))
        return fail(QStringLiteral("Only http, https and ftp addresses can be downloaded: %1").arg(url));

    TCurlRequest request;
    request.url = parsed.toEncoded();
    request.userAgent = InternetUserAgent().toUtf8();
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.totalTimeoutMs = options.totalTimeoutMs;
    request.maxBytes = options.maxBytes;

    // Emptied only after the checks, so a refused address leaves the stream's old content in
    // place.
    stream.SetSize(0);
    stream.SetPosition(0);
    const TCurlResult result = CurlGet(request, [&stream](const char* data, size_t size) {
        stream.WriteBuffer(data, int64_t(size));
    });
    if (!result.ok) {
        // A partial body is no content.
        stream.SetSize(0);
        stream.SetPosition(0);
        return fail(result.error);
    }
    stream.SetPosition(0);
    if (error) error->clear();
    return true;
}

void LoadFileToStream(TMemoryStream& stream, const QString& path) {
    stream.LoadFromFile(path);
}

QByteArray ReadUrlOrFile(const QString& text) {
    TMemoryStream stream;
    // A failed download returns an empty array, just as an empty document does; the error text is
    // dropped.
    if (text.contains(QLatin1String("://"))) {
        if (!DownloadToStream(text, stream)) return QByteArray();
    } else {
        LoadFileToStream(stream, text);
    }
    return stream.TakeBytes();
}

} // namespace glint
