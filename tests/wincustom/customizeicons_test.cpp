// The Windows icon tool's logic over a real key store and a fake Windows folder whose
// System32/shell32.dll is linked at test time from icotool icons.
#include "wincustom/model/customizeicons_model.h"
#include "wincustom/fixture.h"

#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/inifile.h"
#include "support/CurrentFolder.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <set>
#include <tuple>

using namespace glint;
using namespace glint::test;

namespace {

// Checks how icon locations are parsed and icons extracted, then runs the model's cycle of change
// and apply. Open reads the rows from the key store, ChangeIcon, DefaultIcon and ColorizeItem
// record a pending NewLocation, and Apply writes it, renews the icon cache and notifies the shell.
// The fake services supply the folders and the Windows version, so tests set these before Open.
// Their log keeps the notices in order, and its exact content shows whether the cache was rebuilt.
// Tests with several cases call SetUp again to start each one from a fresh store.
TEST_F(WinCustom, ParseIconLocation) {
    // The parser looks for bare names in the fake Windows folders, so this file must exist for
    // "explorer.exe" to become a full path. Its content does not matter.
    WriteWholeFile(services.win + QStringLiteral("explorer.exe"), "MZ");
    const QString sys = services.sys, win = services.win;
    // A comma counts as the separator when an index can follow it: in "C:\\a,b\\x.ico" it belongs
    // to the folder name, and the whole text is the file. Variable names respect case, so
    // "%systemroot%" stays as it is.
    struct Case {
        QString text, file;
        // No index at all means 0, the first icon. Empty text, or an index that is no number such
        // as "abc", gives -1.
        int index;
    } cases[] = {
        {QString(), QString(), -1},
        {QStringLiteral("x.dll,3"), QStringLiteral("x.dll"), 3},
        {QStringLiteral("C:\\a,b\\x.ico"), QStringLiteral("C:/a,b/x.ico"), 0},
        {QStringLiteral("\"C:\\q x.dll\",-5"), QStringLiteral("C:/q x.dll"), -5},
        {QStringLiteral("x.dll,abc"), QStringLiteral("x.dll"), -1},
        {QStringLiteral("%SystemRoot%\\System32\\shell32.dll, 1 "), sys + QStringLiteral("shell32.dll"), 1},
        {QStringLiteral("%systemroot%\\System32\\shell32.dll,1"), QStringLiteral("%systemroot%/System32/shell32.dll"), 1},
        {QStringLiteral("shell32.dll,-137"), sys + QStringLiteral("shell32.dll"), -137},
        {QStringLiteral("explorer.exe"), win + QStringLiteral("explorer.exe"), 0},
        {QStringLiteral("%SystemDrive%\\x.ico,2"), QStringLiteral("%SystemDrive%/x.ico"), 2},
    };
    for (const Case& c : cases) {
        const TIconLocation at = ParseIconLocation(c.text, services);
        EXPECT_EQ(at.File, c.file) << c.text.toStdString();
        EXPECT_EQ(at.Index, c.index) << c.text.toStdString();
    }
    // A name found nowhere stays relative and counts as missing, even when the current folder has it.
    const KeepCurrentFolder keep;
    // The current folder belongs to the whole process. The guard declared above puts it back for
    // the tests that follow.
    QDir::setCurrent(services.user);
    // These are the bytes of a real icon library, so a null icon below comes from the name and not
    // from unreadable content.
    WriteWholeFile(services.user + QStringLiteral("x.dll"), Shell32Bytes());
    EXPECT_FALSE(IconFileExists(ParseIconLocation(QStringLiteral("x.dll,0"), services).File));
    EXPECT_EQ(ExtractIconFromFile(QStringLiteral("x.dll"), 0), nullptr);
    // A FIFO is no icon file and must not block the reader.
    const QString fifo = services.sys + QStringLiteral("pipe.ico");
    // Opening a FIFO for reading waits for a writer, so a reader that did not check the kind of
    // file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(ExtractIconFromFile(fifo, 0), nullptr);
}

TEST_F(WinCustom, ExpandShellVarsOnDriveFolder) {
    // The drive is put in with its backslash, so "%SystemDrive%x" turns into "C:\\x". "%WINDIR%"
    // stays because the known spelling is "%WinDir%".
    EXPECT_EQ(ExpandShellVars(QStringLiteral("%SystemDrive%x;%WinDir%;%SystemRoot%;%WINDIR%"), QStringLiteral("C:\\WINDOWS")),
              QStringLiteral("C:\\x;C:\\WINDOWS;C:\\WINDOWS;%WINDIR%"));
}

TEST_F(WinCustom, ModuleIconsMatchTheOracle) {
    const QString dll = services.sys + QStringLiteral("shell32.dll");
    const QString dir = root + QStringLiteral("/x");
    QDir().mkpath(dir);
    struct Case {
        // Positions and resource numbers differ. The library's groups are numbered 1, 3 and 137,
        // so index 1 is group 3 and index 2 would be group 137. Index 9 lies past the end and
        // falls back to the first group.
        const char* location;
        const char* resource;
    } cases[] = {{"shell32.dll,1", "3"}, {"shell32.dll,-137", "137"}, {"shell32.dll,0", "1"}, {"shell32.dll,9", "1"}};
    for (const Case& c : cases) {
        const QString ico = dir + QStringLiteral("/%1.ico").arg(QLatin1String(c.resource));
        RunOracle(QStringLiteral("wrestool"),
                  {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-n"),
                   QLatin1String(c.resource), QStringLiteral("-o"), ico, dll},
                  "icoutils");
        const TIconLocation at = ParseIconLocation(QLatin1String(c.location), services);
        auto icon = ExtractIconFromFile(at.File, at.Index);
        ASSERT_TRUE(icon) << c.location;
        EXPECT_EQ(Images(*icon), OracleImages(ico)) << c.location;
    }
    // Index -1 (a location that is no number) shows no icon.
    EXPECT_EQ(ExtractIconFromFile(dll, -1), nullptr);
}

TEST_F(WinCustom, WindowsFamiliesAndListedRows) {
    struct Case {
        int major, minor, platform;
        const char* version;
        bool w95, w98, nt5, xp;
        // The last three columns tell which rows the model lists on that system, as opposed to how
        // it names the system itself.
        bool startMenu, networkPlaces, closeSession;
    } cases[] = {
        {4, 0, 1, "4.00.950", true, false, false, false, true, false, true},
        {4, 0, 1, nullptr, true, false, false, false, true, false, true},
        {4, 10, 1, "4.10.1998", false, true, false, false, true, false, true},
        {4, 10, 1, nullptr, false, true, false, false, true, false, true},
        {4, 90, 1, nullptr, false, false, false, false, true, false, true},
        {4, 0, 2, nullptr, false, false, false, false, true, false, false},
        {5, 0, 2, nullptr, false, false, true, false, true, false, false},
        {5, 1, 2, nullptr, false, false, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        // Starts over for each case, so that a Version value written for one row cannot decide the
        // next.
        SetUp();
        // Rows with nullptr write no version text, and the numbers alone have to give the same
        // answer as the pair with the text.
        if (c.version)
            Write(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                  QStringLiteral("Version"), QLatin1String(c.version));
        services.major = c.major;
        services.minor = c.minor;
        services.platform = c.platform;
        auto m = Open();
        const std::string what = std::to_string(c.major) + "." + std::to_string(c.minor) + (c.version ? c.version : "");
        EXPECT_EQ(m->IsWindows95(), c.w95) << what;
        EXPECT_EQ(m->IsWindows98(), c.w98) << what;
        EXPECT_EQ(m->IsWindowsNT5(), c.nt5) << what;
        // XP counts as NT5 as well: 5.1 sets both flags, and 5.0 just the first.
        EXPECT_EQ(m->IsWindowsXP(), c.xp) << what;
        EXPECT_EQ(Find(*m, "#19") != nullptr, c.startMenu) << what;
        // The row may be absent, so it is tested before its caption is read. The caption counts
        // too, because a listed row under another name is not a match.
        EXPECT_EQ(Find(*m, "#17") && Find(*m, "#17")->Caption == QLatin1String("My Network Places"), c.networkPlaces)
            << what;
        EXPECT_EQ(Find(*m, "#44") != nullptr, c.closeSession) << what;
    }
}

TEST_F(WinCustom, ListsRowsFromTheStore) {
    auto m = Open();
    // Display names from HKCR, the bin's suffixes after them.
    ASSERT_TRUE(Find(*m, "20D04FE0-3AEA-1069-A2D8-08002B30309D"));
    // The caption comes from the class's entry in the store and not from the built-in table.
    EXPECT_EQ(Find(*m, "20D04FE0-3AEA-1069-A2D8-08002B30309D")->Caption, QStringLiteral("Computer Here"));
    ASSERT_TRUE(Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "full"));
    EXPECT_EQ(Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "full")->Caption, QStringLiteral("Bin (Full)"));
    EXPECT_EQ(Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "empty")->Caption, QStringLiteral("Bin (Empty)"));
    // Neither current nor default file exists: not listed.
    EXPECT_EQ(Find(*m, "450d8fba-ad25-11d0-98a8-0800361b1103"), nullptr);
    // No row at all is expected, rather than one with an empty icon.
    EXPECT_EQ(Find(*m, "208D2C60-3AEA-1069-A2D7-08002B30309D"), nullptr);
    // A changed shell icon shows its own location; the others their default.
    EXPECT_EQ(Find(*m, "#3")->Location, QStringLiteral("%SystemRoot%\\System32\\shell32.dll,2"));
    // The stored text is shown as it is, with its variable unexpanded, while the default below is
    // built from the full path of the system folder.
    EXPECT_EQ(Find(*m, "#4")->Location, services.sys + QStringLiteral("shell32.dll,4"));
    EXPECT_EQ(Find(*m, "21EC2020-3AEA-1069-A2DD-08002B30309D")->Location,
              QStringLiteral("\"%SystemRoot%\\System32\\shell32.dll\",-137"));
    // A missing index shows shell32's first icon (group 1: 16 and 32).
    auto shown = m->DisplayIcon(*Find(*m, "#4"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(Images(*shown), Images(*m->GetShell32FirstIcon()));
}

TEST_F(WinCustom, SafeItemFileNames) {
    auto m = Open();
    // Nothing but Row is filled in, since the file name depends on the row alone.
    TCustomIconFileInfo item;
    // The numbers are positions in CustomIconRows, so a row inserted before them shifts these
    // cases. A row known by its class id yields the id without braces, and the others a name of
    // letters and digits.
    const struct {
        int row;
        const char* stem;
    } cases[] = {{2, "RecycleFull"}, {28, "NetworkDriveOffline"}, {10, "00020D76-0000-0000-C000-000000000046"},
                 {23, "FloppyDrive525"}};
    for (const auto& c : cases) {
        item.Row = &CustomIconRows[c.row];
        EXPECT_EQ(SafeItemFileName(item), QLatin1String(c.stem));
    }
}

TEST_F(WinCustom, ApplyWritesShellIconsAndRestoresSize) {
    // Stands in for the cache on disk. Its disappearance is the proof that Apply rebuilt the
    // cache.
    WriteWholeFile(services.user + QStringLiteral("ShellIconCache"), "cache");
    auto m = Open();
    // This records the wish. The store is not touched before Apply.
    m->ChangeIcon(*Find(*m, "#4"), QStringLiteral("C:\\icons\\a.ico"), 2);
    // The last command on an item wins.
    m->ChangeIcon(*Find(*m, "#3"), QStringLiteral("C:\\b.dll"), 1);
    m->DefaultIcon(*Find(*m, "#3"));
    m->Apply();
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, kShellIcons, QStringLiteral("4")), QStringLiteral("C:\\icons\\a.ico,2"));
    // The fixture gives #3 a changed icon. Its default is restored by deleting the value, not by
    // writing the default location.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, kShellIcons, QStringLiteral("3")), QStringLiteral("<none>"));
    // After a rebuild the size has to be the user's own again, so this reads it once everything is
    // done.
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kMetrics, QStringLiteral("Shell Icon Size")), QStringLiteral("32"));
    EXPECT_FALSE(QFile::exists(services.user + QStringLiteral("ShellIconCache")));
    // Rebuild: two notices and a refresh (falling back to the notice), then the refresh of Apply.
    const QStringList refresh{QStringLiteral("activedesktop"), QStringLiteral("progman"), QStringLiteral("broadcast")};
    // The whole log is compared: two notices and twice the three steps of a refresh, 8 entries in
    // this order.
    EXPECT_EQ(services.log, QStringList({QStringLiteral("broadcast"), QStringLiteral("broadcast")}) + refresh + refresh);
    // After a successful Apply the row describes the new state, and the next Apply finds nothing
    // pending.
    EXPECT_EQ(Find(*m, "#3")->Location, Find(*m, "#3")->DefaultLocation);
    EXPECT_TRUE(Find(*m, "#3")->NewLocation.isEmpty());
    EXPECT_FALSE(m->IconsChanged);
}

TEST_F(WinCustom, RebuildWritesSizeBackOrDefault) {
    auto m = Open();
    m->RebuildIconCache();
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kMetrics, QStringLiteral("Shell Icon Size")), QStringLiteral("32"));
    TRegistry reg(store);
    reg.SetRootKey(HKEY_CURRENT_USER);
    reg.OpenKey(kMetrics, false);
    // Both checks expect 32, so the value has to be deleted in between. Otherwise the second would
    // pass on what the first call left and say nothing about the fallback.
    reg.DeleteValue(QStringLiteral("Shell Icon Size"));
    m->RebuildIconCache();
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kMetrics, QStringLiteral("Shell Icon Size")), QStringLiteral("32"));
}

TEST_F(WinCustom, RecycleBinMirrorsDefaultOnlyForTheBinInForce) {
    const QString perUser = QStringLiteral("Software\\Classes\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\DefaultIcon");
    {
        // The inner blocks end the model's life before SetUp replaces the store beneath it.
        auto m = Open(); // per-user: HKCR's default equals "full"
        m->ChangeIcon(*Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "full"), QStringLiteral("/f.ico"), 0);
        m->Apply();
        EXPECT_EQ(Read(HKEY_CURRENT_USER, perUser, QStringLiteral("full")), QStringLiteral("/f.ico,0"));
        // The unnamed value is the icon the shell shows now. The bin counts as full here, so a
        // change to "full" has to reach both values.
        EXPECT_EQ(Read(HKEY_CURRENT_USER, perUser, QString()), QStringLiteral("/f.ico,0"));
    }
    SetUp();
    {
        auto m = Open();
        m->ChangeIcon(*Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "empty"), QStringLiteral("/e.ico"), 0);
        m->Apply();
        EXPECT_EQ(Read(HKEY_CURRENT_USER, perUser, QStringLiteral("empty")), QStringLiteral("/e.ico,0"));
        // "empty" is not the state in force, so the unnamed value stays unwritten and the icon on
        // the desktop does not change.
        EXPECT_EQ(Read(HKEY_CURRENT_USER, perUser, QString()), QStringLiteral("<none>"));
        // Restoring removes the per-user key again.
        m->DefaultIcon(*Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "empty"));
        m->Apply();
        // With its last value gone the per-user key goes too, and the system-wide entry applies
        // again.
        EXPECT_EQ(Read(HKEY_CURRENT_USER, perUser, QStringLiteral("empty")), QStringLiteral("<no key>"));
    }
    SetUp();
    {
        services.major = 5; // 2000: the Explorer key, whose default mirrors "empty"
        const QString explorer =
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\{645FF040-5081-101B-9F08-00AA002F954E}\\DefaultIcon");
        auto m = Open();
        m->ChangeIcon(*Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "empty"), QStringLiteral("/e.ico"), 0);
        m->ChangeIcon(*Find(*m, "645FF040-5081-101B-9F08-00AA002F954E", "full"), QStringLiteral("/f.ico"), 0);
        m->Apply();
        // The unnamed value follows "empty" even though "full" was changed last, so the order of
        // the commands does not matter.
        EXPECT_EQ(Read(HKEY_CURRENT_USER, explorer, QString()), QStringLiteral("/e.ico,0"));
        EXPECT_EQ(Read(HKEY_CURRENT_USER, explorer, QStringLiteral("full")), QStringLiteral("/f.ico,0"));
    }
}

TEST_F(WinCustom, Nt5RestoresMyDocumentsToItsBuiltInDefault) {
    services.major = 5;
    // The row is listed when its icon file exists. Without this library Find would return null.
    WriteWholeFile(services.sys + QStringLiteral("mydocs.dll"), Shell32Bytes());
    auto m = Open();
    auto* docs = Find(*m, "450d8fba-ad25-11d0-98a8-0800361b1103");
    ASSERT_TRUE(docs);
    m->DefaultIcon(*docs);
    m->Apply();
    // Here the default is written out instead of the value being deleted, and it is stored with
    // its variable unexpanded.
    EXPECT_EQ(Read(HKEY_CURRENT_USER,
                   QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CLSID\\{450d8fba-ad25-11d0-98a8-0800361b1103}\\DefaultIcon"),
                   QString()),
              QStringLiteral("%SystemRoot%\\System32\\mydocs.dll,0"));
}

TEST_F(WinCustom, Windows95KeepsItsBackupAfterAChange) {
    services.major = 4;
    services.platform = 1;
    const QString backup = QStringLiteral("Software\\Brightvale\\CustomIcons\\DefaultIcons");
    const QString global = QStringLiteral("CLSID\\{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\DefaultIcon");
    const QString original = QStringLiteral("%SystemRoot%\\System32\\shell32.dll,0");
    auto m = Open();
    // Opening the model is enough to save the backup, before any change is made.
    EXPECT_EQ(Read(HKEY_CURRENT_USER, backup, QStringLiteral("20D04FE0-3AEA-1069-A2D8-08002B30309D")), original);
    m->ChangeIcon(*Find(*m, "20D04FE0-3AEA-1069-A2D8-08002B30309D"), QStringLiteral("/new.ico"), 0);
    m->Apply();
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, global, QString()), QStringLiteral("/new.ico,0"));
    // Loads the table again while the store holds "/new.ico". A backup taken anew at this point
    // would lose the original for good.
    m->LoadIconTable();
    EXPECT_EQ(Read(HKEY_CURRENT_USER, backup, QStringLiteral("20D04FE0-3AEA-1069-A2D8-08002B30309D")), original);
    EXPECT_EQ(Find(*m, "20D04FE0-3AEA-1069-A2D8-08002B30309D")->DefaultLocation, original);
    m->DefaultIcon(*Find(*m, "20D04FE0-3AEA-1069-A2D8-08002B30309D"));
    m->Apply();
    // The change went into the system-wide key, which leaves no untouched copy to fall back on.
    // The backup is the source of this value.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, global, QString()), original);
}

TEST_F(WinCustom, FailedStoreWriteStopsApplyWithTheChangePending) {
    const QString plain = root + QStringLiteral("/plain");
    WriteWholeFile(plain, "not a folder");
    // The parent of this path is a file and not a folder, so the store cannot be created there.
    // Opening still works, because a store that does not exist reads as empty.
    store = plain + QStringLiteral("/registry.reg");
    auto m = Open();
    auto* item = Find(*m, "#4");
    ASSERT_TRUE(item);
    m->ChangeIcon(*item, QStringLiteral("/a.ico"), 0);
    EXPECT_ANY_THROW(m->Apply());
    // The pending location survives the failure, and Location still shows the old icon, so the
    // same Apply can be tried again.
    EXPECT_EQ(item->NewLocation, QStringLiteral("/a.ico,0"));
    EXPECT_NE(item->Location, item->NewLocation);
    EXPECT_TRUE(m->IconsChanged);
}

TEST_F(WinCustom, UntouchedApplyWritesNothing) {
    const QByteArray before = ReadWholeFile(store);
    auto m = Open();
    m->Apply();
    // Compares the bytes of the whole file, so even rewriting equal values in another layout would
    // be noticed.
    EXPECT_EQ(ReadWholeFile(store), before);
    EXPECT_TRUE(services.log.isEmpty());
}

TEST_F(WinCustom, ColorizeWaitsForApplyAndKeepsSizesAndDepths) {
    const QString installed = services.user + QStringLiteral("InstalledIcons");
    const QString target = installed + QStringLiteral("/ClosedFolder.ico");
    {
        auto m = Open();
        auto before = m->LoadStartIcon(*Find(*m, "#3"));
        ASSERT_TRUE(before);
        ASSERT_TRUE(m->ColorizeItem(*Find(*m, "#3"), 0x0000FF));
        // The target name comes from the row, not from the source icon, so each row has one fixed
        // file.
        EXPECT_EQ(Find(*m, "#3")->NewLocation, target + QStringLiteral(",0"));
        // The list shows the colorized icon before anything is written.
        auto shown = m->DisplayIcon(*Find(*m, "#3"));
        ASSERT_TRUE(shown);
        // The recoloured icon equals the original here because Images describes sizes and depths
        // and not colours.
        EXPECT_EQ(Images(*shown), Images(*before));
    } // cancelled
    // The first model was dropped without Apply. Not even the folder may exist, so colorizing
    // keeps its result in memory.
    EXPECT_FALSE(QFileInfo::exists(installed));

    auto m = Open();
    auto* item = Find(*m, "#3"); // shell32.dll,2: group 137
    // Taken before colorizing, since the row's location leads to the new file afterwards.
    auto source = m->LoadStartIcon(*item);
    ASSERT_TRUE(source);
    ASSERT_TRUE(m->ColorizeItem(*item, 0x0000FF));
    m->Apply();
    ASSERT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, kShellIcons, QStringLiteral("3")), target + QStringLiteral(",0"));
    const QString sourceFile = root + QStringLiteral("/source.ico");
    source->SaveToFile(sourceFile);
    EXPECT_EQ(OracleImages(target), OracleImages(sourceFile));
    // Read together with the line above: the same sizes and depths but different bytes, so the
    // colours did change.
    EXPECT_NE(ReadWholeFile(target), ReadWholeFile(sourceFile));

    // Colorizing it again names the same file: no store change, but the cache is rebuilt.
    services.log.clear();
    const QByteArray storeBefore = ReadWholeFile(store);
    ASSERT_TRUE(m->ColorizeItem(*item, 0x00FF00));
    // The location text stays the same, and comparing it would find nothing to do. This flag
    // carries the news that the file's content changed, and Apply clears it.
    EXPECT_TRUE(m->ForceCacheRebuild);
    m->Apply();
    EXPECT_TRUE(services.log.contains(QStringLiteral("broadcast")));
    EXPECT_FALSE(m->ForceCacheRebuild);
    EXPECT_EQ(ReadWholeFile(store), storeBefore);
}

TEST_F(WinCustom, ColorizeRefusesAnUnreadableLocation) {
    auto m = Open();
    auto* item = Find(*m, "#4");
    // The library has no icon at index 7. DisplayIcon would show the first one instead, but
    // colorizing must not recolour a picture the user did not choose.
    m->ChangeIcon(*item, services.sys + QStringLiteral("shell32.dll"), 7);
    EXPECT_FALSE(m->ColorizeItem(*item, 0xFF));
    // The refusal leaves the earlier pending change as it was.
    EXPECT_EQ(item->NewLocation, services.sys + QStringLiteral("shell32.dll,7"));
}

TEST_F(WinCustom, ShellSettings) {
    struct Case {
        const char* what;
        int size, bpp;
        // restart is expected for the colour depth alone and rebuilt for the overlay alone. A new
        // size needs neither.
        bool overlay, restart, rebuilt;
        const char* sizeValue;
    } cases[] = {
        {"size only", 48, 16, true, false, false, "48"},
        {"depth", 32, 24, true, true, false, "32"},
        {"overlay", 32, 16, false, false, true, "32"},
    };
    for (const Case& c : cases) {
        SetUp();
        WriteWholeFile(services.user + QStringLiteral("ShellIconCache"), "cache");
        auto m = Open();
        // These three checks fix the starting point, so each case differs from it in exactly one
        // setting.
        EXPECT_EQ(m->AppliedState.IconSize, 32);
        EXPECT_EQ(m->AppliedState.IconBpp, 16);
        EXPECT_TRUE(m->AppliedState.ShortcutOverlay);
        m->EditedState.IconSize = c.size;
        m->EditedState.IconBpp = c.bpp;
        m->EditedState.ShortcutOverlay = c.overlay;
        // The fields are written directly here, so the test raises the flag itself.
        m->IconsChanged = true;
        m->Apply();
        EXPECT_EQ(Read(HKEY_CURRENT_USER, kMetrics, QStringLiteral("Shell Icon Size")), QLatin1String(c.sizeValue)) << c.what;
        EXPECT_EQ(m->RestartNeeded, c.restart) << c.what;
        // The cache file stays unless a rebuild is expected, which makes its existence the
        // opposite of the column.
        EXPECT_EQ(QFileInfo::exists(services.user + QStringLiteral("ShellIconCache")), !c.rebuilt) << c.what;
        EXPECT_EQ(m->IsShortcutOverlayShown(), c.overlay) << c.what;
        // Without a rebuild exactly one notice goes out. A second entry would mean unneeded work
        // for the shell.
        if (!c.rebuilt) EXPECT_EQ(services.log, QStringList{QStringLiteral("broadcast")}) << c.what;
    }
    // Spacings go to the metrics.
    SetUp();
    auto m = Open();
    m->EditedState.SpaceH = 90;
    m->IconsChanged = true;
    m->Apply();
    // Both spacings are handed over in one call, so the untouched vertical value 75 goes along
    // with the new 90.
    EXPECT_EQ(services.log, QStringList({QStringLiteral("metrics 90 75"), QStringLiteral("broadcast")}));
}

TEST_F(WinCustom, CountStart) {
    const QString ini = root + QStringLiteral("/config.ini");
    auto m = Open();
    // A missing file counts as 0 and gives 1. A negative count is treated like 0 as well: -3 gives
    // 1 and not -2.
    const struct {
        const char* stored;
        int next;
    } cases[] = {{nullptr, 1}, {"5", 6}, {"-3", 1}};
    for (const auto& c : cases) {
        // Removes the result of the case before, which would otherwise be counted on in the case
        // without a stored value.
        QFile::remove(ini);
        if (c.stored) WriteWholeFile(ini, QByteArray("[Stat]\nCountStart=") + c.stored + "\n");
        m->CountStart(ini);
        // Read through a new object, so the count must have reached the disk.
        EXPECT_EQ(TIniFile(ini).ReadInteger(QStringLiteral("Stat"), QStringLiteral("CountStart"), 0), c.next);
    }
}

} // namespace
