// The main window's first activation, its settings and its shut-down.
#include "shell/mainwindow.h"
#include "shell/mainwindow_glyphs.h"
#include "shell/mainwindow_open.h"

#include "widgets/reopenmenu.h"
#include "platform/heap.h"
#include "platform/inifile.h"
#include "appbase/appexception.h"
#include "appbase/actiontext.h"
#include "appbase/model/hotkeys.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "appbase/commondialogs.h"
#include "appbase/model/iconapputils.h"
#include "appbase/model/texts.h"
#include "appbase/texts_ui.h"
#include "graphics/resampling.h"
#include "shell/model/statusbarlayout.h"
#include "dialogs/welcome_dialog.h"

#include "ui_fmMain.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace glint {

namespace {

const QString kCfgSection = QStringLiteral("Cfg");
const QString kHotkeysSection = QStringLiteral("Hotkeys");

// X keyboards leave the keypad flag out of the keys they match against shortcuts, so a keypad key
// whose command names it (Num+, Num-, ...) arrives as a plain key press. Such a press meant for a
// widget of the window is matched here by the key as pressed, unless the widget takes the key as
// text (it asks for it by accepting the override, as it would before any shortcut). Where the
// toolkit's own match worked, no press arrives.
class TKeypadCommands : public QObject {
public:
    explicit TKeypadCommands(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(e);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!(key.modifiers() & Qt::KeypadModifier) || !widget || widget->window() != &window_)
            return false;
        QKeyEvent asked(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        asked.ignore();
        QCoreApplication::sendEvent(widget, &asked);
        if (asked.isAccepted())
            return false;
        const QKeySequence pressed(key.keyCombination());
        for (QAction* action : window_.actions())
            if (action->isEnabled() && action->shortcuts().contains(pressed)) {
                action->trigger();
                return true;
            }
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

bool TMainWindow::event(QEvent* e)
{
    const bool result = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return result;
}

void TMainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // Platforms without window activation (offscreen) still get their first activation.
    if (!activated_ && !activationQueued_) {
        activationQueued_ = true;
        QTimer::singleShot(0, this, Guard([this] { FormActivate(); }));
    }
}

void TMainWindow::AssignKeypadShortcuts()
{
    for (const TActionDef& def : CommandTexts())
        if (QAction* action = *def.Keypad ? Action(QLatin1String(def.Name)) : nullptr)
            ApplyKeypadKey(*action, def);
    QCoreApplication::instance()->installEventFilter(new TKeypadCommands(*this));
}

void TMainWindow::ExtendStatusGlyphSpacer()
{
    // Clear of the status glyph that stands at the panel's left, with a gap. As wide as a toolbar
    // glyph (30 pixels) it left the 70-pixel size panel too narrow for "32x32" in this platform's
    // wider fonts.
    const QFontMetrics metrics(ui->sBar->font());
    while (metrics.horizontalAdvance(StatusGlyphSpacer) < kMenuGlyphSide + 2)
        StatusGlyphSpacer += QLatin1Char(' ');
}

void TMainWindow::ApplyBarChecks()
{
    ui->aDisplayGrid->setChecked(settings_.View.Grid);
    ui->pnBar->setVisible(ui->mnDisplayStandardToolbar->isChecked());
    ui->pnWin->setVisible(ui->mnDisplayWinBar->isChecked());
    ui->sBar->setVisible(ui->mnDisplayStatusbar->isChecked());
}

void TMainWindow::FormActivate()
{
    QString welcomeCode;
    if (!activated_) {
        activated_ = true;
        // The keypad keys are the defaults the user's stored keys replace, so they come first.
        AssignKeypadShortcuts();
        LoadSettings();
        // A settings file that is no regular file was neither read nor will be written.
        for (const QString& file : TakeRefusedSettingsFiles())
            ShowMessage(QStringLiteral("The settings file %1 is not a regular file: the program uses its "
                                       "default settings and does not write that file.")
                            .arg(QDir::toNativeSeparators(file)));
        glyphs_->LoadToolbarImages(false);
        ApplyBarChecks();
        ExtendStatusGlyphSpacer();
        if (!Language.isEmpty())
            SetLanguage(Language);
        RecentFiles->SetMenuItem(ui->mnFile);
        RecentFiles->RebuildMenu();
        const int opened = opening_->OpenCommandLine();
        if (opened == 0 && !settings_.Program.Welcome) {
            static const char* const kStartup[] = {nullptr, "aFileNewIcon", "aFileNewIconLib",
                                                   "aFileNewIL", "aFileNewCursor", "aFileNewAni"};
            if (settings_.Program.CreateAtStartup >= 1 && settings_.Program.CreateAtStartup <= 5)
                CreateDocument(QLatin1String(kStartup[settings_.Program.CreateAtStartup]));
        }
        UpdateMenusForChild();
        if (settings_.Confirm.WarnNotTrueColorMode && ScreenBitsPerPixel < 24)
            AskInformation(MsgText(msgTrueColorWarning), settings_.Confirm.WarnNotTrueColorMode, DialogRunner);
        ui->mnHidden->setTitle(QString());
        glyphs_->ApplyMenuImages();
        HotImageList = ilActive.Count() > 0 ? &ilActive : nullptr;
        glyphs_->LetGoToolbarStrip();
        // The documents opened are laid out before the window's first frame: laid out after it,
        // that frame shows their area empty and the whole window is painted again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        GiveBackFreeHeap();
        if (settings_.Program.Welcome && opened == 0)
            welcomeCode = ShowWelcome(settings_.Program, WelcomeRunner);
    }
    CarryOutWelcomeCode(welcomeCode);
}

void TMainWindow::CarryOutWelcomeCode(const QString& code)
{
    auto trigger = [this](const char* name) {
        if (QAction* action = Action(QLatin1String(name)))
            action->trigger();
    };
    // Searches start in a new icon library.
    auto inNewLibrary = [&](const char* search) {
        if (CreateDocument(QStringLiteral("aFileNewIconLib")))
            trigger(search);
    };
    if (code == QLatin1String("O"))
        trigger("aFileOpen");
    else if (code == QLatin1String("F"))
        inNewLibrary("aLibScanFolder");
    else if (code == QLatin1String("C"))
        inNewLibrary("aLibScanComputer");
    else if (code == QLatin1String("NI"))
        trigger("aFileNewIcon");
    else if (code == QLatin1String("CI"))
        trigger("aFileMakeIcon");
    else if (code == QLatin1String("D"))
        inNewLibrary("aLibFindInet");
    else if (code == QLatin1String("H"))
        trigger("aHelpContents");
}

bool TMainWindow::CloseQuery()
{
    for (int i = GetDocumentCount() - 1; i >= 0; --i) {
        TDocumentWindow* document = GetDocument(i);
        if (document && !document->IsDying() && !document->RunCloseQuery())
            return false;
    }
    return true;
}

void TMainWindow::closeEvent(QCloseEvent* e)
{
    bool canClose = false;
    try {
        canClose = CloseQuery();
        if (canClose)
            SaveSettings();
    } catch (...) {
        HandleCurrentException();
    }
    if (canClose)
        e->accept();
    else
        e->ignore();
}

void TMainWindow::RestoreMaximized()
{
    // Once mapped, a window tells the window manager that it is maximized by a message, which a
    // window manager still taking the window on misses (it reads the state once, then): set
    // before the first showing, the state goes with the window.
    TMemIniFile ini(GetConfigFileName());
    if (ReadWindowPlacement(ini, kCfgSection, true, geometry(), QSize()).Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainWindow::LoadSettings()
{
    TMemIniFile ini(GetConfigFileName());
    RecentFiles->LoadFromIni(ini);
    ReadGeneralSettings(ini, settings_);
    // The previews and lists draw resized images with the display filter the settings choose.
    glint::ResampleFilter = uint8_t(std::clamp(settings_.View.ResampleFilter, 0, 8));
    ui->mnDisplayStandardToolbar->setChecked(settings_.View.StandardToolBar);
    ui->mnDisplayLocalToolBar->setChecked(settings_.View.LocalToolBar);
    ui->mnDisplayStatusbar->setChecked(settings_.View.StatusBar);
    ui->mnDisplayWinBar->setChecked(settings_.View.WinBar);
    ui->aDisplayGrid->setChecked(settings_.View.Grid);
    ui->aDisplayGridP->setChecked(settings_.View.GridP);
    ui->aDisplayLargeGrid->setChecked(settings_.View.GridL);

    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    const TWindowPlacement placement = ReadWindowPlacement(ini, kCfgSection, true, geometry(), screenSize);
    saveWinSize_ = placement.SaveWinSize;
    if (placement.Maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else if (placement.SaveWinSize) {
        // The stored place is the client area's, as saved below: a move would take it for the
        // frame's or the client's depending on whether the window manager has told the frame
        // yet, and a title bar's height lost at each start moves the window up.
        if (placement.Positioned)
            setGeometry(placement.Geometry);
        else
            resize(placement.Geometry.size());
    }
    if (settings_.Program.ModifiedHotkeys)
        ApplyHotkeys(ini);
}

void TMainWindow::SaveSettings()
{
    settings_.View.StandardToolBar = ui->mnDisplayStandardToolbar->isChecked();
    settings_.View.LocalToolBar = ui->mnDisplayLocalToolBar->isChecked();
    settings_.View.StatusBar = ui->mnDisplayStatusbar->isChecked();
    settings_.View.WinBar = ui->mnDisplayWinBar->isChecked();
    TMemIniFile ini(GetConfigFileName());
    if (RecentFiles)
        RecentFiles->SaveToIni(ini);
    if (dataModule_)
        dataModule_->SaveSettings(settings_);
    WriteGeneralSettings(ini, settings_);
    const bool maximized = windowState() & Qt::WindowMaximized;
    // The client area's place and size, the kind LoadSettings restores.
    WriteWindowPlacement(ini, kCfgSection, saveWinSize_, maximized, geometry());
    if (settings_.Program.ModifiedHotkeys)
        SaveHotkeys(ini);
    ini.UpdateFile();
}

namespace {

// The named items of the menus, depth first, as itemsOf lists each menu's.
QList<QAction*> MenuItems(const QMenuBar& bar, const std::function<QList<QAction*>(const QMenu*)>& itemsOf)
{
    QList<QAction*> items;
    std::function<void(const QMenu*)> walk = [&](const QMenu* menu) {
        for (QAction* action : itemsOf(menu)) {
            if (QMenu* sub = action->menu()) {
                walk(sub);
                continue;
            }
            if (action->isSeparator() || action->objectName().isEmpty())
                continue;
            items << action;
        }
    };
    for (QAction* top : bar.actions())
        if (QMenu* menu = top->menu())
            walk(menu);
    return items;
}

} // namespace

QList<QAction*> TMainWindow::HotkeyItems() const
{
    return MenuItems(*ui->MainMenu, [](const QMenu* menu) { return menu->actions(); });
}

QList<QAction*> TMainWindow::DesignedMenuItems(const QMenu* menu) const
{
    for (const auto& [m, order] : formMenus_)
        if (m == menu)
            return order;
    return menu->actions();
}

namespace {

// The items whose keys the settings keep: the menus' items as designed, so that the user's keys
// hold whatever is open when the program starts or ends.
QList<QAction*> StoredHotkeyItems(const TMainWindow& main, const QMenuBar& bar)
{
    return MenuItems(bar, [&main](const QMenu* menu) { return main.DesignedMenuItems(menu); });
}

} // namespace

void TMainWindow::ApplyHotkeys(const TCustomIniFile& ini)
{
    for (QAction* action : StoredHotkeyItems(*this, *ui->MainMenu)) {
        const int code = ini.ReadInteger(kHotkeysSection, action->objectName(), 0);
        action->setShortcut(ShortCutToKeySequence(uint16_t(code)));
    }
}

void TMainWindow::SaveHotkeys(TCustomIniFile& ini) const
{
    for (QAction* action : StoredHotkeyItems(*this, *ui->MainMenu))
        ini.WriteInteger(kHotkeysSection, action->objectName(), KeySequenceToShortCut(action->shortcut()));
}

} // namespace glint
