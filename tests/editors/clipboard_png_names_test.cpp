// PNG data another program put on the clipboard under a name of its own is found by its content:
// Edit > Paste is offered and Ctrl+V through the main window's shortcuts pastes its pixels, into
// an icon editor as a floating selection and into an icon library as a new item. A block of
// exactly 16 bytes that starts like a PNG is not taken. The picture is made by ImageMagick; a
// last case meets xclip, which serves it on a real X server as the user's other program does.
#include "editors/MainHarness.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "iconformats/iconlibrary.h"
#include "libraries/librarygrid.h"
#include "libraries/librarywindow.h"
#include "platform/bitmap.h"
#include "platform/colormatch.h"
#include "support/ClipboardFixture.h"
#include "support/Oracle.h"
#include "support/X11Run.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace glint {
namespace {

constexpr int kSide = 20;
constexpr TColor kYellow = 0x00FFFF;

// A 20 x 20 yellow square with a transparent top-left pixel, as ImageMagick writes it.
QByteArray YellowPng(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("yellow20.png"));
    EXPECT_TRUE(test::RunOracle(QStringLiteral("convert-im6.q16"),
                                {"-size", "20x20", "xc:yellow", "-alpha", "set", "-fill", "none", "-draw", "color 0,0 point",
                                 QStringLiteral("PNG32:") + path},
                                "imagemagick"));
    return test::ReadWholeFile(path);
}

struct TOffer {
    const char* mime;
    int bytes; // of the PNG file, 0 for all
    bool pastes;
};
const TOffer kOffers[] = {
    {"application/x-foo", 0, true},
    {"image/png", 0, true},
    {"application/x-foo", 16, false},
};

class PngUnderAnyName : public test::ClipboardFixture {
protected:
    void SetUp() override
    {
        test::ClipboardFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        png = YellowPng(dir);
        ASSERT_GT(png.size(), 16);
        test::AppSettings().Images.NewIconBPP = 32;
        window.emplace(QSize(1000, 760));
    }
    void TearDown() override
    {
        window.reset();
        test::AppSettings() = TGeneralSettings();
        test::ClipboardFixture::TearDown();
    }
    void Offer(const TOffer& offer)
    {
        auto* data = new QMimeData;
        data->setData(QLatin1String(offer.mime), offer.bytes ? png.left(offer.bytes) : png);
        QApplication::clipboard()->setMimeData(data);
        window->Settle();
    }
    // Ctrl+V on the focused widget, through the main window's shortcuts.
    void CtrlV(QWidget* focus)
    {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_V, Qt::ControlModifier);
        window->Settle();
    }

    QTemporaryDir dir;
    QByteArray png;
    std::optional<test::MainWithEditors> window;
};

// The yellow square at (x0, y0) of the picture and mask: transparent at its top-left pixel,
// yellow and opaque elsewhere.
void ExpectYellowSquare(const TBitmap& picture, const TBitmap& mask, int x0, int y0)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const bool transparent = x == 0 && y == 0;
            if (!mask.Empty())
                ASSERT_EQ((ReadColor(mask, x0 + x, y0 + y) & 0xFFFFFF) != 0, transparent) << x << "," << y;
            if (picture.PixelFormat() == pf32bit)
                ASSERT_EQ(GetPixel32(picture, x0 + x, y0 + y) >> 24, transparent ? 0u : 255u) << x << "," << y;
            if (!transparent)
                ASSERT_EQ(ReadColor(picture, x0 + x, y0 + y) & 0xFFFFFF, kYellow) << x << "," << y;
        }
}

TEST_F(PngUnderAnyName, TheIconEditorPastesIt)
{
    for (const TOffer& offer : kOffers) {
        SCOPED_TRACE(testing::Message() << offer.mime << " " << (offer.bytes ? offer.bytes : png.size()) << " bytes");
        TIconEditorWindow* editor = window->New("aFileNewIcon");
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_GT(box.Image()->Width(), kSide);
        Offer(offer);
        EXPECT_EQ(window->Enabled("aEditPaste"), offer.pastes);
        CtrlV(editor->Canvas().viewport());
        ASSERT_EQ(box.Selection().FrameActive, offer.pastes);
        if (offer.pastes) {
            const TPoint at{box.Selection().DestRect.Left, box.Selection().DestRect.Top};
            EXPECT_EQ(box.Selection().DestRect.Right - box.Selection().DestRect.Left, kSide);
            window->TriggerEnabled("mnApplyselection");
            ExpectYellowSquare(*box.Image(), *box.Mask(), at.X, at.Y);
        }
        window->Active()->SetModified(false);
        window->Trigger("aFileClose");
    }
}

TEST_F(PngUnderAnyName, TheIconLibraryPastesItAsANewItem)
{
    for (const TOffer& offer : kOffers) {
        SCOPED_TRACE(testing::Message() << offer.mime << " " << (offer.bytes ? offer.bytes : png.size()) << " bytes");
        window->TriggerEnabled("aFileNewIconLib");
        auto* lib = dynamic_cast<TLibraryWindow*>(window->main->ActiveChild.data());
        ASSERT_TRUE(lib);
        const int before = lib->Items().Count();
        Offer(offer);
        EXPECT_EQ(window->Enabled("aEditPaste"), offer.pastes);
        CtrlV(&lib->Grid());
        ASSERT_EQ(lib->Items().Count(), before + (offer.pastes ? 1 : 0));
        if (offer.pastes) {
            const TIcon& item = *lib->Items().GetIcon(before);
            ASSERT_EQ(item.Images().Count(), 1);
            const TIconImage& image = *item.Images()[0];
            ASSERT_EQ(image.GetWidth(), kSide);
            TBitmap colour, mask;
            image.Render(nullptr, &colour, ColorNone, &mask);
            ExpectYellowSquare(colour, mask, 0, 0);
            EXPECT_TRUE(lib->GetModified());
            lib->SetModified(false);
        }
        window->Trigger("aFileClose");
    }
}

// xclip offers the picture under a name of its own on a real X server: the editor pastes it.
TEST(PngUnderAnyNameX11, UnderXvfb)
{
    if (!test::HaveProgram("Xvfb", "xvfb") || !test::HaveProgram("xclip", "xclip"))
        return;
    test::EnsureGuiApp();
    test::RunDisabledCasesUnderXvfb("PngUnderAnyNameX11", 1);
}

TEST(PngUnderAnyNameX11, DISABLED_AnotherProgramsPngPastes)
{
    test::EnsureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    const QByteArray png = YellowPng(dir);
    test::AppSettings().Images.NewIconBPP = 32;
    test::MainWithEditors window(QSize(1000, 760));
    TIconEditorWindow* editor = window.New("aFileNewIcon");
    ASSERT_TRUE(editor);

    // xclip forks and serves the selection until another program takes it.
    QProcess offer;
    offer.setStandardOutputFile(QProcess::nullDevice());
    offer.setStandardErrorFile(QProcess::nullDevice());
    offer.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "application/x-foo", "-i",
                                          dir.filePath(QStringLiteral("yellow20.png"))});
    ASSERT_TRUE(offer.waitForFinished(test::kToolHangMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return !QGuiApplication::clipboard()->ownsClipboard() && data &&
                   data->hasFormat(QStringLiteral("application/x-foo"));
        },
        20000));
    window.Settle();
    EXPECT_TRUE(window.Enabled("aEditPaste"));
    TPixelCanvas& box = editor->Canvas().Box();
    editor->Canvas().viewport()->setFocus();
    QTest::keyClick(editor->Canvas().viewport(), Qt::Key_V, Qt::ControlModifier);
    window.Settle();
    ASSERT_TRUE(box.Selection().FrameActive);
    const TPoint at{box.Selection().DestRect.Left, box.Selection().DestRect.Top};
    window.TriggerEnabled("mnApplyselection");
    ExpectYellowSquare(*box.Image(), *box.Mask(), at.X, at.Y);

    // Taking the clipboard back ends the background xclip.
    editor->SetModified(false);
    QGuiApplication::clipboard()->setText(QStringLiteral("done"));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace glint
