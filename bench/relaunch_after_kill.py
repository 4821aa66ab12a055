#!/usr/bin/python3
"""The program started again right after its last instance was killed, many times over, on an X
server of its own with openbox: each start's main window must be mapped and framed. The X server
gives each start the killed one's client slot, so its window gets the killed window's id; when
openbox kept the killed window's client (listed, no frame) it ignores the new map request, which
is openbox's fault, not the program's. Such starts are counted apart, openbox is started again and
the start is repeated once. Between two checked starts, one is killed at a random moment of its
start (before or while its window is mapped), where openbox's faults come.
Usage: relaunch_after_kill.py GLINTMARK [STARTS] [FILE]   (50 checked starts, no file, unless given)
Prints one line per fault and a summary; exits 1 when a start of the program showed no window."""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error


def windows_of(d, pid):
    """The top-level windows of process pid: a root child, or a child of a frame on the root."""
    root = d.screen().root
    wm_pid = d.intern_atom("_NET_WM_PID")
    found = []
    for top in root.query_tree().children:
        try:
            for w in [top] + list(top.query_tree().children):
                p = w.get_full_property(wm_pid, X.AnyPropertyType)
                if p and p.value and p.value[0] == pid:
                    found.append((w, top))
        except error.XError:
            continue  # gone while looked at
    return found


def listed(d):
    p = d.screen().root.get_full_property(d.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
    return list(p.value) if p else []


def shown(d, pid):
    """Whether a main window of pid is viewable inside a frame: an openbox client as a user sees it."""
    root = d.screen().root
    for w, top in windows_of(d, pid):
        try:
            if top != root and w.get_attributes().map_state == X.IsViewable and w.get_wm_name():
                return True
        except error.XError:
            pass
    return False


def ignored(d, pid):
    """Whether openbox lists a window of pid that it never framed: it took it for a former client."""
    root = d.screen().root
    ids = listed(d)
    return any(w.id in ids and top == root for w, top in windows_of(d, pid))


def start_openbox():
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    d = display.Display()
    check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
    end = time.time() + 90
    while time.time() < end:
        p = d.screen().root.get_full_property(check, X.AnyPropertyType)
        if p and p.value:
            break
        time.sleep(0.05)
    # It holds the screen a moment before it manages windows: a window it lists shows it does.
    probe = subprocess.Popen(["xmessage", "-name", "glint-probe", "probe"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    while time.time() < end and not listed(d):
        time.sleep(0.05)
    probe.kill()
    probe.wait()
    while time.time() < end and listed(d):
        time.sleep(0.05)
    d.close()
    return manager


def inner(program, starts, extra):
    home = tempfile.mkdtemp()
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", QT_QPA_PLATFORM="xcb")
    for key in ("GLINT_REPORT_SHOWN", "QT_QPA_PLATFORM_PLUGIN_PATH"):
        env.pop(key, None)
    manager = start_openbox()
    d = display.Display()
    d.set_error_handler(lambda *args: None)
    program_faults = openbox_faults = 0
    shown_after = 1.0  # seconds from a start to its window shown, the last time
    n = 0
    while n < starts:
        # A start cut short anywhere in its first moments.
        p = subprocess.Popen([program, *extra], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(random.uniform(0, shown_after * 1.2))
        p.send_signal(signal.SIGKILL)
        p.wait()
        for attempt in range(2):
            p = subprocess.Popen([program, *extra], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            begun = time.time()
            end = begun + 120
            while time.time() < end and not shown(d, p.pid) and p.poll() is None:
                time.sleep(0.005)
            ok = shown(d, p.pid)
            if ok:
                shown_after = time.time() - begun
            why = "" if ok else ("openbox ignored it" if ignored(d, p.pid) else
                                 f"ended with {p.returncode}" if p.poll() is not None else "no window shown")
            # Killed the moment its window shows, as a benchmark ends a side.
            p.send_signal(signal.SIGKILL)
            p.wait()
            if ok:
                break
            print(f"start {n + 1}: {why}", flush=True)
            if why != "openbox ignored it":
                program_faults += 1
                break
            openbox_faults += 1
            manager.terminate()
            manager.wait()
            manager = start_openbox()
        n += 1
    manager.terminate()
    manager.wait()
    print(f"starts {starts}: program showed no window {program_faults}, openbox ignored a window {openbox_faults}")
    return 1 if program_faults else 0


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--inner":
        sys.exit(inner(sys.argv[2], int(sys.argv[3]), sys.argv[4:]))
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    program = os.path.abspath(sys.argv[1])
    starts = sys.argv[2] if len(sys.argv) > 2 else "50"
    extra = [os.path.abspath(f) for f in sys.argv[3:4]]
    run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "xvfb_run.py")
    sys.exit(subprocess.run([sys.executable, run, "--screen", "1600x1000", "24", sys.executable,
                             os.path.abspath(__file__), "--inner", program, starts, *extra]).returncode)


if __name__ == "__main__":
    main()
