#pragma once
// The option dialogs of the folder and disk searches: Find Icons (or Find Cursors) and Find Icons
// on All Local Disks. Each stores what the user chose in the search settings on OK.
#include "widgets/windowutils.h"

#include <QDialog>

#include <memory>

namespace Ui {
class fmFindInFolders;
class fmAskDups;
} // namespace Ui

namespace glint {

struct TGeneralSettings;

class TFindInFoldersDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog starts from the search settings.
    TFindInFoldersDialog(QWidget* parent, const TGeneralSettings& settings);
    ~TFindInFoldersDialog() override;

    // Cursor wording and the cursor mask list.
    void MakeCursorForm();
    bool CursorForm() const { return cursorForm_; }
    void btFolderClick();
    void btScanMaskClick();
    void btDefaultClick();
    // Raises "Folder not found: %s" unless the folder text names an existing folder.
    void CheckFolder() const;
    // OK only with an existing folder; the error is shown and the dialog stays open.
    void accept() override;

    std::unique_ptr<Ui::fmFindInFolders> ui;
    // Answers the folder browser and the file-type editor in tests.
    TDialogRunner Runner;

private:
    const TGeneralSettings& settings_;
    bool cursorForm_ = false;
};

class TFindOnDisksDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindOnDisksDialog(QWidget* parent = nullptr);
    ~TFindOnDisksDialog() override;
    std::unique_ptr<Ui::fmAskDups> ui;
};

// On OK the search settings take the dialog's values: SearchIconsDir, ExcludeDups,
// IncludeSubDirs, SearchArchives and IconMask (CurMask for cursors).
bool AskFindIcons(TGeneralSettings& settings, const TDialogRunner& runner = {});
bool AskFindCursors(TGeneralSettings& settings, const TDialogRunner& runner = {});
// The two flags in and out; cursorWording for cursor libraries.
bool AskFindOnAllDisks(bool cursorWording, bool& excludeDups, bool& searchArchives, const TDialogRunner& runner = {});

} // namespace glint
