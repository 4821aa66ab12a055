#pragma once
// The internet icon search without its window: the search queue with its entry markers ("*",
// "**", "#gif#", the empty entry closing a page's links), the address list and its refresh, and
// the loop that downloads each entry, follows the links of pages and hands files to the library.
#include "libraries/model/library_webload.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace glint {

// Where the list search goes on: the index of the next entry, 0 at start.
int& InternetSearchPosition();
// The connection test before a search; tests replace it.
std::function<bool()>& InternetOnlineCheck();
// Raises "Internet connection not found. Please connect to the Internet" when the test fails.
void RequireInternetConnection();

// Libraries of more items end the list search.
constexpr int MaxDownloadedItems = 20000;

// One queue entry as the loop reads it. Entries that do not begin with "http://", "https://",
// "ftp://", "*" or (list search only) "#gif#" are passed over, as are entries that are no http,
// https or ftp address once their markers are gone.
struct TQueueEntry {
    bool Accepted = false;
    QString Address;
    int Level = 0;      // leading "*": 1 follows the page's file links, "**": 2 also its pages
    bool Images = false;
};
TQueueEntry ParseQueueEntry(const QString& entry, bool listSearch);

// Puts the page's found links at position, in reverse order, closed by an empty entry: each link
// (with "#gif#" in front when images is set) unless the queue holds it already or it contains one
// of the exclusion texts.
void InsertFoundLinks(QStringList& queue, int position, const QStringList& found, bool images,
                      const QStringList& exclusions);
// After a double skip: the entry just before the first empty entry after position; position when
// there is none.
int DoubleSkipPosition(const QStringList& queue, int position);

// The list entries as the dialog shows them: up to the first "//" and a leading "www." dropped.
QStringList AddressListForDisplay(const QStringList& list);
// The queue entry for an address typed in the dialog: a page gets "**" (typed with "**") or "*",
// a file stays as typed.
QString TypedAddressEntry(const QString& typed);

// The user's copy when it holds 3 to 524,287 bytes, else the program's list; both lists, empty
// when neither can be read.
void ReadAddressList(QStringList& addresses, QStringList& exclusions);
// The first list for the dialog: the user's copy when it exists, else the program's.
QStringList ReadAddressListForDialog();

// What the search loop needs of the library window and the progress window.
class TWebSearchHost : public TScanProgress {
public:
    virtual TLoaderResult Download(const QString& address, const QString& target)
    {
        return DownloadWithLoader(address, target, true, *this);
    }
    // The non-interactive add of a downloaded file, named by its address.
    virtual void AddDownloadedFile(const QString& file, const QString& address, QStringList& errors) = 0;
    virtual int ItemCount() = 0;
    virtual void ShowAddedItems() {}
    virtual void SetStatusPanel(int panel, const QString& text) {}
    virtual void SetCaption(const QString& text) {}
    virtual void MarkModified() {}
};

struct TWebSearch {
    bool ListSearch = true;     // "Find on the Internet..."; false for one address ("Download...")
    bool Favicon = true;        // one address: SearchWebForFavicon
    bool Gif = false;           // one address: SearchWebForGif
    QStringList Queue;
    QStringList Exclusions;
    QStringList Errors;
    QString ClosingMessage;
    QString ListSite;           // the maker's site a used-up list is refreshed from: InetListSite
};

// The closing message of a list search that has no address list to work through.
QString NoAddressListText();
// The list search after its window checks: reads (and when used up refreshes) the address list,
// runs the loop from InternetSearchPosition, keeps an unfinished queue as the user's copy.
void RunListSearch(TWebSearchHost& host, TWebSearch& search);
// One address (the queue's only entry) and whatever it links to. A failed download of that
// address is listed in the errors with its cause; the links of its pages fail silently.
void RunAddressSearch(TWebSearchHost& host, TWebSearch& search);
// The list from the maker's site (the search's ListSite): both paths tried in turn; without a
// site nothing is fetched. The position restarts at 0.
void RefreshAddressList(TWebSearchHost& host, TWebSearch& search);

} // namespace glint
