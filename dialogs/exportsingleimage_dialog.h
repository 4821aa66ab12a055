#pragma once
// "Export Single Image": the library's icons laid out on one picture (or several numbered ones)
// and written as BMP, JPEG, GIF or PNG.
#include "widgets/windowutils.h"
#include "dialogs/model/exportsingleimage_dialog_model.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class QCheckBox;
class QFrame;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace glint {

class TAppWindows;
struct TViewSettings;
class TIconList;
class TIcon;
class TSaveIcoDialog;
class TCommonDialogs;

class TExportSingleImageDialog : public QDialog {
    Q_OBJECT
public:
    // view: the program's display settings, which the save dialog's preview follows.
    explicit TExportSingleImageDialog(const TViewSettings& view, QWidget* parent = nullptr);
    ~TExportSingleImageDialog() override;

    QSpinBox *edML, *edMT, *edMR, *edMB, *edGH, *edGV, *edCW, *edCH, *edCC, *edCR;
    QToolButton *btCF1, *btCF4, *btCF24, *btCF32;
    QFrame* shColor;
    QPushButton* btColor;
    QCheckBox* cbStretchToFit;
    QCheckBox* cbBackup;
    QPushButton* btDef;
    QPushButton* btOk;
    QPushButton* btCancel;
    TSaveIcoDialog* SaveDialog;
    // The items of the current call; never owned.
    std::vector<const TIcon*> Items;
    int ColorFormat = 24;
    TColor Background = clWhite;
    // Answers the colour dialog (tests).
    TDialogRunner Runner;
    // Whose colour dialog picks the background (the form is kept: each call sets it).
    QPointer<TCommonDialogs> Module;

    void SetColorFormat(int format);
    TSheetValues Values() const;
    void btDefClick();
    void btColorClick();
    // The save dialog, then the pictures; false when the dialog was cancelled.
    bool ExportSheets();

protected:
    void done(int result) override;

private:
    void ShowColor();
    void LoadSettings();
    void SaveSettings();
};

// The selected items (all when none is marked) laid out and written, in the owner's window; true
// when written.
bool ExecuteExportSingleImage(TAppWindows& windows, const TIconList& items, int cellWidth, int cellHeight,
                              int colorFormat, const TDialogRunner& runner = {}, TCommonDialogs* module = nullptr);

} // namespace glint
