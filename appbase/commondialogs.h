#pragma once
// The data module: the file dialogs every document kind shares, the brush shapes, and the
// last files of the open dialogs. Made right after the main window and freed just before it;
// its dialogs come from the dialogs' folder through TSharedDialogs. It hands the windows below
// the canvas the canvas's parts (palette file dialogs, the panels the dialogs embed).
#include "platform/bitmap.h"
#include "appbase/filedialog.h"

#include <QObject>

#include <functional>
#include <vector>

class QColorDialog;
class QWidget;

namespace glint {

struct TCanvasParts;
struct TGeneralSettings;
class TSharedDialogs;
// The module's dialogs with a picture preview (dialogs/iconfiledialogs.h).
class TOpenIcoDialog;
class TSaveIcoDialog;
class TOpenCurDialog;
class TSaveCurDialog;

// The type lists of the module's dialogs.
QString IconSaveFilter();
QString OpenImageFilter();
QString AnimationSaveFilter();
QString LibrarySaveFilter();
QString CursorLibrarySaveFilter();
QString FileOpenFilter();

// A dialog of the module, built on its first use: a file dialog takes longer to build than the
// whole main window, and a run uses few of them. The file name and folder it is to start with
// (the settings' last files, the file just opened) wait here until then.
class TDialogSlot {
public:
    explicit TDialogSlot(std::function<TFileDialogBase*()> make) : make_(std::move(make)) {}
    TDialogSlot(const TDialogSlot&) = delete;
    TDialogSlot& operator=(const TDialogSlot&) = delete;
    ~TDialogSlot();
    // The dialog's file name, without building it.
    QString FileName() const { return dialog_ ? dialog_->FileName : fileName_; }
    void SetFileName(const QString& name);
    void SetInitialDir(const QString& folder);
    bool Built() const { return dialog_ != nullptr; }

protected:
    TFileDialogBase* Dialog() const;

private:
    std::function<TFileDialogBase*()> make_;
    mutable TFileDialogBase* dialog_ = nullptr;
    QString fileName_, initialDir_;
};

// The slot used as the dialog itself.
template <class T>
class TDialogOf : public TDialogSlot {
public:
    using TDialogSlot::TDialogSlot;
    T* get() const { return static_cast<T*>(Dialog()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    operator T*() const { return get(); }
};

class TCommonDialogs : public QObject {
    Q_OBJECT
public:
    // dialogs makes the module's file dialogs; it, the program's settings and canvas (none: no
    // canvas parts) must outlive the module.
    TCommonDialogs(QWidget* owner, TSharedDialogs& dialogs, TGeneralSettings& settings, const TCanvasParts* canvas = nullptr);
    ~TCommonDialogs() override;

    // The canvas's parts the main window handed in (empty when it handed none).
    const TCanvasParts& Canvas() const;
    // The program's settings the main window handed in, for the documents and dialogs it serves.
    TGeneralSettings& GeneralSettings() const { return settings_; }

    TDialogOf<TFileDialogBase> sdLib;
    TDialogOf<TFileDialogBase> sdlibc;
    TDialogOf<TSaveIcoDialog> SaveBitmapDialog;
    TDialogOf<TOpenIcoDialog> OpenImageDialog;
    TDialogOf<TSaveIcoDialog> SaveIconDialog;
    TDialogOf<TSaveCurDialog> SaveAnimationDialog;
    TDialogOf<TOpenIcoDialog> OpenIconDialog;
    TDialogOf<TOpenCurDialog> OpenCursorLibDialog;
    // 1-based entries of the icon type list.
    int IcoFilterIndex = 2;
    int CurFilterIndex = 6;
    // The entry of the last image or layer export (0: none yet). The exports share the icon save
    // dialog with the saves, whose entries must not decide where the next export starts.
    int ExportFilterIndex = 0;
    TBitmap PatternBitmap;
    std::vector<QByteArray> Brushes;

    // Answers the hot-spot question of cursor saves (tests).
    TDialogRunner HotSpotRunner;
    // The shared colour dialog, started at color (run by runner when given); false on Cancel.
    bool PickColor(TColor& color, const TDialogRunner& runner = {});
    // The open dialogs' current files go back into the settings' "Last" keys.
    void SaveSettings(TGeneralSettings& settings) const;

private:
    TSharedDialogs& dialogs_;
    TGeneralSettings& settings_;
    const TCanvasParts* canvas_;
    QColorDialog* cd_ = nullptr;
};

} // namespace glint
