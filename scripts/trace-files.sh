#!/bin/bash
# Which of our source files a user's action passes: runs glint-shot under gdb, stops at FUNCTION
# (where the pixels or the file's bytes are written) and names the source file of every frame on
# the stack, outermost first, with the number of distinct files. With --all ENTRY instead, runs
# it under callgrind and names the files of every function of ours that ran inside ENTRY (the
# views that follow included). Works on a release tree: each function is found in the object
# file that defines it.
#   scripts/trace-files.sh BUILD FUNCTION GLINT-SHOT-ARGUMENTS...
#   scripts/trace-files.sh BUILD --all ENTRY GLINT-SHOT-ARGUMENTS...
# e.g. scripts/trace-files.sh build/rel glint::RotateBitmapRightAngle /tmp/a.ico --action aRotate90
set -euo pipefail
build=$1 function=$2
shift 2
all=""
if [ "$function" = --all ]; then
    all=$1
    shift
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Defined function names (without parameters) -> source file of the object defining them.
find "$build/CMakeFiles" -path '*/glint*.dir/*' -name '*.o' | while read -r obj; do
    src=${obj#*.dir/}
    src=${src%.o}
    nm -C --defined-only "$obj" 2>/dev/null | awk -v s="$src" '$2 ~ /^[TtWw]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); gsub(/\(anonymous namespace\)::/, ""); sub(/\(.*/, ""); print $0 "\t" s }'
done | sort -u > "$out/map"
if [ -n "$all" ]; then
    QT_QPA_PLATFORM=offscreen timeout 600 valgrind --tool=callgrind --callgrind-out-file="$out/cg" \
        "--toggle-collect=$all" "$build/glint-shot-program" -o "$out/shots" "$@" >/dev/null 2>&1 || true
    callgrind_annotate --threshold=100 "$out/cg" 2>/dev/null | grep -oE '\?\?\?:[^[]+' | sed 's/^???://; s/(anonymous namespace):://g' |
        while read -r line; do
            for candidate in $(grep -oE 'glint::[A-Za-z0-9_:~]+' <<<"$line"); do
                candidate=${candidate%::}
                file=$(awk -F'\t' -v n="$candidate" '$1 == n { print $2; exit }' "$out/map")
                if [ -n "$file" ]; then echo "$file"; break; fi
            done
        done | sort -u > "$out/files"
    cat "$out/files"
    echo "files: $(wc -l < "$out/files")"
    exit 0
fi
QT_QPA_PLATFORM=offscreen timeout 300 gdb -batch -nx \
    -ex 'set pagination off' -ex 'set breakpoint pending on' -ex "break $function" \
    -ex run -ex 'bt' -ex kill --args "$build/glint-shot-program" -o "$out/shots" "$@" 2>/dev/null |
    grep -E '^#[0-9]+ ' | sed 's/(anonymous namespace):://g' > "$out/bt" || true
[ -s "$out/bt" ] || { echo "$function was not reached" >&2; exit 1; }
# Each frame: the first glint:: name in it that a file defines (a lambda counts for its function).
# A call the compiler made a jump (a tail call) or inlined leaves no frame: read those in the code.
tac "$out/bt" | while read -r line; do
    name=""
    for candidate in $(grep -oE 'glint::[A-Za-z0-9_:~]+' <<<"$line"); do
        candidate=${candidate%::}
        file=$(awk -F'\t' -v n="$candidate" '$1 == n { print $2; exit }' "$out/map")
        if [ -n "$file" ]; then name=$candidate; break; fi
    done
    [ -n "$name" ] && printf '%s\t%s\n' "$file" "$name"
done > "$out/frames"
cat "$out/frames"
echo "files: $(cut -f1 "$out/frames" | awk '!seen[$0]++' | wc -l)"
