/*
 * Works through a queue of marked address strings in search of icons. RunListSearch fills the
 * queue from the address list, RunAddressSearch finds it filled by its caller, and both pass it to
 * RunQueue. That loop downloads one entry at a time and either scans it as a page, putting the
 * links right behind the current position, or hands it to the host as a file. So the queue grows
 * while it is read, and position is the next entry to take. A TLoaderFolder must exist before the
 * first download.
 */
#include "libraries/model/library_websearch.h"

#include "foundation/filesystem.h"
#include "foundation/internet.h"
#include "foundation/internet_urllist.h"
#include "iconformats/filekinds.h"
#include "libraries/model/archiveunpacking.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "appbase/model/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace glint {

namespace {

bool StartsWithCI(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool IsFetchedAddress(const QString& address)
{
    return StartsWithCI(address, "http://") || StartsWithCI(address, "https://") || StartsWithCI(address, "ftp://");
}

// Kinds the add routines take from a download.
bool IsAddedKind(int kind)
{
    // These are TFileKind values, so renumbering that enum changes what is taken. 3, 10 and 19 to
    // 24 are refused.
    return kind == 1 || kind == 2 || (kind >= 4 && kind <= 9) || (kind >= 11 && kind <= 18) || kind == 25;
}

void StorePosition(int position)
{
    try {
        TIniFile ini(GetConfigFileName());
        ini.WriteInteger(QStringLiteral("Stat"), QStringLiteral("idxNextDownload"), position);
    } catch (const std::exception&) {
        // Nothing reads it back.
    }
}

void LoadListFile(const QString& path, QStringList& addresses, QStringList& exclusions)
{
    addresses.clear();
    exclusions.clear();
    try {
        LoadUrlListFile(addresses, &exclusions, path);
    } catch (const std::exception&) {
        // A read that failed midway may have filled part of a list; half a list, or one without
        // its exclusions, must not reach the search.
        addresses.clear();
        exclusions.clear();
    }
}

// Waits while Pause is ticked; false when the search is to stop.
bool WaitWhilePaused(TWebSearchHost& host)
{
    host.ProcessMessages();
    while (host.Paused() && !host.StopRequested()) {
        host.ProcessMessages();
        QThread::msleep(200);
    }
    return !host.StopRequested();
}

// The downloader folder for the life of a search, removed also when an error ends it.
class TLoaderFolder {
public:
    explicit TLoaderFolder(TWebSearchHost& host)
    {
        host.SetCaption(QStringLiteral("Downloading Icons") + QStringLiteral("..."));
        DeleteFolder(GetZipTempFolder(0), true);
        QDir().mkpath(GetLoaderTempDir());
    }
    ~TLoaderFolder() { DeleteFolder(GetLoaderTempDir(), true); }
    TLoaderFolder(const TLoaderFolder&) = delete;
    TLoaderFolder& operator=(const TLoaderFolder&) = delete;
};

// The search loop over the queue from position.
void RunQueue(TWebSearchHost& host, TWebSearch& search, int& position)
{
    QStringList& queue = search.Queue;
    const bool list = search.ListSearch;
    // The size is read again each turn because InsertFoundLinks lengthens the queue. In a list
    // search position is the variable behind InternetSearchPosition, so the next search goes on
    // where this loop ends.
    while (position < queue.size()) {
        const TQueueEntry entry = ParseQueueEntry(queue[position], list);
        // The address the user typed, as against the links found on its pages.
        const bool typed = !list && position == 0;
        ++position;
        if (list)
            StorePosition(position);
        if (host.StopRequested())
            break;
        host.MarkModified();
        bool used = false;  // downloaded, then scanned or added
        if (entry.Accepted) {
            host.SetText(TProgressText::PathValue, entry.Address);
            host.SetText(TProgressText::FileValue, QString());
            host.SetText(TProgressText::Path, QStringLiteral("Downloading") + u':');
            host.ProcessMessages();
            const QString name = LoaderTargetName(entry.Address);
            const QString target = GetLoaderTempPath() + name;
            // Only the last part of an address names the file, so entries can share a target and a
            // leftover could pass for the new download.
            QFile::remove(target);
            const TLoaderResult loaded = host.Download(entry.Address, target);
            const QString failure = typed ? LoaderFailureText(loaded) : QString();
            if (!failure.isEmpty())
                search.Errors << QStringLiteral("Cannot download %1: %2").arg(entry.Address, failure);
            if (loaded.Ok) {
                host.SetText(TProgressText::Path, QStringLiteral("Scanning") + u':');
                host.SetText(TProgressText::FileValue, name);
                host.SetText(TProgressText::File, list ? QStringLiteral("Source:") : QStringLiteral("Source"));
                host.SetStatusPanel(0, name);
                host.ProcessMessages();
                if (entry.Level > 0) {
                    if (!list)
                        host.ShowSkip();
                    const bool images = list ? entry.Images : search.Gif;
                    QStringList found;
                    try {
                        ScanHtmlLinks(target, entry.Address, entry.Level, images, list || search.Favicon,
                                      !list && search.Favicon, found);
                    } catch (const std::exception&) {
                        // A page that cannot be scanned counts as one without links: the queue
                        // stays as it is and used still becomes true.
                        found.clear();
                    }
                    // The marker is handed on only in a list search; in the other, ParseQueueEntry
                    // refuses entries that begin with it.
                    InsertFoundLinks(queue, position, found, list && entry.Images, search.Exclusions);
                    used = true;
                } else {
                    TFileKind kind = fkUnknown;
                    int sub = 0;
                    DetectFileKind(target, kind, sub);
                    if (IsAddedKind(kind)) {
                        host.AddDownloadedFile(target, entry.Address, search.Errors);
                        const int count = host.ItemCount();
                        host.SetStatusPanel(1, QStringLiteral("Icons %1").arg(count));
                        host.SetText(TProgressText::CountValue, QString::number(count));
                        used = true;
                    }
                }
            }
            // The host must be done with the file when AddDownloadedFile returns, since it is
            // deleted here in either case.
            QFile::remove(target);
            if (used) {
                if (!WaitWhilePaused(host))
                    break;
                host.ShowAddedItems();
                // Tested after a whole entry, so one archive can carry the count past the limit;
                // exactly 20000 items still go on.
                if (list && host.ItemCount() > MaxDownloadedItems) {
                    search.ClosingMessage = QStringLiteral(
                        "Too many images downloaded. Please save or delete images and continue downloading.");
                    break;
                }
            }
        }
        // Reading clears the press, so the order of the operands counts: in an address search an
        // entry that gave nothing leaves the press waiting.
        if ((list || used) && host.TakeDoubleSkip())
            position = DoubleSkipPosition(queue, position);
    }
}

} // namespace

int& InternetSearchPosition()
{
    static int position = 0;
    return position;
}

std::function<bool()>& InternetOnlineCheck()
{
    static std::function<bool()> check = [] { return IsOnline(); };
    return check;
}

void RequireInternetConnection()
{
    // An emptied check counts as no connection; calling it would throw std::bad_function_call
    // instead.
    if (!InternetOnlineCheck() || !InternetOnlineCheck()())
        throw Exception(QStringLiteral("Internet connection not found. Please connect to the Internet"));
}

// The #gif# marker comes off before the stars, as InsertFoundLinks puts it in front of them. A
// third star stays in the address, which then fails the last test; the empty entry closing a
// page's links already fails the first.
TQueueEntry ParseQueueEntry(const QString& raw, bool listSearch)
{
    TQueueEntry e;
    const bool known = IsFetchedAddress(raw) || raw.startsWith(u'*') ||
                       (listSearch && raw.startsWith(QLatin1String("#gif#")));
    if (!known)
        return e;
    QString address = raw;
    if (listSearch && address.contains(QLatin1String("#gif#"))) {
        address.remove(QLatin1String("#gif#"));
        e.Images = true;
    }
    while (e.Level < 2 && address.startsWith(u'*')) {
        address.remove(0, 1);
        ++e.Level;
    }
    e.Address = address;
    e.Accepted = IsFetchedAddress(address);
    return e;
}

// Each link goes in at the same index and pushes the earlier ones back: queue a, b with position 1
// and links x, y becomes a, y, x, empty, b. The duplicate test also sees entries already worked
// through, so pages linking to each other do not circle.
void InsertFoundLinks(QStringList& queue, int position, const QStringList& found, bool images,
                      const QStringList& exclusions)
{
    if (found.isEmpty())
        return;
    queue.insert(position, QString());
    for (const QString& link : found) {
        const QString entry = images ? QStringLiteral("#gif#") + link : link;
        if (queue.contains(entry))
            continue;
        bool excluded = false;
        // An empty text is contained in every string and would shut out all links.
        for (const QString& text : exclusions)
            excluded = excluded || (!text.isEmpty() && entry.contains(text));
        if (!excluded)
            queue.insert(position, entry);
    }
}

// The page's last link is still tried: in a, y, x, empty, b with position 1 the gap is at 3 and
// the result is 2, which is x. Starting at position + 1 keeps the result from falling behind
// position.
int DoubleSkipPosition(const QStringList& queue, int position)
{
    for (int i = position + 1; i < queue.size(); ++i)
        if (queue[i].isEmpty())
            return i - 1;
    return position;
}

QStringList AddressListForDisplay(const QStringList& list)
{
    QStringList shown;
    for (QString entry : list) {
        const qsizetype slashes = entry.indexOf(QLatin1String("//"));
        if (slashes >= 0)
            entry.remove(0, slashes + 2);
        if (entry.startsWith(QLatin1String("www.")))
            entry.remove(0, 4);
        shown << entry;
    }
    return shown;
}

// Judges by the text alone whether the address is a page: a bare site, no extension, or a page's
// extension. Exactly two typed stars give "**", any other number "*". A file loses its stars, so
// RunQueue adds it instead of scanning it.
QString TypedAddressEntry(const QString& typed)
{
    QString address = typed;
    int stars = 0;
    while (address.startsWith(u'*')) {
        address.remove(0, 1);
        ++stars;
    }
    const QString site = GetSiteUrl(address);
    const QString ext = GetUrlExt(address);
    const bool page = (!site.isEmpty() && (address == site || address + u'/' == site)) ||
                      ext.contains(QLatin1String("htm")) || ext.isEmpty() || ext == QLatin1String("asp") ||
                      ext == QLatin1String("cgi") || ext == QLatin1String("php") || ext == QLatin1String("aspx");
    if (!page)
        return address;
    return (stars == 2 ? QStringLiteral("**") : QStringLiteral("*")) + address;
}

void ReadAddressList(QStringList& addresses, QStringList& exclusions)
{
    const QString copy = GetInetListCacheFileName();
    QDir().mkpath(ExtractFileDir(copy));
    const int64_t size = GetFileLength(copy);
    LoadListFile(size >= 3 && size <= 524287 ? copy : GetInetListFileName(), addresses, exclusions);
}

QStringList ReadAddressListForDialog()
{
    const QString copy = GetInetListCacheFileName();
    QStringList addresses, exclusions;
    LoadListFile(QFileInfo::exists(copy) ? copy : GetInetListFileName(), addresses, exclusions);
    return addresses;
}

void RefreshAddressList(TWebSearchHost& host, TWebSearch& search)
{
    // Comes before the test of the site, so that without one a used-up list starts again from its
    // first entry.
    InternetSearchPosition() = 0;
    QString site = search.ListSite.trimmed();
    if (site.isEmpty())
        return;
    while (site.endsWith(u'/'))
        site.chop(1);
    host.SetText(TProgressText::PathValue, QStringLiteral("data/inet.dat"));
    const QString copy = GetInetListCacheFileName();
    QFile::remove(copy);
    const QString target = GetLoaderTempPath() + QStringLiteral("data/inet.dat");
    QFile::remove(target);
    QDir().mkpath(ExtractFileDir(target));
    // The download's result is not used; the saved file must pass IsUrlListFile, so a web page
    // sent in place of the list leads on to the second path.
    for (const char* path : {"/Fernquill/inet.dat", "/Lanternfold/inet.dat"}) {
        host.Download(site + QLatin1String(path), target);
        if (IsUrlListFile(target))
            break;
    }
    if (IsUrlListFile(target)) {
        QFile::remove(copy);
        QDir().mkpath(ExtractFileDir(copy));
        if (QFile::copy(target, copy))
            LoadListFile(copy, search.Queue, search.Exclusions);
    }
    QFile::remove(target);
}

QString NoAddressListText()
{
    return QStringLiteral("No list of Internet addresses is available, so there is nothing to search.\n"
                          "Type the address of a page or a file with \"Download...\", or give the address "
                          "of a site that offers the list as InetListSite in the section [Cfg] of "
                          "config.ini.");
}

void RunListSearch(TWebSearchHost& host, TWebSearch& search)
{
    search.ListSearch = true;
    ReadAddressList(search.Queue, search.Exclusions);
    // Has to be made before RefreshAddressList, which downloads into this folder.
    const TLoaderFolder folder(host);
    // A reference, so the reset to 0 in RefreshAddressList is seen here too.
    int& position = InternetSearchPosition();
    // Also true for an empty list at position 0, so a list that could not be read is fetched as
    // well.
    if (position >= search.Queue.size())
        RefreshAddressList(host, search);
    if (search.Queue.isEmpty() && search.ClosingMessage.isEmpty()) {
        search.ClosingMessage = NoAddressListText();
        return;
    }
    host.ShowSkip();
    host.TakeSkip();
    RunQueue(host, search, position);
    if (position < search.Queue.size()) {
        try {
            // Saves finished entries and found links too, because position is an index into this
            // very queue.
            SaveUrlListFile(search.Queue, &search.Exclusions, GetInetListCacheFileName());
        } catch (const std::exception&) {
            // The next search starts from the program's list.
        }
    }
}

// The caller has to have put the entry in Queue. Position is local here, so the place reached in
// the list search is kept.
void RunAddressSearch(TWebSearchHost& host, TWebSearch& search)
{
    search.ListSearch = false;
    search.Exclusions.clear();
    const TLoaderFolder folder(host);
    host.TakeSkip();
    int position = 0;
    RunQueue(host, search, position);
}

} // namespace glint
