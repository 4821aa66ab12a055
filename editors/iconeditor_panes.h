#pragma once
// What an editor shows beside its list and what it does to images, frames and cursors: the
// preview pane with its animation player, the hot spot of cursor images, frame times, the cursor
// test, and the image commands the editor's image operations hand on.
#include "editors/model/iconeditor_preview.h"
#include "appbase/documentwindow.h"
#include "editors/iconeditor_part.h"

#include <QObject>

#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class QWidget;

namespace glint {

class TAniProject;
class TBitmap;
class TIcon;
class TIconImage;
class TEditorImageList;
class TEditorPalette;
class TNewImageDialog;
struct TPreviewImage;

class TEditorPanes : public QObject, private TEditorPartBase {
    Q_OBJECT
public:
    TEditorPanes(const TEditorPartBase& base, QWidget& window, TEditorImageList& list, TEditorPalette& palette);
    ~TEditorPanes() override;

    // The column right of the canvas: the list above the preview pane.
    QWidget* BuildRightColumn(QListWidget* list);

    // ---- Preview pane ----
    QWidget* pnPreView = nullptr;
    QLabel* impreview = nullptr;
    QSplitter* spPreview = nullptr;
    QMenu* pmPreviewArea = nullptr;
    int PreviewMode = 0; // icons: 0 usual, 1 tab bar
    // The picture shown when nothing plays (24-bit).
    const TBitmap& PreviewBitmap() const { return *previewBitmap_; }
    // What floats stays afloat after an undo or redo (it put that selection back); otherwise the
    // animation's preview writes it in first.
    enum class TPending { WriteIn, KeepFloating };
    void RefreshPreview(TPending pending = TPending::WriteIn);
    void RenderPreview();
    void AnimatePreview(TPending pending = TPending::WriteIn);
    void SetPreviewMode(int mode);
    void AskPreviewColor();
    void pmPreviewAreaFitClick();
    void pmPreviewAreaHideClick();
    // What an effect dialog paints its result into while it runs: the pane's picture, or none while
    // the pane plays an animation or is hidden. The canvas's live preview lets go of the picture
    // meanwhile; the next refresh takes it back.
    TPreviewImage EffectPreview();
    // A new pane height under the pane's rules; false when refused.
    bool ResizePreview(int height);
    int PreviewHeight() const;
    int RightHeight() const;

    // ---- The animation player ----
    bool Playing() const { return !frames_.empty(); }
    const std::vector<TPreviewFrame>& PlayerFrames() const { return frames_; }
    int PlayerPosition() const { return shown_; }
    void StopPlayer();

    // ---- Hot spot (its button and label stand on the editor's local toolbar) ----
    QToolButton* btHotSpot2 = nullptr;
    QLabel* lbHotSpot = nullptr;
    void HotSpotDialog();
    void HotSpotChanged();
    void ShowHotSpot();

    // ---- Frames ----
    void SetFrameTime();
    void ChangeFrameTime(int step);
    void EditProperties();
    // The frame the frame commands act on.
    int FrameRow() const;

    // ---- Cursor test ----
    void TestCursor();

    // ---- Image commands (iconeditor_images.cpp) ----
    TIconImage* CurrentImage();
    void NewImage(int kind);
    void DeleteImage();
    void ConvertImageFormat();
    void DuplicateImage();
    void CanvasSize();
    // The animation editor's new-image command: frames inserted before or after the current one.
    void NewFrames();
    // Copies of the dragged image, or of the dragged library item's images, appended.
    void DropIconImage(const TIconImage& dragged);
    void DropIcon(const TIcon& dragged);
    bool CanCrop() const;
    void Crop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Colour A or B inverted becomes transparent when the image becomes 32-bit.
    void KeepColorsValid(int bits);
    // The choice of the New Image window form applied to a bitmap and its mask.
    void ConvertInto(TNewImageDialog& form, const TBitmap& source, const TBitmap* mask, TBitmap& target,
                     TBitmap& targetMask, bool keepInverted, bool palette);
    void AppendImages(std::vector<std::unique_ptr<TIconImage>> images, std::unique_ptr<TIconImage> one);
    void PlacePreview(const QImage& picture);
    // The canvas draws a moved selection or a dragged shape into the pane's picture.
    void LinkLivePreview(const TPreviewBackground& background);
    void UnlinkLivePreview();
    void ShowPlayerFrame(int index);
    void ReplacePlayingFrame();
    void AfterFrameTimes();
    TColor PanelColor() const;
    QWidget& window_;
    TEditorImageList& list_;
    TEditorPalette& palette_;
    std::unique_ptr<TBitmap> previewBitmap_;
    bool previewLinked_ = false; // the preview follows the canvas's redraws (connected once)
    std::vector<TPreviewFrame> frames_;
    int shown_ = 0;
    QTimer* player_ = nullptr;
    int paneHeight_ = 0;
};

} // namespace glint
