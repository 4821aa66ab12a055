#!/usr/bin/env python3
"""A path typed into the Open dialog right after it opens is the one opened, under a window
manager (openbox on Xvfb): a large picture is opened through File > Open, so that the dialog's next
openings propose and preview it, then three times Ctrl+O, the path of another icon typed at once,
and Return. Before, the dialog put the large picture's name back
into the name box once it had read the folder, and opened the large picture again; on a busy
machine Return also went into a folder on the typed path instead.
Usage: xvfb_open_typed.py GLINTMARK"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_start import HANG, fail, fresh_home, stop  # noqa: E402
from xvfb_owned_windows import (active, key, new_window, program_windows, run, run_under_openbox,  # noqa: E402
                                settled_rect, start_settled, wait_for)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True, timeout=HANG)


def press(keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=HANG)


def open_typed(program):
    folder = tempfile.mkdtemp()
    big = os.path.join(folder, "big.png")
    smalls = [os.path.join(folder, f"other{i}.ico") for i in range(3)]
    # ImageMagick makes them: a picture large enough that its preview takes a while to read.
    subprocess.run(["convert", "-size", "3000x2000", "gradient:red-blue", "-depth", "8", big], check=True)
    for small in smalls:
        subprocess.run(["convert", "-size", "32x32", "xc:green", small], check=True)
    home = fresh_home("[Cfg]\nWelcome=0\nCreateAtStartup=0\nWinLeft=100\nWinTop=80\nWinWidth=900\nWinHeight=650\n")
    p, main = start_settled(program, home)

    def report(what):
        """What the program shows and says, for a run that went wrong."""
        shown = {hex(w): t for w, t in program_windows().items() if "IsViewable" in run("xwininfo", "-id", hex(w))}
        print(f"{what}: shown windows {shown}, active {hex(active() or 0)}, program "
              + ("running" if p.poll() is None else f"ended with {p.returncode}"))
        p.log.seek(0)
        sys.stdout.write(p.log.read().decode(errors="replace")[-4000:])

    def outcome(before, question, done, seconds):
        """The question's window or the document, whichever the Return brought, or None."""
        end = time.time() + seconds
        while time.time() < end and p.poll() is None:
            found = new_window(before, question)() if question else None
            if found or done():
                return found or True
            time.sleep(0.2)
        return None

    def open_file(path, done, question=None):
        before = set(program_windows())
        key(main, "ctrl+o")
        # The keys go as soon as the dialog is on screen, while it may still read its folder and
        # the preview of the file it proposes.
        dialog = wait_for("the Open dialog", lambda: next((w for w, t in program_windows().items() if t == "Open"
                                                          and "IsViewable" in run("xwininfo", "-id", hex(w))), None))
        wait_for("the Open dialog with the keyboard", lambda: active() == dialog)
        typed(path)
        press("Return")
        got = outcome(before, question, done, HANG)
        if not got:
            report(f"after {path} and Return")
            fail(f"{question or 'the document'} after opening {path}")
        if question and got is not True:
            settled_rect(got)
            press("Return")
        wait_for(f"the document of {path}", done)

    # The large picture asks for the size of the image it becomes: Return takes the proposal.
    open_file(big, lambda: any(t.endswith(" - big.png") for t in program_windows().values()), "Open and Resize Image")
    for small in smalls:
        name = " - " + os.path.basename(small)
        open_file(small, lambda: any(t.endswith(name) for t in program_windows().values()))
    stop(p, main)


if __name__ == "__main__":
    run_under_openbox(__file__, open_typed, (("xdotool", "xdotool"), ("convert", "imagemagick")))
