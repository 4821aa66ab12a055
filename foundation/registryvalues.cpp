/*
 * Reads and writes single settings, either in the registry or in ini files, and restores the start
 * position of a file dialog from a saved path. Registry calls go through Locate, which finds the
 * root and cuts the path into key and value name before a TRegistry is opened. The functions for
 * the program's own ini file take its name from GetExeIniFileName, so reading and writing meet in
 * the same place. Binary blocks are stored in ini files as hexadecimal text.
 */
#include "foundation/registryvalues.h"
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "platform/userfolder.h"

#include <QFileInfo>
#include <cctype>
#include <cstring>

namespace glint {

namespace {

struct RootName {
    const char* name;
    HKEY key;
};
const RootName kRoots[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},   {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE}, {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA}, {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
};

// Resolves the root and splits the path; false when there is no root to use.
bool Locate(HKEY& root, const QString& path, QString& key, QString& valueName)
{
    // Works on a copy because ParseRegRoot cuts the root name off. With a root already given, the
    // path is taken as relative to it and is not searched for a root name.
    QString p = path;
    if (root == 0)
        ParseRegRoot(p, root);
    if (root == 0)
        return false;
    SplitRegPath(p, key, valueName);
    return true;
}

} // namespace

bool ParseRegRoot(QString& path, HKEY& root)
{
    const QString upper = path.toUpper();
    for (const RootName& r : kRoots)
        if (upper.startsWith(QLatin1String(r.name))) {
            root = r.key;
            // The extra 1 removes the backslash after the name. The match ignores case, so
            // "hkey_current_user\Software\App\Size" leaves "Software\App\Size".
            path.remove(0, qsizetype(std::strlen(r.name)) + 1);
            return true;
        }
    return false;
}

void SplitRegPath(const QString& path, QString& key, QString& valueName)
{
    const qsizetype i = path.lastIndexOf(u'\\');
    // The key keeps its trailing backslash: "Software\App\Size" splits into "Software\App\" and
    // "Size". Without a backslash the key is empty and the whole text is the value name.
    key = i < 0 ? QString() : path.left(i + 1);
    valueName = path.mid(i + 1);
}

QString ReadRegString(HKEY root, const QString& path)
{
    QString key, name;
    if (!Locate(root, path, key, name))
        return {};
    TRegistry reg;
    reg.SetRootKey(root);
    // A key that cannot be opened reads as an empty string, whereas WriteRegString raises an
    // exception in that case.
    if (!reg.OpenKeyReadOnly(u'\\' + key))
        return {};
    return reg.ReadString(name);
}

void WriteRegString(HKEY root, const QString& path, const QString& text)
{
    QString key, name;
    if (!Locate(root, path, key, name))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(path));
    TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKey(u'\\' + key, true))
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    reg.WriteString(name, text);
}

void DeleteRegValue(HKEY root, const QString& path)
{
    QString key, name;
    if (!Locate(root, path, key, name))
        return;
    TRegistry reg;
    reg.SetRootKey(root);
    // The second argument forbids creating the key, so deleting from a missing key leaves nothing
    // behind.
    if (reg.OpenKey(u'\\' + key, false))
        reg.DeleteValue(name);
}

QString GetAppDataFolder()
{
    return UserConfigHome();
}

QString GetExeIniFileName()
{
    QString name = GetAppExeName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last extension goes, so "tool.v2.exe" becomes "tool.v2". A dot in first place is
    // kept, as cutting there would leave no name.
    if (dot > 0)
        name.truncate(dot);
    if (name.isEmpty())
        name = QStringLiteral("glintmark");
    return UserConfigFolder() + name + QStringLiteral(".ini");
}

void WriteExeIniString(const QString& section, const QString& key, const QString& text)
{
    // The folder has to be ensured before the ini file in it is written.
    EnsureUserConfigFolder();
    TIniFile ini(GetExeIniFileName());
    ini.WriteString(section, key, text);
}

QString ReadExeIniString(const QString& section, const QString& key, const QString& def)
{
    return ReadIniFileString(GetExeIniFileName(), section, key, def);
}

QString ReadIniFileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& def)
{
    TIniFile ini(fileName);
    return ini.ReadString(section, key, def);
}

void WriteIniHex(TCustomIniFile& ini, const QString& section, const QString& key, const void* block, int n)
{
    // A negative n is stored as an empty text. The bytes 10 and 255 become "0AFF".
    const QByteArray bytes(static_cast<const char*>(block), n < 0 ? 0 : n);
    ini.WriteString(section, key, QString::fromLatin1(bytes.toHex().toUpper()));
}

bool ReadIniHex(TCustomIniFile& ini, const QString& section, const QString& key, void* block, int n,
                bool zeroOnError)
{
    if (n < 0)
        return false;
    const QString text = ini.ReadString(section, key, QString());
    // Each byte takes two digits. A missing key or a text of another length returns here with the
    // block untouched.
    if (text.size() != qsizetype(n) * 2)
        return false;
    // Decoding goes into a buffer first, so a bad digit halfway through cannot leave the block
    // partly overwritten.
    QByteArray decoded(n, '\0');
    for (int i = 0; i < n; ++i) {
        bool ok = false;
        const QStringView pair = QStringView(text).mid(qsizetype(i) * 2, 2);
        const bool digits = isxdigit(pair[0].unicode()) && pair[0].unicode() < 0x80 &&
                            isxdigit(pair[1].unicode()) && pair[1].unicode() < 0x80;
        // A pair that fails the digit test leaves ok false and so takes the same error path as a
        // failed conversion.
        const uint v = digits ? pair.toUInt(&ok, 16) : 0;
        if (!ok) {
            if (zeroOnError)
                std::memset(block, 0, size_t(n));
            return false;
        }
        decoded[i] = char(v);
    }
    if (n > 0)
        std::memcpy(block, decoded.constData(), size_t(n));
    return true;
}

void RestoreLastPath(const QString& iniFileName, const QString& section, const QString& key,
                     TFileDialogStart& dialog)
{
    const QString path = ReadIniFileString(iniFileName, section, key, QString());
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A file that still exists is preselected, and InitialDir is left alone.
    if (info.exists() && !info.isDir()) {
        dialog.FileName = path;
        return;
    }
    // Otherwise the path may itself be a folder, or a file that is gone, in which case its parent
    // folder is tried. If that is no folder either, the dialog stays unchanged.
    QString folder = RemoveBackslash(path);
    if (!QFileInfo(folder).isDir())
        folder = ExtractFileDir(folder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.InitialDir = folder;
}

} // namespace glint
