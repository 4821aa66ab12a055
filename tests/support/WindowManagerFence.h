#pragma once
// Waits, on Qt's own connection to the X server, until the window manager has handled every
// event sent to it before: it answers a _NET_REQUEST_FRAME_EXTENTS for a window of ours (never
// mapped) in turn with the rest, and its answer reaches this program after every event the
// manager caused before it, such as its moves of our windows. For Qt's xcb platform; the program
// links xcb.
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace glint::test {

class TWindowManagerFence : public QAbstractNativeEventFilter {
public:
    TWindowManagerFence()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        c_ = x11 ? x11->connection() : nullptr;
        if (!c_)
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        request_ = Atom("_NET_REQUEST_FRAME_EXTENTS");
        extents_ = Atom("_NET_FRAME_EXTENTS");
        probe_ = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe_, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~TWindowManagerFence() override
    {
        if (!c_)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(c_, probe_);
        xcb_flush(c_);
    }
    TWindowManagerFence(const TWindowManagerFence&) = delete;
    TWindowManagerFence& operator=(const TWindowManagerFence&) = delete;

    // True once the manager's answer to a request sent now has been handled here, with the events
    // before it; false without Qt's X connection or when no answer came within the ceiling.
    bool Wait(int ceilingMs)
    {
        if (!c_)
            return false;
        answered_ = false;
        xcb_delete_property(c_, probe_, extents_);
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = probe_;
        m.type = request_;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
        if (!QTest::qWaitFor([this] { return answered_; }, ceilingMs))
            return false;
        // The window system events the answer came after (a window's new place) are delivered.
        QCoreApplication::processEvents();
        return true;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window == probe_ && p->atom == extents_ && p->state == XCB_PROPERTY_NEW_VALUE)
                answered_ = true;
        }
        return false;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return atom;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0, probe_ = 0;
    xcb_atom_t request_ = XCB_ATOM_NONE, extents_ = XCB_ATOM_NONE;
    bool answered_ = false;
};

} // namespace glint::test
