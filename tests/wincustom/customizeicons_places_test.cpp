// Folder, drive-root and file-type icons of the Windows icon tool: desktop.ini and Autorun.inf read
// back by crudini, copies checked by cmp and icotool, the key store value by value.
#include "wincustom/model/customizeicons_model.h"
#include "wincustom/fixture.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "support/Golden.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

// Runs the icon tool's model against a temporary folder tree and a fake set of system services,
// then checks the files, attributes and key store values that Apply leaves. The tests fill the
// model's public fields through ApplyFolder or ApplyType, and both helpers end in Apply. The fake
// services log attribute changes and broadcasts in order, so a test clears the log just before the
// action it wants to judge. FileTypes builds on the same fixture and adds registered classes, so
// its setup has to run the setup below it first. Operating system version, drives and short names
// are plain fields of the services, which a test sets before the call that depends on them.
class Places : public WinCustom {
protected:
    // The base setup has to come first: the next lines write into services.sys, and the folder
    // helpers join their names to root.
    void SetUp() override {
        WinCustom::SetUp();
        MakeIco(services.sys, QStringLiteral("blue"), {16, 32}, 0xFF2040C0);
        ico = services.sys + QStringLiteral("blue.ico");
    }
    // A folder under the temporary root, made.
    QString Folder(const QString& name) {
        // The path carries no trailing slash, so callers add one themselves where they need it, as
        // the drive tests do.
        const QString path = root + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    // An entry of an ini file as crudini reads it, the file converted from Windows-1252 first.
    QString Crudini(const QString& file, const QString& section, const QString& key) {
        QByteArray utf8;
        // crudini's output is decoded as UTF-8 below, and a lone Windows-1252 byte such as 0xFC
        // for "ü" is not valid UTF-8. Without this step a folder name with an umlaut could not be
        // compared.
        if (!RunOracle(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"), QStringLiteral("-t"),
                                                 QStringLiteral("UTF-8"), file},
                       "libc-bin", &utf8))
            return QStringLiteral("<iconv failed>");
        // One scratch file serves each call and is overwritten. It lies directly under root, so it
        // does not turn up in the listing of a tested folder.
        const QString converted = root + QStringLiteral("/converted.ini");
        WriteWholeFile(converted, utf8);
        QByteArray out;
        // A failed lookup becomes a marker text, which keeps an absent entry apart from one that
        // is there with an empty value.
        if (!RunOracle(QStringLiteral("crudini"), {QStringLiteral("--get"), converted, section, key}, "crudini", &out))
            return QStringLiteral("<missing>");
        // Trimming drops the line end that crudini prints, but also outer spaces of the value, so
        // this helper cannot prove that such spaces were written.
        return QString::fromUtf8(out).trimmed();
    }
    // Opens the file anew at each call, so it sees what is on disk now. It tells a removed entry
    // from an emptied one, which a comparison of values would blur.
    bool HasKey(const QString& file, const QString& section, const QString& key) {
        TMemIniFile ini(file);
        return ini.ValueExists(section, key);
    }
    // Stands in for the user's edits. An empty file name asks for the default icon, and
    // FolderChanged marks the edit as pending. Exceptions from Apply pass through to the caller,
    // which the refusal test relies on.
    void ApplyFolder(TCustomIconsModel& m, const QString& folder, const QString& file, int index, bool copy) {
        m.FolderText = folder;
        m.FolderIconFile = file;
        m.FolderIconIndex = index;
        m.CopyFolderIcon = copy;
        m.FolderChanged = true;
        m.Apply();
    }
    // Counts log entries that equal "broadcast". A plain refresh sends 1. A cache rebuild sends
    // two notices and a refresh of its own, and Apply then refreshes once more: 2 + 1 + 1 = 4. The
    // tests use 1 and 4 to tell the two paths apart.
    int Broadcasts() const { return int(services.log.count(QStringLiteral("broadcast"))); }
    // Full path of the source icon, which holds a 16 and a 32 pixel image.
    QString ico;
};

// The umlaut in the folder name reaches the name of the copied icon, and through it the text of
// desktop.ini, so the encoding of the file gets tested too.
TEST_F(Places, ChangeWithCopyWritesDesktopIniInTheEightBitPage) {
    const QString folder = Folder(QStringLiteral("Fotos für mich"));
    auto m = Open();
    // The model returns the name without its extension, hence the added ".ico".
    const QString copy = m->MakeFolderIconFileName(folder) + QStringLiteral(".ico");
    services.log.clear();
    ApplyFolder(*m, folder, ico, 0, true);
    EXPECT_FALSE(m->FolderChanged);
    const QString ini = folder + QStringLiteral("/desktop.ini");
    // With a copy the entry holds the bare file name, relative to the folder.
    // GetFolderIconLocation joins the two again further down.
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconFile")), copy);
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconIndex")), QStringLiteral("0"));
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("ConfirmFileOp")), QStringLiteral("0"));
    // The folder had no icon entry before, and OriginalIcon then holds "%". The next test shows
    // that this entry survives a return to the default.
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("OriginalIcon")), QStringLiteral("%"));
    const QByteArray bytes = ReadWholeFile(ini);
    // In Windows-1252 "ü" is the single byte 0xFC. A file written as UTF-8 would hold 0xC3 0xBC
    // there and fail the search. A newly made file gets CR LF line ends.
    EXPECT_TRUE(bytes.contains(ToCp1252(QStringLiteral("für"))) && bytes.contains("\r\n")) << bytes.constData();
    EXPECT_TRUE(RunOracle(QStringLiteral("cmp"), {ico, folder + u'/' + copy}, "diffutils"));
    // The copy and the new desktop.ini are hidden, the folder marked read-only.
    const QString rel = QStringLiteral("/Fotos für mich");
    // filter keeps the log's order, so the sequence is checked as well as the calls: icon copy,
    // folder, then desktop.ini. The logged paths leave out the temporary root.
    EXPECT_EQ(services.log.filter(QStringLiteral("attr ")),
              (QStringList{QStringLiteral("attr %1/%2 H").arg(rel, copy), QStringLiteral("attr %1 R").arg(rel),
                           QStringLiteral("attr %1/desktop.ini H").arg(rel)}));
    // A new location: refreshed, not rebuilt.
    EXPECT_EQ(Broadcasts(), 1);
    EXPECT_EQ(m->GetFolderIconLocation(folder).File, folder + u'/' + copy);

    // The same icon again copies the file onto itself: same bytes, and the cache is rebuilt.
    services.log.clear();
    // Source and target are one path here. A copy that emptied its target before reading the
    // source would destroy the icon, and cmp would report it.
    ApplyFolder(*m, folder, folder + u'/' + copy, 0, true);
    EXPECT_TRUE(RunOracle(QStringLiteral("cmp"), {ico, folder + u'/' + copy}, "diffutils"));
    // The location text is the same as before although the file was written again, so a refresh
    // alone does not do and the full rebuild is expected.
    EXPECT_EQ(Broadcasts(), 4) << services.log.join(u' ').toStdString();
}

TEST_F(Places, ExistingDesktopIniKeepsItsEntriesAndMarks) {
    const QString folder = Folder(QStringLiteral("docs"));
    const QString ini = folder + QStringLiteral("/desktop.ini");
    // ConfirmFileOp is 1 here, while a new file gets 0, so an overwritten entry would show. The
    // bare line feeds serve the check on line ends below.
    WriteWholeFile(ini, "[.ShellClassInfo]\nConfirmFileOp=1\nInfoTip=Mine\n");
    services.attributes[ini] = faHidden | faSystem;
    auto m = Open();
    services.log.clear();
    // Without a copy, IconFile gets the full path of the source, and the index is passed on as
    // given.
    ApplyFolder(*m, folder, ico, 1, false);
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconFile")), ico);
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconIndex")), QStringLiteral("1"));
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("ConfirmFileOp")), QStringLiteral("1"));
    // The file's marks are cleared before the write and put back after it, because Windows can
    // refuse to overwrite a hidden or system file. "HS" shows that both earlier marks return, not
    // just the hidden one that a new file gets.
    EXPECT_EQ(services.log.filter(QStringLiteral("attr ")),
              (QStringList{QStringLiteral("attr /docs/desktop.ini -"), QStringLiteral("attr /docs/desktop.ini HS"),
                           QStringLiteral("attr /docs R")}));
    EXPECT_FALSE(ReadWholeFile(ini).contains("\r\n")) << "line ends kept";

    // Default: the icon entries go, everything else stays; the folder loses its mark.
    services.log.clear();
    ApplyFolder(*m, folder, QString(), 0, false);
    // The entries have to be gone, not merely empty, so this asks for their existence.
    EXPECT_FALSE(HasKey(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconFile")));
    EXPECT_FALSE(HasKey(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("IconIndex")));
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("ConfirmFileOp")), QStringLiteral("1"));
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("OriginalIcon")), QStringLiteral("%"));
    EXPECT_EQ(Crudini(ini, QStringLiteral(".ShellClassInfo"), QStringLiteral("InfoTip")), QStringLiteral("Mine"));
    // A path with no stored attributes also reads as 0, so this accepts a cleared mark as well as
    // a removed record.
    EXPECT_EQ(services.attributes.value(folder), 0);
    EXPECT_EQ(services.attributes.value(ini), faHidden | faSystem);
    // The default restored: rebuilt.
    EXPECT_EQ(Broadcasts(), 4);
}

TEST_F(Places, Windows98MarksTheFolderAsSystem) {
    // Platform 1 with version 4.10 makes the model take its Windows 98 branch. The fields are set
    // before Open, as in the other tests that depend on the version.
    services.platform = 1;
    services.major = 4;
    services.minor = 10;
    const QString folder = Folder(QStringLiteral("nine"));
    // The folder starts out read-only so that the test can see this mark go. The checks compare
    // the whole value: a result of faReadOnly | faSystem would fail.
    services.attributes[folder] = faReadOnly;
    auto m = Open();
    // Stops here if the version is not recognised, since the attribute checks below would then
    // judge the wrong branch.
    ASSERT_TRUE(m->IsWindows98());
    ApplyFolder(*m, folder, ico, 0, false);
    EXPECT_EQ(services.attributes.value(folder), faSystem);
    ApplyFolder(*m, folder, QString(), 0, false);
    EXPECT_EQ(services.attributes.value(folder), 0);
}

TEST_F(Places, ModuleIconCopiedAsTheOracleExtractsIt) {
    const QString folder = Folder(QStringLiteral("mod"));
    auto m = Open();
    const QString copy = folder + u'/' + m->MakeFolderIconFileName(folder) + QStringLiteral(".ico");
    // A negative index names a resource by its number, so -137 asks for icon group 137 and not for
    // a position in the list.
    ApplyFolder(*m, folder, services.sys + QStringLiteral("shell32.dll"), -137, true);
    const QString extracted = root + QStringLiteral("/137.ico");
    // Resource type 14 is the icon group, the directory that ties the single images together.
    // wrestool writes it out as a complete .ico file.
    ASSERT_TRUE(RunOracle(QStringLiteral("wrestool"),
                          {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-n"),
                           QStringLiteral("137"), QStringLiteral("-o"), extracted, services.sys + QStringLiteral("shell32.dll")},
                          "icoutils"));
    // The images are compared, not the bytes, because two writers may lay out the same icon
    // differently.
    EXPECT_EQ(OracleImages(copy), OracleImages(extracted));
    // Two empty lists would be equal as well, so the comparison above needs this check to mean
    // anything.
    EXPECT_FALSE(OracleImages(copy).empty());
}

TEST_F(Places, SystemRelativeAndMissingFoldersAreRefused) {
    const QString system = Folder(QStringLiteral("bin"));
    // The CLSID entry is what sets this folder apart from the ordinary ones of the other tests,
    // and it leads to the first message in the table.
    WriteWholeFile(system + QStringLiteral("/desktop.ini"), "[.ShellClassInfo]\r\nCLSID={645FF040-5081-101B-9F08-00AA002F954E}\r\n");
    const QByteArray before = ReadWholeFile(system + QStringLiteral("/desktop.ini"));
    auto m = Open();
    struct Case {
        QString folder, message;
    } cases[] = {
        {system, QStringLiteral("It's a system folder. Customize it with other tabsheets")},
        {QStringLiteral("relative/folder"), QStringLiteral("Folder not found: relative/folder")},
        {root + QStringLiteral("/missing"), QStringLiteral("Folder not found: %1/missing").arg(root)},
        {QStringLiteral("C:"), QStringLiteral("Folder not found: C:")},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE does not leave the loop, so one accepted folder does not hide the results of
        // the rest.
        try {
            ApplyFolder(*m, c.folder, ico, 0, true);
            ADD_FAILURE() << "accepted " << c.folder.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_TRUE(m->FolderChanged) << "the change stays pending";
    }
    // Apply was asked to copy the icon too. The unchanged bytes and the single file show that the
    // refusal comes before anything is written.
    EXPECT_EQ(ReadWholeFile(system + QStringLiteral("/desktop.ini")), before);
    EXPECT_EQ(QDir(system).entryList(QDir::Files), QStringList{QStringLiteral("desktop.ini")});
    // A relative name would be resolved against the current folder of the process, so that is
    // where a stray file would appear.
    EXPECT_FALSE(QFile::exists(QDir::currentPath() + QStringLiteral("/relative/folder/desktop.ini")));
}

TEST_F(Places, DriveRootGetsAutorunAndItsKey) {
    const QString drive = Folder(QStringLiteral("c")) + u'/';
    // Maps the letter C to a folder under root. The refusal test has no such entry, and there "C:"
    // counts as not found.
    services.drives[u'C'] = {drive, 3};
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\DriveIcons\\C\\DefaultIcon");
    auto m = Open();
    EXPECT_TRUE(m->IsDriveRoot(QStringLiteral("C:\\")));
    // The root of a Unix file system is a folder like others: a drive root needs a drive letter.
    EXPECT_FALSE(m->IsDriveRoot(QStringLiteral("/")));
    services.log.clear();
    ApplyFolder(*m, QStringLiteral("C:"), ico, 0, true);
    const QString inf = drive + QStringLiteral("Autorun.inf");
    // Autorun.inf names the copy relative to the drive, while the key store entry below holds its
    // full path. The index follows the comma in both.
    EXPECT_EQ(Crudini(inf, QStringLiteral("AutoRun"), QStringLiteral("icon")), QStringLiteral("AutoRunC.ico,0"));
    EXPECT_TRUE(RunOracle(QStringLiteral("cmp"), {ico, drive + QStringLiteral("AutoRunC.ico")}, "diffutils"));
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, {}), drive + QStringLiteral("AutoRunC.ico,0"));
    EXPECT_EQ(services.log.filter(QStringLiteral("attr ")),
              (QStringList{QStringLiteral("attr /c/AutoRunC.ico H"), QStringLiteral("attr /c/Autorun.inf H")}));
    // A small letter with a forward slash means the same drive. Together with "C:" and "C:\\" this
    // covers three spellings.
    EXPECT_EQ(m->GetFolderIconLocation(QStringLiteral("c:/")).File, drive + QStringLiteral("AutoRunC.ico"));

    // Default: the icon entry goes, "open=" stays; then an emptied file is deleted with the key.
    WriteWholeFile(inf, "[AutoRun]\r\nopen=setup.exe\r\nicon=AutoRunC.ico,0\r\n");
    ApplyFolder(*m, QStringLiteral("C:\\"), QString(), 0, true);
    EXPECT_EQ(Crudini(inf, QStringLiteral("AutoRun"), QStringLiteral("open")), QStringLiteral("setup.exe"));
    EXPECT_FALSE(HasKey(inf, QStringLiteral("AutoRun"), QStringLiteral("icon")));
    // "<no key>" means that the whole DefaultIcon key is gone, not just its value. The second
    // return to the default below therefore runs without the key and must cope with that.
    EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, key, {}), QStringLiteral("<no key>"));
    WriteWholeFile(inf, "[AutoRun]\r\nicon=AutoRunC.ico,0\r\n");
    ApplyFolder(*m, QStringLiteral("C:"), QString(), 0, true);
    EXPECT_FALSE(QFile::exists(inf));
}

TEST_F(Places, DriveCopyErrorIsShownAfterTheOtherSteps) {
    const QString drive = Folder(QStringLiteral("d")) + u'/';
    services.drives[u'D'] = {drive, 2};
    // The copy's name is taken by a folder: the copy fails.
    QDir().mkpath(drive + QStringLiteral("AutoRunD.ico"));
    auto m = Open();
    QStringList shown;
    QString keyWhenShown;
    const QString key = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\explorer\\DriveIcons\\D\\DefaultIcon");
    // The hook takes the place of a message box and reads the key store at that moment. This
    // proves the order: the key was already written when the error appeared.
    m->ShowMessageHook = [&](const QString& text) {
        shown << text;
        keyWhenShown = Read(HKEY_LOCAL_MACHINE, key, {});
    };
    ApplyFolder(*m, QStringLiteral("D:"), ico, 1, true);
    ASSERT_EQ(shown.size(), 1);
    // As the copy failed, the key store and Autorun.inf both point to the source icon with the
    // index asked for.
    EXPECT_EQ(keyWhenShown, ico + QStringLiteral(",1"));
    EXPECT_EQ(Crudini(drive + QStringLiteral("Autorun.inf"), QStringLiteral("AutoRun"), QStringLiteral("icon")),
              ico + QStringLiteral(",1"));
}

TEST_F(Places, FolderIconFileNames) {
    const QString base = root + QStringLiteral("/Program Files/My App");
    QDir().mkpath(base);
    auto m = Open();
    // Builds the expected start of the name from root: no leading slash, the other slashes turned
    // into underscores, small letters. "/tmp/Ab" gives "tmp_ab".
    const QString prefix = root.mid(1).replace(u'/', u'_').toLower();
    EXPECT_EQ(m->MakeFolderIconFileName(base), prefix + QStringLiteral("_program files_my app"));
    EXPECT_EQ(m->MakeFolderIconFileName(base + u'/'), prefix + QStringLiteral("_program files_my app"));
    // Just the part of the path that has a short name is replaced. "My App" has none and keeps its
    // long form.
    services.shortNames[root + QStringLiteral("/Program Files")] = QStringLiteral("PROGRA~1");
    EXPECT_EQ(m->MakeFolderIconFileName(base), prefix + QStringLiteral("_progra~1_my app"));
    // Long paths: cut so that folder, name and ".ico" stay within 260, and one name (with ".ico")
    // within 255 bytes.
    const QString longer = root + u'/' + QString(60, u'ä') + u'/' + QString(60, u'b');
    const QString name = m->MakeFolderIconFileName(longer);
    // 260 less 4 for ".ico" leaves 256 for folder and name together. With a root of 20 characters
    // the folder has 142, so the name is cut to 114, and it is cut at its end because the prefix
    // has to survive.
    EXPECT_EQ(name.size(), 256 - longer.size());
    EXPECT_TRUE(name.startsWith(prefix));
    const QString deep = root + u'/' + QString(100, u'ö') + u'/' + QString(100, u'ü') + u'/' + QString(100, u'x');
    const QString one = m->MakeFolderIconFileName(deep);
    // This folder alone exceeds 256 characters, so the room left is negative. One character
    // remains as the minimum, so the name is never empty here.
    EXPECT_EQ(one.size(), 1);
    const QString wide = QStringLiteral("/") + QString(100, QChar(0x5B57));
    const QString cut = m->MakeFolderIconFileName(wide);
    // Each of these characters takes 3 bytes in UTF-8. 255 - 4 leaves 251 bytes, room for 83
    // characters or 249 bytes, and ".ico" makes 253. The length limit would allow 256 - 101 = 155
    // characters, so the byte limit decides.
    EXPECT_EQ((cut + QStringLiteral(".ico")).toUtf8().size(), 253) << "whole characters only";
    EXPECT_EQ(cut, QString(83, QChar(0x5B57)));
}

// ---- file types ----

class FileTypes : public Places {
protected:
    // Besides ordinary types this registers two with "%1", where each file supplies its own icon,
    // and two that the listing has to leave out: a purely numeric extension and one without a
    // class.
    void SetUp() override {
        Places::SetUp();
        Type(QStringLiteral("txt"), QStringLiteral("txtfile"), QStringLiteral("%SystemRoot%\\System32\\shell32.dll,-137"));
        Write(HKEY_CLASSES_ROOT, QStringLiteral(".txt"), QStringLiteral("Content Type"), QStringLiteral("text/plain"));
        Type(QStringLiteral("ico"), QStringLiteral("icofile"), QStringLiteral("%1"));
        Type(QStringLiteral("exe"), QStringLiteral("exefile"), QStringLiteral("%1"));
        Type(QStringLiteral("bmp"), QStringLiteral("Paint.Picture"), QStringLiteral("pbrush.exe,1"));
        Type(QStringLiteral("1234"), QStringLiteral("numbers"), QStringLiteral("x.ico"));
        Write(HKEY_CLASSES_ROOT, QStringLiteral(".noclass"), QStringLiteral("Content Type"), QStringLiteral("a/b"));
    }
    // Writes the two links that lead from an extension to its icon: the extension's unnamed value
    // names the class, and the unnamed value of the class's DefaultIcon key holds the location.
    void Type(const QString& ext, const QString& cls, const QString& location) {
        Write(HKEY_CLASSES_ROOT, u'.' + ext, {}, cls);
        Write(HKEY_CLASSES_ROOT, cls + QStringLiteral("\\DefaultIcon"), {}, location);
    }
    // DefaultMarker as the location asks for the default instead of a new icon. The extension may
    // come with or without its dot.
    void ApplyType(TCustomIconsModel& m, const QString& ext, const QString& location, int index) {
        m.TypeExtension = ext;
        m.TypeIconLocation = location;
        m.TypeIconIndex = index;
        m.FileTypeChanged = true;
        m.Apply();
    }
};

TEST_F(FileTypes, ListsRegisteredExtensions) {
    auto m = Open();
    const QStringList listed = m->ListFileExtensions();
    // Asks for single entries rather than the full list, so other extensions in the store do no
    // harm.
    for (const char* ext : {"bmp", "exe", "ico", "txt"}) EXPECT_TRUE(listed.contains(QLatin1String(ext))) << ext;
    EXPECT_FALSE(listed.contains(QStringLiteral("1234")));
    EXPECT_FALSE(listed.contains(QStringLiteral("noclass")));
    QStringList sorted = listed;
    sorted.sort();
    EXPECT_EQ(listed, sorted);
}

TEST_F(FileTypes, ParsesLocationsAtTheLastComma) {
    struct Case {
        // The index stays text because it need not be a number: LoadIconFromLocation also takes
        // names such as "-walk2".
        QString location, file, index;
        bool own;
    } cases[] = {
        {QStringLiteral("%SystemRoot%\\system32\\shell32.dll,-152"), services.win + QStringLiteral("system32/shell32.dll"),
         QStringLiteral("-152"), false},
        {QStringLiteral("%1"), QString(), QStringLiteral("1"), true},
        {QStringLiteral("shell32.dll"), services.sys + QStringLiteral("shell32.dll"), QString(), false},
        {QStringLiteral("/a.b/x,y.dll, 3 "), QStringLiteral("/a.b/x,y.dll"), QStringLiteral("3"), false},
        {QString(), QString(), QString(), false},
    };
    // In "/a.b/x,y.dll, 3 " the first comma belongs to the file name, and the index "3" loses its
    // spaces. A location without a comma gives an empty index, not "0".
    for (const Case& c : cases) {
        const TTypeIconLocation at = ParseTypeIconLocation(c.location, services);
        EXPECT_EQ(at.File, c.file) << c.location.toStdString();
        EXPECT_EQ(at.IndexText, c.index) << c.location.toStdString();
        EXPECT_EQ(at.OwnIcon, c.own) << c.location.toStdString();
    }
}

TEST_F(FileTypes, UndoHoldsTheLocationBeforeTheLastChange) {
    auto m = Open();
    const QString key = QStringLiteral("txtfile\\DefaultIcon");
    const QString first = Read(HKEY_CLASSES_ROOT, key, {});
    ApplyType(*m, QStringLiteral("txt"), ico, 0);
    // Index 0 is left out of the stored text, while index 1 further down is written as ",1".
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, {}), ico);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, QStringLiteral("Undo_1")), first);
    services.log.clear();
    ApplyType(*m, QStringLiteral(".txt"), services.sys + QStringLiteral("shell32.dll"), 1);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, {}), services.sys + QStringLiteral("shell32.dll,1"));
    // The backup holds a single step. The second change replaces it with the location of the
    // first, and the one from before both is no longer there.
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, QStringLiteral("Undo_1")), ico);
    EXPECT_EQ(Broadcasts(), 4) << "a changed location rebuilds the cache";
    EXPECT_EQ(m->GetDefaultTypeIcon(QStringLiteral("txt")), ico);
    ApplyType(*m, QStringLiteral("txt"), DefaultMarker, 0);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, {}), ico);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, key, QStringLiteral("Undo_1")), QStringLiteral("<none>"));
}

TEST_F(FileTypes, BuiltInDefaultsAndRefusals) {
    auto m = Open();
    // The backup deliberately differs from "%1". Restoring has to prefer the built-in default for
    // ico and still delete the backup.
    Write(HKEY_CLASSES_ROOT, QStringLiteral("icofile\\DefaultIcon"), QStringLiteral("Undo_1"), ico);
    Write(HKEY_CLASSES_ROOT, QStringLiteral("icofile\\DefaultIcon"), {}, ico);
    ApplyType(*m, QStringLiteral("ico"), DefaultMarker, 0);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, QStringLiteral("icofile\\DefaultIcon"), {}), QStringLiteral("%1"));
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, QStringLiteral("icofile\\DefaultIcon"), QStringLiteral("Undo_1")), QStringLiteral("<none>"));
    // Files of these types carry their own pictures. Neither a leading dot nor capital letters get
    // round the refusal.
    for (const char* ext : {"exe", ".EXE", "ico", "cur", "ani"})
        EXPECT_THROW(TCustomIconsModel::CheckExtensionAllowed(QLatin1String(ext)), Exception) << ext;
    EXPECT_NO_THROW(TCustomIconsModel::CheckExtensionAllowed(QStringLiteral("txt")));
    // Without Paint the backup counts for bmp; a Paint that is there wins.
    Write(HKEY_CLASSES_ROOT, QStringLiteral("Paint.Picture\\DefaultIcon"), QStringLiteral("Undo_1"), ico);
    EXPECT_EQ(m->GetDefaultTypeIcon(QStringLiteral("bmp")), ico);
    ApplyType(*m, QStringLiteral("bmp"), DefaultMarker, 0);
    EXPECT_EQ(Read(HKEY_CLASSES_ROOT, QStringLiteral("Paint.Picture\\DefaultIcon"), {}), ico);
    // Two bytes are enough, because the default depends on the file being there and its icons are
    // not read.
    WriteWholeFile(services.sys + QStringLiteral("mspaint.exe"), "MZ");
    EXPECT_EQ(m->GetDefaultTypeIcon(QStringLiteral("bmp")), services.sys + QStringLiteral("mspaint.exe,1"));
    // A type without class writes nothing.
    const QByteArray before = ReadWholeFile(store);
    // "noclass" has an extension key that names no class, and "unknown" has no key at all. Both
    // calls return without an exception.
    ApplyType(*m, QStringLiteral("noclass"), ico, 0);
    ApplyType(*m, QStringLiteral("unknown"), ico, 0);
    EXPECT_EQ(ReadWholeFile(store), before);
}

TEST_F(FileTypes, LoadsIconsFromLibrariesIconsAndAnimatedCursors) {
    const QString dll = services.sys + QStringLiteral("shell32.dll");
    auto byName = LoadIconFromLocation(dll, QStringLiteral("-137"));
    ASSERT_NE(byName, nullptr);
    const QString extracted = root + QStringLiteral("/137.ico");
    ASSERT_TRUE(RunOracle(QStringLiteral("wrestool"),
                          {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-n"),
                           QStringLiteral("137"), QStringLiteral("-o"), extracted, dll},
                          "icoutils"));
    EXPECT_EQ(Images(*byName), OracleImages(extracted));
    auto second = LoadIconFromLocation(dll, QStringLiteral("1"));
    ASSERT_NE(second, nullptr);
    // The second group by position is the one with resource number 3, so both forms must load the
    // same images.
    EXPECT_EQ(Images(*second), Images(*LoadIconFromLocation(dll, QStringLiteral("-3"))));
    EXPECT_EQ(LoadIconFromLocation(dll, QStringLiteral("x")), nullptr);
    // An index past the last group gives nothing here, whereas ExtractIconFromFile falls back to
    // the first icon.
    EXPECT_EQ(LoadIconFromLocation(dll, QStringLiteral("7")), nullptr);
    auto plain = LoadIconFromLocation(ico, {});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Images(*plain), OracleImages(ico));
    // An .ico file has no resource numbers, so its single icon can be asked for by the file's own
    // name.
    EXPECT_NE(LoadIconFromLocation(ico, QStringLiteral("-blue.ico")), nullptr);
    // The frames of an animated cursor, named by the file and the frame's number.
    const QString ani = root + QStringLiteral("/walk.ani");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py"), QStringLiteral("write"), ani,
                           root, QStringLiteral("full")},
                          "python3-pil"));
    auto frame = LoadIconFromLocation(ani, QStringLiteral("-walk2"));
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(frame->Images().Count(), 0);
    // A frame can also be picked by a plain number, as with the groups of a library.
    EXPECT_NE(LoadIconFromLocation(ani, QStringLiteral("2")), nullptr);
    EXPECT_EQ(LoadIconFromLocation(ani, QStringLiteral("-walk4")), nullptr);
}

// The previews of icons holding one image of 16, 32, 48 or 256 pixels, at 48 (top) and 16
// (below) on grey: a small image in a 32 square at (8, 8), a large one scaled into the whole
// square. Checked by eye and pinned.
TEST_F(FileTypes, PreviewsMatchTheirGoldenImage) {
    const int sides[] = {16, 32, 48, 256};
    QImage strip(48 * 4, 48 + 16, QImage::Format_RGB32);
    // The area beside the small previews is never painted. Without a fill it would hold random
    // memory, and the golden image would not match reliably.
    strip.fill(Qt::black);
    QPainter p(&strip);
    for (int i = 0; i < 4; ++i) {
        MakeIco(root, QStringLiteral("lone%1").arg(sides[i]), {sides[i]}, 0xFFC02040);
        TIcon icon;
        ASSERT_TRUE(icon.LoadFromFile(root + QStringLiteral("/lone%1.ico").arg(sides[i])));
        const QImage big = FileTypePreview(&icon, 48, 8, 0xC0C0C0);
        const QImage small = FileTypePreview(&icon, 16, 8, 0xC0C0C0);
        ASSERT_EQ(big.size(), QSize(48, 48));
        ASSERT_EQ(small.size(), QSize(16, 16));
        p.drawImage(48 * i, 0, big);
        p.drawImage(48 * i, 48, small);
    }
    // The painter has to let go of the image before it is compared.
    p.end();
    EXPECT_TRUE(FileTypePreview(nullptr, 48, 8, 0).isNull());
    test::ExpectGoldenFile(strip, QStringLiteral(GLINT_TEST_DATA "/wincustom/filetype-previews.png"));
}

} // namespace
