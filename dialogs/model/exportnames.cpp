/*
 * Stores the resolution filter, builds file names for exported images and reads choices back out
 * of list texts. The filter goes to and from the ini file flag by flag and is normalised after
 * reading. TExportNamer remembers the names it has given, so one object has to serve a whole
 * export run for clashes to be noticed. The parsers set their outputs on success alone, so a
 * caller's defaults survive a text that does not fit.
 */
#include "dialogs/model/exportnames.h"

#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "iconformats/fileformats.h"
#include "platform/inifile.h"
#include "appbase/model/commondialogs_filter.h"

namespace glint {

namespace {

const QString kRF = QStringLiteral("RF");

// The key holds the size itself, not its index, so a stored flag still finds its size if the table
// is reordered.
QString SizeKey(size_t i) { return QStringLiteral("sz%1").arg(kFilterSizes[i]); }
QString DepthKey(size_t i) { return QStringLiteral("bpp%1").arg(kFilterDepths[i]); }

// The longest file name the file systems take, in bytes.
constexpr qsizetype kMaxFileNameBytes = 255;
// Room left for the numbers a clash adds.
constexpr qsizetype kNumberRoom = 6;

// A name too long for a file loses its end, as the zip export cuts it, so that with the rest
// and the numbers a clash adds it still makes a file name.
QString FitFileName(QString name, const QString& rest)
{
    // The limit is in bytes, so the UTF-8 form is measured. With ".png" as the rest, 300 plain
    // letters are cut to 245, which makes 249 bytes and leaves 6 for numbers.
    if ((name + rest).toUtf8().size() <= kMaxFileNameBytes)
        return name;
    while (!name.isEmpty() && (name + rest).toUtf8().size() > kMaxFileNameBytes - kNumberRoom) {
        name.chop(1);
        // chop removes one UTF-16 unit. If that was the low half of a pair, the high half left
        // behind goes too, or the name would end in a broken character.
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    return name;
}

} // namespace

void ReadResolutionFilter(const TCustomIniFile& ini, TResolutionFilter& f)
{
    f.AllSizes = ini.ReadBool(kRF, QStringLiteral("szAll"), true);
    for (size_t i = 0; i < f.Sizes.size(); ++i)
        f.Sizes[i] = ini.ReadBool(kRF, SizeKey(i), false);
    f.AllDepths = ini.ReadBool(kRF, QStringLiteral("bppAll"), true);
    for (size_t i = 0; i < f.Depths.size(); ++i)
        f.Depths[i] = ini.ReadBool(kRF, DepthKey(i), false);
    // KeepOne is stored under the key "KeepLast"; reading and writing must use the same word.
    f.KeepOne = ini.ReadBool(kRF, QStringLiteral("KeepLast"), true);
    f.Generate = ini.ReadBool(kRF, QStringLiteral("Generate"), false);
    // A stored filter with "all" off and no single flag on would let nothing through, so it is put
    // right before use.
    NormalizeResolutionFilter(f);
}

void WriteResolutionFilter(TCustomIniFile& ini, const TResolutionFilter& f)
{
    ini.WriteBool(kRF, QStringLiteral("szAll"), f.AllSizes);
    for (size_t i = 0; i < f.Sizes.size(); ++i)
        ini.WriteBool(kRF, SizeKey(i), f.Sizes[i]);
    ini.WriteBool(kRF, QStringLiteral("bppAll"), f.AllDepths);
    for (size_t i = 0; i < f.Depths.size(); ++i)
        ini.WriteBool(kRF, DepthKey(i), f.Depths[i]);
    ini.WriteBool(kRF, QStringLiteral("KeepLast"), f.KeepOne);
    ini.WriteBool(kRF, QStringLiteral("Generate"), f.Generate);
}

void NormalizeResolutionFilter(TResolutionFilter& f)
{
    bool any = false;
    for (bool on : f.Sizes)
        any = any || on;
    if (!any)
        f.AllSizes = true;
    any = false;
    for (bool on : f.Depths)
        any = any || on;
    if (!any)
        f.AllDepths = true;
}

QStringList ExportFormatItems() { return ExportTypeItems(); }

QString ExportFormatWord(const QString& item)
{
    const qsizetype blank = item.indexOf(u' ');
    return (blank < 0 ? item : item.left(blank)).toLower();
}

int FindExportFormat(const QString& stored)
{
    if (stored.isEmpty())
        return -1;
    // The blank makes the whole first word match: "ico" finds "ICO - Windows Icon", "ic" does not.
    const QString prefix = stored.toLower() + u' ';
    const QStringList items = ExportFormatItems();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].toLower().startsWith(prefix))
            return i;
    return -1;
}

QString TrimFolderText(const QString& text)
{
    QString s = text.trimmed();
    // The length test keeps the root: "/home/a//" becomes "/home/a", but "/" stays.
    while (s.size() > 1 && s.endsWith(u'/'))
        s.chop(1);
    return s;
}

QString TExportNamer::Next(const QString& folder, const QString& itemName, const QString& ext, bool withResolution,
                           bool appendDepth, const Image& image)
{
    QString tail;
    if (withResolution) {
        tail = QStringLiteral("-%1x%2").arg(image.Width).arg(image.Height);
        if (appendDepth)
            tail += QStringLiteral("x%1b").arg(image.Depth);
        else if (image.SizeRepeated)
            tail += u'-';
    }
    // The tail and extension count as the rest, so a long item name is shortened and its
    // resolution stays whole, as in "-32x32x8b".
    QString name = FitFileName(MakeSafeFileName(itemName), tail + u'.' + ext);
    name += tail;
    // IncrementName gives a new name at every step, so this ends.
    while (used_.contains(name.toLower()) || IsReservedDeviceName(name))
        name = IncrementName(name);
    // Kept in lower case and without folder or extension, so "App" and "app" clash, as do equal
    // names with different extensions.
    used_.insert(name.toLower());
    return AddBackslash(folder) + name + u'.' + ext;
}

QString TExportNamer::Next(const QString& folder, const QString& itemName, const QString& ext)
{
    return Next(folder, itemName, ext, false, false, {});
}

bool ParseDevFormat(const QString& item, QString& format, int& depth)
{
    const qsizetype comma = item.indexOf(u',');
    if (comma < 0)
        return false;
    const qsizetype dash = item.indexOf(u'-', comma);
    bool ok = false;
    // In "PNG, 8-bit" the comma is at 3 and the dash at 6, so two characters, " 8", are read.
    // Without a dash, -1 takes the text to its end.
    const int d = item.mid(comma + 1, dash < 0 ? -1 : dash - comma - 1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    format = item.left(comma).trimmed().toLower();
    depth = d;
    return true;
}

QString SizeEntryKey(const QString& entry)
{
    const qsizetype paren = entry.indexOf(u'(');
    return (paren < 0 ? entry : entry.left(paren)).trimmed();
}

bool ParseSizeEntry(const QString& entry, int& width, int& height)
{
    // The part from "(" on is cut first, so an "x" in the remark cannot be taken for the
    // separator.
    const QString key = SizeEntryKey(entry);
    const qsizetype x = key.indexOf(u'x');
    if (x < 0)
        return false;
    bool okW = false, okH = false;
    const int w = key.left(x).trimmed().toInt(&okW);
    const int h = key.mid(x + 1).trimmed().toInt(&okH);
    if (!okW || !okH)
        return false;
    width = w;
    height = h;
    return true;
}

int FindSizeEntry(const QStringList& entries, const QString& stored)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].contains(stored))
            return i;
    return -1;
}

} // namespace glint
