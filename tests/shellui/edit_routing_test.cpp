// The Edit and Window commands triggered through their actions with no document and with each
// kind of document: the recording documents tell which operation each reached.
#include "shellui/MainWindowTest.h"
#include "recording.h"

#include "widgets/windowutils.h"
#include "graphics/palettenames.h"
#include "appbase/appexception.h"
#include "shell/mainwindow.h"
#include "appbase/model/settings.h"
#include "appbase/model/commandstate.h"
#include "support/GuiApp.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace glint {
namespace {

using test::TRecordingDocument;

// The canvas's selection frame, which the stand-in's Apply Selection entry reads and commits.
class TSelectionCanvas : public test::TTestCanvas {
public:
    // A Bits of 0 means "not set" and falls back to the base canvas, so a test that does not care
    // about colour depth need not choose one.
    int ImageBits() const override { return Bits ? Bits : TTestCanvas::ImageBits(); }
    int Bits = 0;
    // Read by the Enabled rule of mnApplyselection that SetUp registers; tests switch it directly
    // to act as if a frame had been drawn.
    bool Selection = false;
    QStringList* Log = nullptr;
};

// The library operations logged under the library's label.
class TLogLibrary : public test::TRecordingLibrary {
public:
    // Starts with a few items, so that commands which need a library that is not empty can be
    // enabled without further setup. Tests that need another count write to Items.
    TLogLibrary() { Items = 3; }
    void FindNext(const QString& text, int tag, bool matchCase, bool wholeWord) override
    {
        // The two flags are written as digits without a comma between them, matchCase first. A
        // search for "disk" with tag 1 and only wholeWord set gives FindNext(disk,1,01).
        Say(QStringLiteral("FindNext(%1,%2,%3%4)").arg(text).arg(tag).arg(int(matchCase)).arg(int(wholeWord)));
    }
    // A walk over the items: the idle pass must never need one.
    TIcon* CurrentItem() override
    {
        // Counts the calls instead of delivering an item. A test can then require 0 after an idle
        // pass, however large the library claims to be.
        ++Walks;
        return nullptr;
    }
    int Walks = 0;
};

// Every edit operation logged under the document's label.
class TEditDocument : public TRecordingDocument {
public:
    // The document and its library write to one common list, so the log also keeps the order of
    // calls that reach different objects. The list belongs to the caller and must outlive the
    // document, which only holds a pointer to it.
    TEditDocument(TDocumentKind kind, QStringList* log) : TRecordingDocument(kind, Label(kind), log), log_(log)
    {
        canvas_.Log = log;
        library_.Label = objectName();
        library_.Log = log;
    }
    // Library kinds have a library view and no canvas, editor kinds a canvas and no library view.
    // Both members exist in every document; the null result is what makes the kinds differ for the
    // code under test.
    TLibraryView* LibraryView() override { return IsLibraryKind(Kind()) ? &library_ : nullptr; }
    TLogLibrary library_;
    static QString Label(TDocumentKind kind)
    {
        // Indexed by the value of the kind, so the names must stay in the order of TDocumentKind.
        // The expected columns in the tests below rely on the same order.
        static const char* const names[] = {"icon", "cursor", "ani", "lib", "clib"};
        return QLatin1String(names[int(kind)]);
    }
    TCanvasView* CanvasView() override { return IsEditorKind(Kind()) ? &canvas_ : nullptr; }
    void Undo() { L("Undo"); }
    void Redo() { L("Redo"); }
    // The editors' crop entry is enabled while this is set.
    bool CropFrame = true;
    void Properties() override { L("Properties"); }
    TSelectionCanvas canvas_;

private:
    // Joins the document's name and the operation, so Undo on an icon document is logged as
    // "icon:Undo".
    void L(const char* what) { *log_ << objectName() + QLatin1Char(':') + QLatin1String(what); }
    QStringList* log_;
};

// The Library menu as the stand-in's library registers it: the icon libraries' own commands on
// icon libraries alone, the rest on both kinds.
struct TLibraryCommandRow {
    const char* action;
    const char* lib;   // what the library reports
    bool cursorLibToo; // a cursor library registers it too
};
// SetUp registers these rows and LibraryCommandsReachTheActiveLibrary checks them, so a new row is
// both registered and tested. An action must exist in the main window under exactly this name.
const TLibraryCommandRow kLibraryCommands[] = {
    {"aLibScanFolder", "ScanFolder", true},
    {"aLibScanComputer", "ScanComputer", true},
    {"mnLibAddAssotiated", "FindAssociatedIcons", false},
    {"aLibFindInet", "FindOnInternet", false},
    {"alibDownload", "ScanInternetAddress", false},
    {"aLibNewIcon", "NewItem", true},
    {"aLibEditIcon", "EditItem", true},
    {"aLibRename", "RenameItems", true},
    {"aLibCreateCopy", "DuplicateItem", true},
    {"aLibConvert", "ConvertItems", true},
    {"aLibCanvasSize", "ChangeCanvasSize", true},
    {"mnLibIconProps", "ShowItemProperties", true},
    {"mnLibDeleteDups", "DeleteDuplicates", true},
    {"mnLibCorrectNames", "CorrectNames(true)", true},
    {"mnLibCombineIcons", "CombineItems", true},
    {"mnLibSplitIcon", "SplitItems", true},
    {"mnLibLocatebyName", "LocateByName", true},
    {"mnLibLocateBySource", "LocateBySource", true},
    {"mnLibSortName", "SortItems(2)", true},
    {"mnLibSortNameAsNumber", "SortItems(3)", true},
    {"mnLibSortCount", "SortItems(4)", true},
    {"mnLibSortSize", "SortItems(5)", true},
    {"mnLibSortColors", "SortItems(6)", true},
    {"mnLibSortSource", "SortItems(7)", true},
    {"mnLibSortBack", "SortItems(1)", true},
};

// The exports and the library's invert selection as the stand-in's layers register them: the
// editors' on the three editor kinds, the libraries' on both kinds or the icon libraries alone.
enum class TRegisteredOn { Editors, Libraries, IconLibraries };
struct TKindsCommandRow {
    const char* action;
    const char* reached; // what the document reports
    TRegisteredOn on;
};
// SetUp registers these rows, but the expected results stand in a table of their own in
// EachActionReachesItsOperationOrNothing. A changed row here needs the matching change there.
const TKindsCommandRow kFileCommands[] = {
    {"aFileSaveIconAs", "SaveItemAs", TRegisteredOn::Libraries},
    {"mnExportImage", "ExportImage", TRegisteredOn::Editors},
    {"mnExportIcons", "ExportIcons", TRegisteredOn::Libraries},
    {"mnExportForDevelopmentTools", "ExportForDevelopmentTools(false)", TRegisteredOn::Libraries},
    {"mnExportSingleImage", "ExportSingleImage", TRegisteredOn::Libraries},
    {"aFileImportFiles", "AddFiles", TRegisteredOn::Libraries},
    {"mnExportMaskImage", "ExportMaskImage", TRegisteredOn::IconLibraries},
    {"mnExport16bitdll", "ExportAs16BitLibrary", TRegisteredOn::IconLibraries},
    {"mnEditInvertSelection", "InvertSelection", TRegisteredOn::Libraries},
};

// The fixture fills the command registry with entries that only log. A test opens documents with
// Open, triggers an action with Run and compares the text that comes back. Since all documents
// write to the fixture's one log, the label in front of each entry tells which of them was
// reached.
class EditRouting : public test::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (const TKindsCommandRow& row : kFileCommands) {
            // Copied into the lambda below, which is kept in the registry long after this loop has
            // moved on to other rows.
            const QString what = QLatin1String(row.reached);
            const TDocumentCommand command = TCommandRegistry::On<TRecordingDocument>(
                [this, what](TRecordingDocument& d) { log << d.objectName() + QLatin1Char(':') + what; });
            const QString name = QLatin1String(row.action);
            // The kind list given to Add decides where the command exists at all. For a kind that
            // is left out, the action has nothing to run and the tests expect it to stay silent.
            switch (row.on) {
            case TRegisteredOn::Editors:
                services.Commands.Add(name, {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                                      command);
                break;
            case TRegisteredOn::Libraries:
                services.Commands.Add(name, {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary}, command);
                break;
            case TRegisteredOn::IconLibraries:
                services.Commands.Add(name, {TDocumentKind::IconLibrary}, command);
                break;
            }
        }
        for (const TLibraryCommandRow& row : kLibraryCommands) {
            const QString what = QLatin1String(row.lib);
            const TDocumentCommand command =
                TCommandRegistry::On<TRecordingDocument>([this, what](TRecordingDocument& d) {
                    log << d.objectName() + QLatin1Char(':') + what;
                });
            // The entry for cursor libraries is added by a call of its own, so one action name can
            // gather its kinds over several calls.
            services.Commands.Add(QLatin1String(row.action), {TDocumentKind::IconLibrary}, command);
            if (row.cursorLibToo)
                services.Commands.Add(QLatin1String(row.action), {TDocumentKind::CursorLibrary}, command);
        }
        // Undo and Redo are entries of the document layer, here on every kind of the stand-in.
        const std::pair<const char*, void (TEditDocument::*)()> history[] = {
            {"aEditUndo", &TEditDocument::Undo}, {"mnHiddenUndo", &TEditDocument::Undo}, {"aEditRedo", &TEditDocument::Redo}};
        // mnHiddenUndo is a second action for the same operation and must behave like aEditUndo.
        // The lambda copies the member pointer under a new capture because C++ before C++20 does
        // not let a lambda capture a structured binding directly.
        for (const auto& [name, run] : history)
            services.Commands.Add(QLatin1String(name),
                                  {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation,
                                   TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary},
                                  TCommandRegistry::On<TEditDocument>([run = run](TEditDocument& d) { (d.*run)(); }));
        // Crop is an entry of the editors, as they register it.
        TDocumentCommand crop;
        // The second parameter is not needed here, as cropping is not a command that is switched
        // on and off.
        crop.Run = [this](TDocumentWindow& d, bool) { log << d.objectName() + QStringLiteral(":Crop"); };
        // The rule is asked with the general document type. If the cast fails, the answer is
        // false, so an unexpected document disables the command instead of being read as the wrong
        // type.
        crop.Enabled = [](TDocumentWindow& d) {
            auto* e = dynamic_cast<TEditDocument*>(&d);
            return e && e->CropFrame;
        };
        services.Commands.Add(QStringLiteral("aEditCrop"),
                              {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation}, crop);
        // So is Apply Selection, enabled while the canvas has a selection frame.
        TDocumentCommand apply;
        // Logged with the fixed name "canvas" and not with the document's label, so the expected
        // text is the same for all three editor kinds.
        apply.Run = [this](TDocumentWindow&, bool) { log << QStringLiteral("canvas:CommitSelection"); };
        apply.Enabled = [](TDocumentWindow& d) {
            auto* e = dynamic_cast<TEditDocument*>(&d);
            return e && e->canvas_.Selection;
        };
        services.Commands.Add(QStringLiteral("mnApplyselection"),
                              {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation}, apply);
    }
    // Opening also activates, so the document opened last is the one commands go to. Two documents
    // of the same kind would share a label and could not be told apart in the log.
    TEditDocument* Open(TDocumentKind kind)
    {
        auto* d = new TEditDocument(kind, &log);
        d->ShowAndActivate();
        return d;
    }
    QString Run(const char* action)
    {
        // The idle pass comes first because it brings the enabled states up to date, and a
        // disabled QAction ignores trigger(). The log is cleared after it, so that only the effect
        // of the action is returned. Several operations are joined with semicolons, and an empty
        // string means that nothing was reached.
        main->UpdateUIOnIdle();
        log.clear();
        main->Action(QLatin1String(action))->trigger();
        return log.join(QLatin1Char(';'));
    }
};

TEST_F(EditRouting, EachActionReachesItsOperationOrNothing)
{
    struct Row {
        const char* action;
        // Expected per kind: none, icon, cursor, ani, lib, clib ("*" stands for the label).
        const char* reached[6];
    } rows[] = {
        {"aEditUndo", {"", "*:Undo", "*:Undo", "*:Undo", "*:Undo", "*:Undo"}},
        {"mnHiddenUndo", {"", "*:Undo", "*:Undo", "*:Undo", "*:Undo", "*:Undo"}},
        {"aEditRedo", {"", "*:Redo", "*:Redo", "*:Redo", "*:Redo", "*:Redo"}},
        {"aEditCut", {"", "*:Copy;*:Erase", "*:Copy;*:Erase", "*:Copy;*:Erase", "*:Copy;*:Erase", "*:Copy;*:Erase"}},
        {"aEditCopy", {"", "*:Copy", "*:Copy", "*:Copy", "*:Copy", "*:Copy"}},
        {"mnHiddenCopy", {"", "*:Copy", "*:Copy", "*:Copy", "*:Copy", "*:Copy"}},
        {"aEditPaste", {"", "*:Paste", "*:Paste", "*:Paste", "*:Paste", "*:Paste"}},
        {"mnHiddenPaste", {"", "*:Paste", "*:Paste", "*:Paste", "*:Paste", "*:Paste"}},
        {"aEditErase", {"", "*:Erase", "*:Erase", "*:Erase", "*:Erase", "*:Erase"}},
        {"aEditSelectAll", {"", "*:SelectAll", "*:SelectAll", "*:SelectAll", "*:SelectAll", "*:SelectAll"}},
        {"aEditCrop", {"", "*:Crop", "*:Crop", "*:Crop", "", ""}},
        {"mnEditInvertSelection", {"", "", "", "", "*:InvertSelection", "*:InvertSelection"}},
        {"mnApplyselection", {"", "canvas:CommitSelection", "canvas:CommitSelection", "canvas:CommitSelection", "", ""}},
        {"aFileSave", {"", "*:Save", "*:Save", "*:Save", "*:Save", "*:Save"}},
        {"aFileSaveAs", {"", "*:SaveAs", "*:SaveAs", "*:SaveAs", "*:SaveAs", "*:SaveAs"}},
        {"aFileProps", {"", "*:Properties", "*:Properties", "*:Properties", "*:Properties", "*:Properties"}},
        {"aFileSaveIconAs", {"", "", "", "", "*:SaveItemAs", "*:SaveItemAs"}},
        {"mnExportImage", {"", "*:ExportImage", "*:ExportImage", "*:ExportImage", "", ""}},
        {"mnExportIcons", {"", "", "", "", "*:ExportIcons", "*:ExportIcons"}},
        {"mnExportForDevelopmentTools",
         {"", "", "", "", "*:ExportForDevelopmentTools(false)", "*:ExportForDevelopmentTools(false)"}},
        {"mnExportSingleImage", {"", "", "", "", "*:ExportSingleImage", "*:ExportSingleImage"}},
        {"mnExportMaskImage", {"", "", "", "", "*:ExportMaskImage", ""}},
        {"mnExport16bitdll", {"", "", "", "", "*:ExportAs16BitLibrary", ""}},
        {"aFileImportFiles", {"", "", "", "", "*:AddFiles", "*:AddFiles"}},
    };
    // Starts at -1 for the round without a document, which is why the column is read as k + 1
    // further down.
    for (int k = -1; k < kDocumentKindCount; ++k) {
        // Goes from the last document to the first, because each deletion shortens the list and
        // would shift the indexes still to come.
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        TEditDocument* doc = k < 0 ? nullptr : Open(TDocumentKind(k));
        if (doc) {
            // Puts the document into a state in which every row can be enabled: a selection frame
            // for Apply Selection, a change to save and a current library item. An empty result
            // then comes from the routing and not from a missing precondition.
            doc->canvas_.Selection = true;
            doc->Modified = true;
            doc->library_.Current = true;
        }
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.action) + " kind " + std::to_string(k));
            // For an icon document, k is 0 and column 1 is used. Its "*:Copy;*:Erase" for aEditCut
            // becomes "icon:Copy;icon:Erase", so cutting must copy before it erases.
            QString expected = QLatin1String(row.reached[k + 1]);
            if (doc)
                expected.replace(QLatin1Char('*'), doc->objectName());
            EXPECT_EQ(Run(row.action), expected);
        }
    }
    // Commands that reach nothing must do so quietly, without an error being reported.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditRouting, EraseWordingFollowsTheTarget)
{
    QAction* erase = main->Action(QStringLiteral("aEditErase"));
    // Read before the first idle pass, so that the comparison below can show whether a pass
    // without a document touches the wording.
    const QString before = erase->text();
    main->UpdateUIOnIdle();
    EXPECT_EQ(erase->text(), before); // no document: left as it was
    EXPECT_FALSE(erase->isEnabled());
    Open(TDocumentKind::IconLibrary);
    main->UpdateUIOnIdle();
    EXPECT_EQ(erase->text(), QStringLiteral("&Delete"));
    EXPECT_EQ(erase->statusTip(), QStringLiteral("Deletes the selection"));
    // The library stays open behind the icon. The new wording therefore shows that the active
    // document counts, not merely which documents exist.
    auto* icon = Open(TDocumentKind::Icon);
    main->UpdateUIOnIdle();
    EXPECT_EQ(erase->text(), QStringLiteral("Cl&ear Image"));
    EXPECT_EQ(erase->statusTip(), QStringLiteral("Clears the image"));
    // The document stays the same and only its selection changes, so the wording has to be worked
    // out anew in each idle pass and not just when another document is activated.
    icon->canvas_.Selection = true;
    main->UpdateUIOnIdle();
    EXPECT_EQ(erase->text(), QStringLiteral("&Erase"));
    EXPECT_EQ(erase->statusTip(), QStringLiteral("Erases the selection"));
    // Crop shows for editors only, and is enabled by the editor's entry (its selection frame).
    EXPECT_TRUE(main->Action(QStringLiteral("aEditCrop"))->isVisible());
    EXPECT_EQ(Run("aEditCrop"), QStringLiteral("icon:Crop"));
    icon->CropFrame = false;
    // Run makes an idle pass first, which picks up the false CropFrame and disables the action;
    // the trigger then does nothing.
    EXPECT_EQ(Run("aEditCrop"), QString());
    EXPECT_FALSE(main->Action(QStringLiteral("aEditCrop"))->isEnabled());
    delete icon;
    main->UpdateUIOnIdle();
    // Only the library is left now. Crop is hidden there altogether, while an editor without a
    // crop frame only had it disabled.
    EXPECT_FALSE(main->Action(QStringLiteral("aEditCrop"))->isVisible());
}

TEST_F(EditRouting, IdlePassReadsCountsNotItems)
{
    auto* lib = Open(TDocumentKind::IconLibrary);
    lib->library_.Items = 100000;
    // The library only claims these numbers, no items exist. Both counts are far above the limits
    // of the commands checked below, so the states can be decided without looking at an item.
    lib->library_.Selected = 100000;
    main->UpdateUIOnIdle();
    EXPECT_EQ(lib->library_.Walks, 0);
    EXPECT_TRUE(main->Action(QStringLiteral("mnEditInvertSelection"))->isEnabled());
    EXPECT_TRUE(main->Action(QStringLiteral("mnLibCombineIcons"))->isEnabled());
}

TEST_F(EditRouting, StatesAreComputedFromCountsAlone)
{
    auto* lib = Open(TDocumentKind::CursorLibrary);
    lib->library_.Items = 0;
    // The rule is fetched and called directly, without an idle pass, so each answer depends only
    // on the counts set just before it.
    const TCommandRules* invert = test::RulesOf(services.Commands, "mnEditInvertSelection");
    ASSERT_TRUE(invert && invert->Enabled);
    EXPECT_FALSE(invert->Enabled(main->ActiveDocument()));
    lib->library_.Items = 100000;
    EXPECT_TRUE(invert->Enabled(main->ActiveDocument()));
    EXPECT_EQ(lib->library_.Walks, 0);
    const TCommandRules* apply = test::RulesOf(services.Commands, "mnApplyselection");
    ASSERT_TRUE(apply && apply->Enabled);
    EXPECT_FALSE(apply->Enabled(main->ActiveDocument()));
    // This part needs no window: the snapshot is filled by hand and passed to ShellCommandStates.
    // With one document there is no next window to go to; with two there is.
    TShellSnapshot s;
    s.Document = true;
    s.DocumentCount = 1;
    // Returns a copy of the state with that name, or a default TCommandState when the list does
    // not have it.
    auto find = [](const std::vector<TCommandState>& states, const char* name) {
        for (const TCommandState& st : states)
            if (st.Name == QLatin1String(name))
                return st;
        return TCommandState();
    };
    auto states = ShellCommandStates(s);
    EXPECT_FALSE(find(states, "aWindowNext").Enabled);
    s.DocumentCount = 2;
    states = ShellCommandStates(s);
    EXPECT_TRUE(find(states, "aWindowNext").Enabled);
}

// Ctrl+Tab cycles the documents although a text field has the focus, and Ctrl+C there copies
// the field's text instead of reaching the document.
TEST_F(EditRouting, KeysWithTheFocusInATextField)
{
    auto* a = Open(TDocumentKind::Icon);
    auto* b = Open(TDocumentKind::Cursor);
    // Opened last, so this library is the active document when the keys are pressed.
    auto* c = Open(TDocumentKind::IconLibrary);
    auto* field = new QLineEdit(c);
    field->setText(QStringLiteral("typed"));
    main->resize(600, 400);
    main->show();
    QApplication::setActiveWindow(main.get());
    // Key events and focus depend on an active window, so the test stops here if the window system
    // does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get(), 60000));
    field->setFocus();
    field->selectAll();
    main->UpdateUIOnIdle();
    log.clear();
    // With an empty clipboard, the text found afterwards can only come from the key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(log.filter(QStringLiteral(":Copy")).isEmpty()) << log.join(';').toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("typed"));
    // Without the text field the same keys reach the document.
    field->clearFocus();
    c->setFocus();
    QTest::keyClick(c, Qt::Key_C, Qt::ControlModifier);
    // The log has not been cleared since before the first Ctrl+C. Exactly one entry therefore also
    // shows that the key press in the text field left nothing behind.
    EXPECT_EQ(log, QStringList{QStringLiteral("lib:Copy")});
    field->setFocus();

    EXPECT_EQ(main->ActiveChild, c);
    // The library is the last of the three documents, so going forward wraps round to the first
    // one; the step back below wraps the other way. The cursor document between them is there so
    // that forward and backward lead to different places.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(main->ActiveChild, a);
    // The icon document has no control that must take the focus, so there may be no focus widget
    // after the switch. The key then goes to the main window.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main.get(), Qt::Key_Backtab,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(main->ActiveChild, c);
    (void)b;
}

TEST_F(EditRouting, LibraryCommandsReachTheActiveLibrary)
{
    for (int k = -1; k < kDocumentKindCount; ++k) {
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        TEditDocument* doc = k < 0 ? nullptr : Open(TDocumentKind(k));
        if (doc) {
            // Two items, because combining needs more than one; with a single item
            // mnLibCombineIcons would stay disabled and its row would fail.
            doc->library_.Selected = 2;
            doc->library_.Current = true;
        }
        for (const TLibraryCommandRow& row : kLibraryCommands) {
            SCOPED_TRACE(std::string(row.action) + " kind " + std::to_string(k));
            QString expected;
            const bool registered =
                k == int(TDocumentKind::IconLibrary) || (k == int(TDocumentKind::CursorLibrary) && row.cursorLibToo);
            // registered is true only for the two library kinds, so doc is not null here.
            if (registered)
                expected = doc->objectName() + QLatin1Char(':') + QLatin1String(row.lib);
            // The idle pass inside Run also refreshes the enabled state that the next check reads.
            EXPECT_EQ(Run(row.action), expected);
            // What the document does not register stays disabled, whatever the counts say.
            EXPECT_EQ(main->Action(QLatin1String(row.action))->isEnabled(), registered);
        }
    }
}

TEST_F(EditRouting, RegisteredCommandDecidesEnabledAndCheckedForItsDocument)
{
    // What the document answers; shared, as the main window may ask until it is gone.
    struct TAnswers {
        // Both start out opposite to what the test sets later, so each of the two answers is seen
        // to change.
        bool Enabled = false, Checked = true;
    };
    auto answers = std::make_shared<TAnswers>();
    // The references reach into the shared object. An assignment through them is seen by the rules
    // that the registry already holds.
    bool& enabled = answers->Enabled;
    bool& checked = answers->Checked;
    // A check item of the icon editors only, enabled and checked by the document.
    TDocumentCommand command = TCommandRegistry::On<TRecordingDocument>([this](TRecordingDocument& d) {
        log << d.objectName() + QStringLiteral(":Exact");
    });
    command.Enabled = [answers](TDocumentWindow&) { return answers->Enabled; };
    command.Checked = [answers](TDocumentWindow&) { return answers->Checked; };
    services.Commands.Add(QStringLiteral("aDisplayIconExact"), {TDocumentKind::Icon}, command);
    QAction* exact = main->Action(QStringLiteral("aDisplayIconExact"));
    auto* icon = Open(TDocumentKind::Icon);
    main->UpdateUIOnIdle();
    // Disabled and checked at the same time: the two answers are passed on separately, and a
    // command that cannot be triggered still shows its check mark.
    EXPECT_FALSE(exact->isEnabled());
    EXPECT_TRUE(exact->isChecked());
    EXPECT_EQ(Run("aDisplayIconExact"), QString());
    enabled = true;
    checked = false;
    main->UpdateUIOnIdle();
    EXPECT_TRUE(exact->isEnabled());
    EXPECT_FALSE(exact->isChecked());
    EXPECT_EQ(Run("aDisplayIconExact"), icon->objectName() + QStringLiteral(":Exact"));
    // A cursor editor registers no such command.
    Open(TDocumentKind::Cursor);
    // The enabled answer is still true at this point, but it belongs to the icon's entry. The
    // cursor document has no entry, so the action must be disabled without that answer counting.
    main->UpdateUIOnIdle();
    EXPECT_FALSE(exact->isEnabled());
    EXPECT_EQ(Run("aDisplayIconExact"), QString());
}

TEST_F(EditRouting, LibraryStatesOfACursorLibraryWithNothingSelected)
{
    auto* clib = Open(TDocumentKind::CursorLibrary);
    clib->library_.Items = 3;
    main->UpdateUIOnIdle();
    // Commands that only icon libraries have are taken out of the menu, not just disabled.
    for (const char* iconOnly : {"mnLibAddAssotiated", "aLibFindInet", "alibDownload"}) {
        EXPECT_FALSE(main->Action(QLatin1String(iconOnly))->isVisible()) << iconOnly;
        EXPECT_FALSE(main->Action(QLatin1String(iconOnly))->isEnabled()) << iconOnly;
    }
    // The library has items but none is selected, so commands that work on the selection are off,
    // while those below that work on the whole library stay on.
    for (const char* needsSelection : {"aLibRename", "aLibConvert", "aLibCanvasSize", "aLibEditIcon", "mnLibCombineIcons"})
        EXPECT_FALSE(main->Action(QLatin1String(needsSelection))->isEnabled()) << needsSelection;
    EXPECT_TRUE(main->Action(QStringLiteral("mnLibDeleteDups"))->isEnabled());
    EXPECT_TRUE(main->Menu(QStringLiteral("mnLibSort"))->menuAction()->isEnabled());
    auto* lib = Open(TDocumentKind::IconLibrary);
    lib->library_.Selected = 1;
    main->UpdateUIOnIdle();
    EXPECT_TRUE(main->Action(QStringLiteral("aLibFindInet"))->isVisible());
    EXPECT_TRUE(main->Action(QStringLiteral("aLibRename"))->isEnabled());
    // One selected item is enough to rename but not to combine. This is the lower side of the
    // limit that IdlePassReadsCountsNotItems passes from above.
    EXPECT_FALSE(main->Action(QStringLiteral("mnLibCombineIcons"))->isEnabled());
}

TEST_F(EditRouting, LibraryWordingTurnsBetweenIconsAndCursors)
{
    // Joins text, tool tip and status tip, so one comparison covers all three. Names of submenus
    // are not found as actions, so the helper then takes the action that stands for the menu.
    auto words = [&](const char* name) {
        QAction* a = main->Action(QLatin1String(name));
        if (!a)
            a = main->Menu(QLatin1String(name))->menuAction();
        return (a->text() + QLatin1Char('|') + a->toolTip() + QLatin1Char('|') + a->statusTip()).toStdString();
    };
    auto* lib = Open(TDocumentKind::IconLibrary);
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aLibScanFolder"), "Find in &Folder...|Find in folder|Finds icons in a folder including subfolders");
    // The status tip turns from icons to cursors as soon as the cursor library is active, although
    // the icon library remains open.
    auto* clib = Open(TDocumentKind::CursorLibrary);
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aLibScanFolder"), "Find in &Folder...|Find in folder|Finds cursors in a folder including subfolders");
    EXPECT_EQ(words("aFileSaveIconAs"), "Save Cursor as...|Save cursor as|Saves the selected cursor to a file");
    EXPECT_EQ(words("aLibEditIcon"), "&Edit Cursor|Edit cursor|Edits the selected cursor");
    EXPECT_EQ(main->Action(QStringLiteral("mnLibSplitIcon"))->text(), QStringLiteral("Sp&lit Cursor(s)"));
    EXPECT_EQ(main->Action(QStringLiteral("mnExportIcons"))->text(), QStringLiteral("&Cursors to Folder..."));
    EXPECT_EQ(main->Menu(QStringLiteral("mnLibLocate"))->title(), QStringLiteral("Locate Cursor"));
    // Not reworded: the editors' commands.
    EXPECT_EQ(main->Action(QStringLiteral("aDrawNew"))->statusTip(), QStringLiteral("Creates a new image format in the icon"));
    // Back to the icon library, and an editor between them changes nothing of the library's words.
    Open(TDocumentKind::Icon);
    // An editor has no library wording to offer, so the words of the library that was active last
    // stay in place.
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aLibEditIcon"), "&Edit Cursor|Edit cursor|Edits the selected cursor");
    // Goes back to the library that is already open, so that the way from cursors to icons is
    // tested as well as the way from icons to cursors.
    lib->ShowActive();
    main->UpdateUIOnIdle();
    EXPECT_EQ(words("aLibScanFolder"), "Find in &Folder...|Find in folder|Finds icons in a folder including subfolders");
    EXPECT_EQ(words("aFileSaveIconAs"), "Save Icon as...|Save icon as|Saves the selected icon to a file");
    // The tip repeats the title because QAction derives a tool tip from its text when none is set.
    // The status tip has no such fallback and stays empty.
    EXPECT_EQ(words("mnLibLocate"), "Locate Icon|Locate Icon|");
    EXPECT_EQ(main->Action(QStringLiteral("mnLibSplitIcon"))->text(), QStringLiteral("Sp&lit Icon(s)"));
    (void)clib;
}

TEST_F(EditRouting, PredefinedPalettesFollowTheImageOrTheSelection)
{
    struct Row {
        int kind; // -1: no document
        bool canvas;
        int bits;
        int selected;
        bool enabled;
    } rows[] = {
        {int(TDocumentKind::Icon), true, 4, 0, false},         {int(TDocumentKind::Icon), true, 8, 0, true},
        {int(TDocumentKind::Cursor), true, 1, 0, false},       {int(TDocumentKind::Animation), true, 32, 0, true},
        {int(TDocumentKind::IconLibrary), false, 24, 0, false}, {int(TDocumentKind::CursorLibrary), false, 24, 1, true},
        {-1, false, 24, 0, false},
    };
    for (const Row& row : rows) {
        TEditDocument* doc = row.kind < 0 ? nullptr : Open(TDocumentKind(row.kind));
        if (doc) {
            doc->canvas_.Bits = row.bits;
            doc->library_.Selected = row.selected;
        }
        // Checked before the rules, since they decide from this structure. A library must come
        // without a canvas, or its rows would be judged by image depth.
        const TActiveDocument active = main->ActiveDocument();
        ASSERT_EQ(active.Document, doc);
        ASSERT_EQ(active.Canvas != nullptr, row.canvas);
        for (const char* name : {"mnPalSys", "mnPalWin", "mnPalWinXP", "mnPalMac", "mnPalWeb", "mnPalBlackBody",
                                 "mnPalSpectrum", "mnPalGrayScale"}) {
            SCOPED_TRACE(std::string(name) + " kind " + std::to_string(row.kind) + " bits " + std::to_string(row.bits));
            // The rules are asked directly with the active document, so no idle pass is needed
            // between the rows.
            const TCommandRules* rules = test::RulesOf(services.Commands, name);
            ASSERT_TRUE(rules && rules->Enabled);
            EXPECT_EQ(rules->Enabled(active), row.enabled);
        }
        // This entry may have no rules at all or rules without an Enabled function; in both cases
        // nothing switches it off.
        const TCommandRules* def = test::RulesOf(services.Commands, "mnPalDef");
        EXPECT_TRUE(!def || !def->Enabled); // never changed
        // Each row must start without documents, above all the last one, which expects none to be
        // active. Deleting the null pointer of that row does nothing.
        delete doc;
    }
}

TEST_F(EditRouting, FindDialogEnablesTheWindowAgainAfterItsLibraryClosed)
{
    auto* lib = Open(TDocumentKind::IconLibrary);
    main->ShowFindDialog(1);
    ASSERT_NE(main->FindDialog(), nullptr);
    // The dialog locks the main window but must stay usable itself.
    EXPECT_FALSE(main->isEnabled());
    EXPECT_TRUE(main->FindDialog()->isEnabled());
    main->FindDialog()->findChild<QLineEdit*>(QStringLiteral("FindText"))->setText(QStringLiteral("disk"));
    main->FindDialog()->findChild<QCheckBox*>(QStringLiteral("WholeWord"))->setChecked(true);
    log.clear();
    main->fdFind();
    // The text, the tag passed to ShowFindDialog and the two check boxes arrive together. The last
    // part is 01 because only WholeWord is ticked.
    EXPECT_EQ(log, QStringList{QStringLiteral("lib:FindNext(disk,1,01)")});
    // The library goes while the dialog still locks the window. The next search has to notice
    // this, or the main window would stay disabled with nothing left to unlock it.
    delete lib;
    main->fdFind(); // no library: the dialog closes
    EXPECT_FALSE(main->FindDialog()->isVisible());
    EXPECT_TRUE(main->isEnabled());
}

TEST_F(EditRouting, EffectsGoToTheEditorElseTheLibrary)
{
    struct Row {
        const char* action;
        const char* editor; // "*" the editor, "canvas" its canvas
        const char* library;
        bool cursorLibrary; // the cursor library reaches it too
    } rows[] = {
        {"aRotate90", "*:Rotate(270)", "RotateItems(270)", true},
        {"aRotate180", "*:Rotate(180)", "RotateItems(180)", true},
        {"aRotate270", "*:Rotate(90)", "RotateItems(90)", true},
        {"mnRotateExt", "*:RotateCanvas", "RotateItemsArbitrary", true},
        {"aFlipH", "canvas:FlipHorizontal", "FlipItems(72)", true},
        {"aFlipV", "canvas:FlipVertical", "FlipItems(86)", true},
        {"aRollR", "canvas:Roll(1,0)", "RollItems(1,0)", true},
        {"aRollL", "canvas:Roll(-1,0)", "RollItems(-1,0)", true},
        {"aRollU", "canvas:Roll(0,-1)", "RollItems(0,-1)", true},
        {"aRollD", "canvas:Roll(0,1)", "RollItems(0,1)", true},
        {"mnEffectsDropShadow", "*:DropShadow", "ApplyDropShadow", false},
        {"mnEffectsSmoothSharp", "*:SmoothSharp", "ApplySmoothSharpen", true},
        {"mnEffectsHueSaturation", "*:HueSaturation", "ApplyHueSaturation", true},
        {"mnEffectsContrast", "*:BrightnessContrast", "ApplyBrightnessContrast", true},
        {"mnEffectsAqua", "*:Aqua", "ApplyAqua", true},
        {"mnEffectsOpacity", "*:Opacity", "ApplyOpacity", true},
        {"mnEffectsInvertOpacity", "*:InvertOpacity", "ApplyInvertOpacity", true},
        {"mnEffectsColorize", "*:Colorize", "ApplyColorize", true},
        {"mnEffectsMonochrome", "*:Monochrome", "ApplyMonochrome", true},
        {"mnEffectsGrayscale", "*:Grayscale", "ApplyGrayscale", true},
        {"mnEffectsNegative", "*:Negative", "ApplyNegative", true},
        {"mnEffectsReplaceColor", "*:ReplaceColor", "ApplyReplaceColor", true},
        {"mnEffectsStroke", "*:Stroke", "ApplyStroke", true},
        {"mnEffectsRoundCorners", "*:RoundCorners", "ApplyRoundCorners", true},
        {"mnEffectsHot", "*:Hot", "ApplyHotEffect", true},
        {"mnEffectsDisabledImage", "*:DisabledImage", "ApplyDisabledEffect", true},
        {"mnEffectsCircleShape", "*:CircleShape", "ApplyCircleShape", true},
        {"mnEffectsClearMask", "*:ClearMask", "", false},
        {"mnEffectsMergeBC", "*:MergeWithBackgroundColor", "MergeWithBackgroundColor", true},
    };
    // The stand-ins register the menu as the editors and library windows do.
    for (const Row& row : rows) {
        // These texts are only labels which the entries write to the log; no effect is carried
        // out. The test shows which document an action reaches, not what happens to an image.
        const QString editor = QLatin1String(row.editor), library = QLatin1String(row.library);
        services.Commands.Add(QLatin1String(row.action),
                              {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                              TCommandRegistry::On<TRecordingDocument>([this, editor](TRecordingDocument& d) {
                                  // Works on a copy, because replace changes the string it is
                                  // called on and the captured one has to keep its "*" for the
                                  // next call.
                                  log << QString(editor).replace(QLatin1Char('*'), d.objectName());
                              }));
        // An empty library text means that the command exists in editors only, so no entry is
        // added for libraries.
        if (library.isEmpty())
            continue;
        const TDocumentCommand command =
            TCommandRegistry::On<TRecordingDocument>([this, library](TRecordingDocument& d) {
                log << d.objectName() + QLatin1Char(':') + library;
            });
        services.Commands.Add(QLatin1String(row.action), {TDocumentKind::IconLibrary}, command);
        if (row.cursorLibrary)
            services.Commands.Add(QLatin1String(row.action), {TDocumentKind::CursorLibrary}, command);
    }
    for (int k = -1; k < kDocumentKindCount; ++k) {
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        TEditDocument* doc = k < 0 ? nullptr : Open(TDocumentKind(k));
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.action) + " kind " + std::to_string(k));
            QString expected;
            // An editor is checked first, then a library that has the command; otherwise the text
            // stays empty. mnEffectsDropShadow, for example, gives "icon:DropShadow" on an icon,
            // "lib:ApplyDropShadow" on an icon library and nothing on a cursor library.
            if (doc && IsEditorKind(doc->Kind()))
                expected = QString::fromLatin1(row.editor).replace(QLatin1Char('*'), doc->objectName());
            else if (doc && *row.library &&
                     (doc->Kind() == TDocumentKind::IconLibrary || row.cursorLibrary))
                expected = doc->objectName() + QLatin1Char(':') + QLatin1String(row.library);
            // Run cannot be used here: it triggers straight after its idle pass, which leaves no
            // moment for enabling the action by hand.
            main->UpdateUIOnIdle();
            log.clear();
            // Effects are enabled by their own rules; the routing is what counts here.
            QAction* action = main->Action(QLatin1String(row.action));
            action->setEnabled(true);
            action->trigger();
            EXPECT_EQ(log.join(QLatin1Char(';')), expected);
        }
    }
}

TEST_F(EditRouting, ToolCommandsReachTheEditorsCanvasOnly)
{
    // Pairs each action with the call that its entry logs after "canvas:". The text tool stands
    // out, as it adds a text instead of selecting a tool.
    const std::pair<const char*, const char*> rows[] = {
        {"aToolSelector", "SelectTool(0)"},      {"aToolColorPick", "SelectTool(1)"},
        {"aToolColorReplace", "SelectTool(2)"},  {"aToolSpray", "SelectTool(3)"},
        {"aToolPencil", "SelectTool(4)"},        {"aToolBrush", "SelectTool(5)"},
        {"aToolFlood", "SelectTool(6)"},         {"aToolText", "AddText"},
        {"aToolLine", "SelectTool(8)"},          {"aToolCurve", "SelectTool(9)"},
        {"aToolRect", "SelectTool(10)"},         {"aToolRectF", "SelectTool(11)"},
        {"aToolEllipse", "SelectTool(12)"},      {"aToolEllipseF", "SelectTool(13)"},
        {"aToolRoundRect", "SelectTool(14)"},    {"aToolRoundRectF", "SelectTool(15)"},
        {"aToolHotSpot", "SelectTool(17)"},      {"aToolErase", "SelectTool(18)"},
        {"aToolArc", "SelectTool(19)"},          {"mnFillEveryPixel", "SetPixelPattern(0)"},
        {"mnFillOtherpixel", "SetPixelPattern(1)"}, {"mnFillEvenpixel", "SetPixelPattern(2)"},
        {"mnFillOddpixel", "SetPixelPattern(3)"}, {"mnFillOtherHPixel", "SetPixelPattern(4)"},
        {"mnFillOtherVPixel", "SetPixelPattern(5)"}, {"mnGradientFill", "ToggleGradientFill"},
        {"mnSelectGradientFill", "ChooseGradient"}, {"mnSetCustomGridSize", "SetCustomGridSize"},
    };
    // The stand-ins register the commands as the editors do: on the editors' kinds alone.
    for (const auto& [action, call] : rows)
        services.Commands.Add(QLatin1String(action),
                              {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                              TCommandRegistry::On<TRecordingDocument>([this, call = call](TRecordingDocument&) {
                                  log << QStringLiteral("canvas:") + QLatin1String(call);
                              }));
    // One editor kind and one library kind are enough, as all rows are registered for the same
    // three editor kinds.
    for (TDocumentKind kind : {TDocumentKind::Cursor, TDocumentKind::IconLibrary}) {
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        Open(kind);
        for (const auto& [action, call] : rows) {
            SCOPED_TRACE(action);
            main->UpdateUIOnIdle();
            log.clear();
            QAction* a = main->Action(QLatin1String(action));
            // Enabled by hand even for the library. The empty log there shows that the action has
            // no target, and not merely that it was disabled.
            a->setEnabled(true);
            a->trigger();
            EXPECT_EQ(log.join(QLatin1Char(';')),
                      kind == TDocumentKind::Cursor ? QStringLiteral("canvas:") + QLatin1String(call) : QString());
        }
    }
}

TEST_F(EditRouting, PaletteFilesAreAskedWithTheMainWindowAsOwner)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The palette dialogs: a file chosen, the save dialog's second entry (".act") picked: its
    // extension is added after the typed one.
    services.Canvas.OpenPaletteDialog = [](QWidget* owner) { return new QFileDialog(owner); };
    // The dialogs are made by replaceable functions, so the test can supply its own and still go
    // through the code that asks for the file.
    services.Canvas.SavePaletteDialog = [](QWidget* owner) {
        auto* d = new QFileDialog(owner);
        d->setAcceptMode(QFileDialog::AcceptSave);
        SetDialogFilter(*d, QStringLiteral("JASC palette|*.pal|Photoshop palette|*.act"), 2);
        return d;
    };
    // Only the name matters: the file is not created, and the entries below log the name without
    // opening it.
    QString chosen = dir.filePath(QStringLiteral("colors.pal"));
    QWidget* owner = nullptr;
    // Takes the place of the user: notes the parent, selects the file and accepts. The cast holds
    // because both dialog functions above create a QFileDialog.
    main->DialogRunner = [&](QDialog& d) {
        owner = d.parentWidget();
        static_cast<QFileDialog&>(d).selectFile(chosen);
        return int(QDialog::Accepted);
    };
    // The entries as the layers register them: both ask here, each with its own dialog.
    const QString opened = QStringLiteral("LoadPaletteFile(%1)"), saved = QStringLiteral("SavePaletteFile(%1)");
    services.Commands.Add(QStringLiteral("aPalOpen"),
                          {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation,
                           TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary},
                          TCommandRegistry::On<TEditDocument>([this, opened](TEditDocument& d) {
                              // An empty name means that the dialog was cancelled, and then
                              // nothing is logged. The log gets the bare file name, so the
                              // expected text does not depend on the temporary folder.
                              if (const QString f = AskPaletteFileToOpen(d.DataModule()); !f.isEmpty())
                                  log << d.objectName() + QLatin1Char(':') + opened.arg(QFileInfo(f).fileName());
                          }));
    // Saving is registered for editors alone, while opening is there for all five kinds. The loop
    // below expects this difference in both the result and the enabled state.
    services.Commands.Add(QStringLiteral("aPalSave"),
                          {TDocumentKind::Icon, TDocumentKind::Cursor, TDocumentKind::Animation},
                          TCommandRegistry::On<TEditDocument>([this, saved](TEditDocument& d) {
                              if (const QString f = AskPaletteFileToSave(d.DataModule()); !f.isEmpty())
                                  log << d.objectName() + QLatin1Char(':') + saved.arg(QFileInfo(f).fileName());
                          }));
    for (int k = 0; k < kDocumentKindCount; ++k) {
        for (int i = main->GetDocumentCount() - 1; i >= 0; --i)
            delete main->GetDocument(i);
        TEditDocument* doc = Open(TDocumentKind(k));
        SCOPED_TRACE(doc->objectName().toStdString());
        // Cleared in each round, so that the owner compared below comes from this round's dialog
        // and not from the one before.
        owner = nullptr;
        EXPECT_EQ(Run("aPalOpen"), doc->objectName() + QStringLiteral(":LoadPaletteFile(colors.pal)"));
        EXPECT_EQ(owner, main.get());
        // The chosen name already ends in .pal, yet the picked entry is .act, so colors.pal
        // becomes colors.pal.act. On a library the command does not exist and the result is empty.
        EXPECT_EQ(Run("aPalSave"), IsEditorKind(doc->Kind())
                                       ? doc->objectName() + QStringLiteral(":SavePaletteFile(colors.pal.act)")
                                       : QString());
        EXPECT_EQ(main->Action(QStringLiteral("aPalSave"))->isEnabled(), IsEditorKind(doc->Kind()));
    }
    // Cancelled dialogs reach nothing.
    main->DialogRunner = [](QDialog&) { return int(QDialog::Rejected); };
    Open(TDocumentKind::Icon);
    EXPECT_EQ(Run("aPalOpen"), QString());
    EXPECT_EQ(Run("aPalSave"), QString());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(EditRouting, AllWindowsListsTheCaptionsAndShowsTheChoice)
{
    auto* a = Open(TDocumentKind::Icon);
    Open(TDocumentKind::Cursor);
    Open(TDocumentKind::IconLibrary);
    QStringList listed;
    QString title;
    // Reads the list while the dialog exists and then picks the first row, as a user would before
    // pressing OK. If there is no list, nothing is collected and the comparison below fails
    // instead of the test crashing.
    main->DialogRunner = [&](QDialog& d) {
        title = d.windowTitle();
        auto* list = d.findChild<QListWidget*>();
        for (int i = 0; list && i < list->count(); ++i)
            listed << list->item(i)->text();
        if (list)
            list->setCurrentRow(0);
        return int(QDialog::Accepted);
    };
    // No idle pass has run since the documents were opened, so the action is enabled by hand; a
    // disabled one would not open the dialog.
    main->Action(QStringLiteral("aWindowAll"))->setEnabled(true);
    main->Action(QStringLiteral("aWindowAll"))->trigger();
    EXPECT_EQ(title, QStringLiteral("Window selection"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("icon"), QStringLiteral("cursor"), QStringLiteral("lib")}));
    // The library was opened last and was active until now. Row 0 is the icon document, so the
    // change can only come from the choice in the list.
    EXPECT_EQ(main->ActiveChild, a);
}

} // namespace
} // namespace glint
