/*
 * Checks how the program's settings get from ini text into TGeneralSettings and back, and where
 * the files live. Reading tests go through ReadFrom, which parses text in memory, so each one
 * shows the defaults and corrections for just the keys it names. The round trip uses a real file
 * and has a second ini reader confirm the text on disk. The location tests run in a temporary home
 * and reset the remembered file name before and after, so that it is worked out afresh and does
 * not reach later tests.
 */
#include "appbase/model/settings.h"

#include "foundation/registryvalues.h"
#include "foundation/systeminfo.h"
#include "platform/inifile.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Starts from a fresh TGeneralSettings each time, so a key missing from the text shows its default
// and nothing left over from an earlier read.
TGeneralSettings ReadFrom(const QByteArray& text)
{
    TMemIniFile ini(QStringLiteral("unused.ini"));
    ini.LoadFromBytes(text);
    TGeneralSettings s;
    ReadGeneralSettings(ini, s);
    return s;
}

TEST(Settings, MissingKeysGiveTheDefaults)
{
    const TGeneralSettings s = ReadFrom({});
    EXPECT_TRUE(s.View.StandardToolBar);
    EXPECT_EQ(s.Program.CreateAtStartup, 1);
    EXPECT_EQ(s.View.ResampleFilter, 6);
    EXPECT_EQ(s.IconGrid.grIconSize, 48);
    EXPECT_EQ(s.Colors.WorkSpace, clAppWorkSpace);
    EXPECT_EQ(s.Colors.IcoNo, 0xEDFEABu);
    EXPECT_EQ(s.Search.IconMask, DefaultIconMask());
    EXPECT_TRUE(s.Confirm.WarnNotTrueColorMode);
    EXPECT_EQ(s.Images.xpmchartype, QStringLiteral("static const unsigned"));
}

TEST(Settings, ReadRulesNormaliseStoredValues)
{
    const TGeneralSettings s = ReadFrom(
        "[Display]\ngrIconSize=20\ngrIconBPP=-5\n"
        "[Cfg]\nNewIconW=0\nNewIconH=0\nNewIconBPP=0\nIconMask=\nCurMask=\nxpmchartype=unsigned char\n"
        "[Color]\nTransparency=$00FF0000\nTransparency2=clRed\nBack1bpp=clDefault\nBack4bpp=\n"
        "Back8bpp=clRed\nPreviewBGStyle=1\n");
    // A size of 20 and a depth of -5 are replaced by the defaults, and so are the zeros for a new
    // icon. Not every odd number is: the next test keeps -2 as a size.
    EXPECT_EQ(s.IconGrid.grIconSize, 48);
    EXPECT_EQ(s.IconGrid.grIconBPP, 32);
    EXPECT_EQ(s.Images.NewIconW, 32);
    EXPECT_EQ(s.Images.NewIconH, 32);
    EXPECT_EQ(s.Images.NewIconBPP, 24);
    // A key that is present but empty counts as missing, so the masks never end up matching
    // nothing.
    EXPECT_EQ(s.Search.IconMask, DefaultIconMask());
    EXPECT_EQ(s.Search.CurMask, DefaultCursorMask());
    EXPECT_EQ(s.Images.xpmchartype, QStringLiteral("static const unsigned"));
    // Pattern colours without their style are ignored.
    EXPECT_EQ(s.Colors.TransparencyStyle, 4);
    EXPECT_EQ(s.Colors.Transparency, 0x111111u);
    EXPECT_EQ(s.Colors.Transparency2, 0x444444u);
    // Both clDefault and an empty value come out as white, while a colour name such as clRed is
    // looked up.
    EXPECT_EQ(s.Colors.Back1bpp, 0xFFFFFFu);
    EXPECT_EQ(s.Colors.Back4bpp, 0xFFFFFFu);
    EXPECT_EQ(s.Colors.Back8bpp, clRed);
    // The preview colour's default follows its style.
    EXPECT_EQ(s.Colors.Preview, clBtnFace);
}

TEST(Settings, ValuesOutsideTheRulesAreKept)
{
    const TGeneralSettings s = ReadFrom(
        "[Display]\ngrIconSize=-2\ngrIconBPP=4\n[Cfg]\nxpmchartype=static\nCreateAtStartup=9\n"
        "[Color]\nTransparencyStyle=0\n");
    EXPECT_EQ(s.IconGrid.grIconSize, -2);
    EXPECT_EQ(s.IconGrid.grIconBPP, 4);
    EXPECT_EQ(s.Images.xpmchartype, QStringLiteral("static"));
    EXPECT_EQ(s.Program.CreateAtStartup, 9);
    EXPECT_EQ(s.Colors.TransparencyStyle, 0);
    // No colour is stored here, yet it is not the 0x111111 that style 4 gives: the default colour
    // depends on the style read.
    EXPECT_EQ(s.Colors.Transparency, 0x333333u);
}

TEST(Settings, PalAddNeedsExactlyOneHundredTwentyDigits)
{
    // 118 zeros and "7F" make 120 digits, two for each of 60 bytes, so 7F lands in the last byte,
    // index 59.
    const QByteArray good = "[Cfg]\nPalAdd=" + QByteArray(118, '0') + "7F\n";
    EXPECT_EQ(ReadFrom(good).Images.PalAdd[59], 0x7F);
    // Only 118 digits. The block is refused as a whole, so even the valid 7F at its start is not
    // taken over.
    const QByteArray shortBlock = "[Cfg]\nPalAdd=7F" + QByteArray(116, '0') + "\n";
    EXPECT_EQ(ReadFrom(shortBlock).Images.PalAdd[0], 0);
    // The length is right this time, but a G near the end also refuses the whole block, including
    // the bytes before it.
    const QByteArray badDigit = "[Cfg]\nPalAdd=7F" + QByteArray(116, '0') + "G0\n";
    EXPECT_EQ(ReadFrom(badDigit).Images.PalAdd[0], 0);
}

TEST(Settings, ColoursAreStoredAsNamesOrEightHexDigits)
{
    EXPECT_EQ(ColorToSettingText(clWhite), QStringLiteral("clWhite"));
    EXPECT_EQ(ColorToSettingText(clBtnFace), QStringLiteral("clBtnFace"));
    // A colour without a name is written as a dollar sign and eight digits, padded with zeros on
    // the left.
    EXPECT_EQ(ColorToSettingText(0xEDFEAB), QStringLiteral("$00EDFEAB"));
}

// Every key written is read back alike, by us and by an independent ini reader, and keys the
// program does not know survive.
TEST(Settings, RoundTripKeepsForeignKeysAndReadsBackWithCrudini)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // Puts a section and a key the settings do not use into the file first. They can survive only
    // if writing changes the existing content and does not start a new file.
    test::WriteWholeFile(path, "[NewImage]\nWidth=77\n[Cfg]\nSomethingElse=keep me\n");

    TGeneralSettings out;
    out.IconGrid.grIconSize = 16;
    out.Program.CreateAtStartup = 2;
    out.Program.Welcome = false;
    out.Search.IconMask = QStringLiteral("*.ico;*.icl");
    out.Colors.Back4bpp = 0x123456;
    out.Colors.WorkSpace = clBtnFace;
    // Reading takes a pattern colour only together with its style, so both are set.
    out.Colors.TransparencyStyle = 2;
    out.Colors.Transparency = 0x222222;
    out.Images.PalAdd[0] = 0xAB;
    out.Images.PalAdd[59] = 0x01;
    out.Last.LastOpen = QStringLiteral("/tmp/a b.ico");
    {
        TMemIniFile ini(path);
        WriteGeneralSettings(ini, out);
        // The values reach the disk here. The reader below is a new object, so it sees the file
        // and not the writer's memory.
        ini.UpdateFile();
    }
    TMemIniFile ini(path);
    TGeneralSettings in;
    ReadGeneralSettings(ini, in);
    EXPECT_EQ(in.IconGrid.grIconSize, 16);
    EXPECT_EQ(in.Program.CreateAtStartup, 2);
    EXPECT_FALSE(in.Program.Welcome);
    EXPECT_EQ(in.Search.IconMask, out.Search.IconMask);
    EXPECT_EQ(in.Colors.Back4bpp, 0x123456u);
    EXPECT_EQ(in.Colors.WorkSpace, clBtnFace);
    EXPECT_EQ(in.Colors.TransparencyStyle, 2);
    EXPECT_EQ(in.Colors.Transparency, 0x222222u);
    EXPECT_EQ(in.Images.PalAdd, out.Images.PalAdd);
    EXPECT_EQ(in.Last.LastOpen, out.Last.LastOpen);

    struct Expect {
        const char* section;
        const char* key;
        QByteArray value;
    };
    // The exact text on disk: switches as 0 or 1, colours by name or in hex, PalAdd as 2 + 116 + 2
    // = 120 digits. OldBI and ModifiedHotkeys were not set above, which shows that untouched
    // settings are written too.
    const Expect expected[] = {
        {"NewImage", "Width", "77"},
        {"Cfg", "SomethingElse", "keep me"},
        {"Display", "grIconSize", "16"},
        {"Display", "OldBI", "0"},
        {"Cfg", "Welcome", "0"},
        {"Cfg", "CreateAtStartup", "2"},
        {"Cfg", "IconMask", "*.ico;*.icl"},
        {"Cfg", "PalAdd", "AB" + QByteArray(116, '0') + "01"},
        {"Color", "Back4bpp", "$00123456"},
        {"Color", "WorkSpace", "clBtnFace"},
        {"Last", "Open", "/tmp/a b.ico"},
        {"Hotkeys", "ModifiedHotkeys", "0"},
    };
    for (const Expect& e : expected) {
        QByteArray value;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("crudini"),
                                    {QStringLiteral("--get"), path, QLatin1String(e.section),
                                     QLatin1String(e.key)},
                                    "crudini", &value))
            << e.section << "/" << e.key;
        EXPECT_EQ(value.trimmed(), e.value) << e.section << "/" << e.key;
    }
}

TEST(Settings, ConfigFileLivesInThePerUserFolder)
{
    test::TempHome home;
    ResetConfigFileName();
    const QString name = GetConfigFileName();
    EXPECT_EQ(name, home.ConfigHome() + QStringLiteral("/Brightvale/Glintmark/config.ini"));
    // Asking for the name also creates the folder, so a later save finds it there.
    EXPECT_TRUE(QDir(home.ConfigHome() + QStringLiteral("/Brightvale/Glintmark")).exists());
    ResetConfigFileName();
}

TEST(Settings, WithoutAPerUserFolderTheProgramFolderServes)
{
    test::TempHome home;
    // A configuration home below a plain file can never be made.
    test::WriteWholeFile(home.Path() + QStringLiteral("/file"), "x");
    // Points the configuration home below a plain file, where no folder can be created. The name
    // must then fall back to the program's own folder.
    qputenv("XDG_CONFIG_HOME", (home.Path() + QStringLiteral("/file/config")).toUtf8());
    ResetConfigFileName();
    EXPECT_EQ(GetConfigFileName(), GetAppDir() + QStringLiteral("config.ini"));
    ResetConfigFileName();
}

} // namespace
} // namespace glint

namespace glint {
namespace {

TEST(Settings, CopyrightLineLivesInTheProgramsOwnIniFile)
{
    test::TempHome home;
    EXPECT_TRUE(ReadCopyrightText().isEmpty());
    WriteCopyrightText(QStringLiteral("(c) Brightvale"));
    EXPECT_EQ(ReadCopyrightText(), QStringLiteral("(c) Brightvale"));
    // Opens the file afresh, so the text must really have been written to disk under the Cfg
    // section and not just remembered.
    TMemIniFile ini(GetExeIniFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Cfg"), QStringLiteral("Copyright"), QString()),
              QStringLiteral("(c) Brightvale"));
}

} // namespace
} // namespace glint
