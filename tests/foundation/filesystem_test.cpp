/*
 * Exercises the path, mask, search, deletion, naming and joining helpers against real files in
 * temporary folders, so links, pipes and permissions behave as they do on disk. Pure text
 * functions are checked through tables; the rest build a small tree first and compare what the
 * call returned with what is left on disk. Tests on the FolderTree fixture each get a freshly
 * built tree, so they may add to it or delete it. A few tests change state of the whole process
 * (the HOME variable, the current folder) or fork a child, so they must not run beside others in
 * one process.
 */
#include "foundation/filesystem.h"
#include "foundation/systeminfo.h"
#include "platform/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include "support/CurrentFolder.h"
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

using namespace glint;

namespace {

// Parent folders are made first, so callers can name nested paths at once. The assertion ends only
// this helper, not the calling test. The content is always the letter x, which later comparisons
// such as QByteArray(7, 'x') rely on.
void MakeFile(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(size, 'x'));
}

// The marker text keeps a file that cannot be opened apart from an empty one, which would
// otherwise both read as no bytes.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The base must end in a slash for the rest to be relative. The base itself becomes an empty text,
// and an entry that does not start with the base stays whole, so a seeded "kept" or a stray path
// still shows in the comparison.
QStringList Relative(const QStringList& list, const QString& base)
{
    QStringList out;
    for (const QString& s : list)
        out << (s.startsWith(base) ? s.mid(base.size()) : s);
    return out;
}

TEST(PathTexts, Table)
{
    struct Case { QString (*fn)(const QString&); const char* in; const char* out; };
    // Neighbouring rows tell similar functions apart: for "a//" RemoveBackslash strips every
    // trailing separator and gives "a", while RemoveTrailingSeparator takes one and gives "a/".
    // MakeSafeFileName trims first and then replaces, so "  a:b.c  " becomes "a_b_c", with the dot
    // replaced as well, and a name left empty becomes "_".
    const Case cases[] = {
        {AddBackslash, "c", "c/"},   // a one-letter folder stays a folder
        {AddBackslash, "C:", "C:/"},
        {AddBackslash, "ab", "ab/"},
        {AddBackslash, "", ""},
        {AddBackslash, "/tmp/", "/tmp/"},
        {AppendBackslash, "/", "/"},
        {RemoveBackslash, "/tmp/x/", "/tmp/x"},
        {RemoveBackslash, "/", "/"},
        {RemoveBackslash, "ab", "ab"},  // never adds a separator
        {RemoveBackslash, "a//", "a"},
        {RemoveBackslash, "", ""},
        {RemoveTrailingSeparator, "a/b/", "a/b"},
        {RemoveTrailingSeparator, "a\\", "a"},
        {RemoveTrailingSeparator, "a//", "a/"},
        {GetLowerExt, "/x/Pic.PNG", "png"},
        {GetLowerExt, "/x.d/file", ""},
        {GetLowerExt, "file.", ""},
        {GetLowerExt, "noext", ""},
        {ExtractLastPart, "a/b:c\\d", "d"},
        {ExtractLastPart, "plain", "plain"},
        {MakeSafeFileName, "con", "con_"},
        {MakeSafeFileName, "COM", "COM_"},
        {MakeSafeFileName, "lpt3", "lpt3_"},
        {MakeSafeFileName, "  a:b.c  ", "a_b_c"},
        {MakeSafeFileName, "...", "___"},
        {MakeSafeFileName, "", "_"},
        {MakeSafeFileName, "   ", "_"},
        {MakeSafeFileName, "a|b\"c*d,e/f<g>h?i\\j\tk", "a_b_c_d_e_f_g_h_i_j_k"},
        {MakeSafeFileName, "Icône 1", "Icône 1"},
        {ExtractFilePath, "/a/b.ico", "/a/"},
        {ExtractFilePath, "b.ico", ""},
        {ExtractFileName, "/a/b.ico", "b.ico"},
        {ExtractFileDir, "/a/b.ico", "/a"},
        {ExtractFileDir, "/b.ico", "/"},
        {GetLongFileName, "/a/PROGRA~1/x", "/a/PROGRA~1/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PathTexts, Extensions)
{
    struct Case { const char* name; const char* ext; const char* ensured; const char* defaulted; };
    // EnsureExt adds the extension unless the name already ends in it, whatever the case, so
    // "pic.png" with "ico" becomes "pic.png.ico". SetDefaultExt acts only when there is no
    // extension, so the same input stays "pic.png". They also differ on "*": the first ignores it,
    // the second appends it. A dot in a folder name does not count as an extension.
    const Case cases[] = {
        {"pic.", "png", "pic.png", "pic.png"},
        {"pic.PNG", ".png", "pic.PNG", "pic.PNG"},
        {"pic.png", "ico", "pic.png.ico", "pic.png"},
        {"pic", "*", "pic", "pic.*"},
        {"pic", "", "pic", "pic"},
        {"pic", ".", "pic", "pic"},
        {"dir.d/pic", "ico", "dir.d/pic.ico", "dir.d/pic.ico"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EnsureExt(c.name, c.ext), c.ensured) << c.name << " " << c.ext;
        EXPECT_EQ(SetDefaultExt(c.name, c.ext), c.defaulted) << c.name << " " << c.ext;
    }
}

TEST(PathTexts, ReservedNames)
{
    for (const char* yes : {"aux", "CON", "prn", "nul", "com1", "LPT9"})
        EXPECT_TRUE(IsReservedDeviceName(yes)) << yes;
    // The device number must be a single digit from 1 to 9, so "com0" and "com10" are ordinary
    // names. MakeSafeFileName is stricter and also changes a bare "COM".
    for (const char* no : {"com", "com0", "com10", "lpt", "nul1", "", "auxx"})
        EXPECT_FALSE(IsReservedDeviceName(no)) << no;
    // Only the last part of the path counts, without its extension: "nul.ico" is reserved, but a
    // folder called nul above an ordinary file is not.
    EXPECT_TRUE(IsReservedFileName("/x/nul.ico"));
    EXPECT_TRUE(IsReservedFileName("Com2.txt"));
    EXPECT_FALSE(IsReservedFileName("/nul/x.ico"));
    EXPECT_EQ(CountBackslashes("/a/b/"), 3);
}

TEST(PathTexts, ProgramRelativePaths)
{
    const QString app = GetAppDir();
    // The joins below append file names directly, so the folder has to come with its closing
    // slash.
    ASSERT_TRUE(app.endsWith(u'/'));
    EXPECT_TRUE(QFileInfo(app + GetAppExeName()).isExecutable());
    EXPECT_EQ(ExpandAppPath(""), "");
    EXPECT_EQ(ExpandAppPath("buttons.png"), app + "buttons.png");
    EXPECT_EQ(ExpandAppPath("/opt/x.png"), "/opt/x.png");
    // Only a bare file name is placed in the program's folder; a relative path with a folder part
    // is left as it is.
    EXPECT_EQ(ExpandAppPath("sub/x.png"), "sub/x.png");
    EXPECT_EQ(ExpandAppPath(":/opt/x.png"), "/opt/x.png"); // the old "program's drive" form
    EXPECT_EQ(MakeAppRelativePath(app + "buttons.png"), "buttons.png");
    // A file deeper than the program's folder must stay absolute: shortened to "sub/buttons.png",
    // it would not be expanded back by ExpandAppPath, as the check above shows.
    EXPECT_EQ(MakeAppRelativePath(app + "sub/buttons.png"), app + "sub/buttons.png");
    EXPECT_EQ(ExpandAppPath(MakeAppRelativePath(app + "b.png")), app + "b.png");
}

// A tree with hidden entries, a read-only file, a link to an outside folder, a link loop,
// a link to a file and a named pipe.
class FolderTree : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The file sizes all matter to the size limits in the
    // search tests, so changing one means going through those tables. A failed assertion here
    // keeps the test body from running on half a tree.
    void SetUp() override
    {
        root = dir.filePath("root") + "/";
        outside = dir.filePath("outside") + "/";
        MakeFile(root + "a.ico", 100);
        MakeFile(root + ".hidden.ico", 10);
        MakeFile(root + "ro.ICO", 2000);
        MakeFile(root + "note.txt", 5);
        MakeFile(root + "sub/b.png", 500);
        MakeFile(root + "sub/deeper/e.ico", 300);
        MakeFile(root + "sub/.dot/c.ico", 1);
        MakeFile(root + ".dotfirst/d.ico", 1);
        MakeFile(outside + "x.ico", 7);
        QFile::setPermissions(root + "ro.ICO", QFile::ReadOwner);
        ASSERT_EQ(symlink(outside.toUtf8().constData(), (root + "out").toUtf8().constData()), 0);
        // The target is relative to the link's own folder, so the link leads from sub back to
        // root. A walk that followed it would go round through sub/loop/sub/loop without end.
        ASSERT_EQ(symlink("..", (root + "sub/loop").toUtf8().constData()), 0);
        ASSERT_EQ(symlink("a.ico", (root + "flink.ico").toUtf8().constData()), 0);
        // This link and the pipe below both match "*.ico", yet appear in no expected list: a
        // search has to check what an entry is, not just its name.
        ASSERT_EQ(symlink("missing.ico", (root + "dangling.ico").toUtf8().constData()), 0);
        ASSERT_EQ(mkfifo((root + "pipe.ico").toUtf8().constData(), 0600), 0);
    }
    // Owns both root and outside, and removes them when the fixture goes.
    QTemporaryDir dir;
    QString root, outside;
};

TEST_F(FolderTree, FolderTreeSkipsLinksAndDeepDotFolders)
{
    // The seeded entry shows the difference between the two calls: ListFolderTree replaces the
    // list, while ListSubfolders further down adds to it.
    QStringList list{"stale"};
    ListFolderTree(list, root);
    // The folder itself comes first, as an empty text after cutting. A dot folder directly under
    // the start is walked, but sub/.dot, one level deeper, is not.
    EXPECT_EQ(Relative(list, root), QStringList({"", ".dotfirst/", "sub/", "sub/deeper/"}));
    ListFolderTree(list, root + "missing");
    EXPECT_TRUE(list.isEmpty());

    list = QStringList{"kept"};
    ListSubfolders(list, RemoveBackslash(root));
    // Only the direct level is listed, so sub/deeper is absent, and here the dot folder is left
    // out as well.
    EXPECT_EQ(Relative(list, root), QStringList({"kept", "", "sub/"}));
}

TEST(Folders, WholeDiskWalksLeaveKernelTreesOut)
{
    QStringList list;
    ListSubfolders(list, "/");
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list.first(), "/");
    EXPECT_TRUE(list.contains("/usr/"));
    for (const char* tree : {"/proc/", "/sys/", "/dev/", "/run/"})
        EXPECT_FALSE(list.contains(tree)) << tree;
    // Asked for directly, such a tree is walked.
    ListFolderTree(list, "/proc/self/fdinfo");
    // That folder holds only files, so the walk yields the start folder and nothing else.
    EXPECT_EQ(list, QStringList({"/proc/self/fdinfo/"}));
}

TEST_F(FolderTree, FindFilesBySizeAndMask)
{
    struct Case { bool recursive; const char* masks; int64_t minSize, maxSize; QStringList expected; };
    // A limit of -1 means none, while 0 is a real limit: with 0..0 the 500-byte b.png is left out.
    // The upper limit is inclusive, as the 300-byte e.ico passes 50..300. A link counts with the
    // size of its target: flink.ico passes the same range with the 100 bytes of a.ico, where its
    // own link text has only 5. Files of a folder come before those of its subfolders, and the
    // order is compared too.
    const Case cases[] = {
        {true, "*.ico", -1, -1,
         {".hidden.ico", "a.ico", "flink.ico", "ro.ICO", ".dotfirst/d.ico", "sub/deeper/e.ico"}},
        {true, "*.ico", -1, 1000, {".hidden.ico", "a.ico", "flink.ico", ".dotfirst/d.ico", "sub/deeper/e.ico"}},
        {true, "*.ico", 1000, -1, {"ro.ICO"}},
        {true, "*.ico", 50, 300, {"a.ico", "flink.ico", "sub/deeper/e.ico"}},
        {false, "*.*", -1, -1, {".hidden.ico", "a.ico", "flink.ico", "note.txt", "ro.ICO"}},
        {false, "*.png;;a.?co;A.ICO", -1, -1, {"a.ico"}},
        {true, "*.png", 0, 0, {}},
        {false, "sub/*.png", -1, -1, {"sub/b.png"}}, // a mask may carry a folder
    };
    for (const Case& c : cases) {
        QStringList list;
        FindFiles(root, c.masks, c.minSize, c.maxSize, list, c.recursive);
        EXPECT_EQ(Relative(list, root), c.expected) << c.masks << " " << c.minSize << ".." << c.maxSize;
    }
}

TEST_F(FolderTree, FindFilesKeepsTheListFreeOfDuplicates)
{
    QStringList list;
    // The three masks overlap on a.ico, and the second call finds the same files again, so both
    // repeats within a call and repeats across calls are covered.
    FindFilesByMasks(root, "*.ico;*.ICO;a.*", -1, -1, list);
    FindFilesByMasks(root, "*.ico", -1, -1, list);
    // Four matches lie in root (.hidden.ico, a.ico, flink.ico, ro.ICO) and two below it
    // (.dotfirst/d.ico, sub/deeper/e.ico), so six also shows that subfolders are searched when the
    // last argument is left out.
    EXPECT_EQ(list.size(), 6);
    EXPECT_EQ(list.removeDuplicates(), 0);

    // An empty folder: the masks carry their own folders.
    QStringList bare;
    // The mask without a folder of its own would have nowhere to look here, so both carry the full
    // path.
    FindFiles("", root + "a.ico;" + root + "sub/*.png", -1, -1, bare, true);
    EXPECT_EQ(Relative(bare, root), QStringList({"a.ico", "sub/b.png"}));
}

TEST_F(FolderTree, FindFilesInFolderByMasksUsesTheMaskRules)
{
    MakeFile(root + "icon12.ico", 1);
    MakeFile(root + "sub/Icon7.ICO", 1);
    struct Case { const char* masks; bool recursive; QStringList expected; };
    // In these masks "#" stands for one digit: "icon##.ico" takes icon12.ico but not Icon7.ICO,
    // and "icon#.ico" the reverse. Case is ignored, and the empty masks between semicolons match
    // nothing.
    const Case cases[] = {
        {"icon##.ico", true, {"icon12.ico"}},
        {"icon#.ico;?.ico", true, {"a.ico", ".dotfirst/d.ico", "sub/Icon7.ICO", "sub/deeper/e.ico"}},
        {"@con*", false, {"icon12.ico"}},
        {"*.*", false, {".hidden.ico", "a.ico", "flink.ico", "icon12.ico", "note.txt", "ro.ICO"}},
        {"*.png;;", true, {"sub/b.png"}},
        {"zzz", true, {}},
    };
    for (const Case& c : cases) {
        QStringList list;
        FindFilesInFolderByMasks(root, c.masks, -1, -1, list, c.recursive);
        EXPECT_EQ(Relative(list, root), c.expected) << c.masks;
    }
}

TEST_F(FolderTree, DeleteFolderRemovesItAllButLeavesLinkedFoldersAlone)
{
    // Without write permission on the folder an ordinary user cannot remove e.ico from it, so the
    // deletion has to deal with the permission before it can succeed.
    ASSERT_TRUE(QFile::setPermissions(root + "sub/deeper", QFile::ReadOwner | QFile::ExeOwner));
    const QString cwd = QDir::currentPath();
    EXPECT_TRUE(DeleteFolder(root, false));
    // With false only the contents go and the folder itself stays; the call with true below
    // removes the folder too.
    EXPECT_TRUE(QFileInfo(root).isDir());
    // The Hidden and System filters are needed, because without them leftover dot files, pipes and
    // broken links would not be listed and the folder would look empty.
    EXPECT_TRUE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(ReadAll(outside + "x.ico"), QByteArray(7, 'x')); // the link went, its target stays
    EXPECT_TRUE(DeleteFolder(root, true));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(QDir::currentPath(), cwd);
    EXPECT_FALSE(DeleteFolder(root, true)); // missing
}

TEST_F(FolderTree, DeleteFolderRefusesDangerousTargets)
{
    // A link to a folder is not a folder of ours.
    EXPECT_FALSE(DeleteFolder(root + "out", true));
    // The trailing slash is a case of its own: the system then resolves the path through the link
    // to the folder behind it, so a plain link check on this text would miss it.
    EXPECT_FALSE(DeleteFolder(root + "out/", true));
    EXPECT_TRUE(QFileInfo::exists(outside + "x.ico"));
    EXPECT_FALSE(DeleteFolder(root + "a.ico", true));
    EXPECT_TRUE(QFileInfo::exists(root + "a.ico"));

    // The home folder and its parent, both inside a temporary folder of ours, so that a fault here
    // costs nothing but that folder.
    const QString home = dir.filePath("parent/home");
    MakeFile(home + "/keep.txt", 1);
    // The folder config must exist, so that home + "/config/.." below is a real path that leads
    // back to the home folder.
    MakeFile(home + "/config/x", 1);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    // The list holds empty and blank names, the home folder in several spellings and its parent.
    // The last two entries name the same parent folder, once plainly and once by way of "..", so
    // comparing the texts alone would not be enough.
    for (const QString& bad : {QString(), QStringLiteral("  "), home, home + "/", home + "/config/..",
                               ExtractFileDir(home), ExtractFileDir(home) + "/../parent"})
        EXPECT_FALSE(DeleteFolder(bad, true)) << bad.toStdString();
    // The variable belongs to the whole process, so it is put back before the remaining checks.
    // Only non-fatal checks stand in between, so a failed one still reaches this line.
    qputenv("HOME", oldHome);
    EXPECT_TRUE(QFileInfo::exists(home + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "a.ico"));
}

// The root is refused for itself, not only as a parent of the home folder: a child process
// without a home folder asks to delete "/" inside a private root made of a temporary folder, so
// that a fault empties that folder and never the machine.
TEST(DeleteFolderRoot, RootIsRefusedWithoutAHomeFolder)
{
    QTemporaryDir jail;
    ASSERT_TRUE(jail.isValid());
    MakeFile(jail.filePath("keep.txt"), 3);
    MakeFile(jail.filePath("sub/keep.ico"), 3);

    // The private root can't be undone within a process, so it is set up in a child. The child
    // reports by exit code alone: 0 for refused, 1 for deleted, 77 when no private root could be
    // made.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Each way out of this branch is _exit, which runs no destructors. A normal return would let
    // the child's copy of jail remove the folder that the parent still has to look at.
    if (child == 0) {
        // Nothing below may reach the real root: leave at once when the private root cannot be had.
        if (::geteuid() != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(77);
        // Changing the root does not move the current folder, which would still lie outside the
        // new root; hence the step to "/" afterwards.
        if (::chroot(jail.path().toUtf8().constData()) != 0 || ::chdir("/") != 0)
            ::_exit(77);
        ::unsetenv("HOME"); // and no password file in there: no home folder at all
        // Both forms are tried before the result is judged, so emptying the root counts as a
        // failure just as removing it does.
        const bool deletedContents = DeleteFolder(QStringLiteral("/"), false);
        const bool deletedItself = DeleteFolder(QStringLiteral("/"), true);
        ::_exit(deletedContents || deletedItself ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself and not by a signal, so this
    // comes before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private root can be made here (needs root or user namespaces)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "DeleteFolder(\"/\") was not refused";
    // Checked from the parent, through the ordinary path of the folder that was the child's root.
    EXPECT_TRUE(QFileInfo::exists(jail.filePath("keep.txt")));
    EXPECT_TRUE(QFileInfo::exists(jail.filePath("sub/keep.ico")));
}

// Names are compared as the file system keeps them: made absolute; names differing in case alone
// are one file only where both name it (a hard link stands in for a file system folding case).
TEST(Files, SameFilePathComparesAsTheFileSystemKeepsNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const test::KeepCurrentFolder keep;
    // The relative names in the table, such as "./Case.ico", are resolved against this folder.
    QDir::setCurrent(dir.path());
    MakeFile(dir.filePath("Case.ico"), 1);
    MakeFile(dir.filePath("case.ico"), 2);
    MakeFile(dir.filePath("Fold.ico"), 3);
    // Both names now lead to one and the same file, unlike Case.ico and case.ico above, which are
    // two separate files.
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath("Fold.ico")).constData(),
                     QFile::encodeName(dir.filePath("fold.ico")).constData()), 0);
    // The folder sub is never made, so "sub/../Case.ico" can only match if the path is cleaned as
    // text rather than looked up on disk. Where names differ in case, both must exist and be one
    // file: the Gone.ico pair, with neither there, is not the same.
    const struct {
        QString a, b;
        bool same;
    } rows[] = {
        {dir.filePath("Case.ico"), dir.filePath("Case.ico"), true},
        {"./Case.ico", dir.filePath("Case.ico"), true},
        {dir.filePath("sub/../Case.ico"), "Case.ico", true},
        {dir.filePath("Case.ico"), dir.filePath("case.ico"), false},
        {dir.filePath("Fold.ico"), dir.filePath("fold.ico"), true},
        {dir.filePath("Case.ico"), dir.filePath("CASE.ico"), false}, // one of them missing
        {dir.filePath("Gone.ico"), dir.filePath("gone.ico"), false},
        {dir.filePath("Case.ico"), dir.filePath("Case.icon"), false},
        // Last names that cleaning drops or changes.
        {dir.filePath("sub/.."), dir.path(), true},
        {dir.filePath("sub/."), dir.filePath("sub"), true},
        {dir.path() + QLatin1Char('/'), dir.path(), true},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(SameFilePath(row.a, row.b), row.same) << row.a.toStdString() << " | " << row.b.toStdString();
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(SameFilePath(row.b, row.a), row.same) << row.b.toStdString() << " | " << row.a.toStdString();
    }
}

TEST(Files, MakeUniqueFileNameTakesTheNameAtOnce)
{
    QTemporaryDir dir;
    const QString d = dir.path() + "/";
    MakeFile(d + "a.ico", 1);
    MakeFile(d + "x9.png", 1);
    struct Case { const char* in; const char* out; };
    // The order of the rows matters, since each call creates the file it names: the second "a.ico"
    // finds a1.ico taken and gets a2.ico. A number at the end of the name is counted on, so x9
    // gives x10. COM1 is reserved, as are COM2 to COM9, which makes COM10 the first usable name.
    const Case cases[] = {
        {"free.ico", "free.ico"}, {"a.ico", "a1.ico"}, {"a.ico", "a2.ico"}, {"x9.png", "x10.png"},
        {"nul.ico", "nul1.ico"},  {"COM1", "COM10"},   {"noext", "noext"},  {"noext", "noext1"},
    };
    for (const Case& c : cases) {
        const QString got = MakeUniqueFileName(d + c.in);
        EXPECT_EQ(got, d + c.out) << c.in;
        // A length of 0 shows that the file exists, as a missing one would give -1.
        EXPECT_EQ(GetFileLength(got), 0) << c.in; // created, empty
    }
    EXPECT_EQ(GetFileLength(d + "a.ico"), 1); // existing files untouched
    // Nothing can be created in a folder that does not exist, so the name comes back unchanged
    // instead of being counted up without end.
    EXPECT_EQ(MakeUniqueFileName(d + "no/such/dir/f.ico"), d + "no/such/dir/f.ico");

    // Many takers at once never get the same name.
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread appends only to its own list, so no lock is
    // needed.
    std::vector<QStringList> got(8);
    // The index is captured by value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i)
                got[size_t(t)] << MakeUniqueFileName(d + "race.ico");
        });
    for (auto& t : threads)
        t.join();
    QSet<QString> all;
    for (const QStringList& l : got)
        for (const QString& s : l)
            all.insert(s);
    // Eight threads with 25 names each make 200; a name handed out twice would make the set
    // smaller.
    EXPECT_EQ(all.size(), 200);
}

TEST(Files, LengthsAre64Bit)
{
    QTemporaryDir dir;
    const QString big = dir.filePath("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 5 << 30 is 5368709120, more than 32 bits hold.
        // Cut to 32 bits the length would read as 1073741824.
        ASSERT_TRUE(f.resize(int64_t(5) << 30)); // sparse
    }
    EXPECT_EQ(GetFileLength(big), int64_t(5) << 30);
    MakeFile(dir.filePath("empty"), 0);
    // An empty file gives 0, while a missing file, a folder and an empty name give -1, so callers
    // can tell them apart.
    EXPECT_EQ(GetFileLength(dir.filePath("empty")), 0);
    EXPECT_EQ(GetFileLength(dir.filePath("missing")), -1);
    EXPECT_EQ(GetFileLength(dir.path()), -1);
    EXPECT_EQ(GetFileLength(""), -1);
}

TEST(Files, CheckDirNameFreeAndFindExistingFolder)
{
    QTemporaryDir dir;
    MakeFile(dir.filePath("file"), 1);
    try {
        // Only a file in the way is an error; a free name and a folder that already exists both
        // pass below.
        CheckDirNameFree(dir.filePath("file"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Can`t create directory, because this file found: " + dir.filePath("file"));
    }
    EXPECT_NO_THROW(CheckDirNameFree(dir.filePath("free")));
    EXPECT_NO_THROW(CheckDirNameFree(dir.path()));

    // The search climbs from the given path to the nearest folder that exists, and returns it
    // without a trailing slash.
    EXPECT_EQ(FindExistingFolder(dir.filePath("a/b/c/")), dir.path());
    EXPECT_EQ(FindExistingFolder(dir.path() + "/"), dir.path());
    EXPECT_EQ(FindExistingFolder(dir.filePath("file/x")), dir.path()); // a file is no folder
    EXPECT_EQ(FindExistingFolder(""), "");
    // A relative path runs out of parents without reaching an existing folder, which gives an
    // empty text rather than the current folder.
    EXPECT_EQ(FindExistingFolder("no-such-relative/x"), "");
    QString deep = dir.path();
    // With 25 missing levels, the tries are used up before the climb reaches the existing folder.
    for (int i = 0; i < 25; ++i)
        deep += "/d";
    EXPECT_EQ(FindExistingFolder(deep), ""); // at most 21 tries
}

TEST(Files, ConcatenateFilesReplacesTheTargetOnlyOnSuccess)
{
    QTemporaryDir dir;
    MakeFile(dir.filePath("a"), 3);
    // Written by hand with other letters than MakeFile uses, so the joined bytes also show the
    // order of the sources.
    QFile b(dir.filePath("b"));
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("BBB");
    b.close();
    // Neither out nor sub exists yet; joining has to create them.
    const QString target = dir.filePath("out/sub/joined.bin");

    EXPECT_FALSE(ConcatenateFiles({}, target));
    EXPECT_TRUE(ConcatenateFiles({dir.filePath("a"), dir.filePath("b")}, target));
    EXPECT_EQ(ReadAll(target), QByteArray("xxxBBB"));

    // The readable file comes first, so the failure happens only once joining is under way, and
    // the earlier result must still be whole afterwards.
    EXPECT_THROW(ConcatenateFiles({dir.filePath("b"), dir.filePath("missing")}, target), EFOpenError);
    EXPECT_EQ(ReadAll(target), QByteArray("xxxBBB"));
    // Hidden files are listed too, so that a leftover working file beside the target would be
    // noticed.
    EXPECT_EQ(QDir(dir.filePath("out/sub")).entryList(QDir::Files | QDir::Hidden), QStringList({"joined.bin"}));

    EXPECT_FALSE(ConcatenateFiles({dir.filePath("a")}, dir.filePath("out"))); // a folder is in the way
    EXPECT_FALSE(ConcatenateFiles({}, target));
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST(Files, SearchMask)
{
    struct Case { const char* name; const char* mask; bool match; };
    // These rules are looser than those of MatchesFileMask: case is always ignored, and "*.*"
    // takes a name without a dot. An empty mask matches nothing, while "*" takes even an empty
    // name.
    const Case cases[] = {
        {"icon.ico", "*.ico", true}, {"ICON.ICO", "*.ico", true}, {"noext", "*.*", true},
        {"a.ico", "?.ico", true},    {"ab.ico", "?.ico", false},  {"a.icon", "*.ico", false},
        {"abcabc", "*abc", true},    {"abcab", "a*b*c", false},   {"", "*", true},
        {"x", "", false},
        // A trailing ".*" takes names without a dot too, not names that merely start alike.
        {"icons", "ico*.*", true},   {"Icons.txt", "ico*.*", true}, {"a", "a.*", true},
        {"ab", "a.*", false},        {"b", "a.*", false},           {"ico", "*.ico", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesSearchMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

// A prepared mask list answers as the masks tried one by one: extension table, longer suffixes,
// wildcards elsewhere, letters that fold into ASCII (Kelvin sign, long s) and names with
// surrogates, which the table leaves to the masks.
TEST(Files, PreparedMasksMatchAsTheMasksOneByOne)
{
    // Ignoring case turns U+212A into k and U+017F into s, so "*.KO" has to take a name ending in
    // the Kelvin sign and o, although that ending is not ASCII.
    const QString kelvin = QString(QChar(0x212A)), longS = QString(QChar(0x17F));
    // This character lies above U+FFFF and so takes up two QChar units in the text.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QStringList names = {"icon.ico", "ICON.ICO", "icons", "ico", ".ico", "a.tar.gz", "b.TAR.GZ", "gz", "x.",
                               "noext", "abc.ico", "a.b.c", "a." + kelvin + "o", "x.ko", "x." + longS,
                               smile + ".ico", "a." + smile, "Shell.DLL", "note.txt"};
    // The lists also cover untidy input: blanks around a mask, a folder part, empty entries and a
    // wholly empty list, which must match nothing.
    const QStringList maskLists = {"*.cur;*.ico;*.ani;*.icpr;*.exe;*.dll;*.icl;*.cp$;*.~bpl;ico*.*",
                                   "*.tar.gz;*.",
                                   "a?c.ico;*.KO;*.s",
                                   "*." + kelvin + "o; sub/*.c ;;",
                                   "*." + smile + ";x*",
                                   "*.txt;*.*",
                                   ""};
    for (const QString& list : maskLists) {
        const TSearchMasks masks(list);
        for (const QString& name : names) {
            bool any = false;
            for (const QString& mask : list.split(u';', Qt::SkipEmptyParts))
                any = any || MatchesSearchMask(name, mask.trimmed().section(u'/', -1));
            EXPECT_EQ(masks.Matches(name), any) << name.toStdString() << " in " << list.toStdString();
        }
    }
}

} // namespace

namespace {

TEST(Files, MatchingFilesOfOneFolderEachOnce)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    // sub/x.ico matches "*.ico" but lies one folder down, and must not be listed.
    for (const char* name : {"icon.ico", "icons", "note.txt", "Shell.DLL", "sub/x.ico"})
        MakeFile(root + name, 1);
    QStringList list{"kept"};
    ListMatchingFiles(RemoveBackslash(root), "*.ico;ico*.*;;*.dll", list);
    // Sorting takes the order of the folder listing out of the comparison. The seeded entry shows
    // that results are added to the list, and icon.ico, which two masks match, appears once.
    list.sort();
    EXPECT_EQ(list, QStringList({root + "Shell.DLL", root + "icon.ico", root + "icons", "kept"}));
}

} // namespace
