#!/usr/bin/env python3
"""The program on a real X server (Xvfb): the colour-depth notice shows below 24 bits and not at
24, a window moved by the user is back in place at the next start, also under a window manager
that frames it (openbox) over three starts, and a window left maximized is mapped maximized.
Usage: xvfb_start.py GLINTMARK"""
import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time

# Seconds after which a tool, or a window awaited, counts as hung: minutes, far past a slow run on a
# loaded machine. The scripts wait for the event itself; this only ends a hang.
HANG = 300


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def need(tool, package):
    if subprocess.run(["sh", "-c", "command -v " + tool], capture_output=True).returncode != 0:
        fail(f"{tool} is missing: install the Debian package {package}")


def window_id(name):
    # The program's own top-level window of that title, shown (Qt's 1 x 1 leader window shares the
    # main window's name but has no class). A window not yet titled carries the program's name
    # for a moment, so the main window is the one of that name that belongs to no other window.
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "(.*)": \("glintmark" "Glintmark"\)', line)
        if m and m.group(2) == name:
            wid = m.group(1)
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            if "IsViewable" not in info:
                continue
            if name == "Glintmark":
                owner = subprocess.run(["xprop", "-id", wid, "WM_TRANSIENT_FOR"], capture_output=True, text=True).stdout
                if "window id" in owner:
                    continue
            return int(wid, 16), info
    return None, ""


def wait_window(name, seconds=HANG):
    end = time.time() + seconds
    while time.time() < end:
        wid, info = window_id(name)
        if wid:
            return wid, info
        time.sleep(0.2)
    return None, ""


def close_window(wid):
    # What a window manager's close button sends. A repeated request may find the window gone.
    from Xlib import X, display, protocol
    d = display.Display()
    d.set_error_handler(lambda *args: None)
    w = d.create_resource_object("window", wid)
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    w.send_event(protocol.event.ClientMessage(window=w, client_type=protocols,
                                              data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                 event_mask=0)
    d.flush()
    d.close()


def move_window(wid, x, y):
    # What a user's drag ends in: the window configured to its new place.
    from Xlib import display
    d = display.Display()
    d.create_resource_object("window", wid).configure(x=x, y=y)
    d.sync()
    d.close()


def fresh_home(config):
    """A new per-user folder whose settings file holds config."""
    home = tempfile.mkdtemp()
    folder = os.path.join(home, "Brightvale", "Glintmark")
    os.makedirs(folder)
    with open(os.path.join(folder, "config.ini"), "w") as f:
        f.write(config)
    return home


def start(program, home, *args):
    env = dict(os.environ, XDG_CONFIG_HOME=home, HOME=home, QT_QPA_PLATFORM="xcb")
    env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
    # What the program says (a sanitizer's report among it) is shown when it ends badly.
    log = tempfile.TemporaryFile(dir=home)
    process = subprocess.Popen([program, "-platform", "xcb", *args], env=env,
                               stdout=subprocess.DEVNULL, stderr=log)
    process.log = log
    return process


def close_and_wait_gone(name, wid, seconds=HANG):
    # A request sent before a busy program listens is lost: repeat it until the window goes.
    end = time.time() + seconds
    while time.time() < end:
        close_window(wid)
        for _ in range(10):
            if not window_id(name)[0]:
                return True
            time.sleep(0.3)
    return False


def stop(process, main):
    # A busy machine may take its time; the request is repeated until the program ends.
    end = time.time() + HANG
    while time.time() < end:
        close_window(main)
        try:
            code = process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            continue
        if code != 0:
            process.log.seek(0)
            sys.stdout.write(process.log.read().decode(errors="replace")[-20000:])
            fail(f"the program ended with {code}")
        return
    process.kill()
    fail("the program did not close on the window's close request")


def absolute(info):
    x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return x, y


WELCOME = "Welcome to Glintmark"


def settled_place(expected):
    """Where the main window is once it reaches expected, or its last place once HANG has passed."""
    end = time.time() + HANG
    where = None
    while time.time() < end:
        _, info = window_id("Glintmark")
        if info:
            where = absolute(info)
            if where == expected:
                break
        time.sleep(0.2)
    return where


def close_or_fail(process, name, wid, what):
    if not close_and_wait_gone(name, wid):
        process.kill()
        fail(f"{what} did not close")


def inner(depth, program):
    # The welcome window comes after the colour-depth notice, which holds the start until it is
    # closed: the welcome's arrival shows that the notice's moment has passed.
    home = fresh_home("[Cfg]\nWelcome=1\nCreateAtStartup=0\n")
    p = start(program, home)
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window appeared")
    if depth < 24:
        notice, _ = wait_window("Information")
        if not notice:
            p.kill()
            fail(f"no colour-depth notice at {depth} bits")
        close_or_fail(p, "Information", notice, "the colour-depth notice")
    welcome, _ = wait_window(WELCOME)
    if not welcome:
        p.kill()
        fail("no welcome window appeared")
    if depth >= 24 and window_id("Information")[0]:
        p.kill()
        fail(f"a colour-depth notice at {depth} bits")
    close_or_fail(p, WELCOME, welcome, "the welcome window")
    if depth < 24:
        stop(p, main)
        return

    # Move the window, close the program, start it again: the window is where it was left.
    move_window(main, 137, 91)
    end = time.time() + HANG
    while time.time() < end:
        _, info = window_id("Glintmark")
        if info and absolute(info) == (137, 91):
            break
        time.sleep(0.2)
    # The server sent the program the move before the close request that follows: the program
    # sees them in that order.
    stop(p, main)
    p = start(program, home)
    main, info = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window at the second start")
    # The welcome window holds the main window's close request back: close it first.
    welcome, _ = wait_window(WELCOME)
    if not welcome:
        p.kill()
        fail("no welcome window at the second start")
    close_or_fail(p, WELCOME, welcome, "the welcome window")
    # A loaded machine may map the window before the saved place is applied: wait for it.
    where = settled_place((137, 91))
    stop(p, main)
    if where != (137, 91):
        fail(f"the window came back at {where}, not at (137, 91)")
    maximized_when_mapped(program)


def maximized_when_mapped(program):
    # Left maximized, the window is maximized before it is first mapped: a window manager reads
    # the state from the window as it takes it on, and would miss a message sent meanwhile. With
    # no window manager here, nothing but the program sets the property.
    p = start(program, fresh_home("[Cfg]\nWelcome=0\nCreateAtStartup=0\nWinHeight=-1\n"))
    main, _ = wait_window("Glintmark")
    if not main:
        p.kill()
        fail("no main window at the start left maximized")
    state = subprocess.run(["xprop", "-id", hex(main), "_NET_WM_STATE"], capture_output=True, text=True).stdout
    stop(p, main)
    if "_NET_WM_STATE_MAXIMIZED_VERT" not in state or "_NET_WM_STATE_MAXIMIZED_HORZ" not in state:
        fail(f"the window left maximized was mapped without the maximized state: {state.strip()}")


def on_xvfb(server, script, what, seconds):
    """Runs this Python with script's arguments on an X server of its own (xvfb_run.py's arguments
    in server); what it printed is passed on, and its failure fails the test as what."""
    r = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "..", "support", "xvfb_run.py"),
                        *server, sys.executable, *script], capture_output=True, text=True, timeout=seconds)
    sys.stdout.write(r.stdout)
    if r.returncode != 0:
        sys.stderr.write(r.stderr)
        fail(f"{what} failed")


def window_manager_running():
    from Xlib import display
    d = display.Display()
    try:
        check = d.screen().root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), 0)
        return bool(check and check.value)
    finally:
        d.close()


@contextlib.contextmanager
def openbox():
    """openbox runs on this X server for the time of the block."""
    manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        end = time.time() + HANG
        while not window_manager_running():
            if time.time() > end:
                fail("openbox did not start")
            time.sleep(0.2)
        yield
    finally:
        manager.terminate()
        manager.wait(timeout=30)


def config_place(home):
    text = open(os.path.join(home, "Brightvale", "Glintmark", "config.ini")).read()
    return tuple(int(re.search(rf"^{key}=(-?\d+)$", text, re.M).group(1)) for key in ("WinLeft", "WinTop"))


def inner_wm(program):
    # Under a window manager that frames the window (openbox: a title bar), three starts and exits
    # leave the window and the stored place where they were.
    with openbox():
        home = fresh_home("[Cfg]\nWelcome=0\nCreateAtStartup=0\nWinLeft=137\nWinTop=91\nWinWidth=700\nWinHeight=500\n")
        seen = []
        for run in range(3):
            p = start(program, home)
            main, _ = wait_window("Glintmark")
            if not main:
                p.kill()
                fail(f"no main window at start {run + 1}")
            # The stored place is applied once the window shows: wait for it to settle there.
            where = settled_place((137, 91))
            stop(p, main)
            seen.append((where, config_place(home)))
        if any(s != ((137, 91), (137, 91)) for s in seen):
            fail(f"under openbox the window and the stored place went {seen}, not (137, 91) each time")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--inner":
        inner(int(sys.argv[2]), sys.argv[3])
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--inner-wm":
        inner_wm(sys.argv[2])
        return
    program = sys.argv[1]
    need("Xvfb", "xvfb")
    need("xwininfo", "x11-utils")
    need("xprop", "x11-utils")
    try:
        import Xlib  # noqa: F401
    except ImportError:
        fail("python3 cannot import Xlib: install the Debian package python3-xlib")
    for depth in (16, 24):
        on_xvfb([str(depth)], [__file__, "--inner", str(depth), program], f"the run at {depth} bits", 420)
    need("openbox", "openbox")
    on_xvfb(["24"], [__file__, "--inner-wm", program], "the run under openbox", 420)
    print("ok")


if __name__ == "__main__":
    main()
