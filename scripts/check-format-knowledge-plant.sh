#!/usr/bin/env bash
# Shows that the format-knowledge check knows a format as soon as its entry names it: a copy of
# the tree gets a new format's extension in an entry and a test of that extension in editors/,
# and the check must fail on the copy while it passes on the tree.
#   scripts/check-format-knowledge-plant.sh [TREE]
set -euo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for d in platform foundation graphics iconformats appbase widgets dialogs canvas editors libraries wincustom shell program loader scripts; do
  cp -r "$ROOT/$d" "$copy/"
done
sed -i '0,/\.Exts = {"ico", "cur"}/s//.Exts = {"ico", "cur", "zzq"}/' "$copy/iconformats/fileformats.cpp"
grep -q '"zzq"' "$copy/iconformats/fileformats.cpp" || { echo "could not plant the entry" >&2; exit 1; }
printf '%s\n' 'bool PlantedTest(const QString& ext) { return ext == u"zzq"; }' >"$copy/editors/planted.cpp"
if "$copy/scripts/check-format-knowledge.sh" "$copy" >/dev/null 2>&1; then
  echo "the check passed a test of a registered format's extension outside the entries" >&2
  exit 1
fi
echo "a planted test of a new format's extension fails the check"
