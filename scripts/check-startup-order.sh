#!/usr/bin/env bash
# Fails when the start-up order list names a code section that no object of the release program
# has: a function renamed or gone since tools/startup-order.sh wrote the list (gold passes such
# names over in silence, and the start-up code spreads again). Run it as
#   scripts/check-startup-order.sh BUILD [LIST]    (a gcc release tree; LIST: program/startup.order)
#   scripts/check-startup-order.sh --sections BUILD    (prints the code sections the program is linked from)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
only_sections=false
if [[ ${1:-} == --sections ]]; then
  only_sections=true
  shift
fi
BUILD=$(cd "$1" && pwd)
LIST=${2:-$ROOT/program/startup.order}

# What the program is linked from: its libraries, its main unit and the compiled-in resources.
objects=("$BUILD"/libglintcore.a "$BUILD"/libglintedit.a "$BUILD"/libglintui.a "$BUILD"/CMakeFiles/glintmark.dir/program/*.o)
for o in "${objects[@]}"; do
  [[ -f $o ]] || { echo "startup-order: $o missing: build the program first" >&2; exit 1; }
done
mapfile -t -O ${#objects[@]} objects < <(find "$BUILD"/CMakeFiles -path '*/glintui_resources_*' -name '*.o')
sections() {
  readelf -SW "${objects[@]}" 2>/dev/null | sed -n 's/^ *\[ *[0-9]*\] \(\.text\.[^ ]*\) .*/\1/p' | LC_ALL=C sort -u
}
if $only_sections; then
  sections
  exit 0
fi

stale=$(LC_ALL=C sort -u "$LIST" | LC_ALL=C comm -23 - <(sections))
if [[ -n $stale ]]; then
  echo "startup-order: $(wc -l <<<"$stale") of $(wc -l <"$LIST") names in $LIST are no section of the program;" \
       "write the list again with tools/startup-order.sh:" >&2
  echo "$stale" >&2
  exit 1
fi
echo "startup-order: all $(wc -l <"$LIST") names are sections of the program"
