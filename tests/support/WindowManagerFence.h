#pragma once
// Waits, on Qt's own connection to the X server, until the window manager has handled every
// event sent to it before (TManagerProbe): the answer reaches this program after every event the
// manager caused before it, such as its moves of our windows, and Qt handles them in turn. For
// Qt's xcb platform; the program links xcb.
#include "support/ManagerProbe.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <memory>

namespace glint::test {

class TWindowManagerFence : public QAbstractNativeEventFilter {
public:
    TWindowManagerFence()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        probe_ = std::make_unique<TManagerProbe>(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TWindowManagerFence() override
    {
        if (probe_)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    TWindowManagerFence(const TWindowManagerFence&) = delete;
    TWindowManagerFence& operator=(const TWindowManagerFence&) = delete;

    // True once the manager's answer to a question asked now has been handled here, with the
    // events before it; false without Qt's X connection or when no answer came within the ceiling.
    bool Wait(int ceilingMs)
    {
        if (!probe_)
            return false;
        answered_ = false;
        probe_->Ask();
        if (!QTest::qWaitFor([this] { return answered_; }, ceilingMs))
            return false;
        // The window system events the answer came after (a window's new place) are delivered.
        QCoreApplication::processEvents();
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t" && probe_->IsAnswer(static_cast<const xcb_generic_event_t*>(message)))
            answered_ = true;
        return false;
    }

private:
    std::unique_ptr<TManagerProbe> probe_;
    bool answered_ = false;
};

} // namespace glint::test
