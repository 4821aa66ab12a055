#!/usr/bin/env python3
"""The program under a window manager (openbox on Xvfb, 1600 x 1000), driven by keys and clicks:
- a library's Find (Alt+F7), made while the main window is disabled, names the main window as its
  owner (WM_TRANSIENT_FOR) and stays above it when the user clicks the main window;
- the Open dialog (Ctrl+O) comes back at the same place at its second opening;
- with QT_SCALE_FACTOR=2 the main window, frame and all, fits the screen.
Usage: xvfb_owned_windows.py GLINTMARK"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_start import (close_or_fail, fail, fresh_home, need, on_xvfb, openbox, start,  # noqa: E402
                        stop, wait_window)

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


def active():
    m = re.search(r"window id # (0x[0-9a-f]+)", run("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(m.group(1), 16) if m else None


def wait_for(what, check, seconds=90):
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    fail(f"{what} within {seconds} seconds")


def key(main, keys):
    # The main window takes the keys as a user's: it is activated first.
    subprocess.run(["xdotool", "windowactivate", "--sync", str(main)], capture_output=True, timeout=60)
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=60)


def new_window(before, title=None):
    """A program window that was not there before (with that title when given)."""
    def check():
        for wid, name in program_windows().items():
            if wid not in before and (title is None or name == title):
                return wid
        return None
    return check


def settled_rect(wid):
    """The window's place once it has its frame and five looks in a row agree: on a busy machine
    the window manager may move a new window a while after it is mapped."""
    last, same = None, 0
    end = time.time() + 90
    while time.time() < end:
        rect = client_rect(wid)
        extents = frame_extents(wid)
        same = same + 1 if rect == last and extents else 0
        if same == 4:
            return rect
        last = rect
        time.sleep(0.3)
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
    subprocess.run(["xdotool", "mousemove", "--sync", str(spot[0]), str(spot[1]), "click", "1"], timeout=60)
    # The window manager has handled the click once it made the main window the active one.
    wait_for("the main window to become active after the click", lambda: active() == main)
    order = stacking()
    find_above = main in order and find in order and order.index(find) > order.index(main)
    close_or_fail(p, "Find", find, "the Find window")

    # The Open dialog twice: the same place both times.
    places = []
    for _ in range(2):
        before = set(program_windows())
        key(main, "ctrl+o")
        dialog = wait_for("an Open dialog after Ctrl+O", new_window(before))
        places.append(settled_rect(dialog)[:2])
        subprocess.run(["xdotool", "key", "Escape"], timeout=60)
        wait_for("the Open dialog to close", lambda: dialog not in program_windows() or
                 "IsViewable" not in run("xwininfo", "-id", hex(dialog)))
    stop(p, main)
    problems = []
    if owner != main:
        problems.append(f"the Find window's WM_TRANSIENT_FOR is {owner and hex(owner)}, not the main window {hex(main)}")
    if not find_above:
        problems.append(f"a click on the main window put it over the Find window (stacking {[hex(v) for v in order]})")
    if places[0] != places[1]:
        problems.append(f"the Open dialog opened at {places[0]}, then at {places[1]}")
    if problems:
        fail("; ".join(problems))


def scaled(program):
    os.environ["QT_SCALE_FACTOR"] = "2"
    p = start(program, fresh_home(CONFIG))
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared at scale 2")
    x, y, w, h = settled_rect(main)
    left, right, top, bottom = frame_extents(main)
    stop(p, main)
    frame = (x - left, y - top, x + w + right, y + h + bottom)
    if frame[0] < 0 or frame[1] < 0 or frame[2] > SCREEN[0] or frame[3] > SCREEN[1]:
        fail(f"at scale 2 the main window's frame spans {frame}, past the {SCREEN[0]} x {SCREEN[1]} screen")


def inner(program):
    with openbox():
        dialogs(program)
        scaled(program)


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
