#pragma once
// The radio group of every form: a group box whose items are its radio buttons, in the order
// they were made, with an item index. A stored index past the last item selects the last one.
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;

namespace glint {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QList<QRadioButton*> Buttons() const;
    int Count() const { return int(Buttons().size()); }
    QStringList Items() const;
    // Adds one radio button per text after the present ones.
    void AddItems(const QStringList& items);
    // -1 when no item is selected.
    int ItemIndex() const;
    // Below 0 selects nothing; past the last item selects the last.
    void SetItemIndex(int index);
};

} // namespace glint
