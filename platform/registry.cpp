/*
 * Keeps a tree of registry keys and typed values in one REGEDIT4-style text file. TRegistry itself
 * holds only the root, the open path and the read-only flag; its reads load and parse the whole
 * file anew, so changes made by other processes show at the next call. Writes go through
 * ChangeStore, which takes the lock, loads the current file, applies a callback to the Store and
 * saves the result. Key and value names compare without regard to case, while the stored spelling
 * is kept.
 */
#include "platform/registry.h"
#include "platform/inifile.h"
#include "platform/userfolder.h"
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QSet>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace glint {

namespace {

// An empty name is the key's default value, written as @ in the file.
struct Value {
    QString name;
    TRegDataType type = TRegDataType::rdString;
    QString text;     // string values; the raw data text of other types
    uint32_t dword = 0;
};

// The tree is flat: a key's parents exist only as parts of its name and need no entry of their
// own.
struct Key {
    QString name; // full name, root included
    std::vector<Value> values;
};

// The counterpart of ReadQuoted. Line breaks must be escaped because Parse splits the text into
// lines first, and backslashes because C:\new would otherwise come back with a line break in place
// of \n.
QString Escape(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == u'\\') out += QStringLiteral("\\\\");
        else if (c == u'"') out += QStringLiteral("\\\"");
        else if (c == u'\n') out += QStringLiteral("\\n");
        else if (c == u'\r') out += QStringLiteral("\\r");
        else out += c;
    }
    return out;
}

// Reads a quoted text starting at s[i] == '"'; i ends after the closing quote. False when unclosed.
bool ReadQuoted(const QString& s, qsizetype& i, QString& out)
{
    out.clear();
    for (++i; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'"') {
            ++i;
            return true;
        }
        if (c == u'\\' && i + 1 < s.size()) {
            QChar n = s[++i];
            // Only n and r have a meaning of their own; after a backslash other characters, quote
            // and backslash among them, stand for themselves.
            out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
        } else {
            out += c;
        }
    }
    return false;
}

// The parsed file in memory: keys in file order, and an index from the case-folded full name to
// the position in keys. Pointers and references from Find and Ensure last only until keys next
// grows or shrinks.
class Store {
public:
    std::vector<Key> keys;

    // False when the file exists but cannot be read or is too large.
    bool Load(const QString& fileName)
    {
        keys.clear();
        index_.clear();
        // A store that is no regular file reads as empty: the defaults hold.
        QFile file(fileName);
        if (!file.exists() || !SettingsFileUsable(fileName))
            return true;
        // The size is checked before reading, so an oversized file is not pulled into memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > TRegistry::MaxStoreSize)
            return false;
        Parse(QString::fromUtf8(file.read(file.size())));
        return true;
    }

    // Lenient by design of its loop: a line that fits no known form is skipped, which is also how
    // the REGEDIT4 heading passes. Comments and skipped lines are not remembered, so a later Save
    // does not write them.
    void Parse(const QString& text)
    {
        // Points into keys, which Ensure may reallocate; that is harmless here because the only
        // call to Ensure in the loop also sets current anew.
        Key* current = nullptr;
        const QStringList lines = text.split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QString line = lines[n].trimmed();
            // Long binary values continue on the next line after a trailing backslash.
            while (line.endsWith(u'\\') && n + 1 < lines.size()) {
                // A line "hex:01," with a trailing backslash followed by an indented "02" becomes
                // "hex:01,02". Save later writes it as one line.
                line.chop(1);
                line += lines[++n].trimmed();
            }
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (line.startsWith(u'[')) {
                if (!line.endsWith(u']')) {
                    // Without this, values below a broken heading would land in the key before it.
                    current = nullptr;
                    continue;
                }
                const QString name = Normalize(line.mid(1, line.size() - 2));
                // A heading that occurs twice leads back to the same key, so its values merge and
                // the later ones win.
                current = name.isEmpty() ? nullptr : &Ensure(name);
                continue;
            }
            if (!current)
                continue;
            Value value;
            qsizetype i = 0;
            if (line.startsWith(u'@')) {
                // The name stays empty, which marks the default value.
                i = 1;
            } else if (line.startsWith(u'"')) {
                if (!ReadQuoted(line, i, value.name))
                    continue;
            } else {
                continue;
            }
            while (i < line.size() && line[i].isSpace()) ++i;
            if (i >= line.size() || line[i] != u'=')
                continue;
            ++i;
            while (i < line.size() && line[i].isSpace()) ++i;
            const QString data = line.mid(i);
            if (data.startsWith(u'"')) {
                qsizetype j = 0;
                // Whatever follows the closing quote is ignored.
                if (!ReadQuoted(data, j, value.text))
                    continue;
                value.type = TRegDataType::rdString;
            } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
                bool ok = false;
                const QString digits = data.mid(6);
                // At most eight hex digits fit 32 bits; with more, ok stays false and the line is
                // skipped. "dword:0000002a" gives 42.
                value.dword = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
                if (!ok)
                    continue;
                value.type = TRegDataType::rdInteger;
            } else {
                value.type = TRegDataType::rdBinary;
                // Data of other kinds is kept as raw text and not interpreted, so Save can write
                // it back as it came.
                value.text = data;
            }
            SetValue(*current, std::move(value));
        }
    }

    // Keys without values get their heading too; otherwise a key just created by OpenKey would be
    // lost.
    QByteArray Save() const
    {
        QString out = QStringLiteral("REGEDIT4\n");
        for (const Key& key : keys) {
            out += u'\n' + (u'[' + key.name + u']') + u'\n';
            for (const Value& v : key.values) {
                out += v.name.isEmpty() ? QStringLiteral("@") : u'"' + Escape(v.name) + u'"';
                out += u'=';
                switch (v.type) {
                case TRegDataType::rdInteger:
                    // Eight digits padded with zeros: 42 is written as dword:0000002a.
                    out += QStringLiteral("dword:%1").arg(v.dword, 8, 16, QChar(u'0'));
                    break;
                case TRegDataType::rdString:
                    out += u'"' + Escape(v.text) + u'"';
                    break;
                default:
                    out += v.text;
                }
                out += u'\n';
            }
        }
        return out.toUtf8();
    }

    static QString Normalize(const QString& name)
    {
        QStringList parts = name.split(u'\\', Qt::SkipEmptyParts);
        for (QString& p : parts)
            p = p.trimmed();
        // Parts made only of spaces become empty through the trimming, after the split has already
        // dropped the empty ones.
        parts.removeAll(QString());
        return parts.join(u'\\');
    }

    Key* Find(const QString& name)
    {
        auto it = index_.constFind(name.toCaseFolded());
        return it == index_.constEnd() ? nullptr : &keys[*it];
    }

    // Returns the key of that name, appending an empty one when there is none. The name is stored
    // as given, so callers normalize it first.
    Key& Ensure(const QString& name)
    {
        if (Key* k = Find(name))
            return *k;
        // The size before push_back is the position the new key will have.
        index_.insert(name.toCaseFolded(), keys.size());
        keys.push_back(Key{name, {}});
        return keys.back();
    }

    // A key exists when it is stored or something below it is.
    bool Exists(const QString& name)
    {
        if (Find(name))
            return true;
        // The closing backslash keeps siblings apart: "A\BC" is not below "A\B".
        const QString prefix = name + u'\\';
        for (const Key& k : keys)
            if (k.name.startsWith(prefix, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // Removes the key and everything below it; the result tells whether anything was stored there.
    bool RemoveTree(const QString& name)
    {
        const QString prefix = name + u'\\';
        const size_t before = keys.size();
        std::erase_if(keys, [&](const Key& k) {
            return k.name.compare(name, Qt::CaseInsensitive) == 0 ||
                   k.name.startsWith(prefix, Qt::CaseInsensitive);
        });
        // Erasing shifts the keys behind the gap, so the positions in the index no longer hold.
        Reindex();
        return keys.size() != before;
    }

    static Value* FindValue(Key& key, const QString& name)
    {
        for (Value& v : key.values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0)
                return &v;
        return nullptr;
    }

    static void SetValue(Key& key, Value value)
    {
        // An existing value is replaced whole but keeps its place in the list; its name takes the
        // new spelling.
        if (Value* v = FindValue(key, value.name))
            *v = std::move(value);
        else
            key.values.push_back(std::move(value));
    }

private:
    void Reindex()
    {
        index_.clear();
        for (size_t i = 0; i < keys.size(); ++i)
            index_.insert(keys[i].name.toCaseFolded(), i);
    }

    QHash<QString, size_t> index_;
};

QString RootPrefix(HKEY root)
{
    return RootKeyName(root);
}

Store LoadStore(const QString& file)
{
    Store store;
    // Raising here keeps ChangeStore from taking an unreadable file for an empty one and saving
    // over it.
    if (!store.Load(file))
        throw ERegistryException(QStringLiteral("Cannot read the key store %1").arg(file));
    return store;
}

// The store's lock: an flock on a side file, which the system drops when its holder dies, so a
// crashed writer never leaves the store locked.
class StoreLock {
public:
    explicit StoreLock(const QString& storeFile)
    {
        const QByteArray path = QFile::encodeName(storeFile + QStringLiteral(".lock"));
        // A side file, because QSaveFile puts a new file in the store's place and a lock on the
        // store would stay with the old one. O_CLOEXEC keeps a program started meanwhile from
        // inheriting the descriptor and holding the lock on.
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            throw ERegistryException(QStringLiteral("Cannot lock the key store %1").arg(storeFile));
        QElapsedTimer timer;
        timer.start();
        // Tries again every 2 ms for about 10 seconds while another holder has the lock or a
        // signal interrupts; other errors end the wait at once.
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || timer.elapsed() > 10000) {
                ::close(fd_);
                throw ERegistryException(QStringLiteral("The key store %1 is locked").arg(storeFile));
            }
            ::usleep(2000);
        }
    }
    // Closing the descriptor releases the lock. The class is not copyable because a second
    // destructor would close the same number again.
    ~StoreLock() { ::close(fd_); }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

// Read, change and write the store under the store's lock.
template <typename F>
bool ChangeStore(const QString& file, F&& change)
{
    // The folder must exist before the lock file can be created in it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!SettingsFileUsable(file))
        throw ERegistryException(QStringLiteral("Cannot write the key store %1").arg(file));
    StoreLock lock(file);
    // Loaded only once the lock is held, so changes another writer has just saved are included and
    // not overwritten.
    Store store = LoadStore(file);
    // A callback returns false when it changed nothing; the file is then left untouched and the
    // caller gets false.
    if (!change(store))
        return false;
    // QSaveFile collects the text in a temporary file, so an error before the commit leaves the
    // old store in place.
    QSaveFile out(file);
    const QByteArray bytes = store.Save();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !CommitSaveFile(out))
        throw ERegistryException(QStringLiteral("Cannot write the key store %1").arg(file));
    return true;
}

} // namespace

QString RootKeyName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_PERFORMANCE_DATA: return QStringLiteral("HKEY_PERFORMANCE_DATA");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case HKEY_DYN_DATA: return QStringLiteral("HKEY_DYN_DATA");
    // The empty name is what FullKey recognises as an invalid root.
    default: return {};
    }
}

TRegistry::TRegistry() : TRegistry(UserConfigFolder() + QStringLiteral("registry.reg")) {}

TRegistry::TRegistry(QString storeFile) : storeFile_(std::move(storeFile)) {}

void TRegistry::SetRootKey(HKEY root)
{
    // The open path belonged to the old root and must not be applied to the new one.
    CloseKey();
    root_ = root;
}

// Relative names extend the open key, while a leading backslash starts from the root. With
// Software\Glint open, "Recent" gives Software\Glint\Recent and "\Other" gives Other.
QString TRegistry::Resolve(const QString& key) const
{
    if (key.startsWith(u'\\') || !open_ || currentPath_.isEmpty())
        return Store::Normalize(key);
    return Store::Normalize(currentPath_ + u'\\' + key);
}

// Raises for an unknown root, so callers that compute the full name first fail before the store is
// touched.
QString TRegistry::FullKey(const QString& path) const
{
    const QString root = RootPrefix(root_);
    if (root.isEmpty())
        throw ERegistryException(QStringLiteral("Invalid root key %1").arg(root_, 0, 16));
    return path.isEmpty() ? root : root + u'\\' + path;
}

// The root itself always opens, stored or not. The members change only at the end, so a failed or
// refused opening leaves the earlier key open.
bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QString path = Resolve(key);
    const QString full = FullKey(path);
    if (!path.isEmpty() && !LoadStore(storeFile_).Exists(full)) {
        if (!canCreate)
            return false;
        ChangeStore(storeFile_, [&](Store& s) {
            // Another process may have created the key since the check above; Ensure then finds it
            // and adds no second one.
            s.Ensure(full);
            return true;
        });
    }
    currentPath_ = path;
    open_ = true;
    readOnly_ = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key)
{
    if (!OpenKey(key, false))
        return false;
    // Set after OpenKey, which clears the flag.
    readOnly_ = true;
    return true;
}

void TRegistry::CloseKey()
{
    open_ = false;
    readOnly_ = false;
    currentPath_.clear();
}

bool TRegistry::DeleteKey(const QString& key)
{
    const QString path = Resolve(key);
    if (path.isEmpty())
        return false; // a root key cannot be deleted
    const QString full = FullKey(path);
    return ChangeStore(storeFile_, [&](Store& s) { return s.RemoveTree(full); });
}

bool TRegistry::KeyExists(const QString& key) const
{
    const QString path = Resolve(key);
    return path.isEmpty() || LoadStore(storeFile_).Exists(FullKey(path));
}

// Child names are cut out of the full names of all keys below the open one, so a child shows up
// even when only something deeper is stored. With "Sub\X" and "Sub\Y" below the open key, Sub is
// listed once.
void TRegistry::GetKeyNames(QStringList& names) const
{
    names.clear();
    const QString full = FullKey(currentPath_);
    const QString prefix = full + u'\\';
    QSet<QString> seen;
    Store store = LoadStore(storeFile_);
    for (const Key& k : store.keys) {
        if (!k.name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString child = k.name.mid(prefix.size()).section(u'\\', 0, 0);
        // Spellings that differ only in case count as one child; the first one met is listed.
        if (!seen.contains(child.toCaseFolded())) {
            seen.insert(child.toCaseFolded());
            names.append(child);
        }
    }
}

bool TRegistry::ValueExists(const QString& name) const
{
    return GetDataType(name) != TRegDataType::rdUnknown;
}

// A missing key and a missing value both give rdUnknown, the answer ValueExists tests for.
TRegDataType TRegistry::GetDataType(const QString& name) const
{
    Store store = LoadStore(storeFile_);
    Key* key = store.Find(FullKey(currentPath_));
    Value* v = key ? Store::FindValue(*key, name) : nullptr;
    return v ? v->type : TRegDataType::rdUnknown;
}

void TRegistry::GetValueNames(QStringList& names) const
{
    names.clear();
    Store store = LoadStore(storeFile_);
    if (Key* key = store.Find(FullKey(currentPath_)))
        for (const Value& v : key->values)
            names.append(v.name);
}

// A missing value reads as an empty string, whereas ReadInteger raises for one; a value of another
// type raises in both.
QString TRegistry::ReadString(const QString& name) const
{
    Store store = LoadStore(storeFile_);
    Key* key = store.Find(FullKey(currentPath_));
    Value* v = key ? Store::FindValue(*key, name) : nullptr;
    if (!v)
        return {};
    if (v->type != TRegDataType::rdString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->text;
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    if (readOnly_)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    const QString full = FullKey(currentPath_);
    ChangeStore(storeFile_, [&](Store& s) {
        // Ensure creates the key again if it was removed after it was opened.
        Store::SetValue(s.Ensure(full), Value{name, TRegDataType::rdString, value, 0});
        return true;
    });
}

int TRegistry::ReadInteger(const QString& name) const
{
    Store store = LoadStore(storeFile_);
    Key* key = store.Find(FullKey(currentPath_));
    Value* v = key ? Store::FindValue(*key, name) : nullptr;
    if (!v)
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (v->type != TRegDataType::rdInteger)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    // The bits are stored unsigned and turned back here: -1 is kept as dword:ffffffff and reads as
    // -1.
    return int32_t(v->dword);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    if (readOnly_)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    const QString full = FullKey(currentPath_);
    ChangeStore(storeFile_, [&](Store& s) {
        Store::SetValue(s.Ensure(full), Value{name, TRegDataType::rdInteger, {}, uint32_t(value)});
        return true;
    });
}

// False when the key is read-only, missing or has no such value; in none of these cases is the
// file rewritten.
bool TRegistry::DeleteValue(const QString& name)
{
    if (readOnly_)
        return false;
    const QString full = FullKey(currentPath_);
    return ChangeStore(storeFile_, [&](Store& s) {
        Key* key = s.Find(full);
        if (!key)
            return false;
        return std::erase_if(key->values, [&](const Value& v) {
                   return v.name.compare(name, Qt::CaseInsensitive) == 0;
               }) > 0;
    });
}

} // namespace glint
