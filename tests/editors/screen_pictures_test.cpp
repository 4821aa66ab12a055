// Pictures opened through File > Open as other programs show them: GIF frames cover the whole
// logical screen with its transparency as composed (Pillow and ImageMagick's coalesced frames);
// an SVG file drawn by our own renderer when Inkscape gives nothing, as rsvg-convert draws it;
// a damaged SVG named with our renderer's cause. Fixtures are made by giflib's gifbuild.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"
#include "OpenThroughTheMenu.h"

#include "foundation/registryvalues.h"
#include "iconformats/icon.h"
#include "iconformats/pictureimport.h"
#include "iconformats/giftestutil.h"
#include "iconformats/icon_rgba.h"
#include "iconformats/iconimage.h"
#include "shell/mainwindow.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/ProgramSettings.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {


// Every frame as Pillow composes it, straight RGBA.
std::vector<QImage> PillowFrames(const QString& gif)
{
    static const char* script = "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                "for i in range(im.n_frames):\n"
                                "    im.seek(i)\n"
                                "    f = im.convert('RGBA')\n"
                                "    print(f.size[0], f.size[1], f.tobytes().hex())\n";
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script), gif},
                                "python3-pil", &out));
    std::vector<QImage> frames;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3)
            continue;
        const int w = parts[0].toInt(), h = parts[1].toInt();
        const QByteArray rgba = QByteArray::fromHex(parts[2]);
        QImage frame(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (y * w + x);
                frame.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
            }
        frames.push_back(frame);
    }
    return frames;
}

// ImageMagick's coalesced frames, straight RGBA.
std::vector<QImage> MagickFrames(const QString& gif, int width, int height)
{
    std::vector<QImage> frames;
    for (const QByteArray& raw : test::CoalescedFrames(gif, width, height)) {
        QImage frame(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(raw.constData()) + 4 * (y * width + x);
                frame.setPixel(x, y, qRgba(p[0], p[1], p[2], p[3]));
            }
        frames.push_back(frame);
    }
    return frames;
}

const char* const kScreenMap = "screen colors 4\nscreen background 0\n"
                               "screen map\n\trgb 0 0 0 is a\n\trgb 255 0 0 is r\n\trgb 0 255 0 is g\n"
                               "\trgb 0 0 255 is t\nend\n";

// A gifbuild image block: its place and rows, drawn by the function (a character of the map).
QString ImageBlock(int left, int top, int width, int height, const std::function<char(int x, int y)>& pixel)
{
    QString text = QStringLiteral("image\nimage left %1\nimage top %2\nimage bits %3 by %4\n")
                       .arg(left)
                       .arg(top)
                       .arg(width)
                       .arg(height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            text += QLatin1Char(pixel(x, y));
        text += u'\n';
    }
    return text;
}

QString Control(int disposal)
{
    return QStringLiteral("graphics control\n\tdisposal mode %1\n\tdelay 10\n\ttransparent index 3\nend\n").arg(disposal);
}

class ScreenPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.emplace(home.services, test::AppSettings());
        main->WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    }
    void TearDown() override
    {
        for (int i = 0; main && i < main->GetDocumentCount(); ++i)
            main->GetDocument(i)->SetModified(false);
        main.reset();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Gif(const QString& name, const QString& text)
    {
        const QString path = Path(name);
        EXPECT_TRUE(test::Gifbuild(text, path));
        return path;
    }
    // The document File > Open made of the file, with no error shown.
    TIconEditorWindow* Open(const QString& path)
    {
        const QString error = test::OpenThroughTheMenu(*main, path);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return dynamic_cast<TIconEditorWindow*>(main->ActiveChild.data());
    }

    test::EditorsHome home;
    std::optional<TMainWindow> main;
    QTemporaryDir dir;
};

TEST_F(ScreenPictures, GifFramesShowTheWholeScreenAsPillowAndImageMagickDo)
{
    const struct {
        const char* name;
        QString text;
        TDocumentKind kind;
        int frames;
    } cases[] = {
        // A first frame half transparent that restores the screen before it: the second frame's
        // transparent half shows that transparency, not the screen's background.
        {"restore-previous-first.gif",
         QStringLiteral("screen width 100\nscreen height 50\n") + kScreenMap + Control(3) +
             ImageBlock(0, 0, 100, 50, [](int x, int) { return x < 50 ? 'r' : 't'; }) + Control(1) +
             ImageBlock(0, 0, 100, 50, [](int x, int) { return x < 50 ? 't' : 'g'; }),
         TDocumentKind::Animation, 2},
        // One 50 x 50 frame with transparent pixels on a 75 x 50 screen.
        {"screen-wider-than-frame.gif",
         QStringLiteral("screen width 75\nscreen height 50\n") + kScreenMap + Control(1) +
             ImageBlock(20, 0, 50, 50,
                        [](int x, int y) { return (x - 25) * (x - 25) + (y - 25) * (y - 25) < 400 ? 'r' : x < 10 ? 't' : 'g'; }),
         TDocumentKind::Icon, 1},
        // Small frames moving over a larger screen, the first partly transparent, one restoring
        // the screen before it.
        {"frames-on-a-larger-screen.gif",
         QStringLiteral("screen width 60\nscreen height 40\n") + kScreenMap + Control(1) +
             ImageBlock(5, 5, 20, 20, [](int x, int y) { return (x + y) % 3 ? 'r' : 't'; }) + Control(3) +
             ImageBlock(30, 10, 25, 25, [](int x, int) { return x % 2 ? 'g' : 't'; }) + Control(2) +
             ImageBlock(10, 20, 30, 15, [](int, int y) { return y % 4 ? 'a' : 'r'; }) + Control(1) +
             ImageBlock(0, 0, 8, 8, [](int, int) { return 'g'; }),
         TDocumentKind::Animation, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString gif = Gif(QLatin1String(c.name), c.text);
        const std::vector<QImage> pillow = PillowFrames(gif);
        ASSERT_EQ(int(pillow.size()), c.frames);
        const std::vector<QImage> magick = MagickFrames(gif, pillow[0].width(), pillow[0].height());
        ASSERT_EQ(int(magick.size()), c.frames);

        TIconEditorWindow* editor = Open(gif);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->Kind(), c.kind);
        const TIconImageList& images = editor->Icon().Images();
        ASSERT_EQ(images.Count(), c.frames);
        for (int i = 0; i < c.frames; ++i) {
            SCOPED_TRACE(QStringLiteral("frame %1").arg(i).toStdString());
            const QImage ours = test::RgbaOf(*images.Get(i));
            ASSERT_EQ(ours.size(), pillow[size_t(i)].size());
            QString first;
            EXPECT_EQ(test::CountRgbaDifferences(ours, pillow[size_t(i)], &first), 0) << "Pillow " << first.toStdString();
            EXPECT_EQ(test::CountRgbaDifferences(ours, magick[size_t(i)], &first), 0)
                << "ImageMagick " << first.toStdString();
        }
        main->GetDocument(main->GetDocumentCount() - 1)->SetModified(false);
    }
}

// The frames of a huge screen with small frames would pass the cap on composed pixels: they keep
// only the part the frames draw on (a GIF where even that passes the cap is refused, saying why:
// OpenMessages).
TEST_F(ScreenPictures, GifPastTheComposedPixelCapKeepsThePartTheFramesDrawOn)
{
    // Two frames of 6 x 4 on a 30000 x 1000 screen: 6e7 composed pixels for the whole screen.
    const QString small = Gif(QStringLiteral("wide-screen.gif"),
                              QStringLiteral("screen width 30000\nscreen height 1000\n") + kScreenMap + Control(1) +
                                  ImageBlock(100, 10, 6, 4, [](int x, int) { return x < 3 ? 'r' : 'g'; }) + Control(1) +
                                  ImageBlock(102, 11, 6, 4, [](int, int y) { return y < 2 ? 'g' : 't'; }));
    TIconEditorWindow* editor = Open(small);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    EXPECT_EQ(editor->Icon().Images().Get(0)->GetWidth(), 8);
    EXPECT_EQ(editor->Icon().Images().Get(0)->GetHeight(), 5);
    editor->SetModified(false);
}

// Our own SVG drawing stands in when Inkscape gives nothing: a stand-in program the key store
// names for SVG files, which writes no picture.
class OwnSvgDrawing : public ScreenPictures {
protected:
    void SetUp() override
    {
        ScreenPictures::SetUp();
        const QString standIn = bin.filePath(QStringLiteral("inkscape"));
        test::WriteWholeFile(standIn, "#!/bin/sh\nexit 1\n");
        QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        WriteRegString(HKEY_CLASSES_ROOT, kKey, QLatin1Char('"') + standIn + QStringLiteral("\" \"%1\""));
        ResetInkscapeSearch();
        ASSERT_EQ(FindInkscape(), standIn);
    }
    void TearDown() override
    {
        DeleteRegValue(HKEY_CLASSES_ROOT, kKey);
        ResetInkscapeSearch();
        ScreenPictures::TearDown();
    }
    const QString kKey = QStringLiteral("svgfile\\shell\\open\\command\\");
    QTemporaryDir bin;
};

// rsvg-convert's drawing of the file, straight RGBA.
QImage RsvgPicture(const QString& svg, const QString& png)
{
    EXPECT_TRUE(test::RunOracle(QStringLiteral("rsvg-convert"), {svg, QStringLiteral("-o"), png}, "librsvg2-bin"));
    return QImage(png).convertToFormat(QImage::Format_ARGB32);
}

// How many pixels differ by more than the tolerance in alpha, or in colour where either is
// visible.
int PixelsApart(const QImage& a, const QImage& b, int tolerance, QString* first)
{
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            int d = std::abs(qAlpha(p) - qAlpha(q));
            if (qAlpha(p) > 0 || qAlpha(q) > 0)
                d = std::max({d, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            if (d > tolerance && apart++ == 0 && first)
                *first = QString::asprintf("(%d,%d) %08X vs %08X", x, y, p, q);
        }
    return apart;
}

TEST_F(OwnSvgDrawing, GradientsAreDrawnAsRsvgDrawsThem)
{
    const QString stops = QStringLiteral("<stop offset=\"0\" stop-color=\"#ff0000\"/>"
                                         "<stop offset=\"1\" stop-color=\"#0000ff\"/>");
    const QString diagonal =
        "<linearGradient id=\"base\" x1=\"0.1\" y1=\"0.2\" x2=\"0.9\" y2=\"0.7\">" + stops + "</linearGradient>";
    const struct {
        const char* name;
        QString gradient;
    } cases[] = {
        {"defaults.svg", "<radialGradient id=\"g\">" + stops + "</radialGradient>"},
        {"percent.svg", "<radialGradient id=\"g\" cx=\"30%\" cy=\"60%\" r=\"40%\">" + stops + "</radialGradient>"},
        {"user-space.svg", "<radialGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" r=\"25%\">" + stops +
                               "</radialGradient>"},
        {"referenced.svg", "<radialGradient id=\"base\" cx=\"0.25\" r=\"0.5\">" + stops +
                               "</radialGradient><radialGradient id=\"g\" xlink:href=\"#base\" cy=\"70%\"/>"},
        {"linear-user-space.svg", "<linearGradient id=\"g\" gradientUnits=\"userSpaceOnUse\" x1=\"10%\" x2=\"90%\">" +
                                      stops + "</linearGradient>"},
        // User space inherited through the reference, one step or two.
        {"inherited-user-space.svg", "<linearGradient id=\"base\" gradientUnits=\"userSpaceOnUse\">" + stops +
                                         "</linearGradient><linearGradient id=\"g\" xlink:href=\"#base\" x1=\"6\" "
                                         "y1=\"4\" x2=\"34\" y2=\"20\"/>"},
        {"inherited-user-space-radial.svg",
         "<radialGradient id=\"top\" gradientUnits=\"userSpaceOnUse\">" + stops +
             "</radialGradient><radialGradient id=\"base\" xlink:href=\"#top\" cx=\"14\"/>"
             "<radialGradient id=\"g\" xlink:href=\"#base\" cy=\"18\" r=\"12\"/>"},
        // Coordinates and the rest taken through references, as far as the chain goes.
        {"href-alone.svg", diagonal + "<linearGradient id=\"g\" xlink:href=\"#base\"/>"},
        {"href-own-units.svg",
         diagonal + "<linearGradient id=\"g\" xlink:href=\"#base\" gradientUnits=\"objectBoundingBox\"/>"},
        {"href-own-y.svg", diagonal + "<linearGradient id=\"g\" xlink:href=\"#base\" y1=\"0.9\" y2=\"0.1\"/>"},
        {"href-own-transform.svg",
         diagonal + "<linearGradient id=\"g\" xlink:href=\"#base\" gradientTransform=\"rotate(30 0.5 0.5)\"/>"},
        {"plain-href.svg", diagonal + "<linearGradient id=\"g\" href=\"#base\"/>"},
        {"href-over-xlink.svg", diagonal + "<linearGradient id=\"other\" x1=\"1\" x2=\"0\">" + stops +
                                    "</linearGradient><linearGradient id=\"g\" href=\"#base\" xlink:href=\"#other\"/>"},
        // Two references, both to gradients further on: transform, spread and stops come from
        // the end of the chain.
        {"href-chain.svg", "<linearGradient id=\"g\" href=\"#mid\" y1=\"0.9\"/>"
                           "<linearGradient id=\"mid\" xlink:href=\"#end\" x2=\"0.5\" spreadMethod=\"reflect\"/>"
                           "<linearGradient id=\"end\" x1=\"0.1\" y1=\"0.2\" x2=\"0.9\" y2=\"0.7\" "
                           "gradientTransform=\"rotate(20)\">" +
                               stops + "</linearGradient>"},
        {"radial-href.svg", "<radialGradient id=\"g\" xlink:href=\"#base\"/>"
                            "<radialGradient id=\"base\" cx=\"0.3\" cy=\"0.4\" r=\"0.3\" fx=\"0.2\" fy=\"0.25\" "
                            "spreadMethod=\"reflect\">" +
                                stops + "</radialGradient>"},
        // Own stops win over those of a gradient further on.
        {"own-stops-href.svg", "<linearGradient id=\"g\" xlink:href=\"#base\">" + stops +
                                   "</linearGradient><linearGradient id=\"base\" x1=\"0.1\" y1=\"0.2\" x2=\"0.9\" "
                                   "y2=\"0.7\"><stop offset=\"0\" stop-color=\"#00ff00\"/></linearGradient>"},
        // References in a loop: nothing is drawn.
        {"href-loop.svg", "<linearGradient id=\"g\" xlink:href=\"#a\" x2=\"0.8\"/><linearGradient id=\"a\" "
                          "xlink:href=\"#g\" x1=\"0.2\">" +
                              stops + "</linearGradient>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString svg = Path(QLatin1String(c.name));
        test::WriteWholeFile(svg, (QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"40\" height=\"32\" "
                                                  "viewBox=\"0 0 40 32\"><defs>") +
                                   c.gradient +
                                   QStringLiteral("</defs><rect x=\"4\" y=\"2\" width=\"32\" height=\"28\" "
                                                  "fill=\"url(#g)\"/></svg>"))
                                      .toUtf8());
        const QImage expected = RsvgPicture(svg, svg + QStringLiteral(".png"));
        ASSERT_EQ(expected.size(), QSize(40, 32));

        TIconEditorWindow* editor = Open(svg);
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->Icon().Images().Count(), 1);
        const QImage ours = test::RgbaOf(*editor->Icon().Images().Get(0));
        ASSERT_EQ(ours.size(), expected.size());
        // Two renderers may round a gradient a level or two apart.
        QString first;
        EXPECT_EQ(PixelsApart(ours, expected, 3, &first), 0) << first.toStdString();
        editor->SetModified(false);
    }
}

TEST_F(OwnSvgDrawing, DamagedSvgIsNamedWithTheRenderersCause)
{
    const QByteArray whole = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                             "<rect x=\"4\" y=\"4\" width=\"24\" height=\"24\" fill=\"#c03020\"/></svg>";
    const QString cut = Path(QStringLiteral("cut.svg"));
    test::WriteWholeFile(cut, whole.left(whole.size() / 2));
    const int before = main->GetDocumentCount();
    EXPECT_EQ(test::OpenThroughTheMenu(*main, cut), QStringLiteral("Invalid SVG picture: ") + cut);
    EXPECT_EQ(main->GetDocumentCount(), before);
}

} // namespace
} // namespace glint
