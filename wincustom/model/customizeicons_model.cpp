// The icon table, icon locations and loading the listed items from the key store.
#include "wincustom/model/customizeicons_model.h"

#include "foundation/systeminfo.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/filekinds.h"
#include "platform/userfolder.h"

#include <QFileInfo>
#include <QHash>

namespace glint {

// Builds the list of shell icons that can be customized on the running Windows, with the current
// location, default location and picture of each. The constructor sets the version flags, which
// pick the table rows and the source of their defaults. LoadIconTable then reads locations through
// ReadValue, drops rows whose icon files do not exist and runs FilterIconTable. After that,
// DisplayIcon turns each location into an image through ParseIconLocation and LoadIconAt. The
// registry object is shared, so a ReadValue call closes whatever key was open. Failed reads come
// back as empty strings or null icons, so one bad entry does not stop the listing.
const QString DefaultMarker = QStringLiteral("#DEFAULT#");

namespace {
// Values here are named by the number after '#' in a row's Id: row "#3" reads the value "3".
const QString kShellIconsKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons");
// Holds one value per class row, named Id plus ValueName, so the full and empty recycle bin keep
// separate backups.
const QString kBackupKey = QStringLiteral("Software\\Brightvale\\CustomIcons\\DefaultIcons");
const QString kMyComputer = QStringLiteral("20D04FE0-3AEA-1069-A2D8-08002B30309D");
const QString kMyDocuments = QStringLiteral("450d8fba-ad25-11d0-98a8-0800361b1103");
const QString kRecycleBin = QStringLiteral("645FF040-5081-101B-9F08-00AA002F954E");
const QString kInternetExplorer = QStringLiteral("871C5380-42A0-1069-A2EA-08002B30309D");

// A lone "/" is kept, since stripping it would turn the root into an empty string. "C:/Windows//"
// gives "C:/Windows".
QString NoTrailingSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return folder;
}
} // namespace

// Id, ValueName, Caption, Suffix, Tab, OsMask
const TCustomIconRow CustomIconRows[50] = {
    {"20D04FE0-3AEA-1069-A2D8-08002B30309D", "", "My Computer", "", "D", 0x30},
    {"208D2C60-3AEA-1069-A2D7-08002B30309D", "", "Network Neighborhood", "", "D", 0x20},
    {"645FF040-5081-101B-9F08-00AA002F954E", "full", "Recycle", "(Full)", "D", 0x30},
    {"645FF040-5081-101B-9F08-00AA002F954E", "empty", "Recycle", "(Empty)", "D", 0x30},
    {"450d8fba-ad25-11d0-98a8-0800361b1103", "", "My Documents", "", "D", 0x30},
    {"85BBD920-42A0-1069-A2E4-08002B30309D", "", "My Briefcase", "", "D", 0x20},
    {"#34", "", "Desktop", "", "D", 0x30},
    {"21EC2020-3AEA-1069-A2DD-08002B30309D", "", "Control Panel", "", "D", 0x30},
    {"2227A280-3AEA-1069-A2DE-08002B30309D", "", "Printers", "", "D", 0x30},
    {"FF393560-C2A7-11CF-BFF4-444553540000", "", "History", "", "D", 0x20},
    {"00020D76-0000-0000-C000-000000000046", "", "", "", "D", 0x30},
    {"a4d92740-67cd-11cf-96f2-00aa00a11dd9", "", "Remote Network Access", "", "D", 0x30},
    {"992CFFA0-F557-101A-88EC-00DD010CCC48", "", "Dial Up Networking", "", "D", 0x30},
    {"FBF23B42-E3F0-101B-8488-00AA003E56F8", "", "Internet", "", "D", 0x30},
    {"871C5380-42A0-1069-A2EA-08002B30309D", "", "Internet Explorer", "", "D", 0x30},
    {"00028B00-0000-0000-C000-000000000046", "", "The Microsoft Network", "", "D", 0x20},
    {"#0", "", "Default Icon", "", "M", 0x30},
    {"#1", "", "Default Document", "", "M", 0x30},
    {"#2", "", "Application", "", "M", 0x30},
    {"#3", "", "Closed Folder", "", "M", 0x30},
    {"#4", "", "Open Folder", "", "M", 0x30},
    {"#28", "", "Sharing Overlay", "", "M", 0x30},
    {"#29", "", "Shortcut Overlay", "", "M", 0x30},
    {"#5", "", "Floppy Drive 5.25", "", "Dr", 0x30},
    {"#6", "", "Floppy Drive 3.5", "", "Dr", 0x30},
    {"#7", "", "Removeable Drive", "", "Dr", 0x30},
    {"#8", "", "Hard Drive", "", "Dr", 0x30},
    {"#9", "", "Network Drive", "", "Dr", 0x30},
    {"#10", "", "Network Drive (Offline)", "", "Dr", 0x30},
    {"#11", "", "CD-ROM Drive", "", "Dr", 0x20},
    {"#12", "", "RAM Drive", "", "Dr", 0x30},
    {"#40", "", "CD-Audio", "", "Dr", 0x20},
    {"#13", "", "All the Network", "", "M", 0x30},
    {"#14", "", "Network", "", "M", 0x30},
    {"#15", "", "Computer", "", "M", 0x30},
    {"#16", "", "Printer", "", "M", 0x30},
    {"#17", "", "Computers", "", "M", 0x20},
    {"#17", "", "My Network Places", "", "D", 0x10},
    {"#18", "", "Workgroup", "", "M", 0x30},
    {"#19", "", "Programs", "", "S", 0x20},
    {"#20", "", "Documents", "", "S", 0x20},
    {"#21", "", "Settings", "", "S", 0x20},
    {"#22", "", "Find", "", "S", 0x20},
    {"#23", "", "Help", "", "S", 0x20},
    {"#24", "", "Execute", "", "S", 0x20},
    {"#25", "", "Suspend", "", "S", 0x20},
    {"#26", "", "Laptop", "", "S", 0x20},
    {"#27", "", "Shut Down", "", "S", 0x20},
    {"#44", "", "Close Session", "", "S", 0x20},
    {"#36", "", "Program Group", "", "D", 0x30},
};

TWinServices::~TWinServices() = default;
QString TWinServices::WindowsFolder() const { return GetWindowsDir(); }
QString TWinServices::SystemFolder() const { return GetSystemDir(); }
QString TWinServices::UserFolder() const { return UserConfigFolder(); }
namespace {

// The program's own icon spacings: set by one opening of the window, read by the next.
struct TIconSpacings {
    // These values are what GetIconMetrics reports until SetIconMetrics is first called.
    int Horizontal = 75, Vertical = 75;
};
// The static is built on the first call and belongs to no services object, so a value set through
// one object is read back through another.
TIconSpacings& IconSpacings() {
    static TIconSpacings spacings;
    return spacings;
}

} // namespace

void TWinServices::GetIconMetrics(int& horizontal, int& vertical) {
    horizontal = IconSpacings().Horizontal;
    vertical = IconSpacings().Vertical;
}
void TWinServices::SetIconMetrics(int horizontal, int vertical) {
    IconSpacings().Horizontal = horizontal;
    IconSpacings().Vertical = vertical;
}

// The folder loses its trailing '/' first because the text brings its own separator: with "/w/",
// "%SystemRoot%\System32" becomes "/w\System32". Backslashes stay as they are; ParseIconLocation
// turns them afterwards.
QString ExpandShellVars(const QString& text, const QString& windowsFolder) {
    const QString folder = NoTrailingSlash(windowsFolder);
    QString result = text;
    result.replace(QStringLiteral("%WinDir%"), folder, Qt::CaseSensitive);
    result.replace(QStringLiteral("%SystemRoot%"), folder, Qt::CaseSensitive);
    // A folder without a drive letter, such as "/data/win", has nothing to offer here, so
    // "%SystemDrive%" stays in the text unexpanded.
    if (folder.size() >= 3 && folder[0].isLetter() && folder[1] == QLatin1Char(':') &&
        (folder[2] == QLatin1Char('\\') || folder[2] == QLatin1Char('/')))
        result.replace(QStringLiteral("%SystemDrive%"), folder.left(3), Qt::CaseSensitive);
    return result;
}

bool IconFileExists(const QString& file) {
    // QFileInfo would resolve a relative name against the current directory, so the result would
    // depend on where the program was started. An empty text ends here too.
    if (!file.startsWith(QLatin1Char('/'))) return false;
    const QFileInfo info(file);
    return info.exists() && info.isFile();
}

// The order of steps matters: index off, quotes off, variables expanded, slashes turned, then the
// folder search. With the Windows folder "/w/", "%SystemRoot%\System32\shell32.dll,-137" gives the
// file "/w/System32/shell32.dll" and index -137. Empty text gives an empty file and index -1.
TIconLocation ParseIconLocation(const QString& text, const TWinServices& services) {
    TIconLocation result;
    if (text.isEmpty()) return result;
    QString file = text;
    QString indexText;
    bool hasIndex = false;
    // Scanning from the end and stopping at a dot keeps a comma inside the name out of the index:
    // "/a,b.ico" has none, while "/a.dll,3" splits into "/a.dll" and "3".
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == QLatin1Char('.')) break;
        if (text[i] == QLatin1Char(',')) {
            indexText = text.mid(i + 1).trimmed();
            file = text.left(i);
            hasIndex = true;
            break;
        }
    }
    // Quotes can be tested only after the index is cut off, because in "\"x.dll\",2" the closing
    // quote is not the last character.
    if (file.size() > 2 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        file = file.mid(1, file.size() - 2);
    file = ExpandShellVars(file, services.WindowsFolder());
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Expansion has to come first, or a path starting with a variable would be taken for a
    // relative one. The folders must end in '/', as the name is simply appended. If neither holds
    // the file, the name stays relative and IconFileExists refuses it later.
    if (!file.isEmpty() && !file.startsWith(QLatin1Char('/'))) {
        const QString inSystem = services.SystemFolder() + file;
        const QString inWindows = services.WindowsFolder() + file;
        if (IconFileExists(inSystem)) file = inSystem;
        else if (IconFileExists(inWindows)) file = inWindows;
    }
    result.File = file;
    if (hasIndex) {
        bool ok = false;
        const int index = indexText.toInt(&ok, 10);
        // A comma followed by something that is no number gives -1, which ExtractIconFromFile
        // answers with null. A location without a comma means the first icon, index 0.
        result.Index = ok ? index : -1;
    } else {
        result.Index = 0;
    }
    return result;
}

TModuleCache::TModuleCache() = default;
TModuleCache::~TModuleCache() = default;

// Names are compared exactly, and a file is read at most once per cache. The cache owns the
// library, so the pointer is valid until the cache is destroyed; growth of the vector moves the
// owning pointers, not the libraries.
const TIconLibrary* TModuleCache::Get(const QString& file) {
    for (const auto& [name, module] : modules_)
        if (name == file) return module.get();
    auto module = std::make_unique<TIconLibrary>();
    try {
        if (!module->LoadFromFile(file)) module.reset();
    } catch (const std::exception&) {
        module.reset();
    }
    // A failed load is stored as null as well, so an unreadable module named by many rows is not
    // tried again for each of them.
    modules_.emplace_back(file, std::move(module));
    return modules_.back().second.get();
}

std::unique_ptr<TIcon> LoadIconAt(const QString& file, int index, bool fallbackToFirst, TModuleCache* modules) {
    // With the fallback, -1 means no icon, and DisplayIcon moves on to shell32.dll. Without it, -1
    // goes on to the lookup below as resource number 1.
    if (index == -1 && fallbackToFirst) return nullptr;
    if (!IconFileExists(file)) return nullptr;
    try {
        TFileKind kind = fkUnknown;
        int sub = 0;
        DetectFileKind(file, kind, sub);
        if (kind == fkIcon) {
            auto icon = std::make_unique<TIcon>();
            // An icon file holds a single icon, so the index plays no part here.
            if (icon->LoadFromFile(file) && icon->Images().Count() > 0) return icon;
            return nullptr;
        }
        if (kind != fkModule) return nullptr;
        // Serves callers without a cache. It must live until the icon has been copied, because the
        // library it holds goes away with it.
        TModuleCache once;
        const TIconLibrary* library = (modules ? modules : &once)->Get(file);
        if (!library) return nullptr;
        int position = -1;
        if (index < 0) {
            // Index -137 looks for the icon named "137". Widening to 64 bits before negating keeps
            // the smallest int from overflowing.
            const QString name = QString::number(-qint64(index));
            for (int i = 0; i < library->GetCount() && position < 0; ++i)
                if (library->Icons.Name(i) == name) position = i;
        } else if (index < library->GetCount()) {
            position = index;
        }
        // In a module of 10 icons, index 40 gives the first icon with the fallback and null
        // without it.
        if (position < 0 && fallbackToFirst && library->GetCount() > 0) position = 0;
        if (position < 0) return nullptr;
        const TIcon* found = library->GetIcon(position);
        if (!found || found->Images().Count() == 0) return nullptr;
        auto icon = std::make_unique<TIcon>();
        // The found icon belongs to the library, so the caller gets an object of its own that
        // outlives the cache.
        icon->Assign(found);
        return icon;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Suits display, where some picture is better than none. LoadStartIcon calls LoadIconAt without
// the fallback, so it gets null instead of a different icon.
std::unique_ptr<TIcon> ExtractIconFromFile(const QString& file, int index, TModuleCache* modules) {
    return LoadIconAt(file, index, true, modules);
}

// Works from the table row's caption, not from item.Caption, which may come from the key store;
// the name is thus the same whatever caption the system gives. "Recycle" with "(Full)" becomes
// "RecycleFull". The item's Row must be set.
QString SafeItemFileName(const TCustomIconFileInfo& item) {
    const QString text = QString::fromLatin1(item.Row->Caption) + QString::fromLatin1(item.Row->Suffix);
    QString stem;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            stem += c;
    }
    // A row without caption still needs a file of its own.
    return stem.isEmpty() ? QString::fromLatin1(item.Row->Id) : stem;
}

// Keeps a reference to the services, which must outlive the model. An empty storeFile selects the
// registry object's default store. With the default services, version 6.0 on NT, all four version
// flags stay false.
TCustomIconsModel::TCustomIconsModel(TWinServices& services, const QString& storeFile)
    : services_(services), reg_(storeFile.isEmpty() ? TRegistry() : TRegistry(storeFile)) {
    const int major = services_.MajorVersion(), minor = services_.MinorVersion();
    const bool nine = services_.PlatformId() == 1 && major == 4;
    if (nine) {
        const QString version =
            ReadValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                      QStringLiteral("Version"));
        if (version.isEmpty()) {
            // Without a version text the minor number decides: 4.0 is Windows 95, 4.10 is Windows
            // 98.
            win95_ = minor < 10;
            win98_ = minor >= 10 && minor < 90; // 90 is Millennium
        } else {
            // A version text takes precedence over the minor number; one that contains neither
            // "95" nor "98" leaves both flags false.
            win95_ = version.contains(QStringLiteral("95"));
            win98_ = version.contains(QStringLiteral("98"));
        }
    }
    nt5_ = IsNTPlatform() && major == 5;
    // XP also counts as NT 5, so code that treats it specially has to test xp_ within the nt5_
    // case. Version 5.2 sets nt5_ alone.
    xp_ = major == 5 && minor == 1;
}

// A missing key and a thrown exception both give an empty string, so callers cannot tell them from
// an empty value. The shared registry object is left closed, with its root changed to the one
// given; code that has a key open must reopen it after this call.
QString TCustomIconsModel::ReadValue(HKEY root, const QString& key, const QString& name) {
    try {
        reg_.CloseKey();
        reg_.SetRootKey(root);
        if (!reg_.OpenKeyReadOnly(key)) return {};
        QString value = reg_.ReadString(name);
        reg_.CloseKey();
        return value;
    } catch (const std::exception&) {
        // The exception may come after the key was opened, and the next reader expects it closed.
        reg_.CloseKey();
        return {};
    }
}

QString TCustomIconsModel::ClassKey(const TCustomIconRow& row) const {
    return QStringLiteral("Software\\Classes\\CLSID\\{%1}\\DefaultIcon").arg(QString::fromLatin1(row.Id));
}

// LoadIconTable uses this key in place of ClassKey on NT 5, for My Computer, My Documents and the
// Recycle Bin.
QString TCustomIconsModel::ExplorerKey(const TCustomIconRow& row) const {
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\{%1}\\DefaultIcon")
        .arg(QString::fromLatin1(row.Id));
}

QString TCustomIconsModel::ReadClassDefaultIcon(const TCustomIconRow& row) {
    const QString id = QString::fromLatin1(row.Id);
    QString value = ReadValue(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{%1}\\DefaultIcon").arg(id),
                              QString::fromLatin1(row.ValueName));
    // For this class, the command that opens the home page stands in when no default icon is
    // registered.
    if (value.isEmpty() && id == kInternetExplorer)
        value = ReadValue(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{%1}\\shell\\OpenHomePage\\Command").arg(id), {});
    return value;
}

// Fixed locations are tried first, then the XP ones, and the class key answers for the remaining
// rows. The variables are left in the text for ParseIconLocation to expand.
QString TCustomIconsModel::GetBuiltInClassDefaultIcon(const TCustomIconRow& row) {
    const QString id = QString::fromLatin1(row.Id);
    const QString valueName = QString::fromLatin1(row.ValueName);
    if (id == kMyDocuments) return QStringLiteral("%SystemRoot%\\System32\\mydocs.dll,0");
    // Both recycle bin rows share one Id, so ValueName tells them apart: "empty" is icon 31,
    // "full" is icon 32.
    if (id == kRecycleBin) {
        if (valueName == QLatin1String("empty")) return QStringLiteral("%SystemRoot%\\System32\\shell32.dll,31");
        if (valueName == QLatin1String("full")) return QStringLiteral("%SystemRoot%\\System32\\shell32.dll,32");
        return {};
    }
    if (id == QLatin1String("85BBD920-42A0-1069-A2E4-08002B30309D"))
        return QStringLiteral("%SystemRoot%\\System32\\syncui.dll,0");
    if (id == kMyComputer) return QStringLiteral("%SystemRoot%\\EXPLORER.EXE,0");
    if (xp_) {
        if (id == QLatin1String("21EC2020-3AEA-1069-A2DD-08002B30309D"))
            return QStringLiteral("%SystemRoot%\\System32\\shell32.dll,-137");
        if (id == QLatin1String("2227A280-3AEA-1069-A2DE-08002B30309D"))
            return QStringLiteral("%SystemRoot%\\System32\\shell32.dll,-138");
        // No index is given, which ParseIconLocation reads as 0.
        if (id == QLatin1String("992CFFA0-F557-101A-88EC-00DD010CCC48"))
            return QStringLiteral("%SystemRoot%\\System32\\netshell.dll");
        if (id == kInternetExplorer)
            return ReadValue(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Classes\\CLSID\\{%1}\\DefaultIcon").arg(id), {});
    }
    return ReadClassDefaultIcon(row);
}

// A stored backup wins over the class key, whose value may since have been replaced by a
// customized icon.
QString TCustomIconsModel::Win95Default(const TCustomIconRow& row) {
    const QString name = QString::fromLatin1(row.Id) + QString::fromLatin1(row.ValueName);
    QString value = ReadValue(HKEY_CURRENT_USER, kBackupKey, name);
    if (value.isEmpty()) {
        value = ReadClassDefaultIcon(row);
        // The first look keeps the class's own icon, before any change of ours overwrites it.
        if (!value.isEmpty()) {
            try {
                WriteValue(HKEY_CURRENT_USER, kBackupKey, name, value);
            } catch (const std::exception&) {
                // Listing goes on without the backup; the next look tries again.
            }
        }
    }
    return value;
}

void TCustomIconsModel::LoadIconTable() {
    // Rebuilding the list discards changes still pending in the old items, and pointers to those
    // items become invalid.
    IconItems.clear();
    // A row is listed when its OsMask shares this bit, so 0x30 rows appear either way. Id "#17"
    // has two rows: "My Network Places" (0x10) on XP and "Computers" (0x20) elsewhere.
    const int mask = xp_ ? 0x10 : 0x20;
    for (const TCustomIconRow& row : CustomIconRows) {
        if (!(row.OsMask & mask)) continue;
        auto item = std::make_unique<TCustomIconFileInfo>();
        item->Row = &row;
        const QString id = QString::fromLatin1(row.Id);
        if (id.startsWith(QLatin1Char('#'))) {
            const QString n = id.mid(1);
            item->Location = ReadValue(HKEY_LOCAL_MACHINE, kShellIconsKey, n);
            // Row "#3" defaults to "shell32.dll,3" in the system folder.
            item->DefaultLocation = services_.SystemFolder() + QStringLiteral("shell32.dll,") + n;
            item->Caption = QString::fromLatin1(row.Caption);
        } else {
            const bool explorer = nt5_ && (id == kMyComputer || id == kMyDocuments || id == kRecycleBin);
            // This reads the user's own setting; an empty result means the icon was not
            // customized, and the default is filled in below.
            item->Location = ReadValue(HKEY_CURRENT_USER, explorer ? ExplorerKey(row) : ClassKey(row),
                                       QString::fromLatin1(row.ValueName));
            // The first two cases cannot both hold, as win95_ needs major version 4 and nt5_ needs
            // 5. Other systems use the class key directly.
            if (win95_) item->DefaultLocation = Win95Default(row);
            else if (nt5_) item->DefaultLocation = GetBuiltInClassDefaultIcon(row);
            else item->DefaultLocation = ReadClassDefaultIcon(row);
            item->Caption = ReadValue(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{%1}").arg(id), {});
            if (item->Caption.isEmpty()) item->Caption = QString::fromLatin1(row.Caption);
        }
        // From here on Location equals DefaultLocation for an icon that has no setting of its own.
        if (item->Location.isEmpty()) item->Location = item->DefaultLocation;
        if (*row.Suffix) item->Caption += QLatin1Char(' ') + QString::fromLatin1(row.Suffix);
        // One existing file is enough: an item whose custom icon has vanished stays listed and can
        // still be set back to its default.
        if (IconFileExists(ParseIconLocation(item->Location, services_).File) ||
            IconFileExists(ParseIconLocation(item->DefaultLocation, services_).File))
            IconItems.push_back(std::move(item));
    }
    // Filtering comes before the pictures are loaded, so no icon is read for a row that is about
    // to go.
    FilterIconTable();
    // Each module is read once for the whole table.
    TModuleCache modules;
    // The cache ends with this function; the pictures stay valid because each is a copy of the
    // library's icon.
    for (const auto& item : IconItems) item->ListIcon = DisplayIcon(*item, &modules);
}

void TCustomIconsModel::FilterIconTable() {
    // Removes the first match only and returns at once, since erasing invalidates the iterator.
    auto removeFirst = [this](const char* id) {
        for (auto it = IconItems.begin(); it != IconItems.end(); ++it)
            if (qstrcmp((*it)->Row->Id, id) == 0) {
                IconItems.erase(it);
                return;
            }
    };
    for (const auto& item : IconItems) {
        if (QString::fromLatin1(item->Row->Id) != kInternetExplorer || item->Location.isEmpty()) continue;
        const QString path = ReadValue(HKEY_LOCAL_MACHINE,
            QStringLiteral("Software\\Microsoft\\Internet Explorer\\AdvancedOptions\\BROWSE\\IEONDESKTOP"),
            QStringLiteral("RegPath"));
        // The registered path is raised to upper case because the Id constant is in upper case and
        // contains() is case-sensitive. A match removes the separate "Internet" row.
        if (path.toUpper().contains(kInternetExplorer)) removeFirst("FBF23B42-E3F0-101B-8488-00AA003E56F8");
        // removeFirst may have erased from the vector this loop is walking, so the loop must not
        // take another step.
        break;
    }
    if (IsNTPlatform()) removeFirst("#44");
}

// The marker gives the default, an empty NewLocation means no pending change and gives the current
// location, and other text is the newly chosen location.
QString TCustomIconsModel::StartLocation(const TCustomIconFileInfo& item) const {
    if (item.NewLocation == DefaultMarker) return item.DefaultLocation;
    return item.NewLocation.isEmpty() ? item.Location : item.NewLocation;
}

// The last resort for display; it is null as well when shell32.dll is missing or unreadable.
std::unique_ptr<TIcon> TCustomIconsModel::GetShell32FirstIcon(TModuleCache* modules) const {
    return ExtractIconFromFile(services_.SystemFolder() + QStringLiteral("shell32.dll"), 0, modules);
}

std::unique_ptr<TIcon> TCustomIconsModel::LoadStartIcon(const TCustomIconFileInfo& item) const {
    // A colorized icon counts only while NewLocation names a file. Once the item is set to its
    // default or the change is cleared, a leftover PendingIcon is ignored.
    if (item.PendingIcon && item.NewLocation != DefaultMarker && !item.NewLocation.isEmpty()) {
        // The caller gets its own icon, so changing it does not alter the one waiting for Apply.
        auto copy = std::make_unique<TIcon>();
        copy->Assign(item.PendingIcon.get());
        return copy;
    }
    const TIconLocation at = ParseIconLocation(StartLocation(item), services_);
    return LoadIconAt(at.File, at.Index, false);
}

// Can still return null, when neither the item's location nor shell32.dll yields an icon.
std::unique_ptr<TIcon> TCustomIconsModel::DisplayIcon(const TCustomIconFileInfo& item,
                                                              TModuleCache* modules) const {
    std::unique_ptr<TIcon> icon;
    // The same test as in LoadStartIcon, so the call below takes its pending branch and reads no
    // file.
    if (item.PendingIcon && item.NewLocation != DefaultMarker && !item.NewLocation.isEmpty()) {
        icon = LoadStartIcon(item);
    } else {
        const TIconLocation at = ParseIconLocation(StartLocation(item), services_);
        icon = ExtractIconFromFile(at.File, at.Index, modules);
    }
    // The explicit move is needed because a named unique_ptr inside a conditional expression would
    // otherwise have to be copied.
    return icon ? std::move(icon) : GetShell32FirstIcon(modules);
}

// Relies on the user folder ending in '/' and keeps that form itself, so a file name can be
// appended directly. The folder is not created here.
QString TCustomIconsModel::InstalledIconsFolder() const {
    return services_.UserFolder() + QStringLiteral("InstalledIcons/");
}

} // namespace glint
