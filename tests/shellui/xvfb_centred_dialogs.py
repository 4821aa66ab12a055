#!/usr/bin/env python3
"""Every window glint-shot opens by routine name (its usage text lists them) comes centred on the
main window under a window manager (openbox on Xvfb, 1600 x 1000): the centre of its client area
within 2 pixels of the main window's, at the size it shows at. glint-shot --hold keeps each window
up while it is measured on the screen. The windows placed elsewhere on purpose are listed below.
Usage: xvfb_centred_dialogs.py GLINT-SHOT"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_start import HANG, fail  # noqa: E402
from xvfb_owned_windows import SCREEN, off_centre, run_under_openbox, settled_rect  # noqa: E402

# Routine names whose window is not centred on the main window, and where it goes instead.
PLACED_ELSEWHERE = {
    "AskColor": "centred on the mouse",
    "AskColor16": "centred on the mouse",
    "AskBackgroundStyle": "centred on the mouse",
    "ExecuteMaskColor": "centred on the mouse",
    "ExecuteReplaceColor": "centred on the mouse",
    "EditFileMasks": "right of the mouse",
    "SelectResampleFilter": "left of the mouse",
    "ShowGridMenu": "drops down at the mouse",
    "ShowLineWidthMenu": "drops down at the mouse",
    "PalPanel": "glint-shot's own window around the palette panels",
}
# Centred on the screen's free area instead (openbox keeps no room for panels: the whole screen):
# the palette preview, and Customize Windows Icons, which hides the main window while it shows.
SCREEN_CENTRED = {"PalettePreview", "CustomizeWindowsIcons"}
# Shows no window of its own: a library in the main window (the strip's cells are found alone).
NO_WINDOW = {"ImageListLibrary"}


def routine_names(shot):
    usage = subprocess.run([shot], capture_output=True, text=True, timeout=HANG).stderr
    m = re.search(r"^dialogs: (.+)$", usage, re.M)
    if not m:
        fail(f"no list of dialogs in glint-shot's usage text: {usage[:400]}")
    return m.group(1).split()


def sweep(shot):
    names = routine_names(shot)
    args = [shot, "--platform", "xcb", "-o", tempfile.mkdtemp(), "--hold"]
    for name in names:
        args += ["--dialog", name]
    log = tempfile.TemporaryFile()
    p = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True, bufsize=1)
    main = over = None
    held, problems = set(), []
    for line in p.stdout:
        words = line.split()
        if words[:1] == ["main"]:
            main = int(words[1], 16)
            continue
        if words[:1] != ["held"] or len(words) < 4:
            continue
        window, name, step = int(words[1], 16), words[2], words[3]
        held.add(step)
        if step in SCREEN_CENTRED:
            rect = settled_rect(window)
            off = off_centre(rect, (0, 0, *SCREEN))
            if off > 2:
                problems.append(f"{step} ({name}): client area {rect}, {off:g} px off the screen's centre")
        elif step not in PLACED_ELSEWHERE:
            if over is None:
                over = settled_rect(main)
            rect = settled_rect(window)
            off = off_centre(rect, over)
            if off > 2:
                problems.append(f"{step} ({name}): client area {rect}, {off:g} px off the main window's {over}")
        p.stdin.write("\n")
    p.stdin.close()
    code = p.wait(timeout=HANG)
    if code != 0:
        log.seek(0)
        sys.stdout.write(log.read().decode(errors="replace")[-8000:])
        fail(f"glint-shot ended with {code}")
    missing = [name for name in names if name not in held and name not in NO_WINDOW]
    if missing:
        problems.append(f"no window held for {', '.join(missing)}")
    if problems:
        fail("windows not centred on the main window:\n" + "\n".join(problems))
    print(f"{len(held)} windows centred or placed as meant")


if __name__ == "__main__":
    run_under_openbox(__file__, sweep, (("xwininfo", "x11-utils"), ("xprop", "x11-utils")))
