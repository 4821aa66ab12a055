#include "appbase/fitscrollarea.h"

#include <QScrollBar>

namespace glint {

TFitScrollArea::TFitScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

TFitScrollArea::TFitScrollArea(Qt::Orientation scrolls, QWidget* parent) : TFitScrollArea(parent)
{
    scrolls_ = scrolls;
    QScrollBar* bar = scrolls == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if (scrolls == Qt::Vertical)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar comes and goes with the room the area gets: across, it then needs more or less.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { updateGeometry(); });
}

QSize TFitScrollArea::BarRoom() const
{
    const QScrollBar* bar = scrolls_ == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    if ((scrolls_ != Qt::Vertical && scrolls_ != Qt::Horizontal) || bar->maximum() <= bar->minimum())
        return {0, 0};
    return scrolls_ == Qt::Vertical ? QSize(bar->sizeHint().width(), 0) : QSize(0, bar->sizeHint().height());
}

QSize TFitScrollArea::sizeHint() const
{
    // QScrollArea bounds its hint to a few dozen lines; the window is meant to show it all.
    const QWidget* contents = widget();
    if (!contents)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    const QSize whole = contents->sizeHint().expandedTo(contents->minimumSizeHint()).expandedTo(contents->minimumSize());
    return whole + QSize(frame, frame) + BarRoom();
}

QSize TFitScrollArea::minimumSizeHint() const
{
    // Room for both scroll bars and a little of the contents.
    const int frame = 2 * frameWidth();
    const QSize bars(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
    QSize least = QSize(4 * bars.width(), 4 * bars.height()) + QSize(frame, frame);
    const QWidget* contents = widget();
    if (!contents || scrolls_ == (Qt::Horizontal | Qt::Vertical))
        return least;
    // Across the way it scrolls, the whole of the contents.
    const QSize whole = contents->minimumSizeHint().expandedTo(contents->minimumSize()) + QSize(frame, frame) + BarRoom();
    if (scrolls_ == Qt::Vertical)
        least.setWidth(whole.width());
    else
        least.setHeight(whole.height());
    return least;
}

} // namespace glint
