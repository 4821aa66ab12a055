#pragma once
// The one place that talks to libcurl: a blocking GET with our safety settings applied.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace glint {

struct TCurlRequest {
    QByteArray url;             // fully encoded address
    QByteArray userAgent;
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 120000;
    int64_t maxBytes = 0;       // limit on the body bytes received; 0 means none
    long maxRedirects = 10;
    // Called while the transfer runs with the announced size (0 when unknown) and the body bytes
    // received so far; returning false stops the transfer.
    std::function<bool(int64_t total, int64_t received)> progress;
};

enum class TCurlFailure { None, Setup, Refused, HttpStatus, TooLarge, TimedOut, Stopped, Other };

struct TCurlResult {
    bool ok = false;
    long status = 0;            // last HTTP status; 0 when none was received
    QString error;              // why the transfer failed (empty on success)
    TCurlFailure failure = TCurlFailure::None;
};

// Receives the body piece by piece. An exception thrown here stops the transfer and is
// re-thrown by CurlGet once the handle is released.
using TCurlSink = std::function<void(const char* data, size_t size)>;

// Whether a transfer handle can be made at all.
bool CurlAvailable();

// Only http, https and ftp are allowed, on the first request and on every redirect; TLS peers
// and host names are verified; an http(s) reply succeeds only with a 2xx status.
TCurlResult CurlGet(const TCurlRequest& request, const TCurlSink& sink);

} // namespace glint
