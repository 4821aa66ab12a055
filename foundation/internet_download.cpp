// Downloads through libcurl. Only glint-loader and the tests link this (library glintnet): the
// program itself never loads libcurl's chain of libraries at start-up.
#include "foundation/internet.h"

#include "foundation/curlhttp.h"

#include <QUrl>

namespace glint {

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

    // The callback below writes each received block at the stream's current position, so old
    // content has to go and the position must be 0 first.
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
    // Writing left the position at the end; callers expect to read from the start.
    stream.SetPosition(0);
    if (error) error->clear();
    return true;
}

QByteArray ReadUrlOrFile(const QString& text) {
    TMemoryStream stream;
    // "://" anywhere in the text makes it an address; everything else is opened as a file path. A
    // failed download and an empty reply look the same to the caller, since the reason is not
    // passed on.
    if (text.contains(QLatin1String("://"))) {
        if (!DownloadToStream(text, stream)) return QByteArray();
    } else {
        LoadFileToStream(stream, text);
    }
    return stream.TakeBytes();
}

} // namespace glint
