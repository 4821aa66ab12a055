/*
 * Checks registry access by textual path, the per-user data folder, ini helpers and the restoring
 * of a file dialog's last location. Tests that reach per-user storage create a TempHome before
 * anything else and expect their files beneath its config folder; the others write into a
 * QTemporaryDir. Values are written first and then read back through a different path form or
 * function, which shows that both address the same place.
 */
#include "foundation/registryvalues.h"
#include "platform/userfolder.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <array>

using namespace glint;

namespace {

TEST(RegPaths, ParseRootAndSplit)
{
    struct Case { const char* path; HKEY rootIn; HKEY rootOut; const char* rest; const char* key; const char* value; };
    // The incoming root survives unless the path names one: 5 stays 5, while 7 is replaced by
    // HKEY_CURRENT_USER. Root names match in either letter case.
    const Case cases[] = {
        {"hkey_local_machine\\Software\\X\\Y", 0, HKEY_LOCAL_MACHINE, "Software\\X\\Y", "Software\\X\\", "Y"},
        {"HKEY_CURRENT_USER\\A", 7, HKEY_CURRENT_USER, "A", "", "A"},
        {"HKEY_DYN_DATA\\K\\", 0, HKEY_DYN_DATA, "K\\", "K\\", ""},
        {"Software\\X", 5, 5, "Software\\X", "Software\\", "X"},
        {"HKEY_USERSX\\A", 0, HKEY_USERS, "\\A", "\\", "A"}, // prefix plus one character removed
        {"Name", 0, 0, "Name", "", "Name"},
    };
    for (const Case& c : cases) {
        QString path = c.path;
        HKEY root = c.rootIn;
        ParseRegRoot(path, root);
        EXPECT_EQ(root, c.rootOut) << c.path;
        EXPECT_EQ(path, c.rest) << c.path;
        QString key, value;
        // ParseRegRoot has already shortened path in place. The split falls after the last
        // backslash, which stays with the key, so "K\" yields an empty value name.
        SplitRegPath(path, key, value);
        EXPECT_EQ(key, c.key) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
}

TEST(RegValues, ReadWriteDeleteThroughPaths)
{
    test::TempHome home;
    WriteRegString(0, "HKEY_LOCAL_MACHINE\\Software\\X\\Y", "machine");
    // A path ending in a backslash addresses the key's unnamed default value; one without any
    // backslash addresses a value directly under the root.
    WriteRegString(HKEY_CURRENT_USER, "Software\\X\\", "default");
    WriteRegString(HKEY_CURRENT_USER, "Top", "at root");
    // Writing needs a root from the argument or the path. Reading without one, further down,
    // returns an empty string instead of throwing.
    EXPECT_THROW(WriteRegString(0, "Software\\NoRoot", "x"), ERegistryException);

    EXPECT_EQ(ReadRegString(0, "hkey_local_machine\\Software\\X\\Y"), "machine");
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "Software\\X\\Y"), "machine");
    // The value was written under the machine root, so the same path under the user root finds
    // nothing.
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "Software\\X\\Y"), "");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "Software\\X\\"), "default");
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "Top"), "at root");
    // With a root given, a prefix is part of the key path.
    EXPECT_EQ(ReadRegString(HKEY_CURRENT_USER, "HKEY_LOCAL_MACHINE\\Software\\X\\Y"), "");
    EXPECT_EQ(ReadRegString(0, "NoRoot"), "");

    DeleteRegValue(0, "HKEY_LOCAL_MACHINE\\Software\\X\\Y");
    EXPECT_EQ(ReadRegString(HKEY_LOCAL_MACHINE, "Software\\X\\Y"), "");
    // A value under a missing key: nothing to delete, and no key appears.
    DeleteRegValue(HKEY_CURRENT_USER, "Software\\Missing\\V");
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("\\Software\\Missing"));
    EXPECT_TRUE(QFile::exists(home.ConfigHome() + "/Brightvale/Glintmark/registry.reg"));

    // An absent value reads as empty, but a value stored as an integer throws when read as a
    // string.
    TRegistry typed;
    ASSERT_TRUE(typed.OpenKey("Software\\T", true));
    typed.WriteInteger("N", 1);
    EXPECT_THROW(ReadRegString(HKEY_CURRENT_USER, "Software\\T\\N"), ERegistryException);
}

TEST(RegValues, AppDataFolderFollowsXdg)
{
    test::TempHome home;
    EXPECT_EQ(GetAppDataFolder(), home.ConfigHome() + "/");
    // Without the variable the folder falls back to .config in the home folder. A relative value
    // is ignored as well, as the XDG base directory rules require.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetAppDataFolder(), home.Path() + "/.config/");
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(GetAppDataFolder(), home.Path() + "/.config/");
}

TEST(IniHelpers, ExeIniLivesInThePerUserFolder)
{
    test::TempHome home;
    EXPECT_EQ(ReadExeIniString("Cfg", "Copyright", "none"), "none");
    WriteExeIniString("Cfg", "Copyright", "(c) me");
    // Section and key names match regardless of letter case.
    EXPECT_EQ(ReadExeIniString("cfg", "copyright", ""), "(c) me");
    const QString file = GetExeIniFileName();
    EXPECT_TRUE(file.startsWith(home.ConfigHome() + "/Brightvale/Glintmark/"));
    EXPECT_TRUE(file.endsWith(".ini"));
    // Reading the named file through the general helper shows that the value went to that very
    // file.
    EXPECT_EQ(ReadIniFileString(file, "Cfg", "Copyright", ""), "(c) me");
}

TEST(IniHelpers, HexBlocks)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("h.ini"));
    // 0x0A and 0x00 need their leading zeros in the text; without them the fixed two digits per
    // byte would be lost.
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7C};
    WriteIniHex(ini, "Cfg", "PalAdd", bytes, 4);
    EXPECT_EQ(ini.ReadString("Cfg", "PalAdd", ""), "0AFF007C");

    struct Case { const char* stored; int n; bool zero; bool ok; std::array<unsigned char, 3> after; };
    // The zero flag acts only on a bad digit in text of the right length; a wrong length leaves
    // the block alone even when the flag is set. "+B" and " 0" are refused although a lenient
    // number parser might take them.
    const Case cases[] = {
        {"0A0B0C", 3, false, true, {0x0A, 0x0B, 0x0C}},
        {"0a0b0c", 3, false, true, {0x0A, 0x0B, 0x0C}},
        {"0A0B", 3, true, false, {0x11, 0x22, 0x33}},      // wrong length: untouched
        {"0A0B0C0D", 3, true, false, {0x11, 0x22, 0x33}},
        {"0A0G0C", 3, false, false, {0x11, 0x22, 0x33}},   // bad digit: untouched, not half-written
        {"0A0G0C", 3, true, false, {0, 0, 0}},             // ... or zeroed when asked
        {"0A+B0C", 3, false, false, {0x11, 0x22, 0x33}},
        {"0A 00C", 3, false, false, {0x11, 0x22, 0x33}},
        {"", 0, false, true, {0x11, 0x22, 0x33}},
    };
    for (const Case& c : cases) {
        ini.WriteString("Cfg", "K", c.stored);
        // The block is refilled for each row, so an untouched result is recognisable by 0x11,
        // 0x22, 0x33.
        std::array<unsigned char, 3> block{0x11, 0x22, 0x33};
        EXPECT_EQ(ReadIniHex(ini, "Cfg", "K", block.data(), c.n, c.zero), c.ok) << c.stored;
        EXPECT_EQ(block, c.after) << c.stored;
    }
}

TEST(IniHelpers, RestoreLastPathLeavesTheCurrentFolderAlone)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    QDir().mkpath(dir.filePath("pics"));
    QFile f(dir.filePath("pics/a.ico"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // w is still open when RestoreLastPath reads the file by name, so the test depends on written
    // values being visible without closing it.
    TIniFile w(ini);
    w.WriteString("Paths", "File", dir.filePath("pics/a.ico"));
    w.WriteString("Paths", "Deleted", dir.filePath("pics/gone.ico"));
    w.WriteString("Paths", "Folder", dir.filePath("pics") + "/");
    w.WriteString("Paths", "Nowhere", dir.filePath("no/such/file.ico"));

    const QString cwd = QDir::currentPath();
    struct Case { const char* key; QString file, folder; };
    // An existing file fills FileName only. If the file is gone but its folder exists, InitialDir
    // gets the folder without a trailing slash; if neither exists, both stay empty.
    const Case cases[] = {
        {"File", dir.filePath("pics/a.ico"), ""},
        {"Deleted", "", dir.filePath("pics")},
        {"Folder", "", dir.filePath("pics")},
        {"Nowhere", "", ""},
        {"Missing", "", ""},
    };
    for (const Case& c : cases) {
        TFileDialogStart start;
        RestoreLastPath(ini, "Paths", c.key, start);
        EXPECT_EQ(start.FileName, c.file) << c.key;
        EXPECT_EQ(start.InitialDir, c.folder) << c.key;
    }
    EXPECT_EQ(QDir::currentPath(), cwd);
}

} // namespace
