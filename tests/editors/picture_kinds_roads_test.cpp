// Pictures of our own kinds on the roads that list them: an animated cursor chosen in File >
// Open shows its first frame in the dialog's preview, a project chosen in the cursor dialog its
// best image, and a project added by Add File(s) in layer view becomes a layer of its image that
// best fits its own size.
#include "editors/iconeditor.h"
#include "editors/MainHarness.h"

#include "appbase/appexception.h"
#include "canvas/pixelcanvas_widget.h"
#include "dialogs/iconfiledialogs.h"
#include "graphics/bitmapops.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconproject.h"
#include "platform/colormatch.h"
#include "support/MainModule.h"

#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace glint {
namespace {

std::unique_ptr<TBitmap> Filled(int side, uint32_t colour)
{
    auto b = std::make_unique<TBitmap>(side, side, pf32bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            SetPixel32(*b, x, y, colour);
    return b;
}

// A 16-pixel and a 32-pixel 32-bit image and a 32-pixel 8-bit one; the best, the 32-pixel
// 32-bit one, blue with its left ten columns clear.
QString WriteProject(const QTemporaryDir& dir)
{
    TIconProject project;
    project.AddBitmap(*Filled(16, 0xFF00FF00u), nullptr, 0);
    const auto best = Filled(32, 0xFF0000FFu);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 10; ++x)
            SetPixel32(*best, x, y, 0);
    project.AddBitmap(*best, nullptr, 0);
    const auto eight = Filled(32, 0xFFFF0000u);
    eight->SetPixelFormat(pf8bit);
    project.AddBitmap(*eight, nullptr, 0);
    project.EnsureLayerLists();
    const QString path = dir.filePath(QStringLiteral("three.icpr"));
    project.SaveToFile(path);
    return path;
}

struct TShownPreview {
    QString Label;
    QImage Picture;
};

// Runs the open dialog as a user does: the first type listing mask picked, the file clicked in
// the list once the folder's listing, which arrives in the background, holds it (the ceilings
// only end a hung test); what the preview shows once made is noted and the dialog cancelled.
TDialogRunner PreviewIn(const QString& folder, const QString& name, const QString& mask, TShownPreview& shown)
{
    return [=, &shown](QDialog& d) {
        auto& dialog = static_cast<TOpenIcoDialog&>(d);
        dialog.setDirectory(folder);
        for (const QString& filter : dialog.nameFilters())
            if (filter.contains(mask)) {
                dialog.selectNameFilter(filter);
                break;
            }
        dialog.show();
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        EXPECT_TRUE(list);
        if (!list)
            return int(QDialog::Rejected);
        QModelIndex item;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root) && !item.isValid(); ++row)
                if (list->model()->index(row, 0, root).data().toString() == name)
                    item = list->model()->index(row, 0, root);
            return item.isValid();
        }, 60000));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        // The preview is made once the events before it are handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.PreviewPending(); }, 60000));
        shown.Label = dialog.PictureLabel->text();
        shown.Picture = dialog.PaintBox->pixmap().toImage();
        dialog.hide();
        return int(QDialog::Rejected);
    };
}

// File > Open on an animated cursor whose first frame is red with a clear top row and whose
// second is green: the preview names it and shows the red frame.
TEST(PictureKindsRoads, OpenDialogPreviewShowsAnAnimatedCursorsFirstFrame)
{
    QTemporaryDir dir;
    TAniProject animation;
    const auto red = Filled(32, 0xFFFF0000u);
    for (int x = 0; x < 32; ++x)
        SetPixel32(*red, x, 0, 0);
    animation.AddBitmap(*red, nullptr, 0);
    animation.AddBitmap(*Filled(32, 0xFF00FF00u), nullptr, 0);
    animation.EnsureRates();
    animation.SaveToAniFile(dir.filePath(QStringLiteral("two.ani")));

    test::MainWithEditors m;
    TShownPreview shown;
    test::MainModule()->OpenIconDialog->Runner = PreviewIn(dir.path(), QStringLiteral("two.ani"), QStringLiteral("*.ani"), shown);
    m.main->Action(QStringLiteral("aFileOpen"))->trigger();
    test::MainModule()->OpenIconDialog->Runner = {};
    EXPECT_EQ(shown.Label, QStringLiteral("ANI 32x32"));
    ASSERT_EQ(shown.Picture.size(), QSize(32, 32));
    EXPECT_EQ(shown.Picture.pixel(16, 16) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(shown.Picture.pixel(16, 0) & 0xFFFFFF, 0xFF0000u) << "the clear row shows the background";
}

// File > Open Cursor Library on a project (listed under all files): the cursor dialog shows
// projects as pictures, the project's best image over the panel's colour.
TEST(PictureKindsRoads, CursorDialogPreviewShowsAProjectsBestImage)
{
    QTemporaryDir dir;
    WriteProject(dir);
    test::MainWithEditors m;
    TShownPreview shown;
    test::MainModule()->OpenCursorLibDialog->Runner =
        PreviewIn(dir.path(), QStringLiteral("three.icpr"), QStringLiteral("*.*"), shown);
    m.main->Action(QStringLiteral("mnFileOpenClib"))->trigger();
    test::MainModule()->OpenCursorLibDialog->Runner = {};
    EXPECT_EQ(shown.Label, QStringLiteral("ICPR 32x32"));
    ASSERT_EQ(shown.Picture.size(), QSize(32, 32));
    EXPECT_EQ(shown.Picture.pixel(20, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.Picture.pixel(3, 3), shown.Picture.pixel(3, 30)) << "the clear columns show the panel";
    EXPECT_NE(shown.Picture.pixel(3, 3) & 0xFFFFFF, 0x0000FFu);
}

// Add File(s) in layer view on a project: one new layer on top, holding the project's best image.
TEST(PictureKindsRoads, AddFilesInLayerViewTakesAProjectsBestImage)
{
    QTemporaryDir dir;
    const QString path = WriteProject(dir);
    test::MainWithEditors m;
    TIconEditorWindow* editor = m.New("aFileNewIcon");
    ASSERT_TRUE(editor);
    m.TriggerEnabled("aViewLayers");
    ASSERT_TRUE(editor->LayerView());
    const int before = editor->Canvas().Box().Layers()->Count();
    QStringList messages;
    SetExceptionHandler([&](const QString& message) { messages << message; });
    editor->DialogRunner = [&](QDialog&) { return int(QDialog::Accepted); };
    m.main->DialogRunner = editor->DialogRunner;
    test::MainModule()->OpenImageDialog->Runner = [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(path);
        return int(QDialog::Accepted);
    };
    m.TriggerEnabled("aDrawAddImage");
    test::MainModule()->OpenImageDialog->Runner = {};
    SetExceptionHandler({});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    const TIconLayersList* layers = editor->Canvas().Box().Layers();
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->Count(), before + 1);
    const TBitmap& top = layers->GetLayer(0)->Bitmap();
    ASSERT_EQ(top.Width(), 32);
    EXPECT_EQ(GetPixel32(top, 3, 3) >> 24, 0u);
    EXPECT_EQ(GetPixel32(top, 20, 3), 0xFF0000FFu);
}

} // namespace
} // namespace glint
