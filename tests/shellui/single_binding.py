#!/usr/bin/env python3
"""Each main-window command is bound in one place: two handlers on one action would run the
command twice (or two different ways). Counts the bindings per action across shell/mainwindow*.cpp:
`on(ui->X` and `on("X"`, any helper given `ui->X` or `"X"` and then a handler (a lambda or a
guarded slot), and `connect(ui->X, &QAction::triggered`."""
import collections
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
patterns = [
    re.compile(r'\bon\(\s*(?:ui->(\w+)|"(\w+)")'),
    re.compile(r'\b\w+\(\s*(?:ui->(\w+)|"(\w+)")\s*,\s*(?:\[|Guard\()'),
    re.compile(r'connect\(\s*ui->(\w+)\s*,\s*&QAction::triggered'),
]
counts = collections.defaultdict(list)
files = sorted((root / "shell").glob("mainwindow*.cpp"))
if not files:
    sys.exit(f"no shell/mainwindow*.cpp under {root}")
for path in files:
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        found = {}
        for pattern in patterns:
            for match in pattern.finditer(line):
                found[match.start()] = next(g for g in match.groups() if g)
        for name in found.values():
            counts[name].append(f"{path.name}:{number}")
twice = {name: places for name, places in counts.items() if len(places) > 1}
for name, places in sorted(twice.items()):
    print(f"{name} bound {len(places)} times: {', '.join(places)}")
print(f"{len(counts)} actions bound, {len(twice)} more than once")
sys.exit(1 if twice else 0)
