#pragma once
// The widget-free half of the Customize Windows Icons window: the icon table, the listed items
// with their pending changes, the shell settings, and the routines that write them into the key
// store. The window only shows this state and forwards its commands here.
#include "platform/Colors.h"
#include "platform/Registry.h"
#include <QString>
#include <memory>
#include <vector>

namespace glint {

class TAdvancedIcon;

// The Windows services the tool uses. The default object answers for this platform: NT 6.0, the
// data folders standing in for the Windows and system folders, nothing to notify or restart.
// Tests pass a recording object.
class TWinServices {
public:
    virtual ~TWinServices();
    virtual int MajorVersion() const { return 6; }
    virtual int MinorVersion() const { return 0; }
    virtual int PlatformId() const { return 2; } // above 1: the NT platform
    // Folders with a trailing '/'.
    virtual QString WindowsFolder() const;
    virtual QString SystemFolder() const;
    // Where "InstalledIcons/" and "ShellIconCache" live.
    virtual QString UserFolder() const;
    // The icon spacings; this platform keeps them for the program's life only.
    virtual void GetIconMetrics(int& horizontal, int& vertical);
    virtual void SetIconMetrics(int horizontal, int vertical);
    virtual void BroadcastSettingChange() {}
    virtual bool ApplyActiveDesktop() { return false; }
    // Sends the refresh command to the shell's desktop window; false when there is none.
    virtual bool RefreshProgman() { return false; }
    virtual bool CanRestart() const { return false; }
    virtual void BeginWait() {}
    virtual void EndWait() {}

private:
    int spaceH_ = 75, spaceV_ = 75;
};

struct TCustomIconRow {
    const char* Id;
    const char* ValueName;
    const char* Caption;
    const char* Suffix;
    const char* Tab;
    int OsMask;
};
extern const TCustomIconRow CustomIconRows[50];

struct TCustomIconFileInfo {
    QString Location;
    QString NewLocation;
    QString DefaultLocation;
    QString Caption;
    const TCustomIconRow* Row = nullptr;
    // A colorized icon waiting for Apply, which writes it to the file NewLocation names.
    std::shared_ptr<TAdvancedIcon> PendingIcon;
};

struct TCustomIconState {
    int IconSize = 0;
    int IconBpp = 0;
    int SpaceH = 0;
    int SpaceV = 0;
    bool ShortcutOverlay = false;
};

extern const QString DefaultMarker; // "#DEFAULT#"

// "%WinDir%", "%SystemRoot%" (case-sensitive) and "%SystemDrive%" from the given Windows folder.
QString ExpandShellVars(const QString& text, const QString& windowsFolder);
struct TIconLocation {
    QString File;
    int Index = -1;
};
// File and index of an icon location; '\' reads as '/', a relative file is looked up in the
// system folder, then the Windows folder.
TIconLocation ParseIconLocation(const QString& text, const TWinServices& services);
// A regular file with an absolute path.
bool IconFileExists(const QString& file);
// The icon of an icon file, or of a module by position (a negative index by resource number);
// null when none. fallbackToFirst takes index 0 when the index gives none.
std::unique_ptr<TAdvancedIcon> LoadIconAt(const QString& file, int index, bool fallbackToFirst);
std::unique_ptr<TAdvancedIcon> ExtractIconFromFile(const QString& file, int index);
QString SafeItemFileName(const TCustomIconFileInfo& item);

class TCustomIconsModel {
public:
    // storeFile empty: the per-user key store.
    TCustomIconsModel(TWinServices& services, const QString& storeFile = {});

    bool IsWindows95() const { return win95_; }
    bool IsWindows98() const { return win98_; }
    bool IsWindowsNT5() const { return nt5_; }
    bool IsWindowsXP() const { return xp_; }
    bool IsNTPlatform() const { return services_.PlatformId() > 1; }

    void LoadIconTable();
    void FilterIconTable();
    std::vector<std::unique_ptr<TCustomIconFileInfo>> IconItems;

    // The location a command starts from.
    QString StartLocation(const TCustomIconFileInfo& item) const;
    // The icon the list shows for an item: its pending colorized icon, its location's, or the first
    // of shell32.dll.
    std::unique_ptr<TAdvancedIcon> DisplayIcon(const TCustomIconFileInfo& item) const;
    std::unique_ptr<TAdvancedIcon> GetShell32FirstIcon() const;

    void ChangeIcon(TCustomIconFileInfo& item, const QString& file, int index);
    void DefaultIcon(TCustomIconFileInfo& item);
    // Default for every item of one tab ("D", "M", "Dr", "S").
    void RestoreAll(const QString& tab);
    // False (nothing changed) when no icon can be read from the start location.
    bool ColorizeItem(TCustomIconFileInfo& item, TColor color);
    // The icon of the start location (a pending colorized one first); null when none.
    std::unique_ptr<TAdvancedIcon> LoadStartIcon(const TCustomIconFileInfo& item) const;
    QString InstalledIconsFolder() const;

    // Apply: settings, then icons; an exception stops it with IconsChanged kept.
    void Apply();
    void ApplyIconChanges();
    void ApplyShellSettings();

    void ReadShellSettings();
    void RebuildIconCache();
    void RefreshDesktop();
    bool IsShortcutOverlayShown();
    bool SetShortcutOverlay(bool on);
    QString GetShellIconCachePath() const;
    // The cache file could not be deleted: its path; empty when gone or never there.
    QString RepairIconCache();
    void CountStart(const QString& configFile);

    TCustomIconState AppliedState, EditedState;
    bool IconsChanged = false;
    bool ForceCacheRebuild = false;
    bool RestartNeeded = false;

    QString ReadValue(HKEY root, const QString& key, const QString& name);
    TRegistry& Registry() { return reg_; }
    TWinServices& Services() { return services_; }

private:
    QString ClassKey(const TCustomIconRow& row) const;
    QString ExplorerKey(const TCustomIconRow& row) const;
    QString ReadClassDefaultIcon(const TCustomIconRow& row);
    QString GetBuiltInClassDefaultIcon(const TCustomIconRow& row);
    QString Win95Default(const TCustomIconRow& row);
    void SetClassIcon(TCustomIconFileInfo& item, HKEY root, const QString& key,
                      const QString& compareKey, HKEY compareRoot, const QString& location, bool& rebuild);
    void SetClassIconPerUser(TCustomIconFileInfo& item, bool& rebuild);
    void SetClassIconGlobal(TCustomIconFileInfo& item, const QString& location, bool& rebuild);
    void SetClassIconNT5(TCustomIconFileInfo& item, bool& rebuild);
    void RestoreClassIconPerUser(TCustomIconFileInfo& item, const QString& key, bool& rebuild);
    void RestoreClassIconNT5(TCustomIconFileInfo& item, bool& rebuild);
    bool OpenKey(HKEY root, const QString& key, bool create);
    void WriteValue(HKEY root, const QString& key, const QString& name, const QString& value);

    TWinServices& services_;
    TRegistry reg_;
    bool win95_ = false, win98_ = false, nt5_ = false, xp_ = false;
};

} // namespace glint
