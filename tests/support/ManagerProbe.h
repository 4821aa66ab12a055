#pragma once
// A window of ours on an X connection, never mapped, for asking the window manager to catch up:
// it answers a _NET_REQUEST_FRAME_EXTENTS for the window (by setting the window's
// _NET_FRAME_EXTENTS) in turn with the rest of what the X server queued for it, so once the
// answer comes it has handled every event sent to it before the question. Plain xcb, for the
// tests and the benchmarks alike.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace glint::test {

// The atom of the name on the connection (XCB_ATOM_NONE when the server gave none).
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

class TManagerProbe {
public:
    TManagerProbe(xcb_connection_t* c, xcb_window_t root)
        : c_(c), root_(root), request_(InternAtom(c, "_NET_REQUEST_FRAME_EXTENTS")),
          extents_(InternAtom(c, "_NET_FRAME_EXTENTS")), window_(xcb_generate_id(c))
    {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }
    ~TManagerProbe()
    {
        xcb_destroy_window(c_, window_);
        xcb_flush(c_);
    }
    TManagerProbe(const TManagerProbe&) = delete;
    TManagerProbe& operator=(const TManagerProbe&) = delete;

    // Asks the question; its answer is the next event IsAnswer takes.
    void Ask()
    {
        xcb_delete_property(c_, window_, extents_);
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = window_;
        m.type = request_;
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&m));
        xcb_flush(c_);
    }

    bool IsAnswer(const xcb_generic_event_t* e) const
    {
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        return p->window == window_ && p->atom == extents_ && p->state == XCB_PROPERTY_NEW_VALUE;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t request_, extents_;
    xcb_window_t window_;
};

} // namespace glint::test
