// The HTML link scanner and its address helpers.
#include "foundation/internet.h"

#include "platform/codepage.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace glint {

namespace {

// Lower case for ASCII only: the copy keeps every position of the original, which full Unicode
// case mapping does not promise.
QString AsciiLower(const QString& s) {
    QString out = s;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z') c = QChar(char16_t(u + 32));
    }
    return out;
}

bool StartsWithCI(const QString& s, QLatin1String prefix) {
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

bool IsWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp");
}

// Drops whatever stands before a later "http://", "ftp://" or "https://" (each in that order).
void CutBeforeLaterScheme(QString& s) {
    for (const char* token : {"http://", "ftp://", "https://"}) {
        const qsizetype i = s.indexOf(QLatin1String(token), 0, Qt::CaseInsensitive);
        if (i > 0) s = s.mid(i);
    }
}

bool IsHostChar(QChar c) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')) return true;
    // '@' is let through so that GetHostUrl gets a mail address in one piece and can tell it from
    // a host.
    if (u == '-' || u == '.' || u == '_' || u == '@') return true;
    // Cyrillic letters, as bytes of an 8-bit page and as Unicode.
    if (u == 0xA8 || u == 0xB8 || (u >= 0xC0 && u <= 0xFF)) return true;
    return u == 0x401 || u == 0x451 || (u >= 0x410 && u <= 0x44F);
}

bool IsEmailStop(QChar c) {
    const char16_t u = c.unicode();
    // '?' ends the address so that the "?subject=..." of a mail link stays out of it.
    return u <= ' ' || u == 0x7F || u == ',' || u == ';' || u == '<' || u == '>' || u == '?';
}

bool IsTerminator(QChar c) {
    // Line ends need no case here: JoinLines has already taken them out of the text.
    switch (c.unicode()) {
    case 0: case '\t': case ' ': case '"': case '\'': case ',': case ';': case '<': case '>':
        return true;
    default:
        return false;
    }
}

// Decimal digits right after the first occurrence of key, -1 when there are none.
int NumberAfter(const QString& lower, QLatin1String key) {
    const qsizetype i = lower.indexOf(key);
    if (i < 0) return -1;
    qsizetype p = i + key.size();
    int value = -1;
    for (; p < lower.size() && lower[p] >= QLatin1Char('0') && lower[p] <= QLatin1Char('9'); ++p)
        value = std::min((value < 0 ? 0 : value) * 10 + (lower[p].unicode() - '0'), 1000000);
    return value;
}

QString DecodePage(const QByteArray& page) {
    // Stateless makes a sequence cut off at the end of the page an error instead of input awaiting
    // more bytes. The decoding runs when the result is turned into a QString, so hasError() has to
    // be asked after that. A single bad byte sends the whole page through Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(page);
    if (!utf8.hasError()) return text;
    return FromCp1252(page);
}

// Joins the page's lines as the scanner wants them: tabs as blanks, lines trimmed, blanks kept
// only where a line began or ended with one.
QString JoinLines(const QString& page) {
    QString text;
    text.reserve(page.size());
    qsizetype start = 0;
    const qsizetype n = page.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && page[end] != QLatin1Char('\n') && page[end] != QLatin1Char('\r')) ++end;
        QString line = page.mid(start, end - start);
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            if (line.front() == QLatin1Char(' ') && !text.endsWith(QLatin1Char(' ')))
                text += QLatin1Char(' ');
            text += trimmed;
            if (line.back() == QLatin1Char(' ')) text += QLatin1Char(' ');
        }
        if (end >= n) break;
        // CR LF is one line end. The break above guarantees that page[end] exists here.
        start = end + ((page[end] == QLatin1Char('\r') && end + 1 < n &&
                        page[end + 1] == QLatin1Char('\n')) ? 2 : 1);
    }
    return text;
}

// Remembers where the next match lies, so that walking the page costs one pass per search.
template <typename Search>
class NextMatch {
public:
    explicit NextMatch(Search search) : search_(std::move(search)) {}
    qsizetype Find(qsizetype from) {
        // A remembered hit stays valid while from lies between the last start and the hit: one at
        // 500 answers Find(100) without searching, but Find(501) searches again. A remembered -1
        // holds for every later start. This needs a search that returns the first match at or
        // after from, over a text that does not change.
        if (!known_ || from < from_ || (at_ >= 0 && at_ < from)) {
            at_ = search_(from);
            known_ = true;
        }
        from_ = from;
        return at_;
    }

private:
    Search search_;
    bool known_ = false;
    qsizetype from_ = 0;
    qsizetype at_ = -1;
};

template <typename Search>
NextMatch<Search> MakeNext(Search s) {
    return NextMatch<Search>(std::move(s));
}

QString EncodedAddress(const QUrl& url) {
    // The fragment only names a spot within the page; without it, links to several spots of one
    // page become the same address and LinkList keeps one.
    const QUrl clean = url.adjusted(QUrl::RemoveFragment);
    if (!clean.isValid() || !IsWebScheme(clean.scheme()) || clean.host().isEmpty()) return {};
    return clean.toString(QUrl::FullyEncoded);
}

// Resolves the links of one page against its address.
class LinkResolver {
public:
    explicit LinkResolver(const QString& pageUrl) {
        QUrl page(pageUrl.trimmed());
        if (!page.isValid() || page.isRelative() || !IsWebScheme(page.scheme().toLower()) ||
            page.host().isEmpty())
            page = QUrl(GetBaseUrl(pageUrl));
        if (page.isValid() && !page.isRelative() && IsWebScheme(page.scheme()) &&
            !page.host().isEmpty())
            base_ = page;
    }

    // The absolute address of a link, or an empty text when it names nothing to fetch.
    QString Resolve(QString link) const {
        link = link.trimmed();
        if (link.startsWith(QLatin1String("./"))) link.remove(0, 2);
        if (link.isEmpty()) return {};
        const QChar first = link.front();
        if (first == QLatin1Char(':') || first == QLatin1Char('\\') || first == QLatin1Char('#'))
            return {};
        if (first == QLatin1Char('.') && !link.startsWith(QLatin1String("..")))
            return {};
        // Tested before base_, so that absolute links still work when the page's own address is
        // unusable.
        if (HasScheme(link)) {
            // mailto:, javascript: and the like name nothing to download.
            return EncodedAddress(QUrl(link));
        }
        if (base_.isEmpty()) return {};
        // "//host/x" takes just the scheme from the page and skips the folder rule. Otherwise
        // "images" becomes "images/" and "images#top" becomes "images/#top": the slash has to go
        // before the fragment, hence the search for '#' first.
        if (!link.startsWith(QLatin1String("//"))) {
            // A bare name without a dot or query is taken for a folder.
            qsizetype pathEnd = link.indexOf(QLatin1Char('#'));
            if (pathEnd < 0) pathEnd = link.size();
            const QStringView path = QStringView(link).left(pathEnd);
            if (!path.contains(QLatin1Char('.')) && !path.contains(QLatin1Char('?')) &&
                !path.endsWith(QLatin1Char('/')))
                link.insert(pathEnd, QLatin1Char('/'));
        }
        return EncodedAddress(base_.resolved(QUrl(link)));
    }

private:
    static bool HasScheme(const QString& link) {
        if (link.isEmpty() || !link.front().isLetter() || link.front().unicode() > 0x7F) return false;
        // A character outside the scheme set ends the search, so the colon in "a/b:c" or "x?t=1:2"
        // does not make a scheme.
        for (qsizetype i = 1; i < link.size(); ++i) {
            const char16_t u = link[i].unicode();
            if (u == ':') return true;
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                            (u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.';
            if (!ok) return false;
        }
        return false;
    }

    QUrl base_;
};

// An address carried inside another one ("...?u=http%3A//host/x.ico") yields the inner address.
QString UnwrapAddress(const QString& address) {
    QString a = address;
    a.replace(QLatin1String("http%3A//"), QLatin1String("http://"), Qt::CaseInsensitive);
    a.replace(QLatin1String("https%3A//"), QLatin1String("https://"), Qt::CaseInsensitive);
    const QString lower = AsciiLower(a);
    qsizetype inner = lower.indexOf(QLatin1String("http://"), 1);
    const qsizetype innerTls = lower.indexOf(QLatin1String("https://"), 1);
    if (innerTls >= 1 && (inner < 0 || innerTls < inner)) inner = innerTls;
    if (inner < 1) return a == address ? a : EncodedAddress(QUrl(a));
    return EncodedAddress(QUrl(a.mid(inner)));
}

// The scanner's list: no address twice, compared without regard to case.
class LinkList {
public:
    explicit LinkList(QStringList& list) : list_(list) {}
    void Add(const QString& address) {
        if (address.isEmpty()) return;
        // The first spelling met is the one kept. A page marked with '*' has a different key from
        // the bare address, so both can stand in the list.
        const QString key = address.toLower();
        if (seen_.contains(key)) return;
        seen_.insert(key);
        list_.append(address);
    }

private:
    QStringList& list_;
    QSet<QString> seen_;
};

bool IsFileExt(const QString& ext) {
    static const std::array<QLatin1String, 9> kinds = {
        QLatin1String("zip"), QLatin1String("rar"), QLatin1String("ico"),
        QLatin1String("icl"), QLatin1String("icc"), QLatin1String("cur"),
        QLatin1String("ani"), QLatin1String("gif"), QLatin1String("png")};
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

bool IsPageExt(const QString& ext) {
    // No extension covers folder addresses. "htm" is searched for rather than compared, which
    // takes in "html", "shtml" and also "htm?x=1", as GetUrlExt leaves the query on.
    return ext.isEmpty() || ext == QLatin1String("cgi") || ext == QLatin1String("php") ||
           ext == QLatin1String("asp") || ext == QLatin1String("aspx") ||
           ext.contains(QLatin1String("htm"));
}

} // namespace

QString GetUrlExt(const QString& url) {
    const qsizetype dot = url.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {};
    const QString ext = url.mid(dot + 1);
    if (ext.contains(QLatin1Char('/')) || ext.contains(QLatin1Char('\\')) ||
        ext.contains(QLatin1Char(':')))
        return {};
    return ext.toLower();
}

QString GetBaseUrl(const QString& url) {
    QString s = url;
    if (!s.contains(QLatin1String("://")) || StartsWithCI(s, QLatin1String("www.")))
        s.prepend(QLatin1String("http://"));
    CutBeforeLaterScheme(s);
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme < 0) return {};
    const qsizetype hostStart = scheme + 3;
    const qsizetype colon = s.indexOf(QLatin1String(":/"), hostStart);
    if (colon >= 0) s.truncate(colon);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < hostStart) return {};
    for (qsizetype i = hostStart; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x20 || u > 0x7E || u == ':' || u == '@') {
            s.truncate(i);
            break;
        }
    }
    if (dot >= s.size()) return {};
    const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    // Only a slash behind the first dot can end a folder; the two of "://" lie before it and must
    // survive.
    if (slash >= dot) s.truncate(slash + 1);
    if (!s.endsWith(QLatin1Char('/'))) s += QLatin1Char('/');
    return s;
}

QString GetHostUrl(const QString& url) {
    QString s = url;
    if (StartsWithCI(s, QLatin1String("www.")) || !s.contains(QLatin1String("://")))
        s.prepend(QLatin1String("http://"));
    CutBeforeLaterScheme(s);
    const qsizetype hostStart = s.indexOf(QLatin1String("://")) + 3;
    qsizetype end = hostStart;
    while (end < s.size() && IsHostChar(s[end])) ++end;
    const QStringView host = QStringView(s).mid(hostStart, end - hostStart);
    QString result;
    if (!host.contains(QLatin1Char('.')) || host.contains(QLatin1Char('@'))) {
        const QString mail = ExtractEmailAddress(url);
        const qsizetype at = mail.indexOf(QLatin1Char('@'));
        if (at < 0) return {};
        result = QLatin1String("http://") + mail.mid(at + 1);
    } else {
        // The port belongs to the site as much as the host does.
        qsizetype stop = end;
        if (stop < s.size() && s[stop] == QLatin1Char(':')) {
            qsizetype p = stop + 1;
            while (p < s.size() && s[p].isDigit() && s[p].unicode() < 0x80) ++p;
            if (p > stop + 1) stop = p;
        }
        result = s.left(stop);
    }
    const qsizetype after = result.indexOf(QLatin1String("://")) + 3;
    // Fewer than four characters cannot be a useful host: "a.b" is refused, "a.co" passes.
    if (result.size() - after < 4) return {};
    if (result.endsWith(QLatin1Char('.'))) result.chop(1);
    return result;
}

QString GetSiteUrl(const QString& url) {
    const QString host = GetHostUrl(url);
    // The empty text is passed on as it is, so that GetFaviconUrl does not build an address
    // without a host.
    return host.isEmpty() ? QString() : host + QLatin1Char('/');
}

QString GetFaviconUrl(const QString& url) {
    const QString site = GetSiteUrl(url);
    return site.isEmpty() ? QString() : site + QLatin1String("favicon.ico");
}

QString ExtractEmailAddress(const QString& text) {
    qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at < 0 || at == text.size() - 1) return {};
    const auto mailChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == '-' || u == '_';
    };
    if (at == 0 || !mailChar(text[at + 1])) {
        at = text.indexOf(QLatin1Char('@'), at + 1);
        if (at < 0) return {};
    }
    qsizetype start = at;
    while (start > 0 && !IsEmailStop(text[start - 1])) --start;
    qsizetype end = at + 1;
    while (end < text.size() && !IsEmailStop(text[end])) ++end;
    return text.mid(start, end - start);
}

bool IsIconImageTag(const QString& tag, QString& src) {
    QString t = tag;
    // The order matters: quotes turn into blanks first, then the blanks around '=' can go. width =
    // "16" becomes width=16, the form NumberAfter looks for.
    t.replace(QLatin1Char('"'), QLatin1Char(' '));
    t.replace(QLatin1Char('\''), QLatin1Char(' '));
    t.replace(QLatin1String("  "), QLatin1String(" "));
    t.replace(QLatin1String("= "), QLatin1String("="));
    t.replace(QLatin1String(" ="), QLatin1String("="));
    const QString lower = AsciiLower(t);
    const int width = NumberAfter(lower, QLatin1String("width="));
    const int height = NumberAfter(lower, QLatin1String("height="));
    src.clear();
    const qsizetype s = lower.indexOf(QLatin1String("src="));
    if (s >= 0) {
        // Positions found in lower are used on t, which works because AsciiLower keeps the length.
        qsizetype end = s + 4;
        while (end < t.size() && t[end] != QLatin1Char(' ') && t[end] != QLatin1Char('>')) ++end;
        src = t.mid(s + 4, end - s - 4);
    }
    const QString srcLower = AsciiLower(src);
    // Starting at 1 demands at least one character before the extension. It may stand anywhere
    // after that, so "a.gif?x=1" passes.
    if (srcLower.indexOf(QLatin1String(".gif"), 1) < 1 && srcLower.indexOf(QLatin1String(".png"), 1) < 1)
        return false;
    // A tag without any size is accepted. When just one is given the other stays -1 and fails the
    // lower bound. 32 x 32 passes; 88 x 31 fails, as the sides differ by 57.
    if (width == -1 && height == -1) return true;
    return width > 10 && width <= 128 && height > 10 && height <= 128 && std::abs(width - height) < 20;
}

void ScanHtmlLinks(const QString& htmlFile, const QString& pageUrl, int mode, bool includeImages,
                   bool addPageFavicon, bool addLinkFavicons, QStringList& list) {
    // Cleared before the file is opened, so a failure to open leaves an empty list rather than old
    // entries.
    list.clear();
    TFileStream file(htmlFile, fmOpenRead | fmShareDenyNone);
    TMemoryStream page;
    page.LoadFromStream(file);
    ScanHtmlText(page.Bytes(), pageUrl, mode, includeImages, addPageFavicon, addLinkFavicons, list);
}

void ScanHtmlText(const QByteArray& page, const QString& pageUrl, int mode, bool includeImages,
                  bool addPageFavicon, bool addLinkFavicons, QStringList& list) {
    list.clear();
    LinkList links(list);
    const LinkResolver resolver(pageUrl);
    const QString text = JoinLines(DecodePage(page));
    // Tokens are searched in lower, links are cut from text at the same positions, so addresses
    // keep their letter case.
    const QString lower = AsciiLower(text);
    const qsizetype n = text.size();

    auto token = [&lower](const char* t) {
        return [&lower, t](qsizetype from) { return lower.indexOf(QLatin1String(t), from); };
    };
    auto character = [&text](char c) {
        return [&text, c](qsizetype from) { return text.indexOf(QLatin1Char(c), from); };
    };
    // Each search needs a NextMatch of its own, as each remembers a different position. They refer
    // to text and lower, which therefore must stay unchanged during the scan.
    auto href = MakeNext(token(" href="));
    auto bare = MakeNext(token("http://"));
    auto bareTls = MakeNext(token("https://"));
    auto img = MakeNext(token("<img "));
    auto doubleQuote = MakeNext(character('"'));
    auto apostrophe = MakeNext(character('\''));
    auto tagEnd = MakeNext(character('>'));
    auto terminator = MakeNext([&text, n](qsizetype from) -> qsizetype {
        for (qsizetype i = from; i < n; ++i)
            if (IsTerminator(text[i])) return i;
        return -1;
    });

    auto handle = [&](QString link, bool isImage) {
        if (isImage) {
            QString src;
            if (!IsIconImageTag(link, src)) return;
            link = src;
        }
        if (StartsWithCI(link.trimmed(), QLatin1String("mailto:"))) return;
        const QString address = UnwrapAddress(resolver.Resolve(link));
        if (address.isEmpty()) return;
        // Added before the extension tests, so a link that is itself dropped still contributes its
        // site's icon.
        if (addLinkFavicons) links.Add(GetFaviconUrl(address));
        const QString ext = GetUrlExt(address);
        if (!includeImages && (ext == QLatin1String("gif") || ext == QLatin1String("png"))) return;
        if (mode == 2 && IsPageExt(ext))
            links.Add(QLatin1Char('*') + address);
        else if (IsFileExt(ext))
            links.Add(address);
    };

    qsizetype pos = 0;
    while (pos < n) {
        enum { None, Href, Bare, Image } kind = None;
        qsizetype at = -1;
        auto consider = [&](qsizetype found, decltype(kind) k) {
            if (found >= 0 && (at < 0 || found < at)) {
                at = found;
                kind = k;
            }
        };
        consider(href.Find(pos), Href);
        consider(bare.Find(pos), Bare);
        consider(bareTls.Find(pos), Bare);
        if (includeImages) consider(img.Find(pos), Image);
        if (kind == None) break;

        qsizetype start = at;
        qsizetype end = -1;  // one past the link
        if (kind == Href) {
            start = at + 6;
            // The page may end right after " href=", in which case there is no character to read.
            const QChar q = start < n ? text[start] : QChar();
            if (q == QLatin1Char('"') || q == QLatin1Char('\'')) {
                ++start;
                end = (q == QLatin1Char('"') ? doubleQuote : apostrophe).Find(start);
            } else {
                end = terminator.Find(start);
            }
        } else if (kind == Bare) {
            end = terminator.Find(start);
        } else {
            end = tagEnd.Find(start);
            // The '>' is kept in the tag handed to IsIconImageTag, where it also ends an unquoted
            // src.
            if (end >= 0) ++end;
        }
        // Covers an empty link and one whose end is missing (-1). Moving on by a single character
        // lets an address inside an unclosed quote still be found, and pos grows in every round,
        // so the loop ends.
        if (end <= start) {
            pos = at + 1;
            continue;
        }
        pos = end + 1;
        handle(text.mid(start, end - start), kind == Image);
    }
    // Comes last, after the links. Add ignores it when the page address yields no host or when a
    // link to the same site has already brought the icon in.
    if (addPageFavicon) links.Add(GetFaviconUrl(pageUrl));
}

} // namespace glint
