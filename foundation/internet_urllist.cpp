// The internet search list file.
#include "foundation/internet_urllist.h"
#include "foundation/compression.h"
#include "foundation/strings.h"
#include "foundation/binarystreams.h"
#include "platform/codepage.h"
#include "platform/streams.h"
#include <QFileInfo>
#include <array>

namespace glint {

namespace {

// Pieces that recur in the addresses; a longer piece comes before the shorter one it contains.
const std::array<const char*, 23> kFragments = {
    "http://", "https://", "www.",   ".com/",   ".com",   ".net/",  ".org/",   "icons",
    "icon",    "images",   "download", "gallery", "cursors", "graphics", "free", "index",
    ".html",   ".htm",     ".php",   ".png",    ".gif",   ".ico",   "search",
};

constexpr int64_t kPaddingBelow = 256;
constexpr int64_t kMinFileSize = 9;
constexpr int64_t kMaxFileSize = 2 * 1024 * 1024;

void WriteList(TStream& payload, const QStringList* list) {
    // A null list is stored as a count of 0, so a saved file carries two counts whether or not
    // there was a second list.
    const qsizetype count = list ? list->size() : 0;
    WriteCompactInt(payload, int32_t(count));
    for (qsizetype i = 0; i < count; ++i) WriteCompactString(payload, PackUrl(list->at(i)));
}

QStringList ReadList(TStream& payload) {
    const int32_t count = ReadCompactInt(payload);
    // Every address takes at least its length byte.
    if (count < 0 || count > payload.Remaining()) throw EReadError(QStringLiteral("Invalid stream format"));
    QStringList list;
    // The count has been held against the bytes left by now, so a damaged file cannot ask for a
    // huge reservation.
    list.reserve(count);
    for (int32_t i = 0; i < count; ++i) list.append(UnpackUrl(ReadCompactString(payload)));
    return list;
}

} // namespace

QString PackUrl(const QString& address) {
    QString s = address;
    for (size_t k = 0; k < kFragments.size(); ++k)
        s = ReplaceAll(s, QString::fromLatin1(kFragments[k]), QString(QChar(char16_t(k + 1))));
    return s;
}

QString UnpackUrl(const QString& packed) {
    QString s = packed;
    // No fragment contains a character from 1 to 23, so text put in here is not expanded a second
    // time.
    for (size_t k = 0; k < kFragments.size(); ++k)
        s = ReplaceAll(s, QString(QChar(char16_t(k + 1))), QString::fromLatin1(kFragments[k]));
    return s;
}

int SaveUrlListFile(const QStringList& firstList, const QStringList* secondList, const QString& path) {
    // Checked through the file's text encoding too, as the address will come back.
    for (const QStringList* list : {&firstList, secondList}) {
        if (!list) continue;
        for (const QString& s1 : *list) {
            const QString s11 = UnpackUrl(FromFileText(ToFileText(PackUrl(s1))));
            if (s11 != s1) throw Exception(QStringLiteral("s1<>s11 ") + s1 + QStringLiteral(", ") + s11);
        }
    }
    TMemoryStream payload;
    payload.WriteU8(0); // version
    WriteList(payload, &firstList);
    WriteList(payload, secondList);
    // This block follows both lists, where LoadUrlListFile no longer reads, so it does not change
    // what is loaded.
    if (payload.Size() < kPaddingBelow) WriteCompactBytes(payload, QByteArray(256, '\0'));
    return CompressStreamToFile(payload, kUrlListLockKey, path).Succeeded() ? 0 : 1;
}

int LoadUrlListFile(QStringList& firstList, QStringList* secondList, const QString& path) {
    TMemoryStream payload;
    const TCodingResult expanded = ExpandFileToStream(path, kUrlListLockKey, payload);
    firstList.clear();
    if (secondList) secondList->clear();
    if (expanded.Failed()) return 1;
    try {
        const uint8_t version = payload.ReadU8();
        // Both parts are parsed into locals, so an error in the second list cannot leave the first
        // one filled.
        QStringList first = ReadList(payload);
        QStringList second;
        if (secondList) second = ReadList(payload);
        firstList = std::move(first);
        if (secondList) *secondList = std::move(second);
        // The version is judged only after the lists are handed over, which is why they arrive
        // even with a result of 1.
        return version == 0 ? 0 : 1;
    } catch (const EStreamError&) {
        return 1;
    }
}

bool IsUrlListFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() < kMinFileSize || info.size() >= kMaxFileSize) return false;
    return IsCompressedFile(path);
}

} // namespace glint
