// Edits that must lose nothing, driven through the main window: crop offered only where it keeps
// the document whole, a blended paste into a 256-colour image written opaque and shown as it will
// be written, text on a masked image written on opaque colour B, a curve kept to the image it was
// started on, a palette opened over a 16-colour image keeping its transparent pixels, a press on a
// hidden layer answered with a message, and a canvas with no image drawing its background.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/MainHarness.h"
#include "editors/iconeditor_list.h"

#include "canvas/addtext_dialog.h"
#include "canvas/pixelcanvas_widget.h"
#include "iconformats/iconproject.h"
#include "platform/colors.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/iconadjusting.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"

#include "ui_fmAddText.h"
#include "ui_fmupfMain.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>

namespace glint {
namespace {

using test::RunOracle;
using MainWindow = test::MainWithEditors;

// An icon of the depth given (icotool -b) from a picture drawn by Pillow: fully transparent where
// x < clear, opaque blue elsewhere.
QString MakeHalfClearIcon(const QTemporaryDir& dir, int side, int clear, int bits)
{
    const QString png = dir.filePath(QStringLiteral("half%1.png").arg(bits));
    const QString ico = dir.filePath(QStringLiteral("half%1.ico").arg(bits));
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\ns,c=int(sys.argv[2]),int(sys.argv[3])\n"
        "im=Image.new('RGBA',(s,s))\n"
        "im.putdata([(0,0,0,0) if x<c else (0,0,255,255) for y in range(s) for x in range(s)])\n"
        "im.save(sys.argv[1])\n");
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), script, png, QString::number(side), QString::number(clear)},
                          "python3-pil"));
    EXPECT_TRUE(RunOracle(QStringLiteral("icotool"),
                          {QStringLiteral("-c"), QStringLiteral("-b"), QString::number(bits), QStringLiteral("-o"), ico, png},
                          "icoutils"));
    return ico;
}

// The canvas as it paints itself, without the selection frame's widget over it.
QImage CanvasOnly(TIconEditorWindow& editor)
{
    QWidget* viewport = editor.Canvas().viewport();
    QImage shown(viewport->size(), QImage::Format_RGB32);
    shown.fill(Qt::magenta);
    viewport->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return shown;
}

// The colour shown in the middle of every image pixel's cell, row by row.
std::vector<QRgb> CellColours(TIconEditorWindow& editor, int width, int height)
{
    const QImage shown = CanvasOnly(editor);
    std::vector<QRgb> cells;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QPoint c = test::CellCentre(editor.Canvas().Box(), x, y);
            cells.push_back(shown.pixel(c) & 0xFFFFFF);
        }
    return cells;
}

TEST(EditsKept, CropIsOfferedForAWholeIconOrCursorImageOnly)
{
    const struct {
        const char* make;
        bool layerView, offered;
    } cases[] = {
        {"aFileNewIcon", false, true},   {"aFileNewCursor", false, true},
        {"aFileNewIcon", true, false},   {"aFileNewCursor", true, false},
        {"aFileNewAni", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.make) + (c.layerView ? " in layer view" : ""));
        MainWindow w;
        TIconEditorWindow* editor = w.New(c.make);
        ASSERT_TRUE(editor);
        if (c.layerView) {
            w.TriggerEnabled("aViewLayers");
            ASSERT_TRUE(editor->LayerView());
        }
        EXPECT_FALSE(w.Enabled("aEditCrop")) << "no selection yet";
        w.TriggerEnabled("aEditSelectAll");
        ASSERT_TRUE(editor->Canvas().Box().Selection().FrameActive);
        EXPECT_EQ(w.Enabled("aEditCrop"), c.offered);
        // Picked anyway (its key, a stale menu), it changes nothing.
        const int width = editor->Canvas().Box().CurrentImage()->Width();
        editor->Panes().Crop();
        EXPECT_EQ(editor->Canvas().Box().CurrentImage()->Width(), width);
    }
}

TEST(EditsKept, BlendedPasteIntoA256ColourImageIsWrittenOpaqueAndShownAsWritten)
{
    QTemporaryDir dir;
    // 48 x 48, clear in the 8 left columns; the 16 x 16 red paste lands at the top-left, half
    // over clear pixels and half over blue ones.
    const QString ico = MakeHalfClearIcon(dir, 48, 8, 8);
    MainWindow w;
    test::AppSettings().Confirm.ConfirmPackedIcons = false;
    TIconEditorWindow* editor = w.Open(ico, 4);
    ASSERT_TRUE(editor);
    TPixelCanvas& box = editor->Canvas().Box();
    ASSERT_EQ(box.Image()->PixelFormat(), pf8bit);
    w.TriggerEnabled("aDrawTrBlend");
    ASSERT_TRUE(box.Selection().BlendImages);
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QApplication::clipboard()->setImage(red);
    w.TriggerEnabled("aEditPaste");
    ASSERT_TRUE(box.Selection().FrameActive);
    ASSERT_EQ(box.Selection().DestRect.Left, 0);
    ASSERT_EQ(box.Selection().DestRect.Top, 0);
    const std::vector<QRgb> floating = CellColours(*editor, 48, 48);
    w.TriggerEnabled("mnApplyselection");
    ASSERT_FALSE(box.Selection().FrameActive);
    const std::vector<QRgb> applied = CellColours(*editor, 48, 48);
    EXPECT_EQ(applied[0], 0xFF0000u) << "the paste shows red";
    for (size_t i = 0; i < applied.size(); ++i)
        ASSERT_EQ(floating[i], applied[i]) << "the floating paste showed another colour at pixel " << i % 48 << ","
                                           << i / 48;
    w.TriggerEnabled("aFileSave");
    EXPECT_FALSE(editor->GetModified());
    QApplication::clipboard()->clear();

    // Pillow applies the AND mask as alpha: a pasted pixel left with its mask bit set would read
    // as clear.
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGBA')\nbad=[]\n"
        "for y in range(48):\n"
        "    for x in range(48):\n"
        "        p=im.getpixel((x,y))\n"
        "        want=(255,0,0,255) if x<16 and y<16 else (0,0,255,255) if x>=8 else None\n"
        "        if (p[3]!=0 if want is None else p!=want): bad.append('%d,%d:%s'%(x,y,p))\n"
        "print(im.size, len(bad), ' '.join(bad[:6]))\n");
    QByteArray out;
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ico}, "python3-pil", &out));
    EXPECT_EQ(out.trimmed(), QByteArray("(48, 48) 0")) << out.toStdString();
}

// The Text tool on a masked image puts its text on colour B as the image stores it: with colour B
// black (its alpha, which counts on 32-bit images only, left at 0) and Image Transparency off, the
// text box is written opaque black around the ink, over clear pixels and over blue ones alike.
TEST(EditsKept, TextOnA256Or16ColourImageIsWrittenOnOpaqueColourB)
{
    for (const int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        QTemporaryDir dir;
        const QString ico = MakeHalfClearIcon(dir, 48, 8, bits);
        MainWindow w;
        test::AppSettings().Confirm.ConfirmPackedIcons = false;
        TIconEditorWindow* editor = w.Open(ico, 4);
        ASSERT_TRUE(editor);
        TPixelCanvas& box = editor->Canvas().Box();
        ASSERT_EQ(box.Image()->PixelFormat(), bits == 8 ? pf8bit : pf4bit);
        // Colour A the image's own blue, colour B black.
        editor->CanvasView()->SetColors(0xFF0000, clBlack, 255, 0);
        int asked = 0;
        editor->DialogRunner = [&](QDialog& d) {
            auto* form = dynamic_cast<TAddTextDialog*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            ++asked;
            form->ui->edText1->setText(QStringLiteral("Hi"));
            form->ui->cbAllowColorSelect->setChecked(false);
            form->ui->cbTransparent->setChecked(false);
            return int(QDialog::Accepted);
        };
        w.TriggerEnabled("aToolText");
        ASSERT_EQ(asked, 1);
        ASSERT_TRUE(box.Selection().FrameActive);
        const TRect text = box.Selection().DestRect;
        // The box starts over the clear columns and reaches the blue ones.
        ASSERT_EQ(text.Left, 0);
        ASSERT_EQ(text.Top, 0);
        ASSERT_GT(text.Right, 8);
        w.TriggerEnabled("mnApplyselection");
        ASSERT_FALSE(box.Selection().FrameActive);
        QTest::keyClick(editor->Canvas().viewport(), Qt::Key_S, Qt::ControlModifier);
        w.Settle();
        ASSERT_FALSE(editor->GetModified()) << "Ctrl+S saved";

        // Pillow applies the AND mask as alpha. Inside the text box every pixel is opaque: black
        // where no ink fell, blue ink elsewhere; outside it the icon is as it was.
        const QString script = QStringLiteral(
            "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGBA')\n"
            "l,t,r,b=map(int,sys.argv[2:6])\nbad=[]\nblack=ink=0\n"
            "for y in range(48):\n"
            "    for x in range(48):\n"
            "        p=im.getpixel((x,y))\n"
            "        if l<=x<r and t<=y<b:\n"
            "            if p==(0,0,0,255): black+=1\n"
            "            elif p[3]==255 and p[2]>p[0]: ink+=1\n"
            "            else: bad.append('%d,%d:%s'%(x,y,p))\n"
            "        elif p!=((0,0,0,0) if x<8 else (0,0,255,255)): bad.append('%d,%d:%s'%(x,y,p))\n"
            "print(len(bad), black>ink>0, ' '.join(bad[:6]))\n");
        QByteArray out;
        ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), script, ico, QString::number(text.Left), QString::number(text.Top),
                               QString::number(text.Right), QString::number(text.Bottom)},
                              "python3-pil", &out));
        EXPECT_EQ(out.trimmed(), QByteArray("0 True")) << out.toStdString();
    }
}

// A curve dragged on one image waits for its two control-point clicks; a switch to another image
// drops it, so the next clicks draw nothing into that image (they start a curve of its own).
TEST(EditsKept, ACurveWaitingForItsClicksStaysWithItsImage)
{
    QTemporaryDir dir;
    const QString ico = dir.filePath(QStringLiteral("two.ico"));
    test::SolidIcon({32, 24}, 0xFFFFFFFFu)->SaveToFile(ico);
    MainWindow w;
    TIconEditorWindow* editor = w.Open(ico, 8);
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 2);
    TPixelCanvas& box = editor->Canvas().Box();
    const TIconImage* first = box.IconImage();
    w.TriggerEnabled("aToolCurve");
    QWidget* view = editor->Canvas().viewport();
    // The chord: a drag from (2, 2) to (20, 20); the curve now waits for its clicks.
    QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, 2, 2));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, test::CellCentre(box, 20, 20));
    QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, 20, 20));
    w.Settle();
    w.TriggerEnabled("aDrawNext");
    ASSERT_NE(box.IconImage(), first);
    ASSERT_EQ(box.CurrentImage()->Width(), 24);
    for (const TPoint p : {TPoint{5, 15}, TPoint{15, 5}}) {
        QTest::mouseClick(view, Qt::LeftButton, {}, test::CellCentre(box, p.X, p.Y));
        w.Settle();
    }
    // Both images are still all white and opaque.
    box.IconImage()->PixelsChanged();
    for (int i = 0; i < editor->Icon().Images().Count(); ++i) {
        TBitmap image;
        editor->Icon().Images()[i]->AssignTo(image);
        ASSERT_EQ(image.PixelFormat(), pf32bit);
        int marked = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                marked += reinterpret_cast<const uint32_t*>(image.ScanLine(y))[x] != 0xFFFFFFFFu;
        EXPECT_EQ(marked, 0) << "image " << i << " was drawn on";
    }
    EXPECT_FALSE(editor->GetModified());
}

// The image's own bits, read with struct: depth, how many pixels have their AND bit set over a
// black colour (transparent) and over another colour (inverting the screen), and the palette
// index of the first pixel with its AND bit set.
QByteArray MaskedPixels(const QString& ico)
{
    const QString script = QStringLiteral(
        "import struct,sys\nd=open(sys.argv[1],'rb').read()\n"
        "size,off=struct.unpack_from('<II',d,6+8)\n"
        "hs,w,h2,pl,bpp=struct.unpack_from('<IiiHH',d,off)\nh=h2//2\n"
        "n=struct.unpack_from('<I',d,off+32)[0] or 1<<bpp\n"
        "pal=[d[off+hs+4*i:off+hs+4*i+3] for i in range(n)]\n"
        "xs=((w*bpp+31)//32)*4\nas_=((w+31)//32)*4\nx0=off+hs+4*n\na0=x0+xs*h\n"
        "clear=xor=0\nfirst=-1\n"
        "for r in range(h):\n"
        "    for x in range(w):\n"
        "        if d[a0+r*as_+x//8]>>(7-x%8)&1:\n"
        "            b=d[x0+r*xs+x*bpp//8]\n"
        "            i=(b>>(4-(x%2)*4))&15 if bpp==4 else b\n"
        "            first=i if first<0 else first\n"
        "            if pal[i]==b'\\0\\0\\0': clear+=1\n"
        "            else: xor+=1\n"
        "print(bpp,clear,xor,first)\n");
    QByteArray out;
    EXPECT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, ico}, "python3", &out));
    return out.trimmed();
}

TEST(EditsKept, APaletteOpenedOverA16ColourImageKeepsItsTransparentPixels)
{
    QTemporaryDir dir;
    const QString ico = MakeHalfClearIcon(dir, 16, 8, 4);
    const QList<QByteArray> made = MaskedPixels(ico).split(' ');
    ASSERT_EQ(made.size(), 4);
    ASSERT_EQ(made.mid(0, 3), (QList<QByteArray>{"4", "128", "0"}));
    const int clearIndex = made[3].toInt();
    // A colour table that puts red where the clear pixels point, black and white elsewhere.
    QByteArray act;
    for (int i = 0; i < 256; ++i) {
        const int k = (i - clearIndex + 16) % 16;
        const int rgb = k == 0 ? 0xFF0000 : k == 1 ? 0x000000 : k == 2 ? 0xFFFFFF : k == 3 ? 0x0000FF : 0x10 * k << 8;
        act.append(char(rgb >> 16)).append(char(rgb >> 8)).append(char(rgb));
    }
    const QString table = dir.filePath(QStringLiteral("reds.act"));
    test::WriteWholeFile(table, act);

    QStringList errors, messages;
    SetExceptionHandler([&](const QString& m) { errors << m; });
    SetMessageHandler([&](const QString& m) { messages << m; });
    {
        MainWindow w;
        test::AppSettings().Confirm.ConfirmPackedIcons = false;
        TIconEditorWindow* editor = w.Open(ico, 4);
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->Canvas().Box().Image()->PixelFormat(), pf4bit);
        w.main->DialogRunner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.selectFile(table);
            return int(QDialog::Accepted);
        };
        w.TriggerEnabled("aPalOpen");
        w.main->DialogRunner = {};
        ASSERT_EQ(editor->Canvas().Box().Image()->PaletteColors().at(size_t(clearIndex)) & 0xFFFFFF, TColor(0x0000FF))
            << "red where the clear pixels pointed";
        w.TriggerEnabled("aFileSave");
        EXPECT_FALSE(editor->GetModified());
    }
    SetExceptionHandler({});
    SetMessageHandler({});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    // Still 16 colours, 128 transparent pixels and none inverting the screen.
    EXPECT_EQ(MaskedPixels(ico).split(' ').mid(0, 3), (QList<QByteArray>{"4", "128", "0"}));
}

TEST(EditsKept, APressOnAHiddenLayerSaysWhyNothingIsDrawn)
{
    const struct {
        const char* tool;
        bool told;
    } tools[] = {
        {"aToolPencil", true}, {"aToolBrush", true}, {"aToolFlood", true}, {"aToolLine", true},
        {"aToolRect", true},   {"aToolErase", true}, {"aToolSpray", true}, {"aToolColorPick", false},
    };
    QStringList errors;
    SetExceptionHandler([&](const QString& m) { errors << m; });
    MainWindow w;
    TIconEditorWindow* editor = w.New("aFileNewIcon");
    ASSERT_TRUE(editor);
    w.TriggerEnabled("aViewLayers");
    ASSERT_TRUE(editor->LayerView());
    TPixelCanvas& box = editor->Canvas().Box();
    box.Viewport().SetScale(6);
    w.Settle();
    // Hidden from the layer row's popup, as the user hides it.
    QMenu* popup = editor->List().pmLayer;
    Q_EMIT popup->aboutToShow();
    QAction* visible = popup->findChild<QAction*>(QStringLiteral("pmLayerShow"));
    ASSERT_TRUE(visible);
    visible->trigger();
    w.Settle();
    ASSERT_TRUE(box.Layers()->GetLayer(0)->Hidden);
    TBitmap before;
    before.Assign(box.Layers()->GetLayer(0)->Bitmap());
    QWidget* view = editor->Canvas().viewport();
    for (const auto& t : tools) {
        SCOPED_TRACE(t.tool);
        errors.clear();
        w.TriggerEnabled(t.tool);
        QTest::mousePress(view, Qt::LeftButton, {}, test::CellCentre(box, 3, 4));
        QTest::mouseMove(view, test::CellCentre(box, 12, 14));
        QTest::mouseRelease(view, Qt::LeftButton, {}, test::CellCentre(box, 12, 14));
        w.Settle();
        EXPECT_EQ(errors, t.told ? QStringList{QStringLiteral("Layer is hidden. Make it visible to modify.")} : QStringList{});
        const TBitmap& now = box.Layers()->GetLayer(0)->Bitmap();
        for (int y = 0; y < now.Height(); ++y)
            ASSERT_EQ(memcmp(now.ScanLine(y), before.ScanLine(y), size_t(now.Width()) * 4), 0) << "row " << y;
    }
    SetExceptionHandler({});
}

// Make Icon from Image(s) with every size switched off: an editor without an image, whose canvas
// shows its background and nothing an earlier picture left in memory.
TEST(EditsKept, AnEditorWithoutAnImageDrawsItsBackground)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("pic.png"));
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    picture.save(png);
    MainWindow w;
    bool adjusted = false;
    w.main->DialogRunner = [&](QDialog& d) {
        auto* adjust = dynamic_cast<TIconAdjustingWindow*>(&d);
        if (!adjust)
            return int(QDialog::Rejected);
        adjusted = true;
        static const QRegularExpression sizeBox(QStringLiteral("^cb\\d+$"));
        for (QCheckBox* size : adjust->findChildren<QCheckBox*>(sizeBox))
            if (size->isChecked())
                size->click();
        adjust->ui->btOK->click();
        return d.result();
    };
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        fd.setDirectory(dir.path());
        fd.selectFile(QStringLiteral("pic.png"));
        return int(QDialog::Accepted);
    };
    w.TriggerEnabled("aFileMakeIcon");
    test::MainModule()->OpenImageDialog->Runner = {};
    w.main->DialogRunner = {};
    delete w.main->KeptWindows().IconAdjusting.data();
    ASSERT_TRUE(adjusted);
    TIconEditorWindow* editor = w.Active();
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Icon().Images().Count(), 0);
    ASSERT_EQ(editor->Canvas().Box().CurrentImage(), nullptr);
    const TColor background = ColorToRGB(editor->Canvas().Box().Viewport().Color);
    const QRgb want = qRgb(int(background & 0xFF), int(background >> 8 & 0xFF), int(background >> 16 & 0xFF));
    const QImage shown = CanvasOnly(*editor);
    ASSERT_FALSE(shown.isNull());
    int other = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            other += shown.pixel(x, y) != want;
    EXPECT_EQ(other, 0) << "of " << shown.width() << "x" << shown.height() << " pixels differ from the background";
    // Nor is there a pixel under the mouse to report.
    QWidget* view = editor->Canvas().viewport();
    QTest::mouseMove(view, QPoint(view->width() / 2, view->height() / 2));
    w.Settle();
    EXPECT_EQ(w.main->StatusPanel(2)->text().trimmed(), QString());
    EXPECT_EQ(w.main->StatusPanel(1)->text().trimmed(), QString());
}

} // namespace
} // namespace glint
