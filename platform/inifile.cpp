/*
 * Keeps an INI file as a list of raw lines, each with its own bytes and line ending, so that
 * comments, blank lines and layout survive a rewrite. Parse only notes what a line is, its name
 * and where its value starts; values are decoded when read. Lookups and edits first go through
 * Sync, which loads the file again when it is followed and its stamp has moved. Edits change the
 * lines in memory and call Changed, and UpdateFile writes them out. One encoding, UTF-8 or
 * Windows-1252, holds for the whole list.
 */
#include "platform/inifile.h"
#include "platform/codepage.h"
#include "platform/filestamp.h"
#include "platform/streams.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cctype>
#include <mutex>
#include <utility>
#include <sys/stat.h>

namespace glint {

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v'; }

QString TrimBlanks(QStringView s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && IsBlank(s[a])) ++a;
    while (b > a && IsBlank(s[b - 1])) --b;
    return s.mid(a, b - a).toString();
}

bool HasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

} // namespace

namespace {
// Guards both collections below: one remembers every path refused so far, the other only those not
// yet handed to a caller.
std::mutex refusedLock;
QSet<QString> refusedEver;
QStringList refusedUntold;
} // namespace

bool SettingsFileUsable(const QString& fileName)
{
    struct stat st;
    // A path that stat cannot reach counts as usable, so a settings file that does not exist yet
    // can still be created. Links are followed: one to a regular file passes.
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    const std::lock_guard<std::mutex> hold(refusedLock);
    if (!refusedEver.contains(fileName)) {
        refusedEver.insert(fileName);
        refusedUntold << fileName;
    }
    return false;
}

QStringList TakeRefusedSettingsFiles()
{
    const std::lock_guard<std::mutex> hold(refusedLock);
    // Only the untold list is emptied. The path stays in refusedEver, so a later refusal of the
    // same file is not reported again.
    return std::exchange(refusedUntold, {});
}

TCustomIniFile::TCustomIniFile(QString fileName) : fileName_(std::move(fileName))
{
    Load();
}

TCustomIniFile::~TCustomIniFile() = default;

QByteArray TCustomIniFile::FileStamp() const { return glint::FileStamp(fileName_); }

void TCustomIniFile::Sync() const
{
    // A reload replaces the lines in memory with those of the file. Line pointers and indexes
    // taken before this call no longer hold.
    if (followFile_ && FileStamp() != stamp_)
        Load();
}

void TCustomIniFile::Load() const
{
    lines_.clear();
    bom_.clear();
    utf8_ = true;
    keepOut_ = false;
    // Taken before the reading: a write that lands meanwhile leaves a newer stamp on the file, and
    // the next Sync loads again. Taken afterwards, it would hide that write.
    stamp_ = FileStamp();
    if (!SettingsFileUsable(fileName_)) {
        // Bars WriteString and UpdateFile, which throw while this is set, so content that was
        // never read is not replaced.
        keepOut_ = true;
        return;
    }
    QFile file(fileName_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > MaxFileSize) {
        keepOut_ = true;
        return;
    }
    LoadBytes(file.read(file.size())); // the size is known and bounded; read() sizes its buffer by it
}

void TCustomIniFile::LoadFromBytes(const QByteArray& input)
{
    LoadBytes(input);
    // Stamping the file as it is now keeps the next Sync from replacing these bytes with the
    // file's until the file changes.
    stamp_ = FileStamp();
}

void TCustomIniFile::LoadBytes(const QByteArray& input) const
{
    lines_.clear();
    bom_.clear();
    keepOut_ = input.size() > MaxFileSize;
    if (keepOut_)
        return;
    QByteArray bytes = input;
    // The mark is set aside so that a "[" right behind it is still the first character of its
    // line; ToBytes puts it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bom_ = bytes.left(3);
        bytes.remove(0, 3);
    }
    // Must be settled before the loop, since Parse decodes each line by it.
    utf8_ = !bom_.isEmpty() || IsUtf8(bytes);
    qsizetype pos = 0;
    // "a=1\r\nb=2" gives "a=1" with the ending "\r\n", then "b=2" with an empty one. A final line
    // break adds no empty line after it.
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = bytes.mid(pos);
            pos = bytes.size();
        } else {
            qsizetype end = nl;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.eol = "\r\n";
            } else {
                line.eol = "\n";
            }
            line.text = bytes.mid(pos, end - pos);
            pos = nl + 1;
        }
        Parse(line);
        lines_.push_back(std::move(line));
    }
}

QByteArray TCustomIniFile::ToBytes() const
{
    QByteArray out = bom_;
    for (const Line& line : lines_) {
        out += line.text;
        out += line.eol;
    }
    return out;
}

QString TCustomIniFile::Decode(const QByteArray& bytes) const
{
    return utf8_ ? QString::fromUtf8(bytes) : FromCp1252(bytes);
}

// Can rewrite the text of the whole list, so text a caller still needs from a line should be
// decoded before the call. The names and value positions of the lines stay right, because they
// refer to decoded text.
QByteArray TCustomIniFile::Encode(const QString& text)
{
    if (!utf8_ && !FitsCp1252(text)) {
        // The new text needs more than the 8-bit page holds: move the whole file to UTF-8.
        for (Line& line : lines_)
            line.text = FromCp1252(line.text).toUtf8();
        utf8_ = true;
    }
    return utf8_ ? text.toUtf8() : ToCp1252(text);
}

void TCustomIniFile::Parse(Line& line) const
{
    line.kind = Kind::Other;
    line.name.clear();
    line.valueStart = 0;
    const QString s = Decode(line.text);
    qsizetype i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i >= s.size() || s[i] == u';')
        return;
    if (s[i] == u'[') {
        // Without a closing bracket the name runs to the end of the line: "[Main" opens Main. Text
        // after the bracket is ignored.
        qsizetype close = s.indexOf(u']', i + 1);
        line.kind = Kind::Section;
        line.name = TrimBlanks(QStringView(s).mid(i + 1, (close < 0 ? s.size() : close) - i - 1));
        return;
    }
    qsizetype eq = s.indexOf(u'=', i);
    if (eq < 0)
        return;
    // A line such as "=5" has no name and stays Other: it is kept in the file but no lookup finds
    // it.
    QString key = TrimBlanks(QStringView(s).mid(i, eq - i));
    if (key.isEmpty())
        return;
    line.kind = Kind::Key;
    line.name = key;
    qsizetype v = eq + 1;
    while (v < s.size() && IsBlank(s[v])) ++v;
    // Counted in decoded characters, not bytes. "  Width = 32" has the name "Width" and the value
    // start 10.
    line.valueStart = int(v);
}

QByteArray TCustomIniFile::DefaultEol() const
{
    // New lines follow the first ending found in the file; an empty list, or a single line without
    // an ending, gets "\r\n".
    for (const Line& line : lines_)
        if (!line.eol.isEmpty())
            return line.eol;
    return "\r\n";
}

int TCustomIniFile::FindKey(const QString& section, const QString& ident) const
{
    const QString sec = TrimBlanks(section), key = TrimBlanks(ident);
    bool in = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Set anew at each header, so several sections of one name are searched as one and the
        // first matching key wins. Keys above the first header are never found.
        if (line.kind == Kind::Section)
            in = SameName(line.name, sec);
        else if (in && line.kind == Kind::Key && SameName(line.name, key))
            return int(i);
    }
    return -1;
}

QString TCustomIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    Sync();
    const int i = FindKey(section, ident);
    if (i < 0)
        return def;
    const Line& line = lines_[size_t(i)];
    // A key that is present with nothing after "=" gives an empty string, not def.
    return TrimBlanks(QStringView(Decode(line.text)).mid(line.valueStart));
}

void TCustomIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    Sync();
    const QString sec = TrimBlanks(section), key = TrimBlanks(ident);
    // Refuses names that Parse would read back differently: "[a]b]" would open section a, and a
    // line break would make two lines of one.
    if (sec.isEmpty() || HasLineBreak(sec) || sec.contains(u']'))
        throw EIniFileException(QStringLiteral("Invalid section name \"%1\"").arg(section));
    // A "=" in the key would end it early, and a leading "[" or ";" would turn the line into a
    // header or a comment.
    if (key.isEmpty() || HasLineBreak(key) || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';'))
        throw EIniFileException(QStringLiteral("Invalid key name \"%1\"").arg(ident));
    if (HasLineBreak(value))
        throw EIniFileException(QStringLiteral("Invalid value for \"%1\": line breaks are not allowed").arg(key));
    if (keepOut_)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));

    const int found = FindKey(sec, key);
    if (found >= 0) {
        Line& line = lines_[size_t(found)];
        // Decoded before Encode, which may move this very line to UTF-8.
        const QString old = Decode(line.text);
        // Keep the key as the file spells it and the layout before the value.
        const QString prefix = old.left(line.valueStart);
        line.text = Encode(prefix + value);
        // The value start can shift: a new value that begins with blanks has them skipped.
        Parse(line);
        Changed();
        return;
    }

    const QByteArray eol = DefaultEol();
    auto makeLine = [&](const QString& text) {
        Line line;
        line.text = Encode(text);
        line.eol = eol;
        Parse(line);
        return line;
    };
    // Insert after the last non-blank line of the first section of that name.
    int header = -1;
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Kind::Section && SameName(lines_[i].name, sec)) {
            header = int(i);
            break;
        }
    Line keyLine = makeLine(key + u'=' + value);
    if (header >= 0) {
        // Finds the section's end, then steps back over blank lines so that the gap before the
        // next header stays below the new key. For "[A]", "x=1", "", "[B]" the end goes to 3, then
        // back to 2.
        size_t end = size_t(header) + 1;
        while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
        while (end > size_t(header) + 1 && TrimBlanks(Decode(lines_[end - 1].text)).isEmpty()) --end;
        // A last line without an ending would otherwise run together with the new key.
        if (lines_[end - 1].eol.isEmpty())
            lines_[end - 1].eol = eol;
        lines_.insert(lines_.begin() + qsizetype(end), std::move(keyLine));
    } else {
        if (!lines_.empty() && lines_.back().eol.isEmpty())
            lines_.back().eol = eol;
        lines_.push_back(makeLine(u'[' + sec + u']'));
        lines_.push_back(std::move(keyLine));
    }
    Changed();
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    const QString s = ReadString(section, ident, QString());
    if (s.isEmpty())
        return def;
    bool ok = false, hex = false;
    qlonglong v = 0;
    QStringView t(s);
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t[0] == u'-';
        t = t.mid(1);
    }
    // "$1F" and "0x1F" both give 31; a sign may stand before the prefix.
    if (t.startsWith(u'$')) {
        hex = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        hex = true;
        t = t.mid(2);
    }
    // toLongLong would accept blanks and signs inside; allow digits only.
    for (QChar c : t)
        if (!(c.isDigit() || (hex && isxdigit(c.unicode()))) || c.unicode() > 0x7F)
            return def;
    // A bare sign or prefix leaves no digits here. Sixteen decimal digits fit 64 bits; larger hex
    // values are caught by ok.
    if (t.isEmpty() || t.size() > 16)
        return def;
    v = t.toLongLong(&ok, hex ? 16 : 10);
    if (!ok)
        return def;
    if (neg)
        v = -v;
    // Unsigned hex is taken as a 32-bit pattern: $FFFFFFFF gives -1 and $80000000 gives
    // -2147483648. Decimal 4294967295 fails the range check below and gives def.
    if (hex && !neg && v <= 0xFFFFFFFFLL)
        return int32_t(uint32_t(v));
    if (v < INT32_MIN || v > INT32_MAX)
        return def;
    return int(v);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // Any non-zero number is true; words such as "true" are not numbers and give def.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TCustomIniFile::SectionExists(const QString& section) const
{
    Sync();
    const QString sec = TrimBlanks(section);
    for (const Line& line : lines_)
        if (line.kind == Kind::Section && SameName(line.name, sec))
            return true;
    return false;
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& ident) const
{
    Sync();
    return FindKey(section, ident) >= 0;
}

// The pointers lead into lines_ and hold only until it changes, so callers Sync first and use them
// at once. Of keys that differ only in case the first is kept, as in FindKey.
std::vector<const TCustomIniFile::Line*> TCustomIniFile::SectionKeys(const QString& section) const
{
    const QString sec = TrimBlanks(section);
    std::vector<const Line*> keys;
    QSet<QString> seen;
    bool in = false;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section)
            in = SameName(line.name, sec);
        else if (in && line.kind == Kind::Key && !seen.contains(line.name.toCaseFolded())) {
            seen.insert(line.name.toCaseFolded());
            keys.push_back(&line);
        }
    }
    return keys;
}

void TCustomIniFile::ReadSection(const QString& section, QStringList& keys) const
{
    Sync();
    keys.clear();
    for (const Line* line : SectionKeys(section))
        keys.append(line->name);
}

void TCustomIniFile::ReadSections(QStringList& sections) const
{
    Sync();
    sections.clear();
    QSet<QString> seen;
    for (const Line& line : lines_)
        if (line.kind == Kind::Section && !seen.contains(line.name.toCaseFolded())) {
            // Repeated headers are listed once, in the spelling of the first.
            seen.insert(line.name.toCaseFolded());
            sections.append(line.name);
        }
}

void TCustomIniFile::ReadSectionValues(const QString& section, QStringList& out) const
{
    Sync();
    // One pass: a key's first occurrence gives its value, as a lookup would.
    out.clear();
    for (const Line* line : SectionKeys(section))
        out.append(line->name + u'=' + TrimBlanks(QStringView(Decode(line->text)).mid(line->valueStart)));
}

void TCustomIniFile::EraseSection(const QString& section)
{
    Sync();
    const QString sec = TrimBlanks(section);
    bool in = false, changed = false;
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    for (Line& line : lines_) {
        if (line.kind == Kind::Section)
            in = SameName(line.name, sec);
        // The header goes with everything up to the next one, comments and blank lines included,
        // in every section of that name.
        if (in)
            changed = true;
        else
            kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
    if (changed)
        Changed();
}

void TCustomIniFile::DeleteKey(const QString& section, const QString& ident)
{
    Sync();
    const QString sec = TrimBlanks(section), key = TrimBlanks(ident);
    bool in = false;
    const size_t before = lines_.size();
    // The section flag is captured by reference, so it carries over from line to line. Every
    // duplicate of the key goes too; otherwise the next one would become its value.
    std::erase_if(lines_, [&](const Line& line) {
        if (line.kind == Kind::Section)
            in = SameName(line.name, sec);
        return in && line.kind == Kind::Key && SameName(line.name, key);
    });
    if (lines_.size() != before)
        Changed();
}

void TCustomIniFile::UpdateFile()
{
    if (keepOut_)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the old settings in place.
    QSaveFile file(fileName_);
    const QByteArray bytes = ToBytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !CommitSaveFile(file))
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    // Takes in the file's new state, so the next Sync does not mistake this write for someone
    // else's.
    stamp_ = FileStamp();
}

} // namespace glint
