// Folder icons (desktop.ini) and drive-root icons (Autorun.inf and the DriveIcons key).
#include "wincustom/model/customizeicons_model.h"

#include "foundation/registryvalues.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/streams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace glint {

namespace {
const QString kShellClassInfo = QStringLiteral(".ShellClassInfo");
const QString kAutoRun = QStringLiteral("AutoRun");
// The root name is part of the text, so ParseRegRoot or DeleteRegKey must split it off before use.
// The trailing backslash lets the drive letter be appended directly.
const QString kDriveIconsKey =
    QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\DriveIcons\\");
constexpr qint64 kMaxIconFile = 64 * 1024 * 1024;
constexpr int kMarks = faReadOnly | faHidden | faSystem;

// A lone "/" survives, since stripping it would leave an empty path.
QString WithoutSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}
QString BareName(const QString& file) { return file.mid(file.lastIndexOf(QLatin1Char('/')) + 1); }
// Keeps the trailing slash, so the result compares directly with a folder path ending in one; a
// bare name gives an empty string.
QString FolderPart(const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('/')) + 1); }

// The size is checked before reading, so an oversized file is never loaded; a file of exactly the
// limit is accepted. Directories are refused like files that cannot be opened.
QByteArray ReadBounded(const QString& file, qint64 limit) {
    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(file));
    const qint64 size = f.size();
    if (size > limit) throw EFOpenError(QStringLiteral("File is too large: %1").arg(file));
    return f.read(size);
}

// desktop.ini and Autorun.inf as Windows reads them: in its 8-bit page. A new file (or one of
// plain ASCII) is written as the 8-bit text of our files (Windows-1252 where it holds the text)
// with CRLF line ends; one in UTF-8 or the 8-bit page
// keeps its encoding and every line nobody edits.
class TShellIni {
public:
    // Loads the file at once and throws if it exists but cannot be read or is too large. Existed
    // records the state before Save may create the file, and callers use it later to decide
    // whether to hide a new one.
    explicit TShellIni(const QString& file) : file_(file), ini_(file) {
        Existed = QFileInfo::exists(file);
        const QByteArray bytes = Existed ? ReadBounded(file, TCustomIniFile::MaxFileSize) : QByteArray();
        for (char c : bytes)
            if (uchar(c) >= 0x80) ascii_ = false;
        ini_.LoadFromBytes(bytes);
    }
    TMemIniFile& Ini() { return ini_; }
    void Save() {
        QByteArray bytes = ini_.ToBytes();
        // An empty or missing file has no byte of 0x80 or above, so it counts as ASCII and its new
        // text is converted here. Other files are written as ToBytes returns them.
        if (ascii_)
            bytes = ToFileText(QString::fromUtf8(bytes));
        SaveBytesToFile(file_, bytes);
    }
    bool Existed = false;

private:
    QString file_;
    TMemIniFile ini_;
    bool ascii_ = true;
};

// Clears the read-only, hidden and system marks of an existing file while it is written and puts
// them back afterwards.
class TUnmarked {
public:
    // Keep this object in a scope that covers the write: the destructor restores the marks even if
    // the save throws. A file that did not exist is not touched.
    TUnmarked(TWinServices& services, const QString& file, bool existed) : services_(services), file_(file) {
        if (!existed) return;
        attributes_ = services_.GetAttributes(file);
        if (attributes_ & kMarks) {
            services_.SetAttributes(file, attributes_ & ~kMarks);
            cleared_ = true;
        }
    }
    ~TUnmarked() {
        if (cleared_) services_.SetAttributes(file_, attributes_);
    }

private:
    TWinServices& services_;
    QString file_;
    int attributes_ = 0;
    bool cleared_ = false;
};

// Adds the hidden mark to whatever marks the file already has.
void Hide(TWinServices& services, const QString& file) {
    services.SetAttributes(file, services.GetAttributes(file) | faHidden);
}

// The Windows rule for a drive's default icon: its type's shell icon.
int DriveShellIcon(int type) {
    switch (type) {
    case 2: return 7;
    case 3: return 8;
    case 4: return 9;
    case 5: return 11;
    case 6: return 12;
    default: return 10;
    }
}
} // namespace

// These base versions describe a system without drives, file marks or short names. An empty
// DriveRoot stands for "no such drive", and an empty ShortName makes MakeFolderIconFileName use
// the plain name.
QString TWinServices::DriveRoot(QChar) const { return {}; }
int TWinServices::DriveType(QChar) const { return 0; }
int TWinServices::GetAttributes(const QString&) { return 0; }
void TWinServices::SetAttributes(const QString&, int) {}
QString TWinServices::ShortName(const QString&) const { return {}; }

// Accepts "c:", "C:\" and "C:/", and passes the letter on in upper case; "C:\data" is too long and
// gives an empty string. Callers append file names directly to a root, so the one DriveRoot
// returns must end in a slash.
QString TCustomIconsModel::DriveRootOf(const QString& folder) const {
    const QString text = folder.trimmed();
    if (text.size() < 2 || text.size() > 3 || !text[0].isLetter() || text[1] != QLatin1Char(':')) return {};
    if (text.size() == 3 && text[2] != QLatin1Char('\\') && text[2] != QLatin1Char('/')) return {};
    return services_.DriveRoot(text[0].toUpper());
}

// Returns a drive root as typed, merely trimmed, so that later IsDriveRoot checks still recognize
// it. Other folders must exist and come back without trailing slashes.
QString TCustomIconsModel::CheckFolder(const QString& folder) const {
    const QString text = folder.trimmed();
    if (IsDriveRoot(text)) return text;
    const QString path = WithoutSlash(text);
    // A relative text would name a folder below wherever the program was started.
    if (!path.startsWith(QLatin1Char('/')) || !QFileInfo(path).isDir())
        throw Exception(QStringLiteral("Folder not found: %1").arg(path));
    return path;
}

void TCustomIconsModel::CheckNotSystemFolder(const QString& folder) const {
    const QString drive = DriveRootOf(folder);
    const QString ini = (drive.isEmpty() ? WithoutSlash(folder.trimmed()) + u'/' : drive) + QStringLiteral("desktop.ini");
    if (!ini.startsWith(QLatin1Char('/')) || !QFileInfo(ini).isFile()) return;
    TShellIni file(ini);
    // The mere presence of one of these keys is enough; its value is not looked at.
    for (const char* key : {"UICLSID", "CLSID2", "CLSID"})
        if (file.Ini().ValueExists(kShellClassInfo, QLatin1String(key)))
            throw Exception(QStringLiteral("It's a system folder. Customize it with other tabsheets"));
}

// Takes the user's replacement for shell icon n from the registry, and falls back to icon n of
// shell32.dll when the entry is missing or names a file that does not exist.
TIconLocation TCustomIconsModel::GetShellIconLocation(int n) {
    TIconLocation at = ParseIconLocation(
        ReadValue(HKEY_LOCAL_MACHINE,
                  QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons"),
                  QString::number(n)),
        services_);
    if (!IconFileExists(at.File)) at = {services_.SystemFolder() + QStringLiteral("shell32.dll"), n};
    return at;
}

// The counterpart of SetFolderIcon: a bare name in desktop.ini is taken as lying in the folder
// itself. File stays empty when no icon is set, and Exists tells whether the named file is there.
// An unreadable desktop.ini throws.
TFolderIconLocation TCustomIconsModel::GetFolderIconLocation(const QString& folder) {
    const QString text = folder.trimmed();
    if (IsDriveRoot(text)) return GetDriveIconLocation(text[0].toUpper());
    TFolderIconLocation result;
    const QString dir = WithoutSlash(text) + u'/';
    const QString ini = dir + QStringLiteral("desktop.ini");
    // A relative text names no folder here (never one below the current folder).
    if (dir.startsWith(QLatin1Char('/')) && QFileInfo(ini).isFile()) {
        TShellIni file(ini);
        QString name = ExpandShellVars(file.Ini().ReadString(kShellClassInfo, QStringLiteral("IconFile"), {}),
                                       services_.WindowsFolder());
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) name = dir + name;
        result.File = name;
        result.Index = file.Ini().ReadInteger(kShellClassInfo, QStringLiteral("IconIndex"), 0);
    }
    result.Exists = IconFileExists(result.File);
    return result;
}

// Autorun.inf takes precedence over the DriveIcons key, which is consulted when the file is
// missing, unreadable or has no icon entry.
TFolderIconLocation TCustomIconsModel::GetDriveIconLocation(QChar letter) {
    const QString root = services_.DriveRoot(letter);
    TFolderIconLocation result;
    QString entry;
    const QString autorun = root + QStringLiteral("Autorun.inf");
    if (!root.isEmpty() && QFileInfo(autorun).isFile()) {
        try {
            TShellIni file(autorun);
            entry = file.Ini().ReadString(kAutoRun, QStringLiteral("icon"), {});
        } catch (const std::exception&) {
            entry.clear();
        }
    }
    if (!entry.isEmpty()) {
        const TIconLocation at = ParseIconLocation(entry, services_);
        // A bare name belongs to the drive root. An empty one stays empty, because prefixing it
        // would turn the root folder into an icon file name.
        result.File = at.File.isEmpty() || at.File.contains(QLatin1Char('/')) ? at.File : root + at.File;
        result.Index = at.Index;
    } else {
        QString key = kDriveIconsKey + letter + QStringLiteral("\\DefaultIcon");
        HKEY hive = HKEY_LOCAL_MACHINE;
        ParseRegRoot(key, hive);
        const TIconLocation at = ParseIconLocation(ReadValue(hive, key, {}), services_);
        result.File = at.File;
        result.Index = at.Index;
    }
    result.Exists = IconFileExists(result.File);
    return result;
}

std::unique_ptr<TIcon> TCustomIconsModel::IconOrShell32First(const TIconLocation& at) {
    auto icon = ExtractIconFromFile(at.File, at.Index);
    return icon ? std::move(icon) : GetShell32FirstIcon();
}

std::unique_ptr<TIcon> TCustomIconsModel::GetFolderDefaultIcon() { return IconOrShell32First(GetShellIconLocation(3)); }

std::unique_ptr<TIcon> TCustomIconsModel::GetDriveDefaultIcon(QChar letter) {
    return IconOrShell32First(GetShellIconLocation(DriveShellIcon(services_.DriveType(letter))));
}

// A folder whose icon cannot be loaded shows the default folder icon. A drive gets its type's
// default when no icon is set, but the first shell32 icon when the one set fails to load.
std::unique_ptr<TIcon> TCustomIconsModel::GetFolderIcon(const QString& folder) {
    const TFolderIconLocation at = GetFolderIconLocation(folder);
    if (IsDriveRoot(folder)) {
        if (at.File.isEmpty()) return GetDriveDefaultIcon(folder.trimmed()[0].toUpper());
        return IconOrShell32First({at.File, at.Index});
    }
    if (auto icon = ExtractIconFromFile(at.File, at.Index)) return icon;
    return GetFolderDefaultIcon();
}

// Writes an icon file to the destination. An icon file is copied byte for byte and the index is
// ignored; from a library, the chosen icon is saved alone. False means that no usable icon was
// found, and the callers then refer to the source file instead.
bool TCustomIconsModel::CopyIconToFile(const QString& source, int index, const QString& destination) {
    const bool existed = QFileInfo::exists(destination);
    const int noted = existed ? services_.GetAttributes(destination) : 0;
    QByteArray bytes;
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(source, kind, sub);
    if (kind == fkIcon) {
        // Read whole first: the destination may be the source itself.
        bytes = ReadBounded(source, kMaxIconFile);
    } else {
        TIconLibrary library;
        if (!IconFileExists(source) || !library.LoadFromFile(source)) return false;
        int position = -1;
        // A negative index is a name: -5 looks for "5". Widening to 64 bits first keeps the
        // negation of the smallest int from overflowing.
        if (index < 0) position = library.Icons.IndexOfName(QString::number(-qint64(index)));
        else if (index < library.GetCount()) position = index;
        if (position < 0 || !library.GetIcon(position) || library.GetIcon(position)->Images().Count() == 0) return false;
        TMemoryStream stream;
        library.GetIcon(position)->SaveToStream(stream);
        bytes = stream.Bytes();
    }
    if (existed) services_.SetAttributes(destination, 0);
    SaveBytesToFile(destination, bytes);
    if (existed) services_.SetAttributes(destination, noted);
    return QFileInfo::exists(destination);
}

// Builds the name from the whole path, walking from the last part upwards: without short names,
// "/data/My Docs" gives "data_my docs". The extension is not included.
QString TCustomIconsModel::MakeFolderIconFileName(const QString& folder) const {
    QString path = WithoutSlash(folder.trimmed());
    QString name;
    while (path.size() > 1) {
        if (!name.isEmpty()) name.prepend(QLatin1Char('_'));
        const QString shortName = services_.ShortName(path);
        name.prepend(shortName.isEmpty() ? BareName(path) : shortName);
        path = WithoutSlash(FolderPart(path));
    }
    name = name.toLower();
    // Folder, name and extension are kept near 260 characters: a folder of 100 and a name of 200
    // leave 156 for the name. The second limit counts UTF-8 bytes, so 100 characters of three
    // bytes each are cut to 83, which with the extension makes 253 bytes.
    const qsizetype length = WithoutSlash(folder.trimmed()).size();
    if (name.size() + length + 4 >= 260) name.truncate(std::max<qsizetype>(1, 256 - length));
    // The file system's own limit on one name, ".ico" included.
    while (name.size() > 1 && (name + QStringLiteral(".ico")).toUtf8().size() > 255) name.chop(1);
    return name;
}

// An empty file name means reset, and drive roots go to SetDriveIcon. For a folder, the icon is
// copied if asked, then desktop.ini is written, and finally the folder and the new file are
// marked.
void TCustomIconsModel::SetFolderIcon(const QString& folderText, const QString& fileIn, int indexIn, bool copy) {
    if (fileIn.isEmpty()) {
        ResetFolderIcon(folderText);
        return;
    }
    if (IsDriveRoot(folderText)) {
        SetDriveIcon(folderText.trimmed()[0].toUpper(), fileIn, indexIn, copy);
        return;
    }
    const QString folder = CheckFolder(folderText);
    const QString dir = folder + u'/';
    const QString ini = dir + QStringLiteral("desktop.ini");
    QString file = fileIn;
    int index = indexIn;
    if (copy) {
        const QString destination = dir + MakeFolderIconFileName(folder) + QStringLiteral(".ico");
        // Must be asked before the copy creates the file. A new copy is hidden, while one that is
        // overwritten keeps the marks it had.
        const bool existed = QFileInfo::exists(destination);
        // When the copy returns false, file and index still name the original source, and
        // desktop.ini points there.
        if (CopyIconToFile(file, index, destination)) {
            file = BareName(destination);
            index = 0;
            if (!existed) Hide(services_, destination);
        }
    }
    // Paths compare exactly: two names differing in case are two folders here.
    if (FolderPart(file) == dir) file = BareName(file);
    TShellIni desktop(ini);
    {
        TUnmarked unmarked(services_, ini, desktop.Existed);
        TMemIniFile& d = desktop.Ini();
        d.WriteString(kShellClassInfo, QStringLiteral("IconFile"), file);
        d.WriteInteger(kShellClassInfo, QStringLiteral("IconIndex"), index);
        // A value already present is respected.
        if (!d.ValueExists(kShellClassInfo, QStringLiteral("ConfirmFileOp")))
            d.WriteInteger(kShellClassInfo, QStringLiteral("ConfirmFileOp"), 0);
        d.WriteString(kShellClassInfo, QStringLiteral("OriginalIcon"), QStringLiteral("%"));
        desktop.Save();
    }
    // Windows reads desktop.ini just for folders carrying a mark: read-only here, or system when
    // win98_ is set.
    const int attributes = services_.GetAttributes(folder);
    if (win98_) services_.SetAttributes(folder, (attributes | faSystem) & ~faReadOnly);
    else services_.SetAttributes(folder, attributes | faReadOnly);
    // Comes after the block because TUnmarked has nothing to restore for a new file, so the hidden
    // mark is set separately.
    if (!desktop.Existed) Hide(services_, ini);
}

// Without a desktop.ini nothing changes, not even the folder's marks. Otherwise the two icon keys
// are removed and the rest of the file stays.
void TCustomIconsModel::ResetFolderIcon(const QString& folderText) {
    if (IsDriveRoot(folderText)) {
        ResetDriveIcon(folderText.trimmed()[0].toUpper());
        return;
    }
    const QString folder = CheckFolder(folderText);
    const QString ini = folder + QStringLiteral("/desktop.ini");
    if (!QFileInfo::exists(ini)) return;
    TShellIni desktop(ini);
    {
        TUnmarked unmarked(services_, ini, true);
        desktop.Ini().DeleteKey(kShellClassInfo, QStringLiteral("IconFile"));
        desktop.Ini().DeleteKey(kShellClassInfo, QStringLiteral("IconIndex"));
        desktop.Save();
    }
    const int attributes = services_.GetAttributes(folder);
    services_.SetAttributes(folder, attributes & ~(win98_ ? faSystem | faReadOnly : faReadOnly));
}

// With root 0 the path must start with a root name, which ParseRegRoot splits off; if that fails,
// nothing is deleted.
void TCustomIconsModel::DeleteRegKey(HKEY root, const QString& path) {
    QString key = path;
    if (root == 0 && !ParseRegRoot(key, root)) return;
    // An empty path would address the root itself.
    if (key.isEmpty()) return;
    if (key.endsWith(QLatin1Char('\\'))) key.chop(1);
    reg_.CloseKey();
    reg_.SetRootKey(root);
    reg_.DeleteKey(key);
}

// Stores the icon in two places: Autorun.inf on the drive, as far as it can be written, and the
// DriveIcons key. A failed write to the key reaches the caller.
void TCustomIconsModel::SetDriveIcon(QChar letter, const QString& fileIn, int indexIn, bool copy) {
    const QString root = services_.DriveRoot(letter);
    if (root.isEmpty()) throw Exception(QStringLiteral("Folder not found: %1").arg(QString(letter) + u':'));
    const QString autorun = root + QStringLiteral("Autorun.inf");
    QString file = fileIn;
    int index = indexIn;
    // A failed copy does not stop the change: the original file is used, and the message is shown
    // at the end, once the icon is set.
    QString copyError;
    if (copy) {
        const QString destination = root + QStringLiteral("AutoRun") + letter + QStringLiteral(".ico");
        const bool existed = QFileInfo::exists(destination);
        try {
            if (CopyIconToFile(file, index, destination)) {
                file = BareName(destination);
                index = 0;
                if (!existed) Hide(services_, destination);
            }
        } catch (const std::exception& e) {
            copyError = QString::fromUtf8(e.what());
        }
    }
    // The root must match exactly, slash included. The bare name keeps the entry in Autorun.inf
    // valid wherever the drive is mounted.
    if (FolderPart(file) == root) file = BareName(file);
    const QString entry = file + u',' + QString::number(index);
    const QString key = kDriveIconsKey + letter;
    try {
        TShellIni inf(autorun);
        {
            TUnmarked unmarked(services_, autorun, inf.Existed);
            inf.Ini().WriteString(kAutoRun, QStringLiteral("icon"), entry);
            inf.Save();
        }
        // The new file is read back and hidden only if the entry really arrived.
        if (!inf.Existed && TShellIni(autorun).Ini().ReadString(kAutoRun, QStringLiteral("icon"), {}) == entry)
            Hide(services_, autorun);
        DeleteRegKey(0, key);
    } catch (const std::exception&) {
        // The drive may be read-only; its key below still carries the icon.
    }
    QString path = key + QStringLiteral("\\DefaultIcon");
    HKEY hive = HKEY_LOCAL_MACHINE;
    ParseRegRoot(path, hive);
    // The registry has no folder of its own to resolve a bare name, so the root is put in front:
    // for drive D, "AutoRunD.ico,0" is stored behind the root of D.
    WriteValue(hive, path, {}, file.contains(QLatin1Char('/')) ? entry : root + entry);
    if (!copyError.isEmpty() && ShowMessageHook) ShowMessageHook(copyError);
}

void TCustomIconsModel::ResetDriveIcon(QChar letter) {
    const QString root = services_.DriveRoot(letter);
    if (root.isEmpty()) return;
    const QString autorun = root + QStringLiteral("Autorun.inf");
    if (QFileInfo::exists(autorun)) {
        TShellIni inf(autorun);
        TUnmarked unmarked(services_, autorun, true);
        inf.Ini().DeleteKey(kAutoRun, QStringLiteral("icon"));
        // Only the entry this tool writes goes; a file left with nothing else is deleted.
        bool empty = true;
        // Blank lines and section headings do not count as content: a file with just "[AutoRun]"
        // is deleted, while one with an "open=" line or a comment is saved.
        for (const QByteArray& line : inf.Ini().ToBytes().split('\n')) {
            const QByteArray t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith('[')) empty = false;
        }
        if (empty) QFile::remove(autorun);
        else inf.Save();
    }
    // Also done when there is no Autorun.inf, since the icon may have been set in the registry
    // alone.
    DeleteRegKey(0, kDriveIconsKey + letter);
}

// Validates first, so that a missing folder or a system folder throws before anything is written.
void TCustomIconsModel::ApplyFolderIcon() {
    const QString text = FolderText.trimmed();
    if (text.isEmpty()) return;
    const QString folder = CheckFolder(text);
    CheckNotSystemFolder(folder);
    // Taken before the change for the comparison below. With copying on, a second icon lands under
    // the same file name with index 0, so equal locations can still mean a new picture.
    const TFolderIconLocation before = GetFolderIconLocation(folder);
    SetFolderIcon(folder, FolderIconFile, FolderIconIndex, CopyFolderIcon);
    const TFolderIconLocation after = GetFolderIconLocation(folder);
    // The same file rewritten in place, or the default restored: the cache would keep the old picture.
    if ((before.File == after.File && before.Index == after.Index) || (after.File.isEmpty() && after.File != before.File))
        RebuildIconCache();
    RefreshDesktop();
}

} // namespace glint
