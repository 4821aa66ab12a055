#pragma once
// One registry value addressed by one path text (root\key\...\valueName), the per-user data folder,
// the program's own ini file, hex blocks in ini files and the last folder of a file dialog.
#include "platform/inifile.h"
#include "platform/registry.h"
#include <QString>

namespace glint {

// Removes a known root prefix ("HKEY_LOCAL_MACHINE\", any case) from the path and sets root;
// false (path and root unchanged) when the path has none.
bool ParseRegRoot(QString& path, HKEY& root);
void SplitRegPath(const QString& path, QString& key, QString& valueName);
// Root 0 takes the root from the path. Empty when the key or value is missing;
// ERegistryException for a value that is not a string.
QString ReadRegString(HKEY root, const QString& path);
void WriteRegString(HKEY root, const QString& path, const QString& text);
// Deletes the value when its key exists; a missing key is left missing.
void DeleteRegValue(HKEY root, const QString& path);

// The user's configuration base folder ($XDG_CONFIG_HOME or ~/.config), with trailing '/'.
QString GetAppDataFolder();

// The ini file named like the executable: it lives in the per-user folder, as the program
// folder may be read-only.
QString GetExeIniFileName();
void WriteExeIniString(const QString& section, const QString& key, const QString& text);
QString ReadExeIniString(const QString& section, const QString& key, const QString& def);
QString ReadIniFileString(const QString& fileName, const QString& section, const QString& key,
                          const QString& def);

void WriteIniHex(TCustomIniFile& ini, const QString& section, const QString& key, const void* block, int n);
// True when the value holds exactly 2n hex digits; the block changes only then, or is zeroed
// on a bad digit when zeroOnError is set.
bool ReadIniHex(TCustomIniFile& ini, const QString& section, const QString& key, void* block, int n,
                bool zeroOnError);

// Where a file dialog starts: the remembered file, or the folder to open in.
struct TFileDialogStart {
    QString FileName;
    QString InitialDir;
};
// Fills the dialog's start from a remembered path; the process's current folder is not touched.
void RestoreLastPath(const QString& iniFileName, const QString& section, const QString& key,
                     TFileDialogStart& dialog);

} // namespace glint
