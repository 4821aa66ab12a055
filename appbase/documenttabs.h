#pragma once
// The main window's document tabs. A tab bar measures every tab whenever one is added or renamed,
// and fits the text of every tab to paint it, though only a few are in view: with thousands of
// documents open each file opened cost more than the one before. These tabs keep what a tab's
// text measures, and fit only the tabs in view.
#include <QHash>
#include <QSize>
#include <QString>
#include <QTabBar>

namespace glint {

class TDocumentTabs : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;

protected:
    // Also the measure of a tab's shortest text, which the tab bar asks with that text in place.
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void initStyleOption(QStyleOptionTab* option, int index) const override;
    void changeEvent(QEvent* event) override;

private:
    // What each text measures in full and shortened as far as it goes.
    mutable QHash<QString, QSize> sizes_, shortest_;
};

} // namespace glint
