#pragma once
// Web access (online test, downloads, local reads) and the HTML link scanner with its address
// helpers. Downloads are synchronous and bounded in time and size.
#include "platform/streams.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace glint {

// --- internet access ---

// "Glintmark/<version>", sent with every request.
QString InternetUserAgent();

struct TDownloadOptions {
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 300000;
    int64_t maxBytes = int64_t(128) << 20;  // counted on the bytes received
};

// False when no network interface other than loopback is up, or no transfer handle can be made.
bool IsOnline();

// The downloads below live in the library glintnet (with libcurl), which only the downloader
// program and the tests link.

// Empties the stream, downloads the address into it and rewinds it. Only a complete 2xx reply
// (or a finished ftp transfer) counts as success; on failure the stream is left empty and the
// reason goes to *error when given.
bool DownloadToStream(const QString& url, TStream& stream);
bool DownloadToStream(const QString& url, TStream& stream, const TDownloadOptions& options,
                      QString* error = nullptr);

// Loads the whole file; raises EFOpenError when it cannot be opened.
void LoadFileToStream(TMemoryStream& stream, const QString& path);

// The content of an address (text with "://") or of a local file; empty when the address
// cannot be downloaded. A local file that cannot be opened raises EFOpenError.
QByteArray ReadUrlOrFile(const QString& text);

// --- HTML link scanner ---

QString GetUrlExt(const QString& url);
QString GetBaseUrl(const QString& url);
QString GetHostUrl(const QString& url);
QString GetSiteUrl(const QString& url);
QString GetFaviconUrl(const QString& url);
QString ExtractEmailAddress(const QString& text);
bool IsIconImageTag(const QString& tag, QString& src);

// Fills list with the addresses worth fetching from the saved page htmlFile (raises
// EFOpenError when it cannot be read). Mode 2 also keeps pages to follow, marked with "*".
void ScanHtmlLinks(const QString& htmlFile, const QString& pageUrl, int mode, bool includeImages,
                   bool addPageFavicon, bool addLinkFavicons, QStringList& list);
// The same over page bytes already in memory (UTF-8, or Windows-1252 when not valid UTF-8).
void ScanHtmlText(const QByteArray& page, const QString& pageUrl, int mode, bool includeImages,
                  bool addPageFavicon, bool addLinkFavicons, QStringList& list);

} // namespace glint
