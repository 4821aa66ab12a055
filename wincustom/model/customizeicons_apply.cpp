// Writing the pending icon changes and shell settings into the key store, and the cache rebuild.
#include "wincustom/model/customizeicons_model.h"

#include "iconformats/icon.h"
#include "iconformats/imageadjust.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace glint {

namespace {
const QString kShellIconsKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Icons");
const QString kMetricsKey = QStringLiteral("Control Panel\\Desktop\\WindowMetrics");
const QString kIconSize = QStringLiteral("Shell Icon Size");
const QString kIconBpp = QStringLiteral("Shell Icon BPP");
const QString kMyComputer = QStringLiteral("20D04FE0-3AEA-1069-A2D8-08002B30309D");
const QString kMyDocuments = QStringLiteral("450d8fba-ad25-11d0-98a8-0800361b1103");
const QString kRecycleBin = QStringLiteral("645FF040-5081-101B-9F08-00AA002F954E");

// Spaces around the number are accepted: " 48 " gives 48, while "" and "abc" give the fallback.
int NumberOr(const QString& text, int fallback) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

// Ends the wait state on every way out of the scope, including an exception or the early return in
// ColorizeItem().
struct TWaitGuard {
    explicit TWaitGuard(TWinServices& s) : services(s) { services.BeginWait(); }
    ~TWaitGuard() { services.EndWait(); }
    TWinServices& services;
};
} // namespace

bool TCustomIconsModel::OpenKey(HKEY root, const QString& key, bool create) {
    // All methods share the one reg_ object, so a key left open by an earlier call is closed
    // before the root changes.
    reg_.CloseKey();
    reg_.SetRootKey(root);
    return reg_.OpenKey(key, create);
}

// Creates the key if needed. An empty name writes the key's default value.
void TCustomIconsModel::WriteValue(HKEY root, const QString& key, const QString& name, const QString& value) {
    // A key that cannot be opened is an error: skipping it would report a change that never happened.
    if (!OpenKey(root, key, true))
        throw ERegistryException(QStringLiteral("Failed to create key %1\\%2").arg(RootKeyName(root), key));
    reg_.WriteString(name, value);
    reg_.CloseKey();
}

// Writes the location to the row's value. If that value is named and held the same text as the
// key's default value, the default is written too, so that the two stay equal. With "a.dll,1" in
// both, both get the new location; if they differ, the default is left alone.
void TCustomIconsModel::SetClassIcon(TCustomIconFileInfo& item, HKEY root, const QString& key,
                                     const QString& compareKey, HKEY compareRoot, const QString& location,
                                     bool& rebuild) {
    const QString v = QString::fromLatin1(item.Row->ValueName);
    bool mirror = false;
    if (!v.isEmpty()) {
        rebuild = true;
        auto mirrors = [&](HKEY r, const QString& k) {
            const QString value = ReadValue(r, k, v);
            return !value.isEmpty() && value == ReadValue(r, k, {});
        };
        // Must be worked out before the first write, which would make the two values differ. An
        // empty compareKey skips the second comparison.
        mirror = mirrors(root, key) || (!compareKey.isEmpty() && mirrors(compareRoot, compareKey));
    }
    WriteValue(root, key, v, location);
    if (mirror) WriteValue(root, key, {}, location);
}

// Writes under the current user, but also looks for the matching pair in the machine-wide class
// key, as the user's key may not hold the values yet.
void TCustomIconsModel::SetClassIconPerUser(TCustomIconFileInfo& item, bool& rebuild) {
    const QString global = QStringLiteral("CLSID\\{%1}\\DefaultIcon").arg(QString::fromLatin1(item.Row->Id));
    SetClassIcon(item, HKEY_CURRENT_USER, ClassKey(*item.Row), global, HKEY_CLASSES_ROOT, item.NewLocation, rebuild);
}

// Takes the location as a parameter because a restore passes DefaultLocation, while NewLocation
// still holds the marker.
void TCustomIconsModel::SetClassIconGlobal(TCustomIconFileInfo& item, const QString& location, bool& rebuild) {
    const QString global = QStringLiteral("CLSID\\{%1}\\DefaultIcon").arg(QString::fromLatin1(item.Row->Id));
    SetClassIcon(item, HKEY_CLASSES_ROOT, global, {}, HKEY_CLASSES_ROOT, location, rebuild);
}

void TCustomIconsModel::SetClassIconNT5(TCustomIconFileInfo& item, bool& rebuild) {
    const QString id = QString::fromLatin1(item.Row->Id);
    // These three items are written below ExplorerKey, the others below ClassKey. The comparison
    // is case-sensitive, so the row's Id must be spelled exactly like the constants.
    const bool explorer = id == kMyComputer || id == kMyDocuments || id == kRecycleBin;
    const QString v = QString::fromLatin1(item.Row->ValueName);
    bool mirror = false;
    if (!v.isEmpty()) {
        const QString value = ReadValue(HKEY_CURRENT_USER, ExplorerKey(*item.Row), v);
        mirror = !value.isEmpty() && value == ReadValue(HKEY_CURRENT_USER, ExplorerKey(*item.Row), {});
    }
    const QString key = explorer ? ExplorerKey(*item.Row) : ClassKey(*item.Row);
    WriteValue(HKEY_CURRENT_USER, key, v, item.NewLocation);
    if (mirror) WriteValue(HKEY_CURRENT_USER, key, {}, item.NewLocation);
    rebuild = true;
}

// Restoring means removing the user's values. A key that does not exist is no error, as there is
// nothing to remove.
void TCustomIconsModel::RestoreClassIconPerUser(TCustomIconFileInfo& item, const QString& key, bool& rebuild) {
    const QString v = QString::fromLatin1(item.Row->ValueName);
    if (!OpenKey(HKEY_CURRENT_USER, key, false)) return;
    if (!v.isEmpty()) rebuild = true;
    if (reg_.ValueExists(v)) reg_.DeleteValue(v);
    if (!v.isEmpty() && reg_.ValueExists(QString())) reg_.DeleteValue(QString());
    QStringList values, keys;
    // Names are collected after the deletions, so the key itself goes only if no other value or
    // subkey is left in it.
    reg_.GetValueNames(values);
    reg_.GetKeyNames(keys);
    reg_.CloseKey();
    if (values.isEmpty() && keys.isEmpty()) reg_.DeleteKey(key);
}

// My Documents gets its default location written back, the Recycle Bin goes through the normal
// change path, and the other items have the user's values deleted.
void TCustomIconsModel::RestoreClassIconNT5(TCustomIconFileInfo& item, bool& rebuild) {
    const QString id = QString::fromLatin1(item.Row->Id);
    if (id == kMyDocuments) {
        WriteValue(HKEY_CURRENT_USER, ExplorerKey(*item.Row), {}, item.DefaultLocation);
    } else if (id == kRecycleBin) {
        // SetClassIconNT5() writes NewLocation, which holds the marker at this point.
        // ApplyIconChanges() clears the field afterwards.
        item.NewLocation = item.DefaultLocation;
        SetClassIconNT5(item, rebuild);
    } else if (id == kMyComputer) {
        RestoreClassIconPerUser(item, ExplorerKey(*item.Row), rebuild);
    } else {
        RestoreClassIconPerUser(item, ClassKey(*item.Row), rebuild);
    }
    rebuild = true;
}

void TCustomIconsModel::ChangeIcon(TCustomIconFileInfo& item, const QString& file, int index) {
    // The form is file, comma, index: "a.dll" and 3 give "a.dll,3".
    item.NewLocation = file + QLatin1Char(',') + QString::number(index);
    // An image left from an earlier ColorizeItem() would otherwise be saved by Apply although
    // another icon was chosen.
    item.PendingIcon.reset();
    IconsChanged = true;
}

void TCustomIconsModel::DefaultIcon(TCustomIconFileInfo& item) {
    item.NewLocation = DefaultMarker;
    item.PendingIcon.reset();
    IconsChanged = true;
}

// Recolours a copy in memory and points the item at the file Apply will create. Returns false,
// with the item unchanged, if there is no icon to start from.
bool TCustomIconsModel::ColorizeItem(TCustomIconFileInfo& item, TColor color) {
    TWaitGuard wait(services_);
    std::unique_ptr<TIcon> icon = LoadStartIcon(item);
    if (!icon) return false;
    ColorizeIcon(*icon, color);
    // Kept with the item until Apply writes it: Cancel must leave the installed file as it was.
    const QString path = InstalledIconsFolder() + SafeItemFileName(item) + QStringLiteral(".ico");
    item.PendingIcon = std::shared_ptr<TIcon>(icon.release());
    item.NewLocation = path + QStringLiteral(",0");
    // The location text stays the same when an installed icon is recoloured again, so only a cache
    // rebuild makes the new picture appear. Case is ignored as in Windows file names.
    if (item.Location.toUpper() == item.NewLocation.toUpper()) ForceCacheRebuild = true;
    IconsChanged = true;
    return true;
}

// Writes each item that has a NewLocation, to the place the Windows family reads it from, or
// restores it if the marker is set. Rebuild and refresh requests are gathered and carried out
// once, after the loop.
void TCustomIconsModel::ApplyIconChanges() {
    bool rebuild = false, refresh = false;
    for (const auto& owned : IconItems) {
        TCustomIconFileInfo& item = *owned;
        if (item.NewLocation.isEmpty()) continue;
        refresh = true;
        const QString id = QString::fromLatin1(item.Row->Id);
        // An Id such as "#3" is no class: it names value "3" of the machine's Shell Icons key.
        const bool numbered = id.startsWith(QLatin1Char('#'));
        if (item.NewLocation != DefaultMarker) {
            // The file is saved before the registry points to it, under the same name that
            // ColorizeItem() put into NewLocation.
            if (item.PendingIcon) {
                QDir().mkpath(InstalledIconsFolder());
                item.PendingIcon->SaveToFile(InstalledIconsFolder() + SafeItemFileName(item) + QStringLiteral(".ico"));
            }
            if (numbered) {
                WriteValue(HKEY_LOCAL_MACHINE, kShellIconsKey, id.mid(1), item.NewLocation);
                rebuild = true;
            } else if (win95_) {
                SetClassIconGlobal(item, item.NewLocation, rebuild);
            } else if (nt5_) {
                SetClassIconNT5(item, rebuild);
            } else {
                SetClassIconPerUser(item, rebuild);
            }
            item.Location = item.NewLocation;
        } else {
            if (numbered) {
                rebuild = true;
                // Opened without creating: a missing key means that no icon is overridden.
                if (OpenKey(HKEY_LOCAL_MACHINE, kShellIconsKey, false)) {
                    if (reg_.ValueExists(id.mid(1))) reg_.DeleteValue(id.mid(1));
                    reg_.CloseKey();
                }
            } else if (win95_) {
                SetClassIconGlobal(item, item.DefaultLocation, rebuild);
            } else if (nt5_) {
                RestoreClassIconNT5(item, rebuild);
            } else {
                RestoreClassIconPerUser(item, ClassKey(*item.Row), rebuild);
            }
            item.Location = item.DefaultLocation;
        }
        // Cleared item by item, so if a later item throws, the next Apply does not write the
        // finished ones again.
        item.NewLocation.clear();
        item.PendingIcon.reset();
    }
    if (rebuild || ForceCacheRebuild) RebuildIconCache();
    if (refresh) RefreshDesktop();
    ForceCacheRebuild = false;
}

// Each flag is cleared only after its step has returned, so an exception leaves that step and the
// following ones pending. Shell settings are written only under IconsChanged, so an edit to them
// has to set that flag as well.
void TCustomIconsModel::Apply() {
    if (IconsChanged) {
        ApplyShellSettings();
        ApplyIconChanges();
        IconsChanged = false;
    }
    if (FolderChanged) {
        ApplyFolderIcon();
        FolderChanged = false;
    }
    if (FileTypeChanged) {
        ApplyFileTypeIcon();
        FileTypeChanged = false;
    }
}

void TCustomIconsModel::ReadShellSettings() {
    QString size = ReadValue(HKEY_CURRENT_USER, kMetricsKey, kIconSize);
    QString bpp = ReadValue(HKEY_CURRENT_USER, kMetricsKey, kIconBpp);
    // A missing value counts as 32, an unreadable one as 0, which ApplyShellSettings() treats as
    // nothing to write.
    AppliedState.IconSize = NumberOr(size.isEmpty() ? QStringLiteral("32") : size, 0);
    AppliedState.IconBpp = NumberOr(bpp.isEmpty() ? QStringLiteral("4") : bpp, 0);
    services_.GetIconMetrics(AppliedState.SpaceH, AppliedState.SpaceV);
    AppliedState.ShortcutOverlay = IsShortcutOverlayShown();
    // With both states equal, only what the user edits later differs and gets written.
    EditedState = AppliedState;
}

// Compares the edited state with the applied one and writes just the differences; a size, depth or
// spacing of 0 is never taken as a change by itself.
void TCustomIconsModel::ApplyShellSettings() {
    bool changed = false, rebuild = false, refresh = false;
    RestartNeeded = false;
    const TCustomIconState& e = EditedState;
    if (e.IconSize != 0 && e.IconSize != AppliedState.IconSize) {
        WriteValue(HKEY_CURRENT_USER, kMetricsKey, kIconSize, QString::number(e.IconSize));
        changed = true;
    }
    if (e.IconBpp != 0 && e.IconBpp != AppliedState.IconBpp) {
        WriteValue(HKEY_CURRENT_USER, kMetricsKey, kIconBpp, QString::number(e.IconBpp));
        // Only a changed colour depth asks for a restart; the flag is reset at the start of each
        // call.
        RestartNeeded = true;
        changed = true;
    }
    if ((e.SpaceH != 0 && e.SpaceH != AppliedState.SpaceH) || (e.SpaceV != 0 && e.SpaceV != AppliedState.SpaceV)) {
        services_.SetIconMetrics(e.SpaceH, e.SpaceV);
        changed = true;
    }
    if (e.ShortcutOverlay != AppliedState.ShortcutOverlay) {
        SetShortcutOverlay(e.ShortcutOverlay);
        rebuild = refresh = changed = true;
    }
    // The cache is rebuilt before the broadcast and the refresh, so that windows redraw from new
    // pictures.
    if (rebuild) RebuildIconCache();
    if (changed) services_.BroadcastSettingChange();
    if (refresh) RefreshDesktop();
    // The new baseline: a second Apply without edits writes no setting again.
    AppliedState = EditedState;
}

QString TCustomIconsModel::GetShellIconCachePath() const {
    // The name is simply appended, so UserFolder() has to end with a separator.
    return services_.UserFolder() + QStringLiteral("ShellIconCache");
}

// Makes the shell drop its cached pictures by changing the icon size and changing it back, with a
// broadcast after each step: 32 becomes 33, then 32 again. Without the first broadcast the shell
// would see no change.
void TCustomIconsModel::RebuildIconCache() {
    TWaitGuard wait(services_);
    // A missing cache file does no harm: remove() just returns false.
    QFile::remove(GetShellIconCachePath());
    // ApplyShellSettings() has already written a new size by the time ApplyIconChanges() gets
    // here, so that size is the one put back.
    const QString size = ReadValue(HKEY_CURRENT_USER, kMetricsKey, kIconSize);
    WriteValue(HKEY_CURRENT_USER, kMetricsKey, kIconSize, QString::number(NumberOr(size, 32) + 1));
    services_.BroadcastSettingChange();
    // The original text goes back unchanged; if there was none, the value now exists as "32".
    WriteValue(HKEY_CURRENT_USER, kMetricsKey, kIconSize, size.isEmpty() ? QStringLiteral("32") : size);
    services_.BroadcastSettingChange();
    RefreshDesktop();
}

// Tries the narrowest way first and stops at the first that reports success; the broadcast is the
// last resort.
void TCustomIconsModel::RefreshDesktop() {
    if (services_.ApplyActiveDesktop()) return;
    if (services_.RefreshProgman()) return;
    services_.BroadcastSettingChange();
}

// Only the presence of the value counts, not its content. A key that cannot be opened or read
// means no overlay.
bool TCustomIconsModel::IsShortcutOverlayShown() {
    try {
        reg_.CloseKey();
        reg_.SetRootKey(HKEY_CLASSES_ROOT);
        if (!reg_.OpenKeyReadOnly(QStringLiteral("lnkfile"))) return false;
        const bool shown = reg_.ValueExists(QStringLiteral("IsShortcut"));
        reg_.CloseKey();
        return shown;
    } catch (const std::exception&) {
        reg_.CloseKey();
        return false;
    }
}

bool TCustomIconsModel::SetShortcutOverlay(bool on) {
    if (!OpenKey(HKEY_CLASSES_ROOT, QStringLiteral("lnkfile"), true))
        throw ERegistryException(QStringLiteral("Failed to create key HKEY_CLASSES_ROOT\\lnkfile"));
    bool result;
    if (on) {
        // The empty string is enough, because IsShortcutOverlayShown() checks only that the value
        // exists.
        reg_.WriteString(QStringLiteral("IsShortcut"), QString());
        result = reg_.ValueExists(QStringLiteral("IsShortcut"));
    } else {
        result = reg_.DeleteValue(QStringLiteral("IsShortcut"));
    }
    reg_.CloseKey();
    return result;
}

void TCustomIconsModel::CountStart(const QString& configFile) {
    TIniFile ini(configFile);
    const int n = ini.ReadInteger(QStringLiteral("Stat"), QStringLiteral("CountStart"), 0);
    // A missing count reads as 0 and becomes 1, 7 becomes 8, and a negative one starts again at 1.
    ini.WriteInteger(QStringLiteral("Stat"), QStringLiteral("CountStart"), n < 0 ? 1 : n + 1);
    ini.UpdateFile();
}

} // namespace glint
