/*
 * Downloads one address per call through a libcurl easy handle and sorts the outcome into a
 * TCurlResult. CurlGet sets the options, then blocks in curl_easy_perform, which calls
 * WriteCallback and ProgressCallback with a pointer to the Transfer on CurlGet's stack. The
 * callbacks leave there what curl's return code cannot tell, an exception or an exceeded limit,
 * and CurlGet looks at these before the code itself. The library is initialised once per process,
 * before the first handle is made.
 */
#include "foundation/curlhttp.h"

#include <QStringList>
#include <QUrl>
#include <curl/curl.h>
#include <exception>
#include <mutex>

namespace glint {

namespace {

bool GlobalInit() {
    static std::once_flag once;
    static bool ok = false;
    // Threads arriving together wait for the one initialisation; its outcome is kept, so a failure
    // is not tried again.
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Transfer {
    const TCurlSink* sink = nullptr;
    int64_t maxBytes = 0;
    int64_t received = 0;
    bool tooLarge = false;
    // An exception must not unwind through libcurl's C frames, so the callbacks park it here and
    // CurlGet throws it again after curl has returned.
    std::exception_ptr failure;
    const std::function<bool(int64_t, int64_t)>* progress = nullptr;
};

// Returning 1 makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK. A false from the caller
// and an exception both do so; only failure tells them apart.
int ProgressCallback(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    try {
        if ((*t->progress)(int64_t(dltotal), int64_t(dlnow))) return 0;
    } catch (...) {
        t->failure = std::current_exception();
    }
    return 1;
}

size_t WriteCallback(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // The piece is refused whole, not cut to fit: with a limit of 1000 and 900 received, a piece
    // of 200 is dropped and the sink keeps its 900 bytes.
    if (t->maxBytes > 0 && t->received + int64_t(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;  // a short count makes curl stop with a write error
    }
    t->received += int64_t(n);
    try {
        if (n > 0 && *t->sink) (*t->sink)(data, n);
    } catch (...) {
        t->failure = std::current_exception();
        return 0;
    }
    return n;
}

// Loopback addresses never go through a proxy, whatever the environment says.
bool IsLoopbackHost(const QByteArray& url) {
    const QString host = QUrl::fromEncoded(url).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    if (host == QLatin1String("::1")) return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
    // Each part must be a number from 0 to 255, so a host name such as 127.a.b.c does not pass for
    // an address.
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0 || v > 255) return false;
    }
    return true;
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    ~EasyHandle() {
        if (h) curl_easy_cleanup(h);
    }
};

} // namespace

bool CurlAvailable() {
    if (!GlobalInit()) return false;
    EasyHandle e;
    return e.h != nullptr;
}

TCurlResult CurlGet(const TCurlRequest& request, const TCurlSink& sink) {
    TCurlResult result;
    // Holds for the early returns below; replaced once the transfer has run.
    result.failure = TCurlFailure::Setup;
    if (!GlobalInit()) {
        result.error = QStringLiteral("The network library could not be initialised");
        return result;
    }
    EasyHandle e;
    if (!e.h) {
        result.error = QStringLiteral("The network library could not open a connection handle");
        return result;
    }
    CURL* h = e.h;
    Transfer transfer;
    transfer.sink = &sink;
    transfer.maxBytes = request.maxBytes;
    char errbuf[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, request.maxRedirects);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Turns statuses of 400 and above into CURLE_HTTP_RETURNED_ERROR, so the body of an error page
    // does not reach the sink.
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.constData());
    if (request.connectTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    // Stops early when the server announces too large a size; WriteCallback keeps the same limit
    // when none is announced.
    if (request.maxBytes > 0)
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    // An empty proxy string overrides the proxy environment variables, which an unset option would
    // not.
    if (IsLoopbackHost(request.url)) curl_easy_setopt(h, CURLOPT_PROXY, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    if (request.progress) {
        transfer.progress = &request.progress;
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    // Must come before rc is judged, which would show only a write error or an abort. EasyHandle
    // releases the handle during unwinding.
    if (transfer.failure) std::rethrow_exception(transfer.failure);

    const QString detail = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    result.failure = TCurlFailure::Other;
    // A refusal by WriteCallback comes back as CURLE_WRITE_ERROR, which the switch would report as
    // a general failure, so the flag is tested first.
    if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        result.failure = TCurlFailure::TooLarge;
        result.error = QStringLiteral("The download is larger than the limit of %1 bytes")
                           .arg(request.maxBytes);
        return result;
    }
    switch (rc) {
    case CURLE_OK:
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        result.failure = TCurlFailure::Stopped;
        result.error = QStringLiteral("The download was stopped");
        return result;
    case CURLE_OPERATION_TIMEDOUT:
        result.failure = TCurlFailure::TimedOut;
        result.error = QStringLiteral("The download timed out: %1").arg(detail);
        return result;
    case CURLE_UNSUPPORTED_PROTOCOL:
        result.failure = TCurlFailure::Refused;
        result.error = QStringLiteral("Only http, https and ftp addresses can be downloaded: %1")
                           .arg(detail);
        return result;
    case CURLE_HTTP_RETURNED_ERROR:
        result.failure = TCurlFailure::HttpStatus;
        result.error = QStringLiteral("The server answered with HTTP status %1").arg(result.status);
        return result;
    default:
        result.error = QStringLiteral("The download failed: %1").arg(detail);
        return result;
    }

    // Replies that carry no content of their own (a redirect that was not followed, 1xx, 304)
    // are failures as much as the 4xx and 5xx ones.
    const char* scheme = nullptr;
    curl_easy_getinfo(h, CURLINFO_SCHEME, &scheme);
    // Lowered because curl may report the scheme in capitals. For ftp the status is an FTP reply
    // code, so the 2xx test is left to http and https.
    const QByteArray s = QByteArray(scheme ? scheme : "").toLower();
    if ((s == "http" || s == "https") && (result.status < 200 || result.status > 299)) {
        result.failure = TCurlFailure::HttpStatus;
        result.error = QStringLiteral("The server answered with HTTP status %1").arg(result.status);
        return result;
    }
    result.ok = true;
    result.failure = TCurlFailure::None;
    return result;
}

} // namespace glint
