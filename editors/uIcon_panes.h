#pragma once
// What an editor shows beside its list and what it does to images, frames and cursors: the
// preview pane with its animation player, the hot spot of cursor images, frame times, the cursor
// test, and the image operations the main window's commands call.
#include "editors/uIcon_preview.h"
#include "shell/Childwin.h"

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
class TSubIcon;
class TfmIconOrAni;

class TEditorPanes : public QObject, public TEditorImages {
    Q_OBJECT
public:
    explicit TEditorPanes(TfmIconOrAni& editor);
    ~TEditorPanes() override;

    // The column right of the canvas: the hot-spot strip (cursors and animations), then the list
    // above the preview pane.
    QWidget* BuildRightColumn(QListWidget* list);

    // ---- Preview pane ----
    QWidget* pnPreView = nullptr;
    QLabel* impreview = nullptr;
    QSplitter* spPreview = nullptr;
    QMenu* pmPreviewArea = nullptr;
    int PreviewMode = 0; // icons: 0 usual, 1 tab bar
    // The picture shown when nothing plays (24-bit).
    const TBitmap& PreviewBitmap() const { return *previewBitmap_; }
    void RefreshPreview() override;
    void RenderPreview();
    void AnimatePreview();
    void SetPreviewMode(int mode) override;
    void AskPreviewColor() override;
    void pmPreviewAreaFitClick();
    void pmPreviewAreaHideClick();
    // A new pane height under the pane's rules; false when refused.
    bool ResizePreview(int height);
    int PreviewHeight() const;
    int RightHeight() const;

    // ---- The animation player ----
    bool Playing() const { return !frames_.empty(); }
    const std::vector<TPreviewFrame>& PlayerFrames() const { return frames_; }
    int PlayerPosition() const { return shown_; }
    void StopPlayer();

    // ---- Hot spot ----
    QToolButton* btHotSpot2 = nullptr;
    QLabel* lbHotSpot = nullptr;
    void HotSpotDialog() override;
    void HotSpotChanged();
    void ShowHotSpot();

    // ---- Frames ----
    void SetFrameTime() override;
    void ChangeFrameTime(int step) override;
    void EditProperties();
    // The frame the frame commands act on.
    int FrameRow() const;

    // ---- Cursor test ----
    void TestCursor() override;

    // The project the animation commands and the player work on, made from the editor.
    std::unique_ptr<TAniProject> MakeProject() const;

    // ---- TEditorImages ----
    int ImageListCount() const override;
    bool LayerView() const override;
    void NewImage(int kind) override;
    void DeleteImage() override;
    void ConvertImageFormat() override;
    bool CanNext() const override;
    bool CanPrev() const override;
    void NextImage() override;
    void PrevImage() override;
    void DuplicateImage() override;
    void AddImageFromFile() override {}
    void CanvasSize() override;
    void LayerProperties() override {}
    void ImportImage(const QString&) override {}
    void SortImages(int) override {}
    void ReverseImages() override {}
    void CommitEdits() override;
    TSubIcon* CurrentImage() override;

    // ---- Images (uIcon_images.cpp) ----
    // The animation editor's new-image command: frames inserted before or after the current one.
    void NewFrames();
    // Copies of the dragged image, or of the dragged library item's images, appended.
    void DropSubIcon();
    void DropIcon();
    bool CanCrop() const;
    void Crop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Colour A or B inverted becomes transparent when the image becomes 32-bit.
    void KeepColorsValid(int bits);
    // The New Image window's choice applied to a bitmap and its mask.
    void ConvertInto(const TBitmap& source, const TBitmap* mask, TBitmap& target, TBitmap& targetMask,
                     bool keepInverted, bool palette);
    void AppendImages(std::vector<std::unique_ptr<TSubIcon>> images, std::unique_ptr<TSubIcon> one);
    void PlacePreview(const QImage& picture);
    void ShowPlayerFrame(int index);
    void ReplacePlayingFrame();
    void AfterFrameTimes();
    TColor PanelColor() const;
    TfmIconOrAni& editor_;
    std::unique_ptr<TBitmap> previewBitmap_;
    std::vector<TPreviewFrame> frames_;
    int shown_ = 0;
    QTimer* player_ = nullptr;
    int paneHeight_ = 0;
};

} // namespace glint
