// glint-loader STATUS TARGET LIMIT -- ADDRESS
//
// Downloads one http, https or ftp address for the internet icon search and reports through the
// 11-byte status file: "O" while opening, "R" once the size is announced, "D" while receiving,
// then "F" when TARGET holds the whole body or "B" with an error character when it gave up. The
// body is written beside TARGET and renamed onto it only when complete; LIMIT (bytes, 0 for the
// built-in cap) stops the transfer when the announced size or the bytes received pass it.
#include "foundation/internet.h"
#include "foundation/curlhttp.h"
#include "libraries/model/library_webload.h"
#include "platform/streams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <stdexcept>

using namespace glint;

namespace {

constexpr int64_t kHardCap = int64_t(128) << 20;
constexpr long kConnectTimeoutMs = 15000;
constexpr long kTotalTimeoutMs = 300000;
// Progress records at most this often; state changes are written at once.
constexpr qint64 kReportEveryMs = 50;

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }

class Reporter {
public:
    explicit Reporter(QString file) : file_(std::move(file))
    {
        // Keep the program's sequence number; everything else is ours.
        TLoaderStatus old;
        if (ReadLoaderStatus(old, file_))
            status_.Sequence = old.Sequence;
        clock_.start();
    }
    void Set(uint8_t state, int64_t total, int64_t received, bool force = false)
    {
        const bool stateChanged = state != status_.State;
        status_.State = state;
        status_.Total = Clamp32(total);
        status_.Received = Clamp32(received);
        if (force || stateChanged || clock_.elapsed() - last_ >= kReportEveryMs) {
            WriteLoaderStatus(status_, file_);
            last_ = clock_.elapsed();
        }
    }
    int Fail(uint8_t error)
    {
        status_.Error = error;
        Set('B', status_.Total, status_.Received, true);
        return 1;
    }
    const TLoaderStatus& Status() const { return status_; }

private:
    QString file_;
    TLoaderStatus status_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
};

uint8_t ErrorOf(TCurlFailure failure)
{
    switch (failure) {
    case TCurlFailure::Refused: return loader_error::Refused;
    case TCurlFailure::HttpStatus: return loader_error::Http;
    case TCurlFailure::TooLarge: return loader_error::TooLarge;
    case TCurlFailure::TimedOut: return loader_error::TimedOut;
    default: return loader_error::Network;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 || QByteArray(argv[4]) != "--")
        return 2;
    const QString statusFile = QFile::decodeName(argv[1]);
    const QString target = QFile::decodeName(argv[2]);
    bool numberOk = false;
    int64_t limit = QByteArray(argv[3]).toLongLong(&numberOk);
    const QString address = QString::fromLocal8Bit(argv[5]);

    Reporter report(statusFile);
    report.Set('O', 0, 0, true);
    if (!numberOk || limit < 0)
        return report.Fail(loader_error::Arguments);
    if (limit == 0 || limit > kHardCap)
        limit = kHardCap;

    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")))
        return report.Fail(loader_error::Refused);

    QSaveFile body(target);
    if (!body.open(QIODevice::WriteOnly))
        return report.Fail(loader_error::Write);

    TCurlRequest request;
    request.url = url.toEncoded();
    request.userAgent = InternetUserAgent().toUtf8();
    request.connectTimeoutMs = kConnectTimeoutMs;
    request.totalTimeoutMs = kTotalTimeoutMs;
    request.maxBytes = limit;
    int64_t announced = 0;
    int64_t received = 0;
    request.progress = [&](int64_t total, int64_t now) {
        if (total > 0)
            announced = total;
        if (announced > limit)
            return false;  // refused before the body arrives
        if (now > 0)
            report.Set('D', announced, now);
        else if (announced > 0)
            report.Set('R', announced, 0);
        return true;
    };
    TCurlResult result;
    try {
        result = CurlGet(request, [&](const char* data, size_t size) {
            if (body.write(data, qint64(size)) != qint64(size))
                throw std::runtime_error("write");
            received += int64_t(size);
        });
    } catch (const std::exception&) {
        body.cancelWriting();
        return report.Fail(loader_error::Write);
    }
    if (!result.ok) {
        body.cancelWriting();
        const bool tooLarge = result.failure == TCurlFailure::TooLarge ||
                              (result.failure == TCurlFailure::Stopped && announced > limit);
        report.Set(report.Status().State, announced, received);
        return report.Fail(tooLarge ? loader_error::TooLarge : ErrorOf(result.failure));
    }
    if (!CommitSaveFile(body))
        return report.Fail(loader_error::Write);
    report.Set('F', std::max(announced, received), received, true);
    return 0;
}
