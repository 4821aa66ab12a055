// A layered project saved and opened again through the main window: every layer comes back as it
// was drawn, soft alpha included, and layer view shows the saved layers rather than a flat copy.
#include "appbase/model/settings.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/EditorHarness.h"

#include "canvas/pixelcanvas_widget.h"
#include "canvas/layer_dialogs.h"
#include "iconformats/iconproject.h"
#include "platform/bitmap.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"

#include "ui_fmNewLayer.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace glint {
namespace {

// Draws two overlapping soft ellipses on two layers, saves the icon as a project, closes it, opens
// the file again and compares the layers. They are copied out of the editor into plain structures
// before the save, so the comparison outlives the first editor window. Commands go through the
// main window's actions, and every dialog they raise is answered by a runner set beforehand.
// Reading pixels requires 32-bit layer bitmaps.
struct SavedLayer {
    QString name;
    bool hidden = false;
    std::vector<uint32_t> pixels;
};

// Copies the rows one after another through ScanLine, so any padding or row order in the bitmap's
// storage doesn't matter: pixel (x, y) ends up at y * width + x.
std::vector<uint32_t> Pixels32(const TBitmap& bitmap)
{
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    std::vector<uint32_t> out;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(bitmap.ScanLine(y));
        out.insert(out.end(), row, row + bitmap.Width());
    }
    return out;
}

// Index 0 is the topmost layer. The copies share nothing with the list, which goes away with its
// editor.
std::vector<SavedLayer> LayersOf(const TIconLayersList& list)
{
    std::vector<SavedLayer> out;
    for (int i = 0; i < list.Count(); ++i) {
        const TIconLayer& layer = *list.GetLayer(i);
        out.push_back({layer.Name, layer.Hidden, Pixels32(layer.Bitmap())});
    }
    return out;
}

// A filled ellipse dragged with the mouse from one image pixel to another.
void DragEllipse(TPixelCanvasWidget& canvas, QPoint from, QPoint to)
{
    TPixelCanvas& box = canvas.Box();
    auto at = [&](QPoint p) { return test::CellCentre(box, p.x(), p.y()); };
    QWidget* view = canvas.viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, at(from));
    // The moves are sent with the left button held, which QTest::mouseMove has no argument for.
    // The stop halfway makes it a drag with more than one step.
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at((from + to) / 2));
    QTest::mouseEvent(QTest::MouseMove, view, Qt::LeftButton, {}, at(to));
    QTest::mouseRelease(view, Qt::LeftButton, {}, at(to));
}

// Counts pixels that are neither fully clear nor fully opaque: 0x80FF0000 has alpha 128 and
// counts, while 0x00000000 and 0xFF000000 don't.
int SoftPixels(const std::vector<uint32_t>& pixels)
{
    int soft = 0;
    for (uint32_t p : pixels)
        soft += (p >> 24) > 0 && (p >> 24) < 255;
    return soft;
}

TEST(ProjectRoundTrip, SavedLayersComeBackWithTheirAlphaAndNoFlatCopyOnTop)
{
    test::EditorsHome home;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("drawn.icpr"));
    std::vector<SavedLayer> before;
    {
        TMainWindow main(home.services, test::AppSettings());
        // Answers the welcome dialog should it come up, so the test never waits for a user.
        main.WelcomeRunner = [](QDialog&) { return int(QDialog::Rejected); };
        main.resize(1000, 760);
        main.show();
        // A command as the user reaches it: enabled by the idle pass first.
        auto trigger = [&main](const char* name) {
            main.UpdateUIOnIdle();
            QAction* action = main.Action(QLatin1String(name));
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
        test::AppSettings().Images.ChooseInitalImageFormat = false; // no New Image question
        trigger("aFileNewIcon");
        auto* editor = dynamic_cast<TIconEditorWindow*>(main.ActiveChild.data());
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->CurrentImage()->GetBitsPerPixel(), 24) << "the default new icon";
        QCoreApplication::processEvents();

        trigger("aViewLayers");
        ASSERT_TRUE(editor->LayerView());
        trigger("aToolEllipseF");
        editor->CanvasView()->SetColors(TColor(0x0000C0), clWhite, 255, 255);
        DragEllipse(editor->Canvas(), QPoint(3, 3), QPoint(28, 26));
        // The cast assumes the new layer dialog is the one being run, so this must be set just
        // before aDrawNew. Calling done sets the dialog's result, and returning that result keeps
        // the two in agreement.
        editor->DialogRunner = [](QDialog& d) {
            auto& form = static_cast<TNewLayerDialog&>(d);
            form.ui->edName->setText(QStringLiteral("Top"));
            form.ui->cbDup->setChecked(false);
            form.done(QDialog::Accepted);
            return form.result();
        };
        trigger("aDrawNew");
        ASSERT_EQ(editor->ImageList().count(), 2);
        editor->CanvasView()->SetColors(TColor(0xC08000), clWhite, 160, 255);
        // This ellipse overlaps the first, spanning (10, 8) to (30, 20) against (3, 3) to (28,
        // 26), so merging the layers would alter pixels the comparison looks at.
        DragEllipse(editor->Canvas(), QPoint(10, 8), QPoint(30, 20));

        before = LayersOf(*editor->Canvas().Box().Layers());
        // Stops here unless both layers exist, as the next lines index them directly. The new
        // layer is at 0 and the first ellipse at 1.
        ASSERT_EQ(before.size(), 2u);
        EXPECT_GT(SoftPixels(before[1].pixels), 8) << "the ellipse is drawn with soft edges";
        EXPECT_GT(SoftPixels(before[0].pixels), 8);

        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            // The type is picked by position, so a change in the order of the save filters moves
            // it. With too few filters, value gives an empty string instead of failing.
            fd.selectNameFilter(fd.nameFilters().value(13)); // Icon Project
            // The name has no extension; the check after saving expects drawn.icpr, so the
            // extension has to come from the chosen type.
            fd.selectFile(dir.filePath(QStringLiteral("drawn")));
            return int(QDialog::Accepted);
        };
        trigger("aFileSaveAs");
        ASSERT_TRUE(QFileInfo::exists(saved));
        trigger("aFileClose");
        // Destroys objects waiting on deleteLater now, as no event loop runs here to do so. The
        // closed editor must be gone before the check that no child is active.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(main.ActiveChild);

        auto* reopened = dynamic_cast<TIconEditorWindow*>(main.Opening().OpenDocument(saved));
        ASSERT_TRUE(reopened);
        QCoreApplication::processEvents();
        EXPECT_FALSE(reopened->LayerView()) << "a project opens flat";
        trigger("aViewLayers");
        ASSERT_TRUE(reopened->LayerView());
        const std::vector<SavedLayer> after = LayersOf(*reopened->Canvas().Box().Layers());
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(after.size(), before.size()) << "no layer added on top of the saved ones";
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].name, before[i].name) << i;
            EXPECT_FALSE(after[i].hidden) << i;
            EXPECT_EQ(reopened->ImageList().item(int(i))->text(), before[i].name);
            // Compared inside EXPECT_TRUE so that a failure names the layer rather than printing
            // pixel values.
            EXPECT_TRUE(after[i].pixels == before[i].pixels) << "layer " << i << " changed";
        }
        // Clears the modified mark before the main window is destroyed at the end of this block,
        // leaving no change to ask about.
        reopened->SetModified(false);
    }
}

} // namespace
} // namespace glint
