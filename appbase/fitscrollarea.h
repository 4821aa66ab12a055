#pragma once
// A frameless scroll area that asks for the whole of its contents and scrolls only when its
// window gets less room than that (a small screen or a large scale): the contents keep their
// laid-out size instead of being squeezed over each other.
#include <QScrollArea>

namespace glint {

class TFitScrollArea : public QScrollArea {
public:
    explicit TFitScrollArea(QWidget* parent = nullptr);
    // Scrolls that way only: across it asks for the whole of its contents, and the room of the
    // scroll bar while the bar shows (a column of controls that scrolls up and down).
    TFitScrollArea(Qt::Orientation scrolls, QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The room the bar of a one-way area takes beside its contents while it shows.
    QSize BarRoom() const;
    Qt::Orientations scrolls_ = Qt::Horizontal | Qt::Vertical;
};

} // namespace glint
