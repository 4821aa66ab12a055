/*
 * Drives TRegistry on a store file and checks both what the object reports and the text that lands
 * on disk. Most tests write through one object and read back through another, or through the raw
 * file, so a value counts only once it has reached the file. Key paths are resolved under the
 * selected root, from the open key if there is one, and a leading backslash starts at the root
 * again. The later tests cover damaged lines, a writer killed while writing and a named pipe in
 * the store's place.
 */
#include "platform/registry.h"
#include "platform/userfolder.h"
#include "platform/inifile.h"
#include "support/Fifo.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "support/QtPrint.h"
#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glint;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Has to stay below dir: members are initialised in declaration order and this one calls
    // dir.filePath. Only the path is made here, so a test starts without a store file.
    QString store = dir.filePath(QStringLiteral("store.reg"));
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheStoreFile)
{
    TRegistry reg(store);
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("Software\\Glint\\Test", true));
    // Backslashes, quotes and a line break would each end or alter a value in a line-based text
    // file unless escaped.
    const QString tricky = QStringLiteral("C:\\Path \"quoted\"\nsecond line");
    reg.WriteString("Tricky", tricky);
    reg.WriteString("", "default value");
    // As a 32-bit pattern -2 is fffffffe, which is the dword text looked for in the file below.
    reg.WriteInteger("Count", -2);

    // Opened while reg still lives, so the writes must be in the file without reg being closed
    // first.
    TRegistry other(store);
    other.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(other.OpenKeyReadOnly("\\software\\GLINT\\test")); // keys ignore case
    EXPECT_EQ(other.ReadString("tricky"), tricky);
    EXPECT_EQ(other.ReadString(""), "default value");
    EXPECT_EQ(other.ReadInteger("COUNT"), -2);
    // A missing string reads as empty, whereas a missing integer raises, as does reading a value
    // as the wrong type.
    EXPECT_EQ(other.ReadString("Missing"), "");
    EXPECT_THROW(other.ReadString("Count"), ERegistryException);
    EXPECT_THROW(other.ReadInteger("Missing"), ERegistryException);
    EXPECT_THROW(other.WriteString("x", "y"), ERegistryException); // opened read-only

    const QByteArray text = test::ReadWholeFile(store);
    EXPECT_TRUE(text.startsWith("REGEDIT4\n"));
    EXPECT_TRUE(text.contains("[HKEY_LOCAL_MACHINE\\Software\\Glint\\Test]\n"));
    EXPECT_TRUE(text.contains("\"Count\"=dword:fffffffe\n"));
    EXPECT_TRUE(text.contains("@=\"default value\"\n"));
}

TEST_F(RegistryTest, KeysOpenCreateAndDelete)
{
    // No root is chosen here: a new object starts at HKEY_CURRENT_USER, as the hand-written store
    // in DamagedStoreLinesAreSkipped also shows.
    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
    EXPECT_FALSE(QFile::exists(store)); // a failed open creates nothing
    EXPECT_FALSE(reg.KeyExists("Software\\Missing"));

    ASSERT_TRUE(reg.OpenKey("Software\\A\\B", true));
    reg.WriteString("v", "1");
    EXPECT_TRUE(reg.KeyExists("\\Software\\A"));       // a parent of a stored key exists
    ASSERT_TRUE(reg.OpenKey("\\Software", false));
    ASSERT_TRUE(reg.OpenKey("A", false));               // relative to the open key
    EXPECT_EQ(reg.CurrentPath(), "Software\\A");
    ASSERT_TRUE(reg.OpenKey("C", true));
    // Without this the next path would be looked up below Software\A\C, the key still open.
    reg.CloseKey();

    ASSERT_TRUE(reg.OpenKey("Software\\A", false));
    QStringList names;
    reg.GetKeyNames(names);
    // C is listed although it holds no values, and only direct children appear.
    EXPECT_EQ(names, QStringList({"B", "C"}));
    ASSERT_TRUE(reg.OpenKey("B", false));
    // The list is replaced, not added to: B and C from the call before are gone.
    reg.GetValueNames(names);
    EXPECT_EQ(names, QStringList({"v"}));
    // Deleting ignores case too, and a second attempt returns false instead of raising.
    EXPECT_TRUE(reg.DeleteValue("V"));
    EXPECT_FALSE(reg.DeleteValue("v"));
    EXPECT_FALSE(reg.ValueExists("v"));

    // Takes the whole subtree, B and C included. The leading backslash is needed because
    // Software\A\B is the open key.
    EXPECT_TRUE(reg.DeleteKey("\\Software\\A"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\A\\B"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\A\\C"));
    EXPECT_FALSE(reg.DeleteKey("\\Software\\A"));
}

TEST_F(RegistryTest, RootsAreSeparate)
{
    TRegistry reg(store);
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("Software\\X", true));
    reg.WriteString("v", "user");
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists("Software\\X"));
    // An unknown root is accepted here and raises only at the first lookup.
    reg.SetRootKey(0x12345);
    EXPECT_THROW(reg.KeyExists("Software"), ERegistryException);
}

TEST_F(RegistryTest, TwoObjectsOnOneStoreKeepEachOthersWrites)
{
    // Both objects open the key before either writes. One that saved from its own earlier copy
    // would drop the other's values; 20 + 20 names seen through a, b's last write among them, show
    // that it does not.
    TRegistry a(store), b(store);
    ASSERT_TRUE(a.OpenKey("K", true));
    ASSERT_TRUE(b.OpenKey("K", true));
    for (int i = 0; i < 20; ++i) {
        a.WriteString(QStringLiteral("a%1").arg(i), "x");
        b.WriteString(QStringLiteral("b%1").arg(i), "y");
    }
    QStringList names;
    a.GetValueNames(names);
    EXPECT_EQ(names.size(), 40);
}

TEST_F(RegistryTest, DamagedStoreLinesAreSkipped)
{
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Only "ok" and "bin" are sound. The unclosed header still ends key K, so "lost" below it is
    // dropped rather than credited to K.
    f.write("garbage\n[HKEY_CURRENT_USER\\K]\n\"ok\"=\"1\"\n\"open=\"2\n\"n\"=dword:zz\n"
            "\"bin\"=hex:01,02,\\\n  03\n[unclosed\n\"lost\"=\"3\"\n");
    f.close();
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey("K", false));
    QStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(names, QStringList({"ok", "bin"}));
    EXPECT_EQ(reg.GetDataType("bin"), TRegDataType::rdBinary);
    EXPECT_THROW(reg.ReadString("bin"), ERegistryException);
    // The continued binary value is kept whole when the store is written again.
    reg.WriteString("new", "x");
    // The value that spanned two lines comes back joined on one: 01,02 and 03 become hex:01,02,03.
    QFile back(store);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_TRUE(back.readAll().contains("\"bin\"=hex:01,02,03\n"));
}

TEST(RegistryStore, DefaultStoreLivesInThePerUserFolder)
{
    // Must exist before the TRegistry, whose default path depends on the user folder in force.
    test::TempHome home;
    TRegistry reg;
    EXPECT_EQ(reg.StoreFile(), home.ConfigHome() + "/Brightvale/Glintmark/registry.reg");
    ASSERT_TRUE(reg.OpenKey("Software\\T", true));
    reg.WriteString("v", "1");
    EXPECT_TRUE(QFile::exists(reg.StoreFile()));

    // Another user folder is another store.
    test::TempHome other;
    TRegistry reg2;
    // reg keeps the path it began with; were it worked out anew on each call, both objects would
    // now name the same file.
    EXPECT_NE(reg2.StoreFile(), reg.StoreFile());
    EXPECT_FALSE(reg2.KeyExists("Software\\T"));
}

// A writer killed at any moment leaves the last complete store behind.
TEST_F(RegistryTest, StoreSurvivesAWriterKilledMidWrite)
{
    {
        // Gives the store a complete first state.
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey("K", true));
        reg.WriteString("v", QString(1000, u'a'));
    }
    // The child says when its first big store is complete; the kill then falls into the ones
    // that follow, however slowly the child got going.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        TRegistry reg(store);
        reg.OpenKey("K", true);
        for (int i = 0;; ++i) {
            // Values of 4 MiB make each write long enough for the kill to land inside one. The
            // letter alternates, b for even i and c for odd, so a mix of two writes would show.
            reg.WriteString("v", QString(4 * 1024 * 1024, QChar(u'b' + i % 2)));
            // _exit skips the test program's exit handlers and the output buffers copied by the
            // fork.
            if (i == 0 && write(ready[1], "w", 1) != 1)
                _exit(1);
        }
    }
    // With the parent's copy of the write end closed, a child that dies early ends the poll at
    // once, and the read then returns 0 instead of 1.
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    EXPECT_EQ(poll(&wait, 1, 120000), 1);  // the ceiling only ends a hung test
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, so it is surely gone before the store is read.
    waitpid(child, &status, 0);

    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey("K", false));
    const QString v = reg.ReadString("v");
    ASSERT_FALSE(v.isEmpty());
    // Only whole values pass: a shortened one or one with mixed letters matches none of the three.
    EXPECT_TRUE(v == QString(1000, u'a') || v == QString(4 * 1024 * 1024, u'b') ||
                v == QString(4 * 1024 * 1024, u'c'));
    // The lock of the dead writer does not block the next one.
    reg.WriteString("after", "1");
    EXPECT_EQ(reg.ReadString("after"), "1");
}

// A store that is a named pipe would block the reader for ever: it reads as empty, a change is
// refused naming it, and the pipe stays.
TEST_F(RegistryTest, NamedPipeStoreReadsAsEmptyAndIsNotReplaced)
{
    test::TFifo fifo(store);
    ASSERT_TRUE(fifo.Made());
    fifo.StartWatch();
    {
        TRegistry reg(store);
        reg.SetRootKey(HKEY_CURRENT_USER);
        EXPECT_FALSE(reg.OpenKey("Software\\Glint", false));
        EXPECT_FALSE(reg.KeyExists("Software"));
        // Opening without create just returns false above; asking to create has to raise, since it
        // would change the store.
        try {
            reg.OpenKey("Software\\Glint", true);
            ADD_FAILURE() << "a key was made in a named pipe";
        } catch (const ERegistryException& e) {
            EXPECT_TRUE(e.Message().contains(store)) << e.Message().toStdString();
        }
    }
    EXPECT_FALSE(fifo.EndWatch()) << "the reader blocked on the pipe";
    EXPECT_TRUE(fifo.IsStillFifo());
    // The refused path can also be fetched through this free function, after the TRegistry is
    // gone.
    EXPECT_TRUE(TakeRefusedSettingsFiles().contains(store));
}

} // namespace
