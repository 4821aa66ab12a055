#!/usr/bin/env python3
"""The program under a window manager (openbox on Xvfb, 1600 x 1000), driven by keys and clicks:
- a library's Find (Alt+F7), made while the main window is disabled, names the main window as its
  owner (WM_TRANSIENT_FOR), is modal, and stays above it with the keyboard when the user clicks
  the main window;
- Capture Image's Import Image window (Ctrl+Q) and Test Image (Ctrl+T) name the main window as
  their owner;
- the Open dialog (Ctrl+O) comes back at the same place at its second opening;
- a message box whose text wraps (the settings file is a folder) is centred on the main window;
- the Welcome window of a first start (no settings file) is centred on the main window;
- with QT_SCALE_FACTOR=2 the main window and the New Image window of New Icon (Ctrl+N), frames
  and all, fit the screen, the window no smaller than its contents; also with the main window
  maximized (openbox then draws no borders around it, where the New Image window has them).
Usage: xvfb_owned_windows.py GLINTMARK"""
import os
import re
import select
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_start import (HANG, close_or_fail, fail, fresh_home, need, on_xvfb, openbox, start,  # noqa: E402
                        stop, wait_window)
import tempfile  # noqa: E402

SCREEN = (1600, 1000)
CONFIG = "[Cfg]\nWelcome=0\nCreateAtStartup=0\n"


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True).stdout


def program_windows():
    """The program's top-level windows: {id: title}."""
    found = {}
    for line in run("xwininfo", "-root", "-tree").splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "(.*)": \("glintmark" "Glintmark"\)', line)
        if m:
            found[int(m.group(1), 16)] = m.group(2)
    return found


def client_rect(wid):
    info = run("xwininfo", "-id", hex(wid))
    value = {key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
             for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")}
    return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])


def frame_extents(wid):
    m = re.search(r"=\s*(\d+), (\d+), (\d+), (\d+)", run("xprop", "-id", hex(wid), "_NET_FRAME_EXTENTS"))
    return tuple(int(v) for v in m.groups()) if m else None


def transient_for(wid):
    m = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-id", hex(wid), "WM_TRANSIENT_FOR"))
    return int(m.group(1), 16) if m else None


def stacking():
    """Client windows bottom to top, as the window manager stacks them."""
    text = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", text)]


def net_state(wid):
    return run("xprop", "-id", hex(wid), "_NET_WM_STATE")


def min_size(wid):
    """The smallest size the program lets the window have (WM_NORMAL_HINTS), or None."""
    m = re.search(r"minimum size: (\d+) by (\d+)", run("xprop", "-id", hex(wid), "WM_NORMAL_HINTS"))
    return (int(m.group(1)), int(m.group(2))) if m else None


def window_manager_caught_up():
    """Returns once openbox has handled every event sent before: it answers a change of the
    number of desktops on the root window in the order it reads its events."""
    m = re.search(r"= (\d+)", run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"))
    count = int(m.group(1)) if m else 1
    wanted = count + 1 if count < 4 else count - 1
    subprocess.run(["xdotool", "set_num_desktops", str(wanted)], capture_output=True, timeout=HANG)
    wait_for("openbox to handle a change of desktops",
             lambda: f"= {wanted}" in run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"))


def centre(rect):
    x, y, w, h = rect
    return (x + w / 2, y + h / 2)


def off_centre(rect, over):
    """How far the window's client area is from being centred on over's, in pixels."""
    (ax, ay), (bx, by) = centre(rect), centre(over)
    return max(abs(ax - bx), abs(ay - by))


def active():
    m = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(m.group(1), 16) if m else None


def wait_for(what, check, seconds=HANG):
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    fail(f"{what} within {seconds} seconds")


def key(main, keys):
    # The main window takes the keys as a user's: it is activated first.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(main)], capture_output=True, timeout=HANG)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=HANG)


def new_window(before, title=None):
    """A program window that was not there before (with that title when given)."""
    def check():
        for wid, name in program_windows().items():
            if wid not in before and (title is None or name == title):
                return wid
        return None
    return check


def wait_gone(wid, seconds=HANG):
    """Whether the window is gone (or unmapped) within the ceiling."""
    end = time.time() + seconds
    while time.time() < end:
        if wid not in program_windows() or "IsViewable" not in run("xwininfo", "-id", hex(wid)):
            return True
        time.sleep(0.2)
    return False


class _Rounds:
    """A connection of the script's own that sees replies sent to the root window: a client's
    answer to _NET_WM_PING, and the number of desktops openbox sets."""

    def __init__(self):
        from Xlib import X, display
        self.d = display.Display()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.protocols = self.d.intern_atom("WM_PROTOCOLS")
        self.ping_atom = self.d.intern_atom("_NET_WM_PING")
        self.desktops = self.d.intern_atom("_NET_NUMBER_OF_DESKTOPS")
        self.serial = 0

    def wait(self, what, match):
        end = time.time() + HANG
        while time.time() < end:
            while self.d.pending_events():
                if match(self.d.next_event()):
                    return
            select.select([self.d], [], [], 1)
        fail(f"{what} within {HANG} seconds")

    def send(self, window, kind, values, mask=0):
        from Xlib import protocol
        self.d.send_event(window, protocol.event.ClientMessage(window=window, client_type=kind,
                                                               data=(32, values + [0] * (5 - len(values)))),
                          event_mask=mask)
        self.d.flush()

    def ping(self, wid):
        """Returns once the program has handled every event the server sent its window before."""
        from Xlib import X
        self.serial += 1
        serial = self.serial
        self.send(self.d.create_resource_object("window", wid), self.protocols, [self.ping_atom, serial, wid])
        self.wait("the program to answer a ping",
                  lambda e: e.type == X.ClientMessage and e.client_type == self.protocols and
                  list(e.data[1][:2]) == [self.ping_atom, serial])

    def window_manager(self):
        """Returns once openbox has handled every event sent before: it answers a change of the
        number of desktops in the order it reads its events."""
        from Xlib import X
        value = self.root.get_full_property(self.desktops, X.AnyPropertyType)
        count = value.value[0] if value else 1
        wanted = count + 1 if count < 4 else count - 1
        self.send(self.root, self.desktops, [wanted], X.SubstructureRedirectMask | X.SubstructureNotifyMask)

        def done(e):
            if e.type != X.PropertyNotify or e.atom != self.desktops:
                return False
            now = self.root.get_full_property(self.desktops, X.AnyPropertyType)
            return bool(now) and now.value[0] == wanted
        self.wait("openbox to handle a change of desktops", done)


_rounds = None


def settled_rect(wid, stopped=False):
    """The window's place once the window manager has framed it and it holds still over a round
    in which the program and openbox each handled everything sent to them before (twice over): the
    program may move a window after it is framed, and openbox then moves the frame. With stopped,
    the program is held (SIGSTOP) and answers nothing: the rounds are openbox's alone."""
    global _rounds
    if _rounds is None:
        _rounds = _Rounds()
    wait_for("the window to be framed and shown",
             lambda: frame_extents(wid) and "IsViewable" in run("xwininfo", "-id", hex(wid)))
    last, still = None, 0
    end = time.time() + HANG
    while time.time() < end:
        place = (client_rect(wid), frame_extents(wid))
        still = still + 1 if place == last else 0
        if still == 2:
            return place[0]
        last = place
        if not stopped:
            _rounds.ping(wid)
        _rounds.window_manager()
    fail("a window did not settle")


def dialogs(program):
    p = start(program, fresh_home(CONFIG))
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared")
    settled_rect(main)

    # A new icon library, then its Find.
    before = set(program_windows())
    # The keys arrive in order: the library is there when Alt+F7 comes.
    key(main, "ctrl+l")
    key(main, "alt+F7")
    find = wait_for("a Find window after Alt+F7", new_window(before, "Find"))
    settled_rect(find)
    owner = transient_for(find)
    # The user clicks the main window, away from the dialog: the dialog stays above it.
    x, y, w, h = client_rect(main)
    fx, fy, fw, fh = client_rect(find)
    spot = next(((px, py) for px in (x + 20, x + w - 20) for py in (y + h - 20, y + 60)
                 if not (fx - 10 <= px <= fx + fw + 10 and fy - 40 <= py <= fy + fh + 10)), None)
    if spot is None:
        fail("no spot of the main window outside the Find window")
    find_modal = "_NET_WM_STATE_MODAL" in net_state(find)
    subprocess.run(["xdotool", "mousemove", "--sync", str(spot[0]), str(spot[1]), "click", "1"], timeout=HANG)
    window_manager_caught_up()
    order = stacking()
    find_above = main in order and find in order and order.index(find) > order.index(main)
    after_click = active()
    close_or_fail(p, "Find", find, "the Find window")

    # A new icon (through the New Image window), then Capture Image and Test Image.
    owners = {}
    before = set(program_windows())
    key(main, "ctrl+n")
    new_image = wait_for("a New Image window after Ctrl+N", new_window(before))
    settled_rect(new_image)
    subprocess.run(["xdotool", "key", "Return"], timeout=HANG)
    wait_gone(new_image)
    for keys, what in (("ctrl+q", "Import Image"), ("ctrl+t", "Test Image")):
        before = set(program_windows())
        key(main, keys)
        window = wait_for(f"the {what} window after {keys}", new_window(before))
        settled_rect(window)
        owners[what] = transient_for(window)
        subprocess.run(["xdotool", "key", "Escape"], timeout=HANG)
        if not wait_gone(window):
            p.kill()
            fail(f"Esc did not close the {what} window")

    # The Open dialog twice: the same place both times.
    places = []
    for _ in range(2):
        before = set(program_windows())
        key(main, "ctrl+o")
        dialog = wait_for("an Open dialog after Ctrl+O", new_window(before))
        places.append(settled_rect(dialog)[:2])
        subprocess.run(["xdotool", "key", "Escape"], timeout=HANG)
        wait_for("the Open dialog to close", lambda: dialog not in program_windows() or
                 "IsViewable" not in run("xwininfo", "-id", hex(dialog)))
    stop(p, main)
    problems = []
    if owner != main:
        problems.append(f"the Find window's WM_TRANSIENT_FOR is {owner and hex(owner)}, not the main window {hex(main)}")
    if not find_modal:
        problems.append("the Find window is not modal (_NET_WM_STATE_MODAL)")
    if not find_above:
        problems.append(f"a click on the main window put it over the Find window (stacking {[hex(v) for v in order]})")
    if after_click != find:
        problems.append(f"a click on the main window took the keyboard from the Find window to {after_click and hex(after_click)}")
    for what, owned_by in owners.items():
        if owned_by != main:
            problems.append(f"the {what} window's WM_TRANSIENT_FOR is {owned_by and hex(owned_by)}, not the main window")
    if places[0] != places[1]:
        problems.append(f"the Open dialog opened at {places[0]}, then at {places[1]}")
    if problems:
        fail("; ".join(problems))


def message_box(program):
    # A settings file that is a folder: the program says so at start, in a message that wraps.
    home = tempfile.mkdtemp()
    folder = os.path.join(home, "Brightvale", "Glintmark", "config.ini")
    os.makedirs(folder)
    p = start(program, home)
    # The message has the program's name for its caption too: the main window is the one that
    # belongs to no other.
    windows = wait_for("the main window and the message about the settings file",
                       lambda: [wid for wid, name in program_windows().items() if name == "Glintmark"][1:] and
                       [wid for wid, name in program_windows().items() if name == "Glintmark"])
    main = next((wid for wid in windows if transient_for(wid) is None), None)
    box = next((wid for wid in windows if wid != main), None)
    if not main or not box:
        p.kill()
        fail(f"no main window and message told apart among {[hex(w) for w in windows]}")
    rect = settled_rect(box)
    over = settled_rect(main)
    subprocess.run(["xdotool", "key", "Return"], timeout=HANG)
    wait_gone(box)
    # Default settings: the Welcome window follows, and holds the close request back.
    window, _ = wait_window("Welcome to Glintmark")
    if window:
        close_or_fail(p, "Welcome to Glintmark", window, "the Welcome window")
    # The settings are written at the end: to a file this time.
    os.rmdir(folder)
    stop(p, main)
    if rect[2] < 300 or off_centre(rect, over) > 1:
        fail(f"the message box's client area {rect} is not centred on the main window's {over}")


def welcome(program):
    # A first start: no settings file at all.
    p = start(program, tempfile.mkdtemp())
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared at the first start")
    window, _ = wait_window("Welcome to Glintmark")
    if not window:
        p.kill()
        fail("no Welcome window at the first start")
    rect = settled_rect(window)
    over = settled_rect(main)
    close_or_fail(p, "Welcome to Glintmark", window, "the Welcome window")
    stop(p, main)
    if off_centre(rect, over) > 1:
        fail(f"the Welcome window's client area {rect} is not centred on the main window's {over}")


def fits(wid):
    """What is wrong with the window's fit on the screen: frame past the screen, or the window
    smaller than the least its contents need."""
    x, y, w, h = settled_rect(wid)
    left, right, top, bottom = frame_extents(wid)
    frame = (x - left, y - top, x + w + right, y + h + bottom)
    problems = []
    if frame[0] < 0 or frame[1] < 0 or frame[2] > SCREEN[0] or frame[3] > SCREEN[1]:
        problems.append(f"its frame spans {frame}, past the {SCREEN[0]} x {SCREEN[1]} screen")
    least = min_size(wid)
    if least and (least[0] > w or least[1] > h):
        problems.append(f"its contents need {least}, more than its {w} x {h}")
    return problems


def scaled(program, maximized=False):
    """At scale 2 the main window fits the screen, and so does the New Image window at its first
    showing; maximized, the main window has no borders, where the New Image window gets them."""
    os.environ["QT_SCALE_FACTOR"] = "2"
    # Maximized when last closed: the program starts so.
    p = start(program, fresh_home(CONFIG + ("WinHeight=-1\n" if maximized else "")))
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared at scale 2")
    if maximized:
        wait_for("the main window maximized", lambda: "_NET_WM_STATE_MAXIMIZED_VERT" in net_state(main))
    problems = [f"the main window: {text}" for text in fits(main)]
    # New Icon's first showing of the New Image window.
    before = set(program_windows())
    key(main, "ctrl+n")
    window = wait_for("a New Image window after Ctrl+N", new_window(before))
    problems += [f"the New Image window: {text}" for text in fits(window)]
    subprocess.run(["xdotool", "key", "Escape"], timeout=HANG)
    wait_gone(window)
    stop(p, main)
    del os.environ["QT_SCALE_FACTOR"]
    if problems:
        fail("at scale 2 " + ("with the main window maximized " if maximized else "") + "; ".join(problems))


def inner(program):
    with openbox():
        dialogs(program)
        message_box(program)
        welcome(program)
        scaled(program)
        scaled(program, maximized=True)


def start_settled(program, home):
    """The program started with the per-user folder home, once its main window has settled: the
    process and the main window's id."""
    p = start(program, home)
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared")
    settled_rect(main)
    return p, main


def run_under_openbox(script, body, tools):
    """The test's entry: run as SCRIPT PROGRAM, it starts an X server of its own and itself on it
    with --inner, where body(PROGRAM) runs under openbox; tools are the (tool, package) pairs it needs."""
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        with openbox():
            body(sys.argv[2])
        return
    program = sys.argv[1]
    for tool, package in (("Xvfb", "xvfb"), ("openbox", "openbox"), *tools):
        need(tool, package)
    on_xvfb(["--screen", f"{SCREEN[0]}x{SCREEN[1]}", "24"], [script, "--inner", program], "the run under openbox", 840)
    print("ok")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--inner":
        inner(sys.argv[2])
        return
    program = sys.argv[1]
    for tool, package in (("Xvfb", "xvfb"), ("xwininfo", "x11-utils"), ("xprop", "x11-utils"),
                          ("xdotool", "xdotool"), ("openbox", "openbox")):
        need(tool, package)
    on_xvfb(["--screen", f"{SCREEN[0]}x{SCREEN[1]}", "24"], [__file__, "--inner", program], "the run under openbox", 840)
    print("ok")


if __name__ == "__main__":
    main()
