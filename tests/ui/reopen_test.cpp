/*
 * Tests the list of recently opened files: how adding a path reorders it, how it fills the slots
 * of a File menu, and how it is read from and written to an ini file. The table cases compare
 * paths alone, the menu tests look at the actions after each change, and the ini tests work with
 * real files in a temporary folder, since loading depends on whether a file exists. Position in
 * the list is the common thread: entry 0 is the newest, the first menu slot and the key Reopen1.
 */
#include "widgets/reopenmenu.h"
#include "foundation/systeminfo.h"
#include "platform/inifile.h"
#include "support/GuiApp.h"

#include <QAction>
#include <QMenu>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

namespace glint {
namespace {

// One path for each character, in order: "ab" gives /data/a.ico and /data/b.ico, and "" gives an
// empty list. It keeps the table below readable.
QStringList Letters(const char* letters)
{
    QStringList list;
    for (const char* p = letters; *p; ++p)
        list << QStringLiteral("/data/") + QLatin1Char(*p) + QStringLiteral(".ico");
    return list;
}

struct AddCase {
    const char* name;
    const char* initial; // added in reverse so that the list reads as written
    QStringList adds;
    QStringList expected;
};

class ReopenAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(ReopenAdd, Table)
{
    const AddCase& c = GetParam();
    TReopenFileHolder holder;
    const QStringList initial = Letters(c.initial);
    // A new path goes to the front, so adding d, c, b, a leaves a, b, c, d.
    for (qsizetype i = initial.size() - 1; i >= 0; --i)
        holder.AddFile(initial[i]);
    // Stops here if the starting list is wrong, as the expected order would then mean nothing.
    ASSERT_EQ(holder.Paths(), initial);
    for (const QString& path : c.adds)
        holder.AddFile(path);
    EXPECT_EQ(holder.Paths(), c.expected);
}

// A new path goes in front and the eleventh pushes out the oldest: after a to k, a is gone. A path
// already listed trades places with the first instead of shifting the others, so c in "abcd" gives
// "cbad". A repeat through another spelling of the path does the same and keeps the spelling
// already listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReopenAdd,
    ::testing::Values(
        AddCase{"ElevenKeepNewestTen", "", Letters("abcdefghijk"), Letters("kjihgfedcb")},
        AddCase{"ReaddSwapsWithFirst", "abcd", Letters("c"), Letters("cbad")},
        AddCase{"ReaddFirstKeepsOrder", "abcd", Letters("a"), Letters("abcd")},
        AddCase{"ReaddLastOfFullList", "abcdefghij", Letters("j"), Letters("jbcdefghia")},
        // Two files where the file system tells case apart.
        AddCase{"CaseOnlyDifferenceIsAnotherFile", "abcd", {QStringLiteral("/data/C.ico")},
                QStringList{QStringLiteral("/data/C.ico")} + Letters("abcd")},
        AddCase{"SameFileThroughAnotherPathSwaps", "abcd", {QStringLiteral("/data/x/../c.ico")}, Letters("cbad")},
        AddCase{"EmptyPathIgnored", "ab", {QString()}, Letters("ab")}),
    [](const auto& info) { return std::string(info.param.name); });

// A File menu like the shell's: ordinary items, the separator (tag 2) and ten slots (tag 1).
struct FileMenu {
    QMenu menu;
    // Owned by the menu, like the slots below; these are plain pointers for the checks.
    QAction* separator;
    // The member's name is also a Qt keyword macro, so this compiles only with Qt's keywords
    // turned off (QT_NO_KEYWORDS).
    QList<QAction*> slots;
    FileMenu()
    {
        menu.addAction(QStringLiteral("&Open"));
        separator = menu.addSeparator();
        // The holder is given nothing but the menu, so these tags are what tells it the separator
        // and the slots from ordinary items.
        separator->setProperty("tag", 2);
        for (int i = 0; i < 10; ++i) {
            QAction* a = menu.addAction(QStringLiteral("slot"));
            a->setProperty("tag", 1);
            slots << a;
        }
    }
};

TEST(ReopenMenu, CaptionsHintsAndVisibility)
{
    test::EnsureGuiApp();
    FileMenu file;
    TReopenFileHolder holder;
    holder.SetMenuItem(&file.menu);
    // With no files yet, the slots are hidden but the separator stays: its visibility depends on
    // there being slots, not on the list having entries.
    holder.RebuildMenu();
    EXPECT_TRUE(file.separator->isVisible());
    for (QAction* a : file.slots)
        EXPECT_FALSE(a->isVisible());

    // 64 characters in all, long enough for the caption to be shortened.
    const QString longName = QString(60, QLatin1Char('n')) + QStringLiteral(".ico");
    // Oldest first, so the last one added, one.ico, lands in the first slot and ten.ico in the
    // tenth.
    const QStringList adds{
        QStringLiteral("/p/ten.ico"),
        QStringLiteral("/p/nine.ico"),
        QStringLiteral("/p/eight.ico"),
        QStringLiteral("/p/seven.ico"),
        QStringLiteral("/p/six.ico"),
        QStringLiteral("/p/five.ico"),
        QStringLiteral("/p/") + longName,
        QStringLiteral("/p/icons.dll /Import as library"),
        QStringLiteral("/p/R&D.ico"),
        QStringLiteral("/p/one.ico"),
    };
    // RebuildMenu is not called after this loop: AddFile itself must bring the slots up to date.
    for (const QString& path : adds)
        holder.AddFile(path);

    // 19 characters, three dots and the last 20, 42 in all, so the extension stays readable.
    const QString shortened = longName.left(19) + QStringLiteral("...") + longName.right(20);
    // The tenth slot takes the digit 0 as its shortcut. The "&" of R&D is doubled, or the menu
    // would take it for a shortcut mark. The import suffix is left out of the caption, while the
    // hint and FindItemPath still give the whole entry.
    const QStringList captions{
        QStringLiteral("&1. one.ico"), QStringLiteral("&2. R&&D.ico"), QStringLiteral("&3. icons.dll"),
        QStringLiteral("&4. ") + shortened, QStringLiteral("&5. five.ico"), QStringLiteral("&6. six.ico"),
        QStringLiteral("&7. seven.ico"), QStringLiteral("&8. eight.ico"), QStringLiteral("&9. nine.ico"),
        QStringLiteral("&0. ten.ico"),
    };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(file.slots[i]->text(), captions[i]) << i;
        EXPECT_TRUE(file.slots[i]->isVisible()) << i;
        EXPECT_EQ(file.slots[i]->statusTip(), QStringLiteral("Reopen ") + holder.Paths()[i]) << i;
        EXPECT_EQ(holder.FindItemPath(file.slots[i]), holder.Paths()[i]) << i;
    }
    // An action that is not a slot gives an empty path instead of some neighbour's.
    EXPECT_TRUE(holder.FindItemPath(file.separator).isEmpty());

    // A path over 100 characters is shortened in the hint.
    const QString deep = QStringLiteral("/") + QString(120, QLatin1Char('d')) + QStringLiteral("/x.ico");
    // The list is full, so this pushes ten.ico out and takes the first slot. The path has 1 + 120
    // + 6 = 127 characters; the hint keeps 49 in front and 50 at the end around the dots, 102 in
    // all.
    holder.AddFile(deep);
    EXPECT_EQ(file.slots[0]->statusTip(), QStringLiteral("Reopen ") + deep.left(49) + QStringLiteral("...") +
                                              deep.right(50));
}

TEST(ReopenMenu, ClickReachesHandlerWithTheSlot)
{
    test::EnsureGuiApp();
    FileMenu file;
    TReopenFileHolder holder;
    holder.SetMenuItem(&file.menu);
    QStringList opened;
    // The handler gets the action, not a path, and looks the path up by the slot's place in the
    // current list.
    holder.OnClick = [&](QAction* a) { opened << holder.FindItemPath(a); };
    holder.AddFile(QStringLiteral("/p/a.ico"));
    holder.AddFile(QStringLiteral("/p/b.ico"));
    holder.RebuildMenu(); // rebuilding again must not connect twice
    // The second slot holds a.ico, the older file. A doubled connection would show here as a path
    // recorded twice.
    file.slots[1]->trigger();
    file.slots[0]->trigger();
    EXPECT_EQ(opened, QStringList({QStringLiteral("/p/a.ico"), QStringLiteral("/p/b.ico")}));
}

// The opposite of the empty list above: a file is listed, but the menu has no slot to show it, so
// the separator would divide nothing.
TEST(ReopenMenu, NoSlotsHidesSeparator)
{
    test::EnsureGuiApp();
    QMenu menu;
    QAction* separator = menu.addSeparator();
    separator->setProperty("tag", 2);
    TReopenFileHolder holder;
    holder.SetMenuItem(&menu);
    holder.AddFile(QStringLiteral("/p/a.ico"));
    EXPECT_FALSE(separator->isVisible());
}

class ReopenIni : public ::testing::Test {
protected:
    // In the build tree: missing files are only dropped from fixed disks, and the temporary
    // folder may be a RAM disk.
    QTemporaryDir dir{QStringLiteral(GLINT_BINARY_DIR "/reopen-XXXXXX")};
    QString IniPath() const { return dir.filePath(QStringLiteral("config.ini")); }
    // Makes an empty file and gives its full path. It returns a value, so it can use EXPECT but
    // not ASSERT, and a failed open does not end the test.
    QString Existing(const char* name) const
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }
};

// Entries are read in the order of their key numbers, not the order written. Of Reopen1 to
// Reopen9, the plain missing path, the empty value and the repeats of a, b and the import entry
// drop out, which leaves 1, 5, 6 and 7.
TEST_F(ReopenIni, LoadDropsMissingFilesKeepsSuffixesAndDuplicates)
{
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(GetPathDriveType(dir.path()), unsigned(DRIVE_FIXED)) << "the build tree is not on a fixed disk";
    const QString a = Existing("a.ico");
    const QString b = Existing("b.cur");
    const QString missing = dir.filePath(QStringLiteral("gone.ico"));
    // The same missing file, but with an import suffix, which exempts the entry from the check for
    // existence.
    const QString imported = missing + QStringLiteral(" /Import as icon");
    {
        // The inner block ends the writing object before another one opens the same file to read
        // it.
        TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen1"), a);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen2"), missing);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen3"), QString());
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen4"), a);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen5"), imported);
        // Kept unchecked for its suffix: a file of another name than Reopen5's where case counts.
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen6"), missing.toUpper() + QStringLiteral(" /Import as icon"));
        // Dropped as a repeat of Reopen5.
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen9"), imported);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen7"), b);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen8"), b);
        // Past the ten entries the list can hold, so it is ignored although its file exists; the
        // next line has a valid number but sits in another section.
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen11"), Existing("c.ico"));
        ini.WriteString(QStringLiteral("Other"), QStringLiteral("Reopen6"), Existing("d.ico"));
    }
    TIniFile ini(IniPath());
    TReopenFileHolder holder;
    // Loading must replace what the list held, so this entry is absent from the result.
    holder.AddFile(QStringLiteral("/old/entry.ico"));
    holder.LoadFromIni(ini);
    EXPECT_EQ(holder.Paths(), QStringList({a, imported, missing.toUpper() + QStringLiteral(" /Import as icon"), b}));
}

// Names differing in case alone: two files here, both listed and kept; where both name one file
// (a hard link stands in for a file system folding case) it is listed once, in its first spelling.
TEST_F(ReopenIni, NamesDifferingInCaseAreOneEntryOnlyWhenTheyNameOneFile)
{
    ASSERT_TRUE(dir.isValid());
    // This needs a file system that tells case apart: elsewhere both calls would open one file.
    const QString lower = Existing("r05.ico"), upper = Existing("R05.ico");
    const QString fold = Existing("Fold.ico"), folded = dir.filePath(QStringLiteral("fold.ico"));
    // Gives one file two names that differ in case alone, so the names alone cannot settle whether
    // two entries are the same file.
    ASSERT_EQ(::link(QFile::encodeName(fold).constData(), QFile::encodeName(folded).constData()), 0);
    {
        TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen1"), lower);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen2"), upper);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen3"), fold);
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen4"), folded);
    }
    TReopenFileHolder holder;
    holder.LoadFromIni(TIniFile(IniPath()));
    EXPECT_EQ(holder.Paths(), QStringList({lower, upper, fold}));

    holder.AddFile(folded); // the same file: moves to the top in the spelling listed
    // The swap again: fold was third and trades places with lower, while upper stays in the
    // middle.
    EXPECT_EQ(holder.Paths(), QStringList({fold, upper, lower}));
    holder.AddFile(upper);
    EXPECT_EQ(holder.Paths(), QStringList({upper, fold, lower}));
    holder.AddFile(dir.filePath(QStringLiteral("R05.ICO"))); // no such file: another entry
    // Three entries and the new one: without a file to compare, a difference in case is enough to
    // make it separate.
    EXPECT_EQ(holder.Paths().size(), 4);
}

// Saving a list shorter than the one stored must delete the leftover keys, or old entries would
// come back at the next load.
TEST_F(ReopenIni, SaveRemovesStaleKeys)
{
    ASSERT_TRUE(dir.isValid());
    const QString a = Existing("a.ico");
    const QString b = Existing("b.ico");
    {
        TIniFile ini(IniPath());
        // Fills all ten keys, so that saving two entries leaves eight to remove.
        for (int i = 1; i <= 10; ++i)
            ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Reopen%1").arg(i), Existing("x.ico") + QString::number(i));
        // Shares the section with the list, which shows that saving does not clear the section as
        // a whole.
        ini.WriteString(QStringLiteral("Shell"), QStringLiteral("Other"), QStringLiteral("kept"));
    }
    TReopenFileHolder holder;
    holder.AddFile(b);
    holder.AddFile(a);
    {
        TIniFile ini(IniPath());
        holder.SaveToIni(ini);
    }
    TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Shell"), QStringLiteral("Reopen1"), QString()), a);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Shell"), QStringLiteral("Reopen2"), QString()), b);
    // Asks whether the key exists, because reading with an empty default could not tell a removed
    // key from one left with an empty value.
    for (int i = 3; i <= 10; ++i)
        EXPECT_FALSE(ini.ValueExists(QStringLiteral("Shell"), QStringLiteral("Reopen%1").arg(i))) << i;
    EXPECT_EQ(ini.ReadString(QStringLiteral("Shell"), QStringLiteral("Other"), QString()), QStringLiteral("kept"));

    // Both files exist, so the check on loading keeps them and the round trip gives the same
    // order.
    TReopenFileHolder reloaded;
    reloaded.LoadFromIni(ini);
    EXPECT_EQ(reloaded.Paths(), QStringList({a, b}));
}

} // namespace
} // namespace glint
