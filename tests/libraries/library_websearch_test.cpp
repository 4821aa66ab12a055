// The internet icon search without its window: queue markers, found links, the double skip, the
// address list and its refresh, and whole searches through the real downloader against a server
// on 127.0.0.1 (what is fetched, what is added under which address, what is never requested).
#include "libraries/model/library_websearch.h"

#include "foundation/internet_urllist.h"
#include "iconformats/filekinds.h"
#include "platform/inifile.h"
#include "appbase/model/settings.h"
#include "support/GuiApp.h"
#include "support/LoopbackHttpServer.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "webprogress.h"
#include "support/ProgramSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::THttpReply;

TEST(WebQueue, EntryMarkers)
{
    struct Row {
        const char* entry;
        bool list;
        bool accepted;
        const char* address;
        int level;
        bool images;
    } rows[] = {
        {"http://a/x.ico", true, true, "http://a/x.ico", 0, false},
        {"HTTPS://a/x.ico", true, true, "HTTPS://a/x.ico", 0, false},
        {"ftp://a/b.zip", true, true, "ftp://a/b.zip", 0, false},
        {"*http://a/", true, true, "http://a/", 1, false},
        {"**http://a/", true, true, "http://a/", 2, false},
        {"***http://a/", true, false, "*http://a/", 2, false},
        {"#gif#*http://a/p.html", true, true, "http://a/p.html", 1, true},
        {"*#gif#http://a/", true, true, "http://a/", 1, true},
        {"#gif#**https://a/#gif#", true, true, "https://a/", 2, true},
        {"", true, false, "", 0, false},
        {"www.a.com/x.ico", true, false, "", 0, false},
        {"file:///etc/passwd", true, false, "", 0, false},
        {"*file:///etc/passwd", true, false, "file:///etc/passwd", 1, false},
        {"*javascript:alert(1)", true, false, "javascript:alert(1)", 1, false},
        // One typed address: "#gif#" means nothing there.
        {"#gif#http://a/", false, false, "", 0, false},
        {"*#gif#http://a/", false, false, "#gif#http://a/", 1, false},
        {"**http://a/", false, true, "http://a/", 2, false},
        {"https://a/b.ico", false, true, "https://a/b.ico", 0, false},
    };
    for (const Row& row : rows) {
        const TQueueEntry e = ParseQueueEntry(row.entry, row.list);
        EXPECT_EQ(e.Accepted, row.accepted) << row.entry;
        if (!row.accepted && !*row.address)
            continue;
        EXPECT_EQ(e.Address, row.address) << row.entry;
        EXPECT_EQ(e.Level, row.level) << row.entry;
        EXPECT_EQ(e.Images, row.images) << row.entry;
    }
}

TEST(WebQueue, FoundLinksFollowThePageInReverseClosedByAnEmptyEntry)
{
    QStringList queue = {"*http://p/", "http://next/"};
    // Any address contains the empty string, so the empty exclusion must be passed over; taken as
    // a match it would keep out all the links.
    InsertFoundLinks(queue, 1, {"http://p/1.ico", "http://p/2.zip", "*http://p/", "http://p/ads/3.ico", "http://p/4.ico"},
                     false, {"ads/", ""});
    EXPECT_EQ(queue, QStringList({"*http://p/", "http://p/4.ico", "http://p/2.zip", "http://p/1.ico", "", "http://next/"}));

    // With images every link carries "#gif#" on, and is compared so.
    QStringList gif = {"#gif#*http://p/", "#gif#http://p/seen.gif"};
    InsertFoundLinks(gif, 1, {"http://p/seen.gif", "http://p/new.gif", "http://other/seen.gif"}, true, {});
    EXPECT_EQ(gif, QStringList({"#gif#*http://p/", "#gif#http://other/seen.gif", "#gif#http://p/new.gif", "",
                                "#gif#http://p/seen.gif"}));

    // Nothing found: no empty entry either.
    QStringList none = {"a"};
    InsertFoundLinks(none, 1, {}, false, {});
    EXPECT_EQ(none, QStringList({"a"}));
}

// The answer is the index just before the next empty entry behind the start. From 2, the empty
// entry at 5 gives 4, which is d1. Index 5 is itself empty, so the one at 8 counts and gives 7.
// Behind 9 nothing empty follows, and 10 is past the end, so both come back unchanged.
TEST(WebQueue, DoubleSkipStopsBeforeTheLastLinkOfThePage)
{
    const QStringList queue = {"*p", "d4", "d3", "d2", "d1", "", "after", "x", "", "y"};
    const std::pair<int, int> rows[] = {{2, 4}, {4, 4}, {5, 7}, {6, 7}, {9, 9}, {10, 10}};
    for (const auto& [from, to] : rows)
        EXPECT_EQ(DoubleSkipPosition(queue, from), to) << from;
}

TEST(WebQueue, DialogListAndTypedAddresses)
{
    EXPECT_EQ(AddressListForDisplay({"http://www.a.com/x", "*http://b/", "ftp://www.c", "plain", "#gif#**http://www.d/"}),
              QStringList({"a.com/x", "b/", "c", "plain", "d/"}));
    // A host alone, a path without an extension and page types such as .shtml or .PHP count as
    // pages and get one star. Two stars on a page are kept, three fall back to one. A file such as
    // x.ico or b.zip loses its stars.
    const std::pair<const char*, const char*> rows[] = {
        {"http://host", "*http://host"},
        {"http://host/", "*http://host/"},
        {"**http://host/", "**http://host/"},
        {"*http://host/", "*http://host/"},
        {"***http://host", "*http://host"},
        {"http://h/x.ico", "http://h/x.ico"},
        {"**http://h/x.ico", "http://h/x.ico"},
        {"http://h/dir/page", "*http://h/dir/page"},
        {"http://h/a.shtml", "*http://h/a.shtml"},
        {"http://h/a.PHP", "*http://h/a.PHP"},
        {"http://h/s.aspx", "*http://h/s.aspx"},
        {"http://h/b.zip", "http://h/b.zip"},
        {"https://h", "*https://h"},
    };
    for (const auto& [typed, entry] : rows)
        EXPECT_EQ(TypedAddressEntry(typed), entry) << typed;
}

// A library stand-in: every add is recorded with the file's kind and bytes.
class SearchHost : public test::RecordingProgressT<TWebSearchHost> {
public:
    struct Added {
        QString address;
        int kind;
    };
    std::vector<Added> added;
    // Kept apart from added, so that a test can start with a library that is already full.
    int items = 0;
    // Counts attempts, successful or not, so an address refused before its download shows up as a
    // missing count.
    int downloads = 0;
    std::map<int, QString> panels;
    QString caption;

    TLoaderResult Download(const QString& address, const QString& target) override
    {
        ++downloads;
        return TWebSearchHost::Download(address, target);
    }
    void AddDownloadedFile(const QString& file, const QString& address, QStringList&) override
    {
        // The kind is read during the call, because the loader's temporary folder is gone after a
        // finished search. A file of unknown kind would be recorded too, so keeping such files out
        // is up to the search.
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(file, kind, sub);
        added.push_back({address, kind});
        ++items;
    }
    int ItemCount() override { return items; }
    void SetStatusPanel(int panel, const QString& text) override { panels[panel] = text; }
    void SetCaption(const QString& text) override { caption = text; }
    QStringList AddedAddresses() const
    {
        QStringList list;
        for (const Added& a : added)
            list << a.address;
        return list;
    }
};

// Each test gets a new fixture, but the settings, the loader setup and the search position live
// outside it, so SetUp has to reset them.
class WebSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::EnsureGuiApp();
        ResetConfigFileName();
        test::AppSettings() = TGeneralSettings();
        LoaderSetup() = TLoaderSetup();
        LoaderSetup().Program = GLINT_LOADER;
        // A finished list search leaves the position at the end of its queue; the next test would
        // start behind its own first entries.
        InternetSearchPosition() = 0;
        icon_ = test::ReadWholeFile(GLINT_TEST_DATA "/canvas/view-24bit.ico");
        // A fatal failure in SetUp keeps the test body from running, so a missing icon is reported
        // here and not as a wrong list of adds.
        ASSERT_FALSE(icon_.isEmpty());
    }
    void TearDown() override
    {
        LoaderSetup() = TLoaderSetup();
        ResetConfigFileName();
    }
    QString Url(const std::string& path) const { return QString::fromStdString(server_.Url(path)); }
    void Serve(const std::string& path, const QByteArray& body)
    {
        THttpReply reply;
        // The conversion goes by the array's length, so zero bytes in an icon or archive do not
        // cut the body short.
        reply.body = body.toStdString();
        server_.Route(path, reply);
    }
    QByteArray Gif32()
    {
        const QString file = dir_.filePath("g.gif");
        // EXPECT and not ASSERT, which returns without a value and so works only in void
        // functions.
        EXPECT_TRUE(test::RunOracle("/usr/bin/python3",
                                    {"-c", "import sys; from PIL import Image; Image.new('P', (32, 32), 3).save(sys.argv[1])",
                                     file},
                                    "python3-pil"));
        return test::ReadWholeFile(file);
    }
    QByteArray ZipOfIcon()
    {
        test::WriteWholeFile(dir_.filePath("in.ico"), icon_);
        const QString zip = dir_.filePath("b.zip");
        EXPECT_TRUE(test::RunOracle("zip", {"-q", "-j", zip, dir_.filePath("in.ico")}, "zip"));
        return test::ReadWholeFile(zip);
    }
    void WriteUserList(const QStringList& addresses, const QStringList& exclusions)
    {
        QDir().mkpath(QFileInfo(GetInetListCacheFileName()).path());
        ASSERT_EQ(SaveUrlListFile(addresses, &exclusions, GetInetListCacheFileName()), 0);
    }
    // The test page: two files, a sub-page with a third, an excluded link, an icon-sized GIF.
    void ServeSite()
    {
        Serve("/index.html", "<html><body><a href=\"a.ico\">a</a> <a href='b.zip'>b</a>\n"
                             "<a href=\"sub.html\">more</a> <a href=\"bad/x.ico\">x</a>\n"
                             "<img src=\"g.gif\" width=\"32\" height=\"32\"></body></html>");
        Serve("/sub.html", "<p><a href=\"c.ico\">c</a></p>");
        Serve("/a.ico", icon_);
        Serve("/c.ico", icon_);
        // A valid icon, so fetching it by mistake would show in the adds as well as in the request
        // count.
        Serve("/bad/x.ico", icon_);
        // No page links to this one; the search asks for it by itself.
        Serve("/favicon.ico", icon_);
        Serve("/b.zip", ZipOfIcon());
        Serve("/g.gif", Gif32());
    }

    test::TempHome home_;
    QTemporaryDir dir_;
    test::LoopbackHttpServer server_;
    SearchHost host_;
    TWebSearch search_;
    QByteArray icon_;
};

// Two stars let the page and its sub-page be read: sub.html is queued with one star, and c.ico,
// found there, with none. The links of index.html stand behind it in reverse: favicon, g.gif,
// sub.html, b.zip, a.ico. When sub.html is read, c.ico goes in right behind it and so comes before
// b.zip.
TEST_F(WebSearch, ListSearchFollowsOneLevelAndNeverFetchesExcludedLinks)
{
    ServeSite();
    WriteUserList({"#gif#**" + Url("/index.html")}, {"bad/"});
    RunListSearch(host_, search_);

    const QString g = "#gif#";
    EXPECT_EQ(host_.AddedAddresses(),
              QStringList({Url("/favicon.ico"), Url("/g.gif"), Url("/c.ico"), Url("/b.zip"), Url("/a.ico")}));
    const std::vector<int> kinds = {fkIcon, fkGif, fkIcon, fkZip, fkIcon};
    // The EXPECT_EQ on the addresses does not end the test, so added may be shorter than kinds;
    // the second bound keeps the index inside it.
    for (size_t i = 0; i < kinds.size() && i < host_.added.size(); ++i)
        EXPECT_EQ(host_.added[i].kind, kinds[i]) << i;
    EXPECT_EQ(server_.RequestCount("/bad/x.ico"), 0);
    EXPECT_EQ(server_.RequestCount("/favicon.ico"), 1);
    EXPECT_EQ(server_.RequestCount("/sub.html"), 1);
    EXPECT_EQ(search_.Queue,
              QStringList({g + "**" + Url("/index.html"), g + Url("/favicon.ico"), g + Url("/g.gif"),
                           g + "*" + Url("/sub.html"), g + Url("/c.ico"), "", g + Url("/b.zip"), g + Url("/a.ico"), ""}));
    // The position counts queue entries, pages and empty ones included: 9 here, for five added
    // files.
    EXPECT_EQ(InternetSearchPosition(), search_.Queue.size());
    // The default of -1 cannot equal a queue size, so a missing key fails the check.
    EXPECT_EQ(TIniFile(GetConfigFileName()).ReadInteger("Stat", "idxNextDownload", -1), search_.Queue.size());
    EXPECT_EQ(host_.caption, "Downloading Icons...");
    EXPECT_EQ(host_.panels[1], "Icons 5");
    EXPECT_TRUE(host_.SkipShown);
    EXPECT_FALSE(QFileInfo::exists(GetLoaderTempDir()));
    EXPECT_TRUE(search_.ClosingMessage.isEmpty());
}

TEST_F(WebSearch, StoppedSearchKeepsTheExpandedQueueAndItsPosition)
{
    ServeSite();
    WriteUserList({"**" + Url("/index.html"), Url("/last.ico")}, {"bad/"});
    host_.OnMessages = [this](test::RecordingProgressT<TWebSearchHost>&) {
        if (host_.added.size() == 2)
            host_.Stop = true;
    };
    RunListSearch(host_, search_);
    ASSERT_EQ(host_.added.size(), 2u);
    // The position is an index into the expanded queue, not into the two entries written at the
    // start. The two belong together, which is why the saved list must equal search_.Queue, empty
    // entries included.
    EXPECT_LT(InternetSearchPosition(), search_.Queue.size());
    QStringList addresses, exclusions;
    ASSERT_EQ(LoadUrlListFile(addresses, &exclusions, GetInetListCacheFileName()), 0);
    EXPECT_EQ(addresses, search_.Queue);
    EXPECT_TRUE(addresses.contains(""));
    EXPECT_TRUE(addresses.contains(Url("/a.ico")));
    EXPECT_EQ(exclusions, QStringList({"bad/"}));
    EXPECT_EQ(server_.RequestCount("/last.ico"), 0);
}

TEST_F(WebSearch, DoubleSkipPassesOverTheRestOfThePage)
{
    Serve("/many.html", "<a href=d1.ico>1</a> <a href=d2.ico>2</a> <a href=d3.ico>3</a> <a href=d4.ico>4</a>");
    for (const char* path : {"/d1.ico", "/d2.ico", "/d3.ico", "/d4.ico", "/after.ico"})
        Serve(path, icon_);
    // Without the favicon, d4 is the first entry behind the page.
    search_.Favicon = false;
    search_.Queue = {"*" + Url("/many.html"), Url("/after.ico")};
    host_.OnMessages = [this](test::RecordingProgressT<TWebSearchHost>& p) {
        // back() needs a list that is not empty. The test on added limits the skip to the time
        // before d4 is added; set again later, it would skip a second time.
        if (!p.PathValues.isEmpty() && p.PathValues.back() == Url("/d4.ico") && host_.added.empty())
            p.DoubleSkip = true;
    };
    RunAddressSearch(host_, search_);
    // The file under way is still finished and added. The jump then lands on d1, the last entry
    // before the empty one, so d3 and d2 are passed over.
    EXPECT_EQ(host_.AddedAddresses(), QStringList({Url("/d4.ico"), Url("/d1.ico"), Url("/after.ico")}));
    EXPECT_EQ(server_.RequestCount("/d3.ico"), 0);
    EXPECT_EQ(server_.RequestCount("/d2.ico"), 0);
}

TEST_F(WebSearch, OnlyAddressesOfTheThreeSchemesAreFetched)
{
    Serve("/x.ico", icon_);
    Serve("/notes.txt", "just text");
    WriteUserList({"file:///etc/passwd", "*javascript:alert(1)", "gopher://127.0.0.1/", Url("/notes.txt"), Url("/x.ico")},
                  {});
    RunListSearch(host_, search_);
    // The three refused entries do not get as far as Download. The text file does and is fetched,
    // but is not added.
    EXPECT_EQ(host_.downloads, 2);
    EXPECT_EQ(host_.AddedAddresses(), QStringList({Url("/x.ico")}));
}

TEST_F(WebSearch, TooManyItemsEndTheListSearch)
{
    Serve("/1.ico", icon_);
    Serve("/2.ico", icon_);
    // The limit goes by the library's own count, so icons from before this search use it up as
    // well.
    host_.items = MaxDownloadedItems;
    WriteUserList({Url("/1.ico"), Url("/2.ico")}, {});
    RunListSearch(host_, search_);
    EXPECT_EQ(search_.ClosingMessage,
              "Too many images downloaded. Please save or delete images and continue downloading.");
    EXPECT_EQ(server_.RequestCount("/2.ico"), 0);
    // The first entry is used up, so a further search would go on with the second.
    EXPECT_EQ(InternetSearchPosition(), 1);
}

TEST_F(WebSearch, UsedUpListRefreshesFromTheSiteSetting)
{
    // No site: nothing is fetched and the search ends at once.
    RunListSearch(host_, search_);
    EXPECT_EQ(server_.RequestCount(), 0);
    EXPECT_EQ(host_.downloads, 0);

    // The first path fails, the second gives a list.
    const QString fresh = dir_.filePath("fresh.dat");
    // Written by the same routine as the user's copy, so the served bytes are a real list, here
    // without exclusions.
    ASSERT_EQ(SaveUrlListFile({Url("/z.ico")}, nullptr, fresh), 0);
    Serve("/site/Lanternfold/inet.dat", test::ReadWholeFile(fresh));
    Serve("/z.ico", icon_);
    search_.ListSite = Url("/site/");
    RunListSearch(host_, search_);
    EXPECT_EQ(server_.RequestCount("/site/Fernquill/inet.dat"), 1);
    EXPECT_EQ(host_.AddedAddresses(), QStringList({Url("/z.ico")}));
    QStringList addresses;
    ASSERT_EQ(LoadUrlListFile(addresses, nullptr, GetInetListCacheFileName()), 0);
    // The fetched list has become the user's copy.
    EXPECT_EQ(addresses, QStringList({Url("/z.ico")}));
}

TEST_F(WebSearch, UserCopyIsReadOnlyAtAPlausibleSize)
{
    WriteUserList({"http://kept/"}, {"x"});
    QStringList addresses, exclusions;
    ReadAddressList(addresses, exclusions);
    EXPECT_EQ(addresses, QStringList({"http://kept/"}));
    // The dialog's list still has the scheme; AddressListForDisplay cuts it in a separate step.
    EXPECT_EQ(ReadAddressListForDialog(), QStringList({"http://kept/"}));
    // Too small to be a list: the program's list instead (none beside the test program).
    test::WriteWholeFile(GetInetListCacheFileName(), "ab");
    // Both lists still hold the first result, so the empty addresses also show that a read
    // replaces what it is given.
    ReadAddressList(addresses, exclusions);
    EXPECT_TRUE(addresses.isEmpty());
}

} // namespace
} // namespace glint
