/*
 * Shows one picture scaled by a single zoom factor and turns mouse input into a selection
 * rectangle or picked points. The selection is kept in picture pixels; FromPicture and ToPicture
 * convert to and from widget coordinates through zoom_. Press, move and release run through
 * DragFrom, DragTo and DragEnd, and DragTo hands each rectangle to SetSelection for clipping and
 * reporting. While Picking is set, moves and releases go to the pick callbacks instead.
 */
#include "dialogs/iconadjusting_view.h"

#include "platform/bitmap.h"
#include "platform/bitmap_qt.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace glint {

namespace {
constexpr int Grip = 4;
}

TAdjustImageView::TAdjustImageView(QWidget* parent) : QWidget(parent)
{
    // Without tracking Qt sends moves only while a button is down, and OnPickMove would miss the
    // rest. DragTo therefore also gets moves outside a drag, hence its dragging_ check.
    setMouseTracking(true);
    setAutoFillBackground(false);
}

TAdjustImageView::~TAdjustImageView() = default;

// Takes ownership of the picture. The selection is in the old picture's pixels, so it is dropped,
// without a call to OnSelectionChange.
void TAdjustImageView::SetPicture(std::unique_ptr<TBitmap> picture, bool alpha)
{
    picture_ = std::move(picture);
    alpha_ = alpha;
    selection_ = QRect();
    Fit();
    update();
}

void TAdjustImageView::PictureChanged()
{
    selection_ = QRect();
    Fit();
    update();
}

void TAdjustImageView::SetAutoZoom(bool on)
{
    autoZoom_ = on;
    Fit();
    update();
}

void TAdjustImageView::SetZoom(double zoom)
{
    autoZoom_ = false;
    zoom_ = std::clamp(zoom, 1.0 / 64, 64.0);
    update();
}

// The smaller ratio lets the whole picture fit: 50 x 50 in a 200 x 100 view gives min(4, 2) = 2.
// Counting the view as at least 1 pixel keeps zoom_ above zero, since ToPicture divides by it.
void TAdjustImageView::Fit()
{
    if (!autoZoom_ || !picture_ || picture_->Empty())
        return;
    zoom_ = std::min(double(std::max(width(), 1)) / picture_->Width(), double(std::max(height(), 1)) / picture_->Height());
}

QPoint TAdjustImageView::FromPicture(const QPoint& p) const
{
    return QPoint(int(std::floor(p.x() * zoom_)), int(std::floor(p.y() * zoom_)));
}

// Floor keeps a point left of the picture negative: at zoom 8, x = -1 gives -1, where truncation
// would give 0. Nothing is clipped, so pick callbacks can get points outside the picture.
QPoint TAdjustImageView::ToPicture(const QPoint& p) const
{
    return QPoint(int(std::floor(p.x() / zoom_)), int(std::floor(p.y() / zoom_)));
}

void TAdjustImageView::SetSelection(const QRect& r)
{
    QRect clipped = r.normalized();
    if (picture_)
        clipped &= QRect(0, 0, picture_->Width(), picture_->Height());
    if (clipped == selection_)
        return;
    selection_ = clipped;
    update();
    if (OnSelectionChange)
        OnSelectionChange();
}

void TAdjustImageView::DragFrom(const QPoint& at)
{
    dragging_ = true;
    gripSide_ = -1;
    if (!selection_.isEmpty()) {
        // A side grip: near one side, away from the corners.
        const QRect s(FromPicture(selection_.topLeft()), FromPicture(selection_.bottomRight() + QPoint(1, 1)));
        // The right and bottom of s lie just past the selection: columns 2 to 5 at zoom 8 give 16
        // and 48. The top and bottom grips then need x from 21 to 43, so a press on a corner
        // starts a new rectangle.
        const bool inX = at.x() > s.left() + Grip && at.x() < s.right() - Grip;
        const bool inY = at.y() > s.top() + Grip && at.y() < s.bottom() - Grip;
        if (inY && std::abs(at.x() - s.left()) <= Grip)
            gripSide_ = 0;
        else if (inX && std::abs(at.y() - s.top()) <= Grip)
            gripSide_ = 1;
        else if (inY && std::abs(at.x() - s.right()) <= Grip)
            gripSide_ = 2;
        else if (inX && std::abs(at.y() - s.bottom()) <= Grip)
            gripSide_ = 3;
    }
    dragStart_ = ToPicture(at);
}

void TAdjustImageView::DragTo(const QPoint& at, bool shift)
{
    if (!dragging_)
        return;
    const QPoint p = ToPicture(at);
    if (gripSide_ >= 0) {
        QRect r = selection_;
        switch (gripSide_) {
        case 0: r.setLeft(p.x()); break;
        case 1: r.setTop(p.y()); break;
        case 2: r.setRight(p.x() - 1); break;
        default: r.setBottom(p.y() - 1); break;
        }
        SetSelection(r);
        return;
    }
    int dx = p.x() - dragStart_.x(), dy = p.y() - dragStart_.y();
    // Without Shift the longer offset sets both sides: from (10, 10) to (14, 12), offsets 4 and 2
    // become 4 and 4, and the last adjustment leaves pixels 10 to 13 each way. A move within the
    // starting pixel gives an empty rectangle, which clears the selection.
    if (!shift) {
        const int side = std::max(std::abs(dx), std::abs(dy));
        dx = dx < 0 ? -side : side;
        dy = dy < 0 ? -side : side;
    }
    SetSelection(QRect(dragStart_, dragStart_ + QPoint(dx, dy)).normalized().adjusted(0, 0, -1, -1));
}

void TAdjustImageView::DragEnd()
{
    dragging_ = false;
    gripSide_ = -1;
}

void TAdjustImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!picture_ || picture_->Empty())
        return;
    const QRect target(0, 0, int(std::lround(picture_->Width() * zoom_)), int(std::lround(picture_->Height() * zoom_)));
    // Chessboard under transparent parts.
    const int cell = 8;
    for (int y = 0; y < target.height(); y += cell)
        for (int x = 0; x < target.width(); x += cell)
            if (((x / cell) + (y / cell)) % 2)
                painter.fillRect(QRect(x, y, cell, cell) & target, QColor(0xCC, 0xCC, 0xCC));
    zoomFilter_ = zoom_ < 1 && picture_->Width() > 2 && picture_->Height() > 2 ? 1 : 0;
    QImage image = BitmapToQImage(*picture_);
    // RGB32 is drawn opaque, so alpha bytes that don't count cannot let the chessboard through.
    if (!alpha_)
        image = image.convertToFormat(QImage::Format_RGB32);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, zoomFilter_ != 0);
    painter.drawImage(target, image);
    if (!selection_.isEmpty() && !Picking) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(FromPicture(selection_.topLeft()), FromPicture(selection_.bottomRight() + QPoint(1, 1)))
                             .adjusted(0, 0, -1, -1));
    }
}

void TAdjustImageView::resizeEvent(QResizeEvent*) { Fit(); }

void TAdjustImageView::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || Picking)
        return;
    DragFrom(event->position().toPoint());
}

void TAdjustImageView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (Picking) {
        if (OnPickMove)
            OnPickMove(ToPicture(at));
        return;
    }
    DragTo(at, event->modifiers() & Qt::ShiftModifier);
}

void TAdjustImageView::mouseReleaseEvent(QMouseEvent* event)
{
    if (Picking) {
        if (OnPickEnd)
            OnPickEnd(ToPicture(event->position().toPoint()));
        return;
    }
    DragEnd();
}

} // namespace glint
