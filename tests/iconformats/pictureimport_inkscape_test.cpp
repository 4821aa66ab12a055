// The Inkscape bridge against the real program: vector files exported as PNG, metafiles read
// through it, a program that hangs killed at the time limit.
#include "iconformats/pictureimport.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "foundation/registryvalues.h"
#include "platform/bitmap.h"
#include "support/Oracle.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

// Runs small drawings through the import's vector path and compares the results with known sizes,
// mask bits or Inkscape's own PNG export. Each test writes its input into a fresh temporary
// directory, then calls the converter alone through Converted, the whole import through
// LoadImageFileToIcon, or both. The tests share process-wide state: PATH, the remembered Inkscape
// search and the time limit. The fixture therefore resets all three around each test, and a test
// that changes where Inkscape is found must do so before the next search.
const char* const kInkscape = "inkscape";

// Only the left 32 of 64 columns are painted, so the right half has no colour and a lost alpha
// channel or a mirrored image would show.
const QByteArray kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="32">)"
                        R"(<rect x="0" y="0" width="32" height="32" fill="#ff0000"/></svg>)";

// Restores PATH and the bridge's state after a test changed them.
class InkscapeBridge : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = qgetenv("PATH");
        ResetInkscapeSearch();
        SetInkscapeTimeout(test::kToolHangMs);
    }
    void TearDown() override {
        // PATH goes back before the search is reset, so the next search cannot find a program in a
        // test's deleted directory.
        qputenv("PATH", path_);
        ResetInkscapeSearch();
        SetInkscapeTimeout(test::kToolHangMs);
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        test::WriteWholeFile(path, bytes);
        return path;
    }
    QSize Converted(const QString& file) {
        TBitmap image, mask;
        // A failed conversion gives the invalid QSize(), which no converted image can equal.
        if (!ConvertVectorFileToBitmap(file, image, mask, PictureAlphaThreshold)) return {};
        return {image.Width(), image.Height()};
    }
    QTemporaryDir dir_;
    QByteArray path_;
};

TEST_F(InkscapeBridge, SvgPdfAndAiFilesBecomeImagesOfInkscapesSize) {
    const QString svg = Write("pic.svg", kSvg);
    const QString pdf = dir_.filePath("pic.pdf");
    ASSERT_TRUE(test::RunOracle(kInkscape, {"--export-type=pdf", "--export-filename=" + pdf, svg}, "inkscape"));
    const QString ai = dir_.filePath("pic.ai");
    ASSERT_TRUE(QFile::copy(pdf, ai));
    // What Inkscape itself makes of the PDF.
    const QString oraclePng = dir_.filePath("oracle.png");
    // The expected size is measured from this export, as the PDF's page need not come out at 64 by
    // 32 pixels.
    ASSERT_TRUE(test::RunOracle(kInkscape, {"--export-type=png", "--export-filename=" + oraclePng, pdf}, "inkscape"));
    QImage oracle(oraclePng);
    ASSERT_FALSE(oracle.isNull());
    EXPECT_EQ(Converted(svg), QSize(64, 32));
    EXPECT_EQ(Converted(pdf), oracle.size());
    EXPECT_EQ(Converted(ai), oracle.size());
    // The dispatcher takes the exported image: the right half is transparent.
    TIcon icon;
    int w = -1, h = -1;
    LoadImageFileToIcon(icon, svg, false, w, h);
    ASSERT_EQ(icon.Images().Count(), 1);
    TBitmap colour, mask;
    icon.Images()[0]->Render(nullptr, &colour, 0, &mask);
    ASSERT_EQ(colour.Width(), 64);
    // The mask holds one bit per pixel, highest bit first: byte 0, bit 0x80 is column 0 (red, so
    // clear), and byte 7, bit 0x01 is column 63 (unpainted, so set).
    EXPECT_FALSE(mask.ScanLine(5)[0] & 0x80);
    EXPECT_TRUE(mask.ScanLine(5)[7] & 0x01);
    EXPECT_EQ(w, -1);
    // Three conversions and one import share a single search, because its result is remembered
    // until the next reset.
    EXPECT_EQ(InkscapeSearchCount(), 1);
}

TEST_F(InkscapeBridge, MetafilesImportThroughInkscape) {
    const QString svg = Write("meta.svg", kSvg);
    for (const char* type : {"wmf", "emf"}) {
        SCOPED_TRACE(type);
        const QString file = dir_.filePath(QStringLiteral("meta.") + type);
        ASSERT_TRUE(test::RunOracle(kInkscape, {QStringLiteral("--export-type=") + type, "--export-filename=" + file, svg},
                                    "inkscape"));
        TIcon icon;
        int w = 0, h = 0;
        LoadImageFileToIcon(icon, file, true, w, h);
        ASSERT_EQ(icon.Images().Count(), 1);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        // The drawing is 64 by 32, a ratio of 2.0; 1.8 to 2.2 passes, since only the proportions
        // are checked here.
        EXPECT_NEAR(double(w) / h, 2.0, 0.2);
    }
}

TEST_F(InkscapeBridge, DashNamesConvertAndSharedTemporaryFilesAreLeftAlone) {
    // A temporary root of this test's own, so the planted file meets no other test.
    QTemporaryDir root;
    // The destructor also runs when an ASSERT returns early. Declared after root, it restores
    // TMPDIR before that directory is removed.
    struct TmpDir {
        QByteArray old = qgetenv("TMPDIR");
        bool had = qEnvironmentVariableIsSet("TMPDIR");
        ~TmpDir() { had ? qputenv("TMPDIR", old) : qunsetenv("TMPDIR"); }
    } restore;
    qputenv("TMPDIR", root.path().toLocal8Bit());
    const QString dash = Write("-x.svg", kSvg);
    const QString planted = QDir(QDir::tempPath()).filePath("-x.png");
    ASSERT_EQ(planted, root.filePath("-x.png"));
    test::WriteWholeFile(planted, "keep me");
    EXPECT_EQ(Converted(dash), QSize(64, 32));
    EXPECT_EQ(test::ReadWholeFile(planted), QByteArray("keep me"));
}

TEST_F(InkscapeBridge, HangingProgramIsKilledAndSvgFallsBackToOwnDrawing) {
    QTemporaryDir bin;
    // With exec the sleep takes over the shell's process, so killing that one process leaves no
    // child behind.
    const QString standIn = bin.filePath("inkscape");
    // Outlasts any test run: only the time limit ends the wait.
    test::WriteWholeFile(standIn, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path_);
    SetInkscapeTimeout(300);
    const QString svg = Write("pic.svg", kSvg);
    EXPECT_EQ(FindInkscape(), standIn);
    // The converter reports failure here, yet the import below still yields 64 by 32 from its own
    // drawing.
    EXPECT_EQ(Converted(svg), QSize());
    TIcon icon;
    int w = 0, h = 0;
    LoadImageFileToIcon(icon, svg, false, w, h);
    ASSERT_EQ(icon.Images().Count(), 1);
    EXPECT_EQ(icon.Images()[0]->GetWidth(), 64);
    EXPECT_EQ(icon.Images()[0]->GetHeight(), 32);
}

TEST_F(InkscapeBridge, CommandRegisteredForSvgFilesComesBeforeThePath) {
    // A second Inkscape that the key store names: it runs the real one.
    QTemporaryDir bin;
    const QString registered = bin.filePath("inkscape");
    test::WriteWholeFile(registered, "#!/bin/sh\nexec inkscape \"$@\"\n");
    QFile::setPermissions(registered, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString key = QStringLiteral("svgfile\\shell\\open\\command\\");
    struct Case {
        const char* command;
        bool taken;
    } cases[] = {
        {"\"%1\" \"%2\"", false},         // names no program: the PATH's Inkscape is found
        {"\"/nonexistent/inkscape\" \"%1\"", false},
        {"\"PROGRAM\" \"%1\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WriteRegString(HKEY_CLASSES_ROOT, key, QString::fromLatin1(c.command).replace("PROGRAM", registered));
        // Without this reset, every later case would get the first case's remembered answer.
        ResetInkscapeSearch();
        const QString found = FindInkscape();
        if (c.taken) {
            EXPECT_EQ(found, registered);
        } else {
            EXPECT_NE(found, registered);
            EXPECT_FALSE(found.isEmpty()) << "Debian's inkscape is expected on the PATH";
        }
    }
    // The last case's command is still registered, so this conversion runs through the wrapper
    // script.
    EXPECT_EQ(Converted(Write("pic.svg", kSvg)), QSize(64, 32));
    // TearDown does not touch the key store, so the value is removed here.
    DeleteRegValue(HKEY_CLASSES_ROOT, key);
}

} // namespace
} // namespace glint
