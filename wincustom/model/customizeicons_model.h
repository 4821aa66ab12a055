#pragma once
// The widget-free half of the Customize Windows Icons window: the icon table, the listed items
// with their pending changes, the shell settings, and the routines that write them into the key
// store. The window only shows this state and forwards its commands here.
#include "platform/colors.h"
#include "platform/registry.h"
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace glint {

class TIcon;
class TIconLibrary;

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
    // The icon spacings; this platform keeps them for the program's run only, shared by every
    // services object.
    virtual void GetIconMetrics(int& horizontal, int& vertical);
    virtual void SetIconMetrics(int horizontal, int vertical);
    virtual void BroadcastSettingChange() {}
    virtual bool ApplyActiveDesktop() { return false; }
    // Sends the refresh command to the shell's desktop window; false when there is none.
    virtual bool RefreshProgman() { return false; }
    virtual bool CanRestart() const { return false; }
    virtual void BeginWait() {}
    virtual void EndWait() {}
    // Lettered drives: the fixed ones ("C", ...), a letter's root folder (with '/') and type
    // (DRIVE_* numbering: 2 removable, 3 fixed, 4 remote, 5 CD-ROM, 6 RAM disk). None here.
    virtual QStringList FixedDrives() const { return {}; }
    virtual QString DriveRoot(QChar letter) const;
    virtual int DriveType(QChar letter) const;
    // File attributes (faReadOnly, faHidden, faSystem); this platform keeps none, and never maps
    // them onto permission bits.
    virtual int GetAttributes(const QString& path);
    virtual void SetAttributes(const QString& path, int attributes);
    // The short (8.3) name of a path's last component; empty when the file system has none.
    virtual QString ShortName(const QString& path) const;
};

constexpr int faReadOnly = 1, faHidden = 2, faSystem = 4;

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
    std::shared_ptr<TIcon> PendingIcon;
    // What the list shows, read when the table is loaded.
    std::shared_ptr<TIcon> ListIcon;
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
// Modules already read during one pass over many locations: most rows name the same module.
class TModuleCache {
public:
    TModuleCache();
    ~TModuleCache();
    // The module's icons; null when the file is no readable module.
    const TIconLibrary* Get(const QString& file);

private:
    std::vector<std::pair<QString, std::unique_ptr<TIconLibrary>>> modules_;
};
// The icon of an icon file, or of a module by position (a negative index by resource number);
// null when none. fallbackToFirst takes index 0 when the index gives none.
std::unique_ptr<TIcon> LoadIconAt(const QString& file, int index, bool fallbackToFirst,
                                          TModuleCache* modules = nullptr);
std::unique_ptr<TIcon> ExtractIconFromFile(const QString& file, int index, TModuleCache* modules = nullptr);
QString SafeItemFileName(const TCustomIconFileInfo& item);

// A file type's location split at its last comma; "%..." (each file its own icon) gives no file,
// the rest as index text and ownIcon set.
struct TTypeIconLocation {
    QString File;
    QString IndexText;
    bool OwnIcon = false;
};
TTypeIconLocation ParseTypeIconLocation(const QString& location, const TWinServices& services);
// The icon a location names: a library or module item ("-NAME" by name, else by position), an
// icon file, or an animated cursor's frames; null when none.
std::unique_ptr<TIcon> LoadIconFromLocation(const QString& file, const QString& indexText);
// An icon image as ARGB pixels: a 32-bit image with its alpha, others with mask-transparent
// pixels clear and inverting ones showing the background inverted.
class TIconImage;
QImage IconImagePixels(const TIconImage& image, QRgb background);
// The preview of a file type's icon, 48 or 16 pixels square on the colour; null when there is no
// icon or no image for the size. depth: the colour depth preferred.
QImage FileTypePreview(const TIcon* icon, int size, int depth, TColor colour);

// A folder's icon: its file (empty for none) and index; exists when the file does.
struct TFolderIconLocation {
    QString File;
    int Index = 0;
    bool Exists = false;
};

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
    std::unique_ptr<TIcon> DisplayIcon(const TCustomIconFileInfo& item, TModuleCache* modules = nullptr) const;
    std::unique_ptr<TIcon> GetShell32FirstIcon(TModuleCache* modules = nullptr) const;

    void ChangeIcon(TCustomIconFileInfo& item, const QString& file, int index);
    void DefaultIcon(TCustomIconFileInfo& item);
    // False (nothing changed) when no icon can be read from the start location.
    bool ColorizeItem(TCustomIconFileInfo& item, TColor color);
    // The icon of the start location (a pending colorized one first); null when none.
    std::unique_ptr<TIcon> LoadStartIcon(const TCustomIconFileInfo& item) const;
    QString InstalledIconsFolder() const;

    // Apply: settings and icons, the folder, the file type; an exception stops it at its step
    // with that step's flag kept.
    void Apply();
    void ApplyIconChanges();
    void ApplyShellSettings();

    void ReadShellSettings();
    void RebuildIconCache();
    void RefreshDesktop();
    bool IsShortcutOverlayShown();
    bool SetShortcutOverlay(bool on);
    QString GetShellIconCachePath() const;
    void CountStart(const QString& configFile);

    // The value named n of the shell's icon key; its file missing: shell32.dll and index n.
    TIconLocation GetShellIconLocation(int n);

    // ---- folders and drive roots (customizeicons_folders.cpp) ----
    // A lettered drive's root ("C:" or "C:\\" typed); empty for any other text.
    QString DriveRootOf(const QString& folder) const;
    bool IsDriveRoot(const QString& folder) const { return !DriveRootOf(folder).isEmpty(); }
    // Raises "Folder not found: %s" unless the text is a lettered drive or an absolute path of an
    // existing folder; the folder without trailing '/'.
    QString CheckFolder(const QString& folder) const;
    void CheckNotSystemFolder(const QString& folder) const;
    TFolderIconLocation GetFolderIconLocation(const QString& folder);
    TFolderIconLocation GetDriveIconLocation(QChar letter);
    std::unique_ptr<TIcon> GetFolderIcon(const QString& folder);
    std::unique_ptr<TIcon> GetFolderDefaultIcon();
    std::unique_ptr<TIcon> GetDriveDefaultIcon(QChar letter);
    void SetFolderIcon(const QString& folder, const QString& file, int index, bool copy);
    void ResetFolderIcon(const QString& folder);
    void SetDriveIcon(QChar letter, const QString& file, int index, bool copy);
    void ResetDriveIcon(QChar letter);
    // The icon written to destination (an icon file copied whole); false when none.
    bool CopyIconToFile(const QString& source, int index, const QString& destination);
    QString MakeFolderIconFileName(const QString& folder) const;
    void ApplyFolderIcon();
    // Shows the message of an error that does not stop Apply (a failed copy onto a drive).
    std::function<void(const QString&)> ShowMessageHook;

    // ---- file types (customizeicons_filetypes.cpp) ----
    QStringList ListFileExtensions();
    // Location, class name and content type of an extension; true when the location is not empty.
    bool GetFileTypeInfo(const QString& extension, QString& location, QString& className, QString& contentType);
    QString GetUnknownTypeIconLocation();
    static void CheckExtensionAllowed(const QString& extension);
    QString GetBuiltInTypeIcon(const QString& extension) const;
    QString GetDefaultTypeIcon(const QString& extension);
    void SetTypeIcon(const QString& location, int index, const QString& extension);
    void RestoreTypeIcon(const QString& extension);
    void ApplyFileTypeIcon();

    // The Folders and File Types tabs' pending values: the folder and extension typed, the
    // folder's chosen icon (empty file: the default) and the type's ("#DEFAULT#": its default).
    QString FolderText;
    bool CopyFolderIcon = true;
    QString FolderIconFile;
    int FolderIconIndex = 0;
    bool FolderChanged = false;
    QString TypeExtension;
    QString TypeIconLocation;
    int TypeIconIndex = 0;
    bool FileTypeChanged = false;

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
    void DeleteRegKey(HKEY root, const QString& path);
    std::unique_ptr<TIcon> IconOrShell32First(const TIconLocation& at);
    void WriteValue(HKEY root, const QString& key, const QString& name, const QString& value);

    TWinServices& services_;
    TRegistry reg_;
    bool win95_ = false, win98_ = false, nt5_ = false, xp_ = false;
};

} // namespace glint
