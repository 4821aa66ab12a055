#!/usr/bin/python3
"""Runs a command on an X server of its own. Xvfb picks a free display itself (-displayfd), so
tests running side by side never race for one display number as `xvfb-run -a` can, and never
see each other's windows. With --openbox the command runs under openbox, started and ready
before it.
Usage: xvfb_run.py [--screen WIDTHxHEIGHT] [--openbox] DEPTH COMMAND [ARG...] (the screen is 1024x768 unless
given)"""
import os
import subprocess
import sys
import time


def window_manager(env):
    """openbox on the server of env, once it has said it manages the screen; None when it did not."""
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = time.time() + 90
    while time.time() < end and manager.poll() is None:
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                               text=True).stdout
        if "window id" in check:
            return manager
        time.sleep(0.1)
    manager.kill()
    print("openbox did not start", file=sys.stderr)
    return None


def main():
    args = sys.argv[1:]
    size = "1024x768"
    with_manager = False
    while args[:1] in (["--screen"], ["--openbox"]):
        if args[0] == "--screen":
            size, args = args[1], args[2:]
        else:
            with_manager, args = True, args[1:]
    depth, command = args[0], args[1:]
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x{depth}",
                               "-nolisten", "tcp", "-noreset"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        server.kill()
        print("Xvfb did not start", file=sys.stderr)
        return 1
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
    env.pop("XAUTHORITY", None)
    manager = None
    try:
        if with_manager:
            manager = window_manager(env)
            if not manager:
                return 1
        return subprocess.run(command, env=env).returncode
    finally:
        if manager:
            manager.terminate()
            manager.wait(timeout=30)
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


sys.exit(main())
