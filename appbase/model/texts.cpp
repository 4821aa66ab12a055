/*
 * Holds the message texts in one table shared by the whole program, and reads the language files
 * that replace them. A file's bytes are decoded, cut into lines and then read in two ways: the
 * lines after "[Messages]" overwrite texts by position, while a form's section is returned as name
 * and value pairs for the caller to apply. Loading only overwrites, so a change of language needs
 * ResetMessageTexts first, or texts the new file lacks stay in the previous language. The
 * remaining routines work on the strings passed in and touch no shared state.
 */
#include "appbase/model/texts.h"

#include "foundation/strings.h"
#include "foundation/systeminfo.h"
#include "platform/codepage.h"

#include <QFile>
#include <QStringDecoder>

#include <array>

namespace glint {

// Assigning a name here loads nothing; the texts change only through SetMsgText, the loaders and
// ResetMessageTexts.
QString Language;

namespace {

// The English defaults, by position from 1.
constexpr std::array<const char16_t*, kMessageCount> kDefaults{
    u"None", // 1
    u"About", // 2
    u"&Delete", // 3
    u"Delete|Deletes the selection", // 4
    u"&Erase", // 5
    u"Erase|Erases the selection", // 6
    u"Cl&ear Image", // 7
    u"Clear image|Clears the image", // 8
    u"&Update", // 9
    u"&Save", // 10
    u"File not found", // 11
    u"Unknown file format", // 12
    u"Invalid file format", // 13
    u"Paints", // 14
    u"Window selection", // 15
    u"List item not selected", // 16
    u"Opacity", // 17
    u"Non-standard formats exists.", // 18
    u"Not found: %s formats.", // 19
    u"Smooth", // 20
    u"Palette", // 21
    u"Palette entry", // 22
    u"This is the last %s entry in the color palette. An icon requires at least one entry of this color. Please select another entry to edit", // 23
    u"Information", // 24
    u"Warning", // 25
    u"Error", // 26
    u"Black", // 27
    u"White", // 28
    u"Save changes in icon %s?", // 29
    u"Saving", // 30
    u"", // 31 (shown nowhere)
    u"Existing file", // 32
    u"Source", // 33
    u"Canvas Size", // 34
    u"Images not found", // 35
    u"library", // 36
    u"icon", // 37
    u"Convert Image Format", // 38
    u"Format", // 39
    u"New Image Format", // 40
    u"Icon was removed from library", // 41
    u"Open and Resize Image", // 42
    u"Cannot remove the only image in the icon. You must add another image format before removing the current one", // 43
    u"Click here to download the latest version", // 44
    u"Warning: You can't undo this operation", // 45
    u"Delete icon(s) from the library?", // 46
    u"New Icon", // 47
    u"New Icon Library", // 48
    u"New Icon in the Library", // 49
    u"Confirmation", // 50
    u"Clear the entire image?", // 51
    u"Remove the %s image from the current icon?", // 52
    u"Select a folder", // 53
    u"Select a folder (including subfolders)", // 54
    u"Select a Language from the List", // 55
    u"File %s already exists. Overwrite?", // 56
    u"Save file", // 57
    u"Building tree for %s...", // 58
    u"%d formats", // 59
    u"Save changes in \"%s\"?", // 60
    u"Extra %d icons were saved into %d file(s) at %s%s*.icl", // 61
    u"Checking", // 62
    u"Names must be different for items %d and %d. Rename all automatically?", // 63
    u"Rename Icons", // 64
    u"New name", // 65
    u"%d duplicate items found and deleted", // 66
    u"Comparing", // 67
    u"Preparing", // 68
    u"Extracting associated icons...", // 69
    u"", // 70 (shown nowhere)
    u"Continue?", // 71
    u"Frame %d of %d", // 72
    u"%d of %d", // 73
    u"%d formats", // 74
    u"Icons %d", // 75
    u"No icons", // 76
    u"No selection", // 77
    u"Amount %d", // 78
    u"Selected %d", // 79
    u"Can't found image in file: %s", // 80
    u"Image too large, file: %s", // 81
    u"Size must be up to", // 82
    u"Palette was modified according to picture format", // 83
    u"Too many colors", // 84
    u"Windows does not support icon formats greater then 256x256. Continue?", // 85
    u"This format already exists. Continue?", // 86
    u"Write registry error", // 87
    u"File", // 88
    u"Clipboard", // 89
    u"Screen", // 90
    u"OK", // 91
    u"Cancel", // 92
    u"Apply", // 93
    u"Help", // 94
    u"It's a system folder. Customize it with other tabsheets", // 95
    u"Restart Windows?", // 96
    u"Query", // 97
    u"Invalid icon. Can not save", // 98
    u"It's strongly recommended to have backup copy for this file. The program file will be modified", // 99
    u"Can not update source file. Library structure was modified", // 100
    u"Use Save As... command", // 101
    u"Your current color resolution is less than 24-bit True Color. True Color mode is recommended", // 102
    u"Can not customize this icon under Windows XP", // 103
    u"Foreground opacity", // 104
    u"Background opacity", // 105
    u"Not Implemented", // 106
    u"Preview", // 107
    u"Picture", // 108
    u", formats: %d", // 109
    u"Icons: %d", // 110
    u"Cursors: %d", // 111
    u"Inverted", // 112
    u"Transparent", // 113
    u"", // 114 (shown nowhere)
    u"", // 115 (shown nowhere)
    u"", // 116 (shown nowhere)
    u"Invalid resource size", // 117
    u"Invalid image", // 118
    u"Layer", // 119
    u"Result", // 120
    u"Remove \"%s\" layer from the current image?", // 121
    u"Shift", // 122
};

// Built from the defaults on the first call, so it is ready even when another file's static
// initialiser asks for a text. Position n lies at index n - 1.
std::array<QString, kMessageCount>& Texts()
{
    static std::array<QString, kMessageCount> texts = [] {
        std::array<QString, kMessageCount> t;
        for (int i = 0; i < kMessageCount; ++i)
            t[i] = QString::fromUtf16(kDefaults[i]);
        return t;
    }();
    return texts;
}

// Language files larger than this are not language files.
constexpr qint64 kMaxLanguageFile = 4 * 1024 * 1024;

} // namespace

QString MsgText(int position)
{
    if (position < 1 || position > kMessageCount)
        return {};
    return Texts()[position - 1];
}

void SetMsgText(int position, const QString& text)
{
    if (position >= 1 && position <= kMessageCount)
        Texts()[position - 1] = text;
}

void ResetMessageTexts()
{
    for (int i = 0; i < kMessageCount; ++i)
        Texts()[i] = QString::fromUtf16(kDefaults[i]);
}

QString LanguageFileName(const QString& name)
{
    // No separator is added after the program folder, so GetAppDir has to end with one.
    return GetAppDir() + QStringLiteral("Language/") + name + QStringLiteral(".lng");
}

QString DecodeLanguageFile(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end of the bytes count as an error instead of
    // being held back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The check has to follow the conversion to QString, which is what sets the error. One bad
    // sequence sends the whole file to Windows-1252.
    if (utf8.hasError())
        return FromCp1252(bytes);
    // A byte order mark left in place would stick to the first line and keep a header there from
    // matching.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QStringList SplitLanguageLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // Lines ended by CR LF still carry the CR here, which would spoil exact comparisons such as
    // the one with "[Messages]".
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Only one empty string is dropped, so blank lines before the end stay and keep their place in
    // the count. An empty text gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line is no line of its own
    return lines;
}

bool ReadLanguageFile(const QString& fileName, QStringList& lines)
{
    QFile f(fileName);
    // The size is tested before anything is read, so an oversized file is never taken into memory.
    // On false, lines keeps what it held.
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxLanguageFile)
        return false;
    lines = SplitLanguageLines(DecodeLanguageFile(f.readAll()));
    return true;
}

void LoadMessagesFromLines(const QStringList& lines)
{
    const qsizetype start = lines.indexOf(QStringLiteral("[Messages]"));
    if (start < 0)
        return;
    // The position comes from the line's distance to the header, not from the number written in
    // it: the third line after the header sets position 3 even when it reads "7=Text". The number
    // only has to parse. A line that is skipped still uses up its position and leaves that text as
    // it was.
    for (int pos = 1; pos <= kMessageCount; ++pos) {
        const qsizetype i = start + pos;
        if (i >= lines.size())
            break;
        const QString& line = lines[i];
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 1)
            continue;
        int number;
        if (!ValInt(line.left(eq).trimmed(), number))
            continue;
        SetMsgText(pos, line.mid(eq + 1));
    }
}

void LoadMessages(const QString& fileName)
{
    QStringList lines;
    if (ReadLanguageFile(fileName, lines))
        LoadMessagesFromLines(lines);
}

TFormSection ParseFormSection(const QStringList& lines, const QString& formName)
{
    TFormSection section;
    const QString header = QLatin1Char('[') + formName + QLatin1Char(']');
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed() != header)
        ++i;
    if (i >= lines.size())
        return section;
    section.Found = true;
    for (++i; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            break;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Matches on the start of the line in any case, so such a line never becomes an entry,
        // even without "="; of several captions the last one wins.
        if (line.toLower().startsWith(QLatin1String("caption"))) {
            if (eq >= 0) {
                section.HasCaption = true;
                section.Caption = line.mid(eq + 1).trimmed();
            }
            continue;
        }
        if (eq < 0)
            continue;
        // Names are lowered here, so a lookup has to use lower case too. Repeated names stay as
        // separate entries.
        section.Entries.emplace_back(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return section;
}

void SplitCaptionHint(const QString& value, QString& caption, QString& hint)
{
    // "Delete|Deletes the selection" gives the caption "Delete" and the hint "Deletes the
    // selection". Only the first bar divides, so later ones stay in the hint.
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        caption.clear();
        hint = value;
        return;
    }
    caption = value.left(bar);
    hint = value.mid(bar + 1);
}

bool SplitItemsValue(const QString& value, QStringList& items, QString& rest)
{
    // "Small!Large!||Pick a size" is cut at the first "!||": "Small!Large" goes to SplitFields and
    // "Pick a size" becomes rest. Without the mark both outputs are left untouched.
    const qsizetype mark = value.indexOf(QLatin1String("!||"));
    if (mark < 0)
        return false;
    SplitFields(value.left(mark), QLatin1Char('!'), items);
    rest = value.mid(mark + 3);
    return true;
}

QString IconToCursorWording(const QString& text)
{
    QString t = ReplaceAll(text, QStringLiteral("icon"), QStringLiteral("cursor"));
    t = ReplaceAll(t, QStringLiteral("Icon"), QStringLiteral("Cursor"));
    // The articles come after the words because they look for the wording just produced: "an icon"
    // has become "an cursor" and now turns into "a cursor".
    t = ReplaceAll(t, QStringLiteral("an cursor"), QStringLiteral("a cursor"));
    return ReplaceAll(t, QStringLiteral("an Cursor"), QStringLiteral("a Cursor"));
}

QString CursorToIconWording(const QString& text)
{
    QString t = ReplaceAll(text, QStringLiteral("cursor"), QStringLiteral("icon"));
    t = ReplaceAll(t, QStringLiteral("Cursor"), QStringLiteral("Icon"));
    t = ReplaceAll(t, QStringLiteral("a icon"), QStringLiteral("an icon"));
    return ReplaceAll(t, QStringLiteral("a Icon"), QStringLiteral("an Icon"));
}

QString FormatText(const QString& pattern, std::initializer_list<TFormatArg> args)
{
    QString out;
    out.reserve(pattern.size());
    // One pass, taking the arguments in turn: "Frame %d of %d" with 2 and 5 gives "Frame 2 of 5".
    // Inserted text is not scanned again, so a "%d" inside a file name stays as it is.
    auto next = args.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c != QLatin1Char('%') || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        const QChar kind = pattern[i + 1];
        if (kind == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        const bool wantsText = kind == QLatin1Char('s');
        const bool wantsNumber = kind == QLatin1Char('d');
        // An argument is used up only when its kind fits. On a mismatch next stays put and is
        // offered to the following placeholder: "%d %s" with the single text "a" gives "%d a".
        if ((wantsText || wantsNumber) && next != args.end()) {
            if (wantsText && std::holds_alternative<QString>(*next)) {
                out += std::get<QString>(*next++);
                ++i;
                continue;
            }
            if (wantsNumber && std::holds_alternative<int64_t>(*next)) {
                out += QString::number(std::get<int64_t>(*next++));
                ++i;
                continue;
            }
        }
        out += c; // not ours to fill: keep it as written
    }
    return out;
}

} // namespace glint
