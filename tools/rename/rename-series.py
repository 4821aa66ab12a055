#!/usr/bin/python3
"""The rename series: one mechanical commit per group of tools/rename/names.tsv.

Run it from a clean tree on the branch that is to take the commits:
    tools/rename/rename-series.py            (all groups, then the docs' table of former names)
    tools/rename/rename-series.py --list     (prints each group's moves and names, changes nothing)
    tools/rename/rename-series.py --left     (prints the product stems and classes that still break the rule)

What a group changes:
- files: `git mv` of the family's files (FOLDER and FOLDER/model, stem OLD or OLD_PART) and of
  the tests and benchmarks named after it; every path to them (includes, .ui headers, cmake,
  scripts, docs, comments), their bare file names, and in docs and comments the bare stem;
  the start-up order's static initialiser sections (_GLOBAL__sub_I_STEM.cpp).
- class: the C++ identifier, whole word, in code, comments and docs, and its mangled form in
  program/startup.order. String and character literals, .ui files (but their header paths) and
  everything under tests/data are left as they are: settings keys, form object names and
  stored texts do not change.
Two runs from the same commit give the same trees: every list is sorted, nothing reads the clock
or the environment. Commits carry the committer's name and the time of the run.
"""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAP = os.path.join(HERE, "names.tsv")
PRODUCT = ("platform foundation graphics iconformats widgets appbase dialogs canvas wincustom "
           "editors libraries shell program loader").split()
# Folders whose files follow the names of what they test or measure (fuzz targets keep theirs:
# their names are the corpora's).
FOLLOWERS = ("tests/", "bench/")
CODE_EXT = (".h", ".hpp", ".cpp", ".c", ".cc", ".inc")
SKIP_PREFIXES = ("tests/data/", "tools/rename/")
STARTUP_ORDER = "program/startup.order"
LAYOUT_DOC = "docs/code-layout.md"
FORMER_HEADING = "### Former names"
WORD = r"[A-Za-z0-9_]"


def git(*args, check=True, capture=True):
    r = subprocess.run(["git", *args], check=check, text=True,
                       stdout=subprocess.PIPE if capture else None)
    return r.stdout if capture else ""


def read_map():
    groups, cur = [], []
    with open(MAP, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                continue
            if not line.strip():
                if cur:
                    groups.append(cur)
                    cur = []
                continue
            cols = line.split("\t")
            if cols[0] == "files" and cur:
                groups.append(cur)
                cur = []
            if cols[0] == "files" and len(cols) in (3, 4):
                folder, old = cols[1].rsplit("/", 1)
                flags = cols[3:]
                if flags and flags != ["path-only"]:
                    sys.exit(f"names.tsv:{n}: unknown flag {flags[0]}")
                cur.append(("files", folder, old, cols[2], bool(flags)))
            elif cols[0] == "class" and len(cols) == 3:
                cur.append(("class", cols[1], cols[2]))
            else:
                sys.exit(f"names.tsv:{n}: cannot read: {line!r}")
    if cur:
        groups.append(cur)
    return groups


def tracked():
    return sorted(p for p in git("ls-files", "-z").split("\0") if p)


def stem_ext(path):
    base = path.rsplit("/", 1)[-1]
    if "." in base:
        s, e = base.split(".", 1)
        return s, "." + e
    return base, ""


def family_moves(files, folder, old, new):
    """(old path, new path) of a family's product files and of the tests and benchmarks named after it."""
    folders = {folder} if folder.endswith("/model") else {folder, folder + "/model"}
    moves = []
    for p in files:
        d = p.rsplit("/", 1)[0] if "/" in p else ""
        s, e = stem_ext(p)
        if d in folders and (s == old or s.startswith(old + "_")):
            moves.append((p, f"{d}/{new}{s[len(old):]}{e}"))
        elif p.startswith(FOLLOWERS) and not p.startswith(SKIP_PREFIXES):
            lo = old.lower()
            if (s.lower() == lo or s.lower().startswith(lo + "_")) and s[len(old):] != "" or \
                    s.lower().startswith(lo + "_"):
                if f"{new}{s[len(old):]}" != s:
                    moves.append((p, f"{d}/{new}{s[len(old):]}{e}"))
    return moves


class Rules:
    """The text replacements of one group."""

    def __init__(self, group, files):
        self.moves = []
        self.row_moves = []
        self.classes = []
        self.path_res = []      # (regex, repl) for paths: everywhere but literals of code
        self.file_res = []      # bare file names (with extension or glob)
        self.bare_res = []      # bare stems: docs and comments only
        self.startup_res = []
        fileset = set(files)
        for row in group:
            if row[0] == "files":
                _, folder, old, new, path_only = row
                moves = family_moves(files, folder, old, new)
                if not moves:
                    sys.exit(f"rename-series: no files of {folder}/{old}")
                for a, b in moves:
                    if b in fileset:
                        sys.exit(f"rename-series: {b} exists already")
                self.moves += moves
                self.row_moves.append((row, moves))
                product = [(a, b) for a, b in moves if not a.startswith(FOLLOWERS)]
                followers = [(a, b) for a, b in moves if a.startswith(FOLLOWERS)]
                folders = sorted({a.rsplit("/", 1)[0] for a, _ in product})
                fam = "|".join(re.escape(f) for f in folders)
                # FOLDER/OLD, FOLDER/OLD_PART.h, FOLDER/OLD*: a folder path not inside another folder.
                self.path_res.append((re.compile(
                    rf"(?<![\w.\-])(?<!\w/)((?:{fam})/){re.escape(old)}(?=(?:_\w*)?(?:[^\w]|$))"),
                    rf"\g<1>{new}"))
                for a, b in followers:
                    self.path_res.append((re.compile(rf"(?<![\w.\-])(?<!\w/){re.escape(a)}(?![\w])"), b))
                    # A follower's bare file name, when no other file has it.
                    base_a, base_b = a.rsplit("/", 1)[-1], b.rsplit("/", 1)[-1]
                    if sum(1 for p in files if p.rsplit("/", 1)[-1] == base_a) == 1:
                        self.file_res.append((re.compile(rf"(?<![\w.\-/]){re.escape(base_a)}(?![\w])"), base_b))
                stems = sorted({stem_ext(a)[0] for a, _ in product}, key=lambda s: (-len(s), s))
                others = {stem_ext(p)[0] for p in files if p not in {a for a, _ in product}}
                unique = [s for s in stems if s not in others]
                if unique:
                    alt = "|".join(re.escape(s) for s in unique)
                    self.file_res.append((re.compile(
                        rf"(?<![\w.\-/])({alt})(?=(?:\.(?:h|cpp|ui)\b)|\*)"),
                        lambda m, old=old, new=new: new + m.group(1)[len(old):]))
                    if not path_only and not any(c.isupper() for c in old):
                        self.bare_res.append((re.compile(rf"(?<![\w.\-/])({alt})(?!{WORD})"),
                                              lambda m, old=old, new=new: new + m.group(1)[len(old):]))
                # Static initialisers' sections name their unit's file.
                self.startup_res.append((re.compile(
                    rf"^(\.text\.startup\._GLOBAL__sub_I_){re.escape(old)}((?:_\w*)?\.cpp)$", re.M),
                    rf"\g<1>{new}\g<2>"))
            else:
                _, old, new = row
                self.classes.append((old, new))
        if self.classes:
            alt = "|".join(re.escape(o) for o, _ in sorted(self.classes, key=lambda c: (-len(c[0]), c[0])))
            table = dict(self.classes)
            self.class_re = re.compile(rf"(?<!{WORD})({alt})(?!{WORD})")
            self.class_sub = lambda m: table[m.group(1)]
            # Itanium mangling: the name after its length, the length read whole.
            self.mangled_re = re.compile(rf"(?<![0-9])([0-9]+)({alt})")

            def mangled(m):
                if int(m.group(1)) != len(m.group(2)):
                    return m.group(0)
                n = table[m.group(2)]
                return f"{len(n)}{n}"
            self.mangled_sub = mangled
        else:
            self.class_re = None

    def classes_in(self, text):
        return self.class_re.sub(self.class_sub, text) if self.class_re else text

    def paths_in(self, text):
        for r, s in self.path_res:
            text = r.sub(s, text)
        for r, s in self.file_res:
            text = r.sub(s, text)
        return text

    def prose(self, text):
        text = self.paths_in(text)
        for r, s in self.bare_res:
            text = r.sub(s, text)
        return self.classes_in(text)

    def code(self, text):
        out = []
        for kind, seg in split_cpp(text):
            if kind == "code":
                out.append(self.classes_in(seg))
            elif kind == "comment":
                out.append(self.prose(seg))
            elif kind == "include":
                out.append(self.paths_in(seg))
            else:
                out.append(seg)
        return "".join(out)

    def startup(self, text):
        for r, s in self.startup_res:
            text = r.sub(s, text)
        if self.class_re:
            text = self.mangled_re.sub(self.mangled_sub, text)
        # In byte order, as tools/startup-order.sh writes it (LC_ALL=C sort -u).
        lines = sorted(set(text.splitlines()), key=lambda l: l.encode())
        return "\n".join(lines) + "\n" if lines else text

    def ui(self, text):
        # Only the custom controls' header paths; object and class names stay.
        return re.sub(r"(<header[^>]*>)([^<]*)(</header>)",
                      lambda m: m.group(1) + self.paths_in(m.group(2)) + m.group(3), text)

    def rewrite(self, path, text):
        if path == STARTUP_ORDER:
            return self.startup(text)
        if path.endswith(CODE_EXT):
            return self.code(text)
        if path.endswith(".ui"):
            return self.ui(text)
        if path.endswith(".md"):
            return self.prose(text)
        return self.paths_in(text)


RAW_PREFIX = re.compile(r"(?:u8|[uUL])?R\"([^()\\\s]{0,16})\(")


def split_cpp(text):
    """Code, comments, include lines and literals of a C++ file, in order."""
    segs = []
    i, n, start = 0, len(text), 0
    line_start = True

    def flush(upto, kind="code"):
        nonlocal start
        if upto > start:
            segs.append((kind, text[start:upto]))
        start = upto

    while i < n:
        c = text[i]
        if line_start:
            m = re.match(r"[ \t]*#[ \t]*include\b[^\n]*", text[i:])
            if m:
                flush(i)
                i += m.end()
                flush(i, "include")
                continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            flush(i)
            j = text.find("\n", i)
            j = n if j < 0 else j
            # A comment continued by a backslash goes on; ours never are.
            i = j
            flush(i, "comment")
            continue
        if text.startswith("/*", i):
            flush(i)
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            flush(i, "comment")
            continue
        m = RAW_PREFIX.match(text, i)
        if m and (i == 0 or not re.match(WORD, text[i - 1])):
            flush(i)
            end = ")" + m.group(1) + '"'
            j = text.find(end, m.end())
            i = n if j < 0 else j + len(end)
            flush(i, "string")
            continue
        if c == '"' or c == "'":
            if c == "'":
                # A digit separator (1'000) is no literal: it follows a number's digits.
                k = i
                while k > 0 and re.match(WORD, text[k - 1]):
                    k -= 1
                if k < i and text[k].isdigit():
                    i += 1
                    continue
            # A prefix (u8, u, U, L) stays with the code before.
            flush(i)
            j = i + 1
            while j < n and text[j] != c:
                if text[j] == "\\":
                    j += 1
                elif text[j] == "\n":
                    break
                j += 1
            i = min(j + 1, n)
            flush(i, "string")
            continue
        i += 1
    flush(n)
    return segs


def is_text(path):
    if path.startswith(SKIP_PREFIXES):
        return False
    try:
        with open(path, "rb") as f:
            data = f.read()
    except (IsADirectoryError, FileNotFoundError):
        return False
    if b"\0" in data:
        return False
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    return True


def wrap(text, width=100):
    out, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > width:
            out.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    out.append(line)
    return "\n".join(out)


def message(group, rules):
    titles, files_parts, names = [], [], []
    moves_of = {id(row): moves for row, moves in rules.row_moves}
    for row in group:
        if row[0] == "files":
            moves = moves_of[id(row)]
            old, new = row[2], row[3]
            stems = sorted({stem_ext(a)[0] for a, _ in moves if not a.startswith(FOLLOWERS)})
            titles.append(f"{old}* -> {new}*" if len(stems) > 1 else f"{old} -> {new}")
            files_parts.append(f"{titles[-1]} ({len(moves)} files)")
        else:
            titles.append(f"{row[1]} -> {row[2]}")
            names.append(f"{row[1]} -> {row[2]}")
    body = []
    if files_parts:
        body.append(wrap(f"Files: {', '.join(files_parts)}."))
    if names:
        body.append(wrap(f"Names: {', '.join(names)}."))
    body.append("Mechanical: made by the rename series, no change of behaviour.")
    return "Rename " + ", ".join(titles) + "\n\n" + "\n".join(body) + "\n"


def commit(msg):
    subprocess.run(["git", "commit", "-q", "-F", "-"], input=msg, text=True, check=True)
    print(msg.split("\n", 1)[0])


def apply_group(group):
    files = tracked()
    rules = Rules(group, files)
    for a, b in sorted(rules.moves):
        os.makedirs(os.path.dirname(b) or ".", exist_ok=True)
        git("mv", a, b)
    for p in tracked():
        if not is_text(p):
            continue
        with open(p, encoding="utf-8", newline="") as f:
            text = f.read()
        out = rules.rewrite(p, text)
        if out != text:
            with open(p, "w", encoding="utf-8", newline="") as f:
                f.write(out)
    git("add", "-u")
    if not git("diff", "--cached", "--name-only"):
        print(f"rename-series: nothing to change for {group}", file=sys.stderr)
        return
    commit(message(group, rules))


def former_names(groups):
    """The docs' table of former names, so that an old commit message leads to today's name."""
    rows = []
    for group in groups:
        for row in group:
            if row[0] == "files":
                rows.append((f"{row[1]}/{row[2]}", f"{row[1]}/{row[3]}"))
            else:
                rows.append((row[1], row[2]))
    with open(LAYOUT_DOC, encoding="utf-8") as f:
        doc = f.read()
    table = [FORMER_HEADING, "",
             "The rename series (`tools/rename/names.tsv`, `tools/rename/rename-series.py`) gave these",
             "files (with their `_PART`s, tests and benchmarks) and classes the names they have now.", "",
             "| former name | name |", "|---|---|"]
    table += [f"| `{a}` | `{b}` |" for a, b in rows]
    block = "\n".join(table) + "\n\n"
    if FORMER_HEADING in doc:
        doc = re.sub(re.escape(FORMER_HEADING) + r".*?(?=^## )", lambda m: block, doc, flags=re.S | re.M)
    else:
        doc = doc.replace("\n## Glossary\n", "\n" + block + "## Glossary\n", 1)
    # The glossary's note on the old prefixes now speaks of former names.
    doc = doc.replace(
        "after `T` (`TPixelCanvas`). Older units keep a prefix on their stems: `a` a unit of routines, `u`\n"
        "a unit with a window, `fm` a form (`Tfm` its class), named as the form's object, which language\n"
        "files and stored settings look up.",
        "after `T` (`TPixelCanvas`). A file that holds a window is named after it (`NAME_dialog`,\n"
        "`NAME_dialogs`, `NAME_window`), its class too (`TNAMEDialog`, `TNAMEWindow`). The forms keep\n"
        "their old names: `fm` a form (`forms/fmNAME.ui`, `Ui::fmNAME`), named as the form's object,\n"
        "which language files and stored settings look up. The former names of files and classes are\n"
        "in the table above.")
    with open(LAYOUT_DOC, "w", encoding="utf-8") as f:
        f.write(doc)
    git("add", LAYOUT_DOC)
    if git("diff", "--cached", "--name-only"):
        commit("Names table: the former names of the renamed files and classes\n\n"
               "Mechanical: made by the rename series, no change of behaviour.\n")


def left(groups):
    """Product files whose stem still has upper case or a stem of the map, and Tfm names outside
    literals, forms, this folder and the docs' table of former names."""
    olds = {(row[1], row[2], row[3]) for g in groups for row in g if row[0] == "files"}
    for p in tracked():
        parts = p.split("/")
        if parts[0] not in PRODUCT or p.endswith("CMakeLists.txt") or "/cursors/" in p:
            continue
        d, s = "/".join(parts[:-1]), stem_ext(p)[0]
        if any(c.isupper() for c in s) or any(
                d in (f, f + "/model") and (s == o or s.startswith(o + "_"))
                and not (s == n or s.startswith(n + "_")) for f, o, n in olds):
            print(p)
    hits = git("grep", "-nw", r"Tfm[A-Za-z0-9_]*", "--", ".", ":!tools/rename", check=False)
    for line in hits.splitlines():
        path, _, rest = line.split(":", 2)
        if path.endswith(".ui") or (path == LAYOUT_DOC and rest.startswith("| `Tfm")):
            continue
        if path.endswith(CODE_EXT):
            code = "".join(seg for kind, seg in split_cpp(rest) if kind != "string")
            if not re.search(r"\bTfm[A-Za-z0-9_]*\b", code):
                continue
        print(line)


def main():
    os.chdir(git("rev-parse", "--show-toplevel").strip())
    groups = read_map()
    if "--list" in sys.argv:
        files = tracked()
        for g in groups:
            r = Rules(g, files)
            print(message(g, r).split("\n", 1)[0])
            for a, b in r.moves:
                print(f"    {a} -> {b}")
        return
    if "--left" in sys.argv:
        left(groups)
        return
    if git("status", "--porcelain", "--untracked-files=no"):
        sys.exit("rename-series: the tree has changes; commit them first")
    for g in groups:
        apply_group(g)
    former_names(groups)


if __name__ == "__main__":
    main()
