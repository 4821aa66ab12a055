// The icon clipboard against another program on a real X server: this test program runs its
// disabled X11 cases again on an Xvfb server of their own with Qt's xcb platform, where xclip reads what we
// copy and offers what we paste.
#include "foundation/clipboard.h"
#include "iconformats/icon.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "support/GuiApp.h"
#include "support/X11Run.h"
#include "support/Oracle.h"
#include "tests/iconformats/icontestutil.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::RunPumping;

// Checks that the icon clipboard works between processes, with xclip as the other side. This first
// test is the one that runs normally: it returns early if Xvfb or xclip is not there, and
// otherwise starts the two DISABLED_ cases on their own server, passing their number, which has to
// follow when a case is added or removed. One case copies and lets xclip read, the other lets
// xclip offer and pastes.
TEST(IconClipboardX11, OtherProgramsReadAndOfferImages) {
    if (!test::HaveProgram("Xvfb", "xvfb") || !test::HaveProgram("xclip", "xclip")) return;
    test::EnsureGuiApp(); // names this program
    test::RunDisabledCasesUnderXvfb("IconClipboardX11", 2);
}

TEST(IconClipboardX11, DISABLED_XclipReadsOurCopy) {
    test::EnsureGuiApp();
    // On another platform the clipboard would not reach the X server, and xclip would see nothing
    // of what is copied.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Alpha is x * 28, so column 0 is fully transparent and column 8 has 224. The flattened
    // picture thus shows pure background as well as blended pixels.
    test::THandMadeIcon spec{9, 7, 32, {},
                         [](int x, int y) { return uint32_t(x * 25 | (y * 30) << 8 | 0x80 << 16 | (x * 28) << 24); },
                         nullptr};
    TMemoryStream s(test::BuildIconDib(spec));
    const auto image = IconImageFromStream(s);
    CopyIconImageToClipboard(*image, clYellow, true);

    bool ok = false;
    const QByteArray png =
        RunPumping(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"}, &ok);
    ASSERT_TRUE(ok);
    TBitmap flat;
    image->RenderFlat(flat, clYellow);
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32),
              BitmapToQImage(flat).convertToFormat(QImage::Format_ARGB32));

    // TARGETS is the X11 request for the list of formats on offer.
    const QByteArray targets =
        RunPumping(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "TARGETS", "-o"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(targets.contains(IconClipboardFormat().toLatin1())) << targets.constData();
}

TEST(IconClipboardX11, DISABLED_PngOfferedByXclipPastes) {
    test::EnsureGuiApp();
    QTemporaryDir dir;
    QImage picture(6, 5, QImage::Format_ARGB32);
    // Column 0 is transparent and the rest opaque. The colour check below therefore starts at x =
    // 1, and column 0 is checked through the mask.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgba(x * 40, y * 50, 90, x == 0 ? 0 : 255));
    const QString file = dir.filePath(QStringLiteral("offer.png"));
    ASSERT_TRUE(picture.save(file, "PNG"));

    // xclip forks and serves the selection until another program takes it.
    QProcess offer;
    // The forked xclip lives on after its parent ends, so it must not hold pipes to this process
    // open.
    offer.setStandardOutputFile(QProcess::nullDevice());
    offer.setStandardErrorFile(QProcess::nullDevice());
    offer.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-i", file});
    ASSERT_TRUE(offer.waitForFinished(test::kToolHangMs));
    QElapsedTimer timer;
    timer.start();
    // The change of owner arrives as an event, so until events are handled this process may still
    // believe it owns the clipboard. The wait ends after 20 seconds at the latest, and the paste
    // below then fails the test.
    while ((QGuiApplication::clipboard()->ownsClipboard() || !RusClipboard().HasFormat(QStringLiteral("image/png"))) &&
           timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    TIcon icon;
    icon.LoadFromClipboard();
    ASSERT_EQ(icon.Images().Count(), 1);
    TBitmap colour, mask;
    icon.Images()[0]->Render(nullptr, &colour, 0, &mask);
    const QImage back = BitmapToQImage(colour).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), picture.size());
    for (int y = 0; y < 5; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(BitmapToQImage(mask).convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgb(255, 255, 255));

    // Taking the clipboard back ends the background xclip.
    QGuiApplication::clipboard()->setText(QStringLiteral("done"));
    QCoreApplication::processEvents();
}

} // namespace
} // namespace glint
