#pragma once
// A frameless scroll area that asks for the whole of its contents and scrolls only when its
// window gets less room than that (a small screen or a large scale): the contents keep their
// laid-out size instead of being squeezed over each other.
#include <QScrollArea>

namespace glint {

class TFitScrollArea : public QScrollArea {
public:
    explicit TFitScrollArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

} // namespace glint
