#pragma once
// The Options dialog: every general setting on seven pages, with the program's defaults one
// click away. OK copies the controls into the settings and writes the settings file.
#include "widgets/windowutils.h"
#include "platform/colors.h"
#include "appbase/model/settings.h"

#include <QDialog>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QMenuBar;
class QTreeWidgetItem;

namespace Ui {
class fmConfiguration;
}

namespace glint {

class TOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // settings: the program's; the Default button resets its new-image proposal at once.
    explicit TOptionsDialog(TGeneralSettings& settings, QWidget* parent = nullptr);
    ~TOptionsDialog() override;
    std::unique_ptr<Ui::fmConfiguration> ui;

    // The "Editor" page's colours and the toolbar file, written back only on OK.
    int TransparencyStyle = 4;
    TColor Transparency = 0, Transparency2 = 0, WorkSpace = 0;
    int PreviewBGStyle = 0;
    TColor Preview = 0, Preview2 = 0;
    int ListBGStyle = 0;
    TColor List = 0, List2 = 0;
    QString FileCustomToolbar;
    bool SaveWinSize = true;
    // Answers the colour, background and file-type questions the page buttons ask.
    TDialogRunner QuestionRunner;

    // The listed menu items in tree order, their nodes and pending shortcut codes.
    QList<QAction*> HotkeyItems;
    QList<QTreeWidgetItem*> HotkeyNodes;
    QList<uint16_t> HotkeyValues;
    // When each item was last given its pending shortcut in this dialog (0: not given).
    QList<int> HotkeyGivenAt;
    // "data/hotkeys.def"; a missing file gives no default shortcut.
    QString HotkeysDefFile;

    // The menus' items with their keys; an item the filter refuses (by name) is left out with
    // everything below it. itemsOf gives a submenu's items (default: those it shows now).
    void BuildHotkeyTree(const QList<QAction*>& topMenus,
                         const std::function<bool(const QString&)>& takesKey = {},
                         const std::function<QList<QAction*>(const QMenu*)>& itemsOf = {});
    int CurrentHotkey() const;
    // The node's caption, two blanks and its pending shortcut.
    void ShowNodeText(int index);
    // "File / Open...": the captions from the top down, without "&".
    QString MenuPath(int index) const;
    uint16_t DefaultHotkey(int index) const;
    void SetClick();
    void ResetClick();
    // The first pair of items sharing a shortcut, scanned from the last item; false when the
    // user keeps the dialog open.
    bool CheckDuplicates();
    // The pending shortcuts to the menu, one command per key; true when any differs from its
    // default.
    bool ApplyHotkeys();
    void done(int result) override;
    // Every main-menu command's shortcut into a file of the defaults file's form.
    void ExportHotkeys();

    void LoadControls(const TGeneralSettings& s);
    void SaveControls(TGeneralSettings& s) const;
    // The controls and working colours take the program's defaults; the new-icon proposal is
    // reset in the settings at once.
    void DefaultClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TGeneralSettings& settings_;
    int givenCount_ = 0;
};

// Runs the dialog on the page; on OK the dialog's values go into settings and the settings file is
// written.
bool ShowOptions(TGeneralSettings& settings, int page, const TDialogRunner& runner = {});
// True when a folder-dialog style is set; otherwise the dialog on its "Dialogs" page decides.
bool CheckFolderDialogStyle(TGeneralSettings& settings, const TDialogRunner& runner = {});

} // namespace glint
