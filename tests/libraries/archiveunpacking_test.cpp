// Archive extraction on fixtures made by zip, split, Python's zipfile and our stored-RAR writer
// (checked by lsar): counts, lists, nesting, zip-slip, caps, split volumes and the temp folders.
#include "libraries/model/archiveunpacking.h"
#include "foundation/systeminfo.h"
#include "iconformats/memoryzip.h"
#include "platform/streams.h"
#include "support/Oracle.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

const QString RarTool = QStringLiteral(GLINT_SOURCE_DIR "/tests/libraries/rar_tool.py");
const char* const kPython = "/usr/bin/python3";

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    test::WriteWholeFile(path, bytes);
}

// zip run inside folder: the stored names are the paths given.
bool Zip(const QString& folder, const QString& zipFile, const QStringList& paths, const QStringList& options = {}) {
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(folder);
    const bool ok = test::RunOracle("zip", QStringList{"-q", "-r"} + options + QStringList{zipFile} + paths, "zip");
    QDir::setCurrent(cwd);
    return ok;
}

bool Rar(int version, const QString& rarFile, const QStringList& entries) {
    return test::RunOracle(kPython, QStringList{RarTool, QString::number(version), rarFile} + entries, "python3") &&
           test::RunOracle("lsar", {"-t", rarFile}, "unar");
}

QStringList Relative(const QStringList& list, const QString& folder) {
    QStringList out;
    for (const QString& path : list) out << QDir(folder).relativeFilePath(path);
    return out;
}

// Everything under folder, relative, links marked.
QStringList Tree(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << QDir(folder).relativeFilePath(path) + (QFileInfo(path).isSymLink() ? "@" : "");
    }
    out.sort();
    return out;
}

// The files an unpacking hands out, in order, taken without a stop, and what each holds when
// handed out.
QStringList HandedOut(const QString& archive, const QString& masks, int depth, QStringList& contents) {
    TArchiveUnpacking unpacking(archive, masks, 0, depth);
    const auto goOn = [] { return true; };
    EXPECT_TRUE(unpacking.List(goOn));
    unpacking.Start();
    QStringList files;
    for (QString file; unpacking.Next(file, goOn);) {
        files << file;
        contents << QString::fromLatin1(test::ReadWholeFile(file));
    }
    return files;
}

class ArchiveExtraction : public ::testing::Test {
protected:
    void SetUp() override { saved_ = ArchiveLimits(); }
    void TearDown() override {
        ArchiveLimits() = saved_;
        ClearArchiveTempFolders(0);
    }
    QString Src(const QString& name) const { return src_.filePath(name); }
    QTemporaryDir src_;
    TArchiveLimits saved_;
};

TEST_F(ArchiveExtraction, CountsAndListsFollowTheKindOfArchive) {
    Write(Src("t/icons/a.ico"), "icon");
    Write(Src("t/read.me"), "text");
    Write(Src("in/x.ico"), "inner icon");
    Write(Src("b.ico"), "b");
    ASSERT_TRUE(Zip(Src("t"), Src("icons.zip"), {"icons", "read.me"}));
    ASSERT_TRUE(Zip(Src("in"), Src("inner.zip"), {"x.ico"}));
    Write(Src("o/inner.zip"), test::ReadWholeFile(Src("inner.zip")));
    Write(Src("o/y.ico"), "y");
    ASSERT_TRUE(Zip(Src("o"), Src("outer.zip"), {"inner.zip", "y.ico"}));
    ASSERT_TRUE(Zip(Src("t"), Src("app.apk"), {"icons"}));
    ASSERT_TRUE(Rar(4, Src("four.rar"), {"inner.zip=" + Src("inner.zip"), "y.ico=" + Src("o/y.ico"), "n.txt=" + Src("b.ico")}));
    ASSERT_TRUE(Rar(5, Src("five.rar"), {"pack/stored.zip=" + Src("icons.zip"), "b.ico=" + Src("b.ico")}));
    // The same name twice, and a nested zip between entries unpacked before and after it.
    ASSERT_TRUE(test::RunOracle(kPython,
                                {"-c",
                                 "import sys, warnings, zipfile\n"
                                 "warnings.simplefilter('ignore')\n"
                                 "inner = open(sys.argv[2], 'rb').read()\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                 "    for name, data in [('b.ico', 'first'), ('d.ico', 'd'), ('c.zip', inner),\n"
                                 "                       ('a.ico', 'a'), ('b.ico', 'second'), ('e/f.ico', 'f')]:\n"
                                 "        z.writestr(name, data)\n",
                                 Src("mixed.zip"), Src("inner.zip")},
                                "python3"));

    EXPECT_EQ(CountZipEntries(Src("icons.zip"), "*.ico"), 1);
    EXPECT_EQ(CountZipEntries(Src("icons.zip"), "*.ICO;*.ico"), 2);
    EXPECT_EQ(CountZipEntries(Src("icons.zip"), "*"), 3);  // the folder entry too
    EXPECT_EQ(CountArchiveEntries(Src("app.apk"), "*.ico", 0), 1);
    EXPECT_EQ(CountArchiveEntries(Src("four.rar"), "*.ico", 0), 1);
    // Read as a rar, not as the zip it stores.
    EXPECT_EQ(CountRarEntries(Src("five.rar"), "*.*"), 2);
    EXPECT_THROW(CountRarEntries(Src("icons.zip"), "*.ico"), Exception);

    const struct {
        const char* name;
        QString archive;
        int depth;
        QStringList listed;
    } cases[] = {
        // A zip's list is its whole directory, whatever the masks.
        {"zip", Src("icons.zip"), 0, {"icons/a.ico", "read.me"}},
        // The nested zip became a folder: neither it nor its files are listed.
        {"zip in zip", Src("outer.zip"), 3, {"y.ico"}},
        {"apk", Src("app.apk"), 1, {"icons/a.ico"}},
        // A rar lists the files matching the masks, nested archives unpacked in place.
        {"zip in rar 4", Src("four.rar"), 2, {"inner.zip/x.ico", "y.ico"}},
        {"zip stored in rar 5", Src("five.rar"), 2, {"b.ico", "pack/stored.zip/icons/a.ico"}},
        // Listed as often as written, each with its last content.
        {"names twice, zip among them", Src("mixed.zip"), 0, {"a.ico", "b.ico", "b.ico", "d.ico", "e/f.ico"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList list;
        EXPECT_TRUE(ExtractArchiveToTemp(c.archive, "*.ico", 0, list, c.depth));
        const QString folder = GetZipTempFolder(c.depth);
        EXPECT_EQ(Relative(list, folder), c.listed);
        // Unpacked while the files are taken: the same files in the same order, each complete
        // when handed out.
        QStringList contents;
        EXPECT_EQ(HandedOut(c.archive, "*.ico", c.depth, contents), list);
        if (c.archive == Src("mixed.zip")) EXPECT_EQ(contents, QStringList({"a", "second", "second", "d", "f"}));
    }
    EXPECT_TRUE(QFileInfo(GetZipTempFolder(3) + "/inner.zip/x.ico").isFile());
    EXPECT_EQ(GetZipTempFolder(3), GetTempDir() + "tmpzips3");
    EXPECT_EQ(GetZipTempFolder(0), GetTempDir() + "tmpzips");
}

TEST_F(ArchiveExtraction, NothingIsWrittenOutsideTheFolderOrThroughALink) {
    const QString outside = Src("outside");
    QDir().mkpath(outside);
    const QString zip = Src("slip.zip");
    const QString script = QString(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('../x', 'up')
    z.writestr(sys.argv[2] + '/abs', 'absolute')
    link = zipfile.ZipInfo('link')
    link.create_system = 3
    link.external_attr = 0o120777 << 16
    z.writestr(link, sys.argv[2])
    z.writestr('link/evil', 'through the link')
    z.writestr('ok/fine.ico', 'fine')
)");
    ASSERT_TRUE(test::RunOracle(kPython, {"-c", script, zip, outside}, "python3"));
    // bsdtar, the reference, refuses the same entries (and so exits with an error).
    const QString reference = Src("bsdtar");
    QDir().mkpath(reference);
    QProcess bsdtar;
    bsdtar.start("bsdtar", {"-xf", zip, "-C", reference});
    ASSERT_TRUE(bsdtar.waitForFinished(test::kToolHangMs)) << "bsdtar did not run (libarchive-tools)";
    ASSERT_EQ(Tree(outside), QStringList());

    const QString folder = Src("into/here");
    QStringList list;
    ExtractArchiveTree(zip, "*.*", folder, &list, 0);
    EXPECT_EQ(Tree(outside), QStringList());
    EXPECT_EQ(Tree(Src("into")), QStringList({"here", "here/link", "here/link/evil", "here/ok", "here/ok/fine.ico"}));
    EXPECT_EQ(Relative(list, folder), QStringList({"link/evil", "ok/fine.ico"}));
}

TEST_F(ArchiveExtraction, CapsAndNestingDepthBoundTheWork) {
    Write(Src("z/zeros.bin"), QByteArray(64 << 20, '\0'));
    Write(Src("z/small.ico"), "small");
    ASSERT_TRUE(Zip(Src("z"), Src("zeros.zip"), {"small.ico", "zeros.bin"}));
    ArchiveLimits().MaxBytes = 16 << 20;
    QStringList list;
    ExtractArchiveToTemp(Src("zeros.zip"), "*.*", 0, list, 0);
    EXPECT_EQ(Relative(list, GetZipTempFolder(0)), QStringList({"small.ico"}));
    EXPECT_FALSE(QFileInfo::exists(GetZipTempFolder(0) + "/zeros.bin"));
    ArchiveLimits() = saved_;

    // z0 holds z1.zip, ..., z10 holds z11.zip, which holds deep.ico.
    Write(Src("n/deep.ico"), "deep");
    QString inner = "deep.ico";
    for (int i = 11; i >= 0; --i) {
        const QString name = QString("z%1.zip").arg(i);
        ASSERT_TRUE(Zip(Src("n"), Src("n/" + name), {inner}));
        inner = name;
    }
    const QString folder = Src("nested");
    ExtractArchiveTree(Src("n/z0.zip"), "*.*", folder, nullptr, 0);
    QString level = folder;
    for (int i = 1; i <= 10; ++i) {
        level += QString("/z%1.zip").arg(i);
        ASSERT_TRUE(QFileInfo(level).isDir()) << i;
    }
    EXPECT_TRUE(QFileInfo(level + "/z11.zip").isFile());
}

// Without any cap lowered, a small archive that expands far beyond what icons need stops at its
// expansion cap; an archive of pictures that hardly compress is written whole.
TEST_F(ArchiveExtraction, ExpansionIsBoundedByTheArchivesOwnSize) {
    Write(Src("r/zeros.bin"), QByteArray(64 << 20, '\0'));
    Write(Src("r/small.ico"), "small");
    QByteArray noise;
    for (int i = 0; i < (2 << 20); ++i) noise += char((uint32_t(i) * 2654435761u) >> 24);
    Write(Src("r/noise.bmp"), noise);
    ASSERT_TRUE(Zip(Src("r"), Src("bomb.zip"), {"small.ico", "zeros.bin"}));
    ASSERT_TRUE(Zip(Src("r"), Src("noise.zip"), {"noise.bmp", "small.ico"}));
    // held tells why part of the archive was kept back, and is emptied when nothing was.
    QStringList list;
    QString held = "stale";
    ExtractArchiveToTemp(Src("bomb.zip"), "*.*", 0, list, 0, &held);
    EXPECT_EQ(Relative(list, GetZipTempFolder(0)), QStringList({"small.ico"}));
    EXPECT_FALSE(QFileInfo::exists(GetZipTempFolder(0) + "/zeros.bin"));
    EXPECT_EQ(held, "the archive expands past 16 MB, more than 100 times its own size; not all of it was extracted");

    // The ratio alone: 100 times the archive's size.
    ArchiveLimits().RatioFloor = 0;
    ExtractArchiveToTemp(Src("noise.zip"), "*.*", 0, list, 0, &held);
    EXPECT_EQ(Relative(list, GetZipTempFolder(0)), QStringList({"noise.bmp", "small.ico"}));
    EXPECT_EQ(held, QString());
    ExtractArchiveToTemp(Src("bomb.zip"), "*.*", 0, list, 0, &held);
    EXPECT_EQ(Relative(list, GetZipTempFolder(0)), QStringList({"small.ico"}));
    EXPECT_TRUE(held.contains("more than 100 times its own size")) << held.toStdString();

    // An entry larger than any file the readers take is skipped, whatever the other caps allow.
    ArchiveLimits() = saved_;
    ArchiveLimits().MaxEntryBytes = 1 << 20;
    ExtractArchiveToTemp(Src("noise.zip"), "*.*", 0, list, 0, &held);
    EXPECT_EQ(Relative(list, GetZipTempFolder(0)), QStringList({"small.ico"}));
    EXPECT_EQ(held, "its entry \"noise.bmp\" is larger than 1 MB and was not extracted");

    // The same for a rar unpacked into a folder of its own.
    ASSERT_TRUE(Rar(5, Src("noise.rar"), {"noise.bmp=" + Src("r/noise.bmp"), "small.ico=" + Src("r/small.ico")}));
    ArchiveLimits() = saved_;
    ArchiveLimits().MaxBytes = 1 << 20;
    list.clear();
    ExtractArchiveTree(Src("noise.rar"), "*.*", Src("out"), &list, 0, &held);
    EXPECT_EQ(Relative(list, Src("out")), QStringList({"small.ico"}));
    EXPECT_EQ(held, "the archive expands past 1 MB; not all of it was extracted");
}

TEST_F(ArchiveExtraction, SplitVolumesJoinInOrder) {
    QByteArray data;
    for (int i = 0; i < 50000; ++i) data += char((i * 2654435761u) >> 24);
    Write(Src("v/data.bin"), data);
    ASSERT_TRUE(Zip(Src("v"), Src("v/pack.zip"), {"data.bin"}, {"-0"}));
    ASSERT_TRUE(test::RunOracle("split", {"-b", "20k", "-d", "-a", "3", "--numeric-suffixes=1", Src("v/pack.zip"),
                                          Src("v/pack.")},
                                "coreutils"));
    Write(Src("v/pack.txt"), "unrelated");
    ASSERT_TRUE(QFileInfo::exists(Src("v/pack.003")));
    EXPECT_TRUE(IsFirstVolume(Src("v/pack.001")));
    EXPECT_FALSE(IsFirstVolume(Src("v/pack.002")));
    const QString joined = GetCombinedTempFolder() + "/pack.zip";
    ASSERT_TRUE(JoinVolumes(Src("v/pack.001"), joined));
    EXPECT_EQ(test::ReadWholeFile(joined), test::ReadWholeFile(Src("v/pack.zip")));
    EXPECT_EQ(CountZipEntries(joined, "*.bin"), 1);

    Write(Src("v/pack.000"), "");
    const struct {
        QString name;
        bool first;
    } cases[] = {
        {Src("v/pack.001"), false}, {Src("v/pack.000"), true}, {Src("v/x.r00"), true}, {Src("v/x.z00"), true},
        {Src("v/x.r01"), true},     {Src("v/x.rar"), false},   {Src("v/x.zip"), false}, {Src("v/part0"), true},
        {Src("v/part1"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsFirstVolume(c.name), c.first) << c.name.toStdString();
}

TEST_F(ArchiveExtraction, TemporaryFoldersAreClearedFromADepthOn) {
    for (int depth : {2, 3, 5}) Write(GetZipTempFolder(depth) + "/f", "x");
    Write(GetCombinedTempFolder() + "/f", "x");
    ClearArchiveTempFolders(2);
    EXPECT_FALSE(QFileInfo::exists(GetZipTempFolder(2)));
    EXPECT_FALSE(QFileInfo::exists(GetZipTempFolder(3)));
    EXPECT_TRUE(QFileInfo::exists(GetZipTempFolder(5)));
    ClearArchiveTempFolders(5);
    Write(GetZipTempFolder(0) + "/f", "x");
    ClearArchiveTempFolders(0);
    EXPECT_EQ(QDir(GetTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(ArchiveExtraction, StreamSavedAsZipReplacesTheFileOnlyWhenWritten) {
    const QString path = Src("export.zip");
    TMemoryStream stream(QByteArray("library bytes"));
    ASSERT_TRUE(SaveStreamAsZip(stream, "lib.icl", path, QString()));
    TZipMemoFile zip;
    zip.LoadFromFile(path);
    ASSERT_EQ(zip.GetCount(), 1);
    EXPECT_EQ(zip.ReadEntry(0), "library bytes");
    ASSERT_TRUE(SaveStreamAsZip(stream, "lib.icl", path, "read me"));
    zip.LoadFromFile(path);
    ASSERT_EQ(zip.GetCount(), 2);
    EXPECT_EQ(zip.EntryName(1), "Readme.txt");
    ASSERT_TRUE(test::RunOracle("unzip", {"-t", path}, "unzip"));
    // A folder that cannot take the file: false, nothing there.
    EXPECT_FALSE(SaveStreamAsZip(stream, "lib.icl", Src("missing/folder/x.zip"), QString()));
}

} // namespace
} // namespace glint
