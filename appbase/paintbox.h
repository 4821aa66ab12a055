#pragma once
// A control that its owner paints: the owner's routine runs on every paint with the control's
// painter.
#include <QPainter>
#include <QWidget>

#include <functional>

namespace glint {

class TPaintBox : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> OnPaint;
    std::function<void()> OnDblClick;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (OnPaint)
            OnPaint(p);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (OnDblClick)
            OnDblClick();
        else
            QWidget::mouseDoubleClickEvent(event);
    }
};

} // namespace glint
