#!/usr/bin/python3
"""Compares what a rename must leave alone between two commits:
    tools/rename/compare-literals.py OLD NEW
- the string and character literals of every C++ file (include lines apart), as a sorted list;
- the .ui files whole (object names, texts, class names), but their custom controls' header paths;
- tests/data whole.
Prints the differences and exits 1 when there are any."""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
rename = __import__("rename-series")


def git(*args):
    return subprocess.run(["git", *args], check=True, stdout=subprocess.PIPE).stdout


def files_of(commit):
    return sorted(p for p in git("ls-tree", "-r", "-z", "--name-only", commit).decode().split("\0") if p)


class Blobs:
    """One git cat-file for every read."""

    def __init__(self):
        self.proc = subprocess.Popen(["git", "cat-file", "--batch"], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE)

    def __call__(self, commit, path):
        self.proc.stdin.write(f"{commit}:{path}\n".encode())
        self.proc.stdin.flush()
        header = self.proc.stdout.readline().split()
        size = int(header[2])
        data = self.proc.stdout.read(size)
        self.proc.stdout.read(1)
        return data


blob = None


def literals(commit):
    out = []
    for p in files_of(commit):
        if not p.endswith(rename.CODE_EXT):
            continue
        text = blob(commit, p).decode("utf-8", "replace")
        out += [seg for kind, seg in rename.split_cpp(text) if kind == "string"]
    return sorted(out)


def forms(commit):
    out = {}
    for p in files_of(commit):
        if p.endswith(".ui"):
            text = blob(commit, p).decode("utf-8", "replace")
            out[p] = re.sub(r"<header[^>]*>[^<]*</header>", "<header/>", text)
        elif p.startswith("tests/data/"):
            out[p] = blob(commit, p)
    return out


def main():
    global blob
    blob = Blobs()
    old, new = sys.argv[1], sys.argv[2]
    bad = False
    a, b = literals(old), literals(new)
    if a != b:
        bad = True
        sa, sb = set(a), set(b)
        for s in sorted(sa - sb):
            print(f"- {s}")
        for s in sorted(sb - sa):
            print(f"+ {s}")
        if sa == sb:
            print("literals: the same texts, not as often")
    print(f"literals: {len(a)} before, {len(b)} after")
    fa, fb = forms(old), forms(new)
    if fa != fb:
        bad = True
        for p in sorted(set(fa) ^ set(fb)):
            print(f"form or data file only on one side: {p}")
        for p in sorted(set(fa) & set(fb)):
            if fa[p] != fb[p]:
                print(f"changed: {p}")
    print(f"forms and test data: {len(fa)} files compared")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
