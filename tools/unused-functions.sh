#!/usr/bin/env bash
# Lists the program's own functions that nothing calls: links the release program again with the
# linker's garbage collection of code sections (every unit is built with -ffunction-sections) and
# prints, demangled, the sections of our objects it drops. Inline and template code that no unit
# happened to use and the code Qt's tools generate are left out.
#   tools/unused-functions.sh [BUILD]    (a gcc release tree, default build/release)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build/release}" && pwd)
cd "$BUILD"
link=$(ninja -t commands glintmark | tail -1)
[[ $link == *" -o glintmark "* ]] || { echo "unused-functions: no link command for glintmark in $BUILD" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
link=${link#*&& }
link=${link% && :}
eval "${link/ -o glintmark / -o $work/glintmark -Wl,--gc-sections -Wl,--print-gc-sections }" 2>"$work/gc" >/dev/null
# A function's cold part (.text.unlikely.NAME) counts as the function; clones are one function.
sed -n "s/.*removing unused section from '\.text\.\([^']*\)' in file '\(libglint[a-z]*\.a([^)]*)\|[^']*glintmark\.cpp\.o\)'.*/\1 \2/p" "$work/gc" |
  sed 's/^\(unlikely\|hot\|startup\)\.//' |
  while read -r symbol file; do echo "$(c++filt "$symbol" | sed 's/ \[clone [^]]*\]//')	$file"; done |
  awk -F'\t' '{ name = $1; sub(/\(.*/, "", name) } name !~ /[<{]/ && name ~ /^glint::/ && $2 !~ /mocs_compilation|qrc_/ &&
               name !~ /::(qt_static_metacall|qt_metacall|qt_metacast|metaObject)$/' | LC_ALL=C sort -u
