#!/usr/bin/env python3
"""A question a busy library window asks comes above the scan's progress window, under a window
manager (openbox on Xvfb): Library > Find in Folder over a folder of icons, Pause ticked, then
Find in Folder again (the busy library refuses) and the main window's close button. Each refusal
("Process in progress. Press Esc to Stop" for the close) is stacked above the progress window
"Extracting Icons..." and has the keyboard; Esc closes the last, and then the progress window's
Stop ends the scan. Before, the progress window stayed on top of every window
and hid the modal refusal, so that neither Stop nor the scan moved.
Usage: xvfb_busy_question.py GLINTMARK"""
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_start import HANG, close_window, fail, fresh_home  # noqa: E402
from xvfb_owned_windows import (active, client_rect, key, new_window, program_windows,  # noqa: E402
                                run_under_openbox, settled_rect, stacking, start_settled, transient_for,
                                wait_for, wait_gone)

PROGRESS = "Extracting Icons..."
# Enough files that the scan still runs when the click on Pause is taken; once ticked it waits
# for good. The program is held (SIGSTOP) from the moment the progress window shows until the
# click is on its way, so that a fast machine does not finish first.
FILES = 40000


def tiny_icon():
    """A 16 x 16 32-bit icon: header, directory entry, BITMAPINFOHEADER, pixels, AND mask."""
    pixels = b"".join(struct.pack("<BBBB", 40, 120, 200, 255) for _ in range(16 * 16))
    mask = b"\0" * (4 * 16)
    dib = struct.pack("<IiiHHIIiiII", 40, 16, 32, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0) + pixels + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(dib), 22) + dib


def icon_folder():
    folder = tempfile.mkdtemp()
    first = os.path.join(folder, "icon00000.ico")
    with open(first, "wb") as f:
        f.write(tiny_icon())
    for i in range(1, FILES):
        os.link(first, os.path.join(folder, f"icon{i:05d}.ico"))
    return folder


def user_time(wid):
    """The time of the last input the program took in wid (_NET_WM_USER_TIME), or None."""
    m = re.search(r"= (\d+)", subprocess.run(["xprop", "-id", hex(wid), "_NET_WM_USER_TIME"],
                                             capture_output=True, text=True).stdout)
    return int(m.group(1)) if m else None


def click(x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], timeout=HANG)


def busy_question(program):
    folder = icon_folder()
    home = fresh_home("[Cfg]\nWelcome=0\nCreateAtStartup=0\nExcludeDups=0\nIncludeSubDirs=0\n"
                      "SearchArchives=0\nWinLeft=100\nWinTop=80\nWinWidth=900\nWinHeight=650\n"
                      f"[Last]\nSearchIconsDir={folder}\n")
    p, main = start_settled(program, home)
    key(main, "ctrl+l")
    before = set(program_windows())
    # Library > Find in Folder...: the search's options, the folder filled in from the settings.
    key(main, "alt+l")
    subprocess.run(["xdotool", "key", "f"], timeout=HANG)
    options = wait_for("the Find Icons window after Library > Find in Folder", new_window(before, "Find Icons"))
    settled_rect(options)
    before = set(program_windows())
    subprocess.run(["xdotool", "key", "Return"], timeout=HANG)
    progress = wait_for("the progress window", new_window(before, PROGRESS))
    os.kill(p.pid, signal.SIGSTOP)
    try:
        x, y, _, _ = settled_rect(progress, stopped=True)
        clicked = user_time(progress)
        # Pause (at 287, 53 of the client area, 59 wide): the scan waits until Stop.
        click(x + 297, y + 61)
    finally:
        os.kill(p.pid, signal.SIGCONT)
    # The program notes the click's time on the window once it has taken the click, and with it
    # what queued before while it was held (the window manager's focus).
    wait_for("the click on Pause taken", lambda: user_time(progress) != clicked)
    if progress not in program_windows():
        p.kill()
        fail(f"the scan of {FILES} files ended before Pause was ticked")

    problems = []

    def asked(what, ask):
        """The question ask() brings up while the scan waits: above the progress window, with the
        keyboard."""
        before = set(program_windows())
        # A window the window manager manages: the menu that opened on the way is none.
        def fresh():
            managed = stacking()
            return next((wid for wid in program_windows() if wid not in before and wid in managed), None)
        def asked_once():
            # A request the program takes while the last question's modal session still ends is
            # ignored, as a click on a window a modal window blocks: the user asks again.
            ask()
            for _ in range(10):
                box = fresh()
                if box:
                    return box
                time.sleep(0.3)
            return None
        box = wait_for(f"the question after {what}", asked_once)
        settled_rect(box)
        order, focus = stacking(), active()
        if not (box in order and progress in order and order.index(box) > order.index(progress)):
            problems.append(f"after {what} the question {hex(box)} is under the progress window {hex(progress)} "
                            f"(stacking {[hex(v) for v in order]})")
        if focus != box:
            problems.append(f"after {what} the active window is {focus and hex(focus)}, not the question {hex(box)}")
        return box

    # Library > Find in Folder again: the library is busy and says so.
    def search_again():
        key(main, "alt+l")
        subprocess.run(["xdotool", "key", "f"], timeout=HANG)
    refusal = asked("a second Find in Folder", search_again)
    subprocess.run(["xdotool", "key", "Return"], timeout=HANG)
    if not wait_gone(refusal):
        problems.append("Return did not close the busy library's refusal")

    # The main window's close button (a click on the main window makes it the active one, and
    # the refusal's owner): the library refuses to close.
    def close_main():
        subprocess.run(["xdotool", "windowactivate", "--sync", str(main)], capture_output=True, timeout=HANG)
        close_window(main)
    box = asked("the main window's close request", close_main)
    owner = transient_for(progress)
    if owner != main:
        problems.append(f"the progress window's WM_TRANSIENT_FOR is {owner and hex(owner)}, not the main window")
    state = subprocess.run(["xprop", "-id", hex(progress), "_NET_WM_STATE"], capture_output=True, text=True).stdout
    if "_NET_WM_STATE_ABOVE" in state:
        problems.append("the progress window stays above every window (_NET_WM_STATE_ABOVE)")

    # Esc answers the refusal; then Stop (459, 49, 75 x 25) ends the paused scan.
    subprocess.run(["xdotool", "key", "Escape"], timeout=HANG)
    if not wait_gone(box):
        problems.append("Esc did not close the refusal")
    else:
        x, y, _, _ = client_rect(progress)
        click(x + 496, y + 61)
        if not wait_gone(progress):
            problems.append("Stop did not end the scan")
    if problems:
        p.kill()
        fail("; ".join(problems))

    # The scan filled the library: closing asks whether to save it; No. A request sent while the
    # program was still ending the scan may be lost: it is repeated until the question shows.
    before = set(program_windows())
    question, end = None, time.time() + HANG
    while not question and time.time() < end:
        close_window(main)
        for _ in range(10):
            question = new_window(before)()
            if question:
                break
            time.sleep(0.3)
    if not question:
        p.kill()
        fail("no save question when the main window closed after the scan")
    settled_rect(question)
    subprocess.run(["xdotool", "key", "n"], timeout=HANG)
    try:
        code = p.wait(timeout=HANG)
    except subprocess.TimeoutExpired:
        p.kill()
        fail("the program did not end after No to the save question")
    if code != 0:
        p.log.seek(0)
        sys.stdout.write(p.log.read().decode(errors="replace")[-20000:])
        fail(f"the program ended with {code}")


if __name__ == "__main__":
    run_under_openbox(__file__, busy_question, (("xprop", "x11-utils"), ("xdotool", "xdotool")))
