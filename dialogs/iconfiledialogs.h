#pragma once
// The file dialogs of icons and cursors: the platform's file dialog (non-native, so that it can
// be widened) with a preview column: a label describing the selected file, its picture, or for
// files of many icons a grid of 32 x 32 cells, and a button that shows the picture in a window.
#include "widgets/windowutils.h"
#include "appbase/filedialog.h"
#include "dialogs/model/iconfiledialogs_preview.h"

#include <QAbstractScrollArea>
#include <QFileDialog>

#include <functional>
#include <memory>

class QFrame;
class QTimer;
class QLabel;
class QToolButton;

namespace glint {

struct TViewSettings;

// The grid of a file's items, 32 x 32 cells, drawn from a lazy source: a cell's picture is
// fetched when the cell is drawn and, for files of more than 2000 items, dropped right after.
class TIcoDrawGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int CellSize = 32;
    static constexpr int KeepLimit = 2000;

    explicit TIcoDrawGrid(QWidget* parent = nullptr);
    // Fixed at creation from the width (157 pixels: 4).
    int ColCount() const { return cols_; }
    int RowCount() const;
    void SetItems(TPreviewItems* items);
    TPreviewItems* Items() const { return items_; }
    int ItemCount() const { return items_ ? items_->Count() : 0; }
    // The current cell; it moves only to a cell below the item count.
    int Row() const { return row_; }
    int Col() const { return col_; }
    bool SetCurrent(int row, int col);
    bool Selectable = true;
    // Pictures currently kept (tests).
    int KeptPictures() const;
    // The picture of item index, fetched when missing (as drawing does).
    QImage CellPicture(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateScrollBar();
    TPreviewItems* items_ = nullptr;
    std::vector<QImage> pictures_;
    std::vector<bool> fetched_;
    int cols_ = 4;
    int row_ = 0;
    int col_ = 0;
};

// The overwrite check of the program's save dialogs: the file that will be written (the typed
// name with the chosen entry's extension unless it ends with it) must not exist, or the user
// agrees to overwrite it.
bool ConfirmOverwrite(TFileDialogBase& dialog);
// The question, "File %s already exists. Overwrite?"; tests replace it.
extern std::function<bool(const QString& path)> OverwriteQuestion;

class TOpenIcoDialog : public TFileDialogBase {
    Q_OBJECT
public:
    explicit TOpenIcoDialog(QWidget* owner = nullptr, TPreviewDialog kind = TPreviewDialog::Icon, bool save = false);
    ~TOpenIcoDialog() override;

    // The grid cell chosen in the last run, or the cell to preselect.
    int IconIndex = 0;
    bool Execute() override;
    bool ExecuteSelectIcon(int index);
    // The last file of a run, from the ini file's section and key.
    void LoadLastFile(const QString& iniFile, const QString& section, const QString& key);
    void SetGridSelectable(bool value);
    bool GridSelectable() const { return gridSelectable_; }

    // The preview of the file (the selection-change processing).
    void PreviewFile(const QString& path);
    // Whether a preview waits to be made (a selection change or the proposed file of a run).
    bool PreviewPending() const;
    // The preview window of the current picture.
    void ShowPreviewWindow(const TDialogRunner& runner = {});

    QFrame* PicturePanel = nullptr;
    QLabel* PictureLabel = nullptr;
    QToolButton* PreviewButton = nullptr;
    QFrame* PaintPanel = nullptr;
    QLabel* PaintBox = nullptr;
    TIcoDrawGrid* Grid = nullptr;
    // The program's display settings, whose resample filter draws a picture's preview; none: the
    // default filter.
    const TViewSettings* View = nullptr;
    const TFilePreview& Preview() const { return preview_; }

protected:
    void PrepareRun() override;
    void FinishRun(bool confirmed) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowPicture();
    void ClearPreview();
    // The preview of path made once the events before it are handled; proposal: the file the
    // dialog proposed on its own, whose preview the user's typing cancels.
    void SchedulePreview(const QString& path, bool proposal);
    void CancelPreview();
    void RunPendingPreview();
    QTimer* previewTimer_ = nullptr;
    QString pendingPreview_;
    bool proposalPending_ = false;
    TPreviewDialog kind_;
    TPreviewContext context_;
    TFilePreview preview_;
    bool gridSelectable_ = true;
    bool preselect_ = false;
    bool save_ = false;
};

class TSaveIcoDialog : public TOpenIcoDialog {
    Q_OBJECT
public:
    explicit TSaveIcoDialog(QWidget* owner = nullptr) : TOpenIcoDialog(owner, TPreviewDialog::Icon, true) {}
};

class TOpenCurDialog : public TOpenIcoDialog {
    Q_OBJECT
public:
    explicit TOpenCurDialog(QWidget* owner = nullptr, bool save = false)
        : TOpenIcoDialog(owner, TPreviewDialog::Cursor, save)
    {
    }
};

class TSaveCurDialog : public TOpenCurDialog {
    Q_OBJECT
public:
    explicit TSaveCurDialog(QWidget* owner = nullptr) : TOpenCurDialog(owner, true) {}
};

// The default type lists of the icon and cursor dialogs.
QString DefaultIconDialogFilter();
QString DefaultCursorDialogFilter();

} // namespace glint
