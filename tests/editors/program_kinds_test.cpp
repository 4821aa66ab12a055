// The built program, started with one small file of every kind its Open dialog lists, shows that
// file's images: a reader the program's link left out, or never registered, shows nothing there
// however well the reader's own tests pass.
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/icns_builder.h"
#include "iconformats/iconcollection.h"
#include "iconformats/res_builder.h"
#include "appbase/commondialogs.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace glint {
namespace {

// Makes one small sample file for each kind the Open dialog lists, runs the built program on it
// and checks what the program prints. The samples derive from one source picture, from icons built
// in memory or from helper scripts, and all of them lie in the fixture's temporary directory. The
// table of kinds is first compared with the dialog's own filter, then every file is written, and
// after that the programs run in small batches. The source picture and icon must exist before the
// table's makers run, since many of them read these files.
const QString kPython = QStringLiteral("/usr/bin/python3");
// The converter is called by its full versioned name, so this very program has to be installed;
// the same string serves for the source picture, the plain formats and the pdd file.
const QString kConvert = QStringLiteral("convert-im6.q16");

// What the program reports once the file is shown: an editor with its images, or a library
// window with its items.
enum class TShown { Images, Library };

// Holds the directory the samples and the programs' homes share. The maker functions use fixed
// names in it: src.png and src.ico for the source, and f. plus the extension for each kind.
class ProgramKinds : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The picture every file is made from: 32 x 32, no two rows alike.
    void MakeSource()
    {
        // The PNG32: prefix makes ImageMagick write red, green, blue and alpha at 8 bits each,
        // whatever smaller form it might choose for a plain gradient.
        ASSERT_TRUE(test::RunOracle(kConvert, {"-size", "32x32", "gradient:#c03020-#2040c0", "-depth", "8",
                                               "PNG32:" + Path("src.png")},
                                    "imagemagick"));
        // Packs the PNG just written, so the order of these two steps matters. The icon has a
        // single entry, and IconResource relies on that entry being the first.
        ASSERT_TRUE(test::RunOracle("icotool", {"-c", "-o", Path("src.ico"), Path("src.png")}, "icoutils"));
    }
    // The source picture written by ImageMagick in the format of the extension.
    bool Convert(const QString& ext)
    {
        // ImageMagick picks the output format from the extension of the target name, so this works
        // only for extensions it knows as formats; pdd needs an explicit prefix instead.
        return test::RunOracle(kConvert, {Path("src.png"), Path("f." + ext)}, "imagemagick");
    }
    // The image data of the source icon's first entry: the payload of an icon resource.
    QByteArray IconResource() const
    {
        const QByteArray ico = test::ReadWholeFile(Path("src.ico"));
        // An icon file starts with a 6-byte header and 16 bytes for each directory entry, so 22
        // bytes are the least that hold one entry. A shorter or unread file gives an empty
        // payload, and the reads below stay within bounds.
        if (ico.size() < 22)
            return {};
        // Reads a little-endian 32-bit number. Each byte goes through uint8_t first, because a
        // plain char may be signed and 0x80 would otherwise spread ones over the higher bytes.
        auto u32 = [&](int at) {
            return uint32_t(uint8_t(ico[at])) | uint32_t(uint8_t(ico[at + 1])) << 8 |
                   uint32_t(uint8_t(ico[at + 2])) << 16 | uint32_t(uint8_t(ico[at + 3])) << 24;
        };
        // The first entry begins at byte 6 and keeps the image's length at its offset 8 and the
        // image's position at its offset 12, hence bytes 14 and 18. With one entry directly
        // followed by its image, the position read is 22.
        return ico.mid(int(u32(6 + 12)), int(u32(6 + 8)));
    }
    // Writes a library with two named icons, the first with a 16 and a 32-pixel image, in the
    // 16-bit or the 32-bit module form. The extension in the name doesn't choose the form; the
    // caller's flag does.
    void WriteModule(const QString& name, bool sixteenBit)
    {
        TIconLibrary library;
        library.Icons.AddIcon(QStringLiteral("FIRST"), test::SolidIcon({16, 32}, 0xFF20A040u));
        library.Icons.AddIcon(QStringLiteral("SECOND"), test::SolidIcon({32}, 0xFF2040C0u));
        if (sixteenBit)
            library.SaveToFile16(Path(name));
        else
            ASSERT_TRUE(library.Write32BitFile(Path(name)));
    }

    // Starts the program on the file, offscreen and in a home of its own; what it printed.
    std::unique_ptr<QProcess> Start(const QString& file)
    {
        // Each file gets a home named after it, such as home-f.png, so programs running at the
        // same time share no settings and none reads those of the user running the tests. The
        // empty entry in the list creates the home itself.
        const QString home = Path("home-" + QFileInfo(file).fileName());
        for (const char* sub : {"", "/config", "/data", "/cache"})
            QDir().mkpath(home + QLatin1String(sub));
        // Starts from the environment of the test run, so search paths and the like stay, and
        // overrides only what follows.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The test waits for the program to end by itself and looks in its output for a line
        // beginning with "shown"; this variable is set for that report.
        env.insert("GLINT_REPORT_SHOWN", "1");
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        // Returns without waiting for the program, which lets the caller have several under way.
        // The caller owns the process, and destroying a QProcess that still runs kills it.
        process->start(QStringLiteral(GLINT_BINARY_DIR "/glintmark"), {file});
        return process;
    }

    // Removed with its contents when the fixture is destroyed, so the processes, being locals of
    // the test, are gone before their files are.
    QTemporaryDir dir_;
};

// The file patterns of the Open dialog's type list, as extensions ("*.ico" gives "ico").
QSet<QString> ListedExtensions()
{
    // A set, because one extension may stand in several filter entries, for instance in a group of
    // all pictures and again on its own.
    QSet<QString> listed;
    const QStringList parts = FileOpenFilter().split(u'|');
    // Accepts a star, a dot and plain letters or digits only. A mask such as "*.*" doesn't match
    // and so asks for no sample file.
    static const QRegularExpression pattern(QStringLiteral("^\\*\\.([a-z0-9]+)$"));
    // The filter alternates description and masks: "Icons|*.ico;*.cur|All|*.*" splits into four
    // parts, of which parts 1 and 3 hold masks. Starting at 1 and stepping by 2 skips the
    // descriptions.
    for (int i = 1; i < parts.size(); i += 2)
        for (const QString& mask : parts[i].split(u';')) {
            const QRegularExpressionMatch m = pattern.match(mask.trimmed().toLower());
            if (m.hasMatch())
                listed.insert(m.captured(1));
        }
    return listed;
}

TEST_F(ProgramKinds, EveryListedKindOpensInTheProgramWithItsImages)
{
    ASSERT_TRUE(dir_.isValid());
    MakeSource();
    const QString program = QStringLiteral(GLINT_BINARY_DIR "/glintmark");
    ASSERT_TRUE(QFile::exists(program)) << "the program is built with the tests";

    // How each kind's file is made, and what the program shows for it.
    const auto convert = [this](const char* ext) { return [this, ext] { ASSERT_TRUE(Convert(QLatin1String(ext))); }; };
    // Returns a maker to be run later. It keeps the pointer to the extension, which is sound
    // because the table passes string literals.
    const auto module = [this](const char* ext, bool sixteen) {
        return [this, ext, sixteen] { WriteModule(QStringLiteral("f.") + QLatin1String(ext), sixteen); };
    };
    // Inkscape draws the metafiles from a small vector picture rather than from the source PNG.
    // Their table entries give no size, so any image the program reports will do.
    const auto metafile = [this](const char* ext) {
        return [this, ext] {
            test::WriteWholeFile(Path("m.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                                                "<rect x=\"4\" y=\"4\" width=\"24\" height=\"24\" fill=\"#c03020\"/></svg>");
            ASSERT_TRUE(test::RunOracle("inkscape", {Path("m.svg"), "--export-filename=" + Path(QStringLiteral("f.") + ext)},
                                        "inkscape"));
        };
    };
    // Wraps the bytes of the source PNG unchanged in one icns element. The rsrc kind puts the same
    // icns data into a resource fork.
    const auto icns = [this] {
        return test::IcnsFile({test::IcnsElement("icp5", test::ReadWholeFile(Path("src.png")))});
    };
    // Types 3 and 14 are the standard Windows numbers for an icon and an icon group. The group
    // lists icon 1, so that number must agree with the name given to the icon entry before it.
    const auto res = [this] {
        return test::ResFile({test::EmptyResEntry(), test::ResEntry("3", "1", IconResource()),
                              test::ResEntry("14", "MAIN", test::GroupDir({1}))});
    };
    // The maker returns nothing because gtest's ASSERT macros need a void function. The size is
    // checked only for kinds shown as images; library kinds leave it at its default unused.
    struct Kind {
        std::function<void()> make;
        TShown shown;
        const char* size = "32x32"; // an image the editor must hold; nullptr: any
    };
    // Being a std::map, the table is ordered by extension, which the comparison with the sorted
    // list below depends on.
    const std::map<QString, Kind> kinds = {
        {"png", {convert("png"), TShown::Images}},
        {"bmp", {convert("bmp"), TShown::Images}},
        {"jpg", {convert("jpg"), TShown::Images}},
        {"jpeg", {convert("jpeg"), TShown::Images}},
        {"gif", {convert("gif"), TShown::Images}},
        {"psd", {convert("psd"), TShown::Images}},
        {"pdd", {[this] { ASSERT_TRUE(test::RunOracle(kConvert, {Path("src.png"), "PSD:" + Path("f.pdd")}, "imagemagick")); },
                 TShown::Images}},
        {"tga", {convert("tga"), TShown::Images}},
        {"tif", {convert("tif"), TShown::Images}},
        {"tiff", {convert("tiff"), TShown::Images}},
        {"xpm", {convert("xpm"), TShown::Images}},
        {"xbm", {convert("xbm"), TShown::Images}},
        {"wbmp", {convert("wbmp"), TShown::Images}},
        {"wmf", {metafile("wmf"), TShown::Images, nullptr}},
        {"emf", {metafile("emf"), TShown::Images, nullptr}},
        {"ico", {[this] { ASSERT_TRUE(QFile::copy(Path("src.ico"), Path("f.ico"))); }, TShown::Images}},
        {"cur",
         {[this] {
              ASSERT_TRUE(test::RunOracle("icotool", {"-c", "--cursor", "--hotspot-x=3", "--hotspot-y=5", "-o", Path("f.cur"),
                                                      Path("src.png")},
                                          "icoutils"));
          },
          TShown::Images}},
        {"ani",
         {[this] {
              QDir().mkpath(Path("ani"));
              ASSERT_TRUE(test::RunOracle(kPython, {GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py", "write", Path("f.ani"),
                                                    Path("ani"), "full"},
                                          "python3-pil"));
          },
          TShown::Images, nullptr}},
        {"icpr",
         {[this] {
              QDir().mkpath(Path("icpr"));
              ASSERT_TRUE(test::RunOracle(kPython, {GLINT_SOURCE_DIR "/tests/iconformats/icpr_tool.py", "write",
                                                    Path("f.icpr"), "0", Path("icpr")},
                                          "python3-pil"));
          },
          TShown::Images, nullptr}},
        {"icns", {[this, icns] { test::WriteWholeFile(Path("f.icns"), icns()); }, TShown::Images}},
        {"rsrc", {[this, icns] { test::WriteWholeFile(Path("f.rsrc"), test::ResourceFork({}, 256, {icns()})); }, TShown::Images}},
        {"icl", {module("icl", true), TShown::Library}},
        {"nil", {module("nil", false), TShown::Library}},
        {"il", {module("il", false), TShown::Library}},
        {"dll", {module("dll", false), TShown::Library}},
        {"exe", {module("exe", false), TShown::Library}},
        {"cpl", {module("cpl", false), TShown::Library}},
        {"ocx", {module("ocx", false), TShown::Library}},
        {"vbx", {module("vbx", true), TShown::Library}},
        {"icc",
         {[this] {
              TIconList items;
              items.AddIcon(QStringLiteral("one"), test::SolidIcon({32}, 0xFFC03020u));
              WriteIconCollection(Path("f.icc"), items, TLibrarySources());
          },
          TShown::Library}},
        {"res", {[this, res] { test::WriteWholeFile(Path("f.res"), res()); }, TShown::Library}},
        {"dcr", {[this, res] { test::WriteWholeFile(Path("f.dcr"), res()); }, TShown::Library}},
        {"zip", {[this] { ASSERT_TRUE(test::RunOracle("zip", {"-j", Path("f.zip"), Path("src.ico")}, "zip")); }, TShown::Library}},
        {"rar",
         {[this] {
              ASSERT_TRUE(test::RunOracle(kPython, {GLINT_SOURCE_DIR "/tests/libraries/rar_tool.py", "4", Path("f.rar"),
                                                    "a.ico=" + Path("src.ico")},
                                          "python3"));
          },
          TShown::Library}},
    };

    // The table covers the dialog's list exactly: a kind added there needs a file here.
    QStringList listed = ListedExtensions().values(), covered;
    // A set has no fixed order, so the list is sorted to match the order of the map's keys. Both
    // sides are free of duplicates, and the comparison therefore fails on a missing kind as well
    // as on a surplus one.
    listed.sort();
    for (const auto& [ext, kind] : kinds)
        covered << ext;
    ASSERT_EQ(covered, listed);

    // All samples are made before any program starts, so a missing tool shows up here under the
    // name of its kind.
    for (const auto& [ext, kind] : kinds) {
        SCOPED_TRACE(ext.toStdString());
        kind.make();
        // A failed ASSERT inside a maker leaves only that maker, and some makers check no result
        // at all; this line stops the test if no file came out.
        ASSERT_TRUE(QFile::exists(Path("f." + ext)));
    }

    // A few at a time: each is a whole program.
    const std::vector<std::pair<QString, Kind>> all(kinds.begin(), kinds.end());
    // The 34 kinds run in nine batches, the last of them holding two. A batch is finished before
    // the next begins, since its processes are waited for in turn.
    for (size_t first = 0; first < all.size(); first += 4) {
        std::vector<std::pair<QString, std::unique_ptr<QProcess>>> running;
        for (size_t i = first; i < std::min(all.size(), first + 4); ++i)
            running.emplace_back(all[i].first, Start(Path("f." + all[i].first)));
        for (auto& [ext, process] : running) {
            SCOPED_TRACE(ext.toStdString());
            // Only a program that never shows the file ends here by the ceiling.
            if (!process->waitForFinished(test::kChildRunHangMs)) {
                // A killed process counts as crashed, so the exit status check below fails for it
                // while the output it had produced can still be read and shown.
                process->kill();
                process->waitForFinished();
            }
            const QString out = QString::fromLocal8Bit(process->readAllStandardOutput());
            // Cut to 2000 characters to keep a failure message readable.
            const QString err = QString::fromLocal8Bit(process->readAllStandardError()).left(2000);
            EXPECT_EQ(process->exitStatus(), QProcess::NormalExit) << err.toStdString();
            EXPECT_EQ(process->exitCode(), 0) << err.toStdString();
            const TShown shown = kinds.at(ext).shown;
            if (shown == TShown::Images) {
                static const QRegularExpression line(QStringLiteral("shown images=([0-9]+) sizes=(\\S*)"));
                const QRegularExpressionMatch m = line.match(out);
                ASSERT_TRUE(m.hasMatch()) << out.toStdString() << err.toStdString();
                EXPECT_GT(m.captured(1).toInt(), 0) << out.toStdString();
                // The sizes are a comma-separated list: "16x16,32x32" passes for 32x32 because
                // whole items are compared, so 132x32 wouldn't.
                if (const char* size = kinds.at(ext).size)
                    EXPECT_TRUE(m.captured(2).split(u',').contains(QLatin1String(size))) << out.toStdString();
            } else {
                static const QRegularExpression line(QStringLiteral("shown library items=([0-9]+)"));
                const QRegularExpressionMatch m = line.match(out);
                ASSERT_TRUE(m.hasMatch()) << out.toStdString() << err.toStdString();
                EXPECT_GT(m.captured(1).toInt(), 0) << out.toStdString();
            }
        }
    }
}

} // namespace
} // namespace glint
