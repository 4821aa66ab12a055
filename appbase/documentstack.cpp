#include "appbase/documentstack.h"

#include <QLayout>
#include <QWidgetItem>

#include <utility>

namespace glint {

// Lays out the window shown, the only item it holds: the area's sizes are that window's.
class TDocumentStack::TLayout : public QLayout {
public:
    explicit TLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~TLayout() override { delete item_; }

    QWidget* Shown() const { return item_ ? item_->widget() : nullptr; }
    void Show(QWidget* window)
    {
        delete std::exchange(item_, window ? new QWidgetItemV2(window) : nullptr);
        invalidate();
    }

    void addItem(QLayoutItem* item) override { delete std::exchange(item_, item); }
    int count() const override { return item_ ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? item_ : nullptr; }
    QLayoutItem* takeAt(int index) override { return index == 0 ? std::exchange(item_, nullptr) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize sizeHint() const override { return item_ ? item_->sizeHint() : QSize(0, 0); }
    QSize minimumSize() const override { return item_ ? item_->minimumSize() : QSize(0, 0); }
    bool hasHeightForWidth() const override { return item_ && item_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return item_ ? item_->heightForWidth(width) : -1; }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (item_)
            item_->setGeometry(rect);
    }

private:
    QLayoutItem* item_ = nullptr;
};

TDocumentStack::TDocumentStack(QWidget* parent) : QWidget(parent), layout_(new TLayout(this)) {}

TDocumentStack::~TDocumentStack() = default;

void TDocumentStack::Add(QWidget* window)
{
    window->setParent(this);
    window->hide();
}

void TDocumentStack::Remove(QWidget* window)
{
    if (window && window == Current())
        layout_->Show(nullptr);
    if (window)
        window->hide();
}

QWidget* TDocumentStack::Current() const
{
    return layout_->Shown();
}

void TDocumentStack::SetCurrent(QWidget* window)
{
    if (!window || window->parentWidget() != this)
        return;
    QWidget* old = Current();
    QWidget* focus = this->window()->focusWidget();
    const bool focusLeaves = focus && old && old != window && old->isAncestorOf(focus);
    if (old != window) {
        layout_->Show(window);
        window->setGeometry(rect());
        // On top, as shown: the last of the area's children.
        window->raise();
    }
    window->show();
    // The focus goes over before the window left is hidden: hidden with the focus inside, it would
    // pass the focus on along the focus chain, through the controls of every document.
    if (focusLeaves)
        TakeFocus(window);
    if (old && old != window)
        old->hide();
}

void TDocumentStack::TakeFocus(QWidget* window)
{
    // The control that had the focus in the window, else its first one that takes focus by the Tab
    // key, else the window itself.
    if (QWidget* last = window->focusWidget()) {
        last->setFocus();
        return;
    }
    for (QWidget* control : window->findChildren<QWidget*>())
        if (!control->isWindow() && (control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !control->focusProxy() &&
            control->isVisibleTo(window) && control->isEnabled()) {
            control->setFocus();
            return;
        }
    window->setFocus();
}

} // namespace glint
