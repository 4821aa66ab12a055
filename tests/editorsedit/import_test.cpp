// The editors' import table on files made by outside tools: which pictures are added directly,
// which ask for a size, what a cancelled question leaves, and what each editor keeps of a file.
#include "editors/model/iconeditor_import.h"

#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "iconformats/icontransparency.h"
#include "iconformats/pictureimport.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "support/AllocWatch.h"
#include "support/Oracle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunOracle;

QString MakePng(const QTemporaryDir& dir, int w, int h)
{
    const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(w).arg(h));
    EXPECT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"),
                          {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("xc:orange"),
                           QStringLiteral("PNG32:") + path},
                          "imagemagick-6.q16"));
    return path;
}

// Records the size questions; answers with the size given, or cancels when it is 0.
struct SizeQuestions {
    int answerW = 0, answerH = 0;
    QStringList asked;
    TImportQuestions q;
    int repairs = 0;
    SizeQuestions()
    {
        q.AskSize = [this](const QString& caption, int& w, int& h, bool&, int&) {
            asked << QStringLiteral("%1 %2x%3").arg(caption).arg(w).arg(h);
            if (answerW == 0)
                return false;
            w = answerW;
            h = answerH;
            return true;
        };
        q.AskRepair = [this] {
            ++repairs;
            return true;
        };
    }
};

std::unique_ptr<TIconProject> ProjectFor(TDocumentKind type)
{
    if (type == TDocumentKind::Animation)
        return std::make_unique<TAniProject>();
    return std::make_unique<TIconProject>();
}

TEST(EditorImport, LargePictureCancelledStopsWithResultOne)
{
    QTemporaryDir dir;
    const QString png = MakePng(dir, 300, 200);
    SizeQuestions sq;
    TIconProject project;
    const TImportOutcome o = ImportFile(project, TDocumentKind::Icon, QStringLiteral("Open and Resize Image"), png, -1, sq.q);
    EXPECT_EQ(o.Result, ImportCancelled);
    EXPECT_TRUE(o.Stop);
    EXPECT_EQ(project.Icon().Images().Count(), 0);
    EXPECT_EQ(sq.asked, QStringList{QStringLiteral("Open and Resize Image 300x200")});

    // Answered: one image of the chosen size, the picture placed in it.
    sq.answerW = sq.answerH = 48;
    const TImportOutcome again = ImportFile(project, TDocumentKind::Icon, QStringLiteral("c"), png, -1, sq.q);
    EXPECT_EQ(again.Result, ImportOk);
    EXPECT_FALSE(again.Stop);
    ASSERT_EQ(project.Icon().Images().Count(), 1);
    EXPECT_EQ(project.Icon().Images()[0]->GetWidth(), 48);
    EXPECT_EQ(project.StackCount(), 1);
}

// The question about a large PNG comes before its pixels are decoded: a cancel costs no block of
// the picture's size.
TEST(EditorImport, LargePngIsAskedAboutBeforeItIsDecoded)
{
    QTemporaryDir dir;
    const QString png = MakePng(dir, 3000, 2000);
    SizeQuestions sq;
    TIconProject project;
    test::AllocWatch watch;
    const TImportOutcome o = ImportFile(project, TDocumentKind::Icon, QStringLiteral("Open and Resize Image"), png, -1, sq.q);
    EXPECT_LT(watch.Largest(), size_t(1) << 20);
    EXPECT_EQ(o.Result, ImportCancelled);
    EXPECT_EQ(sq.asked, QStringList{QStringLiteral("Open and Resize Image 3000x2000")});
    EXPECT_EQ(project.Icon().Images().Count(), 0);
}

// Pictures read at their own size (GIF, PSD): a large one is asked about and added at the size
// answered, a small one added as it is; a GIF of several frames adds every frame.
TEST(EditorImport, GifAndPsdPicturesByTheirSize)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList args;
        int asked; // the side asked about, 0 when none
        int images;
        int width;
    } cases[] = {
        {"large.gif", {"-size", "300x300", "xc:orange"}, 300, 1, 40},
        {"small.gif", {"-size", "24x24", "xc:orange"}, 0, 1, 24},
        {"frames.gif", {"-size", "16x16", "xc:orange", "xc:blue", "xc:green"}, 0, 3, 16},
        {"large.psd", {"-size", "300x300", "xc:orange"}, 300, 1, 40},
        {"small.psd", {"-size", "24x24", "xc:orange"}, 0, 1, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(RunOracle(QStringLiteral("convert-im6.q16"), QStringList(c.args) << path, "imagemagick-6.q16"));
        SizeQuestions sq;
        sq.answerW = sq.answerH = 40;
        TIconProject project;
        const TImportOutcome o = ImportFile(project, TDocumentKind::Icon, QStringLiteral("c"), path, -1, sq.q);
        EXPECT_EQ(o.Result, ImportOk);
        EXPECT_EQ(sq.asked, c.asked ? QStringList{QStringLiteral("c %1x%1").arg(c.asked)} : QStringList());
        ASSERT_EQ(project.Icon().Images().Count(), c.images);
        EXPECT_EQ(project.Icon().Images()[0]->GetWidth(), c.width);
    }
}

TEST(EditorImport, A256PictureIsAddedDirectlyExceptInTheAnimationEditor)
{
    QTemporaryDir dir;
    const QString png = MakePng(dir, 256, 256);
    for (const TDocumentKind type : {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation}) {
        SizeQuestions sq;
        sq.answerW = sq.answerH = 32;
        auto project = ProjectFor(type);
        const TImportOutcome o = ImportFile(*project, type, QStringLiteral("c"), png, -1, sq.q);
        const bool animation = type == TDocumentKind::Animation;
        EXPECT_EQ(o.Result, ImportOk);
        EXPECT_EQ(sq.asked.size(), animation ? 1 : 0) << int(type);
        ASSERT_EQ(project->Icon().Images().Count(), 1);
        EXPECT_EQ(project->Icon().Images()[0]->GetWidth(), animation ? 32 : 256);
        EXPECT_EQ(o.Modified, !animation) << "a picture added as it is marks the document";
        if (animation)
            EXPECT_EQ(static_cast<TAniProject&>(*project).Rates.Count(), 1);
    }
}

TEST(EditorImport, ShortUnknownFileRaisesItsMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.dat"));
    test::WriteWholeFile(path, QByteArray("abc"));
    SizeQuestions sq;
    TIconProject project;
    try {
        ImportFile(project, TDocumentKind::Cursor, QString(), path, -1, sq.q);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't found image in file: ") + path);
    }
}

TEST(EditorImport, WrongTransparencyIsRepairedOnlyInTheIconEditor)
{
    // A 24-bit image, red everywhere, every pixel masked: colour under transparent pixels.
    QTemporaryDir dir;
    TBitmap colour(16, 16, pf24bit), mask(16, 16, pf1bit);
    for (int y = 0; y < 16; ++y) {
        uint8_t* row = colour.ScanLine(y);
        for (int x = 0; x < 16; ++x)
            row[3 * x + 2] = 255;
        std::fill_n(mask.ScanLine(y), mask.RowBytes(), uint8_t(255));
    }
    TIcon icon;
    icon.Images().AddBitmapKeepDepth(colour, &mask, 255);
    ASSERT_FALSE(HasValidTransparency(icon));
    const QString path = dir.filePath(QStringLiteral("wrong.ico"));
    icon.SaveToFile(path);

    for (const TDocumentKind type : {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation}) {
        SizeQuestions sq;
        auto project = ProjectFor(type);
        EXPECT_EQ(ImportFile(*project, type, QString(), path, -1, sq.q).Result, ImportOk);
        const bool isIcon = type == TDocumentKind::Icon;
        EXPECT_EQ(sq.repairs, isIcon ? 1 : 0) << int(type);
        EXPECT_EQ(HasValidTransparency(project->Icon()), isIcon) << int(type);
    }
}

TEST(EditorImport, AnimatedCursorKeepsItsTextsOnlyWhenOpened)
{
    QTemporaryDir dir;
    const QString tool = QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py");
    const QString ani = dir.filePath(QStringLiteral("f.ani"));
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {tool, QStringLiteral("write"), ani, dir.path(), QStringLiteral("full")}, "python3-pil"));
    SizeQuestions sq;
    TAniProject opened;
    EXPECT_EQ(OpenEditorFile(opened, TDocumentKind::Animation, ani, 0, 0, sq.q), ImportOk);
    EXPECT_EQ(opened.Icon().Images().Count(), 4);
    EXPECT_EQ(opened.Rates.Count(), 4);
    EXPECT_EQ(opened.Rates.GetItem(3), 11);
    EXPECT_EQ(opened.Title, QStringLiteral("Spinner"));
    EXPECT_EQ(opened.Artist, QStringLiteral("Somebody"));

    // Added to a document: frames and times only.
    TAniProject added;
    EXPECT_EQ(ImportFile(added, TDocumentKind::Animation, QString(), ani, -1, sq.q).Result, ImportOk);
    EXPECT_EQ(added.Rates.Count(), 4);
    EXPECT_EQ(added.Title, QString());
    EXPECT_EQ(added.StackCount(), 4);

    // The icon editor takes the frames' images.
    TIconProject plain;
    EXPECT_EQ(ImportFile(plain, TDocumentKind::Icon, QString(), ani, -1, sq.q).Result, ImportOk);
    EXPECT_GE(plain.Icon().Images().Count(), 3);
}

// An animated cursor whose RIFF size is off is no animated cursor to the kind test: the animation
// editor reads it as a picture (its steps as GIF frames, one of them 300 x 300), asks for a size
// and makes the picture at that size from the one reading of the file, as a reading afresh makes
// it, with every filter.
TEST(EditorImport, AnimatedCursorReadAsAPictureIsSizedFromItsOneReading)
{
    QTemporaryDir dir;
    const QString ani = dir.filePath(QStringLiteral("f.ani"));
    // The fuzz seed: the editor's kind byte, then the file.
    test::WriteWholeFile(
        ani, test::ReadWholeFile(QStringLiteral(GLINT_SOURCE_DIR "/fuzz/corpus/editor_open/ani_png_steps_large_frame.bin")).mid(1));
    for (const int filter : {0, 1, 4}) {
        SCOPED_TRACE(filter);
        QStringList asked;
        TImportQuestions q;
        q.AskSize = [&](const QString& caption, int& w, int& h, bool&, int& f) {
            asked << QStringLiteral("%1 %2x%3").arg(caption).arg(w).arg(h);
            w = h = 48;
            f = filter;
            return true;
        };
        TAniProject opened;
        EXPECT_EQ(OpenEditorFile(opened, TDocumentKind::Animation, ani, 0, 0, q), ImportOk);
        EXPECT_EQ(asked, QStringList{QStringLiteral("Open and Resize Image 300x300")});
        TIcon afresh;
        LoadImageFileToIconResized(afresh, ani, 48, 48, true, PictureAlphaThreshold, filter);
        ASSERT_EQ(opened.Icon().Images().Count(), 1);
        ASSERT_EQ(afresh.Images().Count(), 1);
        EXPECT_EQ(opened.Icon().Images()[0]->GetWidth(), 48);
        EXPECT_TRUE(opened.Icon().Images()[0]->Data() == afresh.Images()[0]->Data());
    }
}

TEST(EditorImport, PicturesAsLayersOfTheCurrentImage)
{
    QTemporaryDir dir;
    const QString png = MakePng(dir, 32, 32);
    SizeQuestions sq;
    TIconProject project;
    ASSERT_EQ(ImportFile(project, TDocumentKind::Icon, QString(), png, -1, sq.q).Result, ImportOk);
    ASSERT_EQ(ImportFile(project, TDocumentKind::Icon, QString(), png, -1, sq.q).Result, ImportOk);
    const int before0 = project.Stack(0).Count(), before1 = project.Stack(1).Count();
    EXPECT_EQ(ImportFileAsLayers(project, TDocumentKind::Icon, 1, QString(), png, -1, sq.q).Result, ImportOk);
    EXPECT_EQ(project.Stack(1).Count(), before1 + 1);
    EXPECT_EQ(project.Stack(0).Count(), before0);
    EXPECT_EQ(project.Icon().Images().Count(), 2) << "layers, not images";
}

} // namespace
} // namespace glint
