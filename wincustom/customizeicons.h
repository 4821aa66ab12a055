#pragma once
// The Customize Windows Icons window: shows the icon table's items and the shell settings, and
// hands its commands to the model, which writes nothing before Apply.
#include "appbase/services.h"
#include "widgets/windowutils.h"
#include "wincustom/model/customizeicons_model.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>

class QListWidget;
namespace Ui {
class fmCIcons;
}

namespace glint {

class TSaveIcoDialog;
class TCommonDialogs;

class TCustomizeIconsDialog : public QDialog {
    Q_OBJECT
public:
    // storeFile empty: the per-user key store; configFile empty: the settings file.
    explicit TCustomizeIconsDialog(TWinServices& services, const QString& storeFile = {}, const QString& configFile = {},
                       QWidget* parent = nullptr);
    ~TCustomizeIconsDialog() override;

    // The data module whose icon save dialog the type icons share; none: a dialog of the window's.
    TCommonDialogs* Module = nullptr;

    TCustomIconsModel& Model() { return *model_; }
    Ui::fmCIcons* Form() { return ui_.get(); }
    // The list of the active tab, or none.
    QListWidget* CurrentListView() const;
    TCustomIconFileInfo* SelectedItem() const;

    void LoadIconTable();
    void btChangeIconClick();
    void btDefaultIconClick();
    void btRestoreAllIconsClick();
    void pmColorizeIconClick();
    void pmSaveIconAsClick();
    void btApplyClick();

    // The Folders tab (customizeicons_tabs.cpp). keepPending: an activation or a tab change, which
    // shows a pending choice instead of reading the folder again.
    void ShowFolderIcon(bool keepPending);
    void FillDiskList();
    void btFolderClick();
    void cbDiskChange();
    void btChangeFClick();
    void btDefaultFClick();
    // The File Types tab.
    void ShowFileType();
    void cbExtChange();
    void btChangeExtIconClick();
    void btDefaultExtIconClick();
    void btSaveFileTypeIconClick();

    // Answer the modal questions in tests: the icon picker (file and index in, the choice out),
    // the colour dialog and the save dialog.
    std::function<bool(QString& file, int& index)> SelectIcon;
    TDialogRunner ColorRunner;
    TDialogRunner SaveRunner;
    TDialogRunner FolderRunner;
    TColor ColorizeColor = 0xFF0000;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* ListOfTab(const char* tab) const;
    QIcon ListPicture(QListWidget* list, const TIcon* icon) const;
    void ShowItemIcon(TCustomIconFileInfo& item);
    void ReadSettingsTab();
    void SetChanged();
    void pcChange();
    void ConnectTabs();
    void SetFolderPreview(const TIcon* icon);
    // The previews of a file type's icon; true when the 16-pixel one got an image.
    bool ShowFileTypeIcon(const QString& file, const QString& indexText);
    void ShowTypeLocation(const QString& location);
    TSaveIcoDialog* TypeSaveDialog();

    std::unique_ptr<Ui::fmCIcons> ui_;
    std::unique_ptr<TCustomIconsModel> model_;
    TSaveIcoDialog* saveDialog_ = nullptr;
    TSaveIcoDialog* typeSaveDialog_ = nullptr;
    bool filling_ = false;
    // Widened for its tabs at the first showing only: a later one keeps the user's width.
    bool shownOnce_ = false;
};

// The main window's command: hides and disables the owner while the window runs. Tests pass a
// runner that drives the window instead of its modal loop.
void ShowCustomizeWindowsIcons(QWidget* mainWindow, TCommonDialogs* module, const std::function<void(TCustomizeIconsDialog&)>& runner = {});
// Sets the program's Windows icon tool at start-up.
void RegisterCustomizeWindowsIcons(TWindowsIconTool& tool);

} // namespace glint
