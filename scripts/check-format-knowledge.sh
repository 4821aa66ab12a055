#!/usr/bin/env bash
# Fails when the program's code outside the format entries (iconformats/fileformats.cpp) tells a
# file format by its extension or writes an image format's type list ("(*.png)") itself: that
# knowledge belongs in the format's entry, where every list and road finds it. Palette files and
# the hot-key file are not image formats; the palette units keep lists of their own.
# scripts/format-knowledge-left.txt lists the tests still left, one "file: line" each; a line
# found that it does not list fails, and so does a listed line no longer found.
#   scripts/check-format-knowledge.sh [TREE]
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT"
# The extensions are the registry's own: every one an entry names in its extension lists.
exts=$(grep -oE '\.(Exts|WriteExts|LibraryExts|PackageExts|SaveAsKeeps) = \{[^}]*\}' iconformats/fileformats.cpp |
  grep -oE '"[a-z0-9]+"' | tr -d '"' | LC_ALL=C sort -u | paste -sd '|')
[[ -n $exts ]] || { echo "no extensions found in iconformats/fileformats.cpp" >&2; exit 1; }
lit='(u|QLatin1String\(|QStringLiteral\()?"\.?('"$exts"')"'
compare="(==|!=)[[:space:]]*$lit|$lit[[:space:]]*\)?[[:space:]]*(==|!=)|compare\($lit|endsWith\([^)]*\"\\.($exts)\""
filter="\\(\\*\\.($exts)[;) ]"
folders=(platform foundation graphics iconformats appbase widgets dialogs canvas editors libraries wincustom shell program loader)
palette='^(canvas/palettefiledialogs|canvas/palettepanel|iconformats/palettesources)\.cpp:'
# Comments are left out; each hit is "file: code" with the code's blanks squeezed.
found=$(grep -rnE --include='*.cpp' --include='*.h' -e "$compare" -e "$filter" "${folders[@]}" |
  grep -v '^iconformats/fileformats\.cpp:' | grep -Ev "$palette" |
  sed -E 's|^([^:]*):[0-9]+:|\1: |; s|//.*$||; s/[[:space:]]+/ /g; s/ $//' |
  grep -E -e "$compare" -e "$filter" | LC_ALL=C sort || true)
left=$(grep -v '^#' scripts/format-knowledge-left.txt | grep -v '^$' | LC_ALL=C sort || true)
new=$(LC_ALL=C comm -23 <(echo "$found") <(echo "$left") | grep -v '^$' || true)
gone=$(LC_ALL=C comm -13 <(echo "$found") <(echo "$left") | grep -v '^$' || true)
if [[ -n $new ]]; then
  echo "format knowledge outside the format entries (iconformats/fileformats.cpp):" >&2
  echo "$new" >&2
fi
if [[ -n $gone ]]; then
  echo "listed in scripts/format-knowledge-left.txt but no longer found (take them out):" >&2
  echo "$gone" >&2
fi
[[ -z $new && -z $gone ]] || exit 1
echo "format tests outside the format entries: $(grep -c . <<<"$found" || true), all listed as left"
