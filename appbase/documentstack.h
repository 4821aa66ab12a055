#pragma once
// The main window's client area: the document windows lie over it, one shown at a time. A stacked
// widget asks every page for its sizes, walks every page to pass updates and focus on, and so
// costs more with each document open; this area deals with the document shown alone, so that
// showing one of thousands costs what showing one of two does.
#include <QWidget>

namespace glint {

class TDocumentStack : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentStack(QWidget* parent = nullptr);
    ~TDocumentStack() override;

    // Takes the window as a child, hidden.
    void Add(QWidget* window);
    // Gives the window back, hidden; the area shows nothing when it was the one shown.
    void Remove(QWidget* window);
    // The window shown; none before the first is shown and after it is removed.
    QWidget* Current() const;
    // Shows the window (a child) over the whole area and hides the one shown before; focus that
    // was on that one goes to the new one.
    void SetCurrent(QWidget* window);

private:
    static void TakeFocus(QWidget* window);
    class TLayout;
    TLayout* layout_;
};

} // namespace glint
