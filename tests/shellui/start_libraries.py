#!/usr/bin/env python3
"""Libraries the program opens only when first needed must not be mapped at its start: each is
listed with a program of the tree that does link it, so a change in how ldd reports them (or a
wrong name here) fails instead of passing quietly.
Usage: start_libraries.py PROGRAM NAME=OTHER_PROGRAM..."""
import subprocess
import sys


def loaded(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


program = sys.argv[1]
ours = loaded(program)
failures = []
for pair in sys.argv[2:]:
    name, other = pair.split("=", 1)
    if not any(lib.startswith(name + ".so") for lib in loaded(other)):
        failures.append(f"{other} does not load {name}: the check cannot see it")
    hits = [lib for lib in ours if lib.startswith(name + ".so")]
    if hits:
        failures.append(f"{program} loads {', '.join(hits)} at start")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
