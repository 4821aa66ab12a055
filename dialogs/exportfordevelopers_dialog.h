#pragma once
// "Export Selected Icons for Developer Tools": the folder, the format and depth, the one image
// size to write, the background colour and the overwrite choice for the library's export of
// one picture per item.
#include "widgets/windowutils.h"
#include "platform/colors.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace glint {

class TRadioGroup;

class TExportForDevelopersDialog : public QDialog {
    Q_OBJECT
public:
    explicit TExportForDevelopersDialog(QWidget* parent = nullptr);
    // Writes the settings, after Cancel too.
    ~TExportForDevelopersDialog() override;

    QLineEdit* edDir;
    QToolButton* btDestFolder;
    TRadioGroup* rgFormat;
    QListWidget* lbSize;
    QCheckBox* cbBGColor;
    QPushButton* btColor;
    QCheckBox* cbOver;
    QPushButton* btDefault;
    QPushButton* btOk;
    QPushButton* btCancel;
    TColor Color = 0xFF00FF;
    TDialogRunner Runner;

    // Size entries first, then the stored settings.
    void SetSizes(const QStringList& entries);
    void rgFormatClick();
    void btDefaultClick();
    void btColorClick();
    void CheckAndClose();

private:
    void ShowColor();
};

bool ExecuteExportForDev(const QStringList& sizes, QString& format, QString& folder, int& depth, int& width,
                         int& height, bool& overwrite, bool& transparent, TColor& color,
                         const TDialogRunner& runner = {});

} // namespace glint
