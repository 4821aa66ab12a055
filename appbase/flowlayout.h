#pragma once
// A layout that places its widgets in rows, left to right, and starts a new row where the next one
// would pass the right edge: a row of buttons that wraps instead of widening its window.
#include <QLayout>
#include <QList>

namespace glint {

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr, int spacing = 0);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the visible items inside rect (or only measures); returns the height used.
    int Arrange(const QRect& rect, bool place) const;
    QList<QLayoutItem*> items_;
};

} // namespace glint
