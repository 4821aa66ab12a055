/*
 * Tests the window helpers: placing a widget at the mouse, fitting an image into a panel, the wait
 * cursor, file dialog filters and opening the help file. The filter tests use Qt's own file dialog
 * and look into its child widgets and file model, so they see what a user would see. The help test
 * diverts file links to an object of its own and passes a callback for the message box, so neither
 * a browser nor a waiting dialog appears.
 */
#include "widgets/windowutils.h"
#include "support/GuiApp.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace glint {
namespace {

TEST(CursorPlacementOnScreen, CenterAtCursorMovesTheWidget)
{
    test::EnsureGuiApp();
    QWidget w;
    w.resize(200, 100);
    QCursor::setPos(10, 10);
    // setPos reports no failure, so the position is read back to find out whether it worked.
    if (QCursor::pos() != QPoint(10, 10))
        GTEST_SKIP() << "this platform plugin cannot move the mouse";
    // Centred on (10, 10), a 200 x 100 widget would start at (-90, -40); the expected (30, 30)
    // shows that it is moved back into view.
    CenterAtCursor(&w);
    EXPECT_EQ(w.pos(), QPoint(30, 30));
}

TEST(FitImage, MovesTheImageControl)
{
    test::EnsureGuiApp();
    QWidget panel;
    panel.resize(100, 100);
    auto* image = new QLabel(&panel);
    // A margin of 4 leaves 92 x 92, so 200 x 100 shrinks to 92 x 46 and is centred at a height of
    // (100 - 46) / 2 = 27.
    FitImageInControl(image, &panel, 200, 100, 4);
    EXPECT_EQ(image->geometry(), QRect(4, 27, 92, 46));
    EXPECT_TRUE(image->hasScaledContents());
    // A small image keeps its size, centred at (100 - 32) / 2 = 34. The label is used again on
    // purpose: the scaling turned on by the first call must be turned off.
    FitImageInControl(image, &panel, 32, 32, 4);
    EXPECT_EQ(image->geometry(), QRect(34, 34, 32, 32));
    EXPECT_FALSE(image->hasScaledContents());
}

TEST(WaitCursor, EndWaitRestoresAfterNestedBegins)
{
    test::EnsureGuiApp();
    BeginWait();
    BeginWait();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Qt keeps override cursors on a stack, yet a single EndWait must clear the wait cursor
    // however many BeginWait calls came before; calls need not be paired.
    EndWait();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The type list as the dialog's combo box shows it.
QStringList TypeListShown(QFileDialog& dialog)
{
    QStringList shown;
    // Found by the object name Qt gives it in its own dialog. Without the combo box the list stays
    // empty, and the comparison fails instead of crashing.
    auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; combo && i < combo->count(); ++i)
        shown << combo->itemText(i);
    return shown;
}

TEST(DialogFilters, CaptionsThatListTheirMasksAreShownOnceAndStillFilter)
{
    test::EnsureGuiApp();
    QTemporaryDir dir;
    for (const char* name : {"a.ico", "b.icc", "c.png", "d.txt"})
        QFile(dir.filePath(QLatin1String(name))).open(QIODevice::WriteOnly);
    // Each case gives the filter as passed in, the text expected in the type list and the files
    // that must get through. Masks are added to a caption that has none, as in "Pictures (*.png
    // *.ico)"; one that already lists some is not changed. The third case shows that filtering
    // goes by the part after the bar, not by the caption: c.png is listed too.
    const struct {
        QString filter;
        QString shown;
        QStringList listed;
    } cases[] = {
        {QStringLiteral("Icon (*.ico)|*.ico"), QStringLiteral("Icon (*.ico)"), {QStringLiteral("a.ico")}},
        {QStringLiteral("Icon Collection (*.icc)|*.icc"), QStringLiteral("Icon Collection (*.icc)"),
         {QStringLiteral("b.icc")}},
        // The caption lists fewer masks than the entry filters by: it stands as written.
        {QStringLiteral("Icons (*.ico)|*.png;*.ico"), QStringLiteral("Icons (*.ico)"),
         {QStringLiteral("a.ico"), QStringLiteral("c.png")}},
        {QStringLiteral("Pictures|*.png;*.ico"), QStringLiteral("Pictures (*.png *.ico)"),
         {QStringLiteral("a.ico"), QStringLiteral("c.png")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        QFileDialog dialog;
        // A native dialog would have no Qt combo box or file model to look into.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(dir.path());
        SetDialogFilter(dialog, c.filter, 1);
        EXPECT_EQ(TypeListShown(dialog), QStringList{c.shown});
        EXPECT_EQ(GetFilterIndex(dialog), 1);
        auto* model = dialog.findChild<QFileSystemModel*>();
        ASSERT_TRUE(model);
        const QModelIndex root = model->index(dir.path());
        QElapsedTimer ceiling;
        ceiling.start();
        // The model lists the folder in the background; the ceiling only ends a hung test.
        while (model->rowCount(root) < c.listed.size() && ceiling.elapsed() < 20000) {
            // Asks the model to read the folder, then lets its results arrive through the event
            // loop; rowCount alone starts no reading.
            model->fetchMore(root);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        QStringList listed;
        for (int r = 0; r < model->rowCount(root); ++r) {
            const QModelIndex i = model->index(r, 0, root);
            // The model may hide names that do not match or show them disabled; in the second
            // case, just the enabled rows count as listed.
            if (!model->nameFilterDisables() || (model->flags(i) & Qt::ItemIsEnabled))
                listed << model->fileName(i);
        }
        // The expected lists are alphabetical, so the result must not depend on the model's own
        // order.
        listed.sort();
        EXPECT_EQ(listed, c.listed);
    }
}

// Captions and masks alternate between bars, which makes three entries, numbered from 1.
const QString IconFilter = QStringLiteral("Icons|*.ico|Cursors|*.cur|Both|*.ico;*.cur");

TEST(DialogFilters, QtDialogKeepsOneBasedIndex)
{
    test::EnsureGuiApp();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    SetDialogFilter(dialog, IconFilter, 2);
    EXPECT_EQ(TypeListShown(dialog), QStringList({QStringLiteral("Icons (*.ico)"), QStringLiteral("Cursors (*.cur)"),
                                                 QStringLiteral("Both (*.ico *.cur)")}));
    EXPECT_EQ(GetFilterIndex(dialog), 2);
    EXPECT_EQ(GetFilterExt(dialog), QStringLiteral("cur"));
    EXPECT_EQ(GetFilterCaption(dialog), QStringLiteral("Cursors"));
    // Changes the type as a user would, past the helpers: Qt's list counts from 0, so its entry 0
    // must be reported as 1.
    dialog.selectNameFilter(dialog.nameFilters()[0]);
    EXPECT_EQ(GetFilterIndex(dialog), 1);
    EXPECT_EQ(GetFilterExt(dialog), QStringLiteral("ico"));
}

// Stands in for the desktop when a link is opened. Qt calls the slot by its name, which needs
// Q_OBJECT and so the moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

TEST(ShowHelp, OpensHtmlThroughTheDesktopElseSaysThereIsNone)
{
    test::EnsureGuiApp();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString help = dir.filePath(QStringLiteral("glintmark.html"));
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body>help</body></html>");
    file.close();

    int boxes = 0;
    // Answers in place of a user and counts the boxes, so the test can tell that none came up when
    // the help file was there.
    const TDialogRunner runner = [&](QDialog& dialog) {
        ++boxes;
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box) {
            EXPECT_EQ(box->text(), QStringLiteral("Help is not implemented"));
        }
        return int(QMessageBox::Ok);
    };
    ShowHelpFile(help, runner);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(help));
    EXPECT_EQ(boxes, 0);

    // No help file and no readme beside the test program: the message box.
    ShowHelpFile(dir.filePath(QStringLiteral("missing.html")), runner);
    // Still the one link from the first call: a missing file must not be handed to the desktop.
    EXPECT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(boxes, 1);
    // The handler is registered for the whole process, while the catcher is a local of this test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

} // namespace
} // namespace glint

#include "windowutils_test.moc"
