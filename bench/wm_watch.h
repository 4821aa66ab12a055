#pragma once
// What the window manager holds of the benchmark's sides, seen through an X connection of the
// benchmark's own. openbox now and then manages a window that is destroyed while it does so
// ("Unnamed Window"): it never hears of its end and keeps the client. The X server gives the next
// side the ended one's client slot, and so its window ids: openbox takes that side's map request
// for the old client and never frames or maps the window. Fence() waits until openbox has
// handled every event queued for it before the call (it answers a _NET_REQUEST_FRAME_EXTENTS on
// a window of ours in turn with the rest); after that, a listed client whose window is gone or
// outside any frame is one it lost track of.
#include "tests/support/ManagerProbe.h"

#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace glint::bench {

class TManagerWatch {
public:
    explicit TManagerWatch(const QString& display)
    {
        int number = 0;
        c_ = xcb_connect(display.toLocal8Bit().constData(), &number);
        if (xcb_connection_has_error(c_)) {
            error = "no connection to the X server " + display.toStdString();
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < number && it.rem; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        clientList_ = test::InternAtom(c_, "_NET_CLIENT_LIST");
        wmPid_ = test::InternAtom(c_, "_NET_WM_PID");
        probe_ = std::make_unique<test::TManagerProbe>(c_, root_);
    }
    ~TManagerWatch()
    {
        probe_.reset();
        xcb_disconnect(c_);
    }
    TManagerWatch(const TManagerWatch&) = delete;
    TManagerWatch& operator=(const TManagerWatch&) = delete;

    // Waits until the manager has answered a request sent now, so that it has handled every event
    // the X server queued for it before; false when it gave no answer within the ceiling.
    bool Fence(std::chrono::milliseconds ceiling)
    {
        if (!error.empty())
            return false;
        probe_->Ask();
        const auto until = std::chrono::steady_clock::now() + ceiling;
        for (;;) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                const bool answered = probe_->IsAnswer(e);
                std::free(e);
                if (answered)
                    return true;
            }
            if (xcb_connection_has_error(c_))
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
        }
    }

    // The manager's clients whose window is gone or not inside a frame (its parent is the root).
    std::vector<uint32_t> Lost()
    {
        std::vector<uint32_t> lost;
        for (const uint32_t w : Values(root_, clientList_)) {
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            if (!t || t->parent == root_)
                lost.push_back(w);
            std::free(t);
        }
        return lost;
    }

    // Whether the X server still holds a top-level window (a root child or a listed client) whose
    // _NET_WM_PID is pid: a process's windows go once the server has seen its connection close.
    bool HasWindowsOf(pid_t pid)
    {
        std::vector<uint32_t> windows = Values(root_, clientList_);
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return std::any_of(windows.begin(), windows.end(), [&](uint32_t w) {
            const std::vector<uint32_t> owner = Values(w, wmPid_);
            return !owner.empty() && pid_t(owner[0]) == pid;
        });
    }

    // The top-level windows of process pid that the manager lists but that are not in a frame:
    // after a fence, windows whose map request it took for a client it already had.
    std::vector<uint32_t> ListedUnframedOf(pid_t pid)
    {
        std::vector<uint32_t> out;
        for (const uint32_t w : Values(root_, clientList_)) {
            const std::vector<uint32_t> owner = Values(w, wmPid_);
            if (owner.empty() || pid_t(owner[0]) != pid)
                continue;
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
            if (t && t->parent == root_)
                out.push_back(w);
            std::free(t);
        }
        return out;
    }

    std::string error;

private:
    // The property's 32-bit values; empty when it is not set or the window is gone.
    std::vector<uint32_t> Values(xcb_window_t w, xcb_atom_t property)
    {
        std::vector<uint32_t> out;
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, XCB_ATOM_ANY, 0, 4096), nullptr);
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            out.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return out;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0, wmPid_ = 0;
    // Never mapped: only the manager's answers come to it.
    std::unique_ptr<test::TManagerProbe> probe_;
};

} // namespace glint::bench
