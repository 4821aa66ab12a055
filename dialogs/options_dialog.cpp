/*
 * Edits the program's general settings and menu shortcuts in one window and writes them back after
 * OK. ShowOptions drives the order: build the shortcut tree from the main host, load the controls,
 * run the dialog, then save the controls, apply the shortcuts and store everything. Until then
 * colours, paths and shortcuts wait in members of the dialog, with the new-icon proposal as the
 * exception, which the Default button resets at once. The shortcut page rests on parallel lists
 * (action, tree node, pending code, order of giving) that share one index, and each tree node
 * carries that index in its user data.
 */
#include "dialogs/options_dialog.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "platform/inifile.h"
#include "foundation/systeminfo.h"
#include "appbase/appexception.h"
#include "appbase/filedialog.h"
#include "appbase/model/hotkeys.h"
#include "appbase/model/commandstate.h"
#include "dialogs/confirm_dialog.h"
#include "appbase/model/texts.h"
#include "appbase/mainhost.h"
#include "appbase/radiogroup.h"
#include "appbase/imagebutton.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/filetypes_dialog.h"
#include "appbase/paintbox.h"
#include "appbase/texts_ui.h"
#include "dialogs/backgroundstyle_dialog.h"
#include "iconformats/fileformats.h"

#include "ui_fmConfiguration.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace glint {

namespace {

// The setting keeps the chosen text itself, not its index, so changing a spelling here makes
// LoadControls miss a stored value and fall back to the first entry.
const char* const XpmCharTypes[] = {"static", "static unsigned", "static const", "static const unsigned"};

// "Continue?" among the message texts.
constexpr int kMsgContinue = 71;

// The shortcuts a key field cannot take.
const char* const UncapturedKeys[] = {"F1", "Esc", "Del", "Alt+Del", "Ctrl+Del", "Shift+Del", "Ins", "Alt+Ins",
                                      "Ctrl+Ins", "Shift+Ins", "Backspace", "Alt+Backspace", "Ctrl+Backspace",
                                      "Shift+Backspace", "Ctrl+Tab", "Ctrl+Shift+Tab"};

// The name shown in the tree. An action without text falls back on its tool tip up to the first
// "|", and the "&" marks go, so "E&xit" becomes "Exit". An empty result makes BuildHotkeyTree
// leave the action out.
QString Caption(const QAction* action)
{
    QString text = action->isSeparator() ? QString() : action->text();
    if (text.isEmpty())
        text = action->toolTip().section(u'|', 0, 0);
    return text.remove(u'&');
}

// A submenu is named by its menu; its action carries no name.
QString NameOf(const QAction* action) { return action->menu() ? action->menu()->objectName() : action->objectName(); }

// Portable text gives the same spelling whatever the system's language, and matches the entries
// put into the key list.
QString ShortcutText(uint16_t code) { return ShortCutToKeySequence(code).toString(QKeySequence::PortableText); }

// A background style: its pattern and two colours, and the defaults its own Default button uses.
struct TBackground {
    // These point at the dialog's own members, so the style window works on the pending values and
    // the settings stay untouched until SaveControls.
    int* Style;
    TColor* First;
    TColor* Second;
    int DefaultStyle;
    TColor DefaultSolid, DefaultFirst, DefaultSecond;
};

} // namespace

// Wires the controls only; their values come later from LoadControls and the tree from
// BuildHotkeyTree. The settings are held by reference, so they must outlive the dialog.
TOptionsDialog::TOptionsDialog(TGeneralSettings& settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::fmConfiguration>()), settings_(settings)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ApplyLanguageToForm(this);
    for (const char* type : XpmCharTypes)
        ui->cbXPMCharType->addItem(QLatin1String(type));
    for (TImageButton* b : {ui->btExport1bpp, ui->btExport4bpp, ui->btExport8bpp})
        b->SetDrawStyle(ibdsColored);

    // Captured by value in the handlers below, because they run long after the constructor's
    // locals are gone. Each call builds the table anew from pointers to the members, so a handler
    // sees the present colours.
    const auto backgrounds = [this] {
        return std::array<TBackground, 3>{{
            {&TransparencyStyle, &Transparency, &Transparency2, 4, 0x333333, 0x111111, 0x444444},
            {&PreviewBGStyle, &Preview, &Preview2, 0, 0x333333, clBtnFace, 0xFFFFFF},
            {&ListBGStyle, &List, &List2, 0, clBlack, clBtnFace, 0xFFFFFF},
        }};
    };
    // Boxes and buttons follow the order of the table above: editor, preview, list. Index i ties
    // the three together, so a reordering must be made in all of them.
    const std::array<TPaintBox*, 3> boxes{ui->pbclEditorBG, ui->pbclPreview, ui->pbclList};
    const std::array<QPushButton*, 3> buttons{ui->btclEditorBG, ui->btclPreview, ui->btclList};
    for (int i = 0; i < 3; ++i) {
        boxes[size_t(i)]->OnPaint = [i, backgrounds, box = boxes[size_t(i)]](QPainter& p) {
            const TBackground b = backgrounds()[size_t(i)];
            DrawPatternPreview(p, box->rect(), *b.Style, *b.First, *b.Second);
        };
        connect(buttons[size_t(i)], &QPushButton::clicked, this, Guard([this, i, backgrounds, box = boxes[size_t(i)]] {
            const TBackground b = backgrounds()[size_t(i)];
            AskBackgroundStyle(*b.Style, *b.First, *b.Second, b.DefaultStyle, b.DefaultSolid, b.DefaultFirst,
                               b.DefaultSecond, QuestionRunner);
            // The paint handler reads the members afresh, so a repaint is enough to show a new
            // choice.
            box->update();
        }));
    }
    ui->pbclWorkSpace->OnPaint = [this](QPainter& p) {
        // The workspace has one colour and no pattern, hence the solid style with the same colour
        // given twice.
        DrawPatternPreview(p, ui->pbclWorkSpace->rect(), bgSolid, WorkSpace, WorkSpace);
    };
    connect(ui->btclWorkSpace, &QPushButton::clicked, this, Guard([this] {
        AskColor(WorkSpace, clAppWorkSpace, QuestionRunner);
        ui->pbclWorkSpace->update();
    }));

    // Black or white for monochrome bitmaps: any colour but black counts as white.
    auto* mono = new QMenu(this);
    QAction* black = mono->addAction(QStringLiteral("&Black"));
    QAction* white = mono->addAction(QStringLiteral("&White"));
    for (QAction* a : {black, white})
        a->setCheckable(true);
    // The check marks are set each time the menu opens, since LoadControls can change the button's
    // colour without passing through these actions.
    connect(mono, &QMenu::aboutToShow, this, [this, black, white] {
        black->setChecked(ui->btExport1bpp->Color == clBlack);
        white->setChecked(ui->btExport1bpp->Color != clBlack);
    });
    connect(black, &QAction::triggered, this, [this] { ui->btExport1bpp->Color = clBlack; ui->btExport1bpp->update(); });
    connect(white, &QAction::triggered, this, [this] { ui->btExport1bpp->Color = clWhite; ui->btExport1bpp->update(); });
    ui->btExport1bpp->SetDropDownMenu(mono);
    ui->btExport4bpp->OnClick = [this] {
        // The colour window works on a copy, so the button keeps its colour when the answer is no.
        // An accepted colour is turned into plain RGB before it is kept.
        TColor c = ui->btExport4bpp->Color;
        if (AskColor16(c, QuestionRunner))
            ui->btExport4bpp->Color = ColorToRGB(c);
        ui->btExport4bpp->update();
    };
    ui->btExport8bpp->OnClick = [this] {
        TColor c = ui->btExport8bpp->Color;
        if (AskColor(c, clWhite, QuestionRunner))
            ui->btExport8bpp->Color = ColorToRGB(c);
        ui->btExport8bpp->update();
    };
    connect(ui->btScanMask, &QPushButton::clicked, this, Guard([this] {
        QString masks = ui->edScanMask->text();
        if (EditFileMasks(masks, u';', DefaultIconMask(), QuestionRunner))
            ui->edScanMask->setText(masks);
    }));
    connect(ui->btOpenToolBar, &QPushButton::clicked, this, Guard([this] {
        // The program's open dialog of one file, which tells what it is given beyond one file.
        TFileDialogBase dialog(this, false);
        // The stored path may be relative to the program's folder, so it is expanded to find the
        // starting folder; the picked file is made relative again where possible before it is
        // kept.
        dialog.InitialDir = QFileInfo(ExpandAppPath(FileCustomToolbar)).path();
        dialog.Filter = OpenFilterText(olImageStrip);
        dialog.Runner = QuestionRunner;
        if (dialog.Execute() && !dialog.FileName.isEmpty())
            FileCustomToolbar = MakeAppRelativePath(dialog.FileName);
    }));
    // Passing the name through QKeySequence gives the item Qt's own spelling, which the handler
    // below can parse back into the same key.
    for (const char* key : UncapturedKeys)
        ui->cbhk->addItem(QKeySequence(QLatin1String(key)).toString(QKeySequence::PortableText));
    // Filling an empty box selects its first item, which would look like a chosen key; -1 leaves
    // it blank.
    ui->cbhk->setCurrentIndex(-1);
    connect(ui->cbhk, &QComboBox::activated, this, [this](int index) {
        ui->hk->setKeySequence(QKeySequence(ui->cbhk->itemText(index)));
    });
    // The field keeps the first chord only.
    connect(ui->hk, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& keys) {
        // Setting the shortened sequence raises this signal again, but with a count of 1, so it
        // ends there. "Ctrl+K, Ctrl+C" is cut to "Ctrl+K".
        if (keys.count() > 1)
            ui->hk->setKeySequence(QKeySequence(keys[0]));
    });
    // Runs on each change of the current node and shows its pending key, which may differ from the
    // one the action still has. A submenu shows its path but has the key controls disabled, as
    // only commands take a key; with no node, index -1 empties and disables everything.
    connect(ui->tvMenu, &QTreeWidget::currentItemChanged, this, [this] {
        const int i = CurrentHotkey();
        const bool command = i >= 0 && !HotkeyItems[i]->menu();
        ui->hk->setKeySequence(ShortCutToKeySequence(i >= 0 ? HotkeyValues[i] : 0));
        for (QWidget* w : std::initializer_list<QWidget*>{ui->hk, ui->btSetHotkey, ui->btResetHotkey, ui->cbhk})
            w->setEnabled(command);
        ui->lbMenu->setText(i >= 0 ? QStringLiteral("Command: ") + MenuPath(i) : QString());
    });
    connect(ui->btSetHotkey, &QPushButton::clicked, this, Guard([this] { SetClick(); }));
    connect(ui->btResetHotkey, &QPushButton::clicked, this, Guard([this] { ResetClick(); }));
    // Read by DefaultHotkey for the Default and Reset buttons and for telling whether the keys
    // were modified.
    HotkeysDefFile = GetAppDir() + QStringLiteral("data/hotkeys.def");
    ui->lbHotKey->installEventFilter(this);
    ui->hk->installEventFilter(this);
    connect(ui->btDefault, &QPushButton::clicked, this, Guard([this] { DefaultClick(); }));
    // Both buttons end in done(), where an accepted result must first pass the duplicate check.
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TOptionsDialog::~TOptionsDialog() = default;

// Fills the tree and the parallel lists by walking the menus depth first, so a submenu comes
// before its own items. Without takesKey no command is filtered by it, and without itemsOf a
// menu's present actions are used.
void TOptionsDialog::BuildHotkeyTree(const QList<QAction*>& topMenus,
                                       const std::function<bool(const QString&)>& takesKey,
                                       const std::function<QList<QAction*>(const QMenu*)>& itemsOf)
{
    // The tree is emptied before the lists, because its nodes hold indexes into them and the
    // current-item handler looks these up.
    ui->tvMenu->clear();
    HotkeyItems.clear();
    HotkeyNodes.clear();
    HotkeyValues.clear();
    HotkeyGivenAt.clear();
    // A std::function rather than a plain lambda, because the walk calls itself for submenus.
    std::function<void(const QList<QAction*>&, QTreeWidgetItem*)> walk = [&](const QList<QAction*>& actions,
                                                                             QTreeWidgetItem* parent) {
        for (QAction* action : actions) {
            const QString text = Caption(action);
            // Left out with everything below it; so are the commands this platform never shows
            // and those the menus keep hidden (a key given to one would do nothing).
            const QString name = NameOf(action);
            if (text.isEmpty() || name.isEmpty() || CommandNotHere(name) || (takesKey && !takesKey(name)))
                continue;
            auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->tvMenu);
            // Taken before the action is appended, so the size is the index it is about to get: 0
            // for the first node, 1 for the next.
            node->setData(0, Qt::UserRole, int(HotkeyItems.size()));
            HotkeyItems << action;
            HotkeyNodes << node;
            HotkeyValues << KeySequenceToShortCut(action->shortcut());
            // 0 means no key was given in this dialog; SetClick hands out numbers from 1 up.
            HotkeyGivenAt << 0;
            // Reads the action, node and code by index, so it must follow the appends above.
            ShowNodeText(int(HotkeyItems.size()) - 1);
            if (QMenu* menu = action->menu())
                walk(itemsOf ? itemsOf(menu) : menu->actions(), node);
        }
    };
    walk(topMenus, nullptr);
    // Selecting the first node fires the handler that fills the key field and enables or disables
    // its buttons.
    if (ui->tvMenu->topLevelItemCount() > 0)
        ui->tvMenu->setCurrentItem(ui->tvMenu->topLevelItem(0));
}

// Shows the caption with the pending key after it, or the caption alone when the code is 0. It
// must be called after each change of HotkeyValues, as nothing else refreshes the node.
void TOptionsDialog::ShowNodeText(int index)
{
    const QString text = Caption(HotkeyItems[index]);
    const uint16_t code = HotkeyValues[index];
    HotkeyNodes[index]->setText(0, code ? text + QStringLiteral("  ") + ShortcutText(code) : text);
}

int TOptionsDialog::CurrentHotkey() const
{
    const QTreeWidgetItem* node = ui->tvMenu->currentItem();
    return node ? node->data(0, Qt::UserRole).toInt() : -1;
}

// Climbs from the node to the top and puts each caption in front, so an item Open below File reads
// "File / Open".
QString TOptionsDialog::MenuPath(int index) const
{
    QStringList parts;
    for (const QTreeWidgetItem* node = HotkeyNodes[index]; node; node = node->parent())
        parts.prepend(Caption(HotkeyItems[node->data(0, Qt::UserRole).toInt()]).trimmed());
    return parts.join(QStringLiteral(" / "));
}

// Looks the action's object name up in the definitions file; a name not found there gives 0,
// meaning no key.
uint16_t TOptionsDialog::DefaultHotkey(int index) const
{
    const TIniFile defaults(HotkeysDefFile);
    return uint16_t(defaults.ReadInteger(QStringLiteral("Hotkeys"), NameOf(HotkeyItems[index]), 0));
}

// Makes the field's key the pending key of the current command. The action itself keeps its old
// shortcut until ApplyHotkeys. An empty field gives code 0, which takes the key away without a
// question.
void TOptionsDialog::SetClick()
{
    const int i = CurrentHotkey();
    if (i < 0)
        return;
    const uint16_t code = HotkeyItems[i]->menu() ? 0 : KeySequenceToShortCut(ui->hk->keySequence());
    if (code != 0) {
        for (int j = 0; j < HotkeyItems.size(); ++j) {
            // Compared with the shortcuts the actions hold now, not with the pending codes; a
            // clash among pending codes is asked about by CheckDuplicates on OK.
            if (j == i || KeySequenceToShortCut(HotkeyItems[j]->shortcut()) != code)
                continue;
            bool askAgain = false;
            const QString question = QStringLiteral("%1 hotkey is already used with %2.").arg(ShortcutText(code),
                                         QStringLiteral("\n\"") + MenuPath(j) + u'"') +
                                     u'\n' + MsgText(kMsgContinue);
            // Asked once for each command that holds the key; a single refusal leaves the pending
            // key as it was.
            if (!AskConfirmation(question, askAgain, QuestionRunner))
                return;
        }
    }
    HotkeyValues[i] = code;
    // The counter only rises, so the higher number marks the later giving. ApplyHotkeys uses it to
    // pick who keeps a shared key.
    HotkeyGivenAt[i] = ++givenCount_;
    ShowNodeText(i);
}

void TOptionsDialog::ResetClick()
{
    const int i = CurrentHotkey();
    if (i < 0 || HotkeyItems[i]->menu())
        return;
    // Goes through the field and SetClick, so a default key already used elsewhere raises the same
    // question as a typed one.
    ui->hk->setKeySequence(ShortCutToKeySequence(DefaultHotkey(i)));
    SetClick();
}

// Asks about the first clash it meets and returns that answer, so further pairs are not asked
// about. True means the dialog may close. With codes 5, 0, 5 the search starts at index 2, skips
// index 1 and reports the pair 0 and 2.
bool TOptionsDialog::CheckDuplicates()
{
    for (int i = int(HotkeyValues.size()) - 1; i > 0; --i) {
        // Code 0 means no key, and many commands may share that.
        if (HotkeyValues[i] == 0)
            continue;
        for (int j = 0; j < i; ++j) {
            if (HotkeyValues[j] != HotkeyValues[i])
                continue;
            // Selects the earlier command of the pair, so the user who answers no stands on one he
            // can change.
            ui->tvMenu->setCurrentItem(HotkeyNodes[j]);
            bool askAgain = false;
            const QString question = QStringLiteral("Commands \"%1\" and \"%2\" has one hotkey: %3")
                                         .arg(MenuPath(j), MenuPath(i), ShortcutText(HotkeyValues[i])) +
                                     QStringLiteral(". ") + MsgText(kMsgContinue);
            return AskConfirmation(question, askAgain, QuestionRunner);
        }
    }
    return true;
}

// Settles shared keys, gives every listed action its pending shortcut and returns whether any
// differs from its default. It runs after OK, when the user has already accepted a remaining
// clash.
bool TOptionsDialog::ApplyHotkeys()
{
    // A key shared by two commands would fire neither: the command given it last here keeps it
    // (the first listed when none was given it here), the others lose it.
    for (int i = 0; i < HotkeyValues.size(); ++i) {
        const uint16_t code = HotkeyValues[i];
        if (code == 0)
            continue;
        int keeper = i;
        // Strictly greater, so equal numbers keep the earlier command. With one code on three
        // commands given at 0, 2 and 1, the keeper moves to the second, and the first and third
        // are cleared.
        for (int j = i + 1; j < HotkeyValues.size(); ++j)
            if (HotkeyValues[j] == code && HotkeyGivenAt[j] > HotkeyGivenAt[keeper])
                keeper = j;
        // Starting at i is enough: an earlier holder of this code would already have been the i of
        // a previous round, which leaves one holder.
        for (int j = i; j < HotkeyValues.size(); ++j)
            if (j != keeper && HotkeyValues[j] == code)
                HotkeyValues[j] = 0;
    }
    bool modified = false;
    for (int i = 0; i < HotkeyItems.size(); ++i) {
        HotkeyItems[i]->setShortcut(ShortCutToKeySequence(HotkeyValues[i]));
        // Compared after the clearing above, so a command that lost its default key counts as
        // modified too. Once the result is true, the defaults are not read again.
        modified = modified || HotkeyValues[i] != DefaultHotkey(i);
    }
    return modified;
}

// Writes the shortcuts the actions have now, not the pending ones, under the section and object
// names that DefaultHotkey reads. Reached by a double click on the shortcut label.
void TOptionsDialog::ExportHotkeys()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Hotkey definitions (*.def)"));
    if (ExecDialog(dialog, QuestionRunner) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    TMemIniFile ini(dialog.selectedFiles().first());
    if (TMainHost* host = MainHost())
        for (const QAction* action : host->HotkeyItems())
            ini.WriteInteger(QStringLiteral("Hotkeys"), action->objectName(), KeySequenceToShortCut(action->shortcut()));
    ini.UpdateFile();
}

bool TOptionsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lbHotKey && event->type() == QEvent::MouseButtonDblClick) {
        Guard([this] { ExportHotkeys(); })();
        return true;
    }
    // Backspace and Del alone empty the field, as in a hot-key field: they are no key it takes
    // (the list below it offers them), and the way to take a command's key away.
    if (watched == ui->hk && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out, so Del on the number pad counts as plain Del. With Ctrl,
        // Alt or Shift held the key goes on to the field.
        if ((key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            ui->hk->clear();
            // True keeps the key press from the field, which would otherwise handle it after being
            // emptied.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returning without the base call keeps the window open, so a user who refuses the duplicate
// question can go on editing. Cancel is not held up by the check.
void TOptionsDialog::done(int result)
{
    if (result == QDialog::Accepted && !CheckDuplicates())
        return;
    QDialog::done(result);
}

// Takes the settings as a parameter instead of using settings_, so DefaultClick can load a default
// set through the same path. SaveWinSize is no part of them and comes from the member, which must
// be set before.
void TOptionsDialog::LoadControls(const TGeneralSettings& s)
{
    ui->cbiif->setChecked(s.Images.ChooseInitalImageFormat);
    ui->cbEIACL->setChecked(s.Program.EditIconAfterCreateInLibrary);
    ui->rgCreateAtStartup->SetItemIndex(s.Program.CreateAtStartup);
    TransparencyStyle = s.Colors.TransparencyStyle;
    Transparency = s.Colors.Transparency;
    Transparency2 = s.Colors.Transparency2;
    WorkSpace = s.Colors.WorkSpace;
    PreviewBGStyle = s.Colors.PreviewBGStyle;
    Preview = s.Colors.Preview;
    Preview2 = s.Colors.Preview2;
    ListBGStyle = s.Colors.ListBGStyle;
    List = s.Colors.List;
    List2 = s.Colors.List2;
    // 0 means "ask first": no style is selected then.
    ui->rgSourceFolder->SetItemIndex(s.Program.OpenFolderDialogStyle - 1);
    ui->cbConfirmDIFL->setChecked(s.Confirm.ConfirmDIFL);
    ui->cbConfirmDIFI->setChecked(s.Confirm.ConfirmDIFI);
    ui->cbConfirmUPF->setChecked(s.Confirm.ConfirmUPF);
    ui->cbConfirmDLFI->setChecked(s.Confirm.ConfirmDLFI);
    ui->btExport1bpp->Color = s.Colors.Back1bpp;
    ui->btExport4bpp->Color = s.Colors.Back4bpp;
    ui->btExport8bpp->Color = s.Colors.Back8bpp;
    ui->cbExportColor->setChecked(s.Program.ExportToFolderC);
    ui->cbExportMask->setChecked(s.Program.ExportToFolderM);
    ui->cbStoreSaveFileExt->setChecked(s.Images.StoreSaveFileExt);
    ui->edILHarvestLimit->setValue(s.Search.ILHarvestLimit);
    // findText gives -1 for a text not in the list; the maximum turns that into the first entry.
    ui->cbXPMCharType->setCurrentIndex(std::max(0, ui->cbXPMCharType->findText(s.Images.xpmchartype)));
    ui->cbSortSubIcons->setChecked(s.Images.SortSubIcons);
    ui->cbAllowNonUniqueIconNames->setChecked(s.Images.AllowNonUniqueIconNames);
    ui->edScanMask->setText(s.Search.IconMask);
    // A long list starts at its first type, not scrolled to its end.
    ui->edScanMask->setCursorPosition(0);
    ui->rgPasteImageAs->SetItemIndex(s.Images.PasteImageAs);
    ui->cbAutoImageListSizes->setChecked(s.Images.AutoImageListSizes);
    ui->cbResample->setCurrentIndex(s.View.ResampleFilter);
    ui->cbShowMMI->setChecked(s.View.ShowMMI);
    ui->cbSaveWinSize->setChecked(SaveWinSize);
    ui->cbCustomToolbar->setChecked(s.Program.CustomToolbar);
    // Has no control of its own beyond the open button, so it is kept in a member and handed back
    // by SaveControls.
    FileCustomToolbar = s.Program.FileCustomToolbar;
    update();
}

// The reverse of LoadControls; a setting added to one needs its line in the other. The window-size
// option and the modified-shortcuts flag are left to ShowOptions.
void TOptionsDialog::SaveControls(TGeneralSettings& s) const
{
    s.Images.ChooseInitalImageFormat = ui->cbiif->isChecked();
    s.Program.EditIconAfterCreateInLibrary = ui->cbEIACL->isChecked();
    s.Program.CreateAtStartup = ui->rgCreateAtStartup->ItemIndex();
    s.Colors.TransparencyStyle = TransparencyStyle;
    s.Colors.Transparency = Transparency;
    s.Colors.Transparency2 = Transparency2;
    s.Colors.WorkSpace = WorkSpace;
    s.Colors.PreviewBGStyle = PreviewBGStyle;
    s.Colors.Preview = Preview;
    s.Colors.Preview2 = Preview2;
    s.Colors.ListBGStyle = ListBGStyle;
    s.Colors.List = List;
    s.Colors.List2 = List2;
    // Undoes the shift made on loading: item 1 is stored as 2 and loads as 1 again. With nothing
    // selected the index is -1, which is stored as 0, so the question stays open.
    s.Program.OpenFolderDialogStyle = ui->rgSourceFolder->ItemIndex() + 1;
    s.Confirm.ConfirmDIFL = ui->cbConfirmDIFL->isChecked();
    s.Confirm.ConfirmDIFI = ui->cbConfirmDIFI->isChecked();
    s.Confirm.ConfirmUPF = ui->cbConfirmUPF->isChecked();
    s.Confirm.ConfirmDLFI = ui->cbConfirmDLFI->isChecked();
    s.Colors.Back1bpp = ui->btExport1bpp->Color;
    s.Colors.Back4bpp = ui->btExport4bpp->Color;
    s.Colors.Back8bpp = ui->btExport8bpp->Color;
    s.Program.ExportToFolderC = ui->cbExportColor->isChecked();
    s.Program.ExportToFolderM = ui->cbExportMask->isChecked();
    s.Images.StoreSaveFileExt = ui->cbStoreSaveFileExt->isChecked();
    s.Search.ILHarvestLimit = ui->edILHarvestLimit->value();
    s.Images.xpmchartype = ui->cbXPMCharType->currentText();
    s.Images.SortSubIcons = ui->cbSortSubIcons->isChecked();
    s.Images.AllowNonUniqueIconNames = ui->cbAllowNonUniqueIconNames->isChecked();
    const QString mask = ui->edScanMask->text().trimmed();
    // A mask of nothing but spaces counts as empty and is replaced by the default list.
    s.Search.IconMask = mask.isEmpty() ? DefaultIconMask() : mask;
    // No selection gives -1, which is stored as the first choice.
    s.Images.PasteImageAs = std::max(0, ui->rgPasteImageAs->ItemIndex());
    s.Images.AutoImageListSizes = ui->cbAutoImageListSizes->isChecked();
    s.View.ResampleFilter = ui->cbResample->currentIndex();
    s.View.ShowMMI = ui->cbShowMMI->isChecked();
    s.Program.CustomToolbar = ui->cbCustomToolbar->isChecked();
    s.Program.FileCustomToolbar = FileCustomToolbar;
}

// Puts default values into the controls; apart from the new-icon proposal they reach the settings
// only through OK.
void TOptionsDialog::DefaultClick()
{
    const TGeneralSettings defaults;
    const bool saveWinSize = SaveWinSize;
    // LoadControls ticks the window-size box from this member, so it is true just for that call
    // and then gets its own value back.
    SaveWinSize = true;
    LoadControls(defaults);
    SaveWinSize = saveWinSize;
    ui->cbSaveWinSize->setChecked(true);
    FileCustomToolbar = settings_.Program.FileCustomToolbar; // only the box goes off
    // The new-icon proposal is reset at once, whatever the dialog's result.
    settings_.Images.NewIconW = defaults.Images.NewIconW;
    settings_.Images.NewIconH = defaults.Images.NewIconH;
    settings_.Images.NewIconBPP = defaults.Images.NewIconBPP;
    settings_.Images.NewIconPal = defaults.Images.NewIconPal;
    for (int i = 0; i < HotkeyItems.size(); ++i) {
        // Only the pending codes and the tree change here; the actions follow in ApplyHotkeys
        // after OK.
        HotkeyValues[i] = DefaultHotkey(i);
        ShowNodeText(i);
    }
    update();
}

// Returns true when the user pressed OK and the settings were stored, false when the dialog was
// cancelled. The page argument is the index of the tab shown first.
bool ShowOptions(TGeneralSettings& settings, int page, const TDialogRunner& runner)
{
    TOptionsDialog form(settings, QApplication::activeWindow());
    TMainHost* host = MainHost();
    // Set before LoadControls, which copies it to its box. Without a main host it counts as on,
    // and the shortcut tree stays empty.
    form.SaveWinSize = host ? host->SaveWinSizeOn() : true;
    if (host)
        form.BuildHotkeyTree(
            host->MenuBarActions(), [host](const QString& name) { return host->CommandTakesKey(name); },
            [host](const QMenu* menu) { return host->DesignedMenuItems(menu); });
    form.LoadControls(settings);
    form.ui->PageControl->setCurrentIndex(page);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    form.SaveControls(settings);
    // Must come before the settings are stored below, because it sets the flag that is saved with
    // them.
    settings.Program.ModifiedHotkeys = form.ApplyHotkeys();
    if (host) {
        host->SetSaveWinSize(form.ui->cbSaveWinSize->isChecked());
        host->SaveSettings();
    } else {
        // With no host to save for it, the dialog writes the configuration file itself, including
        // the window-size option that is not part of the general settings.
        TMemIniFile ini(GetConfigFileName());
        WriteGeneralSettings(ini, settings);
        ini.WriteBool(QStringLiteral("Cfg"), QStringLiteral("SaveWinSize"), form.ui->cbSaveWinSize->isChecked());
        ini.UpdateFile();
    }
    return true;
}

// A style of 0 means the user has not chosen yet, so the options open on page 2 and the result
// tells whether OK was pressed. With a style set, it returns true without showing a window.
bool CheckFolderDialogStyle(TGeneralSettings& settings, const TDialogRunner& runner)
{
    return settings.Program.OpenFolderDialogStyle != 0 || ShowOptions(settings, 2, runner);
}

} // namespace glint
