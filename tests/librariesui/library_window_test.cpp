// The library windows on real files written by the library writers: the grid shows what an
// outside tool lists, the Display actions change the layout, busy windows refuse a second
// operation and closing, linked editors close first and write their edits back, and the mouse
// and keys select and reorder items.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_add_window.h"
#include "libraries/librarywindow_commands.h"
#include "libraries/librarygrid.h"

#include "canvas/pixelcanvas_widget.h"
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_files.h"
#include "iconformats/icon.h"
#include "iconformats/cursorlibrary.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/GuiApp.h"
#include "support/Oracle.h"
#include "support/QtPrint.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace glint {
namespace {

// An item of 32-bit images of the sides, each filled with its own colour.
std::unique_ptr<TIcon> MakeItem(std::initializer_list<int> sides, uint32_t colour)
{
    // The sides become the item's images in the order given, so {16, 32, 48} makes an item of
    // three images.
    auto icon = std::make_unique<TIcon>();
    for (int side : sides) {
        TBitmap b(side, side, pf32bit);
        // Each row is written as whole 32-bit pixels. The colour gets a full alpha byte, so
        // 0x00FF00 is stored as 0xFF00FF00 and the image is opaque.
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = 0xFF000000u | colour;
        icon->Images().AddBitmap(b, nullptr);
    }
    return icon;
}

// The names of the resources of a type that wrestool lists, in its order.
QStringList WrestoolNames(const QString& path, int type)
{
    QByteArray out;
    EXPECT_TRUE(test::RunOracle(QStringLiteral("wrestool"), {QStringLiteral("-l"), path}, "icoutils", &out));
    QStringList names;
    for (const QString& line : QString::fromLatin1(out).split(QLatin1Char('\n'))) {
        // The blank after the number matters: without it, a search for type 1 would also take the
        // lines of types 12 and 14.
        if (!line.contains(QStringLiteral("--type=%1 ").arg(type)))
            continue;
        // The name starts 7 characters further on, the length of "--name=", and ends at the next
        // blank.
        const int at = line.indexOf(QStringLiteral("--name="));
        QString name = line.mid(at + 7).section(QLatin1Char(' '), 0, 0);
        // Names that the tool prints in quotes lose them: 'ALPHA' becomes ALPHA.
        names << name.remove(QLatin1Char('\''));
    }
    return names;
}

// Every test starts with two files written by the library writers: lib.icl with four icon items
// and cur.cl with two cursors. Tests open them through the main window as a user would, run the
// idle pass by hand where actions or status texts have to catch up, and aim the mouse by the
// grid's own geometry.
class LibraryWindow : public test::LibraryWindowTest {
protected:
    void SetUp() override
    {
        LibraryWindowTest::SetUp();

        // The items differ in colour and in number of images (3, 1, 2 and 1), and their names are
        // not in alphabetical order, so tests can tell them apart by picture, count or position.
        TIconLibrary icl;
        icl.Icons.AddIcon(QStringLiteral("ALPHA"), MakeItem({16, 32, 48}, 0xFF0000));
        icl.Icons.AddIcon(QStringLiteral("BETA"), MakeItem({32}, 0x00FF00));
        icl.Icons.AddIcon(QStringLiteral("GAMMA"), MakeItem({16, 48}, 0x0000FF));
        icl.Icons.AddIcon(QStringLiteral("DELTA"), MakeItem({32}, 0x808080));
        icl.Write32BitFile(Path("lib.icl"));
        TCursorLibrary cl;
        cl.Cursors.AddIcon(QStringLiteral("ARROW"), MakeItem({32}, 0x123456));
        cl.Cursors.AddIcon(QStringLiteral("HAND"), MakeItem({32}, 0x654321));
        // The cursor library is written in the 16-bit format, which gives the reader tests a
        // second kind of file.
        cl.SaveToFile16(Path("cur.cl"));
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Pending events run before the window is returned, so its layout is done when a test asks for
    // positions. A document of another class gives null, which the callers check.
    TLibraryWindow* Open(const QString& name)
    {
        auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(Path(name)));
        QCoreApplication::processEvents();
        return lib;
    }
    // Runs the idle pass at once. Action states and status panels are refreshed there, so a test
    // calls this before it reads them.
    void Idle() { main->UpdateUIOnIdle(); }
    QString Panel(int i) const { return main->StatusPanel(i)->text(); }
    // A click on item i, as the user selects it; the idle pass has run before and after.
    void ClickItem(TLibraryWindow& lib, int i)
    {
        Idle();
        QTest::mouseClick(lib.Grid().viewport(), Qt::LeftButton, {}, ImagePoint(lib.Grid(), i));
        QCoreApplication::processEvents();
        Idle();
    }
    // The viewport point of item i's image box.
    static QPoint ImagePoint(const TLibraryGrid& grid, int i)
    {
        // The geometry counts from the top of the content, while mouse events need viewport
        // coordinates; FromContent converts between them. The 3 pixels move the point off the
        // box's edge to its inside.
        const TPoint o = grid.Geometry.CellOrigin(i);
        return grid.FromContent(QPoint(o.X + grid.Geometry.ImageRect.Left + 3, o.Y + grid.Geometry.ImageRect.Top + 3));
    }

    QTemporaryDir dir_;
};

TEST_F(LibraryWindow, IconLibraryShowsWhatWrestoolLists)
{
    // The tool lists one name for each group, not for each image: 4 names, although the items hold
    // 3 + 1 + 2 + 1 = 7 images.
    const QStringList listed = WrestoolNames(Path("lib.icl"), 14);
    ASSERT_EQ(listed.size(), 4) << listed.join(',').toStdString();
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Kind(), TDocumentKind::IconLibrary);
    EXPECT_EQ(lib->Caption(), QStringLiteral("lib.icl"));
    EXPECT_FALSE(lib->GetModified());
    // The names are compared in upper case and sorted, so neither letter case nor the order in
    // which the tool lists them counts.
    QStringList upper;
    for (const QString& n : Names(*lib))
        upper << n.toUpper();
    QStringList sortedListed = listed, sortedUpper = upper;
    sortedListed.sort();
    sortedUpper.sort();
    EXPECT_EQ(sortedUpper, sortedListed);
    // ALPHA was written with three sizes, and all three must be read back as one item.
    EXPECT_EQ(lib->Items().GetIcon(lib->Items().IndexOfName(QStringLiteral("ALPHA")))->Images().Count(), 3);
    // Activation marks the first item selected; the status shows it.
    Idle();
    EXPECT_EQ(Selected(*lib), (std::vector<int>{0}));
    EXPECT_EQ(Panel(2), QStringLiteral("1 of 4"));
    // The file's path and the position in it are kept for each item, here for the last one.
    EXPECT_EQ(lib->Sources.SourceName(3), Path("lib.icl"));
    EXPECT_EQ(lib->Sources.IndexOf(3), 3);

    // The image boxes show the items' pictures over the grid colour.
    for (int i = 0; i < lib->Items().Count(); ++i)
        lib->Items().GetIcon(i)->Selected = false;
    TLibraryGrid& grid = lib->Grid();
    // Selected was changed directly on the items above, which the grid is not told of, so it has
    // to be asked for a new picture before the grab.
    grid.InvalidateGrid();
    const QImage shot = grid.viewport()->grab().toImage();
    const TRect& box = grid.Geometry.ImageRect;
    // The middle of an item's image box in viewport coordinates, found by name so that the order
    // of the items does not matter.
    auto centre = [&](const char* name) {
        const TPoint o = grid.Geometry.CellOrigin(lib->Items().IndexOfName(QString::fromLatin1(name)));
        return grid.FromContent(QPoint(o.X + (box.Left + box.Right) / 2, o.Y + (box.Top + box.Bottom) / 2));
    };
    EXPECT_EQ(QColor(shot.pixel(centre("BETA"))), QColor(0, 255, 0));
    EXPECT_EQ(QColor(shot.pixel(centre("DELTA"))), QColor(0x80, 0x80, 0x80));
    // The 32 px image is not enlarged: the 48 px box keeps the grid colour around it.
    EXPECT_EQ(QColor(shot.pixel(centre("DELTA") - QPoint(0, 24 - 1))), QColor(0x33, 0x33, 0x33));
}

// Captions are laid out once per name; a new font lays them out again.
TEST_F(LibraryWindow, CaptionsFollowTheGridFont)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    // Without captions on show a change of font would alter nothing, so this has to hold first.
    ASSERT_TRUE(grid.View.ShowCaptions);
    const QImage before = grid.viewport()->grab().toImage();
    QFont large = grid.font();
    // QFontInfo gives the size really used; the font's own pixelSize is -1 when the font was set
    // in points.
    large.setPixelSize(QFontInfo(large).pixelSize() + 5);
    grid.setFont(large);
    const QImage after = grid.viewport()->grab().toImage();
    // Drops what is cached and paints from scratch. If the picture after the font change equals
    // this one, no old caption layout survived.
    grid.DropImageCache();
    const QImage fresh = grid.viewport()->grab().toImage();
    EXPECT_FALSE(after == before);
    EXPECT_TRUE(after == fresh);
}

// A repaint of part of the grid fills all of that part: pictures start as a colour the grid never
// shows, and every part repainted alone matches the whole picture there.
TEST_F(LibraryWindow, PartialRepaintsCoverTheirWholeArea)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    // One item is selected, so its selection colours are part of the comparison too.
    grid.SelectOnly(1);
    QWidget* view = grid.viewport();
    const QColor unpainted(0xFF, 0x00, 0xFF);
    // Paints only the given region into a picture filled with the marker colour, so a pixel the
    // grid leaves out keeps that colour.
    auto render = [&](const QRegion& region) {
        QImage image(view->size(), QImage::Format_RGB32);
        image.fill(unpainted);
        // The region lands at the offset given, so at its own place.
        view->render(&image, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
        return image;
    };
    // The full picture is the reference, and it is first checked to hold no marker colour.
    // Otherwise a gap present in both pictures would compare as equal.
    const QImage whole = render(QRegion(view->rect()));
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            ASSERT_NE(QColor(whole.pixel(x, y)), unpainted) << x << "," << y;
    const TGridGeometry& g = grid.Geometry;
    // ImagePoint lies 3 pixels inside the box, so taking 3 off each way gives back the corner.
    const QRect box = QRect(ImagePoint(grid, 0) - QPoint(3, 3), QSize(g.ImageWidth, g.ImageHeight));
    const QRect parts[] = {
        box.adjusted(5, 5, -5, -5),                              // inside one image box
        QRect(box.center(), QSize(g.ColWidth, g.RowHeight)),    // across boxes, captions, rows
        QRect(0, box.bottom() - 2, view->width(), 9),            // the boxes' lower edge, the caption tops
        QRect(g.ColCount * g.ColWidth - 3, 0, 40, view->height()), // the right margin
        QRect(0, g.RowHeight + 2, view->width(), 30),             // below the last row
    };
    // Each part is painted into a new picture, so nothing painted for one part can cover a gap in
    // another. Pixels of a part that reach outside the viewport are skipped.
    for (const QRect& part : parts) {
        const QImage painted = render(QRegion(part));
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x)
                if (view->rect().contains(x, y))
                    ASSERT_EQ(QColor(painted.pixel(x, y)), QColor(whole.pixel(x, y)))
                        << x << "," << y << " in " << part.x() << "," << part.y() << " " << part.width() << "x"
                        << part.height();
    }
}

TEST_F(LibraryWindow, CursorLibraryOpensInItsOwnWindow)
{
    // The outside tool confirms that the file has two cursor groups before the window is asked to
    // show them.
    const QStringList listed = WrestoolNames(Path("cur.cl"), 12);
    ASSERT_EQ(listed.size(), 2) << listed.join(',').toStdString();
    TLibraryWindow* lib = Open(QStringLiteral("cur.cl"));
    ASSERT_TRUE(lib);
    EXPECT_EQ(lib->Kind(), TDocumentKind::CursorLibrary);
    EXPECT_EQ(lib->Items().Count(), 2);
    // Cursor libraries carry an object name of their own, although the class is the same as for
    // icons.
    EXPECT_EQ(lib->objectName(), QStringLiteral("fmCLib"));
    EXPECT_EQ(lib->Items().GetIcon(0)->Images().Count(), 1);
}

// A file's window kind must follow from its content. Each file is read twice, once directly by the
// library reader and once through the window, and the two must agree in names, number of images
// and pixels.
TEST_F(LibraryWindow, ModulesOpenInTheWindowOfTheirKindWithWhatTheirReadersRead)
{
    // A 32-bit module with cursor groups only.
    TPEResourceModule module;
    // The module starts with nothing but an empty resource section, so the groups added next are
    // its only content and no icon can decide its kind.
    module.InitEmptyImage(QStringLiteral(".rsrc"));
    for (const char* name : {"ARROW", "HAND"})
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TCursorGroupResourceDetails>(), &module, 1033, name);
    SaveBytesToFile(Path("cur32.dll"), module.Encode());
    struct Row {
        const char* file;
        TDocumentKind kind;
    } rows[] = {
        {"lib.icl", TDocumentKind::IconLibrary},
        {"cur32.dll", TDocumentKind::CursorLibrary},
        {"cur.cl", TDocumentKind::CursorLibrary},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const QString path = Path(QString::fromLatin1(row.file));
        TIconLibrary icons;
        TCursorLibrary cursors;
        // Both libraries are declared, and the reference takes the list of the one that fits the
        // row. The other stays empty.
        const TIconList& read = row.kind == TDocumentKind::IconLibrary ? icons.Icons : cursors.Cursors;
        if (row.kind == TDocumentKind::IconLibrary)
            ASSERT_TRUE(icons.LoadFromFile(path));
        else
            ASSERT_TRUE(cursors.LoadFromFile(path));
        TLibraryWindow* lib = Open(QString::fromLatin1(row.file));
        ASSERT_TRUE(lib);
        EXPECT_EQ(lib->Kind(), row.kind);
        QStringList names;
        for (int i = 0; i < read.Count(); ++i)
            names << read.Name(i);
        // A fatal check, because the loop below uses the same index in both lists.
        ASSERT_EQ(Names(*lib), names);
        for (int i = 0; i < read.Count(); ++i) {
            const TIconImageList& shown = lib->Items().GetIcon(i)->Images();
            // The number of images must agree before they are compared pair by pair, or the loop
            // could run past the shorter list.
            ASSERT_EQ(shown.Count(), read.GetIcon(i)->Images().Count()) << i;
            for (int k = 0; k < shown.Count(); ++k)
                EXPECT_TRUE(shown[k]->IsSameImage(*read.GetIcon(i)->Images()[k])) << i << " " << k;
        }
    }
}

// Each command is checked in up to three places: the grid's geometry or view, the check mark of
// its action, and the stored settings.
TEST_F(LibraryWindow, DisplayActionsChangeLayoutAndChecks)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    main->Action(QStringLiteral("aDisplayIcon16"))->trigger();
    // The check marks follow in the idle pass, so they are read only after it.
    Idle();
    EXPECT_EQ(grid.Geometry.ImageWidth, 16);
    EXPECT_TRUE(main->Action(QStringLiteral("aDisplayIcon16"))->isChecked());
    EXPECT_FALSE(main->Action(QStringLiteral("aDisplayIcon48"))->isChecked());
    // The choice also goes to the settings and not only to this window's grid.
    EXPECT_EQ(test::AppSettings().IconGrid.grIconSize, 16);

    // The height with captions is kept, so the row can be shown to shrink once they are off.
    const int withCaptions = grid.Geometry.RowHeight;
    ASSERT_GT(grid.Geometry.CaptionHeight, 0);
    main->Action(QStringLiteral("aDisplayIconCaptions"))->trigger();
    Idle();
    EXPECT_EQ(grid.Geometry.CaptionHeight, 0);
    EXPECT_LT(grid.Geometry.RowHeight, withCaptions);
    EXPECT_FALSE(main->Action(QStringLiteral("aDisplayIconCaptions"))->isChecked());

    main->Action(QStringLiteral("aDisplayIconWinSize"))->trigger();
    Idle();
    // This view is no size in pixels: it is kept as the special value -2.
    EXPECT_EQ(grid.View.ViewSize, -2);
    EXPECT_TRUE(main->Action(QStringLiteral("aDisplayIconWinSize"))->isChecked());
    main->Action(QStringLiteral("aDisplayIcon8BPP"))->trigger();
    // The number in the command's name is not the depth it sets: aDisplayIcon8BPP gives 16.
    EXPECT_EQ(grid.View.ViewBitDepth, 16);
    // Undoes all of the changes above at once: size, captions and colour depth.
    main->Action(QStringLiteral("aDisplayDefault"))->trigger();
    Idle();
    EXPECT_EQ(grid.View.ViewSize, 48);
    EXPECT_TRUE(grid.View.ShowCaptions);
    EXPECT_TRUE(grid.View.ShowFormats);
    EXPECT_TRUE(main->Action(QStringLiteral("aDisplayIcon48"))->isChecked());
    EXPECT_TRUE(main->Action(QStringLiteral("aDisplayIcon32bpp"))->isChecked());
    // Paint once at every view (the image boxes are drawn into the cache).
    grid.viewport()->repaint();
    // Painting fills the cache, so a size above zero shows that the items were drawn through it.
    EXPECT_GT(grid.ImageCacheBytes(), 0);
}

// While an operation object lives, its window counts as busy. The test covers what is refused
// meanwhile, the wording for each kind of window, and the release when the object goes out of
// scope.
TEST_F(LibraryWindow, BusyWindowsRefuseASecondOperationAndClosing)
{
    TLibraryWindow* icons = Open(QStringLiteral("lib.icl"));
    TLibraryWindow* cursors = Open(QStringLiteral("cur.cl"));
    ASSERT_TRUE(icons && cursors);
    struct Case {
        TLibraryWindow* lib;
        // The two texts are those for a refused command and for a refused close. The icon window
        // words them differently, while the cursor window uses one text for both.
        QString busy, closing;
    };
    const Case cases[] = {
        {icons, "Continuous process is running. Wait until finish or terminate it",
         "Process in progress. Press Esc to Stop"},
        {cursors, "Continuous process is running. Wait until finish or press ESC to terminate it",
         "Continuous process is running. Wait until finish or press ESC to terminate it"},
    };
    for (const Case& c : cases) {
        // Cancel is the answer to anything asked, so no question can let the window close.
        c.lib->DialogRunner = [](QDialog&) { return int(QMessageBox::Cancel); };
        c.lib->ShowAndActivate();
        Idle();
        // The loop uses the same lists for both windows, so each case starts with empty ones.
        errors.clear();
        messages.clear();
        {
            // The inner block sets the operation's lifetime: the window is busy from here to the
            // closing brace.
            TLibraryWindow::TLongOperation operation(*c.lib, false);
            EXPECT_TRUE(c.lib->Operations().Busy());
            EXPECT_FALSE(c.lib->Grid().isEnabled());
            // Guard passes an exception to the handler, which is how each refused command adds its
            // line to errors. Two commands give the same line twice.
            Guard([&] { c.lib->ItemCommands().DuplicateItem(); })();
            Guard([&] { c.lib->ItemCommands().SortItems(1); })();
            EXPECT_EQ(errors, QStringList({c.busy, c.busy}));
            // The item count proves that the duplicate was refused and not merely complained
            // about.
            EXPECT_EQ(c.lib->Items().Count(), c.lib == icons ? 4 : 2);
            EXPECT_FALSE(c.lib->CloseDocument());
            EXPECT_EQ(messages, QStringList({c.closing}));
            // A second operation fails in its constructor, so its destructor never runs. A layout
            // already frozen by then would stay frozen, which the next line rules out.
            EXPECT_THROW(TLibraryWindow::TLongOperation(*c.lib, true), Exception);
            EXPECT_FALSE(GridLayoutFrozen[c.lib->Info().Index]) << "a refused scan leaves the layout free";
        }
        // After the block the first operation has released the window, and the grid takes input
        // again.
        EXPECT_FALSE(c.lib->Operations().Busy());
        EXPECT_TRUE(c.lib->Grid().isEnabled());
    }
}

// An operation has to clean up the window it was started on, not the one that is active when it
// ends.
TEST_F(LibraryWindow, FailureInAnInactiveTabLeavesItsWindowUsable)
{
    TLibraryWindow* first = Open(QStringLiteral("lib.icl"));
    TLibraryWindow* second = Open(QStringLiteral("cur.cl"));
    ASSERT_TRUE(first && second);
    first->ShowAndActivate();
    Guard([&] {
        // This object is destroyed while the exception unwinds, at a time when the other tab is in
        // front.
        TLibraryWindow::TLongOperation scan(*first, true);
        second->ShowAndActivate(); // the user switched tabs meanwhile
        throw Exception(QStringLiteral("broken file"));
    })();
    EXPECT_EQ(errors, QStringList({"broken file"}));
    EXPECT_FALSE(first->Operations().Busy());
    EXPECT_TRUE(first->Grid().isEnabled());
    // The operation was a scan, so a layout frozen for it must be free again after the failure.
    EXPECT_FALSE(GridLayoutFrozen[0]);
    // A window still marked busy would refuse to close, so this shows that it can be used as
    // before.
    EXPECT_TRUE(first->CloseDocument());
}

// An editor whose close question is always answered with Cancel.
class TCancellingIcon : public TIconWindow {
public:
    TCancellingIcon() : TIconWindow(test::AppSettings()) {}
    bool CloseQuery() override { return false; }
};

TEST_F(LibraryWindow, LinkedEditorThatCancelsKeepsBothWindows)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    // The library has changes, so on closing it would ask its own question. That makes it visible
    // whether the question comes before or after the editors are closed.
    lib->SetModified(true);
    QStringList asked;
    lib->DialogRunner = [&](QDialog& d) {
        asked << d.objectName();
        return int(QMessageBox::No);
    };
    auto* editor = new TCancellingIcon;
    // Links the editor to item 1, BETA, which the caption checked below also names.
    editor->Files().OpenFromLibrary(lib, 1);
    editor->ShowAndActivate();
    EXPECT_EQ(editor->Caption(), QStringLiteral("BETA, library lib.icl"));
    // The library closes its editors first. As this one refuses, the close is given up before
    // anything is destroyed: neither window is dying and nothing was asked.
    EXPECT_FALSE(lib->CloseDocument());
    EXPECT_FALSE(lib->IsDying());
    EXPECT_FALSE(editor->IsDying());
    EXPECT_TRUE(asked.isEmpty()) << "the library's own question waits for its editors";
    // Every normal way of closing goes through the refusing CloseQuery, so the editor is deleted
    // directly.
    delete editor;
    // With no editor left, the library asks its question once, and the answer No lets it close.
    EXPECT_TRUE(lib->CloseDocument());
    EXPECT_EQ(asked, QStringList({"LibraryQuestion"}));
}

// The editor and the library must give the same answer for one item. The item comes from the
// second adding of the same file, so its position in the library differs from its position in the
// file.
TEST_F(LibraryWindow, IconEditorPropertiesNameTheFileAnItemCameFrom)
{
    // A new library fed lib.icl twice: its items 4 to 7 are that file's items 0 to 3.
    ASSERT_TRUE(main->CreateDocument(QStringLiteral("aFileNewIconLib")));
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    QStringList failures;
    // The same file is added twice, giving 4 + 4 = 8 items. This goes past the menu, so the layout
    // is brought up to date below.
    lib->Files().AddFileToLibrary(Path("lib.icl"), QString(), &failures, true, false, 0);
    lib->Files().AddFileToLibrary(Path("lib.icl"), QString(), &failures, true, false, 0);
    ASSERT_EQ(lib->Items().Count(), 8);
    lib->Grid().Relayout();
    QCoreApplication::processEvents();
    // Item 6 lies in the second set, where 6 - 4 = 2 is its position in lib.icl. The dialog must
    // show 2.
    const int index = 6;
    TLibraryGrid& grid = lib->Grid();
    grid.SelectOnly(index);
    Idle();
    main->Action(QStringLiteral("aLibEditIcon"))->trigger();
    QCoreApplication::processEvents();
    auto* editor = dynamic_cast<TIconEditorWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(editor);
    // The editor points to the library's own item, not to a copy; this link is what lets it look
    // up the source.
    ASSERT_EQ(editor->Document().LibraryItem, lib->Items().GetIcon(index));

    // What a properties dialog shows: source, index, name and whether the name can change.
    struct Shown {
        QString source, index, name;
        bool editable = false;
    };
    // Makes a runner that copies the dialog's fields into the given record. It keeps a reference,
    // so the record has to live as long as the runner may be called. Rejected closes the dialog
    // without a change.
    const auto watch = [](Shown& shown) {
        return [&shown](QDialog& d) {
            shown.source = d.findChild<QLineEdit*>(QStringLiteral("edSourceName"))->text();
            shown.index = d.findChild<QLineEdit*>(QStringLiteral("edIndex"))->text();
            shown.name = d.findChild<QLineEdit*>(QStringLiteral("edName"))->text();
            shown.editable = d.findChild<QLineEdit*>(QStringLiteral("edName"))->isEnabled();
            return int(QDialog::Rejected);
        };
    };
    Shown fromEditor, fromLibrary;
    editor->DialogRunner = watch(fromEditor);
    // The editor has just become the active document, and the idle pass brings the actions in line
    // with it before one is triggered.
    Idle();
    main->Action(QStringLiteral("aFileProps"))->trigger();
    EXPECT_EQ(fromEditor.source, Path("lib.icl"));
    EXPECT_EQ(fromEditor.index, QStringLiteral("2"));
    EXPECT_EQ(fromEditor.name, lib->Items().Name(index));
    EXPECT_TRUE(fromEditor.editable);

    // The library's own properties of that item say the same.
    lib->DialogRunner = watch(fromLibrary);
    // The library is brought to the front first, because the command acts on the active document.
    lib->ShowAndActivate();
    grid.SelectOnly(index);
    Idle();
    main->Action(QStringLiteral("mnLibIconProps"))->trigger();
    EXPECT_EQ(fromLibrary.source, fromEditor.source);
    EXPECT_EQ(fromLibrary.index, fromEditor.index);
    EXPECT_EQ(fromLibrary.name, fromEditor.name);
    // Clears the mark left by the two adds, so that closing the window has no changes to ask
    // about.
    lib->SetModified(false);
}

TEST_F(LibraryWindow, DoubleClickEditsOnceAndSaveWritesTheItemBack)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    const int index = lib->Items().IndexOfName(QStringLiteral("BETA"));
    // The address of the item is kept: Save has to change this same object, not put another in its
    // place.
    TIcon* item = lib->Items().GetIcon(index);
    // The grid tells a double click by the time between two presses on an item, so two quick
    // clicks are enough. One editor must open.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, ImagePoint(grid, index));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, ImagePoint(grid, index));
    QCoreApplication::processEvents();
    ASSERT_EQ(EditorCount(), 1);
    // Two more requests to edit the same item, by the action and by a direct call, must find the
    // open editor and not make another.
    main->Action(QStringLiteral("aLibEditIcon"))->trigger();
    lib->ShowAndActivate();
    lib->EditItem();
    EXPECT_EQ(EditorCount(), 1) << "the item's editor comes to the front";

    // The editor is looked up among all documents, because the library has just been brought to
    // the front.
    TIconEditorWindow* editor = nullptr;
    for (int i = 0; i < main->GetDocumentCount(); ++i)
        if (auto* e = dynamic_cast<TIconEditorWindow*>(main->GetDocument(i)))
            editor = e;
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->Document().LibraryItem, item);
    editor->ShowAndActivate();
    editor->resize(700, 600);
    QCoreApplication::processEvents();
    // The caption of the save action depends on the active document, so it is read only after an
    // idle pass.
    main->UpdateUIOnIdle();
    EXPECT_EQ(main->Action(QStringLiteral("aFileSave"))->text(), QStringLiteral("&Update"))
        << "an item's editor updates the library";
    TPixelCanvas& box = editor->Canvas().Box();
    box.SetMode(tmPencil); // a pencil stroke (editors start with the selector)
    // Image pixels 5,5 and 20,5 are turned into positions in the view. One pixel more each way
    // keeps the mouse inside the enlarged image pixel and off its border.
    const TPoint a = box.Viewport().ImageToClient(5, 5), b = box.Viewport().ImageToClient(20, 5);
    QTest::mousePress(editor->Canvas().viewport(), Qt::LeftButton, {}, QPoint(a.X + 1, a.Y + 1));
    QTest::mouseMove(editor->Canvas().viewport(), QPoint(b.X + 1, b.Y + 1));
    QTest::mouseRelease(editor->Canvas().viewport(), Qt::LeftButton, {}, QPoint(b.X + 1, b.Y + 1));
    ASSERT_TRUE(editor->GetModified());
    // A copy from before saving, to prove later that the item really changed.
    TIcon original;
    original.Assign(item);
    // The stroke is only in the editor so far; the library must not count as changed until Save.
    EXPECT_FALSE(lib->GetModified());
    ASSERT_TRUE(editor->Save());
    EXPECT_TRUE(lib->GetModified());
    EXPECT_FALSE(editor->GetModified());
    ASSERT_EQ(item->Images().Count(), editor->Icon().Images().Count());
    for (int i = 0; i < item->Images().Count(); ++i)
        EXPECT_TRUE(item->Images()[i]->IsSameImage(*editor->Icon().Images()[i])) << "image " << i;
    // The loop above would also pass if the stroke had been lost on both sides, so the item is
    // compared with its old state too.
    EXPECT_FALSE(item->Images()[0]->IsSameImage(*original.Images()[0])) << "the stroke is in the library's item";
}

// Goes through selection, dragging, the rubber band and the keys in one sequence, where each step
// starts from the selection the last one left.
TEST_F(LibraryWindow, MouseSelectsAndDragReorders)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    TLibraryGrid& grid = lib->Grid();
    QWidget* view = grid.viewport();
    // The order of names before any drag, from which the expected order is built.
    const QStringList before = Names(*lib);
    QTest::mouseClick(view, Qt::LeftButton, {}, ImagePoint(grid, 1));
    EXPECT_EQ(Selected(*lib), (std::vector<int>{1}));
    EXPECT_EQ(grid.GetCurrentIndex(), 1);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, ImagePoint(grid, 3));
    EXPECT_EQ(Selected(*lib), (std::vector<int>{1, 3}));
    EXPECT_EQ(grid.GetCurrentIndex(), 1) << "Ctrl+click keeps the current cell";
    Idle();
    EXPECT_EQ(Panel(1), QStringLiteral("Selected 2"));
    // A press on the selection released without moving keeps only that item.
    // The grid tells a double click by the time between presses: this wait is the least gap, which a
    // busy machine only lengthens.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    // Items 1 and 3 are selected and the click falls on 3. The press must keep both, since it
    // could begin a drag, and the release without a move then narrows the selection to 3.
    QTest::mouseClick(view, Qt::LeftButton, {}, ImagePoint(grid, 3));
    EXPECT_EQ(Selected(*lib), (std::vector<int>{3}));
    // Shift selects the range between the current item 3 and the clicked item 1, both included.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, ImagePoint(grid, 1));
    EXPECT_EQ(Selected(*lib), (std::vector<int>{1, 2, 3}));

    // Drag items 1 and 3 onto item 0: they go before it.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    Selected(*lib);
    // Ctrl on a selected item takes it out again, which leaves 1 and 3: a selection with a gap, so
    // the drag has to gather its items.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, ImagePoint(grid, 2));
    ASSERT_EQ(Selected(*lib), (std::vector<int>{1, 3}));
    // The press falls on a selected item, so the whole selection is taken along. The first move
    // starts the drag, and the second carries it to item 0.
    QTest::mousePress(view, Qt::LeftButton, {}, ImagePoint(grid, 3));
    QTest::mouseMove(view, ImagePoint(grid, 2));
    QTest::mouseMove(view, ImagePoint(grid, 0));
    EXPECT_TRUE(grid.Dragging());
    EXPECT_FALSE(grid.DropMarker().isNull());
    QTest::mouseRelease(view, Qt::LeftButton, {}, ImagePoint(grid, 0));
    // The dragged items keep their order among themselves, so 0, 1, 2, 3 becomes 1, 3, 0, 2.
    EXPECT_EQ(Names(*lib), QStringList({before[1], before[3], before[0], before[2]}));
    EXPECT_TRUE(lib->GetModified());
    EXPECT_EQ(lib->Sources.IndexOf(0), 1) << "sources travel with their items";

    // A rubber band from empty space right of the items over the first image box.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    // A point 2 pixels right of the last column: a press on an item would begin a drag and not a
    // band.
    const QPoint empty = grid.FromContent(QPoint(grid.Geometry.ColCount * grid.Geometry.ColWidth + 2, 4));
    QTest::mousePress(view, Qt::LeftButton, {}, empty);
    QTest::mouseMove(view, ImagePoint(grid, 0));
    EXPECT_TRUE(grid.RubberBandActive());
    QTest::mouseRelease(view, Qt::LeftButton, {}, ImagePoint(grid, 0));
    EXPECT_FALSE(grid.RubberBandActive());
    // Only the first box is sure to be touched, so the test asks for item 0 at the front and
    // leaves open which others the band took.
    EXPECT_FALSE(Selected(*lib).empty());
    EXPECT_EQ(Selected(*lib).front(), 0);

    // Keys: End, Shift+Left; letters do nothing.
    grid.setFocus();
    QTest::keyClick(view, Qt::Key_Home);
    QTest::keyClick(&grid, Qt::Key_End);
    // End goes to the last item and selects it alone.
    EXPECT_EQ(Selected(*lib), (std::vector<int>{3}));
    // Shift is pressed as a key of its own as well as given as a modifier, as on a real keyboard.
    QTest::keyPress(&grid, Qt::Key_Shift);
    QTest::keyClick(&grid, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyRelease(&grid, Qt::Key_Shift);
    // Shift+Left extends the selection from 3 to 2 instead of moving it.
    EXPECT_EQ(Selected(*lib), (std::vector<int>{2, 3}));
    QTest::keyClick(&grid, Qt::Key_A);
    EXPECT_EQ(Selected(*lib), (std::vector<int>{2, 3}));
}

// The commands of a menu of the main window and its sub-menus (skipping the one named skip).
QStringList MenuCommands(QMenu* menu, const QString& skip = QString())
{
    // Goes down into sub-menus by calling itself and passes skip on, so the named menu is left out
    // at any depth.
    QStringList names;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (action->menu()->objectName() != skip)
                names += MenuCommands(action->menu(), skip);
        } else if (!action->isSeparator() && !action->objectName().isEmpty()) {
            // Separators and actions without an object name are left out, because the name is what
            // the command table is searched by.
            names << action->objectName();
        }
    }
    return names;
}

TEST_F(LibraryWindow, EveryEffectsMenuCommandIsRegisteredByEachWindowThatDoesIt)
{
    // The palettes are the main window's own; the rest does something in every editor and, but
    // for Clear Mask (and Drop Shadow in a cursor library), in every library.
    const QStringList names = MenuCommands(main->Menu(QStringLiteral("mnEffects")), QStringLiteral("mnPal"));
    // Guards against an empty or mostly empty menu, for which the loop would pass without checking
    // anything.
    ASSERT_GT(names.size(), 25);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        for (TDocumentKind kind : {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation})
            EXPECT_TRUE(services.Commands.Find(kind, name));
        const bool clearMask = name == QStringLiteral("mnEffectsClearMask");
        // Compares presence with expectation, so the test fails both when a command is missing and
        // when one is registered where it should not be.
        EXPECT_EQ(services.Commands.Find(TDocumentKind::IconLibrary, name) != nullptr, !clearMask);
        EXPECT_EQ(services.Commands.Find(TDocumentKind::CursorLibrary, name) != nullptr,
                  !clearMask && name != QStringLiteral("mnEffectsDropShadow"));
    }
}

// Registration is checked against the command table, and the enabled state against the actions
// while first a cursor library and then an icon library is in front.
TEST_F(LibraryWindow, EveryLibraryMenuCommandIsRegisteredAndIconOnlyOnesOffInACursorLibrary)
{
    // Each command of the Library menu and its sub-menus does something in an icon library.
    const QStringList names = MenuCommands(main->Menu(QStringLiteral("mnLib")));
    ASSERT_GT(names.size(), 20);
    for (const QString& name : names)
        EXPECT_TRUE(services.Commands.Find(TDocumentKind::IconLibrary, name)) << name.toStdString();

    // The commands that only an icon library offers, spelled as the actions are named.
    const QStringList iconOnly = {QStringLiteral("mnLibAddAssotiated"), QStringLiteral("aLibFindInet"),
                                  QStringLiteral("alibDownload")};
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    main->Action(QStringLiteral("aFileNewCursorLib"))->trigger();
    QCoreApplication::processEvents();
    // The enabled states below mean something only if the new cursor library really is the active
    // document.
    ASSERT_EQ(main->ActiveChild->Kind(), TDocumentKind::CursorLibrary);
    Idle();
    for (const QString& name : iconOnly)
        EXPECT_FALSE(main->Action(name)->isEnabled()) << name.toStdString();
    // Folder search works for both kinds, so not everything has been switched off.
    EXPECT_TRUE(main->Action(QStringLiteral("aLibScanFolder"))->isEnabled());
    // The same actions come back when the icon library is in front again: the state follows the
    // active document and is worked out anew in each idle pass.
    lib->ShowAndActivate();
    Idle();
    for (const QString& name : iconOnly)
        EXPECT_TRUE(main->Action(name)->isEnabled()) << name.toStdString();
}

// Creates an item twice, with editing after creation switched off and then on, and counts the
// items and editors after each.
TEST_F(LibraryWindow, NewItemWithAndWithoutEditing)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    // With the choice of format switched off, the new item is made from the sizes and depth set
    // below, without a dialog.
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    test::AppSettings().Images.NewIconW = test::AppSettings().Images.NewIconH = 24;
    test::AppSettings().Images.NewIconBPP = 8;
    test::AppSettings().Program.EditIconAfterCreateInLibrary = false;
    main->Action(QStringLiteral("aLibNewIcon"))->trigger();
    ASSERT_EQ(lib->Items().Count(), 5);
    // The default name counts from one: the new item at position 4 is the fifth, so Icon5.
    EXPECT_EQ(lib->Items().Name(4), QStringLiteral("Icon5"));
    EXPECT_EQ(lib->Items().GetIcon(4)->Images()[0]->GetWidth(), 24);
    // The new item becomes the whole selection.
    EXPECT_EQ(Selected(*lib), (std::vector<int>{4}));
    EXPECT_EQ(EditorCount(), 0);
    EXPECT_TRUE(lib->GetModified());
    test::AppSettings().Program.EditIconAfterCreateInLibrary = true;
    lib->ShowAndActivate();
    main->Action(QStringLiteral("aLibNewIcon"))->trigger();
    // The count goes to 6 and one editor is open, the first new item having opened none.
    EXPECT_EQ(lib->Items().Count(), 6);
    EXPECT_EQ(EditorCount(), 1);
}

// One answer renames the whole selection, with %name% standing for each item's old name.
TEST_F(LibraryWindow, RenameThroughTheQuestion)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    lib->DialogRunner = [](QDialog& d) {
        auto* input = qobject_cast<QInputDialog*>(&d);
        // Any other dialog is turned down, so an unexpected question makes the names below fail to
        // change.
        if (!input)
            return int(QDialog::Rejected);
        EXPECT_EQ(input->windowTitle(), QStringLiteral("Rename Icons"));
        // The blanks at both ends must be cut off and the rest filled in for each item: ALPHA
        // becomes ALPHA_big, BETA becomes BETA_big.
        input->setTextValue(QStringLiteral("  %name%_big "));
        return int(QDialog::Accepted);
    };
    lib->SelectAll();
    // The old names are kept because the expected ones are built from them.
    const QStringList before = Names(*lib);
    main->Action(QStringLiteral("aLibRename"))->trigger();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lib->Items().Name(i), before[i] + QStringLiteral("_big"));
    EXPECT_TRUE(lib->GetModified());
}

// The image to save is the one of the size on display, the proposed file name is the item's name,
// and an outside tool reads the result.
TEST_F(LibraryWindow, SaveIconAsWritesTheImageOfTheGridsSize)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib && test::MainModule() && test::MainModule()->SaveIconDialog);
    // ALPHA holds 16, 32 and 48 pixel images, so with the grid at 32 the saved file shows which
    // one was taken.
    main->Action(QStringLiteral("aDisplayIcon32"))->trigger();
    lib->Grid().SelectOnly(lib->Items().IndexOfName(QStringLiteral("ALPHA")));
    test::AppSettings().Images.StoreSaveFileExt = false; // the dialog starts at its PNG entry
    test::MainModule()->SaveIconDialog->FilterIndex = 2;
    QString proposed;
    test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
        auto& fd = static_cast<QFileDialog&>(d);
        // The proposal has to be read first, since selectFile below replaces it.
        proposed = fd.selectedFiles().value(0);
        fd.setDirectory(dir_.path());
        // The chosen name has no extension, yet the file is looked for as picked.png: the
        // extension is added from the dialog's file type.
        fd.selectFile(QStringLiteral("picked"));
        d.accept();
        return fd.result();
    };
    main->Action(QStringLiteral("aFileSaveIconAs"))->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("ALPHA"))) << proposed.toStdString();
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%m %wx%h"), Path("picked.png")},
                                "imagemagick-6.q16", &out));
    // The format and size are read from the file itself, so a right name on wrong content would
    // fail.
    EXPECT_EQ(out.trimmed(), QByteArray("PNG 32x32"));
}

// Item names may hold characters that mean something in a path. The proposal must be one plain
// file name in the dialog's folder, whatever the item is called.
TEST_F(LibraryWindow, SaveIconAsProposesANameThatStaysInTheFolder)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib && test::MainModule() && test::MainModule()->SaveIconDialog);
    test::AppSettings().Images.StoreSaveFileExt = false;
    // The folder lies one level below the temporary one, so that a file written through ".." would
    // land where the last check looks.
    const QString out = dir_.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out));
    struct Case {
        const char* name;
        const char* written;
    };
    // Each character that could lead out of the folder or not fit a file name becomes one
    // underscore: in "../up/evil" the two dots and the slash give three, and the second slash
    // gives one, hence ___up_evil. The name ".." turns into two.
    const Case cases[] = {
        {"../up/evil", "___up_evil.png"},
        {"a:b*c?\\d", "a_b_c__d.png"},
        {"..", "__.png"},
    };
    const int item = lib->Items().IndexOfName(QStringLiteral("ALPHA"));
    lib->Grid().SelectOnly(item);
    for (const Case& c : cases) {
        // The name is set directly on the item, past any check that a rename dialog might make.
        lib->Items().SetName(item, QString::fromLatin1(c.name));
        // The folder of the dialog's last file; the proposed name is accepted as it stands.
        test::MainModule()->SaveIconDialog->FileName = out + QStringLiteral("/last");
        QString proposed;
        test::MainModule()->SaveIconDialog->Runner = [&](QDialog& d) {
            proposed = static_cast<QFileDialog&>(d).selectedFiles().value(0);
            d.accept();
            return int(QDialog::Accepted);
        };
        main->Action(QStringLiteral("aFileSaveIconAs"))->trigger();
        EXPECT_TRUE(errors.isEmpty()) << c.name << ": " << errors.join(',').toStdString();
        // The folder part of the proposal is compared, so a name with a slash left in it would
        // show up here.
        EXPECT_EQ(QFileInfo(proposed).absolutePath(), out) << c.name << ": " << proposed.toStdString();
        EXPECT_TRUE(QFileInfo(out + u'/' + QString::fromLatin1(c.written)).isFile()) << c.name;
    }
    // Three cases must give three files. Fewer would mean that one name overwrote another or was
    // written elsewhere.
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3) << QDir(out).entryList(QDir::Files).join(' ').toStdString();
    // No folder such as "up" may appear beside out.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList({"out"}));
}

// The status texts belong to the document in front, so the ones of a library must not remain when
// a new empty library is opened over it.
TEST_F(LibraryWindow, ANewEmptyLibraryShowsItsOwnStatus)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    // A click on the second item shows where it comes from.
    ClickItem(*lib, 1);
    ASSERT_TRUE(Panel(0).startsWith(Path("lib.icl"))) << Panel(0).toStdString();
    // The panel counts from one, so the item at index 1 is shown as 2.
    ASSERT_EQ(Panel(2), QStringLiteral("2 of 4"));
    for (const char* make : {"aFileNewIconLib", "aFileNewCursorLib"}) {
        main->Action(QString::fromLatin1(make))->trigger();
        QCoreApplication::processEvents();
        Idle();
        // An empty library has no item to name, so the first panel is cleared.
        EXPECT_EQ(Panel(0), QString()) << make;
        EXPECT_EQ(Panel(1), QStringLiteral("No icons")) << make;
        EXPECT_EQ(Panel(2), QStringLiteral("Amount 0")) << make;
    }
    // Back on the opened library: its own texts again.
    lib->ShowAndActivate();
    QCoreApplication::processEvents();
    Idle();
    EXPECT_TRUE(Panel(0).startsWith(Path("lib.icl"))) << Panel(0).toStdString();
    EXPECT_EQ(Panel(2), QStringLiteral("2 of 4"));
}

// Renaming the item panel 0 names, by Rename and by Icon Properties: the panel shows the new name.
TEST_F(LibraryWindow, RenamedItemIsNamedInTheStatusBar)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    // One click: a second on the same item would be a double click, which edits it.
    ClickItem(*lib, 1);
    // Panel 0 joins the source file and the item's name with a dash; the rename must change only
    // the part after it.
    ASSERT_EQ(Panel(0), Path("lib.icl") + QStringLiteral(" - BETA"));
    struct Case {
        const char* action;
        const char* name;
    };
    // Both ways of renaming act on the same item in turn, first through Rename and then through
    // its properties.
    for (const Case c : {Case{"aLibRename", "first"}, Case{"mnLibIconProps", "second"}}) {
        // One runner serves both commands: the question for a name is an input dialog, and the
        // properties dialog is known by its edName field.
        lib->DialogRunner = [&c](QDialog& d) {
            if (auto* input = qobject_cast<QInputDialog*>(&d))
                input->setTextValue(QString::fromLatin1(c.name));
            else if (auto* edit = d.findChild<QLineEdit*>(QStringLiteral("edName")))
                edit->setText(QString::fromLatin1(c.name));
            else
                return int(QDialog::Rejected);
            d.accept();
            return int(QDialog::Accepted);
        };
        main->Action(QString::fromLatin1(c.action))->trigger();
        QCoreApplication::processEvents();
        Idle();
        // The runner refers to c, which ends with this round, so it is removed before then.
        lib->DialogRunner = {};
        // The item and the panel are checked separately, so a failure tells whether the rename or
        // the refresh went wrong.
        EXPECT_EQ(lib->Items().Name(1), QString::fromLatin1(c.name)) << c.action;
        EXPECT_EQ(Panel(0), Path("lib.icl") + QStringLiteral(" - ") + QString::fromLatin1(c.name)) << c.action;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// Panel 0 names a library's item only while the library is the active tab: an editor entered by
// File > New or by its tab shows none.
TEST_F(LibraryWindow, AnEditorTabShowsNoLibraryItemInTheStatusBar)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    ClickItem(*lib, 1);
    // The library's text is kept so that the same one can be expected when its tab is in front
    // again.
    const QString item = Panel(0);
    ASSERT_TRUE(item.startsWith(Path("lib.icl"))) << item.toStdString();
    // Without this, creating an icon could stop at the question for its format.
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    main->Action(QStringLiteral("aFileNewIcon"))->trigger();
    QCoreApplication::processEvents();
    Idle();
    ASSERT_EQ(EditorCount(), 1);
    EXPECT_EQ(Panel(0), QString());
    QTabBar* tabs = main->findChild<QTabBar*>(QStringLiteral("pc"));
    ASSERT_TRUE(tabs);
    // The library was opened first and has tab 0; the new editor has tab 1.
    ASSERT_EQ(tabs->count(), 2);
    for (int tab : {0, 1}) {
        // The tab is really clicked, as the change of document by mouse may take another path than
        // File > New.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
        QCoreApplication::processEvents();
        Idle();
        EXPECT_EQ(Panel(0), tab == 0 ? item : QString()) << tab;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// Holds the texts of the actions in one table, so a changed caption or hint fails with the name of
// its command.
TEST_F(LibraryWindow, LibraryCommandsCarryTheirCaptionsAndHints)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib);
    Idle();
    struct Case {
        const char* name;
        const char* caption;
        const char* hint; // "Short|Long", one text for both, or null where only the caption is fixed
    };
    const Case cases[] = {
        {"aFileImportFiles", "Add File(s)...", "Add file(s)|Adds image(s) from the file(s)"},
        {"aFileNewIL", "New Image List...", "New image list|Creates a new image list"},
        {"mnFileOpenIL", "Open Image List...", "Import items from image list|Creates a new icon library from image list"},
        {"mnExport16bitdll", "16-bit DLL...", "Save as 16-bit DLL|Saves all icons into 16-bit DLL"},
        {"mnExportSingleImage", "Single &Image...", "Export into single image|Saves selected items into single image"},
        {"aLibScanFolder", "Find in &Folder...", "Find in folder|Finds icons in a folder including subfolders"},
        {"aLibScanComputer", "Find on Entire Computer...", "Find on all hard disks|Finds icons on all hard disks"},
        {"mnLibAddAssotiated", "Find &Associated", "Finds associated icons"},
        {"aLibFindInet", "Find on the Internet...", "Find on the Internet|Finds icons on the Internet"},
        {"alibDownload", "Download...", "Scan an Internet link|Scans an Internet link for icons"},
        {"aEditErase", "&Delete", "Delete|Deletes the selection"},
        {"aEditSelectAll", "Select &All", nullptr},
        {"mnEditInvertSelection", "&Invert Selection", nullptr},
        {"mnLibDeleteDups", "Delete Du&plicates", nullptr},
        {"aEditCopy", "&Copy", nullptr},
        {"aEditCut", "Cu&t", nullptr},
        {"aEditPaste", "&Paste", nullptr},
        {"mnLibLocatebyName", "by Name...", nullptr},
        {"mnLibLocateBySource", "by Source Name...", nullptr},
        {"aLibNewIcon", "&New Icon...", nullptr},
        {"aLibEditIcon", "&Edit Icon", nullptr},
        {"mnLibIconProps", "Icon Properties...", nullptr},
        {"aLibRename", "&Rename...", nullptr},
        {"mnLibCorrectNames", "C&orrect Names", nullptr},
        {"aLibCreateCopy", "&Duplicate", nullptr},
        {"mnLibSplitIcon", "Sp&lit Icon(s)", nullptr},
        {"mnLibCombineIcons", "Com&bine Icons", nullptr},
        {"aFileSaveIconAs", "Save Icon as...", nullptr},
        {"mnLibSortName", "by &Name", nullptr},
        {"mnLibSortNameAsNumber", "by Name &as Number", nullptr},
        {"mnLibSortCount", "by Image &Count", nullptr},
        {"mnLibSortSize", "by Image &Size", nullptr},
        {"mnLibSortColors", "by Color &Depth", nullptr},
        {"mnLibSortSource", "by Source Name", nullptr},
        {"mnLibSortBack", "&Backward", nullptr},
        {"aDisplayIcon16", "&16x16", nullptr},
        {"aDisplayIcon32", "&32x32", nullptr},
        {"aDisplayIcon48", "&48x48", nullptr},
        {"aDisplayIconCustom", "C&ustom Size", nullptr},
        {"aDisplayIconWinSize", "&Windows sizes", nullptr},
        {"aDisplayIcon1bpp", "&Monochrome", nullptr},
        {"aDisplayIcon4BPP", "16 Colors", nullptr},
        {"aDisplayIcon8BPP", "256 or More Colors", nullptr},
        {"aDisplayIcon32bpp", "True Color (32 bit)", nullptr},
        {"aDisplayIconCaptions", "Icon &Captions", nullptr},
        {"aDisplayIconFormats", "Icon &Formats", nullptr},
        {"aDisplayIconExact", "&Exact Formats", nullptr},
        {"aDisplayProportionally", "Store Proportions", nullptr},
        {"aDisplayEnlarge", "Enlarge Small Images", nullptr},
        {"aDisplayDefault", "Default View Settings", nullptr},
        {"aDisplayBGColor", "Background Color...", nullptr},
    };
    for (const Case& c : cases) {
        QAction* a = main->Action(QString::fromLatin1(c.name));
        // A misspelled or removed command stops the test here, before its action is used.
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption)) << c.name;
        if (!c.hint)
            continue;
        const QString hint = QString::fromLatin1(c.hint);
        // The bar parts the short text from the long one: "Add file(s)|Adds image(s) from the
        // file(s)" gives the first part as tool tip and the second as status tip. Without a bar
        // the position is -1, and the whole text serves as both, as for "Finds associated icons".
        const qsizetype bar = hint.indexOf(u'|');
        EXPECT_EQ(a->toolTip(), bar < 0 ? hint : hint.left(bar)) << c.name;
        EXPECT_EQ(a->statusTip(), bar < 0 ? hint : hint.mid(bar + 1)) << c.name;
    }
}

// The file dialog exists before its first use, so its model could watch folders the whole time.
// The test reads the model's option before, during and after one showing.
TEST_F(LibraryWindow, FileDialogsWatchTheirFoldersOnlyWhileShown)
{
    TLibraryWindow* lib = Open(QStringLiteral("lib.icl"));
    ASSERT_TRUE(lib && test::MainModule() && test::MainModule()->OpenIconDialog);
    // The model belongs to the file dialog and is found as its child; the same object is then
    // asked in all three states.
    auto* model = test::MainModule()->OpenIconDialog->findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->testOption(QFileSystemModel::DontWatchForChanges)) << "before the first use";
    bool watchedMeanwhile = false;
    test::MainModule()->OpenIconDialog->Runner = [&](QDialog& d) {
        // Read inside the runner, the only moment when the dialog counts as shown.
        watchedMeanwhile = !model->testOption(QFileSystemModel::DontWatchForChanges);
        auto& fd = static_cast<QFileDialog&>(d);
        // Moves the dialog to the test's folder before it is rejected, so the last check also
        // covers a dialog that changed folders while open.
        fd.setDirectory(dir_.path());
        d.reject();
        return int(QDialog::Rejected);
    };
    main->Action(QStringLiteral("aFileImportFiles"))->trigger();
    // If the runner had never been called, this would still be false, so it proves the showing as
    // well.
    EXPECT_TRUE(watchedMeanwhile);
    EXPECT_TRUE(model->testOption(QFileSystemModel::DontWatchForChanges)) << "after it closed";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(',').toStdString();
}

// A second idle pass changes no action: a rule that turned on what the active document does not
// register, only for the command table to turn it off again, woke the event loop on every pass.
TEST_F(LibraryWindow, IdlePassSettlesWithEveryKindOfDocument)
{
    // Keeps the format question from coming up when the icon and cursor documents are made below.
    test::AppSettings().Images.ChooseInitalImageFormat = false;
    // The actions are collected once, before any document is made, so each round watches the same
    // set.
    const QList<QAction*> actions = main->findChildren<QAction*>();
    // The empty name stands for the main window without a document; the other four each add one,
    // which becomes the active document.
    for (const char* make : {"", "aFileNewIcon", "aFileNewCursor", "aFileNewIconLib", "aFileNewCursorLib"}) {
        SCOPED_TRACE(make);
        if (*make)
            ASSERT_TRUE(main->CreateDocument(QString::fromLatin1(make)));
        // The first pass may change actions to suit the new document. Only the pass after it is
        // counted.
        main->UpdateUIOnIdle();
        int changes = 0;
        // The connections are kept so they can be cut after the pass. They write to changes, which
        // lives only for this round, and the next round must not count twice.
        std::vector<QMetaObject::Connection> watches;
        for (QAction* action : actions)
            watches.push_back(QObject::connect(action, &QAction::changed, [&changes] { ++changes; }));
        main->UpdateUIOnIdle();
        for (const auto& watch : watches)
            QObject::disconnect(watch);
        // Any change at all means that two rules disagree about an action, as a settled state
        // gives Qt nothing to report.
        EXPECT_EQ(changes, 0);
    }
}

} // namespace
} // namespace glint
