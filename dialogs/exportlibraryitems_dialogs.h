#pragma once
// The library export's dialogs: "Export Selected Icons" (where, which format, which images,
// how named), "Resolution Filter" (the program-wide size and depth choice) and the overwrite
// prompt the editors show for every file that exists already.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QString>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace glint {

class TAppWindows;
class TRadioGroup;

class TExportLibraryItemsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExportLibraryItemsDialog(QWidget* parent = nullptr);
    // Writes the settings and the resolution filter, after Cancel too.
    ~TExportLibraryItemsDialog() override;

    QLineEdit* edDir;
    QToolButton* btDestFolder;
    QComboBox* cbDestFormat;
    QCheckBox* cbOver;
    TRadioGroup* rgFilter;
    QPushButton* btFilter;
    QCheckBox* cbNameResolution;
    QCheckBox* cbNameResolution1;
    QCheckBox* cbAppendBPP;
    QPushButton* btOk;
    QPushButton* btCancel;
    // Answers the folder browser and the filter dialog (tests).
    TDialogRunner Runner;

    // The checks of OK; each failure raises its message.
    void CheckAndClose();
    void btDestFolderClick();
};

bool ExecuteExportLibItems(QString& format, QString& folder, bool& overwrite, int& filterMode, bool& useResolution,
                           bool& applyToOneImage, bool& appendDepth, const TDialogRunner& runner = {});

class TResolutionFilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TResolutionFilterDialog(QWidget* parent = nullptr);
    ~TResolutionFilterDialog() override;
    QCheckBox* cbszAll;
    std::array<QCheckBox*, 9> cbsz{};
    QCheckBox* cbbppAll;
    std::array<QCheckBox*, 5> cbbpp{};
    QCheckBox* cbKeeplast;
    QCheckBox* cbGenerate;
};

bool ExecuteResolutionFilter(const TDialogRunner& runner = {});

// The overwrite prompt's results.
enum TOverResult { orOverwrite = 6, orSkip = 7, orOverwriteAll = 8, orSkipAll = 9, orRenameAuto = 4, orCancel = 2 };

class TOverwriteFilesDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOverwriteFilesDialog(QWidget* parent = nullptr);
    ~TOverwriteFilesDialog() override;
    QLabel* lbExisting;
    QLabel* lbSource;
    QPushButton* btOverWrite;
    QPushButton* btOverWriteAll;
    QPushButton* btSkip;
    QPushButton* btSkipAll;
    QPushButton* btRenameAuto;
    QPushButton* btCancel;
    // Esc cancels the export.
    void reject() override;
};
// Made in the owner by its first caller and kept as long as the owner.
TOverwriteFilesDialog* OverwritePrompt(TAppWindows& windows);

// The folder the browser starts in: the folder or its nearest existing parent (at most 255
// levels up), else none.
QString ExportBrowseStart(const QString& folder);
// The folder box `edDir` and its browse button `btDestFolder` of the export dialogs.
QLineEdit* MakeFolderEdit(QWidget* parent, QToolButton*& button);
// The folder button of the export dialogs: browse from the edit's folder, put the choice there.
void BrowseExportFolder(QLineEdit* edit, const TDialogRunner& runner);
// The folder checks of OK: required, created with its parents. Returns the trimmed folder.
QString CheckExportFolder(const QString& text);

} // namespace glint
