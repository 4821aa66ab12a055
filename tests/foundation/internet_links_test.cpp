/*
 * Checks the address helpers and the HTML link scanner with tables of input and expected output;
 * no network is used. The helpers cut one part out of an address or a text and give an empty
 * string when there is none. The scanner collects links in page order, resolves them against the
 * page's address and replaces whatever the list held before. One sample page is scanned under
 * several modes and page addresses, so the differences between its expected lists show what each
 * setting changes. The last test feeds the scanner from a file to cover line ends and 8-bit text.
 */
#include "foundation/internet.h"
#include "support/Oracle.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

// Plain standard strings let gtest print both lists in readable form when they differ.
std::vector<std::string> Std(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

} // namespace

TEST(HtmlLinks, AddressHelpers) {
    // The helpers share one signature, so a function pointer lets them share one table; fnName
    // serves only the failure message.
    struct Case {
        QString (*fn)(const QString&);
        const char* fnName;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {GetBaseUrl, "base", "http://www.site.com/icons/page.htm", "http://www.site.com/icons/"},
        {GetBaseUrl, "base", "www.site.com", "http://www.site.com/"},
        {GetBaseUrl, "base", "http://intranet/icons/", ""},
        {GetBaseUrl, "base", "https://site.com/a/b.htm", "https://site.com/a/"},
        {GetBaseUrl, "base", "see http://site.com/a/b.htm", "http://site.com/a/"},
        {GetBaseUrl, "base", "http://user@site.com/a/", ""},
        {GetBaseUrl, "base", "http://site.com/a/x:/b/c.htm", "http://site.com/a/"},
        {GetHostUrl, "host", "http://www.site.com/icons/page.htm", "http://www.site.com"},
        {GetHostUrl, "host", "https://secure.site.com/x/", "https://secure.site.com"},
        {GetHostUrl, "host", "http://site.com:8080/x/a.ico", "http://site.com:8080"},
        {GetHostUrl, "host", "mailto:john@mail.site.org", "http://mail.site.org"},
        {GetHostUrl, "host", "www.site.com./x", "http://www.site.com"},
        {GetHostUrl, "host", "http://a.b/", ""},
        {GetHostUrl, "host", "http://localhost/x", ""},
        {GetHostUrl, "host", "http://сайт.рф/иконки/", "http://сайт.рф"},
        {GetSiteUrl, "site", "https://www.site.com/icons/page.htm", "https://www.site.com/"},
        {GetSiteUrl, "site", "http://localhost/", ""},
        {GetFaviconUrl, "favicon", "http://www.site.com/icons/deep/page.htm", "http://www.site.com/favicon.ico"},
        {GetFaviconUrl, "favicon", "https://www.site.com/", "https://www.site.com/favicon.ico"},
        {GetUrlExt, "ext", "http://x.com/dir/", ""},
        {GetUrlExt, "ext", "C:/Icons/FILE.ICO", "ico"},
        {GetUrlExt, "ext", "http://x.com/a", ""},
        {GetUrlExt, "ext", "a.tar.gz", "gz"},
        {GetUrlExt, "ext", "dir\\a.b\\c", ""},
        {GetUrlExt, "ext", "noext", ""},
        {ExtractEmailAddress, "mail", "write to john.doe@site.com, please", "john.doe@site.com"},
        {ExtractEmailAddress, "mail", "@home: bob@x.org", "bob@x.org"},
        {ExtractEmailAddress, "mail", "x@.y <z@w.com>", "z@w.com"},
        {ExtractEmailAddress, "mail", "a@", ""},
        {ExtractEmailAddress, "mail", "no address", ""},
        {ExtractEmailAddress, "mail", "who?me@there.net;", "me@there.net"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.fn(S(c.in)).toStdString(), c.out) << c.fnName << "(" << c.in << ")";
    }
}

TEST(HtmlLinks, IconImageTags) {
    struct Case {
        const char* tag;
        bool accepted;
        const char* src;
    };
    // Acceptance depends on both file type and size. A missing size is fine, but a width without a
    // height is not. 16 by 20 passes, while 32 by 64 is too uneven, 256 too large and 10 too
    // small. A jpg is refused even at 32 by 32, and so is a name that is only an extension. The
    // last width does not fit in 64 bits and must lead to a refusal, not wrap round to a small
    // number.
    const Case cases[] = {
        {R"(<img src="a/i.png" width="32" height="32">)", true, "a/i.png"},
        {R"(<IMG SRC='Icons/Folder.GIF'>)", true, "Icons/Folder.GIF"},
        {R"(<img src = "x.png" width = "16" height = "20">)", true, "x.png"},
        {R"(<img src="i.png" width="32" height="64">)", false, "i.png"},
        {R"(<img src="i.png" width="256" height="256">)", false, "i.png"},
        {R"(<img src="i.png" width="10" height="10">)", false, "i.png"},
        {R"(<img src="i.png" width="32">)", false, "i.png"},
        {R"(<img src="photo.jpg" width="32" height="32">)", false, "photo.jpg"},
        {R"(<img src=".png">)", false, ".png"},
        {R"(<img alt="no source" width=32 height=32>)", false, ""},
        {R"(<img src=x.gif width=99999999999999999999 height=32>)", false, "x.gif"},
    };
    for (const Case& c : cases) {
        // The source is reported for refused tags too, and a tag without one must clear the old
        // value.
        QString src = QStringLiteral("stale");
        EXPECT_EQ(IsIconImageTag(S(c.tag), src), c.accepted) << c.tag;
        EXPECT_EQ(src.toStdString(), c.src) << c.tag;
    }
}

namespace {

// The html delimiter is needed because the javascript link contains a closing bracket followed by
// a quote, which would end a plain raw string. The uneven quoting, the tab inside one tag and the
// second ICONS.ZIP in capitals are deliberate: the duplicate must be dropped although its case
// differs.
const char* const kPage = R"html(<html><body>
<a href="icons.zip">zip</a> <a href='../free/set.rar'>rar</a>
  <a href=/x/a.ico>root-relative</a>
<a href="//cdn.site.com/c/b.cur">scheme-relative</a>
<a	href="http://other.org/lib/big.icl">absolute</a>
<a href="https://secure.org/s/a.ani">tls</a>
<a href="page.htm">page</a> <a href="about">folder</a>
<a href="mailto:john@mail.example.org">mail</a>
<a href="ICONS.ZIP">duplicate</a> <a href="./sub/c.ico#top">dot slash</a>
<a href="javascript:go('x.ico')">script</a> <a href="file:///etc/x.ico">local</a>
</body></html>
)html";

} // namespace

TEST(HtmlLinks, ScanResolvesLinksByMode) {
    struct Case {
        const char* name;
        const char* page;
        const char* pageUrl;
        // With 0 only links to files are listed. With 2 pages are added, marked by a leading "*",
        // and a link without an extension is taken as a folder: "about" becomes
        // "*.../icons/about/".
        int mode;
        // Without images even a direct link to a png or gif is left out. pageFavicon puts the
        // page's own favicon first; linkFavicons adds that of another host just before the link to
        // it. A link on the page's own host adds no second one, and a mail link adds none.
        bool images, pageFavicon, linkFavicons;
        // Compared in order, so these lists also fix the sequence in which links are found.
        std::vector<std::string> expected;
    };
    // Relative links start from the page's folder: from /icons/page.htm, "../free/set.rar" gives
    // /free/set.rar. A link beginning with "//" takes the page's scheme, while full addresses keep
    // theirs. A "#top" part is cut off. In a wrapped address the inner one counts, with %3A read
    // as a colon, and an inner address with no host is dropped. Without a page address relative
    // links cannot be resolved and are left out.
    const Case cases[] = {
        {"files only", kPage, "http://www.site.com/icons/page.htm", 0, false, false, false,
         {"http://www.site.com/icons/icons.zip", "http://www.site.com/free/set.rar",
          "http://www.site.com/x/a.ico", "http://cdn.site.com/c/b.cur",
          "http://other.org/lib/big.icl", "https://secure.org/s/a.ani",
          "http://www.site.com/icons/sub/c.ico"}},
        {"page following", kPage, "http://www.site.com/icons/page.htm", 2, false, false, false,
         {"http://www.site.com/icons/icons.zip", "http://www.site.com/free/set.rar",
          "http://www.site.com/x/a.ico", "http://cdn.site.com/c/b.cur",
          "http://other.org/lib/big.icl", "https://secure.org/s/a.ani",
          "*http://www.site.com/icons/page.htm", "*http://www.site.com/icons/about/",
          "http://www.site.com/icons/sub/c.ico"}},
        {"https page keeps its scheme", kPage, "https://www.site.com/icons/page.htm", 0, false, false, false,
         {"https://www.site.com/icons/icons.zip", "https://www.site.com/free/set.rar",
          "https://www.site.com/x/a.ico", "https://cdn.site.com/c/b.cur",
          "http://other.org/lib/big.icl", "https://secure.org/s/a.ani",
          "https://www.site.com/icons/sub/c.ico"}},
        {"favicons", R"(<a href="a.ico">x</a> <a href="https://b.org/x/y.zip">y</a> <a href="mailto:me@c.org">m</a>)",
         "http://www.site.com/icons/", 0, false, true, true,
         {"http://www.site.com/favicon.ico", "http://www.site.com/icons/a.ico",
          "https://b.org/favicon.ico", "https://b.org/x/y.zip"}},
        {"bare addresses", "Get https://dl.site.com/pack.zip, or http://dl.site.com/p2.rar ; and "
                           "http://dl.site.com/last.ico",
         "http://www.site.com/", 0, false, false, false,
         {"https://dl.site.com/pack.zip", "http://dl.site.com/p2.rar"}},
        {"wrapped address", R"(<a href="/go.php?to=http%3A//far.net/set/a.ico">a</a>)"
                            R"( <a href="http://www.site.com/r?u=https://tls.net/b.cur">b</a>)"
                            R"( <a href="/go?u=http%3a//">c</a>)",
         "http://www.site.com/icons/", 0, false, false, false,
         {"http://far.net/set/a.ico", "https://tls.net/b.cur"}},
        {"icon-sized images", R"(<img src="i/folder.png" width=32 height=32> <img src="photo.png" )"
                              R"(width=640 height=480> <IMG SRC="Big/X.GIF"> <a href="pic.png">p</a>)",
         "http://www.site.com/icons/", 0, true, false, false,
         {"http://www.site.com/icons/i/folder.png", "http://www.site.com/icons/Big/X.GIF",
          "http://www.site.com/icons/pic.png"}},
        {"pictures need images", R"(<img src="i/folder.png" width=32 height=32> <a href="pic.png">p</a>)"
                                 R"( <a href="pic.gif">g</a> <a href="a.ico">i</a>)",
         "http://www.site.com/icons/", 0, false, false, false,
         {"http://www.site.com/icons/a.ico"}},
        {"broken markup", R"(<a href="a.ico">x</a> <img src="b.png" <a href=)" "\"" R"(c.ico)",
         "http://www.site.com/", 0, true, false, false,
         {"http://www.site.com/a.ico"}},
        {"no page address", R"(<a href="a.ico">x</a> <a href="http://x.org/b.ico">y</a>)",
         "", 0, false, false, false,
         {"http://x.org/b.ico"}},
    };
    for (const Case& c : cases) {
        // The old entry must be gone afterwards, since no expected list contains it.
        QStringList list{QStringLiteral("left over")};
        ScanHtmlText(QByteArray(c.page), S(c.pageUrl), c.mode, c.images, c.pageFavicon,
                     c.linkFavicons, list);
        EXPECT_EQ(Std(list), c.expected) << c.name;
    }
}

TEST(HtmlLinks, ScanReadsThePageFileLineByLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("page.htm");
    // CRLF and CR line ends, tabs, indented attributes, an 8-bit (not UTF-8) name.
    test::WriteWholeFile(path, "<html>\r\n<a\r\n\thref=\"one.ico\">1</a>\r<a\n"
                               "  href=\"caf\xe9.ico\">2</a>\n\n<a href=\"two\nstill.ico\">3</a>\n");
    QStringList list;
    ScanHtmlLinks(path, QStringLiteral("http://www.site.com/p/"), 0, false, false, false, list);
    // The first two tags are spread over lines ended by CRLF, CR and LF and are still read as
    // whole tags. Byte E9 is not valid UTF-8 here; it is taken as the letter é and written as its
    // two UTF-8 bytes, %C3%A9. The line break inside the third name disappears, so "two" and
    // "still.ico" join.
    EXPECT_EQ(Std(list), (std::vector<std::string>{"http://www.site.com/p/one.ico",
                                                  "http://www.site.com/p/caf%C3%A9.ico",
                                                  "http://www.site.com/p/twostill.ico"}));
    // An unreadable page file is an exception, not an empty list.
    EXPECT_THROW(ScanHtmlLinks(dir.filePath("missing.htm"), QString(), 0, false, false, false, list),
                 EFOpenError);
}
