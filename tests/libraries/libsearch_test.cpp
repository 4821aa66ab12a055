// The folder and disk searches without a window, on folder trees the tests make: which folders
// are visited in which order, which files reach which add routine, and how Stop and Pause end a
// scan; the associated icons read out of a key store.
#include "libraries/model/library_search_model.h"

#include "foundation/systeminfo.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Records what a scan asks; Pause and Stop follow a script keyed by the number of adds.
class RecordingHost : public TScanHost {
public:
    // Has to end in a slash: Rel only cuts off this many characters and does not check that the
    // path begins with them. The root folder itself is then recorded as "".
    QString root; // paths are recorded relative to it
    QStringList adds, visited;
    // One value for each add that returns; an add that throws leaves none.
    QList<bool> silent;
    int items = 0;
    bool keysEmpty = true;
    QStringList buildCaptions;
    // A scan may change the caption for a while; the start value lets a test see whether it was
    // put back.
    QString caption = QStringLiteral("Find Icons");
    bool progressStopped = false, paused = false, stop = false;
    // At -1 no pause comes, since the number of adds is at least 1 when it is compared.
    int pauseAfterAdds = -1; // pause ticked after this many adds; Stop pressed while waiting
    bool throwOnAdd = false;

    QString Rel(const QString& path) const { return path.mid(root.size()); }
    int ItemCount() const override { return items; }
    void AddFileToLibrary(const QString& file, bool isSilent, QStringList& errors) override
    {
        Add(file);
        silent << isSilent;
        // Stands for a failing file: a silent add keeps the error to itself, a loud one lists it.
        if (!isSilent)
            errors << QStringLiteral("listed: ") + Rel(file);
    }
    // This routine has no silent switch, so its errors are listed whatever the scan's rules say.
    void AddItemWithoutDuplicates(const QString& file, QStringList& errors) override
    {
        Add(file);
        silent << false;
        errors << QStringLiteral("listed: ") + Rel(file);
    }
    bool DuplicateKeysEmpty() const override { return keysEmpty; }
    void BuildDuplicateKeys() override
    {
        // The caption is copied at the moment of the call, since the scan sets the old one again
        // afterwards. Clearing keysEmpty tells the scan that the keys exist, so one scan over
        // several folders builds them once.
        buildCaptions << caption;
        keysEmpty = false;
    }
    void FolderVisited() override {}
    void ShowAddedItems(int& lastCount) override { lastCount = items; }
    void SetStatus(int, const QString&) override {}
    QString ProgressCaption() const override { return caption; }
    void SetProgressCaption(const QString& text) override { caption = text; }
    void SetProgressPath(const QString& path) override
    {
        // Only paths ending in a slash count as folders. Reports of the same folder in a row make
        // one entry, but coming back to it after another folder is recorded again, so a double
        // visit cannot hide.
        if (path.endsWith(u'/') && (visited.isEmpty() || visited.last() != Rel(path)))
            visited << Rel(path);
    }
    void SetProgressFile(const QString&) override {}
    void SetProgressCount(int) override {}
    bool ProgressStopped() const override { return progressStopped; }
    bool ProgressPaused() const override { return paused; }
    // Handed out by reference because the scan also writes it: after Stop in a pause the scan
    // raises the flag itself.
    bool& StopFlag() override { return stop; }
    void ProcessMessages() override
    {
        // A paused scan calls this while it waits. Nothing here clears paused, so Stop is the only
        // way out of the wait.
        if (paused)
            progressStopped = true; // the user presses Stop while paused
    }
    // Returns at once, so waiting in a pause costs the tests no time.
    void Sleep(int) override {}

private:
    void Add(const QString& file)
    {
        // Recorded and counted before the throw, so a failing add still shows in adds.
        adds << Rel(file);
        ++items;
        if (int(adds.size()) == pauseAfterAdds)
            paused = true;
        if (throwOnAdd)
            throw Exception(QStringLiteral("bad file"));
    }
};

// One byte is enough, because the recording host does not open the files it is given. Missing
// parent folders are made on the way.
void Make(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

class Search : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/");
        // "icons" has no extension, for the mask "ico*.*"; .hidden and sub1/.dot hold icons that
        // would turn up in the adds if a scan went into hidden folders.
        for (const char* name : {"b.ico", "A.exe", "notes.txt", "pic.gif", "pack.zip", "icons", ".hidden/h.ico",
                                 "sub1/s1.ico", "sub1/wide/w.ico", "sub1/deep/d.ico", "sub1/deep/deeper/x.ico",
                                 "sub1/.dot/y.ico", "sub2/s2.ico"})
            Make(root + QString::fromLatin1(name));
        // A link back to the top: never followed, so nothing is visited twice.
        ASSERT_EQ(::symlink("..", QFile::encodeName(root + QStringLiteral("sub1/loop")).constData()), 0);
        host.root = root;
    }
    QTemporaryDir dir;
    QString root;
    RecordingHost host;
    QStringList errors;
};

TEST_F(Search, TreeScanVisitsTheFolderThenEachSubfolderBreadthFirst)
{
    TScanRules rules;
    rules.Late = true;
    ScanFolderTree(host, root, QStringLiteral("*.*"), rules, errors);
    EXPECT_EQ(host.visited,
              QStringList({"", "sub1/", "sub1/deep/", "sub1/wide/", "sub1/deep/deeper/", "sub2/"}));
    // The txt is an ignored type whatever the masks say; names sorted without case.
    EXPECT_EQ(host.adds, QStringList({"A.exe", "b.ico", "icons", "pack.zip", "pic.gif", "sub1/s1.ico",
                                      "sub1/deep/d.ico", "sub1/wide/w.ico", "sub1/deep/deeper/x.ico", "sub2/s2.ico"}));
    EXPECT_TRUE(std::all_of(host.silent.begin(), host.silent.end(), [](bool s) { return s; }));
    EXPECT_TRUE(errors.isEmpty()) << "the tree scan adds silently";
}

TEST_F(Search, DefaultMasksFindIcoStarNamesWithoutADot)
{
    const QString masks = QStringLiteral(
        "*.cur;*.ico;*.ani;*.icpr;*.exe;*.dll;*.icl;*.nil;*.il;*.acl;*.ocx;*.scr;*.bpl;*.~bpl;*.dpl;*.~dpl;*.arx;"
        "*.ovl;*.hdi;*.bk;*.cpl;*.vbx;*.drv;*.acm;*.ax;*.cp$;*.tsp;*.mod;*.sfx;*.flt;*.dcr;*.res;*.icns;*.rsrc;ico*.*");
    TScanRules rules;
    // The mask text names neither *.zip nor *.gif, yet pack.zip is expected and pic.gif is not, so
    // the masks must go through FolderSearchMasks first. "icons" is found by "ico*.*" although it
    // has no dot.
    ScanOneFolder(host, root, FolderSearchMasks(masks, true), rules, errors);
    EXPECT_EQ(host.adds, QStringList({"A.exe", "b.ico", "icons", "pack.zip"})) << "no GIF in a folder search";
    EXPECT_EQ(host.visited, QStringList({""}));
}

TEST_F(Search, SingleFolderScanListsErrorsAndKeysAreBuiltOnce)
{
    TScanRules rules;
    rules.Silent = false;
    rules.AfterSuccessOnly = true;
    // The folder is given without a closing slash; the listed path "sub1/s1.ico" shows that the
    // scan puts it in.
    ScanOneFolder(host, root + QStringLiteral("sub1"), QStringLiteral("*.ico"), rules, errors);
    EXPECT_EQ(errors, QStringList({"listed: sub1/s1.ico"}));

    // A new host, because its duplicate keys must still be empty for the build to happen.
    RecordingHost dups;
    dups.root = root;
    QStringList dupErrors;
    TScanRules exclude;
    exclude.ExcludeDups = true;
    ScanFolderTree(dups, root + QStringLiteral("sub1"), QStringLiteral("*.ico"), exclude, dupErrors);
    EXPECT_EQ(dups.buildCaptions, QStringList({"Checking for duplicates..."}));
    EXPECT_EQ(dups.caption, QStringLiteral("Find Icons"));
    // The four are s1, w, d and x, one from each folder of sub1. The keys were built once for all
    // of them.
    EXPECT_EQ(dupErrors.size(), 4) << "the duplicate-excluding add lists every error";

    // An error that escapes the add is listed as its message and the scan goes on.
    RecordingHost failing;
    failing.root = root;
    failing.throwOnAdd = true;
    QStringList failErrors;
    // sub2 holds a single file, so one message is expected, without the "listed: " that the host's
    // own errors carry.
    ScanFolderTree(failing, root + QStringLiteral("sub2"), QStringLiteral("*.ico"), TScanRules{}, failErrors);
    EXPECT_EQ(failErrors, QStringList({"bad file"}));
}

TEST_F(Search, StopWhilePausedEndsByTheKindsRules)
{
    struct Case {
        bool late;
        int adds;
    } cases[] = {{true, 2}, {false, 1}};
    for (const Case& c : cases) {
        RecordingHost h;
        h.root = root;
        h.pauseAfterAdds = 1;
        TScanRules rules;
        rules.Late = c.late;
        QStringList e;
        ScanFolderTree(h, root, QStringLiteral("*.ico;*.exe"), rules, e);
        EXPECT_EQ(h.adds.size(), c.adds) << (c.late ? "late" : "early");
        // The host sets only progressStopped, so a raised flag here comes from the scan.
        EXPECT_TRUE(h.stop);
    }
    // Esc (the window's flag) ends the walk too.
    RecordingHost esc;
    esc.root = root;
    esc.stop = true;
    ScanFolderTree(esc, root, QStringLiteral("*.*"), TScanRules{}, errors);
    EXPECT_TRUE(esc.adds.isEmpty());
}

TEST_F(Search, DiskScanWalksEachMountOnceAndReadsGifs)
{
    const QString disk = root + QStringLiteral("sub1");
    const QString home = root + QStringLiteral("sub1/deep");
    // The second mount lies inside the first. The proc and tmpfs rows are no fixed drives and must
    // drop out of the roots.
    const QByteArray table = "/dev/sda1 " + QFile::encodeName(disk) + " ext4 rw 0 0\n"
                             "/dev/sdb1 " + QFile::encodeName(home) + " ext4 rw 0 0\n"
                             "proc /proc proc rw 0 0\n"
                             "tmp " + QFile::encodeName(root + QStringLiteral("sub2")) + " tmpfs rw 0 0\n";
    const QStringList roots = FixedDriveRoots(ParseMountTable(table));
    ASSERT_EQ(roots, QStringList({disk + u'/', home + u'/'}));
    TScanRules rules;
    rules.Late = true;
    ScanDrives(host, roots, DiskSearchMasks(QStringLiteral("*.ico"), true), rules, errors);
    // The walk of sub1/ leaves out sub1/deep/, which is a root of its own and has its turn
    // afterwards. Otherwise d.ico and x.ico would be added twice.
    EXPECT_EQ(host.visited, QStringList({"sub1/", "sub1/wide/", "sub1/deep/", "sub1/deep/deeper/"}));
    EXPECT_EQ(host.adds, QStringList({"sub1/s1.ico", "sub1/wide/w.ico", "sub1/deep/d.ico", "sub1/deep/deeper/x.ico"}));

    RecordingHost gifs;
    gifs.root = root;
    // With *.ico as the only mask given, DiskSearchMasks brings in GIFs as well as archives,
    // unlike the folder search.
    ScanDrives(gifs, {root}, DiskSearchMasks(QStringLiteral("*.ico"), true), rules, errors);
    EXPECT_TRUE(gifs.adds.contains(QStringLiteral("pic.gif")));
    EXPECT_TRUE(gifs.adds.contains(QStringLiteral("pack.zip")));
    EXPECT_FALSE(gifs.visited.contains(QStringLiteral(".hidden/")));
}

TEST(AssociatedIcons, KeyStoreValuesBecomeFilesAndIndexes)
{
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("registry.reg"));
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // An extension leads to a type name, and that type's DefaultIcon to a file and index. Of the
    // five extensions two give nothing: .abc because "%1" names no fixed file, .none because its
    // type has no DefaultIcon.
    f.write("REGEDIT4\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\.txt]\r\n@=\"txtfile\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\txtfile\\DefaultIcon]\r\n@=\"%SystemRoot%\\\\system32\\\\shell32.dll,3\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\.abc]\r\n@=\"abcfile\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\abcfile\\DefaultIcon]\r\n@=\"%1\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\.bmp]\r\n@=\"bmpfile\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\bmpfile\\DefaultIcon]\r\n@=\"imageres.dll, -154\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\.none]\r\n@=\"nofile\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\.ico]\r\n@=\"icofile\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\icofile\\DefaultIcon]\r\n@=\"/opt/x/app.ico\"\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\txtfile]\r\n@=\"Text\"\r\n");
    // Writes out what is still buffered, before the store is read by name.
    f.close();
    const QString win = dir.filePath(QStringLiteral("win/"));
    const std::vector<TAssociatedIcon> icons = ReadAssociatedIcons(store, win);
    // Fatal, because the checks below index three elements. They come ordered by extension, not as
    // they stand in the store.
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].Extension, QStringLiteral("bmp"));
    EXPECT_EQ(icons[0].File, QStringLiteral("imageres.dll"));
    // The blank behind the comma is gone, but the sign stays: AssociatedItemIndex reads it as a
    // name and not a position.
    EXPECT_EQ(icons[0].Index, QStringLiteral("-154"));
    EXPECT_EQ(icons[1].Extension, QStringLiteral("ico"));
    EXPECT_EQ(icons[1].File, QStringLiteral("/opt/x/app.ico"));
    // A value without a comma gets index 0.
    EXPECT_EQ(icons[1].Index, QStringLiteral("0"));
    EXPECT_EQ(icons[2].Extension, QStringLiteral("txt"));
    // %SystemRoot% becomes the given Windows folder and the backslashes become slashes, with no
    // double slash at the joint. The file does not exist, so reading the store does not check for
    // it.
    EXPECT_EQ(icons[2].File, win + QStringLiteral("system32/shell32.dll"));
    EXPECT_EQ(icons[2].Index, QStringLiteral("3"));

    // A name without folder: the system folder first, then the Windows folder.
    const QString sys = dir.filePath(QStringLiteral("sys/"));
    // Made in the Windows folder first, while the system folder has no such file, to show the
    // fallback; the second file then shows which folder wins.
    Make(win + QStringLiteral("imageres.dll"));
    EXPECT_EQ(LocateAssociatedFile(QStringLiteral("imageres.dll"), sys, win), win + QStringLiteral("imageres.dll"));
    Make(sys + QStringLiteral("imageres.dll"));
    EXPECT_EQ(LocateAssociatedFile(QStringLiteral("imageres.dll"), sys, win), sys + QStringLiteral("imageres.dll"));
    // A full path is not looked up in either folder; with no file there the answer is empty.
    EXPECT_EQ(LocateAssociatedFile(QStringLiteral("/opt/x/app.ico"), sys, win), QString());

    // "-154" looks for the name "154" and gives its position, 1, while "2" is a position already.
    // Empty text means the first item. Text that is no number, or a name that is not in the list
    // such as "9", gives -1.
    const QStringList names{"1", "154", "ARROW"};
    EXPECT_EQ(AssociatedItemIndex(QStringLiteral("-154"), names), 1);
    EXPECT_EQ(AssociatedItemIndex(QStringLiteral("2"), names), 2);
    EXPECT_EQ(AssociatedItemIndex(QString(), names), 0);
    EXPECT_EQ(AssociatedItemIndex(QStringLiteral("x"), names), -1);
    EXPECT_EQ(AssociatedItemIndex(QStringLiteral("-9"), names), -1);
}

} // namespace
} // namespace glint
