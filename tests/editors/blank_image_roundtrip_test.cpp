// A blank 32-bit icon image (alpha 0 everywhere, every mask bit transparent) saved as TGA through
// File > Save As and opened again: the file declares its alpha, Pillow reads it transparent, and
// it comes back transparent rather than opaque black.
#include "editors/EditorHarness.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"

#include "iconformats/iconimage.h"
#include "platform/colormatch.h"
#include "platform/bitmap.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// blank.ico: one 16 x 16 32-bit bitmap image, every pixel 0, every mask bit set.
constexpr char kBlankIcon[] = R"(
import struct, sys
side = 16
head = struct.pack('<IiiHHIIiiII', 40, side, 2 * side, 1, 32, 0, 0, 0, 0, 0, 0)
data = head + bytes(4 * side * side) + b'\xff\xff\x00\x00' * side
open(sys.argv[1], 'wb').write(struct.pack('<HHHBBBBHHII', 0, 1, 1, side, side, 0, 0, 1, 32, len(data), 22) + data)
)";

// The image flattened over magenta, as ARGB words.
std::vector<uint32_t> OverMagenta(const TIconImage& image)
{
    TBitmap flat;
    image.Render(&flat, nullptr, 0xFF00FF, nullptr);
    std::vector<uint32_t> out;
    for (int y = 0; y < flat.Height(); ++y)
        for (int x = 0; x < flat.Width(); ++x)
            out.push_back(ReadColor(flat, x, y) & 0xFFFFFF);
    return out;
}

TEST(BlankImageRoundTrip, TgaKeepsAnAllTransparentImageTransparent)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString ico = dir.filePath(QStringLiteral("blank.ico"));
    const QString tga = dir.filePath(QStringLiteral("blank.tga"));
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kBlankIcon), ico},
                                "python3"));
    TMainWindow main(home.services, test::AppSettings());
    main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
    main.show();
    auto* editor = dynamic_cast<TIconEditorWindow*>(main.Opening().OpenDocument(ico));
    ASSERT_TRUE(editor);
    QCoreApplication::processEvents();
    const std::vector<uint32_t> shown = OverMagenta(*editor->CurrentImage());
    ASSERT_EQ(shown, std::vector<uint32_t>(16 * 16, 0xFF00FF)) << "the image opens transparent";

    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.selectNameFilter(fd.nameFilters().value(9)); // Targa Image
        fd.selectFile(dir.filePath(QStringLiteral("blank")));
        return int(QDialog::Accepted);
    };
    main.UpdateUIOnIdle();
    main.Action(QStringLiteral("aFileSaveAs"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QFileInfo::exists(tga));

    // The header declares 8 alpha bits, and Pillow finds every pixel transparent.
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("/usr/bin/python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                                "print(im.mode, sorted(set(im.getchannel('A').getdata())))"),
                                 tga},
                                "python3-pil", &out));
    EXPECT_EQ(out.trimmed(), QByteArray("RGBA [0]"));
    EXPECT_EQ(test::ReadWholeFile(tga).at(17) & 15, 8);

    editor->SetModified(false);
    main.Action(QStringLiteral("aFileClose"))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(main.ActiveChild);
    auto* reopened = dynamic_cast<TIconEditorWindow*>(main.Opening().OpenDocument(tga));
    ASSERT_TRUE(reopened);
    QCoreApplication::processEvents();
    EXPECT_EQ(OverMagenta(*reopened->CurrentImage()), shown);
    reopened->SetModified(false);
}

} // namespace
} // namespace glint
