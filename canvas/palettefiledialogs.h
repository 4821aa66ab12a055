#pragma once
// The open and save dialogs of palette files: Qt's own (non-native) file dialog with a preview
// pane beside its views. The pane shows the palette of the selected file as swatches with its
// colour count, or another picture itself with its kind and size; a button opens it at full size.
#include "widgets/windowutils.h"
#include "iconformats/filekinds.h"
#include "platform/bitmap.h"

#include <QFileDialog>

class QFrame;
class QTimer;
class QLabel;
class QToolButton;

namespace glint {

struct TCanvasParts;
struct TViewSettings;

class TOpenPalDialog : public QFileDialog {
    Q_OBJECT
public:
    // settings: the resampling of the preview (ResampleFilter).
    explicit TOpenPalDialog(const TViewSettings& settings, QWidget* owner = nullptr);
    ~TOpenPalDialog() override;

    // Runs the dialog; afterwards the preview is cleared and InitialDir emptied. True when a
    // file was chosen.
    virtual bool Execute(const TDialogRunner& runner = {});

    QString InitialDir;

    // The pane (object names as the language files know them).
    QFrame* PicturePanel = nullptr;
    QLabel* PictureLabel = nullptr;
    QToolButton* PreviewButton = nullptr;
    QFrame* PaintPanel = nullptr;
    QLabel* PaintBox = nullptr;

    // The preview of the selected file, as a selection change makes it; never raises.
    void UpdatePreview(const QString& fileName);
    // Whether a selection change waits for its preview (made once the events before it are handled).
    bool PreviewPending() const;
    // The full-size preview window "PreviewForm", modal.
    void ShowFullPreview(const TDialogRunner& runner = {});

    // What the pane shows now: the picture (empty without a preview), the file and its kind.
    const TBitmap& Picture() const { return picture_; }
    QString PreviewFile() const { return file_; }
    TFileKind PreviewKind() const { return kind_; }
    int ColorCount() const { return colorCount_; }
    // The panel colour that pictures with alpha are flattened on.
    TColor PanelColor() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The open dialog takes one file: given several names it says so and stays.
    void accept() override;

private:
    void ClearPreview();
    void LayoutImage();
    bool PreviewPicture(const QString& fileName);
    // The preview of a selection change made once the events before it are handled.
    void SchedulePreview(const QString& fileName);
    void CancelPreview();

    TBitmap picture_;
    QString file_;
    TFileKind kind_ = fkUnknown;
    int subKind_ = 0;
    int colorCount_ = 0;
    bool metafile_ = false;
    const TViewSettings& settings_;
    QTimer* previewTimer_ = nullptr;
    QString pendingPreview_;
    // The pending preview is of a file the program selected before the dialog showed.
    bool programPreview_ = false;
};

class TSavePalDialog : public TOpenPalDialog {
    Q_OBJECT
public:
    explicit TSavePalDialog(const TViewSettings& settings, QWidget* owner = nullptr);
};

// The type lists of the two dialogs ("description|masks|...").
extern const QString PaletteOpenFilter;
extern const QString PaletteSaveFilter;

// The description of a picture of the pane: kind, size and depth ("BMP 32x32x256").
QString PalPictureKindText(const QString& className);
QString PalDepthName(TPixelFormat format);

// Puts the two dialogs into the canvas's parts, which the data module hands on.
void RegisterPaletteDialogs(TCanvasParts& canvas, const TViewSettings& settings);

} // namespace glint
