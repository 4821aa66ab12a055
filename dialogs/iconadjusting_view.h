#pragma once
// The picture view of the icon adjusting window: the picture over a chessboard, zoomed (fitted
// automatically or by steps), a selection rectangle that stays square unless Shift is held or a
// side grip is dragged, and a colour-picking mode that reports the picture point under the mouse.
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

namespace glint {

class TBitmap;

class TAdjustImageView : public QWidget {
    Q_OBJECT
public:
    explicit TAdjustImageView(QWidget* parent = nullptr);
    ~TAdjustImageView() override;

    // A 32-bit picture; alpha tells whether its alpha bytes count.
    void SetPicture(std::unique_ptr<TBitmap> picture, bool alpha);
    const TBitmap* Picture() const { return picture_.get(); }
    TBitmap* Picture() { return picture_.get(); }
    bool HasAlpha() const { return alpha_; }
    // The picture was changed in place (rotation, flip).
    void PictureChanged();

    double Zoom() const { return zoom_; }
    bool AutoZoom() const { return autoZoom_; }
    void SetAutoZoom(bool on);
    void SetZoom(double zoom);
    void ZoomIn() { SetZoom(zoom_ * 2); }
    void ZoomOut() { SetZoom(zoom_ / 2); }
    // The resample filter the last paint used: 1 (triangle) below 100 % for pictures above 2 x 2.
    int ZoomFilter() const { return zoomFilter_; }

    // Picture pixels; an empty rectangle is no selection.
    QRect Selection() const { return selection_; }
    void SetSelection(const QRect& r);
    std::function<void()> OnSelectionChange;
    // Left-button drags in widget coordinates, as the mouse gives them.
    void DragFrom(const QPoint& at);
    void DragTo(const QPoint& at, bool shift);
    void DragEnd();

    // While picking the selection is not drawn or changed; the callbacks get picture points.
    bool Picking = false;
    std::function<void(const QPoint& picturePoint)> OnPickMove;
    std::function<void(const QPoint& picturePoint)> OnPickEnd;

    QPoint ToPicture(const QPoint& widgetPoint) const;
    QPoint FromPicture(const QPoint& picturePoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Fit();
    std::unique_ptr<TBitmap> picture_;
    bool alpha_ = false;
    double zoom_ = 1;
    bool autoZoom_ = true;
    int zoomFilter_ = 0;
    QRect selection_;
    bool dragging_ = false;
    QPoint dragStart_;
    int gripSide_ = -1;  // 0 left, 1 top, 2 right, 3 bottom while a side grip is dragged
};

} // namespace glint
