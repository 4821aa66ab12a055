#pragma once
// The data module: the file dialogs every document kind shares, the brush shapes, and the
// last files of the open dialogs. Made right after the main window and freed just before it.
#include "platform/TBitmap.h"
#include "shell/icodlg.h"

#include <QObject>

#include <vector>

class QColorDialog;
class QWidget;

namespace glint {

struct TGeneralSettings;

// The type lists of the module's dialogs.
QString IconSaveFilter();
QString OpenImageFilter();
QString AnimationSaveFilter();
QString LibrarySaveFilter();
QString CursorLibrarySaveFilter();
QString FileOpenFilter();

class Tdm : public QObject {
    Q_OBJECT
public:
    explicit Tdm(QWidget* owner);
    ~Tdm() override;

    QColorDialog* cd = nullptr;
    TFileDialogBase* sdLib = nullptr;
    TFileDialogBase* sdlibc = nullptr;
    TSaveIcoDialog* SaveBitmapDialog = nullptr;
    TOpenIcoDialog* OpenImageDialog = nullptr;
    TSaveIcoDialog* SaveIconDialog = nullptr;
    TSaveCurDialog* SaveAnimationDialog = nullptr;
    TOpenIcoDialog* OpenIconDialog = nullptr;
    TOpenCurDialog* OpenCursorLibDialog = nullptr;
    // 1-based entries of the icon type list.
    int IcoFilterIndex = 2;
    int CurFilterIndex = 6;
    TBitmap PatternBitmap;
    std::vector<QByteArray> Brushes;

    // Answers the hot-spot question of cursor saves (tests).
    TDialogRunner HotSpotRunner;
    // The shared colour dialog `cd`, started at color; false on Cancel.
    bool PickColor(TColor& color);
    // The open dialogs' current files go back into the settings' "Last" keys.
    void SaveSettings(TGeneralSettings& settings) const;

private:
    std::vector<TFileDialogBase*> dialogs_;
};
extern Tdm* dm;

} // namespace glint
