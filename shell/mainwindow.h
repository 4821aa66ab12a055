#pragma once
// The main window: the menus and actions of every command, the tab strip over the documents,
// the status bar, start-up and shut-down.
#include "widgets/windowutils.h"
#include "appbase/documentwindow.h"
#include "appbase/appwindows.h"
#include "appbase/model/documentwindow_rules.h"
#include "appbase/model/commandstate.h"
#include "appbase/model/glyphlist.h"
#include "appbase/mainshared.h"
#include "appbase/services.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QDragEnterEvent;
class QDropEvent;
class QUrl;
class QLabel;
class QMenu;
class QPrinter;

namespace Ui {
class fmMain;
}

namespace glint {

class TCustomIniFile;
struct TGeneralSettings;
class TMainGlyphs;
class TMainHost;
class TMainOpening;
class TSharedDialogs;
class TCommonDialogs;
class TPrintOptionsDialog;

class TMainWindow;

// The environment of the documents of the main window (mainwindow_environment.cpp).
std::unique_ptr<TDocumentEnvironment> MakeDocumentEnvironment(TMainWindow& main);
// The main window as host of the windows below it (mainhost.cpp).
std::unique_ptr<TMainHost> MakeMainHost(TMainWindow& main);

// The default printer's print size (2048 without a printer); the page drawn on a printer, scaled
// to fit its page.
int DefaultPrinterPrintSize();
void PaintPrintPage(QPrinter& printer, const TBitmap& page);

// A command of the main window's own: its text, what it does (checked: the item's mark as the
// user's pick left it) and its rules over the active document. A command that editors and
// libraries both carry keeps its text and rules here and has no body: its entries are the
// documents' (TCommandRegistry).
struct TMainCommand {
    TActionDef Text;
    std::function<void(TMainWindow&, bool checked)> Run;
    TCommandRules Rules = {};
};
// The text of every command: the main window's records, then the document layers' registered.
std::vector<TActionDef> CommandTexts(const TCommandRegistry& documents);
// File > Printer Setup on the printer the print preview uses.
void ShowPrinterSetup(QWidget* owner, const TDialogRunner& runner);
// The glyph cell of a command; -1 for one without a glyph.
int MainActionGlyph(const TCommandRegistry& documents, const QString& name);
// Glyph cells of the status bar: colour, size and zoom.
constexpr int kGlyphStatusColor = 113, kGlyphStatusSize = 112, kGlyphStatusZoom = 8;

class TMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // services: what the program registered at start-up (RegisterAll); settings: the program's
    // settings, which the window reads at its first activation and writes when it closes. Both
    // outlive the window.
    TMainWindow(TProgramServices& services, TGeneralSettings& settings, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // The program's services the window was made with: the makers of its documents, the command
    // registry, the canvas's parts its data module hands on, the Windows icon tool.
    TProgramServices& Services() const { return services_; }
    // The program's settings the window was made with, which it hands to what it makes.
    TGeneralSettings& GeneralSettings() const { return settings_; }
    // The text of every command of this window (CommandTexts).
    std::vector<TActionDef> CommandTexts() const { return glint::CommandTexts(services_.Commands); }

    // The files named on the command line, opened on the first activation.
    QStringList CommandLine;
    // Answers the windows the main window asks (the colour-depth notice); tests set it.
    TDialogRunner DialogRunner;
    // Answers the welcome window (tests).
    TDialogRunner WelcomeRunner;
    // Carries out a welcome window's code by triggering the commands by name.
    void CarryOutWelcomeCode(const QString& code);

    QPointer<TDocumentWindow> ActiveChild;
    TCanvasView* ActiveBox = nullptr;
    // The active document when it is of that kind, else null.
    TDocumentWindow* ActiveOf(TDocumentKind kind) const;
    // The active document when it is an editor (icon, cursor, animation), or a library.
    TDocumentWindow* ActiveEditor() const;
    TDocumentWindow* ActiveLibrary() const;
    // The data module, made with the window and handed to its documents.
    TCommonDialogs* DataModule() const { return dataModule_.get(); }
    // The owner of the windows made once, handed to the documents, the dialogs and the host.
    TAppWindows& KeptWindows() const { return *keptWindows_; }

    // The main window's own records, in menu order.
    static const std::vector<TMainCommand>& Commands();
    // The rules of the sub-menus whose items editors and libraries both carry.
    static const std::vector<std::pair<QString, TCommandRules>>& MenuRules();

    // Any action or menu item by its name; none for an unknown name.
    QAction* Action(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    QLabel* StatusPanel(int index) const { return panels_[size_t(index)]; }
    QAction* WindowMenuItem(int index) const { return windowItems_[size_t(index)]; }

    // Document hosting.
    void AddDocumentTab(TDocumentWindow* document);
    // The caption the next document's tab starts with, when the document is made to open a file:
    // a tab named when it is added lays the tab strip out once, not again at its renaming.
    void NameNextTab(const QString& caption) { nextTabCaption_ = caption; }
    void RemoveDocumentTab(TDocumentWindow* document);
    int FindTabOfChild(const TDocumentWindow* document) const;
    int GetDocumentCount() const;
    TDocumentWindow* GetDocument(int index) const;
    void UpdateTabCaption(TDocumentWindow* document);
    void SetActiveChild(TDocumentWindow* document);
    void pcChange();
    void UpdateMenusForChild();
    void UpdateStatusBar();
    TMainWindow* RequestStatusRefresh();
    bool StatusRefreshRequested() const { return statusRefresh_; }
    void FillWindowMenu();
    void SelectPreviousTab();
    void SelectNextTab();

    // Start-up and shut-down.
    void FormActivate();
    bool FirstActivationDone() const { return activated_; }
    // Asks every document, from the last tab to the first; false at the first refusal.
    bool CloseQuery();
    // Maximized before the first showing where the settings say so (LoadSettings applies the rest).
    void RestoreMaximized();
    void LoadSettings();
    void SaveSettings();
    // "Save window size and position" of the Options dialog.
    bool SaveWinSizeOn() const { return saveWinSize_; }
    void SetSaveWinSize(bool on) { saveWinSize_ = on; }
    void ApplyHotkeys(const TCustomIniFile& ini);
    void SaveHotkeys(TCustomIniFile& ini) const;
    // The menu items the hot-key walk covers: named items with a command, hidden ones too.
    QList<QAction*> HotkeyItems() const;
    // A menu's items as the form orders them, those it leaves out now included.
    QList<QAction*> DesignedMenuItems(const QMenu* menu) const;

    // The glyph lists every toolbar, menu and image button draws from: toolbar glyphs, their
    // disabled and hot renderings, and the menu glyphs (also the status glyphs).
    TGlyphList il, ild, ilActive, ilmenu;
    // Loading the strips, the toolbar, the menu images and the status glyphs (mainwindow_glyphs.h).
    TMainGlyphs& Glyphs() const { return *glyphs_; }

    // The idle pass: enabled, checked and visible states from the active document.
    void UpdateUIOnIdle();
    // The commands worded for the active document at once (image commands: layers, frames or
    // image formats).
    void UpdateImageActionCaptions();

    // Makes a document of the command (File > New ...); false when its maker is missing or the
    // user cancelled.
    bool CreateDocument(const QString& command);
    // The maker of a File > New command's window (kNewCommands); none for another command.
    const std::function<TDocumentWindow*()>* NewMaker(const QString& command) const;

    // Opening files as documents, from every road (mainwindow_open.h).
    TMainOpening& Opening() const { return *opening_; }
    // Make Icon from Image: one picture goes through the adjusting tool, several are united.
    void aFileMakeIconExecute();

    // The active document as the commands' rules see it.
    TActiveDocument ActiveDocument() const;
    // What the main window's own rules read: the documents open and the tools there are.
    TShellSnapshot Snapshot() const;
    // The find dialog of the libraries: modeless, its Tag telling what to search (0 names,
    // 1 source names); the main window is disabled while it shows.
    QDialog* FindDialog() const { return fd_.get(); }
    void ShowFindDialog(int tag);
    void fdFind();
    void fdClose();
    // File > Print.
    void PrintImage();
    // Esc: the active document's long operation stops.
    void mnHiddenTerminateClick();

protected:
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The kept menu of that name while it lives and keeps the name; a stale entry is dropped.
    QMenu* KeptMenu(const QString& name) const;
    void BuildActions();
    // Each action to its one handler (mainwindow_commands.cpp).
    void BindCommands();
    void BindTabStrip();
    // View > Options: the dialog, then the toolbar, documents and menu glyphs follow it.
    void RunOptions();
    void BuildStatusBar();
    void sBarResize();
    void CreateWindowMenuItems();
    void AssignKeypadShortcuts();
    void ExtendStatusGlyphSpacer();
    void ApplyBarChecks();
    void ConnectIdle();
    void BindOpenCommands();
    void BindEditCommands();
    void RunDocumentCommand(const QString& name, bool checked);
    // What a pass of the records' rules decides: everything (the idle pass); what shows and
    // stands in its menu, the shell's sub-menus of a kind enabled with it (a document made
    // active); the words alone.
    enum class TRulePass { All, Shown, Wording };
    // Every command's enabled, checked and shown state and its words, decided once from the
    // records' rules, the main window's own states and the active document's entries. The shown
    // pass gives, besides what shows, the entries' states alone (the rest of the rules wait for
    // the idle pass).
    void UpdateEditCommands(TRulePass pass = TRulePass::All);
    void ApplyCommandStates(const std::vector<TCommandState>& states);
    // The states the records' rules give for the active document in that pass.
    std::vector<TCommandState> RecordStates(const TActiveDocument& active, TRulePass pass) const;
    // The action of a command, or of a sub-menu by the menu's name.
    QAction* CommandAction(const QString& name) const;
    // An item put back into the menu the form gave it, before the form's next item there, or
    // taken out of it.
    void ListInMenu(QAction* action, bool listed);
    bool TabDragEvent(QEvent* event);

    TProgramServices& services_;
    TGeneralSettings& settings_;
    std::unique_ptr<Ui::fmMain> ui;
    std::unique_ptr<QDialog> fd_;
    std::array<QLabel*, 7> panels_{};
    std::array<QAction*, 9> windowItems_{};
    // The document of each tab, in the tabs' order: looked at for every document open each time a
    // file opens, kept where reading it costs no more than an index.
    std::vector<QPointer<TDocumentWindow>> tabDocuments_;
    QString nextTabCaption_;
    std::unique_ptr<TMainGlyphs> glyphs_;
    std::unique_ptr<TMainOpening> opening_;
    // Handed to every document taken as a tab.
    std::unique_ptr<TDocumentEnvironment> environment_;
    // Set as the program's main host while this window exists.
    std::unique_ptr<TMainHost> host_;
    // File > Print's options, kept from the first print on.
    std::unique_ptr<TPrintOptionsDialog> printOptions_;
    // The dialogs the data module makes; they outlive it.
    std::unique_ptr<TSharedDialogs> sharedDialogs_;
    // Handed to the documents through their environment.
    std::unique_ptr<TCommonDialogs> dataModule_;
    // The windows made once go with the main window, after its documents.
    std::unique_ptr<TAppWindows> keptWindows_ = std::make_unique<TAppWindows>(settings_);
    bool statusRefresh_ = false;
    bool activated_ = false;
    bool activationQueued_ = false;
    bool idleRan_ = false;
    bool saveWinSize_ = true;
    // The window's own actions found by name so far (a search by name walks every descendant,
    // and a document's open looks its commands up by the hundred).
    mutable QHash<QString, QPointer<QAction>> actionsByName_;
    // The form's menus by name, for the same reason: the idle pass asks for every sub-menu.
    mutable QHash<QString, QPointer<QMenu>> menusByName_;
    // Every menu's items as the form orders them, for the items that leave a menu and come back.
    std::vector<std::pair<QMenu*, QList<QAction*>>> formMenus_;
};

} // namespace glint
