#!/usr/bin/python3
"""Runs a command on an X server of its own. Xvfb picks a free display itself (-displayfd), so
tests running side by side never race for one display number as `xvfb-run -a` can, and never
see each other's windows.
Usage: xvfb_run.py [--screen WIDTHxHEIGHT] DEPTH COMMAND [ARG...] (the screen is 1024x768 unless given)"""
import os
import subprocess
import sys


def main():
    args = sys.argv[1:]
    size = "1024x768"
    if args[:1] == ["--screen"]:
        size, args = args[1], args[2:]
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
    try:
        return subprocess.run(command, env=env).returncode
    finally:
        server.terminate()
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()


sys.exit(main())
