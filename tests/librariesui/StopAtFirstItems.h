#pragma once
// The user stops a library window's open once its grid paints the first items: the Stop button
// clicked, or Esc delivered as the system delivers it, to the focused control through the main
// window's shortcut map.
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace glint::test {

// The two ways a user stops a library window's long operation.
struct TStopRoad {
    const char* how;
    bool esc; // Esc on the focused control, else the Stop button
};
inline constexpr TStopRoad kStopRoads[] = {{"Stop", false}, {"Esc", true}};

// Stops lib's long operation as the user does it.
inline void PressStop(TMainWindow& main, TLibraryWindow& lib, bool esc)
{
    if (esc) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &main, Qt::Key_Escape);
    } else {
        QTest::mouseClick(lib.btStop, Qt::LeftButton);
    }
}

class TStopAtFirstItems : public QObject {
public:
    TStopAtFirstItems(TMainWindow& main, bool esc) : main_(main), esc_(esc) { qApp->installEventFilter(this); }
    ~TStopAtFirstItems() override { qApp->removeEventFilter(this); }

    // The items the grid showed when the user stopped; -1 until then.
    int shown = -1;
    // Runs just before the stop.
    std::function<void()> before;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (shown >= 0 || event->type() != QEvent::Paint)
            return false;
        TLibraryWindow* lib = nullptr;
        for (int i = 0; i < main_.GetDocumentCount(); ++i)
            if (auto* l = dynamic_cast<TLibraryWindow*>(main_.GetDocument(i)); l && watched == l->Grid().viewport())
                lib = l;
        if (!lib || lib->ItemCount() == 0)
            return false;
        shown = lib->ItemCount();
        EXPECT_TRUE(lib->btStop->isVisible());
        if (before)
            before();
        PressStop(main_, *lib, esc_);
        return false;
    }

private:
    TMainWindow& main_;
    bool esc_;
};

} // namespace glint::test
