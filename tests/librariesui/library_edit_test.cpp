// The library window's commands over the selection: deleting (with the question and the items'
// editors), deleting duplicates, copy and paste through the real clipboard between both kinds,
// hostile clipboard bytes, drops on the tab and the find dialog.
#include "libraries/librarywindow.h"
#include "libraries/librarywindow_operations.h"
#include "libraries/librarywindow_commands.h"
#include "libraries/librarygrid.h"

#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_files.h"
#include "editors/iconeditor_list.h"
#include "foundation/clipboard.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/exception.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/model/settings.h"
#include "appbase/appstate.h"
#include "support/GuiApp.h"
#include "support/SolidIcon.h"
#include "support/TempHome.h"
#include "LibraryWindowTest.h"
#include "support/ProgramSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace glint {
namespace {

// Builds an icon with a single square image of one opaque colour. The colour is given as 0xRRGGBB
// and the alpha byte is added here, so 0x00FF00 is read back as pure green. The bitmap has 32 bits
// a pixel, which is what allows each scan line to be written as whole uint32_t values.
std::unique_ptr<TIcon> Item(uint32_t colour, int side = 32)
{
    auto icon = std::make_unique<TIcon>();
    TBitmap b(side, side, pf32bit);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            reinterpret_cast<uint32_t*>(b.ScanLine(y))[x] = 0xFF000000u | colour;
    icon->Images().AddBitmap(b, nullptr);
    return icon;
}

class LibraryEdit : public test::LibraryWindowTest {
protected:
    // The clipboard belongs to the whole application, so what an earlier test copied would still
    // be there to paste.
    void BeforeMainWindow() override { QGuiApplication::clipboard()->clear(); }
    // A new library window of the kind holding items named by the letters of names, each its
    // own colour unless colours says otherwise.
    TLibraryWindow* Make(TDocumentKind kind, const QString& names, std::vector<uint32_t> colours = {})
    {
        EXPECT_TRUE(main->CreateDocument(kind == TDocumentKind::IconLibrary ? QStringLiteral("aFileNewIconLib")
                                                                             : QStringLiteral("aFileNewCursorLib")));
        auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
        EXPECT_TRUE(lib && lib->Kind() == kind);
        if (!lib)
            return nullptr;
        // Items beyond the end of colours get greys that differ by position: 0x101010 for the
        // first, 0x202020 for the second and so on. Without this, items of a test that gives no
        // colours would be duplicates of each other.
        for (int i = 0; i < names.size(); ++i)
            lib->Items().AddIcon(names.mid(i, 1), Item(i < int(colours.size()) ? colours[size_t(i)] : 0x101010u * (i + 1)));
        // The items went straight into the list and not through a window command, so the grid has
        // to be laid out again before a test selects anything.
        lib->Grid().Relayout();
        // Comes after the items are added, so a later GetModified tells only of the command under
        // test.
        lib->SetModified(false);
        lib->DialogRunner = [this](QDialog& d) {
            asked << d.objectName();
            return int(QDialog::Rejected);
        };
        QCoreApplication::processEvents();
        return lib;
    }
    // Sends the data to the target's tab as the tab strip gets a drag entering over it and
    // dropped; whether the tab accepted the drag.
    bool DropOnTab(TDocumentWindow* target, const QMimeData& data)
    {
        auto* tabs = main->findChild<QTabBar*>(QStringLiteral("pc"));
        int tab = -1;
        // A document's index is taken as its tab's index; the tabAt check below confirms that the
        // point used really lies on that tab.
        for (int i = 0; i < main->GetDocumentCount(); ++i)
            if (main->GetDocument(i) == target)
                tab = i;
        EXPECT_TRUE(tabs && tab >= 0);
        if (!tabs || tab < 0)
            return false;
        const QPoint at = tabs->tabRect(tab).center();
        EXPECT_EQ(tabs->tabAt(at), tab);
        // The application hands a drop to the widget that accepted the drag's entering.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tabs, &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The drop is sent even when the drag was refused. The result speaks of the entering
        // alone: true does not mean that anything was taken, as with a busy library, which accepts
        // the drag and then adds nothing.
        QCoreApplication::sendEvent(tabs, &drop);
        return enter.isAccepted();
    }
    // Fills in the open find dialog and starts the search directly. The whole-word box is set on
    // every call, so no search inherits it from the one before. The assertion leaves only this
    // helper, not the test that called it.
    void Find(const QString& text, bool wholeWord = false)
    {
        QDialog* fd = main->FindDialog();
        ASSERT_TRUE(fd);
        fd->findChild<QLineEdit*>(QStringLiteral("FindText"))->setText(text);
        fd->findChild<QCheckBox*>(QStringLiteral("WholeWord"))->setChecked(wholeWord);
        main->fdFind();
    }

    QStringList asked;
};

TEST_F(LibraryEdit, DeleteAsksUntilTheBoxIsTickedThenNoMore)
{
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QStringLiteral("abcd"));
    // Selects b and c, so the items left are a and d.
    lib->Grid().SelectRange(1, 2);
    QString question;
    lib->DialogRunner = [&](QDialog& d) {
        question = d.findChild<QLabel*>(QStringLiteral("lb"))->text();
        d.findChild<QCheckBox*>(QStringLiteral("cbFuture"))->setChecked(true);
        return int(QDialog::Accepted);
    };
    main->Action(QStringLiteral("aEditErase"))->trigger();
    EXPECT_EQ(question, QStringLiteral("Delete icon(s) from the library?\r\n\r\nWarning: You can't undo this operation"));
    // Ticking the box and accepting switches the confirmation off in the settings, which is why
    // the second deletion below asks nothing.
    EXPECT_FALSE(test::AppSettings().Confirm.ConfirmDIFL);
    EXPECT_EQ(Names(*lib), QStringList({"a", "d"}));
    EXPECT_TRUE(lib->GetModified());
    // The selection goes to the place of the first deleted item, where d now stands.
    EXPECT_EQ(Selected(*lib), (std::vector<int>{1}));
    EXPECT_EQ(lib->Grid().GetCurrentIndex(), 1);

    // No question now; deleting the last items selects the new last item.
    question.clear();
    // Deletes d at index 1. Nothing follows it, so the selection falls back to index 0.
    lib->Grid().SelectOnly(1);
    lib->Erase();
    EXPECT_TRUE(question.isEmpty());
    EXPECT_EQ(Names(*lib), QStringList({"a"}));
    EXPECT_EQ(Selected(*lib), (std::vector<int>{0}));
    EXPECT_EQ(lib->Grid().GetCurrentIndex(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibraryEdit, CancelledQuestionDeletesNothing)
{
    TLibraryWindow* lib = Make(TDocumentKind::CursorLibrary, QStringLiteral("ab"));
    lib->Grid().SelectOnly(0);
    lib->Erase();
    EXPECT_EQ(asked, QStringList({"fmConfirm"}));
    EXPECT_EQ(lib->Items().Count(), 2);
    // A rejected question must leave the setting on, or the next deletion would go ahead unasked.
    EXPECT_TRUE(test::AppSettings().Confirm.ConfirmDIFL);
}

TEST_F(LibraryEdit, DeletingAnItemClosesItsEditorWithoutAQuestion)
{
    // The library's own question is out of the way, so the test is about the editors' questions
    // only.
    test::AppSettings().Confirm.ConfirmDIFL = false;
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QStringLiteral("abc"));
    auto* kept = new TIconWindow(test::AppSettings());
    kept->Files().OpenFromLibrary(lib, 0);
    auto* gone = new TIconWindow(test::AppSettings());
    gone->Files().OpenFromLibrary(lib, 1);
    // An editor with unsaved changes has a reason to ask when it closes, and this is what gives
    // the empty list of questions below its meaning.
    gone->SetModified(true);
    QStringList editorQuestions;
    // The casts give both pointers the common base type that the list in braces needs.
    for (TIconEditorWindow* e : {static_cast<TIconEditorWindow*>(kept), static_cast<TIconEditorWindow*>(gone)})
        e->DialogRunner = [&](QDialog& d) {
            editorQuestions << d.objectName();
            return int(QDialog::Rejected);
        };
    ASSERT_EQ(EditorCount(), 2);
    lib->ShowAndActivate();
    lib->Grid().SelectOnly(1);
    lib->Erase();
    // The editor of the deleted item is closed by now, so gone must not be used from here on.
    EXPECT_EQ(EditorCount(), 1);
    EXPECT_TRUE(editorQuestions.isEmpty());
    // The other editor still belongs to the same item, which kept its index because only a later
    // one was deleted.
    EXPECT_EQ(kept->Document().LibraryItem, lib->Items().GetIcon(0));
    EXPECT_EQ(Names(*lib), QStringList({"a", "c"}));
}

TEST_F(LibraryEdit, DeleteDuplicatesKeepsTheFirstAndReports)
{
    // The third and fifth items repeat the pictures of the first and second. The earlier one of
    // each pair stays, so indices 0, 1 and 3 survive.
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QStringLiteral("ABaCb"), {1, 2, 1, 3, 2});
    main->Action(QStringLiteral("mnLibDeleteDups"))->trigger();
    EXPECT_EQ(Names(*lib), QStringList({"A", "B", "C"}));
    EXPECT_EQ(messages, QStringList({"2 duplicate items found and deleted"}));
    EXPECT_TRUE(lib->GetModified());
    EXPECT_EQ(Selected(*lib), (std::vector<int>{0}));
    EXPECT_FALSE(lib->Operations().Busy());

    // A second run finds nothing. It still reports its count, but a library that lost no item must
    // not become modified.
    messages.clear();
    lib->SetModified(false);
    lib->ItemCommands().DeleteDuplicates();
    EXPECT_EQ(messages, QStringList({"0 duplicate items found and deleted"}));
    EXPECT_FALSE(lib->GetModified());
}

TEST_F(LibraryEdit, CopyGivesQtThePictureAndPastesIntoACursorLibrary)
{
    TLibraryWindow* icons = Make(TDocumentKind::IconLibrary, QStringLiteral("xyz"), {0xFF0000, 0x00FF00, 0x0000FF});
    // The range ends on y, which makes it the current item; both items are copied, but the picture
    // for other programs is that of y alone.
    icons->Grid().SelectRange(0, 1);
    ASSERT_TRUE(icons->CanCopy());
    main->Action(QStringLiteral("aEditCopy"))->trigger();
    // The current item (y) as a picture other programs read.
    const QImage picture = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 32));
    EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor(0, 255, 0));
    EXPECT_EQ(icons->Items().Count(), 3) << "copy leaves the library";

    TLibraryWindow* cursors = Make(TDocumentKind::CursorLibrary, QStringLiteral("pqr"));
    // Gives p, q and r a known source, so that the paste can be checked for moving the sources
    // along with the items.
    cursors->Sources.RecordNewItemSources(QStringLiteral("/c/cur.cl"), 3);
    cursors->ShowAndActivate();
    // Pasting inserts behind the current item, so x and y land at 1 and 2 and q moves from 1 to 3.
    cursors->Grid().SelectOnly(0);
    ASSERT_TRUE(cursors->CanPaste());
    main->Action(QStringLiteral("aEditPaste"))->trigger();
    EXPECT_EQ(Names(*cursors), QStringList({"p", "x", "y", "q", "r"}));
    EXPECT_EQ(Selected(*cursors), (std::vector<int>{1, 2}));
    EXPECT_EQ(cursors->Grid().GetCurrentIndex(), 2);
    EXPECT_TRUE(cursors->Items().GetIcon(1)->IsSameAs(*icons->Items().GetIcon(0)));
    // The list of sources runs parallel to the items: the pasted ones get an empty entry, and q
    // takes its own along to index 3. If the two lists did not shift together, q would show the
    // wrong file.
    EXPECT_EQ(cursors->Sources.SourceName(1), QString());
    EXPECT_EQ(cursors->Sources.SourceName(3), QStringLiteral("/c/cur.cl"));
    EXPECT_TRUE(cursors->GetModified());

    // On the last item: appended.
    cursors->Grid().SelectOnly(4);
    // The same clipboard content is pasted once more. It is not used up by a paste, and names that
    // already exist are kept as they are.
    cursors->Paste();
    EXPECT_EQ(Names(*cursors), QStringList({"p", "x", "y", "q", "r", "x", "y"}));
    EXPECT_EQ(Selected(*cursors), (std::vector<int>{5, 6}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibraryEdit, CopyTakesTheImageSizeTheViewShows)
{
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QString());
    // 16, 32 and 48 pixel images, each a colour of its own.
    auto icon = test::SolidIcon({16}, 0xFFFF0000);
    // The icon built here is a temporary that ends with the statement, so its image is copied
    // before it is added.
    icon->Images().Add(test::SolidIcon({32}, 0xFF00FF00)->Images()[0]->CreateCopy());
    icon->Images().Add(test::SolidIcon({48}, 0xFF0000FF)->Images()[0]->CreateCopy());
    lib->Items().AddIcon(QStringLiteral("three"), std::move(icon));
    lib->Grid().Relayout();
    lib->Grid().SelectOnly(0);
    struct Case {
        const char* view;
        int side;
    };
    // The Windows-sizes view shows the shell's large icon (beside the small one).
    const Case cases[] = {{"aDisplayIcon16", 16}, {"aDisplayIcon48", 48}, {"aDisplayIconWinSize", ShellIconWidth}};
    for (const Case& c : cases) {
        main->Action(QString::fromLatin1(c.view))->trigger();
        // If the copy did nothing, the picture would now be null and its size would not match,
        // instead of passing with the one from the previous case.
        QGuiApplication::clipboard()->clear();
        main->Action(QStringLiteral("aEditCopy"))->trigger();
        const QImage picture = QGuiApplication::clipboard()->image();
        EXPECT_EQ(picture.size(), QSize(c.side, c.side)) << c.view;
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibraryEdit, CutLeavesTheItemsOnTheClipboard)
{
    test::AppSettings().Confirm.ConfirmDIFL = false;
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QStringLiteral("abc"));
    lib->Grid().SelectOnly(1);
    main->Action(QStringLiteral("aEditCut"))->trigger();
    EXPECT_EQ(Names(*lib), QStringList({"a", "c"}));
    // Only a and c are left, so this is the last item and b comes back at the end instead of at
    // its old place.
    lib->Grid().SelectOnly(1);
    lib->Paste();
    EXPECT_EQ(Names(*lib), QStringList({"a", "c", "b"}));
}

TEST_F(LibraryEdit, HostileClipboardBytesPasteNothing)
{
    TLibraryWindow* lib = Make(TDocumentKind::IconLibrary, QStringLiteral("ab"));
    const QString mime = RegisterClipboardFormat(QStringLiteral("TIconListHolder"));
    // The flag tells whether an error message is expected. The lengths are given explicitly
    // because a byte array made from a plain C string ends at the first zero byte, which would
    // leave the last case empty.
    const std::pair<QByteArray, bool> cases[] = {
        {QByteArray("\x05ICONS\x0A\xFF\xFF\xFF\x7F", 11), true}, // a binary property claiming 2 GB
        {QByteArray("\x05ICONS", 6), true},
        {QByteArray(4096, '\xEE'), true},
        {QByteArray("\0", 1), false}, // no items at all
    };
    for (const auto& [bytes, damaged] : cases) {
        // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
        auto* data = new QMimeData;
        data->setData(mime, bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        // Whether pasting is offered depends on the format being present, not on its content, so
        // damaged bytes get as far as the paste itself.
        ASSERT_TRUE(lib->CanPaste());
        errors.clear();
        main->Action(QStringLiteral("aEditPaste"))->trigger();
        EXPECT_EQ(Names(*lib), QStringList({"a", "b"})) << bytes.toHex().left(40).toStdString();
        // Damaged data gives exactly one message, while an empty list is valid and passes
        // silently.
        EXPECT_EQ(errors.size(), damaged ? 1 : 0) << bytes.toHex().left(40).toStdString();
        EXPECT_FALSE(lib->GetModified());
        // The paste must end its operation on the failing path too, or the window would refuse the
        // commands that follow.
        EXPECT_FALSE(lib->Operations().Busy());
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(lib->CanPaste());
}

TEST_F(LibraryEdit, TabDropsTakeItemsAndImages)
{
    QTemporaryDir dir;
    TLibraryWindow* cursors = Make(TDocumentKind::CursorLibrary, QStringLiteral("pqr"));
    TLibraryWindow* icons = Make(TDocumentKind::IconLibrary, QStringLiteral("ab"));
    cursors->Grid().SelectRange(1, 2);
    // No real drag takes over the data here, so the test owns it and can drop it a second time
    // further down.
    std::unique_ptr<QMimeData> grid(cursors->MakeItemDragData());
    EXPECT_TRUE(DropOnTab(icons, *grid));
    // A drop on the tab has no position in the grid, so the items go to the end. They become the
    // selection, with the last one current, and the list of sources grows with them.
    EXPECT_EQ(Names(*icons), QStringList({"a", "b", "q", "r"}));
    EXPECT_EQ(Selected(*icons), (std::vector<int>{2, 3}));
    EXPECT_EQ(icons->Grid().GetCurrentIndex(), 3);
    EXPECT_EQ(icons->Sources.Count(), 4);
    EXPECT_TRUE(icons->GetModified());
    // The drop copies: the library the items came from keeps all three.
    EXPECT_EQ(cursors->Items().Count(), 3);

    // An editor's image: one new item named by the editor's file, the image as the editor holds it.
    const QString file = dir.filePath(QStringLiteral("Folder Star.ico"));
    // The file name without its extension is what the new item is expected to be called, with the
    // space kept.
    Item(0x445566, 16)->SaveToFile(file);
    auto* editor = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(file));
    ASSERT_TRUE(editor);
    std::unique_ptr<QMimeData> image(editor->List().MakeImageDragData());
    ASSERT_TRUE(image);
    EXPECT_TRUE(DropOnTab(icons, *image));
    EXPECT_EQ(Names(*icons).last(), QStringLiteral("Folder Star"));
    EXPECT_EQ(Selected(*icons), (std::vector<int>{4}));
    ASSERT_EQ(icons->Items().GetIcon(4)->Images().Count(), 1);
    EXPECT_TRUE(icons->Items().GetIcon(4)->Images()[0]->IsSameImage(*editor->Icon().Images()[0]));
    EXPECT_EQ(icons->Sources.Count(), 5);

    // A busy window takes nothing and says why.
    icons->Operations().BeginLongOperation();
    // The tab accepts the drag although the library is busy. The refusal comes with the drop, as
    // one error message, and the count stays at 5.
    EXPECT_TRUE(DropOnTab(icons, *grid));
    icons->Operations().EndLongOperation();
    EXPECT_EQ(icons->Items().Count(), 5);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(LibraryEdit, TabDropsOnEditorsAppendImages)
{
    QTemporaryDir dir;
    const QString iconFile = dir.filePath(QStringLiteral("i.ico")), cursorFile = dir.filePath(QStringLiteral("c.cur"));
    Item(0x112233, 16)->SaveToFile(iconFile);
    Item(0x445566, 32)->SaveToCursorFile(cursorFile);
    auto* icon = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(iconFile));
    auto* cursor = dynamic_cast<TIconEditorWindow*>(main->Opening().OpenDocument(cursorFile));
    ASSERT_TRUE(icon && cursor);
    TLibraryWindow* icons = Make(TDocumentKind::IconLibrary, QStringLiteral("ab"), {0x0000FF, 0x00FF00});
    TLibraryWindow* cursors = Make(TDocumentKind::CursorLibrary, QStringLiteral("p"), {0xFF0000});
    // The current item travels whole: give it a second image.
    TBitmap extra(48, 48, pf32bit);
    icons->Items().GetIcon(1)->Images().AddBitmap(extra, nullptr);
    icons->Grid().SelectOnly(1);
    cursors->Grid().SelectOnly(0);
    // The data is made once and used for several drops. The item data does not hold a fixed copy
    // of the selection, as the last drop of this test shows.
    std::unique_ptr<QMimeData> iconItem(icons->MakeItemDragData()), cursorItem(cursors->MakeItemDragData());
    std::unique_ptr<QMimeData> iconImage(icon->List().MakeImageDragData());
    // Lists the image widths in order, which tells both how many images an editor holds and where
    // new ones were put.
    auto sides = [](TIconEditorWindow* editor) {
        std::vector<int> list;
        for (const auto& image : editor->Icon().Images())
            list.push_back(image->GetWidth());
        return list;
    };
    struct Row {
        const char* what;
        TIconEditorWindow* target;
        const QMimeData* data;
        std::vector<int> sides; // the target's image widths after the drop
    } rows[] = {
        {"icon library item on an icon", icon, iconItem.get(), {16, 32, 48}},
        // The tab accepts it, but a cursor editor takes no icons.
        {"icon library item on a cursor", cursor, iconItem.get(), {32}},
        {"cursor library item on a cursor", cursor, cursorItem.get(), {32, 32}},
        {"an icon's image on a cursor", cursor, iconImage.get(), {32, 32, 16}},
        {"an icon's image on itself", icon, iconImage.get(), {16, 32, 48, 16}},
    };
    // The rows build on each other and must stay in this order. The icon editor goes from 16 to
    // 16, 32, 48 and then gets another 16; the cursor editor stays at 32, then becomes 32, 32 and
    // finally 32, 32, 16.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(DropOnTab(row.target, *row.data));
        EXPECT_EQ(sides(row.target), row.sides);
    }
    EXPECT_EQ(cursor->Icon().Images()[1]->IsSameImage(*cursors->Items().GetIcon(0)->Images()[0]), true);
    EXPECT_TRUE(cursor->GetModified());
    // A library whose current cell holds no item offers nothing to an editor.
    cursors->Grid().InvertSelection();
    ASSERT_EQ(cursors->Grid().GetCurrentIndex(), 0);
    EXPECT_FALSE(DropOnTab(icon, *cursorItem));
    EXPECT_EQ(sides(icon).size(), 4u);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(LibraryEdit, FindDialogSelectsMatchesAndWraps)
{
    TLibraryWindow* cursors = Make(TDocumentKind::CursorLibrary, QString());
    for (const char* name : {"left arrow", "arrows", "hand"})
        cursors->Items().AddIcon(QString::fromLatin1(name), Item(0x808080));
    cursors->Grid().Relayout();
    // Starts on the last item, so the search has to go past the end to find anything.
    cursors->Grid().SelectOnly(2);
    main->Action(QStringLiteral("mnLibLocatebyName"))->trigger();
    // The main window is disabled while the find dialog is open and is usable again once the
    // dialog is rejected.
    EXPECT_FALSE(main->isEnabled());
    // Case is ignored, but as a whole word the text fits only "left arrow" and not "arrows".
    Find(QStringLiteral("ARROW"), true);
    EXPECT_EQ(Selected(*cursors), (std::vector<int>{0})) << "wrapped to the first item";
    EXPECT_TRUE(messages.isEmpty());
    // The search starts behind item 0 and finds no other match on its way round, so it reports the
    // end and keeps the selection. "Not found" is for a text that no item matches.
    Find(QStringLiteral("arrow"), true);
    EXPECT_EQ(Selected(*cursors), (std::vector<int>{0}));
    EXPECT_EQ(messages, QStringList({"Search is finished"}));
    messages.clear();
    Find(QStringLiteral("tail"));
    EXPECT_EQ(messages, QStringList({"Not found"}));
    EXPECT_EQ(Selected(*cursors), (std::vector<int>{0}));
    main->FindDialog()->reject();
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(LibraryEdit, LocateBySourcePassesOverItemsWithoutSource)
{
    TLibraryWindow* icons = Make(TDocumentKind::IconLibrary, QString());
    icons->Items().AddIcon(QStringLiteral("first"), Item(1));
    icons->Sources.RecordNewItemSources(QStringLiteral("/data/shell32.dll"), 1);
    icons->Items().AddIcon(QStringLiteral("shell32"), Item(2));
    icons->Items().AddIcon(QStringLiteral("third"), Item(3));
    icons->Sources.RecordNewItemSources(QStringLiteral("/data/Shell32.DLL"), 3);
    // Takes the source away from the middle item, whose name alone would match the text. The
    // search must pass it over and stop at index 2, where the source matches in spite of its
    // different case.
    icons->Sources.SetItemSource(1, -1, -1);
    icons->Grid().Relayout();
    icons->Grid().SelectOnly(0);
    icons->ItemCommands().LocateBySource();
    Find(QStringLiteral("shell32"));
    EXPECT_EQ(Selected(*icons), (std::vector<int>{2})) << "item 1 has no source, whatever its name";
    icons->Grid().SelectOnly(0);
    // The dialog is closed first, because the main window stays disabled as long as it is open.
    main->FindDialog()->reject();
    // During a long operation the locate command gives only the message. The matching end call
    // below frees the window again.
    icons->Operations().BeginLongOperation();
    main->Action(QStringLiteral("mnLibLocatebyName"))->trigger();
    EXPECT_EQ(errors, QStringList({"Continuous process is running. Wait until finish or terminate it"}));
    icons->Operations().EndLongOperation();
}

} // namespace
} // namespace glint
