// The editor's main road on real files made by outside tools: open, pick an image in the list,
// draw with the pencil on the canvas, undo, redo, save; the outside tools read the change back.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/model/canvastools.h"
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "dialogs/shareddialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/TempHome.h"
#include "support/ProgramSettings.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::MakePng;
using test::RunOracle;

// Pillow's view of one image of the file: "R,G,B,A" of the pixel, the image picked by size.
QString PillowPixel(const QString& path, int side, int x, int y)
{
    // Assigning im.size picks one entry of an ICO before convert loads it. A CUR reports another
    // format, so it skips that step and must hold the wanted size already; the assert stops the
    // script otherwise. Converting to RGBA gives four numbers whatever the stored depth.
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "s = int(sys.argv[2])\n"
        "if im.format == 'ICO':\n    im.size = (s, s)\n"
        "im = im.convert('RGBA')\nassert im.size == (s, s), im.size\n"
        "print(','.join(str(v) for v in im.getpixel((int(sys.argv[3]), int(sys.argv[4])))))\n");
    QByteArray out;
    // EXPECT and not ASSERT, because an ASSERT macro can only leave a function that returns void.
    // After a failed run the caller still compares whatever text was captured.
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), script, path, QString::number(side), QString::number(x),
                           QString::number(y)},
                          "python3-pil", &out));
    // The newline that print adds is cut off, so callers can compare the whole string.
    return QString::fromLatin1(out).trimmed();
}

// Returns icotool's listing untrimmed: callers search it for fragments of an image's line, such as
// its index, sides and depth.
QString IcotoolList(const QString& path)
{
    QByteArray out;
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"), {QStringLiteral("-l"), path}, "icoutils", &out));
    return QString::fromLatin1(out);
}

// Clicks the list row whose text starts with prefix.
void ClickRow(QListWidget& list, const QString& prefix)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->text().startsWith(prefix)) {
            // visualItemRect answers in viewport coordinates, so the click has to go to the
            // viewport and not to the list widget itself.
            const QRect r = list.visualItemRect(list.item(i));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
    // This records a failure without ending the calling test, which goes on with the row selected
    // before.
    ADD_FAILURE() << "no row " << prefix.toStdString();
}

// Draws a pencil stroke along row y from x0 to x1 with mouse events on the canvas (editors start
// with the selector: the pencil is taken first).
void Stroke(TPixelCanvasWidget& canvas, int x0, int x1, int y)
{
    TPixelCanvas& box = canvas.Box();
    box.SetMode(tmPencil);
    // Turns a column of the image into the widget position of its cell's centre, for the box's
    // view at the time of the call. Set the scale before calling Stroke.
    auto at = [&](int x) { return test::CellCentre(box, x, y); };
    QWidget* view = canvas.viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, at(x0));
    // One move per cell with the left button held, the last cell included. For x0 = 10 and x1 = 20
    // the press is at 10, the moves run from 11 to 20 and the release is at 20, so column 15 is
    // crossed.
    for (int x = x0 + 1; x <= x1; ++x)
        QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(x));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(x1));
}

// Reads a whole pixel as one 32-bit value, so the canvas must hold a 32-bit image. Neither x nor y
// is checked against the image's sides.
uint32_t PixelAt(const TPixelCanvas& box, int x, int y)
{
    const TBitmap* image = box.Image();
    return reinterpret_cast<const uint32_t*>(image->ScanLine(y))[x];
}

using test::Editor;

TEST(EditorMainRoad, IconWithPackedImage_DrawUndoRedoSave_ReadBackByOutsideTools)
{
    // Locals are destroyed in reverse order: the editor declared further down goes before the
    // folder and the home it works in.
    test::TempHome home;
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("s.png")), big = dir.filePath(QStringLiteral("b.png"));
    const QString tiny = dir.filePath(QStringLiteral("t.png"));
    const QString ico = dir.filePath(QStringLiteral("f.ico"));
    // Each image has its own side and its own colour, so a pixel read back later tells which entry
    // it came from.
    MakePng(tiny, 16, "yellow");
    MakePng(small, 32, "red");
    MakePng(big, 256, "blue");
    // The -b values ask for depths of 8 and 32 bits for the first two images; -r stores the
    // 256-pixel PNG as it is instead of turning it into a bitmap.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-o"), ico, QStringLiteral("-b"), QStringLiteral("8"), tiny,
                           QStringLiteral("-b"), QStringLiteral("32"), small, QStringLiteral("-r"), big},
                          "icoutils"));

    Editor e(TDocumentKind::Icon);
    // Starts at a value that differs from the expected 0, so an Open that left it alone would fail
    // the check.
    int result = -1;
    e.window->Open(ico, 0, result, 0);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(e.window->ImageList().count(), 3);

    ClickRow(e.window->ImageList(), QStringLiteral("256x256"));
    TPixelCanvas& box = e.window->Canvas().Box();
    // Confirms that the click reached the canvas as well as the list; PixelAt and the stroke below
    // work on this image.
    ASSERT_EQ(box.Image()->Width(), 256);
    // Column 15 of row 10 lies in the middle of the stroke from 10 to 20, so this one pixel
    // follows the drawing, the undo and the redo.
    const uint32_t before = PixelAt(box, 15, 10);
    Stroke(e.window->Canvas(), 10, 20, 10);
    const uint32_t drawn = PixelAt(box, 15, 10);
    EXPECT_NE(drawn, before);
    EXPECT_TRUE(e.window->GetModified());
    e.window->Undo();
    EXPECT_EQ(PixelAt(box, 15, 10), before);
    e.window->Redo();
    EXPECT_EQ(PixelAt(box, 15, 10), drawn);

    ASSERT_TRUE(e.window->Save());
    EXPECT_FALSE(e.window->GetModified());

    // Written in the order Windows Vista expects: 8 bits, then 32 bits from the largest side.
    const QString list = IcotoolList(ico);
    EXPECT_TRUE(list.contains(QStringLiteral("--index=1 --width=16 --height=16 --bit-depth=8"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("--index=2 --width=256 --height=256 --bit-depth=32"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("--index=3 --width=32 --height=32 --bit-depth=32"))) << list.toStdString();
    // The list shows that order, the drawn image still selected.
    EXPECT_TRUE(e.window->ImageList().item(1)->text().startsWith(QStringLiteral("256x256")));
    // List rows count from 0 and icotool counts from 1, so row 1 is the entry listed as index 2.
    EXPECT_EQ(e.window->ImageList().currentRow(), 1);
    // The 16 and 32 pixel images keep their yellow and red. In the big one row 10 carries the
    // black stroke, while row 40, away from it, is still blue.
    EXPECT_EQ(PillowPixel(ico, 16, 5, 5), QStringLiteral("255,255,0,255"));
    EXPECT_EQ(PillowPixel(ico, 256, 15, 10), QStringLiteral("0,0,0,255"));
    EXPECT_EQ(PillowPixel(ico, 256, 15, 40), QStringLiteral("0,0,255,255"));
    EXPECT_EQ(PillowPixel(ico, 32, 15, 10), QStringLiteral("255,0,0,255"));
    // The big image stays PNG data in the file, the small one a bitmap.
    QByteArray out;
    // Walks the icon directory: the image count is at byte 4 and the 16-byte entries start at byte
    // 6. A width byte of 0 stands for 256, hence "w or 256". Each line printed tells whether the
    // data at the entry's offset starts with the PNG signature. The doubled backslash leaves the
    // escape for Python to read.
    const QString script = QStringLiteral(
        "import struct,sys\nd=open(sys.argv[1],'rb').read()\nn=struct.unpack_from('<H',d,4)[0]\n"
        "for i in range(n):\n    w,_,_,_,_,_,size,off=struct.unpack_from('<BBBBHHII',d,6+16*i)\n"
        "    print(w or 256, d[off:off+4]==b'\\x89PNG')\n");
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ico}, "python3", &out));
    EXPECT_TRUE(out.contains("256 True")) << out.toStdString();
    EXPECT_TRUE(out.contains("32 False")) << out.toStdString();
    // ImageMagick sees the big entry as PNG data.
    QByteArray formats;
    ASSERT_TRUE(RunOracle(QStringLiteral("identify-im6.q16"), {QStringLiteral("-format"), QStringLiteral("%w %m\n"), ico},
                          "imagemagick-6.q16", &formats));
    EXPECT_TRUE(formats.contains("256 PNG")) << formats.toStdString();
    // Closing asks nothing: the document is saved.
    e.window->DialogRunner = [](QDialog& d) {
        // Any dialog the close would run ends up here and fails the test; the Rejected answer only
        // lets the call return.
        ADD_FAILURE() << "asked " << d.objectName().toStdString();
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(e.window->CloseQuery());
}

TEST(EditorMainRoad, CursorKeepsHotSpotThroughDrawAndSave)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("c.png")), cur = dir.filePath(QStringLiteral("f.cur"));
    MakePng(png, 32, "lime");
    // The hot spot is given as X 5 and Y 7, two different numbers, so swapped coordinates would
    // show in the listing after the save.
    ASSERT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("--cursor"), QStringLiteral("-X"), QStringLiteral("5"),
                           QStringLiteral("-Y"), QStringLiteral("7"), QStringLiteral("-o"), cur, png},
                          "icoutils"));
    Editor e(TDocumentKind::Cursor);
    int result = -1;
    // Kind and sub-kind as the main window detected them: an icon directory of type 2.
    e.window->Open(cur, fkIcon, result, 2);
    ASSERT_EQ(result, 0);
    // The stroke covers columns 2 to 12 of row 3, so (8, 3) must turn black and (8, 20) must stay
    // lime, which is 0,255,0.
    Stroke(e.window->Canvas(), 2, 12, 3);
    ASSERT_TRUE(e.window->Save());
    const QString list = IcotoolList(cur);
    EXPECT_TRUE(list.contains(QStringLiteral("--hotspot-x=5 --hotspot-y=7"))) << list.toStdString();
    EXPECT_EQ(PillowPixel(cur, 32, 8, 3), QStringLiteral("0,0,0,255"));
    EXPECT_EQ(PillowPixel(cur, 32, 8, 20), QStringLiteral("0,255,0,255"));
}

TEST(EditorMainRoad, AnimationKeepsRatesTitleAndArtistThroughDrawAndSave)
{
    test::TempHome home;
    QTemporaryDir dir;
    const QString tool = QStringLiteral(GLINT_SOURCE_DIR "/tests/iconformats/ani_tool.py");
    const QString ani = test::MakeAni(dir, "full");
    ASSERT_FALSE(ani.isEmpty());
    Editor e(TDocumentKind::Animation);
    int result = -1;
    e.window->Open(ani, 0, result, 0);
    ASSERT_EQ(result, 0);
    // The count is asserted before Get(2) and row 2 are used, as both need at least three images.
    ASSERT_EQ(e.window->ImageList().count(), 4); // one row per step
    EXPECT_EQ(e.window->Icon().Images().Get(2)->HotSpotX, 5);
    EXPECT_EQ(e.window->Icon().Images().Get(2)->HotSpotY, 6);
    // Row 2 is the third frame. It is selected through the list, and the canvas is then expected
    // to show it for the stroke.
    e.window->ImageList().setCurrentRow(2);
    TPixelCanvas& box = e.window->Canvas().Box();
    box.Viewport().SetScale(8);
    Stroke(e.window->Canvas(), 1, 6, 4);
    ASSERT_TRUE(e.window->Save());

    // The tool unpacks the frames into a folder of their own, apart from the animation being read.
    QTemporaryDir out;
    QByteArray json;
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {tool, QStringLiteral("read"), ani, out.path()}, "python3-pil", &json));
    const QString text = QString::fromUtf8(json);
    // These are matches on literal JSON text, spaces included, so they depend on how the tool lays
    // out its output.
    EXPECT_TRUE(text.contains(QStringLiteral("\"rates\": [5, 7, 9, 11]"))) << json.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"text\": \"Spinner\""))) << json.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"text\": \"Somebody\""))) << json.toStdString();
    // The numbers in these names count from 0 like the list rows: out2.cur is the frame drawn on,
    // out0.cur one that was left alone.
    const QString frame2 = out.filePath(QStringLiteral("out2.cur")), frame0 = out.filePath(QStringLiteral("out0.cur"));
    // Each frame keeps the hot spot it came with.
    const QString list2 = IcotoolList(frame2), list0 = IcotoolList(frame0);
    EXPECT_TRUE(list2.contains(QStringLiteral("--hotspot-x=5 --hotspot-y=6"))) << list2.toStdString();
    EXPECT_TRUE(list0.contains(QStringLiteral("--hotspot-x=1 --hotspot-y=2"))) << list0.toStdString();
    // The stroke ran over columns 1 to 6 of row 4, so (3, 4) is on it.
    EXPECT_EQ(PillowPixel(frame2, 8, 3, 4), QStringLiteral("0,0,0,255"));
    // Frame 0 is unchanged: the source pixel of the writer's pattern.
    EXPECT_EQ(PillowPixel(frame0, 8, 1, 1), QStringLiteral("30,30,100,255"));
}

TEST(EditorMainRoad, NewIconDrawnAndSavedAs)
{
    test::TempHome home;
    QTemporaryDir dir;
    test::EnsureGuiApp();
    ResetConfigFileName(); // the settings file of this home
    const auto dialogs = MakeSharedDialogs(test::AppSettings().View);
    TCommonDialogs module(nullptr, *dialogs, test::AppSettings());
    test::ModuleEnvironment environment(module);
    test::AppSettings().Images.ChooseInitalImageFormat = false; // no New Image question
    // The maker hands over a raw pointer, which the unique_ptr owns from here. Being declared
    // after the dialogs, the module and the environment, the window is destroyed before them.
    std::unique_ptr<TIconEditorWindow> window(static_cast<TIconEditorWindow*>(test::EditorMakers().NewIcon()));
    window->SetEnvironment(&environment);
    window->resize(900, 700);
    window->show();
    // Both colours are set at full opacity, so the check for opaque black below does not hang on
    // stored settings.
    window->CanvasView()->SetColors(clBlack, clWhite, 255, 255);
    ASSERT_EQ(window->ImageList().count(), 1);
    EXPECT_EQ(window->Caption(), QStringLiteral("New Icon 1"));
    window->Canvas().Box().Viewport().SetScale(8);
    Stroke(window->Canvas(), 3, 9, 5);
    const QString path = dir.filePath(QStringLiteral("new.ico"));
    QString shownFilter;
    module.SaveIconDialog->Runner = [&](QDialog& d) {
        auto& dialog = static_cast<QFileDialog&>(d);
        // Read before the runner chooses anything, so it is the type the editor itself proposed.
        shownFilter = static_cast<TFileDialogBase&>(d).SelectedExt();
        dialog.selectFile(dir.filePath(QStringLiteral("new"))); // the entry adds the extension
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(shownFilter, QStringLiteral("ico"));
    // The name typed was "new" without an extension, so a match with path shows that ".ico" was
    // added.
    EXPECT_EQ(window->FileName, path);
    EXPECT_EQ(window->Caption(), QStringLiteral("new.ico"));
    EXPECT_TRUE(IcotoolList(path).contains(QStringLiteral("--width=32 --height=32 --bit-depth=24")));
    EXPECT_EQ(PillowPixel(path, 32, 6, 5), QStringLiteral("0,0,0,255"));
    // Section 3 of "R,G,B,A", counted from 0, is the alpha. The colour under a transparent pixel
    // is left out of the check.
    EXPECT_EQ(PillowPixel(path, 32, 6, 20).section(QLatin1Char(','), 3), QStringLiteral("0")); // transparent
    // Reset once more, so a later test does not go on with the settings file name of this home.
    ResetConfigFileName();
}

TEST(EditorMainRoad, AFileWithoutImagesIsRefusedWithItsMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.ico"));
    // Three bytes are too few even for the six-byte header of an icon directory.
    test::WriteWholeFile(path, QByteArray("abc"));
    Editor e(TDocumentKind::Icon);
    int result = -1;
    try {
        e.window->Open(path, 0, result, 0);
        // Reached only when Open returns normally, which counts as a failure here.
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Can't found image in file: ") + path);
    }
    // The result is passed by reference, so the value stored before the exception left Open can
    // still be read: 2, no longer the -1 set above.
    EXPECT_EQ(result, 2);
}

} // namespace
} // namespace glint
