// What glint-probe says of what it reads is true: asked for help it gives its usage, an option it
// does not know is refused rather than taken for a file, a module is named by its own bitness, and
// a valid PNG with a side longer than an icon image may have is told as such, not as damaged.
#include "iconlist_testutil.h"
#include "pe_fixtures.h"

#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(Probe, SaysWhatItReads) {
    const QString probe = QString(GLINT_BINARY_DIR) + "/tools/glint-probe";
    ASSERT_TRUE(QFile::exists(probe)) << "build the glint-probe tool first";
    const test::PeFixtures& pe = test::PeFixtures::Get();
    QTemporaryDir dir;
    const QString icl16 = dir.filePath("lib16.icl");
    {
        TIconLibrary library;
        library.Icons.AddIcon("A", test::IconOf({{16, 4, 1}}));
        ASSERT_TRUE(library.SaveToFile16(icl16));
    }
    // A PNG one side of which is longer than an icon image's, by Python's zlib; Pillow reads it.
    const int wide = TIconImage::MaxSide + 1;
    const QString png = dir.filePath("wide.png");
    ASSERT_TRUE(test::RunOracle(
        "/usr/bin/python3",
        {"-c",
         "import struct, sys, zlib\n"
         "w, h = int(sys.argv[2]), 16\n"
         "def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
         "rows = (b'\\0' + bytes([200, 30, 30]) * w) * h\n"
         "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))"
         " + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))\n"
         "from PIL import Image\n"
         "assert Image.open(sys.argv[1]).size == (w, h)\n",
         png, QString::number(wide)},
        "python3-pil"));
    const struct {
        const char* what;
        QStringList args;
        int exit;
        QStringList says, never;
    } rows[] = {
        {"--help", {"--help"}, 0, {"usage: glint-probe [-o FOLDER] FILE...\n"}, {"kind"}},
        {"-h", {"-h"}, 0, {"usage: glint-probe [-o FOLDER] FILE...\n"}, {"kind"}},
        {"an option it does not know", {"--bogus", icl16}, 2, {"glint-probe: unknown option --bogus\n"}, {"kind"}},
        {"a 64-bit module", {pe.Path("m64.dll")}, 0, {"  icon groups 3 (64-bit)\n", " icons (64-bit module)\n"}, {"32-bit"}},
        {"a 32-bit module", {pe.Path("m32.dll")}, 0, {" icons (32-bit module)\n"}, {"64-bit"}},
        {"a 16-bit library", {icl16}, 0, {"  library: 1 icons (16-bit module)\n"}, {"32-bit", "64-bit"}},
        {"a PNG wider than an icon image",
         {png},
         0,
         {QStringLiteral("  import: 0 images, picture %1x16: an icon image has at most %2 pixels a side\n")
              .arg(wide)
              .arg(TIconImage::MaxSide)},
         {"Invalid image", "error"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QProcess run;
        run.start(probe, row.args);
        ASSERT_TRUE(run.waitForFinished(test::kToolHangMs));
        const QString out = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), row.exit) << out.toStdString();
        for (const QString& text : row.says)
            EXPECT_TRUE(out.contains(text)) << "no \"" << text.toStdString() << "\" in:\n" << out.toStdString();
        for (const QString& text : row.never)
            EXPECT_FALSE(out.contains(text)) << "\"" << text.toStdString() << "\" in:\n" << out.toStdString();
    }
}

} // namespace
} // namespace glint
