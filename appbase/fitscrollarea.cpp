#include "appbase/fitscrollarea.h"

#include <QScrollBar>

namespace glint {

TFitScrollArea::TFitScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

QSize TFitScrollArea::sizeHint() const
{
    // QScrollArea bounds its hint to a few dozen lines; the window is meant to show it all.
    const QWidget* contents = widget();
    if (!contents)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return contents->sizeHint().expandedTo(contents->minimumSizeHint()) + QSize(frame, frame);
}

QSize TFitScrollArea::minimumSizeHint() const
{
    // Room for both scroll bars and a little of the contents.
    const int frame = 2 * frameWidth();
    const QSize bars(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
    return QSize(4 * bars.width(), 4 * bars.height()) + QSize(frame, frame);
}

} // namespace glint
