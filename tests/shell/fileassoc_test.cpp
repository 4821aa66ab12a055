/*
 * Binds and unbinds file types inside a temporary home folder and asks the desktop's own tools
 * what came of it. The fixture installs a rival program as the default for icons and then takes a
 * hash of every file; after a test's last unbinding, a second walk shows which files changed.
 * Between those points the tests compare three views: the default that gio reports, the program's
 * own answer whether a type is bound, and the earlier choice saved for undoing. A separate test
 * checks how a program path is quoted for a desktop entry.
 */
#include "appbase/model/desktopbinding.h"

#include "platform/inifile.h"
#include "platform/registry.h"
#include "support/Oracle.h"
#include "support/TempHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Every file under the folder with a hash of its bytes.
QMap<QString, QByteArray> Walk(const QString& folder)
{
    // Keys are paths relative to the folder; the extra 1 drops the separator. Hidden files are
    // included so that a stray dot file is noticed too.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files[path.mid(folder.size() + 1)] = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }
    return files;
}

// The desktop database's answer for a type: the default application's id, empty for none.
QString GioDefault(const QString& mime, QString* all = nullptr)
{
    QByteArray out;
    test::RunOracle(QStringLiteral("gio"), {QStringLiteral("mime"), mime}, "libglib2.0-bin", &out);
    if (all)
        *all = QString::fromUtf8(out);
    // The tool prints the default on a line of its own, and the id is what follows the first
    // colon. When a type has no default no line starts this way, and the result is empty. The full
    // output goes to `all` for failure messages.
    for (const QString& line : QString::fromUtf8(out).split(u'\n'))
        if (line.startsWith(QLatin1String("Default application")))
            return line.section(u':', 1).trimmed();
    return {};
}

QString SavedChoice(const QString& ext)
{
    // Reads what a binding saved for undoing. A missing key and a missing value both come back
    // empty, so callers can test for "nothing saved" in one way.
    TRegistry store;
    if (!store.OpenKeyReadOnly(QStringLiteral("Software\\Brightvale\\Glintmark\\FileExts\\.") + ext))
        return {};
    return store.ReadString(QStringLiteral("ProgID_Undo_A"));
}

// Gives each test a new home in which another program already owns the icon type, so that taking
// over and giving back can both be observed.
class FileAssociations : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program sits in a folder with a blank; GLib drops an entry whose Exec names no program.
        const QString folder = home.Path() + QStringLiteral("/my tools");
        QDir().mkpath(folder);
        program = folder + QStringLiteral("/glintmark");
        // A link to a harmless program is enough: the entry must name something that exists and
        // can be run, but no test starts it.
        ASSERT_TRUE(QFile::link(QStringLiteral("/bin/true"), program));
        SetAssociationProgram(program);
        // Another program is the user's choice for icons.
        const QString apps = home.DataHome() + QStringLiteral("/applications");
        QDir().mkpath(apps);
        test::WriteWholeFile(apps + QStringLiteral("/other-viewer.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Other viewer\nExec=/bin/true %F\n"
                             "MimeType=image/vnd.microsoft.icon;\n");
        test::WriteWholeFile(home.ConfigHome() + QStringLiteral("/mimeapps.list"),
                             "[Default Applications]\nimage/vnd.microsoft.icon=other-viewer.desktop;\n");
        // Taken last, so that the rival's files belong to the starting state and only later
        // changes count.
        before = Walk(home.Path());
    }
    // The program path is set outside the fixture and would otherwise carry over into the next
    // test, whose home folder is a different one.
    void TearDown() override { SetAssociationProgram(QString()); }

    void Set(bool on, const char* ext)
    {
        SetFileAssociation(on, true, true, QLatin1String(ext), QLatin1String(GlintDesktopId), QString(), QString(), -1);
    }

    // Only our own places changed.
    void ExpectOnlyOurFilesChanged()
    {
        const QMap<QString, QByteArray> after = Walk(home.Path());
        QStringList changed;
        // Finds new and altered files together: for a path missing from `before`, `value` gives an
        // empty array, which never equals a hash. Deleted files do not appear in `after`, so they
        // need the second loop.
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                changed << it.key();
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                changed << it.key();
        for (const QString& path : changed) {
            // Folders the program may fill are matched by their start, shared places by the exact
            // file. The rival's desktop entry is not listed, so touching it fails the test.
            const bool ours = path == QLatin1String("config/mimeapps.list") ||
                              path.startsWith(QLatin1String("config/Brightvale/Glintmark/")) ||
                              path.startsWith(QLatin1String("data/mime/")) ||
                              path == QLatin1String("data/applications/glintmark.desktop") ||
                              path == QLatin1String("data/applications/mimeinfo.cache");
            EXPECT_TRUE(ours) << path.toStdString();
        }
    }

    test::TempHome home;
    QString program;
    QMap<QString, QByteArray> before;
};

TEST_F(FileAssociations, RegisterTwiceThenUnregisterGivesTheOtherProgramBack)
{
    const QString ico = QStringLiteral("image/vnd.microsoft.icon");
    // Asserted first, because without the rival as the working default the later return to it
    // would prove nothing.
    ASSERT_EQ(GioDefault(ico), QStringLiteral("other-viewer.desktop"));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));

    Set(true, "ico");
    QString listing;
    EXPECT_EQ(GioDefault(ico, &listing), QStringLiteral("glintmark.desktop")) << listing.toStdString();
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));
    EXPECT_EQ(SavedChoice(QStringLiteral("ico")), QStringLiteral("other-viewer.desktop;"));
    const QString entry = home.DataHome() + QStringLiteral("/applications/glintmark.desktop");
    EXPECT_TRUE(test::RunOracle(QStringLiteral("desktop-file-validate"), {entry}, "desktop-file-utils"));
    // The path holds a blank, so it has to stand in quotes or it would be split into two
    // arguments.
    EXPECT_TRUE(test::ReadWholeFile(entry).contains("Exec=\"" + program.toUtf8() + "\" %F"));

    // By now the current default is our own entry. Saving it again would overwrite the rival's id,
    // and unbinding could no longer restore it.
    Set(true, "ico"); // the first saved choice stays
    EXPECT_EQ(SavedChoice(QStringLiteral("ico")), QStringLiteral("other-viewer.desktop;"));

    Set(false, "ico");
    EXPECT_EQ(GioDefault(ico), QStringLiteral("other-viewer.desktop"));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));
    EXPECT_EQ(SavedChoice(QStringLiteral("ico")), QString());
    EXPECT_FALSE(QFile::exists(entry)); // the entry went with its last type
    ExpectOnlyOurFilesChanged();
}

TEST_F(FileAssociations, ATypeWithoutAPreviousChoiceEndsWithNone)
{
    const QString cur = QStringLiteral("image/x-win-bitmap");
    // Two types share one desktop entry here, so removing the first must not take the entry away
    // from the second.
    Set(true, "cur");
    Set(true, "ani");
    EXPECT_EQ(GioDefault(cur), QStringLiteral("glintmark.desktop"));
    Set(false, "cur");
    EXPECT_EQ(GioDefault(cur), QString());
    // Reads the list file directly: the key itself must be gone, a difference that an empty answer
    // from gio might hide.
    const TIniFile apps(home.ConfigHome() + QStringLiteral("/mimeapps.list"));
    EXPECT_FALSE(apps.ValueExists(QStringLiteral("Default Applications"), cur));
    // The other type keeps the entry.
    EXPECT_TRUE(IsFileAssociated(QStringLiteral("ani"), QLatin1String(GlintDesktopId)));
    // Unbinding a type that is not bound changes nothing.
    const QMap<QString, QByteArray> now = Walk(home.Path());
    Set(false, "ico");
    EXPECT_EQ(Walk(home.Path()), now);
    Set(false, "ani");
    ExpectOnlyOurFilesChanged();
}

TEST_F(FileAssociations, AnotherProgramsEntryOrChoiceIsNotOurs)
{
    Set(true, "ico");
    // Our entry now runs another program: not bound.
    SetAssociationProgram(home.Path() + QStringLiteral("/elsewhere/glintmark"));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));
    // Put back so that the next check can fail only because of the changed choice.
    SetAssociationProgram(program);
    // The user chose another program again.
    TIniFile apps(home.ConfigHome() + QStringLiteral("/mimeapps.list"));
    // Our id is still in the list, but second. The first entry is the default, so being listed
    // alone does not count as bound.
    apps.WriteString(QStringLiteral("Default Applications"), QStringLiteral("image/vnd.microsoft.icon"),
                     QStringLiteral("other-viewer.desktop;glintmark.desktop;"));
    EXPECT_FALSE(IsFileAssociated(QStringLiteral("ico"), QLatin1String(GlintDesktopId)));
}

TEST_F(FileAssociations, IconCollectionsAreToldFromColourProfilesByContent)
{
    Set(true, "icc");
    const QString collection = home.Path() + QStringLiteral("/set.icc");
    const QString profile = home.Path() + QStringLiteral("/screen.icc");
    // Both files end in .icc, so the name cannot decide. The collection is told by its first four
    // bytes.
    test::WriteWholeFile(collection, QByteArray("ICC0") + QByteArray(60, '\0'));
    // The smallest plausible colour profile: a header of 128 bytes whose big-endian length field
    // ends in byte 3, with the signature "acsp" at offset 36.
    QByteArray icc(128, '\0');
    icc[3] = char(128);
    icc.replace(36, 4, "acsp");
    test::WriteWholeFile(profile, icc);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME")); // xdg-mime asks GLib
    for (const auto& [file, type] : {std::pair{collection, "application/x-glintmark-icc"},
                                     std::pair{profile, "application/vnd.iccprofile"}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file});
        ASSERT_TRUE(p.waitForFinished(test::kToolHangMs)) << "xdg-mime is missing: install the Debian package xdg-utils";
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray(type)) << file.toStdString();
    }
    Set(false, "icc");
    // The type description served this one type, so it has to leave with it.
    EXPECT_FALSE(QFile::exists(home.DataHome() + QStringLiteral("/mime/packages/glintmark.xml")));
}

TEST(DesktopExec, QuotesTheProgram)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // Two layers of escaping add up. Inside the quotes a quote, dollar, backtick or backslash gets
    // a backslash, and then each backslash is doubled for the file's string form: $ becomes \\$
    // and a single backslash becomes four. A percent sign is doubled because it introduces field
    // codes such as %F. A line break cannot be written on one line, so the result is empty.
    const Case cases[] = {
        {"/usr/bin/glintmark", R"("/usr/bin/glintmark" %F)"},
        {"/opt/my tools/glintmark", R"("/opt/my tools/glintmark" %F)"},
        {"/opt/a\"b$c`d/x", R"("/opt/a\\"b\\$c\\`d/x" %F)"},
        {"/opt/back\\slash/x", R"("/opt/back\\\\slash/x" %F)"},
        {"/opt/100%/x", R"("/opt/100%%/x" %F)"},
        {"/opt/line\nbreak", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

} // namespace
} // namespace glint
