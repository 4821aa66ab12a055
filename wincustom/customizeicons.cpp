// The Customize Windows Icons window over its model.
#include "wincustom/customizeicons.h"

#include "foundation/systeminfo.h"
#include "graphics/bitmapops.h"
#include "iconformats/icon.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"
#include "platform/paintcanvas.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/services.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "iconformats/fileformats.h"
#include "ui_fmCIcons.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTabBar>

#include <algorithm>
#include <cmath>

namespace glint {

namespace {
const QString kInvalidIcon = QStringLiteral("Invalid icon. Can not save");

// The list image of an icon: its best 32 x 32 image centred in a 32 x 32 square. Elsewhere than
// on XP the image keeps its mask, so the list's own background shows through (a 32-bit image by
// its alpha; an inverting pixel shows the background inverted). On XP it is painted onto the
// list's colour, without mask.
QImage ListImage(const TIcon* icon, const QColor& listColour, bool onColour) {
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(onColour ? listColour : QColor(Qt::transparent));
    // Without an icon, or without an image in it, the empty square is returned, so an entry has a
    // picture of the usual size in either case.
    const TIconImage* image = icon ? icon->GetBestImage(32, 32, 32) : nullptr;
    if (!image) return picture;
    // A 16 x 16 image is drawn at (8, 8). One of 48 x 48 fills the whole square, and one that is
    // larger in one direction only is stretched to the square as well.
    const QImage pixels = IconImagePixels(*image, listColour.rgb());
    // An image larger than the list's square is shrunk into it, as the system's image lists do.
    if (pixels.width() > 32 || pixels.height() > 32) QPainter(&picture).drawImage(QRect(0, 0, 32, 32), pixels);
    else QPainter(&picture).drawImage((32 - pixels.width()) / 2, (32 - pixels.height()) / 2, pixels);
    return picture;
}

// Under the icon filter a name without extension gets ".ico".
QString SaveAsTarget(const QString& typed, bool iconFilter) {
    // Whatever follows the last dot counts as an extension: "logo" becomes "logo.ico", while
    // "logo.v2" stays as typed.
    if (iconFilter && !typed.isEmpty() && QFileInfo(typed).suffix().isEmpty()) return typed + QStringLiteral(".ico");
    return typed;
}
} // namespace

// The model keeps a reference to services, so that object has to outlive the window. The shell
// settings are read before the settings tab is filled from them, and most signals are connected
// only after the first filling.
TCustomizeIconsDialog::TCustomizeIconsDialog(TWinServices& services, const QString& storeFile, const QString& configFile, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::fmCIcons>()),
      model_(std::make_unique<TCustomIconsModel>(services, storeFile)) {
    ui_->setupUi(this);
    model_->ReadShellSettings();
    ReadSettingsTab();
    // The tab is hidden, not removed: its list is still filled, and code that goes through the
    // four lists needs no special case.
    ui_->pc->setTabVisible(ui_->pc->indexOf(ui_->tsStartMenu), !model_->IsWindowsXP());
    LoadIconTable();
    model_->CountStart(configFile.isEmpty() ? GetConfigFileName() : configFile);
    ui_->pc->setCurrentWidget(ui_->tsDesktop);
    // Called by hand, because currentChanged is connected only further down and the switch above
    // therefore reaches no handler.
    pcChange();

    auto on = [this](QPushButton* button, auto slot) { connect(button, &QPushButton::clicked, this, Guard(slot)); };
    on(ui_->btChangeIcon, [this] { btChangeIconClick(); });
    on(ui_->btDefaultIcon, [this] { btDefaultIconClick(); });
    on(ui_->btRestoreAllIcons, [this] { btRestoreAllIconsClick(); });
    on(ui_->btColorizeIcon, [this] { pmColorizeIconClick(); });
    on(ui_->btSaveIconAs, [this] { pmSaveIconAsClick(); });
    on(ui_->btApply, [this] { btApplyClick(); });
    on(ui_->btCancel, [this] { reject(); });
    on(ui_->btHelp, [] { ShowHelpFile(); });
    on(ui_->btOk, [this] {
        // An error of Apply keeps the window open with the change pending.
        if (ui_->btApply->isEnabled()) btApplyClick();
        accept();
    });
    connect(ui_->pc, &QTabWidget::currentChanged, this, Guard([this] { pcChange(); }));
    for (QListWidget* list : {ui_->lvDeskTop, ui_->lvStartMenu, ui_->lvDrives, ui_->lvMiscIcons}) {
        // Enter is taken by the event filter; this is the double click.
        connect(list, &QListWidget::itemActivated, this, Guard([this] { btChangeIconClick(); }));
        list->installEventFilter(this);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            // Built anew at each request, so that its commands are enabled by the selection of
            // that moment. It can live on the stack because exec returns only once the menu has
            // closed.
            QMenu menu(this);
            const bool any = SelectedItem() != nullptr;
            auto add = [&](const QString& text, std::function<void()> slot) {
                menu.addAction(text, this, Guard(std::move(slot)))->setEnabled(any);
            };
            add(QStringLiteral("Change..."), [this] { btChangeIconClick(); });
            add(QStringLiteral("Default"), [this] { btDefaultIconClick(); });
            add(QStringLiteral("Save Icon as..."), [this] { pmSaveIconAsClick(); });
            add(QStringLiteral("Colorize..."), [this] { pmColorizeIconClick(); });
            menu.exec(list->viewport()->mapToGlobal(at));
        });
    }
    // Runs parallel to sizeButtons, and each handler copies its number because the array ends with
    // the constructor. The numbers also have to agree with the button names, as ReadSettingsTab
    // finds "rbSize48" from the size 48.
    const int sizes[] = {16, 24, 32, 48, 64, 72};
    QRadioButton* sizeButtons[] = {ui_->rbSize16, ui_->rbSize24, ui_->rbSize32, ui_->rbSize48, ui_->rbSize64, ui_->rbSize72};
    for (int i = 0; i < 6; ++i)
        connect(sizeButtons[i], &QRadioButton::clicked, this, [this, size = sizes[i]] {
            model_->EditedState.IconSize = size;
            SetChanged();
        });
    // Tied in the same way to depthButtons and to the names "rbColors4", "rbColors16" and
    // "rbColors24". The signal clicked comes from the user only, so checking a button from code
    // changes no state.
    const int depths[] = {4, 16, 24};
    QRadioButton* depthButtons[] = {ui_->rbColors4, ui_->rbColors16, ui_->rbColors24};
    for (int i = 0; i < 3; ++i)
        connect(depthButtons[i], &QRadioButton::clicked, this, [this, depth = depths[i]] {
            model_->EditedState.IconBpp = depth;
            SetChanged();
        });
    // Unlike clicked, valueChanged also comes when code sets the value, which is why
    // ReadSettingsTab blocks the signals of both boxes.
    connect(ui_->edIconSpaceH, &QSpinBox::valueChanged, this, [this](int v) {
        model_->EditedState.SpaceH = v;
        SetChanged();
    });
    connect(ui_->edIconSpaceV, &QSpinBox::valueChanged, this, [this](int v) {
        model_->EditedState.SpaceV = v;
        SetChanged();
    });
    connect(ui_->cbShortcut, &QCheckBox::clicked, this, [this](bool on) {
        model_->EditedState.ShortcutOverlay = on;
        SetChanged();
    });
    model_->ShowMessageHook = [](const QString& text) { ShowMessage(text); };
    ConnectTabs();
    FillDiskList();
    // A replaceable step: a caller may put its own function here to choose an icon without the
    // dialog. File and index go in as the starting point; file takes the new choice only after the
    // dialog was accepted, and false tells btChangeIconClick to change nothing.
    SelectIcon = [this](QString& file, int& index) {
        TOpenIcoDialog dialog(this);
        // Module is read when the dialog opens, not when this function is made, since
        // ShowCustomizeWindowsIcons sets it after the constructor has run.
        dialog.View = Module ? &Module->GeneralSettings().View : nullptr;
        dialog.FileName = file;
        if (!dialog.ExecuteSelectIcon(index)) return false;
        file = dialog.FileName;
        index = dialog.IconIndex;
        return true;
    };
}

TCustomizeIconsDialog::~TCustomizeIconsDialog() = default;

void TCustomizeIconsDialog::showEvent(QShowEvent* event) {
    // Wide enough for every tab as it opens: the tab bar's scroll arrows are for a window the
    // user makes narrower. The tabs know their sizes once they show, just before the window, and
    // the bar its width within the tab widget: the window grows by what the bar lacks (at a
    // scale of 1.5 the tab widget took more than the window's margins around the bar).
    if (!shownOnce_) {
        const QTabBar* bar = ui_->pc->tabBar();
        // A wider window need not give the bar the full gain, so the width is measured again after
        // each resize. The loop ends as soon as nothing is lacking, and after three passes at the
        // latest.
        for (int pass = 0; pass < 3; ++pass) {
            // The larger of the bar's wish and the right edge of its visible tabs counts; right()
            // names the last pixel inside, hence the 1 added to it. With 520 needed and a bar of
            // 480 the window grows by 40, or by 41 at a scale of 1.5.
            int needed = bar->sizeHint().width();
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i)) needed = std::max(needed, bar->tabRect(i).right() + 1);
            const int lacking = needed - bar->width();
            if (lacking <= 0) break;
            // At a fractional scale the window system may take a logical pixel off the width
            // when it rounds the window to whole device pixels.
            const qreal ratio = devicePixelRatioF();
            resize(width() + lacking + (ratio != std::floor(ratio) ? 1 : 0), height());
        }
    }
    // Set at the first showing, so a width the user chose later is kept when the window shows
    // again.
    shownOnce_ = true;
    QDialog::showEvent(event);
}

void TCustomizeIconsDialog::ReadSettingsTab() {
    // Filling the tab is no edit.
    filling_ = true;
    const TCustomIconState& s = model_->AppliedState;
    const QSignalBlocker b1(ui_->edIconSpaceH), b2(ui_->edIconSpaceV);
    for (auto* group : {ui_->rgSize, ui_->rgColors})
        for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
            // A group of exclusive buttons does not let its checked button be unchecked, so
            // exclusivity is lifted for that moment.
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
    // The button is found by its name. A size without a button, say 40, finds none and leaves the
    // whole group unchecked, so the tab claims no size that is not set.
    if (auto* b = ui_->rgSize->findChild<QRadioButton*>(QStringLiteral("rbSize%1").arg(s.IconSize))) b->setChecked(true);
    if (auto* b = ui_->rgColors->findChild<QRadioButton*>(QStringLiteral("rbColors%1").arg(s.IconBpp))) b->setChecked(true);
    // With the signals blocked these calls write nothing back into EditedState.
    ui_->edIconSpaceH->setValue(s.SpaceH);
    ui_->edIconSpaceV->setValue(s.SpaceV);
    ui_->cbShortcut->setChecked(s.ShortcutOverlay);
    filling_ = false;
}

// The way by which edits of sizes, colours, spacing and the shortcut box reach Apply. The icon
// commands do not come through here: they enable the button themselves after changing the model.
void TCustomizeIconsDialog::SetChanged() {
    if (filling_) return;
    model_->IconsChanged = true;
    ui_->btApply->setEnabled(true);
}

QListWidget* TCustomizeIconsDialog::ListOfTab(const char* tab) const {
    const QString t = QLatin1String(tab);
    if (t == QLatin1String("D")) return ui_->lvDeskTop;
    if (t == QLatin1String("M")) return ui_->lvMiscIcons;
    if (t == QLatin1String("Dr")) return ui_->lvDrives;
    // The Start menu list takes "S" and also any code not named above, so an unknown tab code
    // gives a list and never null.
    return ui_->lvStartMenu;
}

void TCustomizeIconsDialog::LoadIconTable() {
    // The entries hold bare addresses of the model's items, so the lists are emptied before the
    // model loads its table and no entry is left pointing at an item that is gone.
    for (QListWidget* list : {ui_->lvDeskTop, ui_->lvStartMenu, ui_->lvDrives, ui_->lvMiscIcons}) list->clear();
    model_->LoadIconTable();
    for (const auto& item : model_->IconItems) {
        QListWidget* list = ListOfTab(item->Row->Tab);
        auto* entry = new QListWidgetItem(ListPicture(list, item->ListIcon.get()), item->Caption, list);
        // The address stays good while the table stands, because IconItems holds pointers and its
        // growth moves no item.
        entry->setData(Qt::UserRole, QVariant::fromValue(quintptr(item.get())));
    }
    // Selects a first entry in each list, so that the icon commands have an item to work on at
    // once.
    for (QListWidget* list : {ui_->lvDeskTop, ui_->lvStartMenu, ui_->lvDrives, ui_->lvMiscIcons})
        if (list->count() > 0) list->setCurrentRow(0);
}

QListWidget* TCustomizeIconsDialog::CurrentListView() const {
    QWidget* page = ui_->pc->currentWidget();
    // A page counts as an icon page when a list widget is found inside it. A list added to some
    // other page would therefore make the icon commands appear there too.
    return page ? page->findChild<QListWidget*>() : nullptr;
}

// Gives null on a page without a list and in a list without a current entry, so each command tests
// the result before using it. The pointer must not be kept across LoadIconTable.
TCustomIconFileInfo* TCustomizeIconsDialog::SelectedItem() const {
    QListWidget* list = CurrentListView();
    QListWidgetItem* entry = list ? list->currentItem() : nullptr;
    return entry ? reinterpret_cast<TCustomIconFileInfo*>(entry->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

QIcon TCustomizeIconsDialog::ListPicture(QListWidget* list, const TIcon* icon) const {
    const QColor colour = list->palette().color(QPalette::Base);
    return QIcon(QPixmap::fromImage(ListImage(icon, colour, model_->IsWindowsXP())));
}

void TCustomizeIconsDialog::ShowItemIcon(TCustomIconFileInfo& item) {
    // The item owns the picture's source icon, so it is renewed first and the entry is then drawn
    // from it. An item does not know its entry, which is why the lists are searched for its
    // address.
    item.ListIcon = model_->DisplayIcon(item);
    for (QListWidget* list : {ui_->lvDeskTop, ui_->lvStartMenu, ui_->lvDrives, ui_->lvMiscIcons})
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).value<quintptr>() == quintptr(&item))
                list->item(i)->setIcon(ListPicture(list, item.ListIcon.get()));
}

void TCustomizeIconsDialog::pcChange() {
    // The command panel works on a selected list entry, so it is hidden on pages that have no
    // list.
    ui_->pnIconCommands->setVisible(CurrentListView() != nullptr);
    if (ui_->pc->currentWidget() == ui_->tsFolders) ShowFolderIcon(true);
    else if (ui_->pc->currentWidget() == ui_->tsFileTypes) ShowFileType();
}

void TCustomizeIconsDialog::btChangeIconClick() {
    TCustomIconFileInfo* item = SelectedItem();
    if (!item) return;
    // The dialog starts from the icon the item has now, with the location split into file and
    // index. Both are local copies, so a cancelled choice leaves the item as it was.
    const TIconLocation at = ParseIconLocation(model_->StartLocation(*item), model_->Services());
    QString file = at.File;
    int index = at.Index;
    if (!SelectIcon || !SelectIcon(file, index)) return;
    // The model changes first, because ShowItemIcon asks it for the icon to draw.
    model_->ChangeIcon(*item, file, index);
    ui_->btApply->setEnabled(true);
    ShowItemIcon(*item);
}

void TCustomizeIconsDialog::btDefaultIconClick() {
    TCustomIconFileInfo* item = SelectedItem();
    if (!item) return;
    model_->DefaultIcon(*item);
    ui_->btApply->setEnabled(true);
    ShowItemIcon(*item);
}

void TCustomizeIconsDialog::btRestoreAllIconsClick() {
    QListWidget* list = CurrentListView();
    if (!list) return;
    // Goes through the entries of the current list, so items on the other tabs keep their pending
    // changes. Each picture is redrawn as its item is reset.
    for (int i = 0; i < list->count(); ++i) {
        auto* item = reinterpret_cast<TCustomIconFileInfo*>(list->item(i)->data(Qt::UserRole).value<quintptr>());
        model_->DefaultIcon(*item);
        ShowItemIcon(*item);
    }
    // An empty list has changed nothing and leaves the button as it is.
    if (list->count() > 0) ui_->btApply->setEnabled(true);
}

void TCustomizeIconsDialog::pmColorizeIconClick() {
    TCustomIconFileInfo* item = SelectedItem();
    if (!item) return;
    TColor color = ColorizeColor;
    if (!AskColor(color, ColorNone, ColorRunner)) return;
    // Keeps the low 24 bits, the three colour bytes: 0x02FF8040 becomes 0xFF8040. The colour is
    // remembered before the icon is tried, so the next question starts from it even if this icon
    // cannot be read.
    ColorizeColor = color & 0xFFFFFF;
    if (!model_->ColorizeItem(*item, ColorizeColor)) {
        ShowMessage(kInvalidIcon);
        return;
    }
    ui_->btApply->setEnabled(true);
    ShowItemIcon(*item);
}

void TCustomizeIconsDialog::pmSaveIconAsClick() {
    // Made at the first use and then kept, so that its FileName carries the folder over to the
    // next save. The window is its parent and deletes it.
    if (!saveDialog_) {
        saveDialog_ = new TSaveIcoDialog(this);
        saveDialog_->View = Module ? &Module->GeneralSettings().View : nullptr;
        saveDialog_->Filter = SaveFilterText(slWindowsIcon);
        // Asks before an existing file of any kind is replaced: exactly the name written below.
        saveDialog_->CanClose = [](TFileDialogBase& dialog) {
            const bool icons = GetFilterIndex(dialog) <= 1;
            const QString name = SaveAsTarget(dialog.selectedFiles().value(0), icons);
            // An empty name is let through without a question. An existing file needs a yes, and
            // where no OverwriteQuestion is set the dialog does not close on it.
            return name.isEmpty() || !QFileInfo::exists(name) || (OverwriteQuestion && OverwriteQuestion(name));
        };
    }
    // The kept dialog would otherwise open with the filter of the last save, while the name
    // proposed below ends in ".ico".
    saveDialog_->FilterIndex = 1;
    TCustomIconFileInfo* item = SelectedItem();
    if (!item) return;
    // After a save to "/icons/old.ico" an item with the caption "Drive" is proposed as
    // "/icons/Drive.ico". The first time there is no folder, and the bare caption is proposed.
    const QString folder = saveDialog_->FileName.isEmpty() ? QString() : QFileInfo(saveDialog_->FileName).path() + u'/';
    saveDialog_->FileName = folder + item->Caption + QStringLiteral(".ico");
    saveDialog_->Runner = SaveRunner;
    if (!saveDialog_->Execute()) return;
    const QString name = SaveAsTarget(saveDialog_->FileName, saveDialog_->FilterIndex == 1);
    // The icon is loaded before anything is written, so one that cannot be read leaves an existing
    // file of that name untouched.
    std::unique_ptr<TIcon> icon = model_->LoadStartIcon(*item);
    if (!icon) {
        ShowMessage(kInvalidIcon);
        return;
    }
    icon->SaveToFile(name);
}

void TCustomizeIconsDialog::btApplyClick() {
    // These three inputs have no handler here that passes them on, so they are handed over just
    // before Apply needs them.
    model_->FolderText = ui_->edFolder->text();
    model_->CopyFolderIcon = ui_->cbCopyF->isChecked();
    model_->TypeExtension = ui_->cbExt->currentText();
    // When Apply throws, the next line is not reached and the button stays enabled for another
    // try.
    model_->Apply();
    ui_->btApply->setEnabled(false);
    // Restarting is never offered where the services cannot restart.
}

void TCustomizeIconsDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpFile();
        return;
    }
    if (event->key() == Qt::Key_F5) {
        // Drops every pending icon change.
        LoadIconTable();
        // Reloading replaces the lists only, so the page in front is brought up to date as if it
        // had just been chosen.
        pcChange();
        return;
    }
    // Other keys go on to QDialog, which closes the window on Escape.
    QDialog::keyPressEvent(event);
}

void ShowCustomizeWindowsIcons(QWidget* mainWindow, TCommonDialogs* module, const std::function<void(TCustomizeIconsDialog&)>& runner) {
    // Declared before the window, whose model refers to it: locals end in reverse order, so the
    // services outlive the model.
    TWinServices services;
    TCustomizeIconsDialog window(services);
    window.Module = module;
    if (mainWindow) {
        mainWindow->hide();
        mainWindow->setEnabled(false);
    }
    // Brings the main window back on every way out, an exception included. Being declared last it
    // ends first, so the main window shows again before the tool window is destroyed. A null main
    // window is left alone.
    struct Restore {
        QWidget* w;
        ~Restore() {
            if (w) {
                w->setEnabled(true);
                w->show();
            }
        }
    } restore{mainWindow};
    if (runner) runner(window);
    else window.exec();
}

void RegisterCustomizeWindowsIcons(TWindowsIconTool& tool) {
    // The function captures nothing, so tool may keep it and call it at any later time.
    tool = [](QWidget* mainWindow, TCommonDialogs* module) { ShowCustomizeWindowsIcons(mainWindow, module); };
}

} // namespace glint
