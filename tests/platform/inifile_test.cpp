#include "platform/inifile.h"
#include "support/Fifo.h"
#include "support/FileSizeLimit.h"
#include "support/Oracle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include "support/QtPrint.h"
#include <gtest/gtest.h>

using namespace glint;

namespace {

// Written the way people write ini files on Windows: CRLF, odd spacing, comments, comma lists,
// a hex block, a repeated section and a last line without its line end.
const QByteArray kWindowsIni =
    "; Settings written by hand\r\n"
    "[Cfg]\r\n"
    "PalAdd=0A0B0C0D\r\n"
    "  RecentCount = 8 \r\n"
    "Colors=255,128,0\r\n"
    "Path=C:\\Icons\\My Icons\\\r\n"
    "Expr=a=b\r\n"
    "; a disabled key\r\n"
    ";Hidden=1\r\n"
    "\r\n"
    "[Display]\r\n"
    "ResampleFilter=6\r\n"
    "novalue\r\n"
    "\r\n"
    "[cfg]\r\n"
    "Later=second block\r\n"
    "Tail=no newline";

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("settings.ini"));
};

TEST_F(IniFileTest, HandWrittenFileRoundTripsByteForByte)
{
    test::WriteWholeFile(file, kWindowsIni);
    TMemIniFile ini(file);
    EXPECT_EQ(ini.ToBytes(), kWindowsIni);
    ini.UpdateFile();
    EXPECT_EQ(ReadAll(file), kWindowsIni);
}

TEST_F(IniFileTest, ReadsFollowWindowsRules)
{
    test::WriteWholeFile(file, kWindowsIni);
    TIniFile ini(file);
    struct Case { const char* section; const char* key; const char* expected; };
    const Case cases[] = {
        {"Cfg", "PalAdd", "0A0B0C0D"},
        {"CFG", "recentcount", "8"},           // case-insensitive, blanks trimmed
        {"cfg", "Colors", "255,128,0"},        // commas are part of the value
        {"Cfg", "Path", "C:\\Icons\\My Icons\\"},
        {"Cfg", "Expr", "a=b"},                // only the first '=' separates
        {"Cfg", "Hidden", "<def>"},            // commented out
        {"Cfg", ";Hidden", "<def>"},
        {"Cfg", "Later", "second block"},      // second block of the same section
        {"Cfg", "Tail", "no newline"},
        {"Display", "novalue", "<def>"},
        {"Display", "PalAdd", "<def>"},        // keys belong to their section
        {"Missing", "PalAdd", "<def>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({"Cfg", "Display"}));
    ini.ReadSection("cfg", list);
    EXPECT_EQ(list, QStringList({"PalAdd", "RecentCount", "Colors", "Path", "Expr", "Later", "Tail"}));
    ini.ReadSectionValues("Display", list);
    EXPECT_EQ(list, QStringList({"ResampleFilter=6"}));
    EXPECT_TRUE(ini.SectionExists("DISPLAY"));
    EXPECT_TRUE(ini.ValueExists("Cfg", "colors"));
    EXPECT_FALSE(ini.ValueExists("Cfg", "novalue"));
}

TEST_F(IniFileTest, EditsChangeOnlyTheirLines)
{
    test::WriteWholeFile(file, kWindowsIni);
    TIniFile ini(file);
    ini.WriteString("cfg", "recentcount", "10");     // keeps the file's spelling and indent
    ini.WriteString("Display", "Zoom", "2");         // new key goes before the blank line
    ini.WriteInteger("New", "Value", -3);            // new section at the end
    QByteArray expected = kWindowsIni;
    expected.replace("  RecentCount = 8 \r\n", "  RecentCount = 10\r\n");
    expected.replace("novalue\r\n", "novalue\r\nZoom=2\r\n");
    expected += "\r\n[New]\r\nValue=-3\r\n";
    EXPECT_EQ(ReadAll(file), expected);

    ini.DeleteKey("CFG", "colors");
    ini.EraseSection("display");
    expected.replace("Colors=255,128,0\r\n", "");
    expected.replace("[Display]\r\nResampleFilter=6\r\nnovalue\r\nZoom=2\r\n\r\n", "");
    EXPECT_EQ(ReadAll(file), expected);

    TIniFile again(file);
    EXPECT_EQ(again.ReadString("cfg", "RecentCount", ""), "10");
    EXPECT_EQ(again.ReadInteger("new", "value", 0), -3);
}

TEST_F(IniFileTest, NewFileAndUnixLineEnds)
{
    {
        TIniFile ini(file);
        EXPECT_EQ(ini.ReadString("a", "b", "d"), "d");
        ini.WriteString("Cfg", "Key", "v");
        ini.WriteBool("Cfg", "Flag", true);
    }
    EXPECT_EQ(ReadAll(file), QByteArray("[Cfg]\r\nKey=v\r\nFlag=1\r\n"));

    test::WriteWholeFile(file, "[S]\nA=1\n");
    TIniFile unix(file);
    unix.WriteString("S", "B", "2");
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\nA=1\nB=2\n"));
}

TEST_F(IniFileTest, WriteThroughObjectsSeeEachOther)
{
    TIniFile a(file), b(file);
    a.WriteString("S", "A", "1");
    b.WriteString("S", "B", "2"); // b reads a's change before writing
    a.WriteString("T", "C", "3");
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\r\nA=1\r\nB=2\r\n[T]\r\nC=3\r\n"));
    EXPECT_EQ(b.ReadString("t", "c", ""), "3");

    // Another program rewrites the file: the next read sees it.
    test::WriteWholeFile(file, "[S]\nA=changed\n");
    EXPECT_EQ(a.ReadString("S", "A", ""), "changed");
    EXPECT_FALSE(a.ValueExists("S", "B"));

    // A TMemIniFile keeps its own picture until it saves.
    TMemIniFile m(file);
    a.WriteString("S", "A", "again");
    EXPECT_EQ(m.ReadString("S", "A", ""), "changed");
}

TEST_F(IniFileTest, ReadIntegerAndBool)
{
    TMemIniFile ini(file);
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        {"42", 42}, {"-7", -7}, {"+5", 5}, {"$FF", 255}, {"0x10", 16}, {"$FFFFFFFF", -1},
        {"2147483647", 2147483647}, {"2147483648", 99}, {"12abc", 99}, {"", 99}, {"- 1", 99},
        {"1 2", 99}, {"$", 99}, {"0x", 99}, {"99999999999999999999", 99},
    };
    for (const Case& c : cases) {
        ini.WriteString("N", "v", c.text);
        EXPECT_EQ(ini.ReadInteger("N", "v", 99), c.expected) << c.text;
    }
    ini.WriteString("N", "b", "0");
    EXPECT_FALSE(ini.ReadBool("N", "b", true));
    EXPECT_TRUE(ini.ReadBool("N", "missing", true));
    EXPECT_FALSE(QFile::exists(file)); // a TMemIniFile writes only on UpdateFile
}

TEST_F(IniFileTest, RefusesTextsThatWouldBreakTheFile)
{
    TMemIniFile ini(file);
    EXPECT_THROW(ini.WriteString("S", "k", "a\r\n[Other]\r\nx=1"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S", "", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("a]b", "k", "v"), EIniFileException);
    EXPECT_THROW(ini.WriteString("S\nT", "k", "v"), EIniFileException);
    EXPECT_TRUE(ini.ToBytes().isEmpty());
}

TEST_F(IniFileTest, EightBitFilesStayEightBitUntilTheyCannot)
{
    test::WriteWholeFile(file, "[S]\r\nName=Caf\xE9\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "Name", ""), QString::fromUtf8("Café"));
    ini.WriteString("S", "Other", QString::fromUtf8("Noël"));
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\r\nName=Caf\xE9\r\nOther=No\xEBl\r\n"));
    // A character outside Windows-1252 moves the whole file to UTF-8, losing nothing.
    ini.WriteString("S", "Ru", QString::fromUtf8("Ж"));
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\r\nName=Caf\xC3\xA9\r\nOther=No\xC3\xABl\r\nRu=\xD0\x96\r\n"));
    TIniFile again(file);
    EXPECT_EQ(again.ReadString("S", "Name", ""), QString::fromUtf8("Café"));
    EXPECT_EQ(again.ReadString("s", "ru", ""), QString::fromUtf8("Ж"));
}

TEST_F(IniFileTest, FailedSaveRaises)
{
    // No folder to save into.
    TIniFile missing(dir.filePath("no/such/folder/a.ini"));
    EXPECT_THROW(missing.WriteString("S", "A", "1"), EIniFileException);
    // A folder standing where the file should be is left alone.
    const QString folder = dir.filePath("taken.ini");
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    TIniFile taken(folder);
    EXPECT_THROW(taken.WriteString("S", "A", "1"), EIniFileException);
    EXPECT_TRUE(QFileInfo(folder + "/inner").isDir());
}

// A disk that fills up during the save keeps the settings as they were, and says so.
TEST_F(IniFileTest, SaveCutShortKeepsTheOldFile)
{
    test::WriteWholeFile(file, kWindowsIni);
    TMemIniFile ini(file);
    ini.WriteString("Big", "Value", QString(4000, QLatin1Char('v')));
    {
        test::TFileSizeLimit limit(1000);
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    }
    EXPECT_EQ(ReadAll(file), kWindowsIni);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.ini"});
}

TEST_F(IniFileTest, OversizedFileIsNeitherReadNorOverwritten)
{
    // A readable key first, then a comment line that takes the file one byte over the limit:
    // read, the key would answer.
    const QByteArray head = "[S]\r\nA=stored\r\n;";
    QByteArray content = head + QByteArray(TCustomIniFile::MaxFileSize + 1 - head.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(content.size(), TCustomIniFile::MaxFileSize + 1);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
    EXPECT_THROW(ini.WriteString("S", "A", "1"), EIniFileException);
    EXPECT_TRUE(ReadAll(file) == content);

    // The same lines one byte shorter are read.
    content.remove(head.size(), 1);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
    }
    TIniFile fits(file);
    EXPECT_EQ(fits.ReadString("S", "A", "d"), "stored");
}

// A settings file that is a named pipe would block the reader for ever: it is neither opened nor
// replaced, the defaults answer, and it is named once for the user.
TEST_F(IniFileTest, NamedPipeIsNeitherOpenedNorReplaced)
{
    test::TFifo fifo(file);
    ASSERT_TRUE(fifo.Made());
    (void)TakeRefusedSettingsFiles();
    fifo.StartWatch();
    {
        TMemIniFile ini(file);
        EXPECT_EQ(ini.ReadString("S", "A", "d"), "d");
        EXPECT_THROW(ini.WriteString("S", "A", "1"), EIniFileException);
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
        TIniFile again(file);
        EXPECT_EQ(again.ReadInteger("S", "A", 7), 7);
    }
    EXPECT_FALSE(fifo.EndWatch()) << "the reader blocked on the pipe";
    EXPECT_TRUE(fifo.IsStillFifo());
    EXPECT_EQ(TakeRefusedSettingsFiles(), QStringList{file});
    EXPECT_TRUE(TakeRefusedSettingsFiles().isEmpty());
}

} // namespace
